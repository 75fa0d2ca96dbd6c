/*
 * Turns trades, bars and volume-at-price items into single log lines, in two styles. The short
 * forms format a few fields by position, while the dumps open with StartDump and hand a field
 * object to the Add helpers, which fix the labels and order of the fields that the dumps share.
 * LogFullQuoteSignal drives the same helpers with a lambda in place of a TRecordDump, so the
 * structured log lists its fields in the order of FullQuoteSignalToStr. Nothing is kept between
 * calls.
 */
#include "model/market/serie_item_texts.h"

#include <fmt/format.h>

#include "core/log_text.h"
#include "logging/structured_log.h"
#include "model/market/record_dump.h"

namespace velmar {
namespace {

// The milliseconds have no leading zeros. A damaged date must not cost the log line, so nothing here throws.
std::string DateWithMilliseconds(TDateTime date) {
  // 7 ms shows as ".7" and 70 ms as ".70", so the digits are a count and not a decimal fraction.
  // The range test runs before MilliSecondOf and gives 0 for a date beyond MaxInt, and for a NaN
  // too, since that fails the comparison.
  return fmt::format("{}.{}", DateTimeToLogStr(date), std::fabs(date) < MaxInt ? MilliSecondOf(date) : 0);
}

// The groups of fields that the dumps share, each in its logged order.

void AddPrices(auto& field, const QuoteRec& bar) {
  // The date and qtType are left to the callers, which differ in the label, the form and the place
  // that they give qtType.
  field("nQuoteNumber", bar.nQuoteNumber);
  field("dOpen", bar.dOpen);
  field("dMax", bar.dMax);
  field("dMin", bar.dMin);
  field("dClose", bar.dClose);
  field("sVolume", bar.sVolume);
  field("nQtd", bar.nQtd);
  field("nNegocios", bar.nNegocios);
}

void AddAggressionAndSettlement(auto& field, const QuoteRec& bar) {
  field("sAgrVolBuy", bar.sAgrVolBuy);
  field("sAgrVolSell", bar.sAgrVolSell);
  field("nAgrQtdBuy", bar.nAgrQtdBuy);
  field("nAgrQtdSell", bar.nAgrQtdSell);
  field("nAgrNegBuy", bar.nAgrNegBuy);
  field("nAgrNegSell", bar.nAgrNegSell);
  field("sAjuste", bar.sAjuste);
  field("nContOpen", bar.nContOpen);
}

// A field added to DailyQuoteRec reaches both daily dumps and the structured log once it is listed
// here.
void AddDailyFields(auto& field, const DailyQuoteRec& bar) {
  field("dMarkPrice", bar.dMarkPrice);
  field("dOpenPre", bar.dOpenPre);
  field("dHighPre", bar.dHighPre);
  field("dLowPre", bar.dLowPre);
  field("dClosePre", bar.dClosePre);
  field("dVolPre", bar.dVolPre);
  field("nQtdPre", bar.nQtdPre);
  field("nNegociosPre", bar.nNegociosPre);
  field("dVolBuyerPre", bar.dVolBuyerPre);
  field("dVolSellerPre", bar.dVolSellerPre);
  field("nQtdBuyerPre", bar.nQtdBuyerPre);
  field("nQtdSellerPre", bar.nQtdSellerPre);
  field("nNegociosBuyerPre", bar.nNegociosBuyerPre);
  field("nNegociosSellerPre", bar.nNegociosSellerPre);
  field("dOpenAfter", bar.dOpenAfter);
  field("dHighAfter", bar.dHighAfter);
  field("dLowAfter", bar.dLowAfter);
  field("dCloseAfter", bar.dCloseAfter);
  field("dVolAfter", bar.dVolAfter);
  field("nQtdAfter", bar.nQtdAfter);
  field("nNegociosAfter", bar.nNegociosAfter);
  field("dVolBuyerAfter", bar.dVolBuyerAfter);
  field("dVolSellerAfter", bar.dVolSellerAfter);
  field("nQtdBuyerAfter", bar.nQtdBuyerAfter);
  field("nQtdSellerAfter", bar.nQtdSellerAfter);
  field("nNegociosBuyerAfter", bar.nNegociosBuyerAfter);
  field("nNegociosSellerAfter", bar.nNegociosSellerAfter);
}

// The date goes in without the milliseconds that DateWithMilliseconds appends, so trades within
// one second can show the same dtDate.
TRecordDump StartDump(TDateTime date) {
  TRecordDump field(" ", "=");
  field("dtDate", DateTimeToLogStr(date));
  return field;
}

}  // namespace

std::string TradeRecToStr(const IntraSignal& trade) {
  // The unary plus makes a temporary copy: IntraSignal is packed, and fmt takes its arguments by
  // reference, which cannot bind to a packed field.
  return fmt::format("[Trade: ({} | {} | {} | {} | {})]", DateWithMilliseconds(trade.dtDate), +trade.nTradeNumber,
                     FloatToStr(trade.dPrice), +trade.nQtd, FloatToStr(trade.sVol));
}

std::string QuoteRecToStr(const QuoteRec& bar) {
  return fmt::format("[Quote: ({}({}) {} | {} | {} | {} | {} | {} | {})]", DateWithMilliseconds(bar.dtDate),
                     bar.nQuoteNumber, FloatToStr(bar.dOpen), FloatToStr(bar.dMax), FloatToStr(bar.dMin),
                     FloatToStr(bar.dClose), FloatToStr(bar.sVolume), bar.nQtd, bar.nNegocios);
}

std::string PriceActionToStr(const PriceActionRec& item) {
  return fmt::format("[PriceAction: ({}({}) {} | {} | {} | {})]", DateWithMilliseconds(item.dtDate), item.nQuoteNumber,
                     FloatToStr(item.dPrice), FloatToStr(item.sVolume), item.nQtd, item.nNegocios);
}

std::string VolumeQuoteToStr(const VolumeQuoteRec& item) {
  return fmt::format("[VolumeQuote: {}({}) | {}]", DateTimeMsToLogStr(item.dtDate), item.nQuoteNumber,
                     FloatToStr(item.dPrice));
}

std::string IntraSignalToStr(const IntraSignal& trade) {
  TRecordDump field = StartDump(trade.dtDate);
  field("nTradeNumber", trade.nTradeNumber);
  field("dPrice", trade.dPrice);
  field("nQtd", trade.nQtd);
  field("sVol", trade.sVol);
  field("nBuyAgent", trade.nBuyAgent);
  field("nSellAgent", trade.nSellAgent);
  field("TradeType", TradeTypeToStr(trade.TradeType));
  return field.Text();
}

std::string QuoteSignalToStr(const QuoteRec& bar) {
  TRecordDump field = StartDump(bar.dtDate);
  AddPrices(field, bar);
  AddAggressionAndSettlement(field, bar);
  field("QuoteType", QuoteTypeToStr(bar.qtType));
  return field.Text();
}

std::string DailyQuoteRecToStr(const DailyQuoteRec& bar) {
  TRecordDump field = StartDump(bar.dtDate);
  AddPrices(field, bar);
  AddAggressionAndSettlement(field, bar);
  AddDailyFields(field, bar);
  field("qtType", QuoteTypeToStr(bar.qtType));
  return field.Text();
}

std::string FullQuoteSignalToStr(const DailyQuoteSignalRec& signal) {
  TRecordDump field = StartDump(signal.dtDate);
  AddPrices(field, signal);
  field("qtType", QuoteTypeToStr(signal.qtType));
  AddAggressionAndSettlement(field, signal);
  field("TradeType", TradeTypeToStr(signal.TradeType));
  field("nLastTradeQnt", signal.nLastTradeQnt);
  field("bIsUpdate", signal.bIsUpdate);
  AddDailyFields(field, signal);
  return field.Text();
}

void LogFullQuoteSignal(const DailyQuoteSignalRec& signal, std::string_view formatPrefix, std::string_view text,
                        int number) {
  // formatPrefix becomes part of the format text, so a percent sign in it would count as a
  // placeholder, whereas text is passed as an argument.
  TFmtBlock block(std::string(formatPrefix) + "[%d] %s: dtDate=%s",
                  {number, text, FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", signal.dtDate)});
  auto field = [&]<class T>(std::string_view label, T value) {
    // Each call adds one placeholder and one value, which keeps the two in step. T picks the
    // placeholder: a double such as dOpen gets %g, an integer such as nQtd gets %d.
    block.strFmtText.append(" ").append(label).append(std::is_floating_point_v<T> ? "=%g" : "=%d");
    block.Append({}, {value});
  };
  AddPrices(field, signal);
  // Enums go in as ordinals, and the flag below as 1 or 0, to suit %d. For trade types the number
  // also keeps apart what the text merges: ttBuyer is 2 and ttOffExchangeBuyer is 36, yet
  // TradeTypeToStr gives both the same name.
  field("qtType", Ord(signal.qtType));
  AddAggressionAndSettlement(field, signal);
  field("TradeType", Ord(signal.TradeType));
  field("nLastTradeQnt", signal.nLastTradeQnt);
  field("bIsUpdate", signal.bIsUpdate ? 1 : 0);
  AddDailyFields(field, signal);
  LogStructured(block);
}

}  // namespace velmar

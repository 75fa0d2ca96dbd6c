// The real-time items of subscribed series.

#include <fmt/format.h>

#include "marketdata/realtime_processor.h"
#include "marketdata/zephel_messages.h"
#include "model/market/serie_item_texts.h"
#include "model/ports/connector_sender.h"
#include "model/ports/data_manager.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// Applies the trades and bars that arrive for subscribed series. The asset's own state decodes the
// message, and the item then goes to the trade path, to the data manager or to the host. A message
// that cannot be applied closes the connection, as the series would no longer match the server's.
// Daily bars also pass through checks that log the first few values, late bars and pauses, and
// these checks never hold a bar back.
constexpr std::uint32_t c_nQuotesPerTimeStamp = 50;
constexpr std::int64_t c_nB3DailyDelayLimit = 2000;  // milliseconds
// Counted per asset, in its watch data.
constexpr std::int32_t c_nLoggedDailyBars = 6;
constexpr std::int64_t c_nLoggedLateDailyBars = 800;

}  // namespace

// `apply` says whether the message could be applied.
void TZephelClientRTProcessor::ProcessSerieMessage(TByteSpan frame, std::string_view operation, auto apply) {
  // A frame whose asset cannot be found is ignored and the connection stays open. Otherwise there
  // are three outcomes: applied, refused by `apply`, or ended by an exception, and the last two
  // close the connection.
  auto* asset = ReadProtocolAsset(frame, c_nLongHeader);
  if (!asset) return;
  try {
    if (apply(*asset)) return;
  } catch (const std::exception& error) {
    // Called inside the handler, while the error's text still exists. The asset is passed so that
    // the report can name it.
    return FailSerieMessage(operation, asset, error.what());
  }
  // A refusal is not an exception, so no asset is passed and only the close and the log line
  // follow.
  FailSerieMessage(operation, nullptr, "CheckSignalValidity");
}

// Out of line, so that a message that is applied holds nothing for a failure. One that threw is reported first.
void TZephelClientRTProcessor::FailSerieMessage(std::string_view operation, const TZephelProtocolAsset* thrower,
                                                std::string_view failure) {
  if (thrower) {
    TExceptionObject::SilentException(this, fmt::format("TZephelClientRTProcessor.{} Asset= {} ERROR={}", operation,
                                                        thrower->AssetID().ToString(), failure));
  }
  CloseConnection(TCloseReasonType::crProcessNewDailySignal);
  m_Log("TZephelClientRTProcessor.{} : ERROR : {}", operation, failure);
}

void TZephelClientRTProcessor::ProcessDataSerieTrade(TByteSpan frame) {
  ProcessSerieMessage(frame, "ProcessDataSerieTrade", [this](TZephelProtocolAsset& asset) {
    bool first = false;
    // `first` is filled in by the call, and no value in the result means that the signal was
    // refused.
    const auto trade = asset.ProcessDataSerieTrade(m_Decoder, first);
    if (!trade) return false;
    NoteReplayQuote(asset, asset.TradeSerieID());
    ProcessTradeSignal(asset, *trade, first);
    // Reached only when the trade has been processed; an exception on the way skips it.
    m_ssrDataSerie.Done(asset.TradeSerieID());
    return true;
  });
}

void TZephelClientRTProcessor::ProcessDataSerieQuote(TByteSpan frame) {
  ProcessSerieMessage(frame, "ProcessDataSerieQuote", [this](TZephelProtocolAsset& asset) {
    const auto signal = asset.ProcessDataSerieQuote(m_Decoder, FrameTime());
    // An empty variant is the refusal here. Otherwise the item is a trade or one of the kinds of
    // bar.
    if (std::holds_alternative<std::monostate>(signal.Item)) return false;
    NoteReplayQuote(asset, signal.DataSerieID);
    if (const auto* trade = std::get_if<IntraSignal>(&signal.Item)) {
      ProcessTradeSignal(asset, *trade, signal.bFirst);
    } else {
      // Bars are counted before the test, so those of assets that nobody follows are in the count
      // although they go no further.
      CountMessage(m_CountQuote, asset.Market());
      if (IsFollowed(asset)) DeliverSerieItem(asset, signal);
    }
    m_ssrDataSerie.Done(signal.DataSerieID);
    return true;
  });
}

void TZephelClientRTProcessor::ProcessDataSerieQuoteDelete(TByteSpan frame) {
  const auto* asset = ReadProtocolAsset(frame, c_nLongHeader);
  if (!asset) return;
  try {
    TDataSerieIdentifier serie;
    // The call fills in `serie` as well as returning the quote, so it has to run before the two
    // are passed on.
    const auto quote = asset->ProcessQuoteDelete(m_Decoder, serie);
    if (auto* data = g_DataManager.load()) data->AddQuoteCancelSafe(serie, quote);
  } catch (const std::exception& error) {
    RejectMessage(TCloseReasonType::crProcessNewDailySignal,
                  fmt::format("TZephelClientRTProcessor.ProcessDataSerieQuoteDelete : ERROR : {}", error.what()));
  }
}

void TZephelClientRTProcessor::NoteReplayQuote(const TZephelProtocolAsset& asset, const TDataSerieIdentifier& serie) {
  const auto& market = asset.Market();
  // Stores the running quote count of the asset's market for this series and overwrites the
  // earlier one. Series of markets that are not replays are not recorded.
  if (market.bIsReplay) m_dctCountQuote[serie] = market.bIsBMF ? m_CountQuote.nBMF : m_CountQuote.nBovespa;
}

// Daily values feed the asset's quote, which the calculation thread keeps. All other bars are for the host.
void TZephelClientRTProcessor::DeliverSerieItem(TZephelProtocolAsset& asset, const TSerieSignal& signal) {
  const auto& serie = signal.DataSerieID;
  auto* data = g_DataManager.load();
  // This alternative holds a pointer, so get_if yields a pointer to a pointer, hence the double
  // dereference.
  if (const auto* kept = std::get_if<const DailyQuoteSignalRec*>(&signal.Item)) {
    const auto& daily = **kept;
    // Taken ahead of the checks, so that the time they spend on logging is not part of it.
    const auto arrival = SampleArrivalTime(c_nQuotesPerTimeStamp);
    if (serie.IsDailySerie()) CheckDailyBar(asset, signal, daily);
    if (data) data->AddQuoteSignalSafe(serie, RecordBytes(daily), signal.DataType, arrival, FrameTime());
    return;
  }

  // Only QuoteRec and PriceActionRec are left at this point. When the item is not the first,
  // std::get takes the second and would throw for anything else.
  const auto* bar = std::get_if<QuoteRec>(&signal.Item);
  if (serie.IsDailySerie()) {
    const auto bytes = bar ? RecordBytes(*bar) : RecordBytes(std::get<PriceActionRec>(signal.Item));
    // Daily bars of these kinds have no sampled arrival time and pass 0 in its place.
    if (data) data->AddQuoteSignalSafe(serie, bytes, signal.DataType, 0, FrameTime());
  } else if (g_ConnectorSender.load()) {
    // Without a connector sender, bars that are not daily are dropped.
    HandOver(serie, bar ? RecordBytes(*bar) : RecordBytes(std::get<PriceActionRec>(signal.Item)));
  }
}

void TZephelClientRTProcessor::CheckDailyBar(TZephelProtocolAsset& asset, const TSerieSignal& signal,
                                             const DailyQuoteSignalRec& bar) {
  const auto& serie = signal.DataSerieID;
  // The first bar is left out, since it says nothing about the pace of the feed.
  if (!signal.bFirst && asset.AssetID().strTicker.starts_with("WIN")) CheckWinPause(serie);
  // The cheap count comes first, so after six logged bars LogsDailyValues is no longer called for
  // the asset.
  if (asset.Watch().nDailyLog < c_nLoggedDailyBars && LogsDailyValues(asset)) LogDailyValues(asset, serie, bar);

  // Neither the first bar nor a correction comes with a new trade.
  if (signal.bFirst || signal.bIsUpdate) return;
  const auto delay = DelayOf(asset, bar.dtDate);
  // On B3 a delay of 2,500 ms is reported and one of exactly 2,000 ms is not. Elsewhere the bar
  // has to be more than a day late.
  if (delay > (asset.Market().IsB3() ? c_nB3DailyDelayLimit : MSecsPerDay)) ReportLateDailyBar(serie, bar, delay);
}

// These two are out of line, so that the checks of every bar save no registers for what a line needs.
[[gnu::noinline]] void TZephelClientRTProcessor::LogDailyValues(TZephelProtocolAsset& asset,
                                                                const TDataSerieIdentifier& serie,
                                                                const DailyQuoteSignalRec& bar) {
  // A reference, so the increment below lands in the asset. The lines are numbered before it, from
  // 0 to 5.
  auto& logged = asset.Watch().nDailyLog;
  m_Log("TZephelClientRTProcessor.ProcessDataSerieQuote: {} | DailyCount={} | {}", serie.ToString(), logged,
        FullQuoteSignalToStr(bar));
  ++logged;
}

[[gnu::noinline]] void TZephelClientRTProcessor::ReportLateDailyBar(const TDataSerieIdentifier& serie,
                                                                    const DailyQuoteSignalRec& bar,
                                                                    std::int64_t delay) {
  // Logs counts 0 to 799 and then every hundredth: 800 is logged, 801 to 899 are not, 900 is.
  if (m_nDailyDelayCount < c_nLoggedLateDailyBars || m_nDailyDelayCount % 100 == 0) {
    m_Log.WriteFormat(
        "TZephelClientRTProcessor.ProcessDataSerieQuote : %s : Delay=%n segundos.Total Quotes=%d "
        "Close: %f Date:%s",
        serie, delay / 1000.0, m_nDailyDelayCount, bar.dClose, bar.QuoteID());
  }
  // Raised for unlogged bars too, so the total in the next line shows how many were passed over.
  ++m_nDailyDelayCount;
}

// The index future trades many times a second, so a pause in it is a pause of the feed.
void TZephelClientRTProcessor::CheckWinPause(const TDataSerieIdentifier& serie) {
  const auto now = GetNanoTickCount();
  // One time is shared by all tickers that start with WIN, so a bar of any of them restarts the
  // measurement.
  const auto previous = std::exchange(m_nLastWinReceived, now);
  // Zero means that no earlier bar has been seen. A gap of one second or more is logged;
  // 1,500,000,000 ns appears as 1.5.
  if (previous == 0 || now - previous < NanosPerSecond) return;
  m_Log.WriteFormat("TZephelClientRTProcessor.ProcessDataSerieQuote : %s : Delay Last Received=%n segundos.", serie,
                    static_cast<double>(now - previous) / NanosPerSecond);
}

}  // namespace velmar

#include "routing/orders/order_price_rules.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <exception>
#include <optional>

#include "assets/ticker_info_manager.h"
#include "core/globals.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "model/market/ticker_info.h"
#include "model/routing/strategy_definition.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "routing/common/routing_texts.h"

namespace velmar {
namespace {

// A number of a user text: thousands separators and that many decimals.
std::string NumberText(double value, int digits) { return FloatToStrF(value, TFloatFormat::ffNumber, 18, digits); }

std::string_view RoundModeName() {
  switch (std::fegetround()) {
    case FE_TONEAREST: return "rmNearest";
    case FE_DOWNWARD: return "rmDown";
    case FE_UPWARD: return "rmUp";
    case FE_TOWARDZERO: return "rmTruncate";
    default: return "None";
  }
}

// The whole part of the 8-decimal text of a quotient: the text before its decimal separator, without blanks and
// thousands separators, and the integer that it reads as.
struct TWholePart {
  std::string strText;
  std::int64_t nValue = 0;
};

TWholePart WholePartOf(const std::string& strDiv) {
  const TFormatSettings& settings = FormatSettings();
  const auto separator = strDiv.find(settings.DecimalSeparator);
  if (separator != std::string::npos && separator >= 1) {
    std::string whole = Trim(std::string_view(strDiv).substr(0, separator));
    if (settings.ThousandSeparator != '\0') std::erase(whole, settings.ThousandSeparator);
    const std::int64_t value = TryStrToInt64(whole).value_or(0);
    return {std::move(whole), value};
  }
  return {strDiv, TryStrToInt64(strDiv).value_or(-1)};
}

// Whether a separator leaves the whole part's digits and sign as they are: neither a digit nor a minus sign.
bool IsPlainSeparator(char separator) { return separator != '-' && (separator < '0' || separator > '9'); }

// The whole part that the 8-decimal text of `dDiv` reads as, without the text, where the text cannot tell otherwise:
// fewer than ten whole digits, so that all 8 decimals are among its 18 significant digits and the text lies within
// 0.0000000055 above the quotient; a fraction more than 0.00000002 short of the next whole number, so that the text
// keeps the whole part; separators that neither take the place of the decimal one nor change the digits. Nothing
// otherwise, and for a quotient that is not a number.
std::optional<std::int64_t> PlainWholePartOf(double dDiv) {
  const double magnitude = std::fabs(dDiv);
  if (!(magnitude < 1e9)) return std::nullopt;
  const double whole = std::trunc(magnitude);
  if (magnitude - whole >= 0.99999998) return std::nullopt;
  const TFormatSettings& settings = FormatSettings();
  if (!IsPlainSeparator(settings.DecimalSeparator)) return std::nullopt;
  if (whole >= 1000 &&
      (!IsPlainSeparator(settings.ThousandSeparator) || settings.ThousandSeparator == settings.DecimalSeparator))
    return std::nullopt;
  const auto value = static_cast<std::int64_t>(whole);
  return dDiv < 0 ? -value : value;
}

TNewTickerInfo* FindTickerInfo(TBaseDataLoader* loader, const TAssetIdentifier& AssetID, bool bCreate) {
  if (!loader) return nullptr;
  TTickerInfoManager& infos = loader->TickerInfoManager();
  return bCreate ? &infos.GetOrCreateTicker(AssetID) : infos.GetTicker(AssetID);
}

bool IsBMFExchange(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges ? exchanges->IsBMF(nBolsa) : nBolsa == 'F';
}

constexpr bool IsContractMonth(char c) { return std::string_view("FGHJKMNQUVXZ").find(c) != std::string_view::npos; }

// A roll between two contracts: WDOF25G25, say.
bool IsRollTicker(const TAssetIdentifier& AssetID) {
  const std::string& t = AssetID.strTicker;
  return IsBMFExchange(AssetID.nBolsa) && t.size() == 9 && IsContractMonth(t[3]) && IsDigit(t[4]) && IsDigit(t[5]) &&
         IsContractMonth(t[6]) && IsDigit(t[7]) && IsDigit(t[8]);
}

}  // namespace

double PriceToSendOrder(int nFloatDigits, double dPrice, double dMinPriceIncrement) {
  try {
    const double tolerance = dMinPriceIncrement < 1 ? dMinPriceIncrement : 0;
    const double dDiv = dPrice / dMinPriceIncrement;
    // The quotient's text is made only where its whole part could differ from the plain one, or for the log.
    const std::optional<std::int64_t> plain = PlainWholePartOf(dDiv);
    std::optional<TWholePart> whole;
    if (!plain) whole = WholePartOf(NumberText(dDiv, 8));
    const std::int64_t fromStr = plain ? *plain : whole->nValue;
    const double auxPrice = RoundTo(static_cast<Extended>(fromStr) * dMinPriceIncrement, -nFloatDigits);
    if (!SameValue(dPrice, auxPrice, tolerance) || Round(dDiv) != fromStr) {
      const std::string strDiv = NumberText(dDiv, 8);
      if (!whole) whole = WholePartOf(strDiv);
      AppendLogRoteamento(
          "RoteamentoUtilsU.PriceToSendOrder : Price={} AuxPrice={} dDiv={} strDiv={} Trunc={} Round={} FromStr={} "
          "FloatDigits={} Precision={} RoundMode={}",
          NumberText(dPrice, 8), NumberText(auxPrice, 8), strDiv, whole->strText, Trunc(dDiv), Round(dDiv), fromStr,
          nFloatDigits, NumberText(tolerance, 8), RoundModeName());
    }
    return auxPrice;
  } catch (const std::exception&) {
    return 0;
  }
}

bool AllowsNegativePrice(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID) {
  if (const TNewTickerInfo* info = FindTickerInfo(Loader, AssetID, true)) {
    const auto subType = Ord(info->ssSecuritySubType);
    if (subType == 14 || subType == 15 || subType == 88) return true;
    if (subType != 17) return false;
  }
  return IsRollTicker(AssetID);
}

bool AllowsNegativePrice(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::optional<bool>& bKnown) {
  if (!bKnown) bKnown = AllowsNegativePrice(Loader, AssetID);
  return *bKnown;
}

double GetNoPriceValue(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID) {
  return GetNoPriceValue(AllowsNegativePrice(Loader, AssetID));
}

double GetNoPriceValue(bool bAllowsNegativePrice) { return bAllowsNegativePrice ? c_dNegativeNoPrice : -1; }

bool AreSendablePrices(std::initializer_list<double> prices) {
  return std::ranges::all_of(prices, [](double price) { return IsSendablePrice(price); });
}

bool AreSendableLegs(const StrategyDefinitionRec& Definition) {
  const auto sendable = [](const StrategyOrderRule& leg) {
    return AreSendablePrices({leg.dQtdRatio, leg.dPriceDelta, leg.dStopDelta, leg.dStopOffset});
  };
  return std::ranges::all_of(Definition.lstProfitRules, sendable) &&
         std::ranges::all_of(Definition.lstLossRules, sendable);
}

const std::string& InvalidPriceText() { return RotText("InvalidPrice"); }

const std::string& UnsendableQtdText() { return RotText("ErroTotal"); }

bool IsValidOrderPrice(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, bool bAllowZero, double dPrice) {
  return IsSendablePrice(dPrice) && IsValidOrderPrice(AllowsNegativePrice(Loader, AssetID), bAllowZero, dPrice);
}

bool IsValidOrderPrice(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, bool bAllowZero, double dPrice,
                       std::optional<bool>& bKnown) {
  return IsSendablePrice(dPrice) && IsValidOrderPrice(AllowsNegativePrice(Loader, AssetID, bKnown), bAllowZero, dPrice);
}

bool ValidateStrategyPrices(std::string& Message) {
  Message.clear();
  return true;
}

bool ValidateStrategyBidAskLoss(std::string& Message) {
  Message.clear();
  return true;
}

bool ValidateStrategyBidAskGain(std::string& Message) {
  Message.clear();
  return true;
}

}  // namespace velmar

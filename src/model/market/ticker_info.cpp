/*
 * Gives an instrument's description its default dates, its copy rules, its icon names and its log
 * text. The icon methods all start from GetBaseAsset, which may fill strBaseAsset on the way, so
 * they are not const and callers sharing a record between threads must guard it. ToString runs
 * three helpers over one TRecordDump, so the order of their calls is the order of the text.
 */
#include "model/market/ticker_info.h"

#include <fmt/format.h>

#include "core/log_text.h"
#include "model/market/record_dump.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr int c_nDefaultValidityDays = 10;

void AddTradingTerms(TRecordDump& field, const TNewTickerInfo& info) {
  field("AssetID", info.AssetID.ToString());
  field("bImport", info.bImport);
  field("dtChange", DateTimeToLogStr(info.dtChange));
  field("AfterType", info.AfterType);
  field("nLote", info.nLote);
  field("nMinTradeVolume", info.nMinTradeVolume);
  field("nTickSizeDenominator", info.nTickSizeDenominator);
  field("sMinPriceIncrement", info.sMinPriceIncrement);
  field("nMinOrderQtd", info.nMinOrderQtd);
  field("nMaxOrderQtd", info.nMaxOrderQtd);
  field("pcPriceCurrency", info.pcPriceCurrency);
  field("pcSettlCurrency", info.pcSettlCurrency);
}

void AddDescription(TRecordDump& field, const TNewTickerInfo& info) {
  field("stSecurityType", info.stSecurityType);
  field("ssSecuritySubType", info.ssSecuritySubType);
  field("btBrivantoType", info.btBrivantoType);
  field("strDescription", info.strDescription);
  field("strNiceName", info.strNiceName);
  field("sContractMultiplier", info.sContractMultiplier);
  field("strCFICode", info.strCFICode);
  field("dtIssueDate", DateTimeToLogStr(info.dtIssueDate));
  field("strGroup", info.strGroup);
  field("strAsset", info.strAsset);
  field("dtMaturity", DateTimeToLogStr(info.dtMaturity));
  field("dtValidity", DateTimeToLogStr(info.dtValidity));
  field("sStrikePrice", info.sStrikePrice);
  field("pcStrikeCurrency", info.pcStrikeCurrency);
  field("spdtCorvalePriceDisplay", info.spdtCorvalePriceDisplay);
  field("bBuyOption", info.bBuyOption);
  field("strSetor", info.strSetor);
  field("strSubSetor", info.strSubSetor);
  field("strSegmento", info.strSegmento);
  field("atAtivoType", info.atAtivoType);
}

// Only the number of underlyings goes in here; ToString adds the entries themselves after this
// block.
void AddExtendedFields(TRecordDump& field, const TNewTickerInfo& info) {
  field("nTimeZone", info.nTimeZone);
  field("dPriceBookInc", info.dPriceBookInc);
  field("dMinOrderIncrement", info.dMinOrderIncrement);
  field("nQtdDigits", info.nQtdDigits);
  field("dQtdIncrement", info.dQtdIncrement);
  field("nDisplayPriceDigits", info.nDisplayPriceDigits);
  field("ptPriceType", info.ptPriceType);
  field("strCurrentContract", info.strCurrentContract);
  field("strISINCode", info.strISINCode);
  field("nQtdDigitsSuperDOM", info.nQtdDigitsSuperDOM);
  field("nQtdDefault", info.nQtdDefault);
  field("bHistoric", info.bHistoric);
  field("arInfoUnderlyingCount", info.arInfoUnderlying.size());
  field("esExerciseStyle", info.esExerciseStyle);
  field("dMinNotional", info.dMinNotional);
  field("strCurrency", info.strCurrency);
  field("strAlgoHash", info.strAlgoHash);
  field.Append(" strProofType:" + info.strProofType);
  field("strBaseAsset", info.strBaseAsset);
  field("dDSPriceMult", info.dDSPriceMult);
  // The labels of this line and the next differ from the member names, so a search of the logs
  // must use the labels.
  field("csCryptoType", info.ctCryptoType);
  field("csCryptoSubType", info.cstCryptoSubType);
  field("nDisplayQtyDigits", info.nDisplayQtyDigits);
  field("nLeverage", info.nLeverage);
  field("bDailyOnly", info.bDailyOnly);
  field("dtFirstTrade", DateTimeToLogStr(info.dtFirstTrade));
  field("dtFirstDaily", DateTimeToLogStr(info.dtFirstDaily));
  field("tFundType", info.tFundType);
  field("bIsRegSHO", info.bIsRegSHO);
  field("rsaSSR", RegSHOActionToStr(info.rsaSSR));
}

}  // namespace

// Members are initialised in the order of their declaration, and each date here reads the one
// before it. Moving dtMaturity or dtValidity above dtChange in the struct would make them read an
// uninitialised value.
TNewTickerInfo::TNewTickerInfo()
    : dtChange(Today()), dtMaturity(dtChange + c_nDefaultValidityDays), dtValidity(dtMaturity) {}

// Assigns the whole record and then puts the saved restriction back, so a member added to the
// struct is carried over without a change here.
void TNewTickerInfo::Update(const TNewTickerInfo& NewInfo) {
  const TRegSHOAction restriction = rsaSSR;
  *this = NewInfo;
  rsaSSR = restriction;
}

// The clone starts at rsaNone even when this record has a restriction; a plain copy would carry it
// along.
TNewTickerInfo TNewTickerInfo::Clone() const {
  TNewTickerInfo clone = *this;
  clone.rsaSSR = TRegSHOAction::rsaNone;
  return clone;
}

bool TNewTickerInfo::IsOption() const {
  using enum TSecurityType;
  return IsOneOf(stSecurityType, stSpotOption, stFutureOption, stOption, stOptionOnIndex);
}

// The result is stored in the record, so a later call returns it even if AssetID has changed
// since. The reference points into this object and lasts no longer than it.
const std::string& TNewTickerInfo::GetBaseAsset() {
  if (strBaseAsset.empty() && (!AssetID.IsCripto() || AssetID.nBolsa == 'K')) {
    // "ABC/XYZ" gives "ABC". Without a slash, find returns npos and substr keeps the whole ticker.
    strBaseAsset = AssetID.strTicker.substr(0, AssetID.strTicker.find('/'));
  }
  return strBaseAsset;
}

std::string TNewTickerInfo::GetIconString(bool bIsCripto) {
  // A copy, so that the fallbacks below change the icon's name without writing to strBaseAsset.
  std::string base = GetBaseAsset();
  if (base.empty() && bIsCripto) {
    std::string quoteCoin;
    AssetID.TryGetPair(base, quoteCoin);
  } else if (base.empty()) {
    base = AssetID.strTicker;
  }
  // The first underlying alone counts, and only for an option; otherwise the name is built with an
  // empty one.
  const std::string underlying = IsOption() && !arInfoUnderlying.empty() ? arInfoUnderlying.front().strTicker : "";
  return AssetIconName(base, AssetID, underlying, {.bOption = IsOption(), .bCripto = bIsCripto});
}

// Has no fallback for an empty base asset and passes no underlying, so its name can differ from
// GetIconString's in more than the resource form.
std::string TNewTickerInfo::GetIconResourceString(bool bIsCripto) {
  return AssetIconName(GetBaseAsset(), AssetID, "", {.bOption = IsOption(), .bCripto = bIsCripto, .bResource = true});
}

// The tests run from the strongest: a fiat code wins even when bIsCripto is set, and a main crypto
// code gives titCripto even when it is not. What is left is a stock.
TTickerIconType TNewTickerInfo::GetIconType(bool bIsCripto) {
  const std::string icon = GetIconString(bIsCripto);
  if (IsFiat() || IsFiatCode(icon)) return TTickerIconType::titFiat;
  return bIsCripto || IsMainCriptoCode(icon) ? TTickerIconType::titCripto : TTickerIconType::titStock;
}

std::string TNewTickerInfo::ToString() const {
  TRecordDump field(" ", ": ");
  AddTradingTerms(field, *this);
  AddDescription(field, *this);
  AddExtendedFields(field, *this);
  // The labels are numbered from zero, so two underlyings give strTicker0, sPercent0, strTicker1
  // and sPercent1.
  for (std::size_t index = 0; index < arInfoUnderlying.size(); ++index) {
    field(fmt::format("strTicker{}", index), arInfoUnderlying[index].strTicker);
    field(fmt::format("sPercent{}", index), arInfoUnderlying[index].sPercent);
  }
  return field.Text();
}

}  // namespace velmar

// How an asset takes over its ticker information, and what it derives from that.
#include <algorithm>
#include <cmath>
#include <utility>

#include "assets/custom_asset.h"
#include "core/coin_colors.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/cripto_coins.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "model/market/ticker_info.h"
#include "model/ports/routing_services.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nMaxDigits = 16;
constexpr double c_dDefaultTick = 0.01;

// The root of a futures contract such as WINZ24, or nothing for any other asset.
std::string_view PointsContractRoot(const TAssetIdentifier& asset) {
  // Six characters are a three-letter root, a month letter and a two-digit year, so WINZ24 gives
  // WIN. Another length gives an empty view, which callers read as not a points contract.
  if (Utf16Length(asset.strTicker) != 6) return {};
  IRoutingServices* routing = g_RoutingServices;
  const TExchangeManager* exchanges = g_ExchangeManager;
  // Without the routing side there is no setting that could turn points off.
  const bool inPoints = routing ? routing->IsPointsResultAssetID(asset) : exchanges && exchanges->IsBMF(asset.nBolsa);
  // The view points into asset.strTicker, so it must not outlive the identifier or a change to its
  // ticker.
  return inPoints ? std::string_view(asset.strTicker).substr(0, 3) : std::string_view();
}

// Drops from `digits` the trailing decimals that no multiple of `step` uses.
void TrimUnusedDigits(std::int32_t& digits, double step, std::int32_t leastDigits, std::int64_t leastUnits) {
  // With step 0.01, 4 digits, leastDigits 2 and leastUnits 11, the units go 100, then 10, which is
  // below 11, so 3 digits remain; with leastDigits 0 and leastUnits 2 the same step ends at 2
  // digits. A step of 0 counts 0 units and leaves digits alone, where the modulo test by itself
  // would run down to leastDigits.
  for (;; --digits) {
    const std::int64_t units = Round(step * IntPower(10, digits));
    if (units < leastUnits || units % 10 != 0 || digits <= leastDigits) return;
  }
}

// The exchanges 12, '3' and 'U' write the two coins without a separator: BTCUSDT-PERP.
std::string QuoteCoinOf(const TAssetIdentifier& asset, std::string_view baseCoin) {
  const std::string& ticker = asset.strTicker;
  if (IsOneOf(asset.nBolsa, 12, '3', 'U')) {
    const auto dash = ticker.find('-');
    // For BTCUSDT-PERP and base BTC the dash is at 7, so four characters from position 3 give
    // USDT. Only the length of baseCoin is used, and comparing it with dash keeps the unsigned
    // subtraction from wrapping. With no usable dash the whole ticker is returned.
    return dash != ticker.npos && dash >= baseCoin.size() ? ticker.substr(baseCoin.size(), dash - baseCoin.size())
                                                          : ticker;
  }
  if (const auto slash = ticker.find('/'); slash != ticker.npos) return ticker.substr(slash + 1);
  return ContainsStr(ticker, "-PERP") ? "USD" : ticker;
}

}  // namespace

// An asset without a points root gets 100. While points are on, INDZ24 gets 5 and WINZ24 gets 1.
std::int32_t DefaultLote(const TAssetIdentifier& AssetID) {
  const std::string_view root = PointsContractRoot(AssetID);
  if (root.empty()) return 100;
  return root == "DOL" || root == "IND" ? 5 : 1;
}

double DefaultMinPriceIncrement(const TAssetIdentifier& AssetID) {
  const std::string_view root = PointsContractRoot(AssetID);
  if (root == "DOL" || root == "WDO") return 0.5;
  return root == "IND" || root == "WIN" ? 5.0 : c_dDefaultTick;
}

void TCustomAsset::AddDescription(TNewTickerInfo& Info) {
  m_AssetID = Info.AssetID;
  // Compared before TakeContractFields() and the status change below overwrite the stored side, or
  // differences would be lost. The identifier is set first because DefaultLote() and the log texts
  // read it.
  const bool changed = DescriptionDiffers(Info);
  const bool lacksDisplayQtyDigits = !Info.bHistoric && m_bIsCripto && Info.nDisplayQtyDigits < 1;

  TakeContractFields(Info);
  // Local data lifts only an unloaded asset to dsLocal, so it does not take the server status away
  // from one that has it.
  if (Info.bFromServer) {
    m_dsStatusData = TDataStatus::dsFromServer;
  } else if (m_dsStatusData == TDataStatus::dsUnloaded) {
    m_dsStatusData = TDataStatus::dsLocal;
  }
  // An item of the history download carries the basic fields only.
  if (!Info.bHistoric) {
    TakeExtendedFields(Info);
  } else if (m_strNiceName.empty()) {
    m_strNiceName = m_strDescription;
  }
  RepairPriceSteps(Info);
  RepairQuantitySteps();
  // Written back to the caller's object. RepairPriceSteps() is the last step to read the flag.
  Info.bHistoric = false;

  // The order matters: this settles the currency, the base asset and m_bIsLoteVol; UpdateIsFiat()
  // compares the first two, and TakeVolumeLote() reads the flag. The display digits below then
  // need m_bIsFiat and m_bIsCriptoFuture.
  UpdateCurrencyInfo();
  UpdateIsFiat();
  TakeVolumeLote(Info);
  if (lacksDisplayQtyDigits && Bolsa() == '4')
    m_nDisplayQtyDigits = m_bIsFiat ? 2 : m_bIsCriptoFuture || IsFuture() ? 3 : 6;
  UpdateRealFloatDigits();
  ClassifyBrazilianMarket();
  TakeSectors(Info);
  const bool tickerObjChanged = TakeTickerObj(Info);
  m_EqualsMinAndPriceBook = m_dMinPriceIncrement == m_dPriceBookInc;
  UpdateWorkingAndCalendarDays();

  // Called on its own line rather than inside the condition, where short-circuiting would skip its
  // repair of the multiplier whenever `changed` is already true.
  const bool multiplierChanged = ContractMultiplierChanged(Info.bFromServer);
  if (changed || multiplierChanged || tickerObjChanged) NotifyInfoSubscribers();
}

// In anything that listeners care about.
bool TCustomAsset::DescriptionDiffers(const TNewTickerInfo& Info) const {
  // m_bIsValid and bIsInvalid have opposite senses, so equality there means a change. An empty
  // strSetor is no change, as TakeSectors() keeps the old text. The tick is compared through
  // m_dMinPriceIncReceived because m_dMinPriceIncrement may hold a repaired value.
  return m_dStrikePrice != Info.sStrikePrice || m_dMinPriceIncReceived != Info.sMinPriceIncrement ||
         m_nMinOrderQtd != Info.nMinOrderQtd || m_nMaxOrderQtd != Info.nMaxOrderQtd ||
         m_dtMaturity != Info.dtMaturity || m_nDisplayPriceDigits != Info.nDisplayPriceDigits ||
         m_dContractMultiplier != Info.sContractMultiplier || m_dPriceBookInc != Info.dPriceBookInc ||
         m_nLote != Info.nLote || m_nQtdDigits != Info.nQtdDigits || m_strCurrentContract != Info.strCurrentContract ||
         (!Info.strSetor.empty() && m_strSetor != Info.strSetor) || (Info.bFromServer && !IsFromServer()) ||
         (m_bIsCripto && m_stSecurityType != Info.stSecurityType) || m_bIsValid == Info.bIsInvalid ||
         m_bMidPrice != Info.bMidPrice || m_nMarketQtd != Info.nMarketQtd;
}

void TCustomAsset::TakeContractFields(const TNewTickerInfo& Info) {
  // Zero or negative counts as no trading unit sent. DefaultLote() needs m_AssetID, which
  // AddDescription() has already set.
  m_nLote = Info.nLote > 0 ? Info.nLote : DefaultLote(m_AssetID);
  m_nMinTradeVolume = Info.nMinTradeVolume;
  m_nMinOrderQtd = Info.nMinOrderQtd;
  m_nMaxOrderQtd = Info.nMaxOrderQtd;
  m_nMarketQtd = Info.nMarketQtd;
  m_dMinPriceIncReceived = Info.sMinPriceIncrement;
  m_dContractMultiplier = Info.sContractMultiplier;
  m_dIPOPrice = Info.dIPOPrice;
  m_pcPriceCurrency = Info.pcPriceCurrency;
  m_pcSettlCurrency = Info.pcSettlCurrency;

  m_strDescription = Info.strNiceName;
  m_strCFICode = Info.strCFICode;
  m_strGroup = Info.strGroup;
  m_strAsset = Info.strAsset;
  m_strCurrentContract = Info.strCurrentContract;
  m_strAlgoHash = Info.strAlgoHash;
  m_strProofType = Info.strProofType;
  m_strBaseAsset = Info.strBaseAsset;
  m_nGlobalAssetID = Info.nGlobalAssetID;
  m_nGlobalInstanceID = Info.nGlobalInstanceID;

  m_dtChange = Info.dtChange;
  m_dtIssueDate = Info.dtIssueDate;
  m_dtValidity = Info.dtValidity;
  m_dtMaturity = Info.dtMaturity;
  m_dtFirstTradingDay = Info.dtFirstTradingDay;
  m_AfterType = Info.AfterType;

  m_stSecurityType = Info.stSecurityType;
  m_ssSecuritySubType = Info.ssSecuritySubType;
  m_btBrivantoType = Info.btBrivantoType;
  m_atTipoAtivo = AtivoTypeFromTickerInfo(Info, m_ExchangeManager);
  m_tFundType = Info.tFundType;
  m_bIsValid = !Info.bIsInvalid;
  m_bIsRegSHO = Info.bIsRegSHO;
  m_bMidPrice = Info.bMidPrice;

  m_dStrikePrice = Info.sStrikePrice;
  m_pcStrikeCurrency = Info.pcStrikeCurrency;
  m_esExerciseStyle = Info.esExerciseStyle;
  m_bBuyOption = Info.bBuyOption;

  // Held in a byte, so -1 arrives as 255 and fails the range test just as 17 does. Both end as 2
  // digits, and m_nFloatDigits copies the count only after that, so it gets a value from 0 to 16.
  m_nTickSizeDenominator = static_cast<std::uint8_t>(Info.nTickSizeDenominator);
  if (m_nTickSizeDenominator > c_nMaxDigits) {
    ReportBadDigits("FloatDigits", m_nTickSizeDenominator);
    m_nTickSizeDenominator = 2;
  }
  m_nFloatDigits = m_nTickSizeDenominator;
}

void TCustomAsset::TakeExtendedFields(const TNewTickerInfo& Info) {
  m_strNiceName = Info.strNiceName;
  m_strISINCode = Info.strISINCode;
  m_nTimeZone = Info.nTimeZone;
  m_ctCryptoType = Info.ctCryptoType;
  m_cstCryptoSubType = Info.cstCryptoSubType;
  m_bDailyOnly = Info.bDailyOnly;
  m_dtFirstTrade = Info.dtFirstTrade;
  m_dtFirstDaily = Info.dtFirstDaily;

  const bool usableDigits = InRange(Info.nQtdDigits, 0, c_nMaxDigits);
  if (!usableDigits) ReportBadDigits("QtdDigits", Info.nQtdDigits);
  // Has to run before BuildQtdRegex(), which reads the stored count.
  SetQtdDigits(usableDigits ? Info.nQtdDigits : DefaultQtdDigits());
  m_strQtdRegex = BuildQtdRegex();
  m_nQtdDigitsSuperDOM = Info.nQtdDigitsSuperDOM;
  m_nDisplayQtyDigits = Info.nDisplayQtyDigits;
  m_nQtdDefault = Info.nQtdDefault;
  m_dQtdIncrement = Info.dQtdIncrement;
  m_dMinNotional = Info.dMinNotional;

  m_ptPriceType = Info.ptPriceType;
  m_nDisplayPriceDigits = Info.nDisplayPriceDigits;
  m_dPriceBookInc = Info.dPriceBookInc;
  m_dMinOrderIncrement = Info.dMinOrderIncrement;
  m_dMinPriceIncrement = Info.sMinPriceIncrement;
  m_PriceFormat = Info.spdtCorvalePriceDisplay;
  m_dDSPriceMult = Info.dDSPriceMult;
  m_dMaxLeverage = Info.nLeverage;
  m_strMarginAsset = Info.strMarginAsset;

  // A local item leaves m_strCurrency as it was. Missing first dates are stored as 0 all the same
  // and just logged.
  if (!Info.bFromServer) return;
  m_strCurrency = Info.strCurrency;
  if (Info.dtFirstDaily == 0 || Info.dtFirstTrade == 0) {
    AppendLogError("TCustomAsset.AddDescription FirstDaily={} FirstTrade={} Asset= {}",
                   DateTimeToLogStr(Info.dtFirstDaily), DateTimeToLogStr(Info.dtFirstTrade), m_AssetID.ToString());
  }
}

void TCustomAsset::ReportBadDigits(std::string_view field, std::int32_t value) const {
  TExceptionObject::SilentException(
      this, fmt::format("TCustomAsset.AddDescription {} = {} Asset: {}", field, value, m_AssetID.ToString()),
      TExceptionType::etInfo);
}

void TCustomAsset::RepairPriceSteps(const TNewTickerInfo& Info) {
  // A crypto asset keeps the steps it was sent, while the others get both from the received tick.
  if (!m_bIsCripto) {
    m_dMinOrderIncrement = CalcMinOrderIncrement();
    m_dMinPriceIncrement = CalcMinPriceIncrement();
  }
  if (!InRange(m_nDisplayPriceDigits, -c_nMaxDigits, c_nMaxDigits)) {
    ReportBadDigits("DisplayPriceDigits", m_nDisplayPriceDigits);
    m_nDisplayPriceDigits = 2;
  }
  if (m_dMinOrderIncrement > 0) return;
  m_dMinOrderIncrement = c_dDefaultTick;
  if (m_bIsValid && Info.bHistoric) {
    AppendLogError("TCustomAsset.AddDescription - MinOrderIncrement {} hist={} infoorderinc={}", m_AssetID.ToString(),
                   BoolToLogText(Info.bHistoric), FloatToStr(Info.dMinOrderIncrement));
  }
}

void TCustomAsset::RepairQuantitySteps() {
  // Written as a negation so that NaN is replaced along with zero and negative steps.
  if (!(m_dQtdIncrement > 0)) {
    m_dQtdIncrement = m_bHasNewInfoData ? 1e-8 : 1;
    if (m_bIsValid) AppendLogError("TCustomAsset.AddDescription - QtdIncrement {}", m_AssetID.ToString());
  }
  if (!m_bIsCripto || m_nQtdDigits >= 1) return;
  if (IsSynthetic()) {
    m_dQtdIncrement = 8.0;
    if (m_bIsValid) AppendLogError("TCustomAsset.AddDescription - QtdDigits{}", m_AssetID.ToString());
  }
  if (IsCriptoSpot() && Bolsa() == '4') {
    SetQtdDigits(8);
    m_strQtdRegex = BuildQtdRegex();
  }
}

// An asset that is traded by volume has its trading unit sent in quantity steps.
void TCustomAsset::TakeVolumeLote(const TNewTickerInfo& Info) {
  // With a trading unit of 10 and steps of 0.001, m_nLoteVol becomes 10 and m_nLote 1, and
  // LoteVol() then gives 0.01.
  const bool byVolume = m_bIsLoteVol && Info.nLote > 0;
  m_nLoteVol = byVolume ? Info.nLote : 1;
  if (byVolume) m_nLote = 1;
}

void TCustomAsset::TakeSectors(const TNewTickerInfo& Info) {
  if (!Info.strSetor.empty()) m_strSetor = Info.strSetor;
  if (!Info.strSubSetor.empty()) m_strSubSetor = Info.strSubSetor;
  if (!Info.strSegmento.empty()) m_strSegmento = Info.strSegmento;
}

// True when it changed. The main index lists its members as underlyings, and has none.
bool TCustomAsset::TakeTickerObj(const TNewTickerInfo& Info) {
  const bool hasUnderlying = !Info.arInfoUnderlying.empty() && Ticker() != "IBOV";
  // std::exchange stores the new ticker and hands back the old one for the comparison. Without an
  // underlying the stored ticker is cleared.
  const std::string previous = std::exchange(m_strTickerObj, hasUnderlying ? Info.arInfoUnderlying[0].strTicker : "");
  return previous != m_strTickerObj;
}

bool TCustomAsset::ContractMultiplierChanged(bool bFromServer) {
  constexpr double notGiven = -1;
  const double expected = m_ExchangeManager.GetDefaultContractMultiplier(m_AssetID);
  // An asset that is neither a mini nor a full contract may have any finite positive multiplier;
  // those two kinds must match the exchange's default exactly.
  if (m_dContractMultiplier > 0 && std::isfinite(m_dContractMultiplier)) {
    const bool known = m_ExchangeManager.IsMiniContract(m_AssetID) || m_ExchangeManager.IsFullContract(m_AssetID);
    if (!known || m_dContractMultiplier == expected) return false;
  }
  if (m_dContractMultiplier != notGiven) {
    AppendLogError(
        "TCustomAsset.ContractMultiplierChanged : ERROR : NewContractMultiplier={} DefaultMultiplier={} AssetID={} "
        "bFromServer={}",
        FloatToStr(m_dContractMultiplier), FloatToStr(expected), m_AssetID.ToString(), BoolToLogText(bFromServer));
  }
  // If a mini contract with default 0.2 is sent 0.5, a local item ends at 0.2 while a server item
  // keeps 0.5, and both return true so that listeners hear of it. A server value that is not
  // positive is replaced later by ContractMultiplier().
  if (!bFromServer) m_dContractMultiplier = expected;
  return true;
}

// Steps and digits

double TCustomAsset::ReceivedTick() const {
  return m_dMinPriceIncReceived > 0 ? m_dMinPriceIncReceived : DefaultMinPriceIncrement(m_AssetID);
}

double TCustomAsset::CalcMinPriceIncrement() const {
  const double tick = Bolsa() == 'W' ? ReceivedTick() : RoundPrice(ReceivedTick());
  return tick == 0 ? c_dDefaultTick : tick;
}

double TCustomAsset::CalcMinOrderIncrement() const {
  if (m_bIsCripto && m_dMinOrderIncrement > 0) return m_dMinOrderIncrement;
  if (m_bIsCripto || Bolsa() == 'W') return ReceivedTick();
  const double step = RoundPrice(ReceivedTick());
  // Falls back to the raw received value where CalcMinPriceIncrement() uses 0.01; if that is not
  // positive either, RepairPriceSteps() supplies 0.01.
  return step == 0 ? m_dMinPriceIncReceived : step;
}

void TCustomAsset::UpdateRealFloatDigits() {
  // A step that is no number, or too large to count in units, leaves the fallback.
  const auto trim = [this](std::string_view name, std::int32_t& digits, std::int32_t fallback, double step,
                           std::int32_t leastDigits, std::int64_t leastUnits) {
    Guarded([&] { TrimUnusedDigits(digits, step, leastDigits, leastUnits); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(
                  this, fmt::format("TCustomAsset.UpdateRealFloatDigits: {}: {} FloatDigits: {} Error: {}", name,
                                    digits, m_nFloatDigits, error));
              // Comes after the report, so that the report shows the count at which trimming
              // failed.
              digits = fallback;
            });
  };

  // Each pass starts again from the full counts, or digits trimmed for an earlier step would stay
  // lost when a finer one arrives.
  m_nRealFloatDigits = m_nRealBookDigits = m_nFloatDigits;
  m_nRealQtdDigits = m_nQtdDigits;
  if (IsOneOf(m_ExchangeManager.GetReplayOrigExchange(Bolsa()), 'F', 'B')) {
    // At least 2 decimals stay: with 4 digits a tick of 0.05 counts 500, 50, then 5 units and ends
    // at 2.
    trim("RealFloat", m_nRealFloatDigits, 2, m_dMinPriceIncrement, 2, 11);
  }
  if (m_bIsCripto) {
    trim("RealQtd", m_nRealQtdDigits, m_nQtdDigits, static_cast<double>(Lote()) * m_dQtdIncrement, 0, 2);
    trim("RealBook", m_nRealBookDigits, m_nFloatDigits, m_dPriceBookInc, 0, 2);
  }
}

void TCustomAsset::SetQtdDigits(std::int32_t digits) {
  m_nQtdDigits = digits;
  m_dQtdDigits = static_cast<double>(IntPower(10, -digits));
}

std::string TCustomAsset::BuildQtdRegex() const {
  // 3 digits give 0.00### and 0 digits give a bare 0.
  return m_nQtdDigits < 1 ? "0" : "0.00" + std::string(std::min(m_nQtdDigits, c_nMaxDigits), '#');
}

// Currencies

void TCustomAsset::UpdateCurrencyInfo() {
  if (m_bIsCripto && Bolsa() != 'K') {
    UpdateCriptoCurrencyInfo();
  } else {
    // Exchange 'K' also comes here: EUR/USD gives currency USD and base EUR. With no slash the
    // text comes from m_pcPriceCurrency, and substr up to npos makes the whole ticker the base.
    const auto slash = Ticker().find('/');
    if (slash == std::string::npos) {
      m_strCurrency = CurrencyToStr(m_pcPriceCurrency);
    } else {
      m_strCurrency = Ticker().substr(slash + 1);
      m_pcPriceCurrency = StrToCurrency(m_strCurrency);
    }
    if (m_strBaseAsset.empty()) m_strBaseAsset = Ticker().substr(0, slash);
  }
  UpdateCriptoFutureFlags();
}

// Reads from the ticker whatever the server left out.
void TCustomAsset::UpdateCriptoCurrencyInfo() {
  // Only ctSpot is questioned; another type is taken as sent. The futures test comes first, so
  // BTC-USDT-PERP with its two dashes does not become an option.
  if (m_ctCryptoType == TCryptoType::ctSpot) {
    if (m_ExchangeManager.IsCriptoFuture(Bolsa()) || ContainsStr(Ticker(), "-PERP")) {
      m_ctCryptoType = TCryptoType::ctFutures;
    } else if (std::ranges::count(Ticker(), '-') > 1) {
      m_ctCryptoType = TCryptoType::ctOptions;
    }
  }
  // The base has to be known before the currency, because QuoteCoinOf() cuts the ticker by its
  // length.
  if (m_strBaseAsset.empty()) m_strBaseAsset = GetCriptoBaseSymbol(Ticker());
  if (m_strCurrency.empty()) m_strCurrency = ReplaceStr(QuoteCoinOf(m_AssetID, m_strBaseAsset), "@", "");
  if (m_strMarginAsset.empty() && m_bIsCriptoFuture) m_strMarginAsset = GetDefaultMarginAsset();
  m_pcPriceCurrency = StrToCurrency(m_strCurrency);
  if (IsOneOf(Bolsa(), 'U', '3')) m_clColor = static_cast<TColor>(GetCriptoCoinColor(m_strBaseAsset));
}

void TCustomAsset::UpdateCriptoFutureFlags() {
  m_bIsCriptoFuture =
      m_bIsCripto && (m_ctCryptoType == TCryptoType::ctFutures || m_ExchangeManager.IsCriptoFuture(Bolsa()));
  m_bIsLoteVol = m_bIsCriptoFuture && Bolsa() == '$';
}

void TCustomAsset::UpdateIsFiat() {
  const auto slash = Ticker().find('/');
  const bool isPair = m_AssetID.IsCripto() && slash != std::string::npos && slash > 0;
  // A base and currency of BRL in a ticker without a slash counts as fiat.
  m_bIsFiat = m_bIsCripto && m_strCurrency == m_strBaseAsset && !isPair && IsFiatCurrency(m_pcPriceCurrency);
}

}  // namespace velmar

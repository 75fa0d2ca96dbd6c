// The wallet asset's life, its assets, its prices, currency and values; what changes its holdings, the server's open
// and daily records, custody lines and the wallet's orders, and the zero or reverse request that waits for its
// cancels; its trades and the day, and the quote-driven result updates.
#include "routing/positions/wallet_asset_position.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>

#include "core/globals.h"
#include "core/guarded.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "model/calendar/working_days.h"
#include "model/market/currency.h"
#include "model/market/security_types.h"
#include "model/market/ticker_info.h"
#include "model/ports/ticker_info_manager.h"
#include "model/routing/live_counts.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/order_brokerage.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/account_broker.h"
#include "routing/positions/position_services.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_services.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

using enum TPositionType;

// The cleared asset id keeps a blank exchange byte.
constexpr std::uint8_t c_nClearedExchange = 32;

// With bSubscribe false the loader is not asked to create an asset that it does not hold, so null
// is an ordinary answer.
TAsset* HubAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID, bool bSubscribe,
                 std::string_view strFromClass) {
  return loader ? loader->GetAsset(AssetID, {.bCreateAsset = bSubscribe, .strFromClass = strFromClass}) : nullptr;
}

std::string DisplayCurrency(const TRotConfigManager* settings) {
  return TRotConfigManager::CurrencyViewString2(settings);
}

// The currency of the wallets' crypto balances as its byte.
std::uint8_t AccountCurrency(const IWalletServices& Wallets) { return StrToCurrency(Wallets.AccountCurrencyText()); }

bool IsOpenSide(TOrderSide Side) { return Side == TOrderSide::bosBuy || Side == TOrderSide::bosSell; }

// A record without a side and without open orders or borrowing says that the wallet holds nothing.
bool IsEmptyRecord(const AccountOpenPositionRec& record) {
  // Every part has to be empty: a record without a side that still shows 100 borrowed keeps the
  // position alive. Yesterday's part is not looked at.
  return !IsOpenSide(record.apIntraday.Side) && !IsOpenSide(record.apConsolidated.Side) && record.nSellOpenQtd == 0 &&
         record.nBuyOpenQtd == 0 && record.nBorrowQtd == 0;
}

std::string PriceText(double dPrice) { return fmt::format("{:.2f}", dPrice); }

std::string SideGroup(const TAccPosRec& position) {
  return fmt::format("Side={} Qtd={} Price={}", ToString(position.Side), position.nQtd, PriceText(position.dAvgPrice));
}

}  // namespace

// Relaxed order is enough for a bare count, as no other data is read on the strength of it.
std::int64_t TRoteamentoWalletAsset::LiveCount() { return g_nWalletAssetCount.load(std::memory_order_relaxed); }

std::unique_ptr<TRoteamentoWalletAsset> TRoteamentoWalletAsset::Create(TWalletPosition& Position,
                                                                       const TAssetIdentifier& AssetID) {
  // The base's slots run only once the wallet fields exist.
  std::unique_ptr<TRoteamentoWalletAsset> asset(new TRoteamentoWalletAsset(Position, AssetID));
  asset->Initialize();
  return asset;
}

TRoteamentoWalletAsset::TRoteamentoWalletAsset(TWalletPosition& Position, const TAssetIdentifier& AssetID)
    : TRoteamentoBasicAsset(Position, AssetID, 0) {
  ++g_nWalletAssetCount;
}

// The trades, the open operations and the pending OCO data go while the wallet part of the object
// still exists. The live count taken in the constructor is given back here, so the two must stay
// paired.
TRoteamentoWalletAsset::~TRoteamentoWalletAsset() {
  ClearOrdersData();
  m_Trades.ClearOpenOperations();
  m_lstTradesHistory.clear();
  --g_nWalletAssetCount;
  ClearPendingOCO();
  m_AccountOCOPreview.reset();
}

// The constructor accepts nothing but a TWalletPosition, which is what makes the static cast
// valid.
TWalletPosition& TRoteamentoWalletAsset::Wallet() const { return static_cast<TWalletPosition&>(m_Position); }

IWalletServices& TRoteamentoWalletAsset::WalletServices() const { return Wallet().WalletServices(); }

TAccountDescription TRoteamentoWalletAsset::GetAccountDesc() const { return m_Position.GetAccDesc(); }

// The wallet id comes first so that the same asset held by wallets 7 and 8 gets two different
// keys.
void TRoteamentoWalletAsset::GetAssetKey() {
  m_strGridKey = std::to_string(Wallet().WalletID()) + "_" + m_AssetID.ToString();
}

// The wallet files a coin under its balance id, the pair of the coin in the currency view: the account currency's
// coin is then the pair of itself.
bool TRoteamentoWalletAsset::IsAccountCurrencyCoin() const {
  // With USDT as the account currency, both "USDT" and "USDT/USDT" qualify, while "BTC/USDT" does
  // not.
  if (!m_Asset || !m_Asset->IsCripto()) return false;
  const std::string strCoin = WalletServices().AccountCurrencyText();
  const std::string& strTicker = m_Asset->Ticker();
  return strTicker == strCoin || strTicker == strCoin + "/" + strCoin;
}

// Reference assets.

void TRoteamentoWalletAsset::CreateAssets() {
  // Forgets the fractional asset, so that GetAssetRef looks it up anew for the asset found below.
  m_Fracionary.SetReference(nullptr);
  m_Asset = HubAsset(DataLoader(), m_AssetID, true, "TRoteamentoWalletAsset.CreateAssets");
  if (m_Asset) {
    m_AssetReference = GetAssetReference(DataLoader(), m_AssetID, AccountCurrency(WalletServices()));
    // Two subscriptions are made: information comes from the asset itself, quotes from the
    // reference that prices it, and the two can be different assets.
    m_Asset->AddInfoSubscriber(&m_Listener);
    // A common forward is priced by its first underlying.
    if (m_Asset->SecurityType() == TSecurityType::stForward &&
        m_Asset->SecuritySubType() == TSecuritySubType::ssCommonForward) {
      TBaseDataLoader* loader = DataLoader();
      ITickerInfoManager* store = loader ? loader->GetTickerInfoManager() : nullptr;
      const TNewTickerInfo* info = store ? store->GetTicker(m_AssetID) : nullptr;
      // Without ticker information or an underlying, the reference found above stays in place.
      if (info && !info->arInfoUnderlying.empty()) {
        const TAssetIdentifier underlying(info->arInfoUnderlying.front().strTicker, m_AssetID.nBolsa, m_AssetID.ftFeed);
        // A cleared exchange byte makes no usable identifier, so in that case the underlying is
        // looked up but not created.
        TAsset* asset =
            HubAsset(loader, underlying, m_AssetID.nBolsa != c_nClearedExchange, "TRoteamentoWalletAsset.CreateAssets");
        // A forward whose underlying cannot be found is priced by itself.
        m_AssetReference = asset ? asset : m_Asset;
      }
    }
    // Comes after the forward's choice, so that the quotes subscribed to are those of the final
    // reference.
    if (m_AssetReference)
      m_AssetReference->Quote().AddCotationSubscriber(&m_Listener, {.strName = "TRoteamentoWalletAsset"});
  } else {
    AppendLogError("TRoteamentoWalletAsset.CreateAssets: Invalid AssetID: {}", m_AssetID.ToString());
  }
  OnAssetInfoChange(nullptr);
}

// A crypto asset may start with a reference that the server has sent no data for, so it keeps
// looking for a better one until it has one with valid data. Any other asset is its own reference.
// A quote subscription is made only when the reference changed and the caller asked for it.
void TRoteamentoWalletAsset::TryGetAssetReference(const TAssetIdentifier* pAssetID, bool bSubscribe) {
  bool bChanged = false;
  if (m_Asset && m_Asset->IsCripto()) {
    if (!m_AssetReference || !m_AssetReference->HasValidDataFromServer()) {
      // The identifier passed in serves only a spot asset; otherwise the reference is worked out
      // from the asset and the account currency.
      TAsset* candidate = pAssetID && m_Asset->IsCriptoSpot()
                              ? HubAsset(DataLoader(), *pAssetID, true, "TRoteamentoWalletAsset.TryGetAssetReference")
                              : GetAssetReference(DataLoader(), m_Asset->AssetID(), AccountCurrency(WalletServices()));
      // A missing reference takes any candidate, but one already in use gives way only to a
      // candidate with valid data.
      if (candidate && candidate != m_AssetReference && (!m_AssetReference || candidate->HasValidDataFromServer())) {
        // Has to happen before the pointer is replaced, or the listener would go on getting the
        // quotes of the old reference.
        if (m_AssetReference) m_AssetReference->Quote().RemoveCotationSubscriber(&m_Listener);
        m_AssetReference = candidate;
        bChanged = true;
      }
    }
  } else if (m_Asset) {
    bChanged = m_AssetReference == nullptr;
    m_AssetReference = m_Asset;
  }
  if (bSubscribe && bChanged && m_AssetReference) {
    m_AssetReference->Quote().AddCotationSubscriber(&m_Listener, {.strName = "TRoteamentoWalletAsset"});
  }
}

// The asset whose price fits the quantity held. With a lot of 100, a position of 30 is priced by
// the fractional asset, while 0, 100 or 250 use the normal reference. The sign is dropped first,
// so a short position of 30 is treated like a long one.
TAsset* TRoteamentoWalletAsset::GetAssetRef() {
  if (!m_Asset || !m_Asset->HasFracionary()) return m_AssetReference;
  const std::int64_t q = std::abs(GetQtdOpenPosition(TPositionType::ptUndefined));
  if (q == 0 || q >= m_Asset->Lote()) return m_AssetReference;
  // Looked up on first need and then kept; a failed lookup leaves it null and is tried again on
  // the next call.
  if (!m_Fracionary.Reference()) {
    TAssetIdentifier fracID;
    GetFracionaryAssetID(DataLoader(), m_AssetID, fracID);
    // An identifier equal to the asset's own means that there is no separate fractional asset.
    if (!(fracID == m_AssetID))
      m_Fracionary.SetReference(HubAsset(DataLoader(), fracID, false, "TRoteamentoWalletAsset.GetAssetRef"));
  }
  // A fractional asset without a close would value the position at zero, so the normal reference
  // stands in until a price arrives.
  if (TAsset* frac = m_Fracionary.Reference(); frac && frac->Quote().GetClose() != 0) return frac;
  return m_AssetReference;
}

// Prices, currency and values.

double TRoteamentoWalletAsset::Rate(const std::string& strOrigin, const std::string& strDest, std::uint8_t nExchange,
                                    TDateTime dtDate, TCurrencyConvertResult* ccrRes) {
  // The neutral cases, which are no converter, an empty currency or twice the same one, give a
  // factor of 1 and ccrOK, so a caller can multiply without a test of its own.
  TCurrencyConverter* converter = g_CurrencyConverter;
  if (!converter || strOrigin.empty() || strDest.empty() || strOrigin == strDest) {
    if (ccrRes) *ccrRes = TCurrencyConvertResult::ccrOK;
    return 1;
  }
  const TConversionRate rate = converter->GetConversionRate(
      {.strSource = strOrigin, .strDest = strDest, .nExchange = nExchange, .dtDate = dtDate, .Listener = &m_Listener});
  // Where the rate came from is handed on as the converter reports it; ccrRes may be null for
  // callers that need only the rate.
  if (ccrRes) *ccrRes = rate.ccrOrigin;
  return rate.dRate;
}

// A crypto identifier from the caller picks the pair to price with, and a pair the loader does not
// have gives null instead of falling back. Everything else goes through GetAssetRef.
TAsset* TRoteamentoWalletAsset::ValuationAsset(const TAssetIdentifier* pAssetIDRef) {
  if (!pAssetIDRef || !pAssetIDRef->IsCripto()) return GetAssetRef();
  TBaseDataLoader* loader = DataLoader();
  return loader ? loader->GetAsset(*pAssetIDRef, {.strFromClass = "TRoteamentoWalletAsset.ValuationAsset"}) : nullptr;
}

std::string TRoteamentoWalletAsset::GetCurrencyCode() {
  // The settings decide when there are any. Without them crypto shows the account currency and
  // other assets the currency of their price, or an empty text when the asset is missing.
  if (const TRotConfigManager* settings = Settings()) {
    return Kind().GetIsCripto() ? TRotConfigManager::CurrencyViewString2(settings)
                                : TRotConfigManager::CurrencyViewString(settings, false);
  }
  if (Kind().GetIsCripto()) return WalletServices().AccountCurrencyText();
  return m_Asset ? CurrencySymbol(m_Asset->GetPriceCurrency()) : std::string();
}

std::string TRoteamentoWalletAsset::GetCurrencyOrigin() {
  // A spot reference counts in the currency of the wallet's account, whatever the price currency
  // of the asset is.
  if (m_AssetReference && m_AssetReference->IsCriptoSpot()) return CurrencyToStr(AccountCurrency(WalletServices()));
  if (m_AssetReference && m_AssetReference->IsCripto() && m_AssetReference->IsCriptoFuture() &&
      m_AssetReference->IsCriptoOption()) {
    return CurrencyToStr(m_AssetReference->GetPriceCurrency());
  }
  if (m_Asset) return CurrencyToStr(m_Asset->GetPriceCurrency());
  return CurrencyToStr(0);
}

// Takes the base's close and turns it into the display currency for spot crypto and collateral;
// the prices of other assets pass through as the base gives them. A null asset gets no conversion.
double TRoteamentoWalletAsset::GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin) {
  double dPrice = TRoteamentoBasicAsset::GetClose(AssetAux, bConvert, strConversionCoin);
  if (!AssetAux) return dPrice;
  // A pair quoted in the position's own coin is priced in its base coin.
  const bool bInverse = AssetAux->IsCriptoSpot() && AssetAux->BaseAsset() != AssetAux->CurrencyAsset() && m_Asset &&
                        AssetAux->CurrencyAsset() == m_Asset->BaseAsset();
  // For a position whose base coin is USDT, the pair BTC/USDT converts from BTC; for other
  // positions the same pair converts from USDT.
  const std::string origin = bInverse ? AssetAux->BaseAsset() : AssetAux->CurrencyAsset();
  if (AssetAux->IsCriptoSpot() || Kind().GetIsCollateral())
    dPrice *= Rate(origin, DisplayCurrency(Settings()), AssetAux->Bolsa(), 0);
  return dPrice;
}

// The two conversion arguments are ignored: spot crypto and collateral are always brought to the
// display currency and other assets never are. A null asset gives 0, which GetOppositePrice takes
// as no offer.
double TRoteamentoWalletAsset::BuyOfferPrice(TAsset* Asset, bool /*bConvert*/,
                                             const std::string& /*strConversionCoin*/) {
  double dPrice = Asset ? Asset->Quote().BuyOfferPrice() : 0;
  if (Asset && (Asset->IsCriptoSpot() || Kind().GetIsCollateral()))
    dPrice *= Rate(Asset->CurrencyAsset(), DisplayCurrency(Settings()), Asset->Bolsa(), 0);
  return dPrice;
}

// Converts by the same rule as BuyOfferPrice, so that both sides of the book stay comparable.
double TRoteamentoWalletAsset::SellOfferPrice(TAsset* Asset, bool /*bConvert*/,
                                              const std::string& /*strConversionCoin*/) {
  double dPrice = Asset ? Asset->Quote().SellOfferPrice() : 0;
  if (Asset && (Asset->IsCriptoSpot() || Kind().GetIsCollateral()))
    dPrice *= Rate(Asset->CurrencyAsset(), DisplayCurrency(Settings()), Asset->Bolsa(), 0);
  return dPrice;
}

// The price at which the position could be closed now: a long one sells to the best buyer, a short
// one buys from the best seller.
double TRoteamentoWalletAsset::GetOppositePrice(const TAssetIdentifier* pAssetIDRef, bool bUseBuyOffer,
                                                TPositionType ptPositionType, bool bConvert,
                                                const std::string& strConversionCoin) {
  TAsset* asset = ValuationAsset(pAssetIDRef);
  if (!asset) return 0;
  // bUseBuyOffer forces the buy side whatever is held; without it a flat position takes the sell
  // offer, as its side is not a buy.
  const bool bBid = bUseBuyOffer || GetSideOpenPosition(ptPositionType) == TOrderSide::bosBuy;
  const double dPrice =
      bBid ? BuyOfferPrice(asset, bConvert, strConversionCoin) : SellOfferPrice(asset, bConvert, strConversionCoin);
  // An empty side of the book reads as 0, and the close then stands in for it.
  return dPrice != 0 ? dPrice : GetClose(asset, bConvert, strConversionCoin);
}

double TRoteamentoWalletAsset::GetLastClose() {
  if (!m_AssetReference) return 0;
  // Collateral has no quoted price of its own here: one unit is worth the rate from its currency
  // to the display currency.
  if (Kind().GetIsCollateral())
    return Rate(m_AssetReference->CurrencyAsset(), DisplayCurrency(Settings()), m_AssetReference->Bolsa(), 0);
  return m_AssetReference->Quote().LastClose();
}

double TRoteamentoWalletAsset::GetCurrentClose() {
  // A coin measured in itself is worth exactly 1, so no quote or rate is asked for.
  if (IsAccountCurrencyCoin()) return 1.0;
  return TRoteamentoBasicAsset::GetClose();
}

// Values: multiplier times quantity times price times quantity increment. The coin that holds the wallet's balances
// counts one per unit.

bool TRoteamentoWalletAsset::GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                    std::int64_t nCustomQtd, const std::string& /*strConversionCoin*/) {
  // Both results are zeroed before the first return, so a caller that ignores the return value
  // reads 0 and not an old figure.
  dResult = dResultRS = 0;
  if (!m_AssetReference) return false;
  const TPositionType type = ResolvePositionType(ptPositionType);
  // Only c_nWholePosition stands for the whole position; any other quantity, 0 included, is used
  // as given.
  const std::int64_t nQtd = nCustomQtd == c_nWholePosition ? GetQtdOpenPosition(type) : nCustomQtd;
  // Custody is valued at the last close, and so is any other type while the reference has no
  // current close.
  double dPrice = m_AssetReference->Quote().GetClose() != 0 && type != ptCustody ? TRoteamentoBasicAsset::GetClose()
                                                                                 : GetLastClose();
  // DI1 contracts are quoted as an interest rate, so the rate is turned into a unit price before
  // it enters the product.
  if (m_bIsDI1) dPrice = CalcDI1PU(m_AssetReference->Bolsa(), false, dPrice, m_AssetReference->Maturity());
  const bool bCoin = IsAccountCurrencyCoin();
  const TAsset* scale = bCoin ? m_Asset : m_AssetReference;
  // A multiplier of 1, a quantity of 250 and an increment of 0.01 give 2.5 units; at a price of 40
  // the value is 100. For the account currency's coin the 2.5 is already the value, and the scale
  // comes from the coin itself.
  double dValue = scale->ContractMultiplier() * static_cast<double>(nQtd) * scale->QtdRotIncrement();
  if (!bCoin) dValue *= dPrice;
  dResult = dValue;
  dResultRS = Conversions().GetRateToVisual(&m_Listener, DisplayCurrency(Settings()), dValue, 0);
  return true;
}

// The product shared by the three methods below, with the quantity and price of the caller. It
// reads m_AssetReference without a test, so each caller checks it first; the result is always
// true.
bool TRoteamentoWalletAsset::StartValue(double& dResult, double& dResultRS, std::int64_t nQtd, double dPrice) {
  if (m_bIsDI1) dPrice = CalcDI1PU(m_AssetReference->Bolsa(), false, dPrice, m_AssetReference->Maturity());
  double dValue =
      m_AssetReference->ContractMultiplier() * static_cast<double>(nQtd) * m_AssetReference->QtdRotIncrement();
  if (!IsAccountCurrencyCoin()) dValue *= dPrice;
  dResult = dValue;
  dResultRS = Conversions().GetRateToVisual(&m_Listener, DisplayCurrency(Settings()), dValue, 0);
  return true;
}

bool TRoteamentoWalletAsset::GetStartValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                   std::int64_t nCustomQtd) {
  dResult = dResultRS = 0;
  // A flat position has no entry price, so it reports false with both values at 0.
  if (!m_AssetReference || !HasOpenPosition(ptPositionType)) return false;
  const std::int64_t nQtd = nCustomQtd == c_nWholePosition ? GetQtdOpenPosition(ptPositionType) : nCustomQtd;
  return StartValue(dResult, dResultRS, nQtd, GetAvgPriceOpenPosition(nullptr, {}, ptPositionType));
}

// The quantity is taken literally, without the whole-position value that GetActualValuePosition
// knows. The result is positive or negative with the sign of that quantity.
bool TRoteamentoWalletAsset::GetActualValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                          TPositionType ptPositionType, bool /*bAllowOpposite*/) {
  dResult = dResultRS = 0;
  if (!m_AssetReference) return false;
  double dPrice = TRoteamentoBasicAsset::GetClose();
  // The last close serves custody, and any type for which the current close is still 0.
  if (dPrice == 0 || ResolvePositionType(ptPositionType) == ptCustody) dPrice = GetLastClose();
  return StartValue(dResult, dResultRS, nCustomQtd, dPrice);
}

// The entry value of a part of the position: the average price of the whole applied to the
// quantity given, which is not checked against what is held.
bool TRoteamentoWalletAsset::GetStartValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                         TPositionType ptPositionType) {
  dResult = dResultRS = 0;
  if (!m_AssetReference || !HasOpenPosition(ptPositionType)) return false;
  return StartValue(dResult, dResultRS, nCustomQtd, GetAvgPriceOpenPosition(nullptr, {}, ptPositionType));
}

// Position intake, orders and the zero request.

bool TRoteamentoWalletAsset::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  // The base's answer seeds the result, so a change that only the base saw still stores the record
  // and notifies below.
  bool bChanged = TRoteamentoBasicAsset::UpdateOpenPosition(PPosition);
  // Stamped for every record, also one that repeats the last: it tells when the server last spoke,
  // not when something changed.
  m_nLastUpdatePositionTime = GetNanoTickCount();
  bool bQtdChanged = false;
  // An empty record drops the stored position. A second one in a row finds nothing to drop and
  // adds no change of its own.
  if (IsEmptyRecord(PPosition)) {
    if (m_OpenPosition) {
      GuardedLog("TRoteamentoWalletAsset.UpdateOpenPosition : Error=", [&] { m_OpenPosition.reset(); });
      m_OpenPosition.reset();
      bChanged = true;
      bQtdChanged = true;
    }
  } else {
    if (!m_OpenPosition) {
      m_OpenPosition = std::make_unique<AccOpenPositionRec>();
      // A new position always counts as changed, even if its figures equal those of a fresh
      // record.
      bChanged = true;
    } else {
      // Compared while the old figures are still stored. The flag serves the log line only, and a
      // position that was just created leaves it false.
      bQtdChanged = m_OpenPosition->apConsolidated.nQtd != PPosition.apConsolidated.nQtd ||
                    m_OpenPosition->apConsolidated.Side != PPosition.apConsolidated.Side;
    }
    if (bChanged || !SameOpenPosition(*m_OpenPosition, PPosition)) {
      AccOpenPositionRec& stored = *m_OpenPosition;
      // The account, name, broker and feed are blanked before the figures are taken, so that
      // nothing of an earlier record stays in them.
      stored.strAccount.clear();
      stored.strName.clear();
      stored.nCorretora = -1;
      stored.ftFeed = TFeedType::ftDefault;
      TakeOpenPosition(stored, PPosition);
      // The coin in which the wallet's balances are held is worth one of itself.
      if (IsAccountCurrencyCoin()) stored.apConsolidated.dAvgPrice = 1.0;
      bChanged = true;
    }
  }
  // Called once the new state is stored, so whoever reacts reads the new position.
  if (bChanged) OpenPositionChanged();
  // The texts below are built as arguments before the call, so the test spares that work when this
  // log is off.
  if (AppendLogRotOptional.Enabled()) {
    const TAccountDescription desc = GetAccountDesc();
    AppendLogRotOptional(
        "TRoteamentoWalletAsset.UpdateOpenPosition : AccountID={} WalletID={} Ticker={} Side={} Qtd={} ChangedQtd={}"
        "\r\n  Intraday: {}\r\n  Yesterday: {} PriceStatus={} QtdStatus={}\r\n  Consolidated: {} HasChanged={} "
        "SellOpenQtd={} BuyOpenQtd={} BorrowQtd={} LastTrade={} LastEventID={}",
        desc.strAccountID, desc.nWalletID, m_AssetID.ToString(), velmar::ToString(PPosition.apConsolidated.Side),
        PPosition.apConsolidated.nQtd, BoolToStr(bQtdChanged), SideGroup(PPosition.apIntraday),
        SideGroup(PPosition.apYeasterdayCons), velmar::ToString(PPosition.tpPriceStatus),
        velmar::ToString(PPosition.sqsQtdStatus), SideGroup(PPosition.apConsolidated), BoolToStr(bChanged),
        PPosition.nSellOpenQtd, PPosition.nBuyOpenQtd, PPosition.nBorrowQtd, DateTimeToStr(PPosition.dtPositionDate),
        PPosition.nLastEventID);
  }
  return bChanged;
}

bool TRoteamentoWalletAsset::UpdateDailyPosition(const AccountTotalPositionRec& PPosition) {
  // Has to come before TakeDayTotals, after which the totals would match their own record.
  const bool bSame = m_DayTotals.SameDayTotals(PPosition);
  if (!bSame) {
    m_DayTotals.TakeDayTotals(PPosition);
    DailyPositionChanged();
  }
  AppendLogRotOptional(
      "TRoteamentoWalletAsset.UpdateDailyPosition : WalletID={} Ticker={}\r\n  Intraday: BuyQtd={} SellQtd={} "
      "AvgPriceBuy={} AvgPriceSell={}\r\n  Consolidated: PriceStatus={} QtdStatus={} BuyQtd={} SellQtd={} "
      "AvgPriceBuy={} AvgPriceSell={}\r\n  HasChanged={} dtLastTrade={}",
      GetAccountDesc().nWalletID, m_AssetID.ToString(), PPosition.nIntradayBuyQtd, PPosition.nIntradaySellQtd,
      PriceText(PPosition.dIntradayBuyAvgPrice), PriceText(PPosition.dIntradaySellAvgPrice),
      velmar::ToString(PPosition.tpPriceStatus), velmar::ToString(PPosition.sqsQtdStatus), PPosition.nConsolBuyQtd,
      PPosition.nConsolSellQtd, PriceText(PPosition.dConsolBuyAvgPrice), PriceText(PPosition.dConsolSellAvgPrice),
      BoolToStr(!bSame), DateTimeToStr(PPosition.dtLastTrade));
  // A repeated record still leaves its line above, but the result is logged only when the totals
  // moved.
  if (!bSame) LogDailyResult();
  return !bSame;
}

// Unlike an account's, a wallet's custody line leaves the portfolio alone.
void TRoteamentoWalletAsset::AddPosition(const KrovanAccountPositionRec& Position) {
  m_Custody.AddCustodyQuantities(Position);
}

// An order passes in a fixed sequence: its trades, then the brokerage, then the requests that may
// be waiting for it. curOldBrokerage is what the order was last counted with, and bUpdateFull
// makes the brokerage run even when the traded quantity did not move.
void TRoteamentoWalletAsset::UpdateOrder(TRoteamentoOrder& OrderObj, Currency curOldBrokerage, bool bUpdateFull) {
  const auto* executions = OrderObj.m_Executions.ExecutionList();
  if (executions && !executions->empty()) {
    // An order of a later day: what was today becomes history before its trades come in.
    if (DateOf(OrderObj.Date()) > m_dtRefToday) {
      // The archive must come before UpdateOrderTrades, or the new day's trades would be moved
      // into the history with the old ones.
      DeleteOrder(OrderObj, false);
      ArchiveTodayTrades();
      m_DayTotals.RecalcStatistics();
    }
    m_Trades.UpdateOrderTrades(OrderObj);
  }
  if (bUpdateFull || OrderObj.TradedQtd() != OrderObj.PrevTradedQtd()) {
    // Only the difference is added: an order that went from 4.00 to 6.50 raises the day's sum by
    // 2.50, so a report repeated with the same brokerage adds nothing.
    m_Trades.SetTodayBrokerage(m_Trades.TodayBrokerage() +
                               (TOrderBrokerage(OrderObj).Brokerage() - curOldBrokerage).ToDouble());
    m_Trades.UpdateOrderBrokerage(OrderObj, OrderObj.TradedQtd(), OrderObj.PrevTradedQtd());
    // The open sum is read from the operations that the line above has just updated.
    Brokerage().CalculateOpenBrokerage();
  }
  UpdateZeroOrder(OrderObj);
  UpdateCancelOrders(OrderObj);
}

// Acts only on the order that was sent to zero the position, recognised by either of its ids, and
// only once it has a close date.
void TRoteamentoWalletAsset::UpdateZeroOrder(const TRoteamentoOrder& OrderObj) {
  if (!IsSameOrderID(m_ZeroRequest.ZeroOrderClOrdID(), OrderObj.ClOrdID(), m_ZeroRequest.ZeroOrderVelmarID(),
                     OrderObj.VelmarID()) ||
      OrderObj.CloseDate() <= 0) {
    return;
  }
  // The zero order stays pending until the position event that it caused has arrived.
  if (OrderObj.LastEventID() > 0 && OrderObj.LastEventID() > m_nLastPositionEventID) {
    m_ZeroRequest.SetZeroOrderEventID(OrderObj.LastEventID());
  } else {
    m_ZeroRequest.ClearPendingZeroOrder();
  }
  AppendLogRoteamento("TRoteamentoWalletAsset.UpdateZeroOrder : {} PendingEventID={} PosEventID={} OrderEventID={}",
                      GetAccountDesc().ToString(), m_ZeroRequest.ZeroOrderEventID(), m_nLastPositionEventID,
                      OrderObj.LastEventID());
}

void TRoteamentoWalletAsset::UpdateCancelOrders(TRoteamentoOrder& OrderObj) {
  TRoteamentoBasicAsset::UpdateCancelOrders(OrderObj);
  // With no request waiting, the search for the account and its pending cancels is spared on each
  // order update.
  if (m_ZeroRequest.PendingType() == TPendingOrderType::potUnknown) return;
  const TWalletPosition& wallet = Wallet();
  IAccountBroker* broker = Services().FindBroker(wallet.BrokerID());
  const TRoteamentoAccount* account =
      broker ? broker->LookUpAccount(wallet.Account(), "TRoteamentoWalletAsset") : nullptr;
  if (!account) return;
  // Asked again at every order update, so the update that settles the last cancel is the one that
  // lets the request go.
  const bool bNotPending =
      !WalletServices().HasPendingCancelOrders(*account, m_AssetID, m_ZeroRequest.PendingWalletID());
  AppendLogRoteamento("TRoteamentoWalletAsset.UpdateCancelOrders : {} AssetID={} CancelResp={} NotPending={}",
                      GetAccountDesc().ToString(), m_AssetID.ToString(),
                      BoolToStr(m_ZeroRequest.PendingCancelResponse() != nullptr), BoolToStr(bNotPending));
  // The request is released only when no cancel response is awaited, no cancel is pending and the
  // deferred zero accepts it; sent earlier, it could meet orders that still change the position.
  if (!m_ZeroRequest.PendingCancelResponse() && bNotPending && m_DeferredZero.CanExecuteOrWillDefer()) {
    m_DeferredZero.ExecutePendingOrder();
  }
}

// An unknown side counts as nothing available, whatever the quantity says. The last answer is kept
// so that the log gets a line on a change and not on every call.
std::int64_t TRoteamentoWalletAsset::GetQtdAvailablePosition(TPositionType ptPositionType) {
  const TPositionType type = ResolvePositionType(ptPositionType);
  const std::int64_t nAvailable = GetSideOpenPosition(type) != TOrderSide::bosUnknown ? GetQtdOpenPosition(type) : 0;
  if (nAvailable != m_LastQtdAvailable) {
    AppendLogRoteamento("TRoteamentoWalletAsset.GetQtdAvailablePosition : NewQtdAvailable={} LastQtdAvailable={}",
                        nAvailable, m_LastQtdAvailable);
    m_LastQtdAvailable = nAvailable;
  }
  return nAvailable;
}

// Trades and the day.

void TRoteamentoWalletAsset::ArchiveTodayTrades() {
  // The trades are moved, not copied, so the list is left with null pointers and must be cleared
  // right after.
  for (auto& trade : m_Trades.TodayTrades()) m_lstTradesHistory.push_back(std::move(trade));
  m_Trades.TodayTrades().clear();
}

void TRoteamentoWalletAsset::DateChanged() {
  // Replay runs on its own dates, so the real day's change must not wipe it.
  if (IsReplayExchange(m_AssetID.nBolsa)) return;
  // Today's trades are saved first; the rest of the method then resets what belongs to the old
  // day.
  ArchiveTodayTrades();
  // The day is the server's and not the local machine's, as the orders compared with it carry
  // dates of their own.
  m_dtRefToday = DateOf(Services().ServerClock(false));
  m_Custody.ClearPosition();
  ClearAccountPosition();
  // Sets the id below any real event, so the new day's first order event counts as newer.
  m_nLastOrderEventID = -1;
  m_DayTotals.ClearStatistics();
  m_dMaxTotal = 0;
  AppendLogRotOptional("TRoteamentoWalletAsset.DateChanged : Ticker={} RefDate={}", m_AssetID.ToString(),
                       DateToStr(m_dtRefToday));
}

// The open operations are not touched here; the destructor clears them in a separate step.
void TRoteamentoWalletAsset::ClearOrdersData() {
  m_Trades.TodayTrades().clear();
  m_lstTradesHistory.clear();
  m_Trades.SetTodayBrokerage(0);
  m_Trades.SetOpenBrokerage(0);
  AppendLogRoteamento("TRoteamentoWalletAsset.ClearOrdersData");
}

// The history owns a copy, so the caller's record may go away afterwards.
void TRoteamentoWalletAsset::AddTradesHistory(const PositionTradeRec& PTrade) {
  m_lstTradesHistory.push_back(std::make_unique<PositionTradeRec>(PTrade));
}

void TRoteamentoWalletAsset::RestoreTradesByAccID(const std::string& strAccountID) {
  // Goes from the back, so that erasing an element does not shift those still to be visited. Only
  // today's trades are searched; the history keeps the account's entries.
  for (std::size_t index = m_Trades.TodayTrades().size(); index-- > 0;) {
    if (m_Trades.TodayTrades()[index]->strAccID == strAccountID)
      m_Trades.TodayTrades().erase(m_Trades.TodayTrades().begin() + static_cast<std::ptrdiff_t>(index));
  }
}

void TRoteamentoWalletAsset::ClearHistoryTradesAll() { m_lstTradesHistory.clear(); }

// Quotes and the financial result.

void TRoteamentoWalletAsset::OnAssetInfoChange(TCustomAsset* Sender) {
  // A call without a sender is ignored; only a real information change goes on from here.
  if (!m_Asset || !Sender) return;
  // New information can make a valid reference available, so a crypto asset looks for one again
  // and moves its quote subscription.
  if (m_Asset->IsCripto()) TryGetAssetReference(nullptr, true);
  OnAssetCotationChange(nullptr, false);
}

void TRoteamentoWalletAsset::OnAssetTinyBookChange(TAssetQuote* Sender) {
  TRoteamentoBasicAsset::OnAssetTinyBookChange(Sender);
  const TRotConfigManager* settings = Settings();
  // The book matters only when results use the opposite side's price. OnAssetCotationChange makes
  // the reverse test, so one of the two drives the revaluation and a quote is not counted twice.
  if (!(settings && settings->Results().UseOppositeValues())) return;
  QuoteChanged(Sender);
}

void TRoteamentoWalletAsset::OnAssetCotationChange(TAssetQuote* Sender, bool bForce) {
  TRoteamentoBasicAsset::OnAssetCotationChange(Sender, bForce);
  const TRotConfigManager* settings = Settings();
  // Without settings the last price drives the results. During heavy loading the revaluation is
  // skipped, which spares a request per asset for each quote.
  if (Services().HeavyLoading() || (settings && settings->Results().UseOppositeValues())) return;
  QuoteChanged(Sender);
}

// A position is revalued on every quote; a flat one only when a new day's quote arrives.
void TRoteamentoWalletAsset::QuoteChanged(TAssetQuote* Sender) {
  // Kept before the new date is stored, as the test for a flat asset needs both.
  const TDateTime dtPrevious = m_dtQuoteDate;
  // A call without a quote, as after a currency change, leaves the date alone; a flat asset then
  // requests nothing.
  if (Sender) m_dtQuoteDate = Sender->Date();
  // All three types are asked because one can be flat while another is not: 100 bought today
  // against 100 from before may leave a custody with no consolidated position.
  if (GetQtdOpenPosition(ptCustody) != 0 || GetQtdOpenPosition(ptConsolidated) != 0 ||
      GetQtdOpenPosition(ptIntraday) != 0) {
    m_Position.RiskRules().EvaluateControlRiskProximit();
    RequestFinancialResultUpdate();
  } else if (DateOf(dtPrevious) != DateOf(m_dtQuoteDate)) {
    RequestFinancialResultUpdate();
  }
}

void TRoteamentoWalletAsset::OnAssetTheoreticalChange(TAssetQuote* Sender) {
  TRoteamentoBasicAsset::OnAssetTheoreticalChange(Sender);
}

// A new rate changes every converted figure although no quote moved, so the quote path runs
// without a sender and the view is then rebuilt.
void TRoteamentoWalletAsset::OnAssetCurrencyConverterChange(TAsset* /*Sender*/, TDateTime /*dtDate*/) {
  OnAssetCotationChange(nullptr, false);
  RefreshCurrencyView();
}

void TRoteamentoWalletAsset::RequestFinancialResultUpdate() {
  // Joins a burst of quotes into one request: the first sets the flag, the others return here
  // until UpdateFinancialResult clears it.
  if (m_bHasSendUpdate) return;
  m_bHasSendUpdate = true;
  Services().SafeAddUpdateFinancialResult({.AssetID = m_AssetID, .AccDesc = GetAccountDesc(), .nHedgeID = m_nHedgeID});
}

void TRoteamentoWalletAsset::UpdateFinancialResult() {
  // Cleared before the work, so that a quote arriving during the update can ask for the next one.
  m_bHasSendUpdate = false;
  TFinancialResultChangeType type = TFinancialResultChangeType::frcBoth;
  // The widest type that holds something wins: consolidated covers both parts, then intraday, then
  // custody. A flat asset reports both, so that its last result is brought up to date too.
  if (GetQtdOpenPosition(ptConsolidated) != 0) {
    type = TFinancialResultChangeType::frcBoth;
  } else if (GetQtdOpenPosition(ptIntraday) != 0) {
    type = TFinancialResultChangeType::frcIntraday;
  } else if (GetQtdOpenPosition(ptCustody) != 0) {
    type = TFinancialResultChangeType::frcCustody;
  }
  WalletServices().UpdateFinancialResult(&Wallet(), this, type);
}

void TRoteamentoWalletAsset::RefreshCurrencyView() {
  // Comes first, so that the update at the end does not work with figures in the old currency.
  InvalidatePosition();
  const TRotConfigManager* settings = Settings();
  // The rebuild walks the day's orders, so it runs only when the results take brokerage into
  // account.
  if (settings && settings->Results().UseBrokerageValues()) Brokerage().RecalcOpenBrokerage();
  WalletServices().UpdateFinancialResult(&Wallet(), this, TFinancialResultChangeType::frcBoth);
}

}  // namespace velmar

#include "routing/positions/roteamento_account_asset.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/globals.h"
#include "core/guarded.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/working_days.h"
#include "model/market/cripto_coins.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "model/market/security_types.h"
#include "model/market/ticker_info.h"
#include "model/ports/ticker_info_manager.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/asset_result_settings.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/roteamento_basic_position.h"

namespace velmar {
namespace {

// Read by the memory log and the quote-notification timer of the market-data hub.
std::atomic<std::int64_t> s_nLiveCount{0};

TRoteamentoAccount* AccountOf(TRoteamentoBasicAccount* Account) {
  if (auto* sub = dynamic_cast<TRoteamentoSubAccount*>(Account)) return sub->MasterAccount();
  return dynamic_cast<TRoteamentoAccount*>(Account);
}

}  // namespace

std::int64_t TRoteamentoAccountAsset::LiveCount() { return s_nLiveCount.load(std::memory_order_relaxed); }

std::unique_ptr<TRoteamentoAccountAsset> TRoteamentoAccountAsset::Create(
    TRoteamentoManager* Roteamento, TCorretora* Corretora, TRoteamentoBasicAccount* Account,
    TRoteamentoBasicPosition* Position, const std::string& strAccount, const std::string& strSubAccount,
    const std::string& /*strName*/, const std::string& /*strSubName*/, const TAssetIdentifier& AssetID,
    std::int32_t nHedgeID) {
  // The constructor is private: the base's slots may run only once the account fields are set.
  std::unique_ptr<TRoteamentoAccountAsset> asset(new TRoteamentoAccountAsset(
      Roteamento, Corretora, Account, Position, strAccount, strSubAccount, AssetID, nHedgeID));
  asset->Initialize();
  asset->AfterCreate();
  return asset;
}

TRoteamentoAccountAsset::TRoteamentoAccountAsset(TRoteamentoManager* Roteamento, TCorretora* Corretora,
                                                 TRoteamentoBasicAccount* Account, TRoteamentoBasicPosition* Position,
                                                 const std::string& strAccount, const std::string& strSubAccount,
                                                 const TAssetIdentifier& AssetID, std::int32_t nHedgeID)
    : TRoteamentoBasicAsset(Position, AssetID, nHedgeID, Corretora ? Corretora->Settings() : nullptr),
      m_Roteamento(Roteamento),
      m_Corretora(Corretora),
      m_Account(AccountOf(Account)),
      m_SubAccount(dynamic_cast<TRoteamentoSubAccount*>(Account)),
      m_strAccount(strAccount),
      m_strSubAccount(strSubAccount) {
  if (m_Corretora) {
    m_nCorretoraID = m_Corretora->CorretoraID();
    m_ftFeedID = static_cast<TFeedType>(m_Corretora->FeedID());
    m_bHasDayTrade = m_Corretora->Capabilities().HasDayTrade(AssetID.nBolsa);
  }
}

void TRoteamentoAccountAsset::AfterCreate() {
  m_Trades.SetComputeBrokerage(m_strSubAccount.empty());
  m_dLastConversion = 1.0;
  m_Trades.SetTodayBrokerage(0);
  m_Trades.SetOpenBrokerage(0);
  m_ServerBrokerage.SetTodayServerBrokerage({});
  m_ServerBrokerage.SetOpenServerBrokerage({});
  m_ServerBrokerage.SetLastOpenResult(0);
  m_ServerBrokerage.SetLastDailyResult(0);
  m_bChangedPositionQtdOpen = false;
  if (TRotConfigManager* settings = Settings(); settings && m_bHasDayTrade) {
    m_ZeroRequest.SetPendingStrategy(settings->GetStrategyType(
        m_nCorretoraID, m_strAccount, "TRoteamentoAccountAsset.Create", 0, GetAccountDesc().nAgentID));
  }
  ++s_nLiveCount;
  AppendLogRoteamento("TRoteamentoAccountAsset.Create : BrokerID={} Conta={} Ticker={} RefDate={}",
                      m_Corretora ? std::to_string(m_nCorretoraID) : std::string("NIL"), m_strAccount,
                      m_AssetID.ToString(), DateToStr(m_dtRefToday));
}

TRoteamentoAccountAsset::~TRoteamentoAccountAsset() {
  m_lstInvalidAsset.reset();
  ClearPendingOCO();
  m_AccountOCOPreview.reset();
  // What the orders left behind goes quietly: the asset is on its way out.
  Guarded([&] { m_OrderLists.ClearOrdersData(false, false); }, [](const std::string&) {});
  Guarded([&] { m_Trades.ClearOpenOperations(); }, [](const std::string&) {});
  m_OrderLists.ClearHistoryTrades();
  --s_nLiveCount;
}

TAccountDescription TRoteamentoAccountAsset::GetAccountDesc() const {
  const TRoteamentoBasicAccount* account = ResultAccount();
  return account ? account->GetAccountDescription() : TRoteamentoBasicAsset::GetAccountDesc();
}

std::string TRoteamentoAccountAsset::Titular() const {
  return m_Account ? m_Account->GetAccountDescription().strTitular : std::string();
}

std::string TRoteamentoAccountAsset::SubTitular() const {
  return m_SubAccount ? m_SubAccount->GetAccountDescription().strSubTitular : std::string();
}

TUserType TRoteamentoAccountAsset::UserType() const { return m_Account ? m_Account->UserType() : TUserType{}; }

bool TRoteamentoAccountAsset::GetBrokerIsVirtual() const { return m_Corretora && m_Corretora->IsMocked(); }

bool TRoteamentoAccountAsset::IsContractBased() const {
  TBaseDataLoader* loader = DataLoaderOf(m_Roteamento);
  const TAsset* asset =
      loader ? loader->GetAsset(m_AssetID, {.strFromClass = "TRoteamentoAccountAsset.IsContractBased"}) : nullptr;
  return asset && asset->IsContractBased();
}

std::string TRoteamentoAccountAsset::GetCurrencyCode() {
  if (const TRotConfigManager* settings = Settings()) {
    return GetIsCripto() ? TRotConfigManager::CurrencyViewString2(settings)
                         : TRotConfigManager::CurrencyViewString(settings, false);
  }
  if (GetIsCripto()) return m_Account ? m_Account->AccCurrencyStr() : std::string();
  return m_Asset ? CurrencySymbol(m_Asset->GetPriceCurrency()) : std::string();
}

std::string TRoteamentoAccountAsset::GetCurrencyOrigin() {
  if (!m_Asset) return CurrencyToStr(0);
  const TExchangeManager* exchanges = g_ExchangeManager;
  const auto isReplay = [&](const TCustomAsset* asset) {
    return exchanges && asset && exchanges->IsReplay(asset->Bolsa());
  };
  if (m_Asset->IsCriptoSpot() && !isReplay(m_AssetReference)) return m_Asset->CurrencyAsset();
  if (m_Asset->IsCripto() && m_AssetReference &&
      (m_AssetReference->IsCriptoFuture() || m_AssetReference->IsCriptoOption() || isReplay(m_Asset))) {
    return m_AssetReference->CurrencyAsset();
  }
  if (m_Asset->IsCriptoFuture() && GetIsCollateral()) return GetAccountDesc().strCurrency;
  return m_Asset->CurrencyAsset();
}

void TRoteamentoAccountAsset::GetAssetKey() {
  std::string key = m_Account ? MakeAccountKey(*m_Account, m_strSubAccount) : m_strAccount;
  key += "_" + m_AssetID.ToString();
  if (m_nHedgeID != 0) key += "_" + std::to_string(m_nHedgeID);
  m_strGridKey = std::move(key);
}

void TRoteamentoAccountAsset::RecalcBrokerage() { m_ServerBrokerage.RecalcBrokerage(); }

void TRoteamentoAccountAsset::RecalcServerBrokerage() { m_ServerBrokerage.RecalcServerBrokerage(); }

void TRoteamentoAccountAsset::RefreshOpenBrokerage() {
  if (!m_Trades.ComputeBrokerage() || !m_Account) return;
  for (const auto& operation : m_Trades.OpenOperations()) {
    if (const TRoteamentoOrder* order = m_Account->OrderQueries().GetOrder(operation->strClOrdID, -1, -1))
      operation->curBrokerage = order->Brokerages().Brokerage();
  }
}

// The zero or reverse request that a cancel-then-zero left on the position: it goes out once the last awaited cancel
// is answered, and is then forgotten whatever the routing manager made of it.
void TRoteamentoAccountAsset::SendPendingRequest() {
  const TAssetZeroRequest& request = m_ZeroRequest;
  TAccountDescription desc = GetAccountDesc();
  desc.nWalletID = request.PendingWalletID();
  if (m_Roteamento) {
    TRoteamentoOrder* order = nullptr;
    if (request.PendingType() == TPendingOrderType::potZeroPosition) {
      m_Roteamento->PositionActions().ZeroPosition(
          desc, request.PendingPassword(), request.PendingAssetID(), m_nHedgeID, order, request.PendingSource(),
          request.PendingStrategy(), nullptr, request.PendingZeroQtd(), false, -1.0, TOrderValidity::btfUnknown, 0,
          request.PendingPositionType(), {});
    } else if (request.PendingType() == TPendingOrderType::potReversePosition) {
      m_Roteamento->PositionActions().ReversePosition(desc, request.PendingPassword(), request.PendingAssetID(), false,
                                                      order, request.PendingSource(), request.PendingStrategy(),
                                                      nullptr, {}, request.PendingDefinition(),
                                                      request.PendingZeroQtd(), request.PendingPositionType(), {});
    }
  }
  m_ZeroRequest.ResetPendingRequest();
}

namespace {

// Subscription lines stop once so many accounts exist that they would flood the log.
bool SubscriptionLogging() { return TRoteamentoAccount::DetailedOrderLogging(); }

TAsset* HubAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID, std::string_view strFromClass) {
  return loader ? loader->GetAsset(AssetID, {.bCreateAsset = true, .strFromClass = strFromClass}) : nullptr;
}

std::uint8_t ReplayOrigin(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges ? exchanges->GetReplayOrigExchange(nBolsa) : nBolsa;
}

// The exchanges whose prices vary in decimals keep moving their best offers outside the session.
bool IsDecimalPriceExchange(std::uint8_t nBolsa) { return IsOneOf(nBolsa, 'N', 'Y', 't'); }

}  // namespace

void TRoteamentoAccountAsset::CreateAssets() {
  m_Fracionary.SetReference(nullptr);
  m_Asset = HubAsset(DataLoaderOf(m_Roteamento), m_AssetID, "TRoteamentoAccountAsset.CreateAssets1");
  m_AssetBase = m_Asset;
  if (m_Asset && m_Asset->IsCriptoSpot()) {
    m_AssetBase =
        HubAsset(DataLoaderOf(m_Roteamento), {m_Asset->BaseAsset(), ReplayOrigin(m_AssetID.nBolsa), m_AssetID.ftFeed},
                 "TRoteamentoAccountAsset.CreateAssets2");
  }
  if (!m_Asset) {
    AppendLogError("TRoteamentoAccountAsset.CreateAssets: Invalid AssetID: {}", m_AssetID.ToString());
  } else {
    std::string source;
    TryGetAssetReference(source, nullptr, 0, false);
    if (!m_AssetReference && !IsAssetInvalid(m_Asset)) m_AssetReference = m_Asset;
    m_Asset->AddInfoSubscriber(this);
    ReferenceCommonForward();
    if (m_AssetReference) {
      m_AssetReference->Quote().AddCotationSubscriber(this, {.strName = "TRoteamentoAccountAsset"});
      if (SubscriptionLogging()) {
        AppendLogVelmar(
            "TRoteamentoAccountAsset.CreateAssets: AddCotationSubs Account={} Corretora={} Asset={} AssetRef={} "
            "Source={}",
            m_strAccount, m_nCorretoraID, m_AssetID.ToString(), m_AssetReference->AssetID().ToString(), source);
      }
    }
  }
  OnAssetInfoChange(nullptr);
}

// A common forward is priced by its underlying.
void TRoteamentoAccountAsset::ReferenceCommonForward() {
  if (m_Asset->SecurityType() != TSecurityType::stForward ||
      m_Asset->SecuritySubType() != TSecuritySubType::ssCommonForward) {
    return;
  }
  TBaseDataLoader* loader = DataLoaderOf(m_Roteamento);
  ITickerInfoManager* store = loader ? loader->GetTickerInfoManager() : nullptr;
  const TNewTickerInfo* info = store ? store->GetTicker(m_AssetID) : nullptr;
  if (!info || info->arInfoUnderlying.empty()) return;
  const std::uint8_t exchange = ReplayOrigin(m_AssetID.nBolsa);
  if (exchange == ' ') return;
  TAsset* underlying = HubAsset(loader, {info->arInfoUnderlying.front().strTicker, exchange, m_AssetID.ftFeed},
                                "TRoteamentoAccountAsset.CreateAssets3");
  m_AssetReference = underlying ? underlying : m_Asset;
}

void TRoteamentoAccountAsset::TryGetAssetReference(std::string& strSource, const TAssetIdentifier* /*pAssetID*/,
                                                   std::uint8_t /*nExchange*/, bool bSubscribe) {
  strSource.clear();
  if (GetIsCripto() && !m_bFindAssetRef && m_AssetReference && m_AssetReference->HasValidDataFromServer() &&
      m_AssetReference->AssetID() == m_AssetID && (GetIsCriptoSpot() || GetIsCollateral()) && m_Roteamento) {
    m_Roteamento->PositionActions().AddAssetReference(m_AssetID, m_AssetReference->AssetID());
  }
  const bool bChoose = !m_AssetReference || !m_AssetReference->HasValidDataFromServer() ||
                       m_AssetReference->Bolsa() == '4' || m_bFindAssetRef;
  if (!bChoose || !m_Asset || m_AssetReference == m_Asset) return;
  if (m_AssetReference) {
    AppendLogVelmar(
        "TRoteamentoAccountAsset.TryGetAssetReference: RemoveCotationSubs Account={} Corretora={} OldAsset={} "
        "NewAsset={} NewAsset.HasValidDataFromServer={}",
        m_strAccount, m_nCorretoraID, m_AssetReference->AssetID().ToString(), m_AssetID.ToString(),
        m_Asset->HasValidDataFromServer() ? "-1" : "0");
    m_AssetReference->Quote().RemoveCotationSubscriber(this);
    m_AssetReference->RemoveInfoSubscriber(this);
  }
  m_AssetReference = m_Asset;
  if (!bSubscribe) return;
  m_AssetReference->Quote().AddCotationSubscriber(this, {.strName = "TRoteamentoAccountAsset"});
  m_AssetReference->AddInfoSubscriber(this);
  AppendLogVelmar(
      "TRoteamentoAccountAsset.TryGetAssetReference: AddCotationSubs Account={} Corretora={} Asset={} AssetRef={} "
      "Source={}",
      m_strAccount, m_nCorretoraID, m_AssetID.ToString(), m_AssetReference->AssetID().ToString(), strSource);
}

TAsset* TRoteamentoAccountAsset::GetAssetRef(const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType) {
  if (pAssetIDRef && GetIsCriptoSpot()) {
    if (TAsset* asset = HubAsset(DataLoaderOf(m_Roteamento), *pAssetIDRef, "TRoteamentoAccountAsset.GetAssetRef"))
      return asset;
  }
  const bool bInvalid = m_AssetReference && IsAssetInvalid(m_AssetReference);
  if (!m_AssetReference || !m_AssetReference->HasValidDataFromServer() || bInvalid) {
    if (bInvalid) ForgetInvalidReference();
    std::string source;
    TryGetAssetReference(source, nullptr, 0, true);
  }
  if (m_Asset && m_Fracionary.UpdateUseFracionary(ptPositionType)) return m_Fracionary.Reference();
  return m_AssetReference;
}

void TRoteamentoAccountAsset::ForgetInvalidReference() {
  if (!m_lstInvalidAsset) m_lstInvalidAsset = std::make_unique<std::vector<std::string>>();
  const std::string text = m_AssetReference->AssetID().ToString();
  if (std::ranges::find(*m_lstInvalidAsset, text) == m_lstInvalidAsset->end()) m_lstInvalidAsset->push_back(text);
  if (m_Roteamento) m_Roteamento->PositionActions().RemoveAssetReference(m_AssetID);
  m_bFindAssetRef = true;
}

void TRoteamentoAccountAsset::OnAssetInfoChange(TCustomAsset* Sender) {
  if (m_Asset && Sender && m_Asset->IsCripto()) {
    const bool bInvalid =
        !m_AssetReference ||
        (Sender->AssetID() == m_AssetReference->AssetID() &&
         (m_AssetReference->Quote().TickerState() == TTickerState::tsClosed || !m_AssetReference->IsValid()));
    if (bInvalid) {
      if (m_AssetReference) ForgetInvalidReference();
      std::string source;
      TryGetAssetReference(source, nullptr, 0, true);
    }
  }
  if (Sender) OnAssetCotationChange(nullptr, false);
}

bool TRoteamentoAccountAsset::HasAnyPosition() const {
  using enum TPositionType;
  return GetQtdOpenPosition(ptCustody) != 0 || GetQtdOpenPosition(ptConsolidated) != 0 ||
         GetQtdOpenPosition(ptIntraday) != 0;
}

void TRoteamentoAccountAsset::OnAssetTinyBookChange(TAssetQuote* Sender) {
  TRoteamentoBasicAsset::OnAssetTinyBookChange(Sender);
  const TRotConfigManager* settings = Settings();
  if (!(settings && settings->Results().UseOppositeValues())) {
    if (!IsDecimalPriceExchange(m_AssetID.nBolsa) || IsAssetInSession(DataLoaderOf(m_Roteamento), m_AssetID) ||
        !m_Corretora)
      return;
  }
  if (!HasAnyPosition()) return;
  m_bRefreshedWithTiny = true;
  if (m_Position) m_Position->RiskRules().EvaluateControlRiskProximit();
  QueueFinancialResultUpdate();
}

void TRoteamentoAccountAsset::OnAssetCotationChange(TAssetQuote* Sender, bool bForce) {
  TRoteamentoBasicAsset::OnAssetCotationChange(Sender, bForce);
  if (Sender && m_bFirstAssetCotation) {
    m_bFirstAssetCotation = false;
    m_Results.NeedOpenCalculation();
    m_Results.NeedDailyCalculation();
    if (m_Roteamento) {
      m_Roteamento->FinancialUpdates().UpdateFinancialResult(m_Corretora, ResultAccount(), this,
                                                             TFinancialResultChangeType::frcBoth, false);
    }
  }
  if (m_DayTotals.BuyAvgPriceTotal() == 0 && (GetBrokerIsVirtual() || GetIsCollateral())) {
    if (TAsset* reference = GetAssetRef(nullptr, TPositionType::ptUndefined)) {
      m_DayTotals.SetBuyAvgPriceTotal(ResultRules().Rate(reference->CurrencyAsset(), ResultRules().ViewCurrencyCode(),
                                                         AdjustDateToExchange(m_AssetID, 0), m_AssetID.nBolsa) *
                                      reference->Quote().LastClose());
    }
  }
  const TRotConfigManager* settings = Settings();
  const bool bOpposite = settings && settings->Results().UseOppositeValues();
  if ((m_Roteamento && m_Roteamento->BrokerStates().HeavyLoading()) || !m_Corretora ||
      (bOpposite && m_bRefreshedWithTiny))
    return;
  const bool bOnlyPositions = settings && settings->Results().ShowOnlyPositonAsset();
  const bool bActive =
      HasAnyPosition() || (!bOnlyPositions && !GetIsCripto() && m_Account && m_Account->GetHasOpensOrders(m_AssetID));
  if (bActive) {
    if (m_Position) m_Position->RiskRules().EvaluateControlRiskProximit();
    QueueFinancialResultUpdate();
    return;
  }
  if (!GetIsCripto() || !m_AssetReference || GetDateLastTrade() == 0) return;
  const double rate =
      ResultRules().Rate(m_Asset ? m_Asset->CurrencyAsset() : std::string(), ResultRules().ViewCurrencyCode(),
                         GetDateLastTrade(), m_AssetReference->Bolsa());
  if (bForce || rate != m_dLastConversion) {
    m_dLastConversion = rate;
    QueueFinancialResultUpdate();
  }
}

void TRoteamentoAccountAsset::OnAssetCurrencyConverterChange(TAsset* /*Sender*/, TDateTime dtDate) {
  OnAssetCotationChange(nullptr, dtDate != 0);
  if (m_WaitingPosition) {
    const auto waiting = std::exchange(m_WaitingPosition, nullptr);
    waiting(this);
  }
}

void TRoteamentoAccountAsset::QueueFinancialResultUpdate() {
  if (m_bHasSendUpdate) return;
  // At most one update per asset waits in the routing manager's queue; the manager clears the flag when it
  // handles it.
  m_bHasSendUpdate = true;
  if (TRoteamentoManager* manager = m_Roteamento) {
    manager->FinancialUpdates().SafeAddUpdateFinancialResult(
        {.AssetID = AssetID(), .AccDesc = GetAccountDesc(), .nHedgeID = HedgeID()});
  }
}

// The change is of the results where the asset holds a position, consolidated first; both when it holds none.
void TRoteamentoAccountAsset::UpdateFinancialResult() {
  using enum TPositionType;
  m_bHasSendUpdate = false;
  TFinancialResultChangeType kind = TFinancialResultChangeType::frcBoth;
  if (GetQtdOpenPosition(ptConsolidated) == 0) {
    if (GetQtdOpenPosition(ptIntraday) != 0) {
      kind = TFinancialResultChangeType::frcIntraday;
    } else if (GetQtdOpenPosition(ptCustody) != 0) {
      kind = TFinancialResultChangeType::frcCustody;
    }
  }
  if (m_Roteamento)
    m_Roteamento->FinancialUpdates().UpdateFinancialResult(m_Corretora, ResultAccount(), this, kind, false);
}

TRoteamentoBasicAccount* TRoteamentoAccountAsset::ResultAccount() const {
  if (m_SubAccount) return m_SubAccount;
  return m_Account;
}

// The quantities and prices of the day that a daily result starts from.
struct TRoteamentoAccountAsset::TDayFigures {
  std::int64_t nBought = 0;
  std::int64_t nSold = 0;
  double dBuyPrice = 0;
  double dSellPrice = 0;
  bool bCustody = false;  // the custody joined the intraday figures
};

struct TRoteamentoAccountAsset::TDayValues {
  double dBuy = 0;
  double dSell = 0;
};

namespace {

using enum TPositionType;

// The money (or percent) of a crypto contract between an entry and an exit price.
double ContractResult(const TAsset* Reference, bool bPercent, double dExit, double dEntry, std::int64_t nQtd,
                      double dLeverage) {
  return CalcCriptoContractResult(Reference, bPercent, false, nQtd, dEntry, dExit, dLeverage);
}

// Sums in ten-thousandths, in extended precision.
double AddUnits(double dMoney, std::int64_t nUnits) {
  return static_cast<double>((static_cast<Extended>(dMoney) * Currency::c_Scale + static_cast<Extended>(nUnits)) /
                             Currency::c_Scale);
}

using TDayValues = TRoteamentoAccountAsset::TDayValues;

// The buy and sell values of a day's trades, the open part valued at the close.
TDayValues DayValues(std::int64_t nBought, std::int64_t nSold, double dBuyPrice, double dSellPrice, double dClose,
                     double k) {
  const auto bought = static_cast<double>(nBought);
  const auto sold = static_cast<double>(nSold);
  if (nBought < nSold) return {k * (bought * dBuyPrice + (sold - bought) * dClose), k * sold * dSellPrice};
  return {k * bought * dBuyPrice, k * (sold * dSellPrice + (bought - sold) * dClose)};
}

// The same day in crypto contracts: what was closed between the two averages, and the open part at the close.
double ContractDayResult(const TAsset* Reference, bool bPercent, std::int64_t nBought, std::int64_t nSold,
                         double dBuyPrice, double dSellPrice, double dClose, double dLeverage) {
  if (nBought < nSold) {
    return ContractResult(Reference, bPercent, dBuyPrice, dSellPrice, -nBought, dLeverage) +
           ContractResult(Reference, bPercent, dClose, dSellPrice, nBought - nSold, dLeverage);
  }
  return ContractResult(Reference, bPercent, dSellPrice, dBuyPrice, nSold, dLeverage) +
         ContractResult(Reference, bPercent, dClose, dBuyPrice, nBought - nSold, dLeverage);
}

// Rates become unit prices on the reference's exchange and maturity.
double UnitPrice(const TAsset* Reference, double dRate) {
  return CalcDI1PU(Reference->Bolsa(), false, dRate, Reference->Maturity());
}

// The close and the day's averages, as unit prices for an asset quoted as a rate.
struct TDayPrices {
  double dClose = 0;
  double dBuy = 0;
  double dSell = 0;
};

TDayPrices DayPrices(const TAsset* Reference, bool bDI1, double dClose,
                     const TRoteamentoAccountAsset::TDayFigures& figures) {
  if (!bDI1) return {dClose, figures.dBuyPrice, figures.dSellPrice};
  return {UnitPrice(Reference, dClose), UnitPrice(Reference, figures.dBuyPrice),
          UnitPrice(Reference, figures.dSellPrice)};
}

}  // namespace

// Prices.

double TRoteamentoAccountAsset::GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin) {
  double close = TRoteamentoBasicAsset::GetClose(AssetAux, bConvert, strConversionCoin);
  if (!AssetAux || !bConvert || !m_Asset) return close;
  const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
  if (GetIsCriptoSpot() && coin == m_Asset->BaseAsset()) return 1.0;
  const std::string source = ResultRules().GetConversionCoin(AssetAux);
  // A live spot pair converts at today's rate before a futures collateral's own day applies.
  const bool bLiveSpot = AssetAux->IsCriptoSpot() && !AssetAux->Replay();
  if (!bLiveSpot && GetIsFutureCollateral()) {
    return ResultRules().Rate(source, coin, AdjustDateToExchange(m_AssetID, 0), AssetAux->Bolsa());
  }
  if (bLiveSpot || (GetIsCripto() && (GetIsCriptoFuture() || GetIsCriptoOptions()))) {
    close *= ResultRules().Rate(source, coin, 0, AssetAux->Bolsa());
  }
  return close;
}

double TRoteamentoAccountAsset::OfferPrice(TAsset* Asset, bool bBuy, bool bConvert,
                                           const std::string& strConversionCoin) {
  double price = bBuy ? TRoteamentoBasicAsset::BuyOfferPrice(Asset, bConvert, strConversionCoin)
                      : TRoteamentoBasicAsset::SellOfferPrice(Asset, bConvert, strConversionCoin);
  if (!Asset) return price;
  std::string currency = Asset->CurrencyAsset();
  if (IsInverseCriptoPair(Asset->AssetID(), m_AssetID)) {
    if (price != 0) price = 1 / price;
    currency = Asset->BaseAsset();
  }
  if (!bConvert) return price;
  const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
  if (Asset->IsCriptoSpot() && !Asset->Replay()) return price * ResultRules().Rate(currency, coin, 0, Asset->Bolsa());
  if (GetIsCollateral())
    return ResultRules().Rate(currency, coin, AdjustDateToExchange(m_AssetID, 0), m_AssetID.nBolsa);
  return price;
}

double TRoteamentoAccountAsset::BuyOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin) {
  return OfferPrice(Asset, true, bConvert, strConversionCoin);
}

double TRoteamentoAccountAsset::SellOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin) {
  return OfferPrice(Asset, false, bConvert, strConversionCoin);
}

double TRoteamentoAccountAsset::GetOppositePrice(const TAssetIdentifier* pAssetIDRef, bool bUseBuyOffer,
                                                 TPositionType ptPositionType, bool bConvert,
                                                 const std::string& strConversionCoin) {
  ptPositionType = ResolvePositionType(ptPositionType);
  if (!m_Asset) return 0;
  TAsset* reference = GetAssetRef(pAssetIDRef, ptPositionType);
  if (!reference) return 0;
  const bool bBuy = bUseBuyOffer || GetSideOpenPosition(ptPositionType) == TOrderSide::bosBuy;
  const double price = OfferPrice(reference, bBuy, bConvert, strConversionCoin);
  return price != 0 ? price : GetClose(reference, bConvert, strConversionCoin);
}

double TRoteamentoAccountAsset::GetLastClose(TAsset* AssetRef, const std::string& strConversionCoin) {
  double last = TRoteamentoBasicAsset::GetLastClose(AssetRef, strConversionCoin);
  if (!AssetRef || !AssetRef->IsCripto()) return last;
  if ((AssetRef->IsCriptoSpot() && AssetRef->BaseAsset() == AssetRef->CurrencyAsset()) || AssetRef->IsCriptoFuture())
    return 1.0;
  const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
  if (GetIsCollateral())
    return ResultRules().Rate(AssetRef->CurrencyAsset(), coin, AdjustDateToExchange(m_AssetID, 0), m_AssetID.nBolsa);
  if (GetIsCripto() && m_Asset) last *= ResultRules().Rate(m_Asset->CurrencyAsset(), coin, 0, m_AssetID.nBolsa);
  return last;
}

double TRoteamentoAccountAsset::GetLastClose() { return GetLastClose(m_AssetReference, std::string()); }

double TRoteamentoAccountAsset::GetCurrentClose() {
  if (GetIsCripto() && m_Asset && m_Account && m_Asset->BaseAsset() == m_Account->AccCurrencyStr()) return 1.0;
  return TRoteamentoBasicAsset::GetClose();
}

double TRoteamentoAccountAsset::AdjustValueCurrency(double dValue) {
  const double value = TRoteamentoBasicAsset::AdjustValueCurrency(dValue);
  if (!GetIsCripto() || !m_Asset || !m_Account) return value;
  const std::string account = m_Account->AccCurrencyStr();
  if (m_Asset->CurrencyAsset() == account || (m_AssetReference && m_AssetReference->CurrencyAsset() == account))
    return value;
  return dValue * ResultRules().Rate(m_Asset->CurrencyAsset(), account, 0, m_AssetID.nBolsa);
}

// The open result.

bool TRoteamentoAccountAsset::CalculateOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                                  const TAssetIdentifier* pAssetIDRef,
                                                  const std::string& strConversionCoin) {
  Result = {};
  bool bHas = false;
  if (!m_Asset) {
    TExceptionObject::SilentException(this, "TRoteamentoAccountAsset.CalculateOpenResult : m_Asset = nil");
  } else {
    const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
    double close = 0;
    double avg = 0;
    TAsset* reference = GetAssetRef(pAssetIDRef, ptPositionType);
    if (reference && HasOpenPosition(ptPositionType) && ResultRules().CanCalculateResult())
      bHas = OpenResult(Result, *reference, ptPositionType, pAssetIDRef, coin, close, avg);
    if (m_bChangedPositionQtdOpen) {
      AppendLogRoteamento(
          "TRoteamentoAccountAsset.CalculateOpenResult BrokerID={} Conta={} Subconta={} AssetID={} OpenResult={} "
          "dClose={} dToday={}",
          m_nCorretoraID, m_strAccount, m_strSubAccount, m_AssetID.ToString(), FloatToStr(Result.dResult),
          FloatToStr(close), FloatToStr(avg));
      m_bChangedPositionQtdOpen = false;
    }
  }
  m_ServerBrokerage.SetLastOpenResult(Result.dResult);
  return bHas;
}

bool TRoteamentoAccountAsset::OpenResult(TPositionResult& Result, TAsset& Reference, TPositionType ptPositionType,
                                         const TAssetIdentifier* pAssetIDRef, const std::string& coin, double& close,
                                         double& avg) {
  const TResultSettings settings = ResultSettings(Settings());
  const bool convert = ResultRules().MustConvertResult(pAssetIDRef);
  const bool contract = Reference.IsContractBased();
  // The server's open brokerage when it gave one, else the one computed here.
  const Currency server = m_ServerBrokerage.OpenServerBrokerage();
  const Currency brokerage = server.nUnits > 0 ? server : Currency::FromFloat(m_Trades.OpenBrokerage());
  close = settings.bUseOpposite ? GetOppositePrice(pAssetIDRef, false, ptPositionType, convert, coin)
                                : GetClose(&Reference, convert, coin);
  if (close == 0) return false;
  if (ResultRules().IsExpiredOption(&Reference)) close = 0;
  avg = GetAvgPriceOpenPosition(std::string(), ptPositionType);
  if (avg == 0) return false;
  const double closeRate = close;
  const double avgRate = avg;
  if (m_bIsDI1) {
    close = UnitPrice(&Reference, close);
    avg = UnitPrice(&Reference, avg);
  }

  const std::int64_t qty = GetQtdOpenPosition(ptPositionType);
  const double n = static_cast<double>(qty) * Reference.QtdRotIncrement();
  const double notional = Reference.ContractMultiplier() * n;
  const double leverage = ResultRules().GetAccountLeverage();
  Result.dResult = contract ? ContractResult(&Reference, false, close, avg, qty, leverage) : (close - avg) * notional;
  double gross = Result.dResult;

  double perUnit = 0;
  if (settings.bUseBrokerage) {
    if (GetIsCripto() && !m_bIsDI1) {
      perUnit = std::fabs(Ratio(static_cast<double>(brokerage.nUnits), notional) / Currency::c_Scale);
    } else {
      const Currency converted = Currency::FromFloat(Conversions().GetRateOriginToDest(
          m_Account ? m_Account->AccCurrencyStr() : std::string(), GetCurrencyOrigin(), brokerage.ToDouble(), 0));
      // A rate falls as its unit price rises: a DI1 position takes the brokerage on the other side.
      Result.dResult = AddUnits(Result.dResult, m_bIsDI1 ? converted.nUnits : -converted.nUnits);
      perUnit = std::fabs(Ratio(static_cast<double>(converted.nUnits), notional) / Currency::c_Scale);
      if (m_bIsDI1) perUnit = -perUnit;
    }
  }
  const TOrderSide side = GetSideOpenPosition(ptPositionType);
  if (m_bIsDI1) Result.dResult = -Result.dResult;

  Result.dResultPt =
      TAssetResults::GetOpenPtsResult(side, m_bIsDI1 ? closeRate : close, m_bIsDI1 ? avgRate : avg, perUnit);
  Result.dResultPip = TAssetResults::GetOpenPipsResult(side, close, avg, m_Asset->PipDefinition(), perUnit);
  Result.dResultPerc = contract ? ContractResult(&Reference, true, close, avg, qty, leverage)
                                : TAssetResults::GetOpenPercResult(side, avg, Result.dResult, notional);
  Result.dResultTick = TAssetResults::GetTickResult(side, close, avg, m_Asset->MinPriceIncrement(), perUnit);
  if (GetIsCriptoFuture()) TAssetResultRules::ScaleByLeverage(Result, leverage);

  if (GetIsCripto()) {
    TCurrencyConvertResult ccrRes{};
    Result.dResultRS =
        convert ? Result.dResult : Conversions().GetConversionRate(ccrRes, &Reference, coin, m_Asset, Result.dResult);
    Result.dResultRSGross = Result.dResultRS;
    if (settings.bUseBrokerage) Result.dResultRS = AddUnits(Result.dResultRS, -brokerage.nUnits);
  } else {
    const int digits = TAssetResultRules::PriceDigits(&Reference);
    Result.dResult = RoundTo(Result.dResult, -digits);
    Result.dResultRS = Conversions().GetRateToVisual(coin, Result.dResult, 0);
    gross = RoundTo(gross, -digits);
    Result.dResultRSGross = Conversions().GetRateToVisual(coin, gross, 0);
  }
  return true;
}

// The daily result.

TRoteamentoAccountAsset::TDayFigures TRoteamentoAccountAsset::DayFigures(TPositionType ptPositionType,
                                                                         bool bPlainConsolidated) {
  const bool bIntraDaily = ResultSettings(Settings()).DailyType == TDailyResultType::drIntraDaily;
  switch (ResolvePositionType(ptPositionType)) {
    case ptIntraday:
      return {m_DayTotals.BuyQtdIntraday(), m_DayTotals.SellQtdIntraday(), m_DayTotals.BuyAvgPriceIntraday(),
              m_DayTotals.SellAvgPriceIntraday()};
    case ptConsolidated: {
      const double buy = bPlainConsolidated
                             ? (bIntraDaily ? m_DayTotals.BuyAvgPriceTotal() : m_DayTotals.AvgBuyPriceTotalVosk())
                             : ResultRules().GetConsolidatedBuyPrice();
      return {m_DayTotals.BuyQtdTotal(), m_DayTotals.SellQtdTotal(), buy,
              bIntraDaily ? m_DayTotals.SellAvgPriceTotal() : m_DayTotals.AvgSellPriceTotalVosk()};
    }
    default: break;
  }
  TDayFigures figures{.bCustody = true};
  if (!HasOpenPosition(ptCustody)) return figures;
  const std::int64_t custody = std::abs(GetQtdOpenPosition(ptCustody));
  const double custodyAvg = GetAvgPriceOpenPosition(std::string(), ptCustody);
  const auto join = [&](std::int64_t nQtd, double dPrice, std::int64_t& nTotal, double& dAverage) {
    nTotal = nQtd + custody;
    dAverage = nTotal == 0 ? 0
                           : (static_cast<double>(nQtd) * dPrice + static_cast<double>(custody) * custodyAvg) /
                                 static_cast<double>(nTotal);
  };
  figures.nBought = m_DayTotals.BuyQtdIntraday();
  figures.dBuyPrice = m_DayTotals.BuyAvgPriceIntraday();
  figures.nSold = m_DayTotals.SellQtdIntraday();
  figures.dSellPrice = m_DayTotals.SellAvgPriceIntraday();
  if (GetSideOpenPosition(ptCustody) == TOrderSide::bosBuy) {
    join(m_DayTotals.BuyQtdIntraday(), m_DayTotals.BuyAvgPriceIntraday(), figures.nBought, figures.dBuyPrice);
  } else {
    join(m_DayTotals.SellQtdIntraday(), m_DayTotals.SellAvgPriceIntraday(), figures.nSold, figures.dSellPrice);
  }
  return figures;
}

bool TRoteamentoAccountAsset::CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes,
                                                   TPositionType ptPositionType, const TAssetIdentifier* pAssetIDRef,
                                                   const std::string& strConversionCoin,
                                                   const TWaitingPositionEvent& a_WaitingPosition) {
  if (m_bCanLogCalcDaily) m_strLogCalcDaily.clear();
  const auto note = [&](const std::string& text) {
    if (m_bCanLogCalcDaily) m_strLogCalcDaily += text;
  };
  Result = {};
  ccrRes = TCurrencyConvertResult::ccrOK;
  bool bHas = false;
  TDayFigures figures;
  TDayValues values;
  double brokerage = 0;
  double leverage = 0;
  TAsset* reference = nullptr;
  if (m_Asset) {
    const TResultSettings settings = ResultSettings(Settings());
    const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
    figures = DayFigures(ptPositionType, false);
    const bool convert = ResultRules().MustConvertResult(pAssetIDRef);
    reference = GetAssetRef(pAssetIDRef, ptPositionType);
    std::string converted;
    if (reference && convert && !figures.bCustody) {
      const std::string source = ResultRules().GetConversionCoin(m_Asset);
      if (source != coin) {
        const double rate = ResultRules().Rate(source, coin, 0, reference->Bolsa());
        figures.dBuyPrice *= rate;
        figures.dSellPrice *= rate;
        converted = fmt::format(" ConversionCoin={} ConvertedBuyPrice={} ConvertedSellPrice={}", source,
                                FloatToStr(figures.dBuyPrice), FloatToStr(figures.dSellPrice));
      }
    }
    const bool bCanCalculate =
        reference && (figures.nBought > 0 || figures.nSold > 0) && ResultRules().CanCalculateResult();
    TMarketSession session;
    if (!bCanCalculate) {
      note(fmt::format(" AssetRef={} IsD1={} nBuyQtdToday={} nSellQtdToday={} ptPositionType={} CanCalculateResult={}",
                       reference ? reference->AssetID().ToString() : "nil", BoolToStr(m_bIsDI1), figures.nBought,
                       figures.nSold, velmar::ToString(ptPositionType),
                       BoolToStr(reference && ResultRules().CanCalculateResult())));
    } else if (settings.DailyType != TDailyResultType::drTotal && !ResultRules().HasSessionToday(reference, session)) {
      note(fmt::format(" bIsMarketOpen=False AssetRef={} IsD1={} MarketSession={}", reference->AssetID().ToString(),
                       BoolToStr(m_bIsDI1), session.ToString()));
    } else {
      double close = settings.bUseOpposite
                         ? GetOppositePrice(pAssetIDRef, figures.nBought > figures.nSold, ptUndefined, convert, coin)
                         : GetClose(reference, convert, coin);
      bHas = close != 0 || figures.nBought == figures.nSold;
      note(fmt::format(" AssetRef={} IsD1={} UseOpposite={} Close={} BidPrice={} AskPrice={} CloseActual={} Result={}",
                       reference->AssetID().ToString(), BoolToStr(m_bIsDI1), BoolToStr(settings.bUseOpposite),
                       FloatToStr(GetClose(reference, convert, coin)), FloatToStr(BuyOfferPrice(reference, false, "")),
                       FloatToStr(SellOfferPrice(reference, false, "")), FloatToStr(close), BoolToStr(bHas)) +
           converted);
      if (bHas) {
        if (ResultRules().IsExpiredOption(reference)) close = 0;
        const Currency server = m_ServerBrokerage.TodayServerBrokerage();
        brokerage = server.nUnits > 0 ? server.ToDouble() : m_Trades.TodayBrokerage();
        leverage = ResultRules().GetAccountLeverage();
        DailyResult(Result, ccrRes, *reference, figures, close, brokerage, leverage, convert, coin, values);
        if (a_WaitingPosition &&
            !IsOneOf(ccrRes, TCurrencyConvertResult::ccrOK, TCurrencyConvertResult::ccrFallBackMoment)) {
          SetWaitingPosition(a_WaitingPosition);
        }
      }
    }
  }
  LogDailyCalculation(Result, ccrRes, bHas, figures, values, reference);
  m_ServerBrokerage.SetLastDailyResult(Result.dResult);
  return bHas;
}

void TRoteamentoAccountAsset::DailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TAsset& Reference,
                                          const TDayFigures& figures, double close, double brokerage, double leverage,
                                          bool convert, const std::string& coin, TDayValues& values) {
  const TResultSettings settings = ResultSettings(Settings());
  const bool contract = Reference.IsContractBased();
  const double closeRate = close;
  const TDayPrices prices = DayPrices(&Reference, m_bIsDI1, close, figures);
  close = prices.dClose;
  const double buyPrice = prices.dBuy;
  const double sellPrice = prices.dSell;
  const double k = Reference.ContractMultiplier() * Reference.QtdRotIncrement();
  double rateResult = 0;
  if (contract) {
    Result.dResult =
        ContractDayResult(&Reference, false, figures.nBought, figures.nSold, buyPrice, sellPrice, close, leverage);
  } else {
    values = DayValues(figures.nBought, figures.nSold, buyPrice, sellPrice, close, k);
    Result.dResult = values.dSell - values.dBuy;
    if (m_bIsDI1) {
      const TDayValues rates =
          DayValues(figures.nBought, figures.nSold, figures.dBuyPrice, figures.dSellPrice, closeRate, k);
      rateResult = rates.dSell - rates.dBuy;
    }
  }
  double gross = Result.dResult;
  if (settings.bUseBrokerage && !GetIsCripto()) {
    const double converted = Conversions().GetRateOriginToDest(m_Account ? m_Account->AccCurrencyStr() : std::string(),
                                                               GetCurrencyOrigin(), brokerage, 0);
    Result.dResult += m_bIsDI1 ? converted : -converted;
  }
  if (m_bIsDI1) {
    Result.dResult = -Result.dResult;
    gross = -gross;
  }

  const double q = static_cast<double>(std::max(figures.nBought, figures.nSold));
  Result.dResultPt =
      TAssetResults::GetDailyPtsResult(Settings(), m_bIsDI1 ? rateResult : Result.dResult, q, &Reference);
  Result.dResultPip =
      TAssetResults::GetDailyPipsResult(Result.dResult, q * Reference.QtdRotIncrement(), m_Asset->PipValue());
  Result.dResultTick = TAssetResults::GetTickResultDaily(
      Result.dResult, q, m_Asset->MinPriceIncrement() * Reference.ContractMultiplier() * Reference.QtdRotIncrement());
  if (contract) {
    Result.dResultPerc =
        ContractDayResult(&Reference, true, figures.nBought, figures.nSold, buyPrice, sellPrice, close, leverage);
  } else if (values.dSell != 0 && figures.nBought < figures.nSold) {
    Result.dResultPerc = TAssetResults::GetDailyPercResult(Result.dResult, values.dSell);
  } else if (values.dBuy != 0 && figures.nBought >= figures.nSold) {
    Result.dResultPerc = TAssetResults::GetDailyPercResult(Result.dResult, values.dBuy);
  }
  if (GetIsCriptoFuture()) TAssetResultRules::ScaleByLeverage(Result, leverage);

  if (GetIsCripto()) {
    if (convert) {
      Result.dResultRS = Result.dResult;
      ccrRes = TCurrencyConvertResult::ccrOK;
    } else {
      Result.dResultRS = Conversions().GetConversionRate(ccrRes, &Reference, coin, m_Asset, Result.dResult);
    }
    Result.dResultRSGross = Result.dResultRS;
    if (settings.bUseBrokerage) Result.dResultRS -= brokerage;
  } else {
    const int digits = TAssetResultRules::PriceDigits(&Reference);
    Result.dResult = RoundTo(Result.dResult, -digits);
    gross = RoundTo(gross, -digits);
    Result.dResultRS = Conversions().GetRateToVisual(this, ccrRes, coin, Result.dResult, 0);
    Result.dResultRSGross = Conversions().GetRateToVisual(this, ccrRes, coin, gross, 0);
  }
}

void TRoteamentoAccountAsset::LogDailyCalculation(const TPositionResult& Result, TCurrencyConvertResult ccrRes,
                                                  bool bHas, const TDayFigures& figures, const TDayValues& values,
                                                  const TAsset* Reference) {
  if (!m_bCanLogCalcDaily && !(m_bLogCalcDailySuccess && bHas)) return;
  std::string head = GetAccountDesc().ToString() + " AssetID=" + m_AssetID.ToString();
  if (bHas) {
    m_bLogCalcDailySuccess = false;
    m_strLogCalcDaily += fmt::format(
        " Result=True dResult={} dResultRS={} dResultRSGross={} ccrRes={} dConversionRate={} CurrencyAsset={} "
        "dResultPt={} dResultPip={} dResultPerc={} dResultTick={} dContractMult={} dRotInc={} curTodayBrokerage={} "
        "curOpenBrokerage={} curTodayServerBrokerage={} curOpenServerBrokerage={} dSellRes={} dBuyRes={}",
        FloatToStr(Result.dResult), FloatToStr(Result.dResultRS), FloatToStr(Result.dResultRSGross),
        CurrencyConvertResultToString(ccrRes), FloatToStr(Conversions().ConversionRate()),
        m_Asset ? m_Asset->CurrencyAsset() : "", FloatToStr(Result.dResultPt), FloatToStr(Result.dResultPip),
        FloatToStr(Result.dResultPerc), FloatToStr(Result.dResultTick),
        FloatToStr(Reference ? Reference->ContractMultiplier() : 0),
        FloatToStr(Reference ? Reference->QtdRotIncrement() : 0), FloatToStr(m_Trades.TodayBrokerage()),
        FloatToStr(m_Trades.OpenBrokerage()), CurrToStr(m_ServerBrokerage.TodayServerBrokerage()),
        CurrToStr(m_ServerBrokerage.OpenServerBrokerage()), FloatToStr(values.dSell), FloatToStr(values.dBuy));
  } else if (figures.nBought > 0 || figures.nSold > 0) {
    head = " CalculateDaily=Fail " + head;
  }
  m_strLogCalcDaily = head + m_strLogCalcDaily;
}

// Percent results.

bool TRoteamentoAccountAsset::GetOpenPercentegeResult(double& dResult, TPositionType ptPositionType,
                                                      const std::string& strConversionCoin) {
  return CalcOpenPercentResult(dResult, ResolvePositionType(ptPositionType), strConversionCoin);
}

bool TRoteamentoAccountAsset::GetDailyPercentegeResult(double& dResult, TPositionType ptPositionType,
                                                       const std::string& strConversionCoin) {
  return CalcDailyPercentResult(dResult, ResolvePositionType(ptPositionType), strConversionCoin);
}

bool TRoteamentoAccountAsset::CalcOpenPercentResult(double& dResult, TPositionType ptPositionType,
                                                    const std::string& strConversionCoin) {
  dResult = 0;
  if (!m_Asset) return false;
  TAsset* reference = GetAssetRef(nullptr, ptPositionType);
  if (!reference || !HasOpenPosition(ptPositionType) || !ResultRules().CanCalculateResult()) return false;
  const TResultSettings settings = ResultSettings(Settings());
  const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
  const bool convert = ResultRules().MustConvertResult(nullptr);
  // The server's figure is left out here.
  const double brokerage = Currency::FromFloat(m_Trades.OpenBrokerage()).ToDouble();
  double close = settings.bUseOpposite ? GetOppositePrice(nullptr, false, ptPositionType, convert, coin)
                                       : GetClose(reference, convert, coin);
  if (ResultRules().IsExpiredOption(reference)) close = 0;
  double avg = GetAvgPriceOpenPosition(std::string(), ptPositionType);
  if (m_bIsDI1) {
    close = UnitPrice(reference, close);
    avg = UnitPrice(reference, avg);
  }
  if (close == 0 || avg == 0) return false;
  const std::int64_t qty = GetQtdOpenPosition(ptPositionType);
  const double notional = reference->ContractMultiplier() * static_cast<double>(qty) * reference->QtdRotIncrement();
  const double leverage = ResultRules().GetAccountLeverage();
  if (reference->IsContractBased()) {
    dResult = ContractResult(reference, true, close, avg, qty, leverage);
  } else {
    double money = (close - avg) * notional;
    double cost = notional * avg;
    if (settings.bUseBrokerage && !GetIsCripto()) {
      money += m_bIsDI1 ? brokerage : -brokerage;
      cost += brokerage;
    }
    dResult = Ratio(money, cost) * 100;
    if (GetSideOpenPosition(ptPositionType) == TOrderSide::bosSell) dResult = -dResult;
  }
  if (GetIsCriptoFuture()) dResult *= leverage;
  return true;
}

bool TRoteamentoAccountAsset::CalcDailyPercentResult(double& dResult, TPositionType ptPositionType,
                                                     const std::string& strConversionCoin) {
  dResult = 0;
  if (!m_Asset) return false;
  const TResultSettings settings = ResultSettings(Settings());
  const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
  const TDayFigures figures = DayFigures(ptPositionType, false);
  const bool convert = ResultRules().MustConvertResult(nullptr);
  TAsset* reference = GetAssetRef(nullptr, ptPositionType);
  if (!reference || (figures.nBought <= 0 && figures.nSold <= 0) || !ResultRules().CanCalculateResult()) return false;
  TMarketSession session;
  if (settings.DailyType != TDailyResultType::drTotal && !ResultRules().HasSessionToday(reference, session))
    return false;
  double close = settings.bUseOpposite
                     ? GetOppositePrice(nullptr, figures.nBought > figures.nSold, ptUndefined, convert, coin)
                     : GetClose(reference, convert, coin);
  if (close == 0 && figures.nBought != figures.nSold) return false;
  if (ResultRules().IsExpiredOption(reference)) close = 0;
  const TDayPrices prices = DayPrices(reference, m_bIsDI1, close, figures);
  close = prices.dClose;
  const double buyPrice = prices.dBuy;
  const double sellPrice = prices.dSell;
  const double k = reference->ContractMultiplier() * reference->QtdRotIncrement();
  TDayValues values;
  double money = 0;
  if (reference->IsContractBased()) {
    money = ContractDayResult(reference, false, figures.nBought, figures.nSold, buyPrice, sellPrice, close,
                              ResultRules().GetAccountLeverage());
  } else {
    values = DayValues(figures.nBought, figures.nSold, buyPrice, sellPrice, close, k);
    money = values.dSell - values.dBuy;
  }
  if (values.dSell != 0 && figures.nBought < figures.nSold) {
    dResult = money / values.dSell * 100;
  } else if (values.dBuy != 0 && figures.nBought >= figures.nSold) {
    dResult = money / values.dBuy * 100;
  }
  if (GetIsCriptoFuture()) dResult *= ResultRules().GetAccountLeverage();
  return true;
}

// Results of a caller's own figures.

bool TRoteamentoAccountAsset::CalculateCustomOpenResult(TPositionResult& Result, TPositionType ptPositionType,
                                                        std::int64_t nCustomQtd, double dCustomClose, bool /*bUnused*/,
                                                        double dCustomAvgPrice) {
  Result = {};
  if (!m_Asset) return false;
  TAsset* reference = GetAssetRef(nullptr, ptPositionType);
  if (!reference || !HasOpenPosition(ptPositionType)) return false;
  const bool convert = ResultRules().MustConvertResult(nullptr);
  double close = dCustomClose;
  if (close == c_dNoPrice) {
    close = ResultSettings(Settings()).bUseOpposite
                ? GetOppositePrice(nullptr, false, ptPositionType, true, std::string())
                : GetClose(reference, convert, std::string());
  }
  if (close == 0) return false;
  if (ResultRules().IsExpiredOption(reference)) close = 0;
  const int digits = TAssetResultRules::PriceDigits(reference);
  double avg = dCustomAvgPrice != c_dNoPrice ? dCustomAvgPrice
                                             : RoundTo(GetAvgPriceOpenPosition(std::string(), ptPositionType), -digits);
  if (m_bIsDI1) {
    close = UnitPrice(reference, close);
    avg = UnitPrice(reference, avg);
  }
  Result.dResult =
      reference->QtdRotIncrement() * static_cast<double>(nCustomQtd) * (close - avg) * reference->ContractMultiplier();
  if (IsPointsResultAssetID(DataLoaderOf(m_Roteamento), Settings(), m_AssetID)) {
    Result.dResultPt = GetSideOpenPosition(ptPositionType) == TOrderSide::bosBuy ? close - avg : avg - close;
  } else {
    Result.dResultPt = avg == 0 ? 0 : close / avg * 100 - 100;
    if (nCustomQtd < 0) Result.dResultPt = -Result.dResultPt;
  }
  if (m_bIsDI1) {
    Result.dResult = -Result.dResult;
    Result.dResultPt = -Result.dResultPt;
  }
  const std::string view = ResultRules().ViewCurrencyCode();
  if (GetIsCripto()) {
    TCurrencyConvertResult ccrRes{};
    Result.dResultRS =
        convert ? Result.dResult : Conversions().GetConversionRate(ccrRes, reference, view, m_Asset, Result.dResult);
  } else {
    Result.dResult = RoundTo(Result.dResult, -digits);
    Result.dResultRS = Conversions().GetRateToVisual(view, Result.dResult, 0);
  }
  Result.dResultRSGross = Result.dResultRS;
  return true;
}

bool TRoteamentoAccountAsset::CalculateCustomDailyResult(TPositionResult& Result, TPositionType ptPositionType,
                                                         std::int64_t nCustomQtd, std::int64_t nCustomQtdBuyToday,
                                                         std::int64_t nCustomQtdSellToday, double dCustomBuyPrice,
                                                         double dCustomSellPrice) {
  Result = {};
  if (!m_Asset) return false;
  const TResultSettings settings = ResultSettings(Settings());
  TDayFigures figures{nCustomQtdBuyToday, nCustomQtdSellToday, dCustomBuyPrice, dCustomSellPrice};
  if (nCustomQtdBuyToday == 0 && nCustomQtdSellToday == 0 && dCustomBuyPrice == 0 && dCustomSellPrice == 0)
    figures = DayFigures(ptPositionType, true);
  TAsset* reference = m_Fracionary.UpdateUseFracionary(ptPositionType) ? m_Fracionary.Reference() : m_AssetReference;
  if (!reference || (figures.nBought <= 0 && figures.nSold <= 0)) return false;
  const bool convert = ResultRules().MustConvertResult(nullptr);
  double close = settings.bUseOpposite
                     ? GetOppositePrice(nullptr, figures.nBought > figures.nSold, ptUndefined, true, std::string())
                     : GetClose(reference, convert, std::string());
  if (close == 0) return false;
  if (ResultRules().IsExpiredOption(reference)) close = 0;
  const TDayPrices prices = DayPrices(reference, m_bIsDI1, close, figures);
  close = prices.dClose;
  const double buyPrice = prices.dBuy;
  const double sellPrice = prices.dSell;
  const double multiplier = reference->ContractMultiplier();
  const TDayValues values =
      DayValues(figures.nBought, figures.nSold, buyPrice, sellPrice, close, multiplier * reference->QtdRotIncrement());
  const double money = values.dSell - values.dBuy;
  const double perUnit = figures.nBought == figures.nSold
                             ? Ratio(money, static_cast<double>(figures.nBought))
                             : money / static_cast<double>(std::abs(figures.nSold - figures.nBought));
  Result.dResult = perUnit * static_cast<double>(std::abs(nCustomQtd));
  if (IsPointsResultAssetID(DataLoaderOf(m_Roteamento), Settings(), m_AssetID)) {
    if (multiplier == 0) {
      Result.dResultPt = money;
      AppendLogError("TRoteamentoAccountAsset.CalculateCustomDailyResult ContractMultiplier = 0 Asset={}",
                     reference->AssetID().ToString());
    } else {
      double points = money;
      if (settings.bPtsAvg) {
        points =
            Ratio(points, reference->QtdRotIncrement() * static_cast<double>(std::max(figures.nBought, figures.nSold)));
      }
      Result.dResultPt = points / multiplier;
    }
  } else if (values.dSell != 0 && figures.nBought < figures.nSold) {
    Result.dResultPt = TAssetResults::GetDailyPercResult(Result.dResult, values.dSell);
  } else if (values.dBuy != 0 && figures.nBought >= figures.nSold) {
    Result.dResultPt = TAssetResults::GetDailyPercResult(Result.dResult, values.dBuy);
  }
  double gross = Result.dResult;
  if (m_bIsDI1) {
    Result.dResult = -Result.dResult;
    gross = -gross;
    Result.dResultPt = -Result.dResultPt;
  }
  if (settings.bUseBrokerage && !GetIsCripto()) Result.dResult -= m_Trades.GetDailyBrokerage(ptPositionType);
  const std::string view = ResultRules().ViewCurrencyCode();
  if (GetIsCripto()) {
    TCurrencyConvertResult ccrRes{};
    Result.dResultRS =
        convert ? Result.dResult : Conversions().GetConversionRate(ccrRes, reference, view, m_Asset, Result.dResult);
    Result.dResultRSGross = convert ? gross : Conversions().GetConversionRate(ccrRes, reference, view, m_Asset, gross);
  } else {
    Result.dResult = RoundTo(Result.dResult, -TAssetResultRules::PriceDigits(reference));
    Result.dResultRS = Conversions().GetRateToVisual(view, Result.dResult, 0);
    Result.dResultRSGross = Conversions().GetRateToVisual(view, gross, 0);
  }
  return true;
}

// Values of the position.

bool TRoteamentoAccountAsset::GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                     std::int64_t nCustomQtd, const std::string& strConversionCoin) {
  return GetActualValuePosition(dResult, dResultRS, nullptr, ptPositionType, nCustomQtd, strConversionCoin);
}

bool TRoteamentoAccountAsset::GetActualValuePosition(double& dResult, double& dResultRS,
                                                     const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType,
                                                     std::int64_t nCustomQtd, const std::string& strConversionCoin) {
  dResult = 0;
  dResultRS = 0;
  ptPositionType = ResolvePositionType(ptPositionType);
  const std::string coin = Conversions().NormalizeConversionCoin(strConversionCoin);
  TAsset* reference = GetAssetRef(pAssetIDRef, ptPositionType);
  if (!reference) return false;
  double price = reference->Quote().GetClose() == 0 ? GetLastClose(reference, coin) : GetClose(reference, true, coin);
  if (reference->IsContractBased() && g_CurrencyConverter) {
    price =
        ResultRules().Rate(reference->CurrencyAsset(), coin, AdjustDateToExchange(m_AssetID, 0), reference->Bolsa());
  } else if (m_bIsDI1) {
    price = UnitPrice(reference, price);
  }
  const std::int64_t qty = nCustomQtd == c_nWholePosition ? GetQtdOpenPosition(ptPositionType) : nCustomQtd;
  dResult = reference->ContractMultiplier() * static_cast<double>(qty) * reference->QtdRotIncrement() * price;
  dResultRS = GetIsCripto() ? dResult : Conversions().GetRateToVisual(ResultRules().ViewCurrencyCode(), dResult, 0);
  return true;
}

bool TRoteamentoAccountAsset::StartValue(double& dResult, double& dResultRS, std::int64_t nQtd, double dPrice) {
  const TAsset* reference = m_AssetReference;
  const double multiplier = reference->ContractMultiplier();
  const bool bOwnCoin = GetIsCripto() && m_Asset && m_Account && m_Asset->BaseAsset() == m_Account->AccCurrencyStr();
  const double value =
      bOwnCoin ? multiplier * static_cast<double>(nQtd) : multiplier * static_cast<double>(nQtd) * dPrice;
  dResult = reference->QtdRotIncrement() * value;
  dResultRS = Conversions().GetRateToVisual(ResultRules().ViewCurrencyCode(), dResult, 0);
  return true;
}

bool TRoteamentoAccountAsset::GetStartValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                    std::int64_t nCustomQtd) {
  const std::int64_t qty =
      nCustomQtd == c_nWholePosition ? GetQtdOpenPosition(ResolvePositionType(ptPositionType)) : nCustomQtd;
  return GetStartValuePositionCustom(dResult, dResultRS, qty, ptPositionType);
}

bool TRoteamentoAccountAsset::GetActualValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                           TPositionType ptPositionType, bool bAllowOpposite) {
  dResult = 0;
  dResultRS = 0;
  ptPositionType = ResolvePositionType(ptPositionType);
  if (!m_AssetReference) return false;
  double price = 0;
  if (bAllowOpposite && ResultSettings(Settings()).bUseOpposite) {
    price = GetOppositePrice(nullptr, false, ptPositionType, true, std::string());
  } else {
    price = m_AssetReference->Quote().GetClose() != 0 ? TRoteamentoBasicAsset::GetClose() : GetLastClose();
  }
  if (m_bIsDI1) price = UnitPrice(m_AssetReference, price);
  return StartValue(dResult, dResultRS, nCustomQtd, price);
}

bool TRoteamentoAccountAsset::GetStartValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                          TPositionType ptPositionType) {
  dResult = 0;
  dResultRS = 0;
  ptPositionType = ResolvePositionType(ptPositionType);
  if (!m_AssetReference || !HasOpenPosition(ptPositionType)) return false;
  double avg = GetAvgPriceOpenPosition(std::string(), ptPositionType);
  if (m_bIsDI1) avg = UnitPrice(m_AssetReference, avg);
  return StartValue(dResult, dResultRS, nCustomQtd, avg);
}

TRoteamentoBasicAsset* GetPositionAssetByDesc(const TRoteamentoManager* Routing, const TAccountDescription& AccDesc,
                                              const TAssetIdentifier& AssetID, std::int32_t nHedgeID) {
  if (!Routing) return nullptr;
  TRoteamentoAccount* account = GetRoteamentoAccountByDesc(Routing, AccDesc);
  if (!account) return nullptr;
  if (!AccDesc.strSubAccountID.empty())
    return account->Positions().GetSubPositionAsset(AccDesc.strSubAccountID, AssetID, nHedgeID);
  return account->Positions().GetPositionAsset(AssetID, nHedgeID);
}

}  // namespace velmar

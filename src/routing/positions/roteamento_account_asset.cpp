#include "routing/positions/roteamento_account_asset.h"

#include <atomic>

#include "core/globals.h"
#include "core/guarded.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_position.h"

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

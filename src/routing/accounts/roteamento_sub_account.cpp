/*
 * Answers a sub-account's questions from the master account: it holds no orders of its own, so
 * quantities, counts and totals come from walking the master's open orders and keeping those with
 * its id. Holder, plan and enabled flag follow the server through UpdateSubAccount. The grouping
 * by asset is a snapshot built on request and kept until freed; it holds plain pointers to the
 * master's orders, so it has to go before they do. Constructor and destructor keep a process-wide
 * count, which decides when detailed logging stops.
 */
#include "routing/accounts/roteamento_sub_account.h"

#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/live_counts.h"
#include "platform/exceptions.h"
#include "routing/accounts/open_order_walk.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/common/routing_texts.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

// A sub-account asks about its own ticker; its count always compares the exchanges.
constexpr TCoinMatchRule c_QuantityRule{.bOrderExchange = false, .bSpotTickerOnly = true};
constexpr TCoinMatchRule c_CountRule{.bOrderExchange = true, .bSpotTickerOnly = false};

// The sub-account's working orders among the master's.
auto OpenOrdersOf(const TRoteamentoSubAccount& account, const TAssetIdentifier& AssetID) {
  // Both captures are references, so the returned walker is for use inside the call that made it,
  // while the account and the asset id still exist.
  return [&account, &AssetID](auto&& visit) {
    WalkOpenOrders(OpenOrderList(account.MasterAccount(), AssetID), [&](const TRoteamentoOrder& order) {
      if (order.SubConta() == account.SubAccountID() && IsOpenOrderStatus(order.Status())) visit(order);
    });
  };
}

}  // namespace

TRoteamentoSubAccount::TRoteamentoSubAccount(IAccountServices& Services, IAccountBroker& Broker,
                                             TRoteamentoAccount& Account, const std::string& strSubAccountID,
                                             const std::string& strSubTitular, bool bHabilitado,
                                             std::int32_t nSubAccountPlanoID)
    : TRoteamentoBasicAccount(Services, Broker,
                              {.strContaID = Account.AccountID(),
                               .strTitular = Account.NomeTitular(),
                               .utUserType = TUserType::utSubAccount,
                               .pcCurrency = Account.AccountCurrency(),
                               .lstAllowExchange = Account.AllowExchanges(),
                               .atAccType = static_cast<TAccountType>(255),
                               .aotAccountOperationType = static_cast<TAccountOperationType>(255)},
                              TSubAccountIdentity{.strSubAccountID = strSubAccountID, .strSubTitular = strSubTitular}),
      m_MasterAccount(Account),
      m_strSubAccountID(strSubAccountID),
      m_strSubTitular(strSubTitular),
      m_nSubAccountPlanoID(nSubAccountPlanoID),
      m_bHabilitado(bHabilitado) {
  // Past this many sub-accounts the detailed lines would flood the logs, and they stay off for the process.
  if (++g_nSubAccountCount > c_nMaxDetailedLogAccounts) {
    // The new sub-account is already in the count here: were the limit 100, the 101st alive would
    // switch both flags off. The destructor lowers the count but does not switch them on again.
    g_bOptionalRoutingLog = false;
    g_bDetailedAccountLog = false;
  }
  AppendLogRoteamento(
      "TRoteamentoSubAccount.Create : CorretoraID={} AccountID={} SubAccountID={} Habilitado={} SubTitular={} "
      "PlanoID={} Feed={} UserType={}",
      m_nCorretoraID, m_strAccountID, m_strSubAccountID, BoolToLogText(m_bHabilitado), m_strSubTitular,
      m_nSubAccountPlanoID, m_ftFeedID, UserTypeToString(static_cast<std::uint8_t>(m_utUserType)));
}

TRoteamentoSubAccount::~TRoteamentoSubAccount() {
  --g_nSubAccountCount;
  AppendLogRoteamento("TRoteamentoSubAccount.Destroy : CorretoraID={} AccountID={} SubAccountID={} Feed={} UserType={}",
                      m_nCorretoraID, m_strAccountID, m_strSubAccountID, m_ftFeedID,
                      UserTypeToString(static_cast<std::uint8_t>(m_utUserType)));
}

std::int64_t TRoteamentoSubAccount::LiveCount() { return g_nSubAccountCount; }

std::string TRoteamentoSubAccount::GetMasterTitular() const { return m_MasterAccount.NomeTitular(); }

std::uint8_t TRoteamentoSubAccount::GetMasterCurrency() const { return m_MasterAccount.AccountCurrency(); }

TRoteamentoBasicAccount* TRoteamentoSubAccount::GetMasterAccount() const { return &m_MasterAccount; }

// Returns whether anything changed. The id is not compared, so the caller has to pass the
// description that belongs to this sub-account.
bool TRoteamentoSubAccount::UpdateSubAccount(const SubAccountDesc& PServerSubAccount) {
  if (PServerSubAccount.strNomeTitular == m_strSubTitular && PServerSubAccount.bHabilitado == m_bHabilitado &&
      PServerSubAccount.nSubAccountPlanoID == m_nSubAccountPlanoID) {
    return false;
  }
  m_strSubTitular = PServerSubAccount.strNomeTitular;
  m_bHabilitado = PServerSubAccount.bHabilitado;
  m_nSubAccountPlanoID = PServerSubAccount.nSubAccountPlanoID;
  // A description cached before the change may still show the old values, so it is marked stale
  // together with them.
  Identity().SetAccDescriptionCachedValid(false);
  AppendLogRoteamento(
      "TRoteamentoSubAccount.UpdateSubAccount : CorretoraID={} AccountID={} Habilitado={} PlanoID={} "
      "SubTitular={}",
      m_nCorretoraID, m_strAccountID, BoolToLogText(m_bHabilitado), m_nSubAccountPlanoID, m_strSubTitular);
  return true;
}

// The wallet is ignored: whatever nWalletID says, the orders are picked by sub-account id, open
// status, asset and side.
std::int64_t TRoteamentoSubAccount::GetQtdOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                                      std::int64_t /*nWalletID*/) const {
  return OpenOrdersQuantity(OpenOrdersOf(*this, AssetID), AssetID, AssetID.strTicker, c_QuantityRule, Side);
}

std::int64_t TRoteamentoSubAccount::GetTotalOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                                        std::int64_t /*nWalletID*/) const {
  return OpenOrdersCount(OpenOrdersOf(*this, AssetID), AssetID, AssetID.strTicker, c_CountRule, Side);
}

void TRoteamentoSubAccount::GetTotalAndQtdOpenOrders(const TAssetIdentifier& AssetID, std::int64_t& nTotal,
                                                     std::int64_t& nQtdBuy, std::int64_t& nQtdSell,
                                                     std::int64_t /*nWalletID*/) const {
  // Cleared before the walk, so that a sub-account without matching orders answers zero and not
  // what the caller's variables held.
  nTotal = nQtdBuy = nQtdSell = 0;
  OpenOrdersTotals(OpenOrdersOf(*this, AssetID), AssetID, AssetID.strTicker, c_QuantityRule, nTotal, nQtdBuy, nQtdSell);
}

std::unique_ptr<TRoteamentoSubAccount::TOrdersByAsset> TRoteamentoSubAccount::OrdersByAsset() const {
  // Never null, but empty when the sub-account has no orders. The status is not looked at, so
  // finished orders are grouped too, unlike in the open-order walks. With orders 1 and 2 of today
  // and 3 of replay on one asset, its list reads 1, 2, 3.
  auto byAsset = std::make_unique<TOrdersByAsset>();
  // The sub-account's orders travel in the master's lists: today's first, then those of replay.
  for (const auto* list : {&m_MasterAccount.OrdersToday(), &m_MasterAccount.OrdersReplay()}) {
    for (const auto& order : *list) {
      if (order && order->SubConta() == m_strSubAccountID) (*byAsset)[order->AssetID()].push_back(order.get());
    }
  }
  return byAsset;
}

bool TRoteamentoSubAccount::CreateOrderByAsset() {
  // A grouping already there stays as it is, and false tells this caller that it is not the one to
  // free it. Orders that reach the master later are not added to it.
  if (m_dctAuxOrderByAsset) return false;
  m_dctAuxOrderByAsset = OrdersByAsset();
  return true;
}

// Harmless when there is no grouping. A pointer taken from DicAuxOrderByAsset is invalid
// afterwards.
void TRoteamentoSubAccount::FreeOrdersByAsset() { m_dctAuxOrderByAsset.reset(); }

}  // namespace velmar

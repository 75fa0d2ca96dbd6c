#include "api/routing_lookups.h"

#include "api/export_support.h"
#include "api/routing_globals.h"
#include "core/globals.h"
#include "platform/encodings.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

TRoteamentoManager* RoutingManager() { return g_bMarketDataOnly ? nullptr : g_Roteamento; }

std::int32_t RoutingReadiness() {
  if (!IsConnectorReady()) return BV_NOT_INITIALIZED;
  return RoutingManager() ? BV_OK : BV_MARKET_ONLY;
}

TCorretora* BrokerOfText(const char16_t* broker) {
  TRoteamentoManager* routing = RoutingManager();
  if (!routing) return nullptr;
  TCorretora* found = nullptr;
  routing->Brokers().TryGetBrokerByID(StrToIntDef(Utf16ToUtf8(broker), -1), found);
  return found;
}

TRoteamentoAccount* AccountOfTexts(const char16_t* account, const char16_t* broker) {
  TCorretora* found = BrokerOfText(broker);
  return found ? found->Accounts().GetAccountByID(Utf16ToUtf8(account), TAccountLookup::alFind, {}) : nullptr;
}

TRoteamentoBasicAccount* FindConnectorAccount(const TConnectorAccountIdentifier& a_AccountID) {
  TRoteamentoManager* routing = RoutingManager();
  TCorretora* broker = nullptr;
  if (!routing || !routing->Brokers().TryGetBrokerByID(a_AccountID.BrokerID, broker)) return nullptr;
  return broker->Accounts().GetBasicAccountByID(Utf16ToUtf8(a_AccountID.AccountID),
                                                Utf16ToUtf8(a_AccountID.SubAccountID));
}

TRoteamentoAccount* FindConnectorMasterAccount(const TConnectorAccountIdentifier& a_AccountID) {
  TRoteamentoManager* routing = RoutingManager();
  TCorretora* broker = nullptr;
  if (!routing || !routing->Brokers().TryGetBrokerByID(a_AccountID.BrokerID, broker)) return nullptr;
  return broker->Accounts().GetAccountByID(Utf16ToUtf8(a_AccountID.AccountID), TAccountLookup::alFind, {});
}

}  // namespace velmar

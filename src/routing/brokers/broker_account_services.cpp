/*
 * Passes each question or request on to the broker in m_Corretora, or to the part of it that deals
 * with the subject, such as accounts, capabilities, order requests or sub-account plans. Nothing
 * is stored here, so an answer reflects what the broker says at the time of the call. Results and
 * message texts come back as the broker's part gave them. The few methods with logic of their own
 * deal with settings or accounts that may be missing.
 */
#include "routing/brokers/broker_account_services.h"

#include "routing/accounts/roteamento_basic_account.h"
#include "routing/brokers/corretora.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {

// May be null, as the tests in SessionValues and GraphicTrades show; callers of this method have
// to make the same test.
TRotConfigManager* TBrokerAccountServices::Settings() const { return m_Corretora.Settings(); }

// The same settings object seen through a narrower, read-only interface. A null pointer stays null
// in the conversion.
const IResultDisplaySettings* TBrokerAccountServices::ResultDisplay() const { return m_Corretora.Settings(); }

TRotSessionValues* TBrokerAccountServices::SessionValues() const {
  TRotConfigManager* settings = m_Corretora.Settings();
  // Hands out the address of the session object itself, not a copy, so a change made through it is
  // seen by its other users.
  return settings ? &settings->Session() : nullptr;
}

bool TBrokerAccountServices::GraphicTrades() const {
  const TRotConfigManager* settings = m_Corretora.Settings();
  // Missing settings count as graphic trades being off; the order of the test keeps ChartOrders
  // from being called on null.
  return settings && settings->ChartOrders().GraphicTrades();
}

std::int32_t TBrokerAccountServices::CorretoraID() const { return m_Corretora.CorretoraID(); }
std::uint8_t TBrokerAccountServices::FeedID() const { return m_Corretora.FeedID(); }
// The names are returned by reference, so a caller that must keep one beyond the broker's life
// needs its own copy.
const std::string& TBrokerAccountServices::Nome() const { return m_Corretora.Nome(); }
const std::string& TBrokerAccountServices::NomeCompleto() const { return m_Corretora.NomeCompleto(); }
std::int32_t TBrokerAccountServices::AgentID() const { return m_Corretora.AgentID(); }
bool TBrokerAccountServices::IsTest() const { return m_Corretora.IsTest(); }
bool TBrokerAccountServices::IsSimulator() const { return m_Corretora.IsSimulator(); }
bool TBrokerAccountServices::IsMocked() const { return m_Corretora.IsMocked(); }
std::uint8_t TBrokerAccountServices::ProtocolVersion() const { return m_Corretora.ProtocolVersion(); }

bool TBrokerAccountServices::IsNewTestAccount(const std::string& strAccountID) const {
  return m_Corretora.Accounts().GetIsNewTest(strAccountID);
}

// Callers should be ready for null, as FindPositionAccount is.
TRoteamentoBasicAccount* TBrokerAccountServices::FindAccount(const std::string& strAccountID,
                                                             const std::string& strSubAccountID) const {
  return m_Corretora.Accounts().GetBasicAccountByID(strAccountID, strSubAccountID);
}

// Every account makes its position as it is made, and the position keeps what its account answers it.
IPositionAccount* TBrokerAccountServices::FindPositionAccount(const std::string& strAccountID,
                                                              const std::string& strSubAccountID) const {
  const TRoteamentoBasicAccount* account = FindAccount(strAccountID, strSubAccountID);
  // Each step passes a null on: no account gives no position, and no position gives a null result.
  // Owner is therefore reached only through a real position.
  const TRoteamentoAccountPosition* position = account ? account->Position() : nullptr;
  return position ? &position->Owner() : nullptr;
}

// The lookup mode is fixed to alFind, so callers cannot ask for another through here. Unlike
// FindAccount, it takes no sub-account and returns the fuller account type; strOrigin is handed on
// with the request.
TRoteamentoAccount* TBrokerAccountServices::LookUpAccount(const std::string& strAccountID, std::string_view strOrigin) {
  return m_Corretora.Accounts().GetAccountByID(strAccountID, TAccountLookup::alFind, strOrigin);
}

// This group reads the broker's definition and takes no nBolsa, while most of the capability
// questions further down take one and may answer differently for each value.
bool TBrokerAccountServices::HasRealTimeBalance() const { return m_Corretora.Definition().HasRealTimeBalance(); }
bool TBrokerAccountServices::HasRealTimeMargin() const { return m_Corretora.Definition().HasRealTimeMargin(); }
bool TBrokerAccountServices::HasSwing() const { return m_Corretora.Definition().HasSwing(); }
bool TBrokerAccountServices::HasOCOSupport() const { return m_Corretora.Definition().HasOCOSupport(); }
TMarginType TBrokerAccountServices::MarginAllowed() const { return m_Corretora.Definition().MarginAllowed(); }
TPositionMode TBrokerAccountServices::PositionAllowed() const { return m_Corretora.Definition().PositionAllowed(); }

bool TBrokerAccountServices::CanSendOrder(std::uint8_t nBolsa, TOrderType OrderType) const {
  return m_Corretora.Capabilities().CanSendOrder(nBolsa, OrderType);
}

// The pairs are returned by value, so a caller may reorder or trim its list freely.
std::vector<std::pair<std::string, TOrderType>> TBrokerAccountServices::OrderTypes(std::uint8_t nBolsa) const {
  return m_Corretora.Capabilities().GetListOrderTypes(nBolsa);
}

std::vector<std::pair<std::string, TOrderValidity>> TBrokerAccountServices::Validities(std::uint8_t nBolsa) const {
  return m_Corretora.Capabilities().GetListValidity(nBolsa);
}

bool TBrokerAccountServices::HasMarketOrder(std::uint8_t nBolsa) const {
  return m_Corretora.Capabilities().HasMarketOrder(nBolsa);
}

bool TBrokerAccountServices::CanEditStop(std::uint8_t nBolsa) const {
  return m_Corretora.Capabilities().CanEditStop(nBolsa);
}

bool TBrokerAccountServices::HasDayTrade(std::uint8_t nBolsa) const {
  return m_Corretora.Capabilities().HasDayTrade(nBolsa);
}

// Asks about the broker without an nBolsa, so it does not replace HasDayTrade, which needs one.
bool TBrokerAccountServices::IsDayTrade() const { return m_Corretora.Capabilities().IsDayTrade(); }

// The caller supplies the time of its last wallet update; the decision belongs to the order
// support, and nothing is recorded here.
bool TBrokerAccountServices::CanSendZeroOrderNow(std::int64_t nLastWalletUpdateTime) const {
  return m_Corretora.OrderSupport().CanSendZeroOrderNow(nLastWalletUpdateTime);
}

TBrokerConnectionState TBrokerAccountServices::ConnectionState() const {
  return m_Corretora.ServiceState().ConnectionState();
}

// Read separately from ConnectionState, so a caller that needs both makes two calls.
std::int64_t TBrokerAccountServices::LastConnectionStateTime() const {
  return m_Corretora.ServiceState().LastConnectionStateTime();
}

// Comes from the message results, not the service state, and is a TDateTime; it cannot be compared
// directly with the integer of LastConnectionStateTime.
TDateTime TBrokerAccountServices::LastConsistentRequestOrder() const {
  return m_Corretora.MessageResults().LastConsistentRequestOrder();
}

std::int64_t TBrokerAccountServices::NewMessageID(const std::string& strAccountID, std::int64_t nWalletID) {
  return m_Corretora.OrderSupport().GetNewMessageID(strAccountID, nWalletID);
}

// NewMessageID does not call this, so a caller that wants the id tied to its account has to make
// this call with the id it received.
void TBrokerAccountServices::RememberMessageAccount(std::int64_t nMessageID, const std::string& strAccountID) {
  m_Corretora.Accounts().RememberMessageAccount(nMessageID, strAccountID);
}

// strMessage is passed by non-const reference down to the order requests, so the caller must
// provide a string that may be overwritten.
std::int64_t TBrokerAccountServices::SendCancel(const std::string& strAccountID, const std::string& strClOrdID,
                                                const std::string& strPassword, TOrderOrigin ostOrderSource,
                                                const std::string& strOperatorID, std::int64_t nWalletID,
                                                std::string& strMessage) {
  return m_Corretora.OrderRequests().SendCancel(strAccountID, strClOrdID, strPassword, ostOrderSource, strOperatorID,
                                                nWalletID, strMessage);
}

void TBrokerAccountServices::SendAccountPositionConfigRequest(const std::string& strAccountID, std::uint8_t nBolsa,
                                                              const std::string& strTicker) {
  m_Corretora.RiskRequests().SendAccountPositionConfigRequest(strAccountID, nBolsa, strTicker);
}

bool TBrokerAccountServices::SendVelmarRiskInnerCreate(const TVelmarRiskInner& RiskInfo) {
  return m_Corretora.RiskRequests().SendVelmarRiskInnerCreate(RiskInfo);
}

// Returns nothing, unlike SendVelmarRiskInnerCreate, so the caller gets no sign here of whether
// the action was sent.
void TBrokerAccountServices::SendVelmarRiskInnerAction(const TAccountDescription& AccDesc, std::uint8_t Action) {
  m_Corretora.RiskRequests().SendVelmarRiskInnerAction(AccDesc, Action);
}

// Both values of bSubscribe take this same route; the flag alone tells the two requests apart.
bool TBrokerAccountServices::RequestPairPosition(const std::string& strAccountID, const std::string& strSubAccountID,
                                                 const std::string& strTicker, std::uint8_t nBolsa, bool bSubscribe) {
  return m_Corretora.PositionSubscriptions().RequestPairPosition(strAccountID, strSubAccountID, strTicker, nBolsa,
                                                                 bSubscribe);
}

bool TBrokerAccountServices::SendSubAccountPlanPrefix(const std::string& strAccountID, const AssetPrefix& Prefix,
                                                      std::string& strMessage) {
  return m_Corretora.SubAccountPlans().SendSubAccountPlanPrefix(strAccountID, Prefix, strMessage);
}

bool TBrokerAccountServices::SendSubAccountPlanAssetList(const std::string& strAccountID,
                                                         const SubAccountPlanDesc& Plano, std::string& strMessage,
                                                         std::optional<SubAccountPlanListRequest> pRequest) {
  // pRequest was taken by value and is not used again, so it is moved on to spare a copy of its
  // contents. An absent request stays absent.
  return m_Corretora.SubAccountPlans().SendSubAccountPlanAssetList(strAccountID, Plano, strMessage,
                                                                   std::move(pRequest));
}

bool TBrokerAccountServices::ConfigureAndSendAssetClassPacote(const std::string& strAccountID,
                                                              const SubAccountPlanDesc& Plano,
                                                              const SubAccountAsset& pAssetClass,
                                                              std::string& strMessage) {
  // The plan and the asset class are only read; strMessage is the one argument that can come back
  // changed.
  return m_Corretora.SubAccountPlans().ConfigureAndSendAssetClassPacote(strAccountID, Plano, pAssetClass, strMessage);
}

}  // namespace velmar

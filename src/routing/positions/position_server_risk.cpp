// The risk control that the routing server runs itself: its summary line of the holder, its copy of the rules and
// how that copy is merged with the local rules, and what the holder sends it.
#include "routing/positions/position_server_risk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/globals.h"
#include "core/guarded.h"
#include "logging/log.h"
#include "platform/registry.h"
#include "routing/positions/account_broker.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_basic_position.h"

namespace velmar {
namespace {

// The server numbers the risk currencies; an unknown number reads as the first.
constexpr std::array<std::string_view, 5> c_arServerRiskCurrencies{"BRL", "USD", "EUR", "USDC", "USDT"};

// The bound is tested before the table is indexed, so a number past the end never reads outside
// it: 3 gives "USDC", while 7 gives "BRL".
std::string ServerRiskCurrency(TPriceCurrency currency) {
  return std::string(currency < c_arServerRiskCurrencies.size() ? c_arServerRiskCurrencies[currency]
                                                                : c_arServerRiskCurrencies[0]);
}

// Inverse of ServerRiskCurrency by linear search. The match is exact, so "usd" or an empty code
// falls through to 0 and comes back from the server as "BRL".
TPriceCurrency ServerRiskCurrencyNumber(std::string_view code) {
  for (std::size_t index = 0; index < c_arServerRiskCurrencies.size(); ++index) {
    if (c_arServerRiskCurrencies[index] == code) return static_cast<TPriceCurrency>(index);
  }
  return 0;
}

// The server's limits and times come from the wire; rules that hold a number that is no finite one are not rules.
bool HasOnlyFiniteNumbers(const TVelmarRiskInner& Server) {
  // The times are checked along with the amounts because they are floating-point values too. A
  // single NaN or infinity rejects the whole set, even when the rule it belongs to is switched
  // off.
  return std::ranges::all_of(std::array{Server.dMaxLoss, Server.dMaxGain, Server.dMaxDrawDown, Server.dtRejectOrders,
                                        Server.dtRejectChanges, Server.dBatchQty, Server.dBatchPos},
                             [](double value) { return std::isfinite(value); });
}

}  // namespace

// rsMissing counts as active: the server runs the risk control but holds no rules for this holder
// yet.
bool TPositionServerRisk::GetServerRiskActive() const {
  return m_RiskSummaryState != TRiskState::rsUnknown && m_RiskSummaryState != TRiskState::rsInoperative;
}

// Narrower than being active: in rsMissing the server is active, yet there is no configuration to
// ask for.
bool TPositionServerRisk::GetServerRiskConfig() const {
  return GetServerRiskActive() && m_RiskSummaryState != TRiskState::rsMissing;
}

std::string TPositionServerRisk::GetServerRiskMessage() const { return m_RiskSummary.strMessage; }

// Overwrites only the fields the server knows. dtControlTime, wpWarnProximity and dtLastUpdate are
// left as they were, so a caller that resets or replaces Rules has to carry those three over
// itself.
void TPositionServerRisk::ServerRiskToControlRisk(const TVelmarRiskInner& Server, TControlRisk& Rules) {
  Rules.bBlockMarketBelow = Server.bMarketPriceBaseline;
  Rules.bBlockLossPosition = Server.bEnableMaxLoss;
  Rules.dLossPosition = Server.dMaxLoss;
  Rules.bBlockGainPosition = Server.bEnableMaxGain;
  Rules.dGainPosition = Server.dMaxGain;
  Rules.bBlockDrawDown = Server.bEnableMaxDrawDown;
  Rules.dDrawDown = Server.dMaxDrawDown;
  Rules.bBlockConsecutiveLosses = Server.bEnableMaxConsecutiveLosses;
  Rules.nConsecutiveLosses = Server.nMaxConsecutiveLosses;
  Rules.bBlockOperationLimit = Server.bEnableMaxClosedOperations;
  Rules.nOperationLimit = Server.nMaxClosedOperations;
  Rules.bBlockTimeLimit = Server.bEnableRejectOrders;
  Rules.dtTimeLimit = Server.dtRejectOrders;
  // Two server flags fold into one three-way choice, and bBlockDay counts only while
  // bEnableRejectChanges is set. With reject off and block day on, the result is terCanEdit, and
  // sending that back clears both flags.
  Rules.TypeEdit = !Server.bEnableRejectChanges ? TTypeEditRisk::terCanEdit
                   : Server.bBlockDay           ? TTypeEditRisk::terBlockUntilEndDay
                                                : TTypeEditRisk::terTimeLock;
  // Unlike dtRejectOrders, which is copied as it stands, this value passes through TimeOf first.
  Rules.dtTimeDelayed = TimeOf(Server.dtRejectChanges);
  Rules.bNotifyProximity = Server.bNotifyNear;
  Rules.bShowPositions = Server.bPlotRisk;
  Rules.strRiskCurrency = ServerRiskCurrency(Server.pcCurrency);
  Rules.bEnableBatchQty = Server.bEnableBatchQty;
  Rules.dBatchQty = Server.dBatchQty;
  Rules.bEnableBatchPos = Server.bEnableBatchPos;
  Rules.dBatchPos = Server.dBatchPos;
}

// Mirror of ServerRiskToControlRisk; a rule added to one needs its counterpart in the other or it
// is lost on the round trip. The account fields come from the position, not from Rules, and the
// local lock time and warning state are not sent.
TVelmarRiskInner TPositionServerRisk::ControlRiskToServerRisk(const TControlRisk& Rules) const {
  TVelmarRiskInner server;
  const TAccountDescription desc = m_Position.GetAccDesc();
  server.strAccount = desc.strAccountID;
  server.strSubAccount = desc.strSubAccountID;
  server.nWalletID = desc.nWalletID;
  server.bMarketPriceBaseline = Rules.bBlockMarketBelow;
  server.bEnableMaxLoss = Rules.bBlockLossPosition;
  server.dMaxLoss = Rules.dLossPosition;
  server.bEnableMaxGain = Rules.bBlockGainPosition;
  server.dMaxGain = Rules.dGainPosition;
  server.bEnableMaxDrawDown = Rules.bBlockDrawDown;
  server.dMaxDrawDown = Rules.dDrawDown;
  server.bEnableMaxConsecutiveLosses = Rules.bBlockConsecutiveLosses;
  server.nMaxConsecutiveLosses = Rules.nConsecutiveLosses;
  server.bEnableMaxClosedOperations = Rules.bBlockOperationLimit;
  server.nMaxClosedOperations = Rules.nOperationLimit;
  server.bEnableRejectOrders = Rules.bBlockTimeLimit;
  server.dtRejectOrders = Rules.dtTimeLimit;
  // Splits TypeEdit back into two flags: terCanEdit gives false and false, terTimeLock true and
  // false, terBlockUntilEndDay true and true.
  server.bEnableRejectChanges = Rules.TypeEdit != TTypeEditRisk::terCanEdit;
  server.bBlockDay = Rules.TypeEdit == TTypeEditRisk::terBlockUntilEndDay;
  server.dtRejectChanges = Rules.dtTimeDelayed;
  server.bNotifyNear = Rules.bNotifyProximity;
  server.bPlotRisk = Rules.bShowPositions;
  server.pcCurrency = ServerRiskCurrencyNumber(Rules.strRiskCurrency);
  server.bEnableBatchQty = Rules.bEnableBatchQty;
  server.dBatchQty = Rules.dBatchQty;
  server.bEnableBatchPos = Rules.bEnableBatchPos;
  server.dBatchPos = Rules.dBatchPos;
  return server;
}

void TPositionServerRisk::UpdateVelmarRiskInnerSummary(const TVelmarRiskInnerSummaryItem* a_Summary) {
  if (!a_Summary) return;
  // A lock time from the wire that is no finite number is no time: it is kept as none, as a negative one is.
  TVelmarRiskInnerSummaryItem summary = *a_Summary;
  // The value -1 fails the dtUntil >= 0 test below, so the lock time already stored stays.
  // Positive infinity would otherwise pass that test and be saved as a lock time.
  if (!std::isfinite(summary.dtUntil)) summary.dtUntil = -1;
  AppendLogRoteamento("TRoteamentoBasicPosition.UpdateVelmarRiskInnerSummary : BrokerID={}{}",
                      m_Position.GetAccDesc().nCorretoraID, summary.ToString());
  // Stored before the switch, because the sends below depend on the current state of the server.
  m_RiskSummaryState = summary.State;
  m_RiskSummary = summary;
  switch (summary.State) {
    case TRiskState::rsUnblock:
      m_Position.RiskRules().LocalRiskConfig().dtControlTime = 0;
      m_Position.RiskRules().SaveControlRisk();
      break;
    case TRiskState::rsNearing:
    case TRiskState::rsBlock:
      // Zero passes and replaces the stored lock time as well; only a negative value means the
      // server gave none.
      if (summary.dtUntil >= 0) {
        m_Position.RiskRules().LocalRiskConfig().dtControlTime = summary.dtUntil;
        m_Position.RiskRules().SaveControlRisk();
      }
      break;
    case TRiskState::rsMissing:
      // The server has no rules, so the local ones are offered to it, but only if some were saved
      // in the registry; otherwise nothing is sent.
      if (m_Position.RiskRules().HasControlRiskInRegister()) SendServerRiskCreate();
      break;
    case TRiskState::rsInoperative:
      // Dropping the marker ends the earlier agreement: if the server later returns with different
      // rules, they no longer replace the local ones.
      GuardedLog("TRoteamentoBasicPosition.UpdateVelmarRiskInnerSummary : Error=", [&] {
        const std::string path = m_Position.GetPathControlRisk(false);
        if (!path.empty()) TRegistryKey(path).DeleteValue("HasMergedCfg");
      });
      break;
    default: break;
  }
  // The request repeats with each such summary until a copy from the server has been taken over as
  // the local rules.
  if (ServerRiskConfig() && !m_bHasRiskInnerInfo) SendServerRiskAction(TRiskActionKind::praInfo);
}

void TPositionServerRisk::UpdateVelmarRiskInnerInfo(const TVelmarRiskInner* a_Risk) {
  if (!a_Risk) return;
  if (!HasOnlyFiniteNumbers(*a_Risk)) {
    AppendLogError(
        "TRoteamentoBasicPosition.UpdateVelmarRiskInnerInfo : NotFinite : Account={} SubAccount={} "
        "WalletID={}",
        a_Risk->strAccount, a_Risk->strSubAccount, a_Risk->nWalletID);
    return;
  }
  // The reset below wipes the whole structure, so the three values that the server does not send
  // are saved here and put back afterwards.
  const TControlRisk kept = m_crRemoteRiskCfg;
  m_crRemoteRiskCfg.ResetDefault();
  ServerRiskToControlRisk(*a_Risk, m_crRemoteRiskCfg);
  m_crRemoteRiskCfg.dtControlTime = kept.dtControlTime;
  m_crRemoteRiskCfg.wpWarnProximity = kept.wpWarnProximity;
  m_crRemoteRiskCfg.dtLastUpdate = kept.dtLastUpdate;
  m_crRemoteRiskCfg.CheckAndValidateValues();
  // The user was never asked to choose between differing rules, so the local ones stay and the server is not heard.
  if (m_bIsMerging) return;

  const std::string path = m_Position.GetPathControlRisk(false);
  // Stays false when there is no path or the read fails, so in doubt the local rules are kept.
  bool hasMerged = false;
  GuardedLog("TRoteamentoBasicPosition.UpdateVelmarRiskInnerInfo : Error=", [&] {
    if (!path.empty()) hasMerged = TRegistryKey(path).ValueExists("HasMergedCfg");
  });
  if (!(m_Position.RiskRules().LocalRiskConfig() == m_crRemoteRiskCfg)) {
    // Nothing in the library marks a first login, so only an earlier agreement lets the server's rules in.
    if (hasMerged) {
      // The assignment below replaces every field. Without these copies, a running edit lock and
      // the record of warnings already given would be overwritten by the remote values.
      const TDateTime controlTime = m_Position.RiskRules().LocalRiskConfig().dtControlTime;
      const TWarnProximity warned = m_Position.RiskRules().LocalRiskConfig().wpWarnProximity;
      const TDateTime lastUpdate = m_Position.RiskRules().LocalRiskConfig().dtLastUpdate;
      m_Position.RiskRules().LocalRiskConfig() = m_crRemoteRiskCfg;
      m_Position.RiskRules().LocalRiskConfig().dtControlTime = controlTime;
      m_Position.RiskRules().LocalRiskConfig().wpWarnProximity = warned;
      m_Position.RiskRules().LocalRiskConfig().dtLastUpdate = lastUpdate;
      m_Position.RiskRules().SaveControlRisk();
      // Must follow the assignment above, which still reads the remote copy.
      m_crRemoteRiskCfg.ResetDefault();
      // Runs for the first accepted copy only, so the flag is tested before it is set.
      if (!m_bHasRiskInnerInfo) m_Position.RiskRules().CheckControlRiskDateLimit();
      m_bHasRiskInnerInfo = true;
    } else {
      // From now on later copies still refresh m_crRemoteRiskCfg, but return before touching the
      // local rules.
      m_bIsMerging = true;
    }
    return;
  }
  // Equal rules are the agreement that later lets differing server rules in. Only the presence of
  // the value is tested, never its text.
  if (!hasMerged && !path.empty()) {
    GuardedLog("TRoteamentoBasicPosition.UpdateVelmarRiskInnerInfo : Error=",
               [&] { TRegistryKey(path).WriteString("HasMergedCfg", "1"); });
  }
}

// Sends the complete local rules. If the server is not active or the account has no broker, the
// call ends silently and nothing is queued.
void TPositionServerRisk::SendServerRiskCreate() {
  if (!ServerRiskActive()) return;
  IAccountBroker* broker = m_Position.Services().BrokerOfAccount(m_Position.GetAccDesc());
  if (!broker) return;
  broker->SendVelmarRiskInnerCreate(ControlRiskToServerRisk(m_Position.RiskRules().LocalRiskConfig()));
}

void TPositionServerRisk::SendServerRiskAction(TRiskActionKind kind) {
  if (!ServerRiskActive()) return;
  // Deleting the server's rules is reserved for developer mode; other kinds pass.
  if (!IsDeveloperMode() && kind == TRiskActionKind::praDelete) return;
  IAccountBroker* broker = m_Position.Services().BrokerOfAccount(m_Position.GetAccDesc());
  if (!broker) return;
  broker->SendVelmarRiskInnerAction(m_Position.GetAccDesc(), static_cast<std::uint8_t>(kind));
}

}  // namespace velmar

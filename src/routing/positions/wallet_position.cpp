// The definition of a wallet: its creation from a record, the rules by which later records change it, and the names
// and descriptions that the rest of the system shows for it.
#include "routing/positions/wallet_position.h"

#include <fmt/format.h>

#include "core/globals.h"
#include "core/registry_keys.h"
#include "core/translator.h"
#include "logging/log.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_manager_link.h"

namespace velmar {
namespace {

using enum TWalletType;

constexpr TWalletTypeSet c_setSignalSource{wtSignalAdmin, wtAutomatedStrategies, wtRobot, wtSignalMAM};
constexpr TWalletTypeSet c_setCopy{wtSignalAdmin, wtSignalFollower, wtSubAccountFollower, wtSignalMAM, wtFollowerMAM};
constexpr TWalletTypeSet c_setMAM{wtSignalMAM, wtFollowerMAM};

// The Booleans of the definition log as the numbers of their true and false.
const char* LogFlag(bool value) { return value ? "-1" : "0"; }

TCorretora* BrokerOf(const TRoteamentoManager* Routing, std::int32_t nBrokerID) {
  return Routing ? Routing->Brokers().FindBroker(nBrokerID) : nullptr;
}

}  // namespace

bool IsSignalSourceWalletType(TWalletType Type) { return c_setSignalSource.Contains(Type); }
bool IsCopyWalletType(TWalletType Type) { return c_setCopy.Contains(Type); }
bool IsMAMWalletType(TWalletType Type) { return c_setMAM.Contains(Type); }

TWalletPosition::TWalletPosition(TRoteamentoManager* Roteamento, TNewWallet& PWallet, bool bFromServer,
                                 TRotConfigManager* Settings)
    : TRoteamentoBasicPosition(Roteamento, Settings), m_Flags(PWallet.nMessageID, !bFromServer) {
  TakeIdentity(PWallet);
  TakeCopyFields(PWallet);
  m_Automation.TakeStrategy(PWallet);
  m_strTitular = PWallet.strTitular;
  m_Flags.SetFromThisLicense(PWallet.bFromThisLicense);
  m_Flags.SetExecutionStatus(0);
  m_Flags.SetIsValid(true);
  EvaluateInitialStatus(PWallet.wsStatus);
  m_wsStatus = PWallet.wsStatus;
  LogDefinition("TWalletPosition.Create : nInstanceID=", true);
  if (bFromServer) m_Flags.RcvdFromServer();
}

TWalletPosition::~TWalletPosition() {
  LogDefinition("TWalletPosition.Destroy : nInstanceID=", false);
  // The assets go before the wallet fields they may still read.
  ClearData();
}

void TWalletPosition::TakeIdentity(const TNewWallet& PWallet) {
  m_nWalletID = PWallet.nWalletID;
  m_strWalletName = PWallet.strWalletName;
  m_strStrategyName = PWallet.strStrategyName;
  m_wtWalletType = PWallet.wtWallet;
  m_nUserID = PWallet.nUserID;
  m_nCorretora = PWallet.nBrokerID;
  m_strAccount = PWallet.strAccountID;
  m_strSubAccount = PWallet.strSubAccountID;
  m_bPrivateWallet = m_nCorretora != -1 && !m_strAccount.empty();
}

void TWalletPosition::TakeCopyFields(const TNewWallet& PWallet) {
  m_CopyFields.TakeCopyFields(PWallet);
  m_CopySettings.TakeCopyFields(PWallet);
  TakeAllowedMarkets(PWallet);
  m_AllowedAssets.TakeCopyFields(PWallet);
}

// A wallet that copies nothing keeps no copy settings.
void TWalletPosition::ResetCopyFields() {
  m_CopyFields.ResetCopyFields();
  m_CopySettings.ResetCopyFields();
  TakeAllowedMarkets({});
  m_AllowedAssets.ResetCopyFields();
}

void TWalletPosition::LogDefinition(const char* strPrefix, bool bFull) const {
  if (!AppendLogRotOptional.Enabled()) return;
  std::string text =
      fmt::format("{}{} UserID={} WalletID={} WalletName={} WalletType={} BrokerID={} AccountID={} SubAccountID={}",
                  strPrefix, m_CopyFields.InstanceID(), m_nUserID, m_nWalletID, m_strWalletName,
                  ToString(m_wtWalletType), m_nCorretora, m_strAccount, m_strSubAccount);
  if (bFull) {
    text += fmt::format(
        " dTotalLossLimit={} dDailyLossLimit={} dMonthlyLossLimit={} dDailyGainLimit={} dDailyDrawdown={} "
        "dMonthlyDrawdown={} dFinancialTotal={} dMarginFutures={} dMarginSpot={} dMarginOptions={} "
        "dtStartOperation={} dtEndOperation={} dMultiplier={} bAllowSpot={} bAllowFuture={} bAllowOptions={} "
        "bAllowOptionSell={} cosEntryStrategy={} dEntrySpread={} nEntrySpreadTimer={} cosOutStrategy={} "
        "dOutSpread={} nOutSpreadTimer={} dTotalFollowersMultp={} dTotalInvertedFollowersMultp={}",
        FloatToStr(m_CopySettings.TotalLossLimit()), FloatToStr(m_CopySettings.DailyLossLimit()),
        FloatToStr(m_CopySettings.MonthlyLossLimit()), FloatToStr(m_CopySettings.DailyGainLimit()),
        FloatToStr(m_CopySettings.DailyDrawdown()), FloatToStr(m_CopySettings.MonthlyDrawdown()),
        FloatToStr(m_CopySettings.FinancialTotal()), FloatToStr(m_CopySettings.MarginFutures()),
        FloatToStr(m_CopySettings.MarginSpot()), FloatToStr(m_CopySettings.MarginOptions()),
        DateTimeToStr(m_CopySettings.StartOperation()), DateTimeToStr(m_CopySettings.EndOperation()),
        FloatToStr(m_CopySettings.Multiplier()), LogFlag(m_bAllowSpot), LogFlag(m_bAllowFuture),
        LogFlag(m_bAllowOptions), LogFlag(m_bAllowOptionSell), OrderCloseTypeToString(m_CopySettings.EntryStrategy()),
        FloatToStr(m_CopySettings.EntrySpread()), m_CopySettings.EntrySpreadTimer(),
        OrderCloseTypeToString(m_CopySettings.OutStrategy()), FloatToStr(m_CopySettings.OutSpread()),
        m_CopySettings.OutSpreadTimer(), FloatToStr(m_CopyFields.TotalFollowersMultp()),
        FloatToStr(m_CopyFields.TotalInvertedFollowersMultp()));
  }
  AppendLogRotOptional("{}", text);
}

void TWalletPosition::EvaluateInitialStatus(TStrategyRunState& Status) const {
  if (!IsSignalSourceWalletType(m_wtWalletType) || Status != TStrategyRunState::wsRunning) return;
  AppendLogRotOptional("TWalletPosition.EvaluateInitialStatus : nInstanceID={} UserID={} WalletID={}",
                       m_CopyFields.InstanceID(), m_nUserID, m_nWalletID);
  Status = TStrategyRunState::wsStopped;
}

void TWalletPosition::ServerUpdateWalletStatus(TStrategyRunState Status) {
  if (Status != TStrategyRunState::wsUnknown && Status != m_wsStatus) m_wsStatus = Status;
}

bool TWalletPosition::IsWalletUpdateLight(const TNewWallet& PWallet) const {
  const bool bSame = PWallet.nWalletID == m_nWalletID && PWallet.strWalletName == m_strWalletName &&
                     PWallet.strStrategyName == m_strStrategyName && PWallet.wtWallet == m_wtWalletType &&
                     PWallet.nUserID == m_nUserID && PWallet.nBrokerID == m_nCorretora &&
                     PWallet.strAccountID == m_strAccount && PWallet.strSubAccountID == m_strSubAccount &&
                     PWallet.wssStatus == m_CopyFields.CopyStatus() &&
                     PWallet.bFromThisLicense == m_Flags.FromThisLicense();
  if (!bSame) return false;
  return !GetIsMAMWallet() || PWallet.strTitular.empty() || PWallet.strTitular == m_strTitular;
}

TWalletUpdateType TWalletPosition::Update(const TNewWallet& PWallet, bool bCopy, bool /*bFromFull*/) {
  const bool bLight = IsWalletUpdateLight(PWallet);
  if (bCopy && !IsCopyWalletType(PWallet.wtWallet)) {
    AppendLogError("TWalletManager.Update : CopyWallet updating normal wallet Name={} WalletID={}",
                   PWallet.strWalletName, PWallet.nWalletID);
  }
  TakeIdentity(PWallet);
  // An empty holder name never overwrites a known one.
  if (GetIsMAMWallet() && !PWallet.strTitular.empty()) m_strTitular = PWallet.strTitular;
  m_Flags.SetFromThisLicense(PWallet.bFromThisLicense);
  ServerUpdateWalletStatus(PWallet.wsStatus);
  if (bCopy) {
    TakeCopyFields(PWallet);
  } else if (!IsCopyWalletType(m_wtWalletType)) {
    ResetCopyFields();
  }
  m_Automation.TakeStrategy(PWallet);
  m_Flags.SetExecutionStatus(0);
  m_Flags.SetIsValid(true);
  LogDefinition("TWalletPosition.Update : nInstanceID=", true);
  return bLight ? TWalletUpdateType::wutUpdatedLight : TWalletUpdateType::wutUpdated;
}

void TWalletPosition::UpdateFromFull(TNewWallet& PWallet, bool bCopy) {
  if (m_Flags.FirstAfterCreate()) {
    EvaluateInitialStatus(PWallet.wsStatus);
    m_Flags.SetFirstAfterCreate(false);
  }
  Update(PWallet, bCopy, true);
  m_Flags.RcvdFromServer();
}

// Descriptions.

bool TWalletPosition::GetBrokerIsTest() const {
  const TCorretora* broker = BrokerOf(m_Roteamento, m_nCorretora);
  return broker && broker->IsTest();
}

bool TWalletPosition::HasDayTrade(std::uint8_t a_Exchange) const {
  const TCorretora* broker = BrokerOf(m_Roteamento, m_nCorretora);
  return broker ? broker->Capabilities().HasDayTrade(a_Exchange) : TRoteamentoBasicPosition::HasDayTrade(a_Exchange);
}

bool TWalletPosition::IsDayTrade() const {
  const TCorretora* broker = BrokerOf(m_Roteamento, m_nCorretora);
  return broker ? broker->Capabilities().IsDayTrade() : TRoteamentoBasicPosition::IsDayTrade();
}

TAccountDescription TWalletPosition::GetAccDesc() const {
  TCorretora* broker = BrokerOf(m_Roteamento, m_nCorretora);
  const TRoteamentoBasicAccount* account =
      broker ? broker->Accounts().GetBasicAccountByID(m_strAccount, m_strSubAccount) : nullptr;
  TAccountDescription desc;
  if (account) {
    desc = account->GetAccountDescription();
  } else {
    desc = TAccountDescription(m_nCorretora, m_strAccount, m_strSubAccount);
    if (broker) {
      desc.bCorretoraIsTest = broker->IsTest();
      desc.bCorretoraIsNewTest = broker->Accounts().GetIsNewTest(m_strAccount);
    }
  }
  if (GetIsMAMWallet() && desc.strTitular.empty()) desc.strTitular = m_strTitular;
  desc.nWalletID = m_nWalletID;
  desc.strWalletName = GetWalletName();
  desc.nInstanceID = m_CopyFields.InstanceID();
  return desc;
}

std::string TWalletPosition::GetGroupID() const { return GetWalletGroupKey(GetAccDesc(), Ord(m_wtWalletType)); }

std::string TWalletPosition::GetWalletName() const {
  if (m_wtWalletType == wtGeneralWallet) return Translate("WalletUtilsU", "GeneralWalletName");
  return m_strWalletName;
}

// A follower's name starts with a word of its own that the lists leave out.
std::string TWalletPosition::GetWalletNamePretty() const {
  if (m_wtWalletType == wtSignalFollower || m_wtWalletType == wtFollowerMAM) {
    const std::size_t blank = m_strWalletName.find(' ');
    return blank == std::string::npos ? m_strWalletName : m_strWalletName.substr(blank + 1);
  }
  return GetWalletName();
}

// The routing key ends in a backslash, so the path holds two before "ControlRisk", as stored keys have it.
std::string TWalletPosition::GetPathControlRisk(bool /*bFromLoad*/) const {
  return fmt::format("{}\\ControlRisk\\Wallets\\{}\\{}", RegistryKeys().strRoteamento, m_nUserID, m_nWalletID);
}

TWalletPosition* WalletOfAccountDescription(TRoteamentoManager* Routing, const TAccountDescription& AccDesc) {
  if (!Routing) return nullptr;
  return FindWalletByDescription(Routing, AccDesc);
}

}  // namespace velmar

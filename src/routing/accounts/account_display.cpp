#include "routing/accounts/account_display.h"

#include <fmt/format.h>

#include "core/registry_keys.h"
#include "logging/log.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_basic_account.h"

namespace velmar {

void TAccountDisplay::SetVisible(bool Value) {
  if (m_bVisible == Value) return;
  AppendLogRoteamento("TRoteamentoBasicAccount.SetAccVisible : BrokerID={} AccountID={} SubAccountID={} Visible={}",
                      m_Account.GetCorretoraID(), m_Account.AccountID(), m_Account.GetSubAccountID(),
                      BoolToLogText(Value));
  m_bVisible = Value;
  m_Account.Identity().SetAccDescriptionCachedValid(false);
}

void TAccountDisplay::LoadPreferencesFromReg() {
  try {
    const std::int32_t brokerID = m_Account.GetCorretoraID();
    const auto key = fmt::format("{}\\BrokerVisibilityV2\\{}", RegistryKeys().strRoteamento, brokerID);
    // Ids come from the server, so they are escaped before they name a key.
    const auto accountKey = m_Account.IsSubAccount()
                                ? FindRegKeyPathWithSuffix(EscapeFileName(m_Account.AccountID()),
                                                           EscapeFileName(m_Account.GetSubAccountID()), key)
                                : FindRegKeyPath(EscapeFileName(m_Account.AccountID()), key);
    m_bVisible = TRegistryKey(accountKey).ReadBool("Visibility").value_or(true);
  } catch (const std::exception&) {
    // The preference is a nicety: without it the account keeps what it had.
  }
}

}  // namespace velmar

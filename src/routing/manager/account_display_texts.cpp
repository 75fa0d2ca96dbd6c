/*
 * Builds the texts that stand for an account, a wallet or a wallet group: its holder, its number,
 * a description joined by semicolons, and a display name. The description takes its first two
 * fields from the wallet manager when it names a known group or wallet, otherwise from the broker
 * and the account number. The display name prefers the holder of an account its broker knows, and
 * otherwise splits the description again, so the order of the fields and the semicolon bind the
 * two functions together. The functions keep no state; the results go into the caller's string,
 * and null settings mask nothing.
 */
#include "routing/manager/account_display_texts.h"

#include "core/globals.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// The short text of a wallet's kind.
std::string WalletKindText(TWalletType type) {
  using enum TWalletType;
  switch (type) {
    case wtSignalAdmin: return RotText("SignalWalletShort");
    case wtSignalFollower:
    case wtSubAccountFollower: return RotText("FollowerWalletShort");
    case wtAutomatedStrategies: return RotText("StrategyWalletShort");
    case wtRobot: return RotText("RobotWalletShort");
    case wtSignalMAM: return RotText("tr_Replicator");
    case wtFollowerMAM: return RotText("tr_Follower");
    default: return RotText("WalletShort");
  }
}

// A wallet group or a wallet of the description names itself and gives its kind; false for an account.
bool WalletKindAndName(const TRoteamentoManager& Routing, const TAccountDescription& Description, std::string& Kind,
                       std::string& Name) {
  const TWalletManager* wallets = Routing.FindWalletManager();
  if (!wallets) return false;
  // The group is tried before the wallet. A group id that finds no group is no failure: the wallet
  // id still gets its chance below.
  if (!Description.strGroupID.empty()) {
    const TWalletGroup* groups = wallets->WalletGroup();
    if (const TWalletGroupPosition* group = groups ? groups->GetGroupPosition(Description.strGroupID) : nullptr) {
      Kind = "wGroup";
      Name = group->GroupName();
      return true;
    }
  }
  if (Description.nWalletID == 0) return false;
  const TWalletPosition* wallet = wallets->GetWalletByDescription(Description);
  if (!wallet) return false;
  Name = wallet->WalletName();
  // In developer mode a wallet "Alpha" with id 7 reads "Alpha - 7".
  if (IsDeveloperMode()) Name += " - " + std::to_string(wallet->WalletID());
  Kind = WalletKindText(wallet->WalletType());
  return true;
}

}  // namespace

void GetAccountHolderText(const TRotConfigManager* Settings, const TAccountDescription& Description,
                          std::string& Text) {
  Text = Description.strTitular;
  if (!Description.strSubTitular.empty()) Text += " | " + Description.strSubTitular;
  // Masking comes last, so the stars also cover the separator and the second holder: "Ana | Rui"
  // becomes nine stars. The length is counted in UTF-16 units, not in bytes, so an accented letter
  // gives one star.
  if (Settings && Settings->Results().HideAccountTitular()) Text.assign(Utf16Length(Text), '*');
}

void GetAccountNumberText(const TRotConfigManager* Settings, const TAccountDescription& Description,
                          std::string& Text) {
  Text = Description.strAccountID;
  if (!Description.strSubTitular.empty()) Text += " | " + Description.strSubAccountID;
  if (Settings && Settings->Results().HideAccountNumber()) Text = "**" + Utf16Substr(Text, 2);
}

void GetAccountDescriptionText(const TRoteamentoManager& Routing, const TAccountDescription& Description, bool bShort,
                               std::string& Text) {
  if (const TCorretora* broker = Routing.Brokers().FindBroker(Description.nCorretoraID)) {
    const TRotConfigManager* settings = Routing.Settings();
    std::string kind;
    std::string name;
    // Kind and name are filled only on true, so an account gets both here: its number as the name
    // and its broker as the kind.
    if (!WalletKindAndName(Routing, Description, kind, name)) {
      GetAccountNumberText(settings, Description, name);
      // A test broker keeps its name even when brokers are hidden.
      const bool bHideBroker = settings && settings->Results().HideBroker() && !Description.bCorretoraIsTest;
      kind = bHideBroker ? std::string("*******") : broker->Nome();
    }
    std::string holder;
    GetAccountHolderText(settings, Description, holder);
    // The short form drops the middle field for crypto accounts only, leaving two fields instead
    // of three.
    Text = bShort && Description.bIsCripto ? kind + ";" + holder : kind + ";" + name + ";" + holder;
    return;
  }
  // Without a known broker, only the ids that stand for a set of accounts are shown as they are;
  // any other id gives an empty text.
  const std::string& id = Description.strAccountID;
  Text = IsInvisibleAccountsText(id) || IsAllAccountsText(id) || IsAllAccountsConsolidatedText(id) ? id : "";
}

void GetAccountDisplayName(const TRoteamentoManager& Routing, const TAccountDescription& Description,
                           std::string& Name) {
  TCorretora* broker = Routing.Brokers().FindBroker(Description.nCorretoraID);
  if (broker && broker->Accounts().GetAccountByID(Description.strAccountID, TAccountLookup::alFind, "")) {
    Name = Description.strSubTitular.empty() ? Description.strTitular
                                             : Description.strTitular + " | " + Description.strSubTitular;
    if (!Routing.Brokers().SingleBroker()) Name += " (" + broker->Nome() + ")";
    Name = Trim(Name);
    return;
  }
  std::string text;
  // The long form is asked for because the second field is read below as the name or number.
  GetAccountDescriptionText(Routing, Description, false, text);
  const std::vector<std::string> parts = Split(text, ';');
  if (ContainsStr(text, "(")) {
    Name = parts.size() > 1 ? parts[1] : std::string();
  } else if (ContainsStr(text, ";")) {
    GetAccountHolderText(Routing.Settings(), Description, Name);
    // The first field is the wallet kind or the broker, already masked if the settings say so.
    Name += " (" + parts[0] + ")";
  } else {
    // Reached when the description has no fields, as with an unknown broker, where the text may be
    // empty.
    std::string number;
    GetAccountNumberText(Routing.Settings(), Description, number);
    Name = RotText("AccountID") + " " + number;
  }
}

// The server's own text: the custom text that this sets would otherwise be tested again at the next report.
}  // namespace velmar

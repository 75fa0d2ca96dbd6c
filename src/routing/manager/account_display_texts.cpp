#include "routing/manager/account_display_texts.h"

#include "platform/regex.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_texts.h"

namespace velmar {
namespace {

const TRotConfigManager* Settings() { return g_RotConfigManager; }

TCorretora* KnownBroker(std::int32_t nCorretoraID) {
  TRoteamentoManager* manager = g_Roteamento;
  return manager ? manager->FindBroker(nCorretoraID) : nullptr;
}

bool IsBalanceText(const std::string& text) {
  return RegExMatchesPattern(text, "^Saldo.* de.* insuficiente.*$") || text == "Insufficient Balance" ||
         text == "Not enough funds to complete the action." || text == "Insufficient funds" ||
         ContainsText(text, "balance is not enough");
}

}  // namespace

void GetAccountHolderText(const TAccountDescription& Description, std::string& Text) {
  Text = Description.strTitular;
  if (!Description.strSubTitular.empty()) Text += " | " + Description.strSubTitular;
  const TRotConfigManager* settings = Settings();
  if (settings && settings->HideAccountTitular()) Text.assign(Utf16Length(Text), '*');
}

void GetAccountNumberText(const TAccountDescription& Description, std::string& Text) {
  Text = Description.strAccountID;
  if (!Description.strSubTitular.empty()) Text += " | " + Description.strSubAccountID;
  const TRotConfigManager* settings = Settings();
  if (settings && settings->HideAccountNumber()) Text = "**" + Utf16Substr(Text, 2);
}

void GetAccountDescriptionText(const TAccountDescription& Description, bool bShort, std::string& Text) {
  if (const TCorretora* broker = KnownBroker(Description.nCorretoraID)) {
    std::string name;
    GetAccountNumberText(Description, name);
    const TRotConfigManager* settings = Settings();
    const bool bHideBroker = settings && settings->HideBroker() && !Description.bCorretoraIsTest;
    const std::string kind = bHideBroker ? std::string("*******") : broker->Nome();
    std::string holder;
    GetAccountHolderText(Description, holder);
    Text = bShort && Description.bIsCripto ? kind + ";" + holder : kind + ";" + name + ";" + holder;
    return;
  }
  const std::string& id = Description.strAccountID;
  Text = IsInvisibleAccountsText(id) || IsAllAccountsText(id) || IsAllAccountsConsolidatedText(id) ? id : "";
}

void GetAccountDisplayName(const TAccountDescription& Description, std::string& Name) {
  TCorretora* broker = KnownBroker(Description.nCorretoraID);
  if (broker && broker->GetAccountByID(Description.strAccountID, false, "")) {
    Name = Description.strSubTitular.empty() ? Description.strTitular
                                             : Description.strTitular + " | " + Description.strSubTitular;
    const TRoteamentoManager* manager = g_Roteamento;
    if (!manager->SingleBroker()) Name += " (" + broker->Nome() + ")";
    Name = Trim(Name);
    return;
  }
  std::string text;
  GetAccountDescriptionText(Description, false, text);
  const std::vector<std::string> parts = Split(text, ';');
  if (ContainsStr(text, "(")) {
    Name = parts.size() > 1 ? parts[1] : std::string();
  } else if (ContainsStr(text, ";")) {
    GetAccountHolderText(Description, Name);
    Name += " (" + parts[0] + ")";
  } else {
    std::string number;
    GetAccountNumberText(Description, number);
    Name = RotText("AccountID") + " " + number;
  }
}

void IsInsufficientBalanceMessage(TRoteamentoOrder& Order) {
  const std::string text = Order.TextMessage();
  if (IsBalanceText(text)) {
    Order.SetCustomTextMessage(
        RotText(Order.Side() == TOrderSide::bosBuy ? "ConversorClick" : "InsufficientBalanceTextShort"));
    Order.SetCustomErrorTitle(RotText("InsufficientBalanceTitle"));
  } else if (ContainsText(text, "leverage") || ContainsText(text, "margin")) {
    Order.SetCustomTextMessage(RotText("TransferClick"));
    Order.SetCustomErrorTitle(RotText("InsufficientMarginTitle"));
  } else if (ContainsText(text, "apenas leitura")) {
    Order.SetCustomTextMessage(RotText("ApiKeyErrorText"));
    Order.SetCustomErrorTitle(RotText("ApiKeyErrorTitle"));
  } else {
    Order.SetCustomTextMessage("");
    Order.SetCustomErrorTitle("");
  }
}

}  // namespace velmar

#include "core/constant_texts.h"

#include "core/translator.h"
#include "platform/number_text.h"
#include "platform/settings.h"

namespace velmar {
namespace {

struct TMailAddress {
  std::string strMailbox;
  std::string strDomain;
};

TMailAddress MailSetting(std::string_view name) {
  const std::string address = SettingText(name);
  const std::size_t at = address.find('@');
  return {address.substr(0, at), at == address.npos ? "" : address.substr(at + 1)};
}

bool IsEnglish() { return CurrentLanguage() == TVelmarLanguage::EN_US; }

}  // namespace

const std::string& DataFormatText(std::string_view key) { return Translate("TDataFormat", key); }

std::string GeneralText(std::string_view key) {
  const std::string& text = Translate("TranslateUtilsU", key);
  if (IsOneOf(key, "NewsEmptyHtmlHead", "RestartProduct", "RestartToUpdate")) {
    return Format(text, c_strProductDisplayName);
  }
  if (IsOneOf(key, "NewsEmptyNewsBody2", "NewsEmptyNewsBody3")) {
    const auto [mailbox, domain] = MailSetting("contact.support_email");
    return key == "NewsEmptyNewsBody2" ? Format(text, c_strMakerName, mailbox, domain) : Format(text, mailbox, domain);
  }
  if (key == "NewsEmptyNewsBody4") {
    const std::string address = SettingText("contact.web_address");
    return Format(text, c_strMakerName, address, address);
  }
  if (key == "MainContractNotSigned") {
    const auto [mailbox, domain] = MailSetting("contact.business_email");
    return Format(text, c_strProductDisplayName, mailbox, domain);
  }
  return key == "OskinTabCopyOf" ? text + ' ' : text;
}

std::string HelpArticlesAddress() { return SettingText("contact.help_articles_address"); }

const std::string& BoolToYesNo(bool value) { return Translate("RuvUtils", value ? "Yes" : "No"); }

std::string GetDateFormatByLanguage() { return IsEnglish() ? "MM/dd/yyyy" : "dd/MM/yyyy"; }

std::string GetDayMonthFormatByLanguage() { return IsEnglish() ? "mm/dd" : "dd/mm"; }

std::string GetDateTimeFormatByLanguage() { return IsEnglish() ? "mm/dd/yyyy hh:nn" : "dd/mm/yyyy hh:nn"; }

}  // namespace velmar

// The user texts of order routing: refusals, popups and hints, the names of order types, validities and wallet kinds,
// and the small functions that turn routing codes into text. Usable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/routing/account_enums.h"
#include "model/routing/order_enums.h"
#include "model/routing/report_exec_type.h"

namespace velmar {

// The whole set, fetched in the user's language on first use and kept for the life of the process: a later change
// of language does not reload it. A key of "RoteamentoUtilsU" is given bare; another module's as "Module.Key". The
// text lives as long as the process; an unknown key gives an empty one.
const std::string& RotText(std::string_view key);

// Texts that the set builds rather than fetches.
struct TRoutingBuiltTexts {
  std::string strDaily, strYesterday, strWeekly, strDays, strMonthly, strQuarterly, strSemester, strYear, strCustomPer,
      str30Days, str3Months, str6Months;  // period names, each with one blank before and after
  std::string strAdding;                  // "Add..."
  std::string strDateTimeFormat;          // the language's short date, then " hh:nn"
  std::string strBuyLetter;               // "C" of the general texts
  std::string strSellLetter;              // "V"
  std::string strHedge = "Hedge";
  std::string strOneWay = "One-way";
};
const TRoutingBuiltTexts& RotBuiltTexts();

// A refusal that is shown as a popup with a link: the message may change, and the link is empty when it is none of
// those refusals or when no help address is configured.
void GetRejectionHelp(std::string& Message, std::string& HelpLink);

bool IsAllAccountsText(std::string_view text);
bool IsAllAccountsConsolidatedText(std::string_view text);
bool IsInvisibleAccountsText(std::string_view text);
// The registry sub-key under which the routing settings keep the desk-id and memo lists.
std::string GetDeskIDMEMOKey();

// Code-to-text. The names of log lines and stored settings are fixed; the Display forms are in the user's language.
std::string ExecTypeToString(TReportExecType type);
std::string ValidityDisplayText(std::uint8_t validity, std::uint8_t status);
std::string OperationTypeToString(std::uint16_t code);
std::string UserTypeToString(std::uint8_t code);
std::string BrokerAccessTypeToString(std::uint8_t code);
std::string SideDisplayText(std::uint8_t side);

}  // namespace velmar

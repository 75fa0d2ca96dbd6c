/*
 * Checks the texts looked up by key, those built from them, the popups and links for refused
 * orders, and the names given to numeric codes. The sets of texts are filled once per process, so
 * the tests of their exact wording run in a child process and compare what it prints to stderr.
 * The other tests run in place and choose English first, through the fixture or by themselves.
 */
#include "routing/common/routing_texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/translator.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

class RoutingTextsTest : public testing::Test {
 protected:
  // Runs before each test body, and again in the re-run child process, so English is chosen before
  // the first text is fetched there.
  RoutingTextsTest() { UseLanguage(TVelmarLanguage::EN_US); }

  TTempDataFolder m_Folder;
};

// The set is fetched once per process, in the language of its first use. These look at it in a process of their own,
// where the fixture's English is that language whatever the tests before them asked for.
using RoutingTextsDeathTest = RoutingTextsTest;

TEST_F(RoutingTextsDeathTest, EveryKeyOfTheSetHasAText) {
  // In this style gtest starts the test program anew for the child instead of only forking. A
  // forked child would inherit a set that an earlier test had already filled.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto fetchInFreshProcess = [] {
    // The capture has to stand before the first RotText, because that call fetches the set and
    // logs the keys it misses.
    const TLogCapture log;
    // Fetched in a statement of its own: the order in which function arguments are evaluated is
    // unspecified, so inside the fprintf call the count could be taken before the fetch.
    const std::string& blocked = RotText("SymbolBlocked");
    // No key of the set may be missing from the tables.
    std::fprintf(stderr, "missing %d\n%s\n[%s]\n%s\n[%s]\n", log.Count("DUMMY"), blocked.c_str(),
                 RotText("SymbolWithoutPrice").c_str(), RotText("RoteamentoManagerU.ErrorUserAbort").c_str(),
                 RotText("NoSuchKey").c_str());
    // Ends the child at once with the code expected below. If the lambda returned instead, the
    // death test would fail.
    std::_Exit(0);
  };
  // The brackets make blanks and empty texts visible: the text for a missing price begins with a
  // space, and an unknown key gives an empty text. HasSubstr lets other stderr output stand around
  // the block.
  EXPECT_EXIT(
      fetchInFreshProcess(), testing::ExitedWithCode(0),
      testing::HasSubstr("missing 0\n"
                         "Your general or asset-specific configuration sets the maximum quantity limit to zero.\n"
                         "[ without price]\n"
                         "Trade canceled by user\n"
                         "[]\n"));
}

TEST_F(RoutingTextsDeathTest, BuiltTextsFollowTheLanguage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto buildInFreshProcess = [] {
    const TRoutingBuiltTexts& built = RotBuiltTexts();
    std::fprintf(stderr, "[%s][%s][%s][%s][%s][%s]\n", built.strDaily.c_str(), built.strAdding.c_str(),
                 built.strDateTimeFormat.c_str(), built.strBuyLetter.c_str(), built.strHedge.c_str(),
                 built.strOneWay.c_str());
    // The order here must match the expected string below. The blanks on both sides belong to the
    // period texts, as the brackets show.
    for (const std::string* period : {&built.strDaily, &built.strYesterday, &built.strWeekly, &built.strDays,
                                      &built.strMonthly, &built.strQuarterly, &built.strSemester, &built.strYear,
                                      &built.strCustomPer, &built.str30Days, &built.str3Months, &built.str6Months}) {
      std::fprintf(stderr, "[%s]", period->c_str());
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(buildInFreshProcess(), testing::ExitedWithCode(0),
              testing::HasSubstr("[ Daily ][Add...][MM/dd/yyyy hh:nn][B][Hedge][One-way]\n"
                                 "[ Daily ][ Yesterday ][ Weekly ][ Days ][ Monthly ][ Quarterly ][ Semester ][ Year ]"
                                 "[ Custom ][ 30 days ][ 3 months ][ 6 months ]"));
}

TEST_F(RoutingTextsTest, RejectionHelpTurnsKnownRefusalsIntoPopups) {
  // An article name is appended to the help address to form a link, while the wallet address is
  // used whole.
  m_Folder.WriteConfig("settings.json", R"({"contact": {"help_articles_address": "https://help.example/",
      "rejections_article": "rejections", "historical_series_article": "series",
      "duplicate_submission_article": "flood", "broker_mismatch_article": "broker",
      "wallet_creation_address": "https://wallets.example/new"}})");
  struct TCase {
    std::string_view strKey;
    std::string strMessage;
    std::string strLink;
  };
  // The first five keys swap the refusal for a popup text of its own, and both historical series
  // keys share one. The last three keep their message and only gain a link.
  const TCase cases[] = {
      {"StopMustBeGreaterThanLast", RotText("PopupStopMustBeGreaterThanLast"), "https://help.example/rejections"},
      {"StopMustBeLowerThanLast", RotText("PopupStopMustBeLowerThanLast"), "https://help.example/rejections"},
      {"SymbolCannotBeHistoricalSeries", RotText("PopupCannotBeHistoricalSeries"), "https://help.example/series"},
      {"SymbolCannotBeHistoricalSeriesUseCurrent", RotText("PopupCannotBeHistoricalSeries"),
       "https://help.example/series"},
      {"SymbolCannotBeIndex", RotText("PopupCannotBeIndex"), "https://help.example/rejections"},
      {"Flood", RotText("Flood"), "https://help.example/flood"},
      {"NotReplayInWallet", RotText("NotReplayInWallet"), "https://wallets.example/new"},
      {"InvalidAccountBroker", RotText("InvalidAccountBroker"), "https://help.example/broker"},
  };
  for (const TCase& entry : cases) {
    // The message goes in as the refusal's text and comes out as the popup's, so a refusal is
    // recognised by its wording in the current language, not by its key.
    std::string message = RotText(entry.strKey);
    std::string link;
    GetRejectionHelp(message, link);
    EXPECT_EQ(message, entry.strMessage) << entry.strKey;
    EXPECT_EQ(link, entry.strLink) << entry.strKey;
  }

  std::string message = "Any other refusal";
  // A link left over from an earlier call must be cleared when the refusal is not a known one,
  // while the message stays as it was.
  std::string link = "stale";
  GetRejectionHelp(message, link);
  EXPECT_EQ(message, "Any other refusal");
  EXPECT_EQ(link, "");
}

TEST_F(RoutingTextsTest, RejectionHelpHasNoLinkWithoutAHelpCentre) {
  // No settings are written in this test, so a known refusal keeps its text but gets an empty
  // link.
  std::string message = RotText("Flood");
  std::string link = "stale";
  GetRejectionHelp(message, link);
  EXPECT_EQ(message, RotText("Flood"));
  EXPECT_EQ(link, "");
}

TEST_F(RoutingTextsTest, AllAccountsTextsAcceptTheFixedEnglishToo) {
  EXPECT_TRUE(IsAllAccountsText("All Accounts"));
  EXPECT_TRUE(IsAllAccountsConsolidatedText("All Accounts (Consolidated)"));
  // The consolidated entry begins with the plain one, so a match on the beginning alone would
  // confuse the two.
  EXPECT_FALSE(IsAllAccountsText("All Accounts (Consolidated)"));
  EXPECT_TRUE(IsInvisibleAccountsText("No accounts available for selection"));
  EXPECT_EQ(GetDeskIDMEMOKey(), "All Accounts");
}

// A code and the text a converter must give for it.
template <class Code>
struct TCodeText {
  Code nCode;
  std::string_view strText;
};

// type_identity_t keeps the list out of template deduction, so Code comes from the converter alone
// and plain numbers in the braces convert to it.
template <class Code>
void ExpectTexts(std::string (*ToText)(Code), std::initializer_list<TCodeText<std::type_identity_t<Code>>> cases) {
  for (const TCodeText<Code>& entry : cases) {
    // The unary plus promotes a one-byte code to int, so a failure prints a number and not a
    // character.
    EXPECT_EQ(ToText(entry.nCode), entry.strText) << +entry.nCode;
  }
}

TEST(RoutingCodeTextsTest, ExecutionTypes) {
  UseLanguage(TVelmarLanguage::EN_US);
  // Wraps the enum converter so that bytes without an enumerator can be passed too. The plus below
  // turns the lambda into the function pointer that ExpectTexts takes.
  const auto execTypeText = [](std::uint8_t code) { return ExecTypeToString(TReportExecType{code}); };
  // Codes in the gaps, such as 32, 34 and 211, give "Desconhecido", whereas 200 has "Unknown" as
  // its text.
  ExpectTexts<std::uint8_t>(+execTypeText, {{0, "New"},
                                            {29, "SheduledCancelCancel"},
                                            {31, "ScheduledOrderReplace"},
                                            {32, "Desconhecido"},
                                            {33, "Received"},
                                            {34, "Desconhecido"},
                                            {200, "Unknown"},
                                            {204, "BrokerSent"},
                                            {205, "Created By Krovan"},
                                            {210, "CounterpartLiquidation"},
                                            {211, "Desconhecido"}});
}

TEST(RoutingCodeTextsTest, ValiditiesOperationsUsersAndAccessTypes) {
  UseLanguage(TVelmarLanguage::EN_US);
  EXPECT_EQ(ValidityToString(static_cast<TOrderValidity>(9)), "9");
  EXPECT_EQ(ValidityToString(TOrderValidity::btfGoodForAuction), "GoodForAuction");
  EXPECT_EQ(ValidityDisplayText(0, 0), "Today");
  // The second argument can change the text: validity 0 reads "Today" with 0 but "Scheduled Day"
  // with 207.
  EXPECT_EQ(ValidityDisplayText(0, 207), "Scheduled Day");
  EXPECT_EQ(ValidityDisplayText(4, 0), "Fill or Kill");
  EXPECT_EQ(ValidityDisplayText(8, 0), "Unknown");
  // An operation type without a name comes back as its digits, unlike the user and access types
  // below, which fall back to "Unknown".
  ExpectTexts(OperationTypeToString, {{0, "Normal"}, {1002, "DayTrade"}, {7, "7"}});
  // The high bit is not part of the type.
  ExpectTexts(UserTypeToString, {{0x83, "utSubAccount"}, {7, "Unknown"}});
  // Here too the high bit is dropped: 0x89 is read as 9.
  ExpectTexts(BrokerAccessTypeToString, {{7, "Simulador"}, {0x89, "Challenge"}, {8, "Unknown"}});
  ExpectTexts(SideDisplayText, {{1, "Buy"}, {2, "Sell"}, {5, "SellShort"}});
}

}  // namespace
}  // namespace velmar

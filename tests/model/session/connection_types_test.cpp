#include "model/session/connection_types.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "model/session/login_types.h"
#include "model/session/server_version.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

TEST(ConnectionTexts, KeepTheirSpellingAndSurviveUnknownValues) {
  const std::pair<std::string, std::string> cases[] = {
      {ConnectionStateToString(TConnectionState{3}), "csConnectedNotLogged"},
      {ConnectionStateToString(TConnectionState{5}), "ConnectionStateError"},
      {ConnectionStateToCaption(TConnectionState{2}), ""},
      {ConnectionStateToCaption(TConnectionState{5}), "ConnectionStateError"},
      {KeyExchangeModeToString(TKeyExchangeMode{1}), "ClientNoneServerRSA2048"},
      {KeyExchangeModeToString(TKeyExchangeMode{3}), "3"},
      {UpdateStatusToString(TUpdateStatus{0}), "OK"},
      {UpdateStatusToString(TUpdateStatus{1}), "UpdateRecommeded"},
      {UpdateStatusToString(TUpdateStatus{9}), "9"},
      {CloseReasonToString(TCloseReasonType{7}), "FWSocketDataAvaiable"},
      {CloseReasonToString(TCloseReasonType{17}), "BufferCorrupted"},
      {CloseReasonToString(TCloseReasonType{19}), "SocketClosed"},
      {CloseReasonToString(TCloseReasonType{20}), "DisconnectImAlive"},
      {CloseReasonToString(TCloseReasonType{21}), ""},
      {SocketStateToString(TSocketState{4}), "wsNone"},
      {SocketStateToString(TSocketState{8}), "wsClosed"},
      {SocketStateToString(TSocketState{9}), "wsNone"},
      {ServiceStateToString(TServiceConnectionState{5}), "ServiceConnected"},
      {ServiceStateToString(TServiceConnectionState{6}), "Unknown"},
      {ConnectionModeToString(TConnectionMode{2}), "ForceStaging"},
      {ConnectionModeToString(TConnectionMode{3}), "Invalid(3)"},
      {LoginResultToString(TLoginResultCode{22}), "2FA"},
      {LoginResultToString(TLoginResultCode{32}), "WrongAlgo"},
      {LoginResultToString(TLoginResultCode{255}), "255"},
      {LogoutResultToString(4), "Error"},
      {LogRequestTypeToString(TLogRequestType{1}), "LogFile"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(ServerExchanges, AnEmptyListContainsEverythingAndTakesNoAdditions) {
  TServerExchanges none;
  TServerExchanges some = {{1, 1, 0}};
  const TServerExchanges additions = {{1, 1, 0}, {1, 2, 0}, {1, 2, 0}};
  MergeServerExchanges(none, additions);
  MergeServerExchanges(some, additions);

  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(ContainsServerExchange(none, {9, 9, 9}));
  EXPECT_FALSE(HasAnyServerExchange(none, additions));
  EXPECT_EQ(some, (TServerExchanges{{1, 1, 0}, {1, 2, 0}}));
  EXPECT_FALSE(ContainsServerExchange(some, {1, 2, 1}));
}

TEST(ServerExchanges, TheFirstEntryOfAnExchangeDecides) {
  const TServerExchanges list = {{'B', 3, 0}, {'B', 2, 0}, {'F', 2, 7}};
  EXPECT_TRUE(HasExchangeFeedType3(list, 'B'));
  EXPECT_FALSE(HasExchangeFeedType2(list, 'B'));
  EXPECT_EQ(FindServerExchange(list, 'M'), (TServerExchangeRec{'M', 1, 0}));
  EXPECT_EQ(ServerExchangesToString(list), "B,3,0;B,2,0;F,2,7");
  EXPECT_EQ(ServerExchangeNamesToString(list), "B, B, F");
}

TEST(ServerExchanges, AllThreeBytesMakeTheKey) {
  const std::hash<TServerExchangeRec> hash;
  EXPECT_EQ(hash({3, 1, 2}), 196866u);
  const std::unordered_set<TServerExchangeRec> keys = {{3, 1, 2}, {3, 1, 0}, {3, 2, 2}, {4, 1, 2}, {3, 1, 2}};
  EXPECT_EQ(keys.size(), 4u);
}

TEST(ServerExchanges, ParsesAsManyPartsAsGiven) {
  TServerExchangeRec entry{1, 2, 3};
  entry.FromString("66,4");
  EXPECT_EQ(entry, (TServerExchangeRec{66, 4, 3}));
  EXPECT_THROW(entry.FromString("B,1,0"), EConvertError);
}

TEST(ServerVersion, ParsesTheHeaderLine) {
  TServerVersion version;
  ASSERT_TRUE(TServerVersion::TryParse(" //01/02/2024 10:11:12.345,abc\r", version));
  EXPECT_EQ(version, (TServerVersion{EncodeDateTime(2024, 2, 1, 10, 11, 12, 345), "abc", 0}));
  ASSERT_TRUE(TServerVersion::TryParse("//01/02/2024 10:11:12.345", version));
  EXPECT_EQ(version.strMultiRegionID, "");

  for (const char* line : {"01/02/2024 10:11:12.345,abc", "//31/02/2024 10:11:12.345", "//01/02/2024 10:11:12.345,",
                           "//01/02/2024 10:11:12.3456", "//1/2/2024 10:11:12.345", "//", ""}) {
    version.nVersion = 1;
    EXPECT_FALSE(TServerVersion::TryParse(line, version)) << line;
    EXPECT_EQ(version, TServerVersion::Empty());
  }
}

TEST(ServerVersion, TheSecondFormCarriesANumber) {
  TServerVersion version;
  ASSERT_TRUE(TServerVersion::TryParseV2("01/02/2024 10:11:12.345,sa", "7", version));
  EXPECT_EQ(version, (TServerVersion{EncodeDateTime(2024, 2, 1, 10, 11, 12, 345), "sa", 7}));
  EXPECT_THROW(TServerVersion::TryParseV2("01/02/2024 10:11:12.345", "x", version), EConvertError);
  EXPECT_FALSE(TServerVersion::TryParseV2("nothing", "x", version));
}

}  // namespace
}  // namespace velmar

#include "routing/accounts/sub_account_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/exceptions.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

TBytes Bytes(std::initializer_list<int> values) {
  TBytes bytes;
  for (const int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

TEST(SubAccountFile, WritesVersionCountAndRecordsInTheSystemCodePage) {
  const TSubAccountFileRecord records[] = {{"S1", "Jos\u00e9", true, 7, false}, {"S2", "", false, -1, false}};
  EXPECT_EQ(WriteSubAccountFile(records),
            Bytes({2, 2, 0,   0,   0,                            // version, count
                   2, 0, 'S', '1', 4, 0, 'J', 'o',  's',  0xE9,  // id, holder in Windows-1252
                   1, 7, 0,   0,   0, 0,                         // enabled, plan, server risk
                   2, 0, 'S', '2', 0, 0, 0,   0xFF, 0xFF, 0xFF, 0xFF, 0}));
}

TEST(SubAccountFile, ReadsWhatItWrote) {
  const TSubAccountFileRecord records[] = {{"A", "Ana", true, 3, false}, {"B", "Bia", false, 4, false}};
  const auto bytes = WriteSubAccountFile(records);
  TSubAccountFileReader reader(bytes);
  EXPECT_EQ(reader.Version(), 2);
  EXPECT_EQ(reader.Count(), 2);
  const auto first = reader.Next();
  const auto second = reader.Next();
  EXPECT_FALSE(reader.HasNext());
  EXPECT_EQ(first.strSubTitular, "Ana");
  EXPECT_EQ(second.strSubAccountID, "B");
  EXPECT_EQ(second.nSubAccountPlanoID, 4);
  EXPECT_FALSE(second.bHabilitado);
}

TEST(SubAccountFile, AVersionOneFileHasNoServerRiskByte) {
  const auto bytes = Bytes({1, 2, 0,   0, 0, 1, 0, 'X', 1, 0, 'x', 1, 5, 0, 0, 0,  //
                            1, 0, 'Y', 0, 0, 0, 9, 0,   0, 0});
  TSubAccountFileReader reader(bytes);
  std::vector<std::string> ids;
  std::vector<int> plans;
  while (reader.HasNext()) {
    const auto record = reader.Next();
    ids.push_back(record.strSubAccountID);
    plans.push_back(record.nSubAccountPlanoID);
  }
  EXPECT_THAT(ids, ElementsAre("X", "Y"));
  EXPECT_THAT(plans, ElementsAre(5, 9));
}

TEST(SubAccountFile, ALaterVersionReadsAsVersionTwoAndBytesAreCharacters) {
  const auto bytes = Bytes({7, 1, 0, 0, 0, 1, 0, 0xE9, 0, 0, 1, 2, 0, 0, 0, 1});
  TSubAccountFileReader reader(bytes);
  const auto record = reader.Next();
  EXPECT_EQ(record.strSubAccountID, "\u00e9");
  EXPECT_EQ(record.nSubAccountPlanoID, 2);
  EXPECT_TRUE(record.bActiveServerRisk);
  EXPECT_FALSE(reader.HasNext());
}

TEST(SubAccountFile, ADamagedRecordThrowsAfterTheRecordsBeforeIt) {
  const auto bytes = Bytes({2, 2, 0, 0, 0, 1, 0, 'A', 0, 0, 1, 1, 0, 0, 0, 0, 5, 0, 'B'});
  TSubAccountFileReader reader(bytes);
  EXPECT_EQ(reader.Next().strSubAccountID, "A");
  EXPECT_THROW(reader.Next(), EReadError);
}

TEST(SubAccountFile, AnEmptyCountHasNoRecords) {
  const auto bytes = Bytes({2, 0, 0, 0, 0});
  EXPECT_FALSE(TSubAccountFileReader(bytes).HasNext());
  const auto shortFile = Bytes({2, 0});
  EXPECT_THROW(TSubAccountFileReader{shortFile}, EReadError);
}

}  // namespace
}  // namespace velmar::test

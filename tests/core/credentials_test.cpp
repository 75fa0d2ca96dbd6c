#include <gtest/gtest.h>

#include "core/data_protection.h"
#include "core/password_hash.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

class DataProtection : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  const TBytes m_Entropy = NewRandomEntropy();
  TBytes m_Data;
  std::string m_strText = "stale";
};

TEST_F(DataProtection, OneTextProtectsToDifferentBytesThatBothUnprotect) {
  TBytes second;
  ASSERT_TRUE(ProtectText("senha ç", m_Data, m_Entropy));
  ASSERT_TRUE(ProtectText("senha ç", second, m_Entropy));
  EXPECT_NE(m_Data, second);
  for (const TBytes& data : {m_Data, second}) {
    EXPECT_TRUE(UnprotectText(m_strText, data, m_Entropy));
    EXPECT_EQ(m_strText, "senha ç");
  }
  const TBytes padded = OpenSecret(m_Data, m_Entropy);
  EXPECT_EQ(padded.size(), 89u + 8 + 90);
  EXPECT_EQ(AsChars(padded).substr(89, 8), "senha ç");
}

TEST_F(DataProtection, AWrongEntropyFailsAndGivesAnEmptyText) {
  ASSERT_TRUE(ProtectText("secret", m_Data, m_Entropy));
  EXPECT_FALSE(UnprotectText(m_strText, m_Data, NewRandomEntropy()));
  EXPECT_EQ(m_strText, "");
  EXPECT_TRUE(
      m_Log.Contains("SecurityUtilsU.UnprotectData: CryptUnprotectData falhou | LastError=0x0000000D "
                     "EntropyLen=16"));
}

TEST_F(DataProtection, NothingProtectsToNothing) {
  m_Data = {1, 2};
  EXPECT_TRUE(ProtectText("", m_Data));
  EXPECT_TRUE(m_Data.empty());
  EXPECT_TRUE(UnprotectText(m_strText, m_Data));
  EXPECT_EQ(m_strText, "");
}

TEST_F(DataProtection, AFailedProtectionLeavesNoPlainBytesToStore) {
  ReplaceFile(m_Folder.Path("protection.key"), "damaged");
  m_Data = ToBytes("secret");
  EXPECT_FALSE(ProtectData(m_Data));
  EXPECT_TRUE(m_Data.empty());
  EXPECT_FALSE(ProtectText("secret", m_Data));
  EXPECT_TRUE(m_Data.empty());
  EXPECT_EQ(m_Log.Count("SecurityUtilsU.ProtectData: CryptProtectData falhou"), 2);
}

using DataProtectionDeathTest = DataProtection;

TEST_F(DataProtectionDeathTest, AnotherRunWithTheSameFolderCanUnprotect) {
  const auto earlierRun = [&] {
    ProtectText("secret", m_Data);
    ReplaceFile(m_Folder.Path("stored"), m_Data);
    std::_Exit(0);
  };
  ASSERT_EXIT(earlierRun(), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(UnprotectText(m_strText, ReadFileBytes(m_Folder.Path("stored"))));
  EXPECT_EQ(m_strText, "secret");
}

TEST(PasswordHash, EachTypeHasItsDigestAndLetterCase) {
  const std::tuple<int, std::string, std::string> cases[] = {
      {0, "PlainText", "abc"},
      {1, "SHA1Upper", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {129, "129", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {2, "SHA512",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {4, "Vosk", "9bdc016a"},
      {5, "SHA256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {6, "6", "a9993e364706816aba3e25717850c26c9cd0d89d"}};
  for (const auto& [code, name, hash] : cases) {
    EXPECT_EQ(PasswordHashTypeToStr(static_cast<TPasswordHashType>(code)), name);
    EXPECT_EQ(HashTextByType(static_cast<TPasswordHashType>(code), "abc"), hash);
  }
  EXPECT_THROW(HashTextByType(TPasswordHashType::phtMaster, "abc"), ENotSupportedException);
  EXPECT_THROW(HashTextByType(static_cast<TPasswordHashType>(7), "abc"), ENotSupportedException);
}

TEST(PasswordHash, TheSaltedHashRunsOverUtf16Units) {
  EXPECT_EQ(SaltedTextHash(""), "1dc14c0c");
  EXPECT_EQ(SaltedTextHash("ç\U0001F600"), "e2e70c42");
}

}  // namespace
}  // namespace velmar

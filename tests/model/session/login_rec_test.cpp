/*
 * Checks that a login record keeps its secrets readable to its owner, comparable, sendable and out
 * of the log. A TEncryptedString can be read back only while the data folder it was written under
 * is the current one, so the fixture sets one up for each test. TLoginRec builds on it: the login
 * type selects which token is read, and the password hash is derived from the plain text that the
 * record holds.
 */
#include "model/session/login_rec.h"

#include <gmock/gmock.h>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "platform/text.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using enum TLoginTokenType;
using enum TPasswordHashType;

// googletest builds a new fixture for each test, so the data folder exists before a test's first
// TEncryptedString and outlasts the ones it holds as locals.
class Credentials : public testing::Test {
  TTempDataFolder m_Folder;
};

TEST_F(Credentials, EqualTextsCompareEqualThoughTheirBytesDiffer) {
  const TEncryptedString first("correct horse");
  const TEncryptedString second("correct horse");

  EXPECT_TRUE(first.Equals(second));
  EXPECT_NE(AsChars(first.ProtectedData()), AsChars(second.ProtectedData()));
  EXPECT_FALSE(ContainsStr(AsChars(first.ProtectedData()), "horse"));
  EXPECT_EQ(first.GetText(), "correct horse");
  EXPECT_NE(first, TEncryptedString("correct house"));
  EXPECT_EQ(TEncryptedString(), TEncryptedString(""));
}

TEST_F(Credentials, ACopyOutlivesItsSource) {
  TEncryptedString copy("old");
  {
    TEncryptedString source("açaí 😀");
    copy = source;
    source.SetText("");
    EXPECT_TRUE(source.IsEmpty());
  }
  EXPECT_EQ(copy.GetText(), "açaí 😀");
  // The length counts UTF-16 units: five for the letters and the space, two for the emoji. In
  // UTF-8 the same text takes eleven bytes.
  EXPECT_EQ(copy.TextLength(), 7);
}

TEST_F(Credentials, AValueOfAnotherDataFolderReadsAsEmptyAndIsReported) {
  const TEncryptedString secret("abc");
  // From here on this is the current data folder. TryGetText tells the failed decryption from an
  // empty text; GetText returns an empty text for both.
  const TTempDataFolder elsewhere;
  const TLogCapture log;

  EXPECT_EQ(secret.TryGetText(), std::nullopt);
  EXPECT_EQ(secret.GetText(), "");
  EXPECT_TRUE(log.Contains("TEncryptedString.GetText: falha ao descriptografar | DataLen=")) << log.Text();
}

TEST_F(Credentials, TravelAsAnsiBehindAWord) {
  TByteWriter out;
  TEncryptedString().WriteBuffer2(out);
  TEncryptedString("a€").WriteBuffer2(out);
  const auto bytes = out.Take();
  // A 16-bit length, low byte first, precedes one byte per character: the empty text is 0 0, and
  // the euro sign is 0x80 in Windows-1252.
  EXPECT_THAT(bytes, ElementsAre(0, 0, 2, 0, 'a', 0x80));

  TByteReader in(bytes);
  in.Skip(2);
  TEncryptedString read;
  read.ReadBuffer2(in);
  EXPECT_EQ(read.GetText(), "a€");
  EXPECT_TRUE(in.AtEnd());
}

TEST_F(Credentials, TheLoginTypeChoosesTheToken) {
  TLoginRec login;
  EXPECT_EQ(Ord(login.LoginType), 255);
  login.SetToken(lttSocialToken, "social");
  EXPECT_EQ(login.GetToken(), "social");

  const auto before = login;
  login.SetToken(lttJWTToken, "jwt");
  EXPECT_EQ(Ord(login.LoginType), 111);
  EXPECT_EQ(login.GetToken(), "jwt");
  EXPECT_FALSE(login.TokenEquals(before));
  EXPECT_THROW(login.SetToken(TLoginTokenType{3}, "x"), ERangeError);
}

TEST_F(Credentials, OnlyGoogleTokensExpire) {
  test::TTestClock clock(EncodeDate(2024, 5, 2));
  TLoginRec login{.LoginType = TLoginType::nltGoogleToken, .dtExpiration = EncodeDate(2024, 5, 2)};
  // The moment of expiration itself is still valid.
  EXPECT_FALSE(login.IsTokenExpired());
  clock.Advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(login.IsTokenExpired());
  login.SetLoginType(TLoginType::nltJWTToken);
  EXPECT_FALSE(login.IsTokenExpired());
}

TEST_F(Credentials, ThePasswordIsHashedAgainOnlyWhenThatIsPossible) {
  TLoginRec login;
  EXPECT_FALSE(login.ChangeHashType(phtSHA1));  // no plain password
  login.PlainTextPassword.SetText("abc");
  for (const auto type : {phtMaster, phtSHA1Upper, TPasswordHashType{7}}) EXPECT_FALSE(login.ChangeHashType(type));

  EXPECT_TRUE(login.ChangeHashType(phtSHA1));
  EXPECT_EQ(login.HashedPassword.GetText(), "a9d6c8324dd7c13bf798e82164c14c0bfe27f39f");

  const TEncryptedString salt("salt");
  // The type stays the same, but adding a salt counts as a change; asking again for the same type
  // and salt is refused.
  EXPECT_TRUE(login.ChangeHashType(phtSHA1, &salt));
  EXPECT_FALSE(login.ChangeHashType(phtSHA1, &salt));
  EXPECT_EQ(TLoginRec(login).PasswordHashParam.GetText(), "salt");
}

TEST_F(Credentials, TheLogTextShowsOnlyLengths) {
  // All the secrets start with the same word, so one search finds a leak of any of them.
  TLoginRec login{.str2FAPin = "secret"};
  login.strLogin.SetText("secret@x.com");
  login.HashedPassword.SetText("secret12");
  login.SetToken(lttJWTToken, "secret-jwt");

  const auto text = login.ToString();
  EXPECT_THAT(text, Not(HasSubstr("secret")));
  EXPECT_THAT(text, testing::StartsWith(" LoginType=JWT Token UserLen=12 SSOTokenLen=0 SAMLTokenLen=0 Expiration="));
  EXPECT_THAT(text, testing::EndsWith(" Pin2FALen=6 Pin2FAResend=False PasswordLen=8 PasswordType=1"
                                      " PasswordParamLen=0 JWTTokenLen=10 SocialTokenLen=0"));
}

}  // namespace
}  // namespace velmar

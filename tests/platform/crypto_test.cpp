#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/files.h"
#include "platform/md5.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum THashAlgorithm;

TEST(Digests, GiveThePublishedValues) {
  const std::pair<THashAlgorithm, std::string_view> starts[] = {{haMD5, "900150983cd24fb0d6963f7d28e17f72"},
                                                                {haSHA1, "a9993e364706816aba3e25717850c26c"},
                                                                {haSHA256, "ba7816bf8f01cfea414140de5dae2223"},
                                                                {haSHA384, "cb00753f45a35e8bb5a03d699ac65007"},
                                                                {haSHA512, "ddaf35a193617abacc417349ae204131"}};
  for (const auto& [algorithm, start] : starts) EXPECT_EQ(HexDigest(algorithm, "abc").substr(0, 32), start);
  EXPECT_EQ(BytesToHex(Hmac(haSHA256, AsBytes("Jefe"), AsBytes("what do ya want for nothing?"))),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  EXPECT_EQ(BytesToHex(Hmac(haMD5, {}, {})), "74E6F7298A9C2D168935F58C001BAD88");
}

// The one-call digest, both through the processor's instructions (where this machine has them) and the portable
// way: the published values, one of which needs a second block for its length, and every length around the block's
// edges against the general digest.
TEST(Digests, TheOneCallSha256GivesThePublishedValues) {
  const std::pair<std::string_view, std::string_view> published[] = {
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"}};
  for (const auto digest : {&Sha256, &Sha256WithoutShaInstructions}) {
    for (const auto& [text, expected] : published) EXPECT_EQ(BytesToHex(digest(AsBytes(text))), expected) << text;

    std::string text;
    for (int size = 0; size <= 200; ++size) {
      EXPECT_EQ(BytesToHex(digest(AsBytes(text))), BytesToHex(Digest(haSHA256, text))) << size;
      text += static_cast<char>(size * 37 + 11);
    }
  }
}

// The one-call MD5: the published values, and every length around the block's edges against the general digest.
TEST(Digests, TheOneCallMd5GivesThePublishedValues) {
  const std::pair<std::string_view, std::string_view> published[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"}};
  for (const auto& [text, expected] : published) EXPECT_EQ(BytesToHex(Md5(AsBytes(text))), expected) << text;

  std::string text;
  for (int size = 0; size <= 200; ++size) {
    EXPECT_EQ(BytesToHex(Md5(AsBytes(text))), BytesToHex(Digest(haMD5, text))) << size;
    text += static_cast<char>(size * 37 + 11);
  }
}

// Eight words side by side, both through the processor's instructions (where this machine has them) and the portable
// way: each lane's head is that of its own digest, whatever stands in the other lanes.
TEST(Digests, TheHeadsOfEightWordsAreThoseOfTheirOwnDigests) {
  for (const auto heads : {&Sha256HeadsOfWords, &Sha256HeadsOfWordsWithoutShaInstructions}) {
    // The digest of the eight bytes 01 to 08, worked apart: 66840dda154e8a11.
    EXPECT_EQ(heads({0x0807'0605'0403'0201U})[0], 0xda0d'8466U);
    std::mt19937_64 random(5);
    for (int round = 0; round < 200; ++round) {
      std::array<std::uint64_t, 8> words;
      for (std::uint64_t& word : words) word = round == 0 ? 0 : round == 1 ? ~std::uint64_t{0} : random();
      const std::array<std::uint32_t, 8> made = heads(words);
      for (std::size_t lane = 0; lane < words.size(); ++lane) {
        const TBytes digest = Digest(haSHA256, TByteSpan(RecordBytes(words[lane])));
        const std::uint32_t expected = digest[0] | digest[1] << 8 | digest[2] << 16 | std::uint32_t{digest[3]} << 24;
        ASSERT_EQ(made[lane], expected) << round << " " << lane;
      }
    }
  }
}

// The first few of eight words, made one by one or together: each head is that of its own digest.
TEST(Digests, TheHeadsOfTheFirstWordsAreThoseOfTheirOwnDigests) {
  std::mt19937_64 random(9);
  std::array<std::uint64_t, 8> words;
  for (std::uint64_t& word : words) word = random();
  for (std::size_t count = 1; count <= words.size(); ++count) {
    const std::array<std::uint32_t, 8> made = Sha256HeadsOfFirstWords(words, count);
    for (std::size_t lane = 0; lane < count; ++lane) {
      const TBytes digest = Digest(haSHA256, TByteSpan(RecordBytes(words[lane])));
      const std::uint32_t expected = digest[0] | digest[1] << 8 | digest[2] << 16 | std::uint32_t{digest[3]} << 24;
      EXPECT_EQ(made[lane], expected) << count << " " << lane;
    }
  }
}

TEST(Digests, AHasherTakesPiecesAndCanBeUsedAgain) {
  THasher hasher(haMD5);
  hasher.Update("a");
  hasher.Update("bc");
  EXPECT_EQ(BytesToHex(hasher.Finish()), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(BytesToHex(hasher.Finish()), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Secrets, OpenOnlyUntouchedAndWithTheirEntropyAndKey) {
  const TTempDataFolder folder;
  const TBytes sealed = SealSecret(AsBytes("secret"), AsBytes("entropy"));
  EXPECT_EQ(AsChars(OpenSecret(sealed, AsBytes("entropy"))), "secret");
  EXPECT_NE(SealSecret(AsBytes("secret"), AsBytes("entropy")), sealed);
  EXPECT_EQ(std::filesystem::status(folder.Path("protection.key")).permissions(), std::filesystem::perms(0600));

  EXPECT_THROW(OpenSecret(sealed, {}), ECryptoError);
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    TBytes changed = sealed;
    changed[i] ^= 1;
    EXPECT_THROW(OpenSecret(changed, AsBytes("entropy")), ECryptoError);
    EXPECT_THROW(OpenSecret(TByteSpan(sealed).first(i), AsBytes("entropy")), ECryptoError);
  }

  const TTempDataFolder otherFolder;
  SealSecret({}, {});
  EXPECT_THROW(OpenSecret(sealed, AsBytes("entropy")), ECryptoError);
}

TEST(Secrets, ADamagedKeyIsNotReplaced) {
  const TTempDataFolder folder;
  ReplaceFile(folder.Path("protection.key"), "short");
  EXPECT_THROW(SealSecret(AsBytes("secret"), {}), ECryptoError);
  EXPECT_EQ(ReadFileText(folder.Path("protection.key")), "short");
}

}  // namespace
}  // namespace velmar

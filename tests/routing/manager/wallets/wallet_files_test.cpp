/*
 * Builds wallet files byte by byte and checks what the reader makes of them, for several layout
 * versions. A builder collects the fields in file order, and the bytes then go either to the
 * reader of a single record, with the version given by the test, or to the reader of a whole file,
 * which takes count and version from the head. From version 2 on, the failed records shown here
 * are logged and give no result, while versions 0 and 1 throw and leave the logging to the file
 * reader. A log capture has to exist before the reading whose lines it checks. One shared
 * version-12 record serves several tests, so a change to its values reaches all of them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_writer.h"
#include "core/sectioned_binary.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

// The bytes of the wallet files, written by hand as the file layout gives them.
class TFileBytes {
 public:
  TFileBytes& Byte(std::uint8_t value) { return Put(value); }
  TFileBytes& Bool(bool value) { return Put(static_cast<std::uint8_t>(value ? 1 : 0)); }
  // The width is part of the layout: wallet ids take four bytes in versions 0 to 2 and eight in
  // version 12. Choosing the wrong method shifts every field behind it.
  TFileBytes& Int32(std::int32_t value) { return Put(value); }
  TFileBytes& Int64(std::int64_t value) { return Put(value); }
  TFileBytes& Double(double value) { return Put(value); }
  // An ASCII text as UTF-16LE behind its byte count (under 128 here, so one byte).
  TFileBytes& Str(std::string_view text) {
    // The prefix counts bytes, not characters: "Swing" has 5 characters and gives 10. The longest
    // text that fits is 63 characters, since 64 would give 128 and need a second length byte. An
    // empty text is a single 0.
    m_Bytes.push_back(static_cast<std::uint8_t>(2 * text.size()));
    for (const char c : text) {
      m_Bytes.push_back(static_cast<std::uint8_t>(c));
      m_Bytes.push_back(0);
    }
    return *this;
  }
  // Takes bytes as they are, for lengths that Str could not produce, such as one longer than the
  // text behind it.
  TFileBytes& Raw(std::initializer_list<std::uint8_t> bytes) {
    m_Bytes.insert(m_Bytes.end(), bytes);
    return *this;
  }
  // The reference points into the builder, which must stay alive while it is used.
  const TBytes& Bytes() const { return m_Bytes; }

 private:
  // Appends the value's memory as it stands, so the type decides the size and the machine decides
  // the byte order. The expected files hold on a little-endian machine.
  template <class T>
  TFileBytes& Put(T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    m_Bytes.insert(m_Bytes.end(), p, p + sizeof value);
    return *this;
  }
  TBytes m_Bytes;
};

// Reads one record without the head of a file, so the version comes from the caller and need not
// match the layout written. Some tests use that to read the same bytes under another version.
std::optional<TNewWallet> Read(const TFileBytes& bytes, std::uint8_t version) {
  TSectionedBinaryReader in(bytes.Bytes());
  return TWalletFile::ReadWalletRecord(in, version);
}

// Fields 1 to 61 of a version-12 record, each with a value of its own.
void WriteVersion12(TFileBytes& b, std::int64_t nWalletID, std::int32_t nChatID = 77) {
  // The order of the calls is the layout. Nothing in the record names a field, so a value added or
  // left out here moves all the later ones.
  b.Int64(5).Int64(nWalletID).Str("Swing").Str("Trend").Byte(2).Int64(900).Int32(3).Str("ACC").Str("SUB");
  b.Double(1000).Double(10).Double(20).Double(30).Double(0.25).Double(0.75);
  b.Bool(true).Bool(false).Bool(true).Bool(false).Bool(true).Bool(true);
  b.Int32(nChatID).Int32(-2).Double(49.9).Int32(12).Double(5000).Double(100).Double(1.5).Double(0.5).Str("Desc");
  // Two class lists, the second with a futures asset first and a spot one after it, and an empty third.
  b.Int32(3);
  // A list is its item count followed by the items, each a byte, a ticker and another byte.
  b.Int32(1).Byte(1).Str("PETR4").Byte(0);
  b.Int32(2).Byte(2).Str("WINZ").Byte(1).Byte(1).Str("VALE3").Byte(0);
  b.Int32(0);
  // The count 2 comes first, then the broker ids 3 and 8.
  b.Int32(2).Int32(3).Int32(8);
  b.Int64(41).Int64(42).Int32(43).Str("SIG").Str("SIGSUB");
  // The status byte 1 reads back as paused and the 4 as the currency. The six numbers end with the
  // monthly drawdown of -5 and the multiplier of 2.
  b.Byte(1).Byte(4).Double(-1).Double(-2).Double(3).Double(-4).Double(-5).Double(2);
  b.Byte(2).Double(0.1).Int32(6).Byte(1).Double(0.2).Int32(7).Bool(true).Bool(false);
  // The last fields depend on the version: the spread value 9 is read from version 10 on, the loss
  // limit of -300 from version 11 and the asset groups below from version 12.
  b.Bool(true).Str("Holder").Bool(false).Bool(true).Byte(1).Int32(9).Double(-300);
  b.Int32(2).Byte(5).Byte(0);
}

TEST(WalletFilesTest, AVersion12RecordFillsEveryField) {
  TFileBytes bytes;
  WriteVersion12(bytes, 1234);
  const std::optional<TNewWallet> read = Read(bytes, 12);
  // Stops the test when there is no record, since the next line dereferences the result.
  ASSERT_TRUE(read);
  const TNewWallet& w = *read;
  EXPECT_EQ(w.nInstanceID, 5);
  EXPECT_EQ(w.nWalletID, 1234);
  EXPECT_EQ(w.strWalletName, "Swing");
  EXPECT_EQ(w.strStrategyName, "Trend");
  EXPECT_EQ(w.wtWallet, TWalletType::wtSignalFollower);
  EXPECT_EQ(w.nUserID, 900);
  EXPECT_EQ(w.nBrokerID, 3);
  EXPECT_EQ(w.strSubAccountID, "SUB");
  EXPECT_EQ(w.dMarginOptions, 30);
  EXPECT_EQ(w.dtEndOperation, 0.75);
  EXPECT_TRUE(w.bAllowOptions);
  EXPECT_FALSE(w.bAllowOptionSell);
  EXPECT_EQ(w.nChatAdminID, -2);
  EXPECT_EQ(w.dTotalInvertedFollowersMultp, 0.5);
  EXPECT_EQ(w.strWalletDescription, "Desc");
  ASSERT_TRUE(w.dctAssets);
  // Three lists were written but two are kept: the empty one has no first item to take a class
  // from.
  ASSERT_EQ(w.dctAssets->size(), 2U);
  EXPECT_EQ(w.dctAssets->at(TAssetClassType::actSpot).front().strTicker, "PETR4");
  // Filed under the class of its first item, the spot asset after it included.
  ASSERT_EQ(w.dctAssets->at(TAssetClassType::actFutures).size(), 2U);
  EXPECT_EQ(w.dctAssets->at(TAssetClassType::actFutures)[1].strTicker, "VALE3");
  EXPECT_EQ(w.lstAllowedBrokers, (std::vector<std::int32_t>{3, 8}));
  EXPECT_EQ(w.nSignalUserID, 41);
  EXPECT_EQ(w.nSignalWalletID, 42);
  EXPECT_EQ(w.nSignalBrokerID, 43);
  EXPECT_EQ(w.strSignalSubAccountID, "SIGSUB");
  EXPECT_EQ(w.wssStatus, TWalletRunStatus::wssPaused);
  EXPECT_EQ(w.pcCurrency, 4);
  EXPECT_EQ(w.dMonthlyDrawdown, -5);
  EXPECT_EQ(w.dMultiplier, 2);
  EXPECT_EQ(w.cosEntryStrategy, TCopyOrderStrategy::cosLimit);
  EXPECT_EQ(w.nOutSpreadTimer, 7);
  EXPECT_TRUE(w.bCopyWhenFollow);
  EXPECT_TRUE(w.bPlayOnFollow);
  EXPECT_EQ(w.strTitular, "Holder");
  EXPECT_FALSE(w.bFromThisLicense);
  EXPECT_TRUE(w.bMaxSpreadEnabled);
  EXPECT_EQ(w.tstTickSpreadType, TTickSpreadType::tstTick);
  EXPECT_EQ(w.nMaxSpreadValue, 9);
  EXPECT_EQ(w.dTotalLossLimit, -300);
  EXPECT_EQ(w.lstAssetGroups, (std::vector<TBrivantoType>{static_cast<TBrivantoType>(5), TBrivantoType::btFutures}));
  // The record carries neither this field nor the next; both show the value of a cleared wallet.
  EXPECT_EQ(w.nMessageID, 0);
  EXPECT_FALSE(w.bDelete);
}

TEST(WalletFilesTest, AChatIdAboveTheInt32RangeComesBackNegative) {
  TFileBytes bytes;
  // What the writer stores of 2,147,483,648: its low 32 bits.
  WriteVersion12(bytes, 1, static_cast<std::int32_t>(0x80000000U));
  const std::optional<TNewWallet> read = Read(bytes, 12);
  ASSERT_TRUE(read);
  // The bit pattern 0x80000000 is -2,147,483,648 as a signed 32-bit number and is widened with
  // that sign. The original 2,147,483,648 cannot be recovered, while ids up to 2,147,483,647
  // survive.
  EXPECT_EQ(read->nChatID, -2147483648LL);
}

TEST(WalletFilesTest, AVersion0RecordKeepsTheClearedValuesOfWhatItLacks) {
  TFileBytes bytes;
  // This layout starts with a four-byte wallet id, has no instance id and holds the user id as
  // decimal text.
  bytes.Int32(-7).Str("Old").Byte(0).Str("").Int32(3).Str("ACC").Str("").Double(100).Double(200).Double(300);
  bytes.Double(1.5).Double(0.25).Double(0.5).Bool(true).Double(0.1).Int32(4).Int64(11).Int64(22);
  const std::optional<TNewWallet> read = Read(bytes, 0);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->nWalletID, -7);  // widened with its sign
  EXPECT_EQ(read->nUserID, 0);     // an empty decimal text
  EXPECT_EQ(read->dStopEscudo, 1.5);
  EXPECT_EQ(read->nQtdBMFFull, 22);
  EXPECT_EQ(read->nInstanceID, -1);
  EXPECT_EQ(read->wssStatus, TWalletRunStatus::wssNone);
  EXPECT_TRUE(read->bFromThisLicense);
  EXPECT_EQ(read->dTotalLossLimit, -1.0);
  // Version 0 has no class lists, so none are made, whereas version 2 makes the container even
  // when it is empty.
  EXPECT_FALSE(read->dctAssets);
}

TEST(WalletFilesTest, AVersion1RecordFillsItsFields) {
  TFileBytes bytes;
  // User and signal user are texts here, "900" and "41", but the two wallet ids are four-byte
  // numbers. The status byte follows the signal wallet directly, unlike in version 12.
  bytes.Int32(31).Str("One").Byte(2).Str("900").Int32(3).Str("ACC").Str("SUB").Str("41").Int32(42).Byte(1);
  bytes.Bool(true).Bool(false).Int32(-3).Double(49.5).Int32(12).Double(5000).Double(100).Str("Desc").Byte(4);
  bytes.Double(-1).Double(-2).Double(3).Double(-4).Double(-5).Double(2);
  bytes.Byte(2).Double(0.1).Int32(6).Byte(2).Double(0.2).Int32(7).Bool(true).Bool(true);
  const std::optional<TNewWallet> read = Read(bytes, 1);
  ASSERT_TRUE(read);
  const TNewWallet& w = *read;
  EXPECT_EQ(
      std::tuple(w.nWalletID, w.strWalletName, w.wtWallet, w.nUserID, w.nBrokerID, w.strAccountID, w.strSubAccountID),
      std::tuple(31, "One", TWalletType::wtSignalFollower, 900, 3, "ACC", "SUB"));
  EXPECT_EQ(
      std::tuple(w.nSignalUserID, w.nSignalWalletID, w.wssStatus, w.bVisible, w.bEnabled, w.nChatID, w.dCostToFollow,
                 w.nMaxFollowers, w.dRecommendedFinancial, w.dMinimumFinancial, w.strWalletDescription, w.pcCurrency),
      std::tuple(41, 42, TWalletRunStatus::wssPaused, true, false, -3, 49.5, 12, 5000.0, 100.0, "Desc", 4));
  EXPECT_EQ(std::tuple(w.dDailyLossLimit, w.dMonthlyLossLimit, w.dDailyGainLimit, w.dDailyDrawdown, w.dMonthlyDrawdown,
                       w.dMultiplier),
            std::tuple(-1.0, -2.0, 3.0, -4.0, -5.0, 2.0));
  EXPECT_EQ(std::tuple(w.cosEntryStrategy, w.dEntrySpread, w.nEntrySpreadTimer, w.cosOutStrategy, w.dOutSpread,
                       w.nOutSpreadTimer, w.bCopyWhenFollow, w.bFollowInverted),
            std::tuple(TCopyOrderStrategy::cosLimit, 0.1, 6, TCopyOrderStrategy::cosLimit, 0.2, 7, true, true));
  // What version 1 lacks keeps its cleared value.
  EXPECT_EQ(std::tuple(w.nInstanceID, w.nSignalBrokerID, w.nMessageID, w.bDelete), std::tuple(-1, -1, 0, false));
}

// In versions 0 and 1 a broken record ends the whole reading with one error line; the wallets before it stay.
TEST(WalletFilesTest, ABrokenVersion0RecordEndsTheReadingAndKeepsTheWalletsBeforeIt) {
  TLogCapture log;
  // Writes a complete version 0 record in which only the wallet id and the user text vary, so the
  // text is the one thing that can break it.
  const auto record = [](TFileBytes& b, std::int32_t nWalletID, std::string_view strUserID) {
    b.Int32(nWalletID).Str("Old").Byte(0).Str(strUserID).Int32(3).Str("ACC").Str("").Double(100).Double(200);
    b.Double(300).Double(1.5).Double(0.25).Double(0.5).Bool(true).Double(0.1).Int32(4).Int64(11).Int64(22);
  };
  TFileBytes file;
  file.Int32(3).Byte(0);
  record(file, 5, "12");
  record(file, 6, "12x");  // not a number
  record(file, 7, "13");
  const std::vector<TNewWallet> wallets = TWalletFile::ReadPositionFile(file.Bytes());
  // Wallet 7 is well formed but never reached, because the reading ends at wallet 6.
  ASSERT_EQ(wallets.size(), 1u);
  EXPECT_EQ(wallets[0].nWalletID, 5);
  EXPECT_EQ(wallets[0].nUserID, 12);
  EXPECT_EQ(log.Count("TWalletManager.LoadFromFile : "), 2) << log.Text();  // the head, then the error
}

TEST(WalletFilesTest, Version2ReadsDecimalTextsAndNarrowIds) {
  TFileBytes bytes;
  // The instance id already has eight bytes while the wallet id still has four, so -5 must be
  // widened with its sign.
  bytes.Int64(-1).Int32(-5).Str("W").Byte(4).Str("").Int32(3).Str("ACC").Str("");
  for (int i = 0; i < 6; ++i) bytes.Double(i);
  for (int i = 0; i < 6; ++i) bytes.Bool(false);
  bytes.Int32(1).Double(0).Int32(0).Double(0).Double(0).Str("");
  bytes.Int32(0).Int32(0);                     // no class lists, no brokers
  bytes.Str("123").Int32(-9).Byte(0).Byte(1);  // signal user as text, signal wallet narrow
  for (int i = 0; i < 6; ++i) bytes.Double(0);
  bytes.Byte(1).Double(0).Int32(0).Byte(1).Double(0).Int32(0).Bool(false).Bool(true);
  const std::optional<TNewWallet> read = Read(bytes, 2);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->nWalletID, -5);
  EXPECT_EQ(read->nUserID, 0);
  EXPECT_EQ(read->nSignalUserID, 123);
  EXPECT_EQ(read->nSignalWalletID, -9);
  EXPECT_TRUE(read->bFollowInverted);
  // Made even when empty.
  ASSERT_TRUE(read->dctAssets);
  EXPECT_TRUE(read->dctAssets->empty());
  // The record ends with the inverted flag, so this later field keeps its cleared value.
  EXPECT_FALSE(read->bPlayOnFollow);
}

TEST(WalletFilesTest, AFailedRecordOfALaterVersionIsLoggedAndGivesNoRecord) {
  TLogCapture log;
  TFileBytes bytes;
  // Each 0x80 means that another group of seven bits follows. A 32-bit length needs at most five
  // groups, so the sixth is refused before any text is read.
  bytes.Int64(5).Int64(1).Raw({0x80, 0x80, 0x80, 0x80, 0x80, 0x01});  // a length of six groups
  EXPECT_FALSE(Read(bytes, 9));
  EXPECT_TRUE(log.Contains("TWalletManager.LoadFromFileV9 : Exception=Invalid 7 bit integer stream encoding"))
      << log.Text();
  TFileBytes cut;
  // The length promises 10 bytes, five characters, but only two bytes follow.
  cut.Int64(5).Int64(1).Raw({10, 'A', 0});
  EXPECT_FALSE(Read(cut, 12));
  EXPECT_TRUE(log.Contains("TWalletManager.LoadFromFileV12 : Exception=Attempt to read past end of stream"))
      << log.Text();
}

TEST(WalletFilesTest, AFailedRecordOfVersion0Or1Throws) {
  TFileBytes bytes;
  // The record breaks at the user text, which is not a number.
  bytes.Int32(1).Str("W").Byte(0).Str("12x");
  EXPECT_ANY_THROW(Read(bytes, 0));
  // Four bytes are enough for the wallet id, and the data ends where the name should start.
  EXPECT_ANY_THROW(Read(TFileBytes().Int32(1), 1));
}

// The whole file: the count and the version, then the records. Reading stops at the first record that fails, with one
// error line, and keeps those before it but a wallet of id 0.
TEST(WalletFilesTest, APositionFileKeepsTheWalletsBeforeTheFirstBrokenRecord) {
  TLogCapture log;
  TFileBytes file;
  // The head announces four records although three are written. The broken third one ends the
  // reading before the count matters.
  file.Int32(4).Byte(12);
  // A complete record of id 0 is left out of the result but does not end the reading, so wallet 77
  // behind it is still found.
  WriteVersion12(file, 0);
  WriteVersion12(file, 77);
  file.Int64(5).Int64(78).Raw({10, 'A', 0});
  const std::vector<TNewWallet> wallets = TWalletFile::ReadPositionFile(file.Bytes());
  ASSERT_EQ(wallets.size(), 1u);
  EXPECT_EQ(wallets[0].nWalletID, 77);
  EXPECT_EQ(log.Count("TWalletManager.LoadFromFileV12 : Exception="), 1) << log.Text();
  EXPECT_TRUE(log.Contains("TWalletManager.LoadFromFile : nCount=4 nVersion=12")) << log.Text();
}

// Versions 10 and 11 end before the fields that the next version adds; those keep their cleared values.
TEST(WalletFilesTest, Versions10And11EndBeforeTheirSuccessorsFields) {
  TFileBytes bytes;
  WriteVersion12(bytes, 1);
  const struct {
    std::uint8_t nVersion;
    std::int32_t nMaxSpreadValue;
    double dTotalLossLimit;
  } cases[] = {{9, -1, -1.0}, {10, 9, -1.0}, {11, 9, -300.0}};
  for (const auto& c : cases) {
    // All three versions get the full version-12 bytes. What is left unread behind the record is
    // no error.
    const std::optional<TNewWallet> read = Read(bytes, c.nVersion);
    // The plus turns the one-byte version into an int, which prints as a number rather than as a
    // character.
    ASSERT_TRUE(read) << +c.nVersion;
    EXPECT_EQ(std::tuple(read->nMaxSpreadValue, read->dTotalLossLimit, read->lstAssetGroups.size()),
              std::tuple(c.nMaxSpreadValue, c.dTotalLossLimit, 0U))
        << +c.nVersion;
  }
}

TEST(WalletFilesTest, AVersionAbove12HasNoReader) {
  TFileBytes bytes;
  WriteVersion12(bytes, 1);
  // The bytes would be valid as version 12, but the reader does not fall back to the last layout
  // it knows. It returns no record and does not throw.
  EXPECT_FALSE(Read(bytes, 13));
}

}  // namespace
}  // namespace velmar

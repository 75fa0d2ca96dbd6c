// The order and trade files of an account, checked against bytes laid out by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/byte_writer.h"
#include "core/globals.h"
#include "core/sectioned_binary.h"
#include "platform/files.h"
#include "routing/accounts/account_order_files.h"
#include "routing/accounts/sub_account_file.h"
#include "support/test_clock.h"
#include "tests/routing/accounts/account_fixture.h"
#include "tests/routing/orders/order_record_fields.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

constexpr TDateTime c_dtToday = 46'020.5;  // noon of the server's day
constexpr TDateTime c_dtYesterday = c_dtToday - 1;

TBytes Bytes(std::initializer_list<int> values) {
  TBytes bytes;
  for (const int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

PositionTradeRec Trade(std::string clOrdID, std::int64_t qtd, bool transfer = false) {
  PositionTradeRec trade;
  trade.strAccID = "4321";
  trade.strClOrdID = std::move(clOrdID);
  trade.AssetID = {"PETR4", 'B'};
  trade.dtDate = c_dtToday;
  trade.nQtd = qtd;
  trade.dPrice = 10.5;
  trade.Side = TOrderSide::bosSell;
  trade.nWalletID = 7;
  trade.bIsTransfer = transfer;
  return trade;
}

class AccountFiles : public AccountFixture {
 protected:
  AccountFiles() {
    SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(c_dtToday), TTimeMarker::Create()));
  }
  ~AccountFiles() override { ResetRuntimeGlobals(); }

  // The section as the broker's file holds it, and a reader standing at its version field.
  static TBytes Section(TRoteamentoAccount& account) {
    TSectionedBinaryWriter writer;
    account.Files().SaveOrdersToStream(writer);
    return writer.Take();
  }
  static TByteReader AtVersion(const TBytes& section, std::string_view accountID) {
    TByteReader reader(section);
    reader.Skip(4 + 4 + 2 + accountID.size());
    return reader;
  }
  // Lays out a varied day of `count` orders by hand, loads it into the account and returns the section's body: all
  // that stands between its length and its checksum.
  static sandbox::TFields LoadVariedDay(TRoteamentoAccount& account, int count, std::string_view holder);

  TTestClock m_Clock{c_dtToday};
};

TEST_F(AccountFiles, AnAccountWithoutOrdersWritesItsSectionWithCountZeroAndItsChecksum) {
  const auto account = NewAccount("4321", TUserType::utOwner, {}, "Ana");
  EXPECT_EQ(Section(*account), Bytes({27, 0, 0,   0,              // length of what follows
                                      12, 0, 0,   0,              // broker
                                      4,  0, '4', '3', '2', '1',  // account
                                      3,  0, 0,   0,              // version
                                      3,  0, 'A', 'n', 'a',       // holder
                                      0,  0, 0,   0,              // orders
                                      0,  0, 0,   0}));           // checksum
}

// A section laid out by hand, with one order of today's record version, is read and written back byte for byte. The
// checksum is the order's, worked out by hand in the order record's own test; the stored one is not read back.
TEST_F(AccountFiles, AHandWrittenSectionWithAnOrderIsReadAndWrittenBackUnchanged) {
  using namespace order_record;
  const TFields body = TFields()
                           .I32(c_nBrokerID)
                           .Text16("4321")
                           .I32(3)  // version
                           .Text16("Ana")
                           .I32(1)  // orders
                           .Append(Version15Record())
                           .U32(5047);  // checksum
  const TBytes section = TFields().I32(static_cast<std::int32_t>(body.Size())).Append(body).Bytes();

  const auto account = NewAccount("4321", TUserType::utOwner, {}, "Maria");
  auto reader = AtVersion(section, "4321");
  account->Files().LoadOrdersFromStreamV2(reader);
  EXPECT_EQ(reader.Remaining(), 4u);  // the checksum
  ASSERT_EQ(account->OrdersToday().size(), 1u);
  EXPECT_EQ(account->OrdersToday()[0]->ClOrdID(), "C1");
  EXPECT_EQ(account->OrdersToday()[0]->Memo(), "memo");
  EXPECT_EQ(account->NomeTitular(), "Ana");
  EXPECT_EQ(account->Checksum(), 5047u);
  EXPECT_EQ(Section(*account), section);
}

// A day of many orders, whose section the writer sizes from its first records, is written back byte for byte as it
// was read, each record after the one before.
TEST_F(AccountFiles, ASectionOfManyOrdersIsWrittenBackUnchanged) {
  using namespace order_record;
  constexpr int count = 1'000;
  TFields body = TFields().I32(c_nBrokerID).Text16("4321").I32(3).Text16("Ana").I32(count);
  for (int i = 0; i < count; ++i) body.Append(Version15Record());
  const auto account = NewAccount("4321", TUserType::utOwner, {}, "Ana");
  const TBytes loaded = TFields().I32(static_cast<std::int32_t>(body.Size() + 4)).Append(body).U32(0).Bytes();
  auto reader = AtVersion(loaded, "4321");
  account->Files().LoadOrdersFromStreamV2(reader);
  ASSERT_EQ(account->OrdersToday().size(), static_cast<std::size_t>(count));

  const TBytes expected =
      TFields().I32(static_cast<std::int32_t>(body.Size() + 4)).Append(body).U32(account->Checksum()).Bytes();
  EXPECT_EQ(Section(*account), expected);
}

// The i-th order of a varied day, in today's record version: tickers of every length, texts short and long, ASCII and
// Windows-1252, empty or not, and none, one or several executions. Laid out by hand, field after field.
sandbox::TFields VariedRecord(int i) {
  using namespace order_record;
  const std::string n = std::to_string(i);
  const std::string ticker = i % 4 == 0 ? "WINFUT" + n + "ABCDEFGHIJKLMNOP" : "PETR" + n;
  const std::string message =
      i % 3 == 0 ? "" : (i % 3 == 1 ? "A\xE7\xE3o " + n : "Order accepted by the exchange " + n);
  sandbox::TFields fields;
  fields.U8(15)
      .Text16(ticker)
      .Text16(i % 2 == 0 ? "B" : "F")
      .U8(static_cast<std::uint8_t>(i % 3))
      .Text16(i % 5 == 0 ? "SUB" + n : "")
      .Text16("CL" + n)
      .Text16(i % 2 == 0 ? "" : "BROKER-ORDER-" + n + "-0123456789")
      .Text16(i % 7 == 0 ? "S" + n : "")
      .Double(10.25 + i)
      .I64(100 * (i + 1))
      .U8(static_cast<std::uint8_t>(i % 4))
      .Double(i % 4 == 2 ? 46'021.0 : 0)
      .U8(static_cast<std::uint8_t>(1 + i % 2))
      .U8(static_cast<std::uint8_t>(1 + i % 2))
      .U8(200)
      .Double(i * 0.5)
      .Double(i * 0.25)
      .Double(0)
      .Double(i % 6 == 0 ? 12.5 : 0)
      .Double(0)
      .U8(200)
      .U32(1002)
      .I64(i % 3 == 0 ? 0 : 100)
      .I64(i % 3 == 0 ? 100 * (i + 1) : 100 * i)
      .Double(10.0 + i / 8.0)
      .U8(static_cast<std::uint8_t>(i % 3 == 0 ? 2 : 0))
      .Text16(message)
      .Double(c_dtCreation + i / 86'400.0)
      .Double(c_dtUpdate + i / 86'400.0)
      .Double(i % 3 == 0 ? c_dtToday - 0.25 + i / 86'400.0 : 0)  // closed today, if at all
      .I64(1'000'000 + i)
      .I64(i % 11 == 0 ? -10'000 : 12'500 + i)
      .I64(i % 9 == 0 ? 50 : 0)
      .Double(c_dtUpdate)
      .U8(static_cast<std::uint8_t>(i % 2))
      .I64(i % 8 == 0 ? 40 + i : -1)
      .I64(i % 10)
      .U8(200)
      .U8(static_cast<std::uint8_t>(i % 13 == 0))
      .U8(static_cast<std::uint8_t>(i % 3))
      .I64(i % 5 == 0 ? 7'000 + i : -1)
      .I64(i % 6 - 1)  // the hedge id, -1 to 4
      .I64(900 + i)
      .U8(static_cast<std::uint8_t>(i % 4))
      .Text16(i % 17 == 0 ? "CROSS" + n : "")
      .Text16(i % 2 == 0 ? "Jos\xE9" : "sender-with-a-rather-long-name-" + n)
      .U8(static_cast<std::uint8_t>(i % 5));
  const int executions = i % 3;
  fields.I32(executions);
  for (int e = 0; e < executions; ++e) {
    fields.Double(c_dtUpdate + e / 1'440.0)
        .I64(10 * (e + 1))
        .Double(10.0 + e)
        .U8(static_cast<std::uint8_t>(e % 2))
        .Text16(e == 0 ? "E" + n : "EXECUTION-" + n + "-" + std::to_string(e) + "-ABCDEFGHIJ");
  }
  return fields.U8(static_cast<std::uint8_t>(i % 7)).Text16(i % 4 == 1 ? "" : (i % 4 == 3 ? "memo \xFC" : "m" + n));
}

sandbox::TFields AccountFiles::LoadVariedDay(TRoteamentoAccount& account, int count, std::string_view holder) {
  sandbox::TFields body = sandbox::TFields().I32(c_nBrokerID).Text16("4321").I32(3).Text16(holder).I32(count);
  for (int i = 0; i < count; ++i) body.Append(VariedRecord(i));
  const TBytes loaded = sandbox::TFields().I32(static_cast<std::int32_t>(body.Size() + 4)).Append(body).U32(0).Bytes();
  auto reader = AtVersion(loaded, account.AccountID());
  account.Files().LoadOrdersFromStreamV2(reader);
  return body;
}

// A whole day of varied orders, more than the writer samples to size the section, is written back byte for byte as it
// was laid out: the fast paths of short ASCII texts and the long way of the others write the same bytes.
TEST_F(AccountFiles, ADayOfVariedOrdersIsWrittenBackByteForByte) {
  constexpr int count = 700;
  const auto account = NewAccount("4321", TUserType::utOwner, {}, "Jo\xC3\xA3o");
  const sandbox::TFields body = LoadVariedDay(*account, count, "Jo\xE3o");
  ASSERT_EQ(account->OrdersToday().size(), static_cast<std::size_t>(count));

  const TBytes expected =
      sandbox::TFields().I32(static_cast<std::int32_t>(body.Size() + 4)).Append(body).U32(account->Checksum()).Bytes();
  const TBytes written = Section(*account);
  ASSERT_EQ(written.size(), expected.size());
  const auto mismatch = std::ranges::mismatch(written, expected);
  EXPECT_EQ(mismatch.in1 - written.begin(), std::ssize(written)) << "first differing byte";
}

// A day of so many orders that its records are built in runs on several threads comes out as the records laid out by
// hand one after the other. The runs end between orders of different sizes (a sixth of 5,003 falls after orders 833,
// 1,667, 2,501, 3,335 and 4,169), and the section's length counts the bytes of every run.
TEST_F(AccountFiles, ADaySplitIntoRunsIsWrittenAsItsRecordsOneAfterTheOther) {
  constexpr int count = 5'003;
  for (const int boundary : {833, 1'667, 2'501, 3'335, 4'169}) {
    ASSERT_NE(VariedRecord(boundary - 1).Size(), VariedRecord(boundary).Size()) << boundary;
  }
  const auto account = NewAccount("4321", TUserType::utOwner, {}, "Ana");
  const sandbox::TFields body = LoadVariedDay(*account, count, "Ana");
  ASSERT_EQ(account->OrdersToday().size(), static_cast<std::size_t>(count));

  TSectionedBinaryWriter writer;
  account->Files().SaveOrdersToStream(writer);
  writer.Int32(77);  // what follows the section stays behind it
  EXPECT_GT(writer.Pieces().size(), 2u) << "the day was not split";
  const TBytes expected = sandbox::TFields()
                              .I32(static_cast<std::int32_t>(body.Size() + 4))
                              .Append(body)
                              .U32(account->Checksum())
                              .I32(77)
                              .Bytes();
  const TBytes written = writer.Take();
  ASSERT_EQ(written.size(), expected.size());
  const auto mismatch = std::ranges::mismatch(written, expected);
  EXPECT_EQ(mismatch.in1 - written.begin(), std::ssize(written)) << "first differing byte";
}

// A record that cannot be written in a run on another thread fails the section as it would on the calling thread.
TEST_F(AccountFiles, ARecordThatCannotBeWrittenInALaterRunFailsTheSection) {
  const auto account = NewAccount();
  for (int i = 0; i < 5'000; ++i) AddToday(*account, {.strClOrdID = "C" + std::to_string(i)});
  account->OrdersToday()[4'900]->m_Details.m_strMemo = std::string(70'000, 'x');  // beyond a Word of length
  TSectionedBinaryWriter writer;
  EXPECT_THROW(
      {
        try {
          account->Files().SaveOrdersToStream(writer);
        } catch (const EWriteError& error) {
          EXPECT_STREQ(error.what(), "Text too long for its length field");
          throw;
        }
      },
      EWriteError);
}

TEST_F(AccountFiles, ASectionKeepsTodaysOrdersOpenOrClosedTodayAndDropsThoseClosedBefore) {
  const struct {
    const char* name;
    std::vector<TDateTime> closes;  // 0: open
    std::vector<std::string> kept;
  } cases[] = {
      {"an old closed order behind an open one stays", {c_dtYesterday, 0, c_dtYesterday}, {"B", "C"}},
      {"closed today stops the removal", {c_dtToday, c_dtYesterday}, {"A", "B"}},
      {"all old", {c_dtYesterday - 3, c_dtYesterday}, {}},
  };
  for (const auto& test : cases) {
    const auto saved = NewAccount();
    std::string id = "A";
    for (const TDateTime close : test.closes) {
      AddToday(*saved, {.strClOrdID = id,
                        .dtLastUpdate = close ? close : c_dtToday,
                        .dtCloseDate = close,
                        .Status = close ? TOrderStatus::bstFilled : TOrderStatus::bstNew});
      ++id[0];
    }
    const auto section = Section(*saved);
    const auto loaded = NewAccount();
    auto reader = AtVersion(section, "4321");
    loaded->Files().LoadOrdersFromStreamV2(reader);
    std::vector<std::string> ids;
    std::uint32_t sum = 0;
    for (const auto& order : loaded->OrdersToday()) {
      ids.push_back(order->ClOrdID());
      sum += order->m_Checksum.Checksum();
    }
    EXPECT_EQ(ids, test.kept) << test.name;
    EXPECT_EQ(loaded->Checksum(), sum) << test.name;
  }
}

TEST_F(AccountFiles, AStoredHolderReplacesTheAccountsOwnAndAnOldSectionHasNoOrders) {
  const auto saved = NewAccount("4321", TUserType::utOwner, {}, "Maria Souza");
  AddToday(*saved, {.strClOrdID = "A"});
  const auto section = Section(*saved);
  const auto loaded = NewAccount("4321", TUserType::utOwner, {}, "Maria");
  auto reader = AtVersion(section, "4321");
  loaded->Files().LoadOrdersFromStreamV2(reader);
  EXPECT_EQ(loaded->NomeTitular(), "Maria Souza");
  EXPECT_EQ(loaded->OrdersToday().size(), 1u);

  // Version 1 of the section, with a holder and nothing else.
  const auto old = Bytes({1, 0, 0, 0, 1, 0, 'X'});
  TByteReader oldReader(old);
  const auto other = NewAccount();
  other->Files().LoadOrdersFromStreamV2(oldReader);
  EXPECT_TRUE(other->OrdersToday().empty());
  EXPECT_EQ(other->NomeTitular(), "Maria Silva");
  EXPECT_TRUE(m_Log.Contains("LoadOrdersFromFileV2 File Without Trades : nVersion=1")) << m_Log.Text();
}

TEST_F(AccountFiles, APerAccountOrderFileOfVersionTwoIsReadInPlaceOfOneOfVersionOne) {
  const auto saved = NewAccount();
  AddToday(*saved, {.strClOrdID = "A",
                    .dtLastUpdate = c_dtYesterday,
                    .dtCloseDate = c_dtYesterday,
                    .Status = TOrderStatus::bstFilled});
  AddToday(*saved, {.strClOrdID = "B"});
  const auto section = Section(*saved);
  // The file holds the section from its version field on; the checksum behind the orders is not read.
  const auto loaded = NewAccount();
  const auto path = loaded->Files().AccountFilePath("V2.accd");
  ReplaceFile(path, TBytes(section.begin() + 4 + 4 + 2 + 4, section.end()));
  // A version-1 file beside it would end in a short block, and so leave no orders, were it read.
  ReplaceFile(loaded->Files().AccountFilePath(".accd"), TBytes(100, 0));
  // As an account reads its own files when the broker has no account file.
  loaded->Files().LoadFromFile(true);
  ASSERT_EQ(loaded->OrdersToday().size(), 1u);
  EXPECT_EQ(loaded->OrdersToday()[0]->ClOrdID(), "B");
  // The checksum is summed once, by the one post-load step of the file.
  EXPECT_EQ(loaded->Checksum(), loaded->OrdersToday()[0]->m_Checksum.Checksum());
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.LoadOrdersFromFileV2: strPath=" + path)) << m_Log.Text();
  // Under detailed logging, few orders are logged one by one, and so is each old one removed.
  ASSERT_TRUE(TRoteamentoAccount::DetailedOrderLogging());
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.LoadOrdersFromStreamV2 : Corretora="));
  EXPECT_TRUE(m_Log.Contains("Conta=4321 ClOrdID=B MessageID="));
  EXPECT_FALSE(m_Log.Contains("Log omitido"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.LoadOrdersFromFileV2 : REMOVE Corretora="));
  EXPECT_TRUE(m_Log.Contains("Conta=4321 ClOrdID=A MessageID="));
}

TEST_F(AccountFiles, AnEmptyOrDamagedOrderFileOfVersionTwoLeavesNoOrders) {
  const auto saved = NewAccount();
  AddToday(*saved, {.strClOrdID = "A"});
  AddToday(*saved, {.strClOrdID = "B"});
  const auto section = Section(*saved);
  const TBytes whole(section.begin() + 4 + 4 + 2 + 4, section.end());
  const struct {
    const char* name;
    TBytes bytes;
    bool damaged;
  } cases[] = {
      {"an empty file", {}, false},  // first: the log is shared by both cases
      {"a file cut inside its second order", TBytes(whole.begin(), whole.end() - 10), true},
  };
  for (const auto& test : cases) {
    const auto loaded = NewAccount();
    const auto path = loaded->Files().AccountFilePath("V2.accd");
    ReplaceFile(path, test.bytes);
    if (test.damaged) AddToday(*loaded, {.strClOrdID = "left over"});
    loaded->Files().LoadOrdersFromFileV2(path);
    EXPECT_TRUE(loaded->OrdersToday().empty()) << test.name;
    EXPECT_EQ(loaded->Checksum(), 0u) << test.name;
    EXPECT_EQ(m_Log.Contains("#Silent#TRoteamentoAccount.LoadOrdersFromFileV2: "), test.damaged)
        << test.name << m_Log.Text();
    EXPECT_EQ(m_Log.Contains("TRoteamentoAccount.LoadOrdersFromFileV2 Error : nVersion=-1 strPath=" + path),
              test.damaged)
        << test.name << m_Log.Text();
  }
}

TEST_F(AccountFiles, TheTradeFileIsWrittenInVersionThreeAndReadBack) {
  const auto account = NewAccount();
  const PositionTradeRec trades[] = {Trade("X1", 5, true)};
  const auto file = BuildTradeFile(trades);
  EXPECT_EQ(file, Bytes({3, 0, 0,   0,   1,    0,    0,    0,                    // version, count
                         4, 0, '4', '3', '2',  '1',  2,    0,    'X', '1',       // account, order
                         9, 0, 'P', 'E', 'T',  'R',  '4',  '_',  'B', '_', '0',  // asset
                         0, 0, 0,   0,   0x90, 0x78, 0xE6, 0x40,                 // 46020.5
                         5, 0, 0,   0,   0,    0,    0,    0,                    // quantity
                         0, 0, 0,   0,   0,    0,    0x25, 0x40,                 // 10.5
                         2,                                                      // sell
                         7, 0, 0,   0,   0,    0,    0,    0,                    // wallet
                         1}));                                                   // transfer
  ReplaceFile(account->Files().AccountFilePath("v2.tr"), file);
  const auto read = account->Files().LoadTradesFromFilePath(account->Files().AccountFilePath("v2.tr"));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].strClOrdID, "X1");
  EXPECT_EQ(read[0].AssetID, (TAssetIdentifier{"PETR4", 'B'}));
  EXPECT_EQ(read[0].dtDate, c_dtToday);
  EXPECT_EQ(read[0].nQtd, 5);
  EXPECT_EQ(read[0].dPrice, 10.5);
  EXPECT_EQ(read[0].Side, TOrderSide::bosSell);
  EXPECT_EQ(read[0].nWalletID, 7);
  EXPECT_TRUE(read[0].bIsTransfer);
}

TEST_F(AccountFiles, TheTradesOfAnAccountAreSavedWholeAndLoadedBack) {
  const auto saved = NewAccount();
  KrovanTradeHistoryListRec answer;
  answer.lstTrades = {Trade("A", 1), Trade("B", 2, true)};
  saved->History().TradeHistory(answer);
  saved->Files().SaveTrades();
  const auto path = saved->Files().AccountFilePath("v2.tr");
  EXPECT_EQ(ReadFileBytes(path), BuildTradeFile(saved->AccountTrades()));
  EXPECT_TRUE(m_Log.Contains("SaveTrades Start : strPath=" + path + " nVersion=3")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("SaveTrades End : nTotalTradesCount=2 nSavedTradesCount=2 nMemoryStreamSize="))
      << m_Log.Text();

  const auto loaded = NewAccount();
  loaded->Files().LoadFromFile(false);
  ASSERT_EQ(loaded->AccountTrades().size(), 2U);
  EXPECT_EQ(loaded->AccountTrades()[1]->strClOrdID, "B");
  EXPECT_TRUE(loaded->AccountTrades()[1]->bIsTransfer);
}

TEST_F(AccountFiles, SavingWritesTheTradeFileOnlyForAnAccountWithTrades) {
  const auto account = NewAccount();
  account->Files().SaveTrades();
  EXPECT_FALSE(FileExists(account->Files().AccountFilePath("v2.tr")));
  EXPECT_FALSE(m_Log.Contains("SaveTrades")) << m_Log.Text();
  account->Files().LoadTradesFromFile();
  EXPECT_TRUE(account->AccountTrades().empty());
}

TEST_F(AccountFiles, AVersionTwoTradeFileHasNoTransferByte) {
  const auto account = NewAccount();
  TByteWriter out;
  out.Int32(2);
  out.Int32(1);
  WriteTradeRecord(out, Trade("Y", 3, true), 2);
  ReplaceFile(account->Files().AccountFilePath("v2.tr"), out.Written());
  account->Files().LoadTradesFromFile();
  ASSERT_EQ(account->AccountTrades().size(), 1u);
  EXPECT_EQ(account->AccountTrades()[0]->nQtd, 3);
  EXPECT_FALSE(account->AccountTrades()[0]->bIsTransfer);
  // A file that was read is kept.
  EXPECT_TRUE(FileExists(account->Files().AccountFilePath("v2.tr")));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.LoadTradesFromFileV2 : nTradeTotal=1 nTradeCount=1"));
}

TEST_F(AccountFiles, ATradeFileOfAnotherVersionIsKeptWhenEmptyDeletedWhenOlderAndKeptWhenNewer) {
  const struct {
    const char* name;
    TBytes bytes;
    bool kept;
  } cases[] = {
      {"only a version field of 1", Bytes({1, 0, 0, 0}), true},
      {"version 1 with content", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0}), false},
      {"a newer version", Bytes({4, 0, 0, 0, 1, 0, 0, 0, 0}), true},
  };
  for (const auto& test : cases) {
    const auto account = NewAccount();
    const auto path = account->Files().AccountFilePath("v2.tr");
    ReplaceFile(path, test.bytes);
    EXPECT_TRUE(account->Files().LoadTradesFromFilePath(path).empty()) << test.name;
    EXPECT_EQ(FileExists(path), test.kept) << test.name;
  }
  EXPECT_TRUE(m_Log.Contains("LoadTradesFromFilePath File Without Trades : nVersion=1")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("Different version ERROR nVersion=4")) << m_Log.Text();
}

TEST_F(AccountFiles, ABrokenTradeFileYieldsNoTrades) {
  const auto account = NewAccount();
  const auto path = account->Files().AccountFilePath("v2.tr");
  auto file = BuildTradeFile(std::vector{Trade("A", 1), Trade("B", 2)});
  file.resize(file.size() - 3);
  ReplaceFile(path, file);
  EXPECT_TRUE(account->Files().LoadTradesFromFilePath(path).empty());
  EXPECT_TRUE(m_Log.Contains("LoadTradesFromFilePath Error : FileStream.Position=")) << m_Log.Text();
}

// Only an office or a manager account reads sub-accounts from its file.
TEST_F(AccountFiles, OnlyOfficeAndManagerAccountsReadTheirSubAccountFile) {
  using enum TUserType;
  for (const auto& [type, bReads] : {std::pair{utPropOffice, true}, {utPropManager, true}, {utOwner, false}}) {
    const auto account = NewAccount("4321", type);
    ReplaceFile(SubAccountFilePath(c_nBrokerID, "4321"),
                WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{.strSubAccountID = "S1"}}));
    account->Files().LoadFromFile(false);
    account->SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
    EXPECT_EQ(account->SubAccounts().GetSubAccountByID("S1") != nullptr, bReads) << Ord(type);
  }
}

// A version-1 trade file of trades "A" and "B".
TBytes VersionOneTradeFile() {
  TByteWriter out;
  out.Byte(1);
  out.Int32(2);
  WriteTradeRecord(out, Trade("A", 1), 2);
  WriteTradeRecord(out, Trade("B", 2), 2);
  return TBytes(out.Written().begin(), out.Written().end());
}

TEST_F(AccountFiles, AVersionOneTradeFileIsReadWhenThereIsNoNewerOne) {
  const auto account = NewAccount();
  ReplaceFile(account->Files().AccountFilePath(".tr"), VersionOneTradeFile());
  account->Files().LoadTradesFromFile();
  ASSERT_EQ(account->AccountTrades().size(), 2u);
  EXPECT_EQ(account->AccountTrades()[1]->strClOrdID, "B");
}

TEST_F(AccountFiles, AVersionOneTradeFileCutInsideARecordYieldsNoTrades) {
  const auto account = NewAccount();
  TBytes file = VersionOneTradeFile();
  file.resize(file.size() - 4);
  ReplaceFile(account->Files().AccountFilePath(".tr"), file);
  account->Files().LoadTradesFromFile();
  EXPECT_TRUE(account->AccountTrades().empty());
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.LoadTradesFromFileV1 Error : nTradeTotal=2 nTradeCount=1"))
      << m_Log.Text();
  // Cut before the count, it tells of none.
  ReplaceFile(account->Files().AccountFilePath(".tr"), TBytes{1});
  account->Files().LoadTradesFromFile();
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.LoadTradesFromFileV1 Error : nTradeTotal=0 nTradeCount=0"));
}

// Version-1 order files: blocks of 8192 bytes, records framed by 0x02 and 0x03.
class OrderFileV1 : public AccountFiles {
 protected:
  // The payload of an order in the block form, as the order's own writer lays it out, then cut to the block form.
  static TBytes Record(std::uint8_t kind, TByteSpan payload) {
    TByteWriter out;
    out.Byte(0x02);
    out.Word(static_cast<std::uint16_t>(payload.size() + 5));
    out.Byte(kind);
    out.Bytes(payload);
    out.Byte(0x03);
    return out.Take();
  }

  static TBytes Block(std::string_view holder, const std::vector<TBytes>& records, std::size_t size = 8192) {
    TByteWriter out;
    if (!holder.empty()) {
      out.Int32(0);
      out.Int32(static_cast<std::int32_t>(holder.size()));
      out.Bytes(AsBytes(holder));
    }
    for (const auto& record : records) out.Bytes(record);
    out.Byte(0x01);  // no record starts here, so the scan stops
    auto bytes = out.Take();
    bytes.resize(size, 0);
    return bytes;
  }
};

TEST_F(OrderFileV1, TheScanStopsAtTheFirstBrokenRecordOfABlock) {
  const auto good = Record(9, Bytes({1, 2, 3}));
  auto noEnd = good;
  noEnd.back() = 0x04;
  auto zeroLength = good;
  zeroLength[1] = zeroLength[2] = 0;
  auto tooLong = good;
  tooLong[1] = 0x01;
  tooLong[2] = 0x20;  // 8193
  const auto end = Record(1, {});
  const struct {
    const char* name;
    std::vector<TBytes> records;
    int seen;
  } cases[] = {
      {"two good records", {good, good}, 2},
      {"a missing end byte", {good, noEnd, good}, 1},
      {"length 0", {zeroLength, good}, 0},
      {"length above 8192", {good, tooLong, good}, 1},
      {"an end-of-block record", {good, end, good}, 1},
  };
  for (const auto& test : cases) {
    const auto block = Block("", test.records);
    int seen = 0;
    ScanOrderBlock(block, 0, [&](const TOrderBlockRecord& record) {
      EXPECT_EQ(record.nKind, 9);
      EXPECT_THAT(std::vector(record.Payload.begin(), record.Payload.end()), ElementsAre(1, 2, 3));
      ++seen;
    });
    EXPECT_EQ(seen, test.seen) << test.name;
  }
  // A record that would pass the end of the block.
  auto cut = Block("", {});
  const auto tail = Record(9, TBytes(20, 0));
  std::copy(tail.begin(), tail.begin() + 10, cut.end() - 10);
  int seen = 0;
  ScanOrderBlock(cut, cut.size() - 10, [&](const TOrderBlockRecord&) { ++seen; });
  EXPECT_EQ(seen, 0);
}

TEST_F(OrderFileV1, TheHeaderOfTheFirstBlockGivesTheHolderAndWhereRecordsStart) {
  const auto block = Block("Jo\xE3o", {});
  const auto header = ReadOrderFileHeader(block);
  EXPECT_EQ(header.strTitular, "Jo\u00e3o");
  EXPECT_EQ(header.nRecordsStart, 12u);
}

TEST_F(OrderFileV1, OrdersAndTheirExecutionsAreReadFromEveryBlockAndOtherKindsArePassedOver) {
  using namespace order_record;
  // An order without executions, and a block of one execution.
  const TBytes order = RecordHead(9).Append(FieldsUpToEventID()).Append(ExecutionBlock{}.Fields()).Bytes();
  const TBytes execution = ExecutionBlock{.lstExecutions = {{}}}.Fields().Bytes();
  const auto account = NewAccount("4321", TUserType::utOwner, {}, "Maria");
  auto file = Block("Maria Silva", {Record(3, execution), Record(0, order), Record(3, execution), Record(7, {})});
  const auto second = Block("", {Record(7, Bytes({1})), Record(0, order)});
  file.insert(file.end(), second.begin(), second.end());
  ReplaceFile(account->Files().AccountFilePath(".accd"), file);
  account->Files().LoadOrdersFromFile();
  ASSERT_EQ(account->OrdersToday().size(), 2U);
  const auto& first = *account->OrdersToday()[0];
  EXPECT_EQ(first.ClOrdID(), "C1");
  ASSERT_NE(first.m_Executions.ExecutionList(), nullptr);
  EXPECT_EQ(first.m_Executions.ExecutionList()->size(), 1U);
  EXPECT_EQ(account->OrdersToday()[1]->m_Executions.ExecutionList(), nullptr);
  EXPECT_EQ(account->NomeTitular(), "Maria Silva");
  EXPECT_EQ(account->Checksum(), first.m_Checksum.Checksum() + account->OrdersToday()[1]->m_Checksum.Checksum());

  // A second reading adds its orders and sums the whole list afresh.
  account->Files().LoadOrdersFromFile();
  ASSERT_EQ(account->OrdersToday().size(), 4U);
  std::uint32_t sum = 0;
  for (const auto& order : account->OrdersToday()) sum += order->m_Checksum.Checksum();
  EXPECT_EQ(account->Checksum(), sum);
}

TEST_F(OrderFileV1, AFileWhoseLastBlockIsShortYieldsNoOrdersAtAll) {
  const auto account = NewAccount();
  // An empty order record in block form is rejected by the order's reader; what matters here is the short block.
  auto file = Block("Maria Silva", {});
  const auto second = Block("", {}, 100);
  file.insert(file.end(), second.begin(), second.end());
  ReplaceFile(account->Files().AccountFilePath(".accd"), file);
  AddToday(*account, {.strClOrdID = "left over"});
  account->Files().LoadOrdersFromFileV1(account->Files().AccountFilePath(".accd"));
  EXPECT_TRUE(account->OrdersToday().empty());
  EXPECT_EQ(account->Checksum(), 0u);
  EXPECT_TRUE(m_Log.Contains("#Silent#TRoteamentoAccount.LoadOrdersFromFileV1: ")) << m_Log.Text();
}

TEST_F(AccountFiles, AnAccountOfTheMockedBrokerWritesAndLoadsNothing) {
  TCorretora mocked(m_Routing.Brokers().Services(), TCorretora::c_nMockedBrokerID);
  TRoteamentoAccount account(m_Routing.AccountServices(), "Test",
                             AccountDesc{.strContaID = "1",
                                         .strTitular = "Ana",
                                         .utUserType = TUserType::utOwner,
                                         .pcCurrency = 1,
                                         .atAccType = TAccountType::atCash,
                                         .aotAccountOperationType = TAccountOperationType::aotFunded},
                             mocked.AccountBroker());
  account.GetTodayOrders().push_back(NewOrder(account, {.strClOrdID = "A"}));
  TSectionedBinaryWriter writer;
  account.Files().SaveAccount(writer);
  EXPECT_EQ(writer.Position(), 0u);
  ReplaceFile(account.Files().AccountFilePath("v2.tr"), BuildTradeFile(std::vector{Trade("A", 1)}));
  account.Files().LoadFromFile(true);
  EXPECT_TRUE(account.AccountTrades().empty());
}

}  // namespace
}  // namespace velmar::test

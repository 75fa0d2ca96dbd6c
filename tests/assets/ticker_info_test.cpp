/*
 * Writes cache files of ticker records byte by byte and checks what TTickerInfoManager loads from
 * them, then tests the store itself: changes from another thread, the search for an exchange,
 * unknown and replayed assets, and the renewal of the download. Loading happens in the
 * constructor, so files and registry values must be in place before a manager is created. Tests
 * that need no file pass their records to the constructor instead.
 */
#include <thread>

#include "asset_fixture.h"
#include "assets/ticker_info_file.h"
#include "assets/ticker_info_manager.h"
#include "core/byte_writer.h"
#include "core/registry_keys.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "support/loops.h"

namespace velmar::test {
namespace {

using TickerInfoStore = TAssetFixture;

// A record of version 0, 1, 8, 12 or 19 and above, laid out by hand. Runs of zeroes stand for the fields not looked at.
TBytes Record(int version, std::string_view ticker, std::int32_t tickDigits = 2) {
  TByteWriter out;
  out.Byte(2);
  // Room for the length, which is known once the record is complete and is then written here.
  out.Int32(0);
  out.Byte(static_cast<std::uint8_t>(version));
  version == 0 ? out.Byte('B') : out.Text("B", Str16);
  out.Text(ticker, Str16);
  out.Zeros(version == 0 ? 10 : 11);
  out.Int32(100);  // trading unit
  out.Int32(1);
  out.Int32(tickDigits);
  out.Zeros(version < 2 ? 12 : 16);
  version < 2 ? out.Int32(777) : out.Int64(777);  // largest order
  out.Zeros(4);
  out.Word(1);
  // One byte beyond ASCII, so that the text read back shows which character set was used for the
  // version.
  out.Byte(0x80);  // the description
  out.Zeros(48);
  out.Word(1);
  out.Text("UND", Str16);
  out.Zeros(14);
  if (version >= 8) {
    out.Zeros(67);
    out.Word(0x0101);  // invalid, and from the server
  }
  if (version >= 12) {
    out.Zeros(40);
    out.Byte(1);  // daily only
  }
  if (version >= 19) {
    out.Zeros(33);
    out.Int64(42);  // market quantity
  }
  out.Byte(3);
  // Taken after the closing byte, so the length covers the whole record, from the opening 2 to the
  // closing 3.
  out.At(1).Int32(static_cast<std::int32_t>(out.Position()));
  return out.Take();
}

void WriteCache(int generation, const std::vector<TBytes>& pieces) {
  TBytes file;
  // The pieces are joined with nothing between them; a reader has to find each record by its
  // opening byte, length and closing byte.
  for (const TBytes& piece : pieces) file.insert(file.end(), piece.begin(), piece.end());
  ReplaceFile(TickerInfoFilePath(generation), file);
}

TNewTickerInfo Info(const TAssetIdentifier& id) {
  TNewTickerInfo info;
  info.AssetID = id;
  return info;
}

TEST_F(TickerInfoStore, LoadsEveryWholeRecordOfTheNewestFile) {
  TBytes cut = Record(19, "CUT");
  // The record still states its full length but the file ends 9 bytes earlier, so it is not whole
  // and must be left out.
  cut.resize(cut.size() - 9);
  // Holds two false starts. The first 2 is followed by a length of 0x1388, 5000 bytes, more than
  // this file has. The second states 7 bytes, but the seventh is 1 and not the closing 3. The
  // loader must pass over both and still find the next record.
  const TBytes garbage{9, 2, 0x88, 0x13, 0, 0, 2, 7, 0, 0, 0, 1, 1};
  WriteCache(7, {garbage, Record(0, "V0"), Record(1, "V1"), garbage, Record(12, "V12", 17), Record(19, "V19"),
                 Record(23, "V23"), cut});
  WriteCache(5, {Record(0, "OLD")});

  TTickerInfoManager store;
  ASSERT_EQ(store.CloneInfoList().size(), 5U) << m_Log.Text();
  EXPECT_FALSE(FileExists(TickerInfoFilePath(5)));
  for (const int version : {0, 1, 12, 19, 23}) {
    const TNewTickerInfo& info = *store.GetTicker({fmt::format("V{}", version), 'B'});
    // V12 was written with 17 tick digits, yet 2 is expected for it too: the value is refused,
    // replaced and logged once.
    EXPECT_EQ(std::tuple(info.nLote, info.nMaxOrderQtd, info.nTickSizeDenominator), std::tuple(100, 777, 2));
    // Byte 0x80 is read as the euro sign except in version 1, where it becomes the character
    // U+0080.
    EXPECT_EQ(info.strDescription, version == 1 ? "\u0080" : "€");
    EXPECT_EQ(info.arInfoUnderlying.at(0).strTicker, "UND");
    // Both flags are set in the records from version 8 on. The invalid mark is not taken over, and
    // the server's flag is dropped from version 12 on.
    EXPECT_EQ(std::tuple(info.bIsInvalid, info.bFromServer, info.bDailyOnly), std::tuple(false, false, version >= 12));
    EXPECT_EQ(info.nMarketQtd, version >= 19 ? 42 : 0);
  }
  EXPECT_EQ(m_Log.Count("FromStrea FloatDigits = 17 Asset: V12_B_0 Version: 12"), 1);
}

TEST_F(TickerInfoStore, ReadsNoGenerationBeforeTheThirdAndTheServersFlagOnlyBeforeVersionTwelve) {
  WriteCache(2, {Record(0, "TWO")});
  EXPECT_TRUE(TTickerInfoManager().CloneInfoList().empty());
  EXPECT_TRUE(FileExists(TickerInfoFilePath(2)));
  EXPECT_TRUE(m_Log.Contains("TTickerInfoManager.LoadFromFile: File not Found"));

  // Tick digits of 16 and -16 are both accepted without a log line, and the second record of
  // "TWICE" replaces the first.
  WriteCache(4, {Record(8, "V8"), Record(12, "V12"), Record(0, "TWICE", 16), Record(0, "TWICE", -16)});
  TTickerInfoManager store;
  EXPECT_TRUE(store.GetTicker({"V8", 'B'})->bFromServer);
  EXPECT_FALSE(store.GetTicker({"V8", 'B'})->bIsInvalid);
  EXPECT_FALSE(store.GetTicker({"V12", 'B'})->bFromServer);
  EXPECT_EQ(store.GetTicker({"TWICE", 'B'})->nTickSizeDenominator, -16) << "the later record of an asset";
  EXPECT_FALSE(m_Log.Contains("FromStrea FloatDigits"));
}

TEST_F(TickerInfoStore, StopsAtARecordThatCannotBeDecoded) {
  // The middle record is framed correctly, 8 bytes with a closing 3, but its body ends right after
  // the version and one more byte. Unlike bytes that form no record, this ends the loading: A
  // stays and B is not read.
  WriteCache(3, {Record(0, "A"), {2, 8, 0, 0, 0, 19, 1, 3}, Record(0, "B")});
  EXPECT_EQ(TTickerInfoManager().CloneInfoList().size(), 1U);
  EXPECT_TRUE(m_Log.Contains("#Silent#TTickerInfoManager.FromStream Failed Versão: 19 Erro: "));
}

TEST_F(TickerInfoStore, WritesTheLayoutThatItReads) {
  const TBytes record = Record(19, "V19");
  // Leaves out the opening byte, the four bytes of length and the closing byte, since decoding
  // starts at the version.
  TBytes payload(record.begin() + 5, record.end() - 1);
  TNewTickerInfo info = DecodeTickerInfo(payload, TStoredFromServer::Keep);
  // Decoding clears this flag although the record has it set. It is set again here, or the encoded
  // bytes would differ from the payload.
  info.bIsInvalid = true;
  TByteWriter out;
  EncodeTickerInfo(out, info);
  EXPECT_EQ(out.Take(), payload);
}

TEST_F(TickerInfoStore, ABatchFromAnotherThreadReachesTheListeners) {
  struct TListener : ITickerInfoNotifiable {
    void UpdateTickerInfoChange(const TNewTickerInfo& info) override {
      if (bThrows) throw Exception("no");
      lstHeard.push_back(info.AssetID.strTicker);
    }
    TLines lstHeard;
    bool bThrows = false;
  } listener, failing;
  failing.bThrows = true;
  TTickerInfoManager store(std::vector{Info({"GONE", 'B'})});
  store.AddTickerInfoSubscriber(&listener);
  store.AddTickerInfoSubscriber(&failing);

  std::thread([&] {
    // GONE is removed, and the entry with status 2 is passed over. Neither is reported: the
    // listener hears exactly the 150 updates.
    store.AddTickerInfoList(
        {{TInfoHistoryStatus::ihsRemove, Info({"GONE", 'B'})}, {TInfoHistoryStatus{2}, Info({"ODD", 'B'})}});
    for (int i = 0; i < 150; ++i) store.AddTickerInfoList({{TInfoHistoryStatus::ihsUpdate, Info({"NEW", 'B'})}});
  }).join();
  // The thread has ended by now, so the updates wait until this thread pumps its messages.
  ASSERT_TRUE(PumpUntil([&] { return listener.lstHeard == TLines(150, "NEW"); }));
  EXPECT_EQ(store.CloneInfoList().size(), 1U);
  EXPECT_EQ(store.GetBolsa("GONE", {}), ' ');
  // One log line for 150 updates: the listener that throws does not fail anew each time, nor does
  // it keep the other from hearing.
  EXPECT_EQ(m_Log.Count(" | ERROR=no"), 1);
}

TEST_F(TickerInfoStore, FindsTheExchangeOfABareTicker) {
  TTickerInfoManager store(std::vector{Info({"A", 'F'}), Info({"A", 'B'}), Info({"Z", '0'}), Info({"Z", 'B'}),
                                       Info({"C", 'U'}), Info({"C", '1'}), Info({"TF473", 'F'})});
  // Z is found at B although '0' was given first, and TF473 gives B although it is stored under F
  // alone. An unknown ticker gives a blank.
  for (const auto& [ticker, exchange] : {std::pair{"A", 'F'}, {"Z", 'B'}, {"C", 'U'}, {"TF473", 'B'}, {"NONE", ' '}}) {
    EXPECT_EQ(store.GetBolsa(ticker, {}), exchange) << ticker;
  }
  // With this option U is passed over for C, which leaves '1'.
  EXPECT_EQ(store.GetBolsa("C", {.bForceNotFuture = true}), '1');
}

TEST_F(TickerInfoStore, AsksForAnUnknownAssetButCopiesAReplayedOne) {
  g_ExchangeManager.load()->AddExchangeInfo({.nExchange = 'a', .bReplay = true, .nReplayOriginalExchange = 'B'});
  TTickerInfoManager store(std::vector<TNewTickerInfo>{});
  store.GetOrCreateTicker({"PETR4", 'B'}).nLote = 7;
  // Exchange 'a' replays B, so the new entry is copied from PETR4 of B, lot of 7 included, and no
  // request is sent. The single request below comes from the line before.
  EXPECT_EQ(store.GetOrCreateTicker({"PETR4", 'a'}).nLote, 7);
  EXPECT_EQ(m_Requests.Take(), TLines{"info PETR4_B_0"});
}

TEST_F(TickerInfoStore, RenewsTheDownloadAfterMoreThanSevenDays) {
  const TRegistryKey key(RegistryKeys().strImport);
  // The two sides of the limit: after exactly 7 days the history mark stays, after 8 the
  // constructor deletes it. Both values are written anew in each round.
  for (const int age : {7, 8}) {
    key.WriteDouble("InfoLastRenew", m_dtMonday - age);
    key.WriteDouble("InfoHistory", 1);
    const TTickerInfoManager store;
    EXPECT_EQ(key.ValueExists("InfoHistory"), age == 7);
  }
}

}  // namespace
}  // namespace velmar::test

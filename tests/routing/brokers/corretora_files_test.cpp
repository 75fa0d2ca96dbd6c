/*
 * Puts broker files and account files into a temporary folder, either as hand-built bytes or
 * through a broker's own saving, then loads them into a new TCorretora and compares the result.
 * The broker file carries the definition and the list of accounts; the account file carries one
 * section per account with its orders. LoadFromFile only fills the list of loaded accounts, and
 * PopulateDictionaryWithLoadedAccountsFromFile then moves on to the map and the orders. The
 * restart tests therefore call AfterCreate first and populate second, on a broker that did not
 * write the files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include <fmt/format.h>

#include "core/byte_writer.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "model/market/asset_identifier.h"
#include "model/routing/order_records.h"
#include "platform/files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/sub_account_file.h"
#include "routing/brokers/broker_file_names.h"
#include "routing/brokers/corretora.h"
#include "routing/orders/roteamento_order.h"
#include "support/log_capture.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

// The number is part of the file names as well as of the broker, so the builder, the readers and
// the path functions must agree on it. The expected log texts spell it out as 7.
constexpr std::int32_t c_nBroker = 7;

// Writes a broker file field by field, as the version at hand lays it out.
class BrokerFileBuilder {
 public:
  // The version is written first and changes nothing about the later calls: the builder checks no
  // layout, so the caller must write the fields that this version has, in their order.
  explicit BrokerFileBuilder(std::int32_t version) : m_nVersion(version) { m_Out.Int32(version); }

  // Each writer uses the comma operator to write the value and then return the builder, which lets
  // a test chain its fields in file order.
  BrokerFileBuilder& Byte(std::uint8_t value) { return m_Out.Byte(value), *this; }
  BrokerFileBuilder& Bool(bool value) { return m_Out.Boolean(value), *this; }
  BrokerFileBuilder& Int(std::int32_t value) { return m_Out.Int32(value), *this; }
  BrokerFileBuilder& Date(double value) { return m_Out.Double(value), *this; }
  // The broker file stores its texts as AnsiStr32, while the account and trade files written
  // further down use AnsiStr16. Mixing them up would shift the fields that follow.
  BrokerFileBuilder& Text(std::string_view value) { return m_Out.Text(value, AnsiStr32), *this; }

  // Replaces the file as a whole with what was written so far, so a test can save a file that
  // stops early.
  void Save() const { ReplaceFile(BrokerFilePath(c_nBroker), m_Out.Written()); }
  std::int32_t Version() const { return m_nVersion; }

 private:
  std::int32_t m_nVersion;
  TByteWriter m_Out;
};

// Reads the list that came from the file and not the broker's map, so an account that stands twice
// in the file is listed twice. A broker that has loaded no list gives an empty vector.
std::vector<std::string> LoadedIDs(const TCorretora& broker) {
  std::vector<std::string> ids;
  if (const auto* loaded = broker.Files().AccountsLoadedFromFile()) {
    for (const auto& account : *loaded) ids.push_back(account->AccountID());
  }
  return ids;
}

// The folder is declared first, so it exists before the owner does. The brokers are locals of the
// tests and are gone before the owner that serves them.
class CorretoraFiles : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  test::TRoutingOwner m_Owner;
};

// A version-18 file of broker "Alfa" with two accounts.
void SaveVersion18File(std::string_view firstID, std::string_view secondID, bool bRealTimeBalance = false) {
  BrokerFileBuilder file(18);
  // Protocol version 3, both names, agent 308 and the access type; the version-18 test reads these
  // numbers back.
  file.Byte(3).Text("Alfa").Text("Alfa Corretora").Int(308).Byte(Ord(TBrokerAccessType::batDMA1));
  file.Bool(true).Bool(false).Bool(true);                                              // schedule, thermometer, swing
  file.Bool(true).Bool(false).Bool(false).Bool(true).Bool(false).Bool(false);          // back-office flags
  file.Bool(true).Bool(false).Bool(true);                                              // OCO, assume control, Halvard
  file.Byte(Ord(TMarginType::mtCross)).Byte(Ord(TPositionMode::pmHedge)).Bool(false);  // modes, password
  file.Int(1).Byte(Ord(TPermissionGroup::bpgBMF)).Bool(true).Bool(false);              // one permission
  // Each list has its count in front. Two strategies, 0 and 1002, read back as stNormal and
  // stDayTrade; one validity, 3; two order types, 2 and 4. Strategies take four bytes each, the
  // others one. The last two flags are bHasFinancial and bHasCrossMatch.
  file.Int(2).Int(0).Int(1002).Int(1).Byte(3).Int(2).Byte(2).Byte(4).Bool(true).Bool(false);
  file.Int(2);  // two accounts
  // After the user type come currency 2 and an exchange count of 2. The count includes the empty
  // text, so the reader has to consume it even though it adds no exchange.
  file.Text(firstID).Byte(Ord(TUserType::utMaster)).Byte(2).Byte(2).Text("B").Text("").Byte(0);
  // The user type differs from the first account's on purpose of comparison: when both ids are
  // equal, it tells which entry was kept.
  file.Text(secondID).Byte(Ord(TUserType::utOwner)).Byte(1).Byte(0).Byte(1);
  file.Date(46000.5).Int(77).Bool(bRealTimeBalance).Bool(true).Bool(true).Text("http://logo").Bool(true);
  file.Bool(true).Bool(false).Bool(true).Bool(false);  // locate, routes, action message, buying power
  file.Save();
}

TEST_F(CorretoraFiles, AVersion18FileGetsTheDefaultsOfItsMissingFields) {
  SaveVersion18File("1234", "5678");

  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  broker.Files().LoadFromFile();
  // OCO support shows only while that service is up.
  broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);

  EXPECT_EQ(broker.Nome(), "Alfa");
  EXPECT_EQ(broker.NomeCompleto(), "Alfa Corretora");
  EXPECT_EQ(broker.ProtocolVersion(), 3);
  EXPECT_EQ(broker.AgentID(), 308);
  EXPECT_TRUE(broker.Definition().ScheduleEnabled());
  EXPECT_TRUE(broker.Definition().HasSwing());
  EXPECT_TRUE(broker.Definition().HasBackOffice());
  EXPECT_TRUE(broker.Definition().HasBalance());
  EXPECT_TRUE(broker.Definition().HasOCOSupport());
  EXPECT_TRUE(broker.Definition().ServerHalvard());
  EXPECT_EQ(broker.Definition().MarginAllowed(), TMarginType::mtCross);
  EXPECT_EQ(broker.Definition().PositionAllowed(), TPositionMode::pmHedge);
  EXPECT_FALSE(broker.Definition().AuthenticatePasswd());
  EXPECT_EQ(broker.MessageResults().LastConsistentRequestOrder(), 46000.5);
  EXPECT_EQ(broker.KrovanAgentID(), 77);
  EXPECT_TRUE(broker.Definition().HasRealTimeMargin());
  EXPECT_TRUE(broker.Definition().IsTestBroker());
  EXPECT_EQ(broker.Definition().LogoUrl(), "http://logo");
  EXPECT_TRUE(broker.Definition().HasRendaFixa());
  EXPECT_TRUE(broker.Definition().HasLocate());
  EXPECT_TRUE(broker.Definition().HasActionMessage());
  EXPECT_FALSE(broker.Definition().HasBuyingPower());
  // Version 18 ends before the broker type, which then stays at 255. Ord compares the plain
  // number, so the check needs no named value for it.
  EXPECT_EQ(Ord(broker.Definition().BrokerType()), 255);

  // The assertions stop the test here, because front() on a missing or empty list would be
  // undefined.
  ASSERT_NE(broker.Capabilities().Permissions(), nullptr);
  ASSERT_EQ(broker.Capabilities().Permissions()->size(), 1u);
  const BrokerPermissionRec& permission = broker.Capabilities().Permissions()->front();
  EXPECT_EQ(permission.PermissionGroup, TPermissionGroup::bpgBMF);
  EXPECT_TRUE(permission.bEditStop);
  EXPECT_EQ(permission.arStrategyType, (std::vector{TBrokerStrategyType::stNormal, TBrokerStrategyType::stDayTrade}));
  EXPECT_EQ(permission.arValidateType, (std::vector{TOrderValidity{3}}));
  EXPECT_EQ(permission.arOrderType, (std::vector{TOrderType{2}, TOrderType{4}}));
  EXPECT_TRUE(permission.bHasFinancial);
  EXPECT_FALSE(permission.bHasCrossMatch);

  ASSERT_EQ(LoadedIDs(broker), (std::vector<std::string>{"1234", "5678"}));
  const TRoteamentoAccount& first = *broker.Files().AccountsLoadedFromFile()->front();
  EXPECT_EQ(first.UserType(), TUserType::utMaster);
  EXPECT_EQ(first.AccountCurrency(), 2);
  // The empty exchange text is skipped.
  EXPECT_EQ(first.AllowExchanges(), (std::vector<std::uint8_t>{StrToBolsa("B")}));
  // This version stores neither an operation type nor an account type. Both accounts get 255 for
  // the first and 3 for the second, whatever the file says in their other fields.
  for (const auto& account : *broker.Files().AccountsLoadedFromFile()) {
    EXPECT_EQ(Ord(account->AccountType()), 3);
    EXPECT_EQ(Ord(account->OperationType()), 255);
  }
  EXPECT_TRUE(m_Log.Contains("TCorretora.LoadFromFile : nVersion=18 Corretora=Alfa CorretoraID=7")) << m_Log.Text();
}

// A version-20 account carries the old kind, the operation type and the account type; 255 defers to the kind.
// This library offers no balance in real time: a file that says otherwise holds only until the server's definition.
TEST_F(CorretoraFiles, ARealTimeBalanceReadFromTheFileEndsWithTheNextDefinition) {
  SaveVersion18File("1234", "5678", true);
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  broker.Files().LoadFromFile();
  // An assertion, so that the false at the end proves a change and not a flag that was never read.
  ASSERT_TRUE(broker.Definition().HasRealTimeBalance());
  EXPECT_TRUE(broker.UpdateBrokerDefinition({.strNome = "Alfa", .nAgenteID = 308}));
  EXPECT_FALSE(broker.Definition().HasRealTimeBalance());
}

TEST_F(CorretoraFiles, AVersion20AccountTypeOf255ComesFromItsKind) {
  struct TCase {
    std::uint8_t nKind;
    std::uint8_t nStoredType;
    std::uint8_t nExpectedType;
  };
  // With 255 stored, kind 4 gives type 1, kind 3 gives 2 and kind 1 gives 3, while kind 9 has no
  // counterpart and stays 255. The last case has kind 4 again but a stored 0, and the result is 0:
  // a stored type wins over the kind.
  for (const TCase c : {TCase{4, 255, 1}, TCase{3, 255, 2}, TCase{1, 255, 3}, TCase{9, 255, 255}, TCase{4, 0, 0}}) {
    // Each case replaces the file of the one before and loads it into a new broker, so no value
    // carries over.
    BrokerFileBuilder file(20);
    file.Byte(1).Text("Beta").Text("Beta SA").Int(9).Byte(0);
    file.Bool(false).Bool(false).Bool(false);
    for (int i = 0; i < 6; ++i) file.Bool(false);
    file.Bool(false).Bool(false).Bool(false).Byte(1).Byte(0).Bool(true);
    file.Int(0).Int(1);
    // After the id come user type, currency 1 and an exchange count of 0, so no exchange text
    // follows. The kind and the operation type come after one further byte, and the stored type
    // closes the account.
    file.Text("42").Byte(0).Byte(1).Byte(0).Byte(0).Byte(c.nKind).Byte(Ord(TAccountOperationType::aotDemo));
    file.Byte(c.nStoredType);
    file.Date(0).Int(-1).Bool(false).Bool(false).Bool(false).Text("").Bool(false);
    // The last of these flags is the buying power, read back as true below. The file ends here
    // without a broker type, which gives 255 as in version 18.
    file.Bool(false).Bool(false).Bool(false).Bool(true);
    file.Save();

    TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
    broker.Files().LoadFromFile();
    ASSERT_EQ(LoadedIDs(broker), (std::vector<std::string>{"42"})) << int{c.nKind};
    const TRoteamentoAccount& account = *broker.Files().AccountsLoadedFromFile()->front();
    EXPECT_EQ(Ord(account.AccountType()), c.nExpectedType) << int{c.nKind} << " " << int{c.nStoredType};
    EXPECT_EQ(account.OperationType(), TAccountOperationType::aotDemo);
    EXPECT_TRUE(broker.Definition().HasBuyingPower());
    EXPECT_EQ(Ord(broker.Definition().BrokerType()), 255);
  }
}

TEST_F(CorretoraFiles, WhatIsWrittenReadsBackWithTheAccountsInMapOrder) {
  {
    // The writing broker lives in its own scope and is gone before the reading one is created, so
    // the values checked below can only come from the file.
    TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
    BrokerDesc definition;
    definition.strNome = "Gama";
    definition.strNomeCompleto = "Gama DTVM";
    definition.nAgenteID = 120;
    definition.nKrovanAgentID = 5;
    definition.batAccessType = TBrokerAccessType::batDMA2;
    definition.bHasOCOSupport = true;
    definition.bHasBuyingPower = true;
    definition.btBrokerType = TBrokerType::btUS;
    BrokerPermissionRec permission;
    permission.PermissionGroup = TPermissionGroup::bpgOthers;
    permission.bHasCrossMatch = true;
    permission.arValidateType = {TOrderValidity{0}, TOrderValidity{6}};
    definition.lstPermission = {permission};
    broker.UpdateBrokerDefinition(definition);
    // The ids are neither ascending nor descending. The comparison at the end would fail if the
    // accounts were sorted instead of kept in the order in which they were added.
    for (const char* id : {"30", "10", "20"}) {
      AccountDesc account;
      account.strContaID = id;
      account.bValid = true;
      account.pcCurrency = 3;
      account.utUserType = TUserType::utAssessor;
      account.atAccType = TAccountType::atMargin;
      account.aotAccountOperationType = TAccountOperationType::aotChallenge;
      account.lstAllowExchange = {StrToBolsa("F")};
      broker.Accounts().UpdateAccountDefinition(&account);
    }
    broker.Files().SaveToFile();
  }

  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  broker.Files().LoadFromFile();
  // HasOCOSupport would be false without this, even with the flag read correctly from the file.
  broker.ServiceState().ChangeBrenicState(TBrokerConnectionState::hcsBrokerConnected);
  EXPECT_EQ(broker.Nome(), "Gama");
  EXPECT_EQ(broker.NomeCompleto(), "Gama DTVM");
  EXPECT_EQ(broker.AgentID(), 120);
  EXPECT_EQ(broker.KrovanAgentID(), 5);
  EXPECT_EQ(broker.BrokerAccessType(), TBrokerAccessType::batDMA2);
  EXPECT_TRUE(broker.Definition().HasOCOSupport());
  EXPECT_TRUE(broker.Definition().HasBuyingPower());
  EXPECT_EQ(broker.Definition().BrokerType(), TBrokerType::btUS);
  ASSERT_NE(broker.Capabilities().Permissions(), nullptr);
  EXPECT_TRUE(broker.Capabilities().Permissions()->front().bHasCrossMatch);
  EXPECT_EQ(broker.Capabilities().Permissions()->front().arValidateType,
            (std::vector{TOrderValidity{0}, TOrderValidity{6}}));
  ASSERT_EQ(LoadedIDs(broker), (std::vector<std::string>{"30", "10", "20"}));
  for (const auto& account : *broker.Files().AccountsLoadedFromFile()) {
    EXPECT_EQ(account->AccountCurrency(), 3);
    EXPECT_EQ(account->UserType(), TUserType::utAssessor);
    EXPECT_EQ(account->AccountType(), TAccountType::atMargin);
    EXPECT_EQ(account->OperationType(), TAccountOperationType::aotChallenge);
    EXPECT_EQ(account->AllowExchanges(), (std::vector<std::uint8_t>{StrToBolsa("F")}));
  }
}

// Above 100 accounts four workers create them, and the file order still holds.
TEST_F(CorretoraFiles, ManyAccountsAreCreatedInSlicesAndKeepTheirOrder) {
  // The two counts sit on both sides of the limit: 100 accounts are created without workers, 101
  // with four.
  for (const std::int32_t count : {100, 101}) {
    // Empties the log, so that the worker lines counted below belong to this round.
    m_Log.Take();
    BrokerFileBuilder file(22);
    file.Byte(1).Text("Delta").Text("Delta").Int(1).Byte(0);
    // Twelve flags in a row cover the same places as the schedule, back-office and OCO groups of
    // the version-18 file.
    for (int i = 0; i < 12; ++i) file.Bool(false);
    file.Byte(0).Byte(0).Bool(true).Int(0).Int(count);
    std::vector<std::string> expected;
    for (std::int32_t i = 0; i < count; ++i) {
      // Ids that sort unlike their order in the file.
      expected.push_back(std::to_string((i * 37) % 1000 + 1000));
      // One byte less than a version-20 account has here, so the two account layouts cannot be
      // exchanged.
      file.Text(expected.back()).Byte(0).Byte(1).Byte(0).Byte(0).Byte(2).Byte(1);
    }
    file.Date(0).Int(-1);
    for (int i = 0; i < 3; ++i) file.Bool(false);
    file.Text("");
    for (int i = 0; i < 5; ++i) file.Bool(false);
    // Version 22 has this closing byte after the flags, where the version-20 file above ends.
    file.Byte(0);
    file.Save();

    TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
    broker.Files().LoadFromFile();
    EXPECT_EQ(LoadedIDs(broker), expected);
    const int workerLines = m_Log.Count("CorretoraU.WorkerFunction: nBroker=7");
    if (count == 100) {
      EXPECT_EQ(workerLines, 0);
    } else {
      EXPECT_EQ(workerLines, 4);
      // 101 divided by four is 25, so three workers take 25 accounts each, and the last one takes
      // the remaining 26, from 75 to 100. Both ends of a range are inclusive.
      for (const char* slice : {"nStartIndex=0 nEndIndex=24", "nStartIndex=25 nEndIndex=49",
                                "nStartIndex=50 nEndIndex=74", "nStartIndex=75 nEndIndex=100"}) {
        EXPECT_TRUE(m_Log.Contains(slice)) << slice;
      }
    }
  }
}

TEST_F(CorretoraFiles, AnOldFileTakesTheNewNameUnlessThatExists) {
  TCorretora source(m_Owner.BrokerServices(), c_nBroker);
  source.SetNome("Epsilon");
  source.Files().SaveToFile();
  // The file is saved under the current name and then moved to the old one, which gives an old
  // file with valid content.
  RenameFile(BrokerFilePath(c_nBroker), OldBrokerFilePath(c_nBroker));

  TCorretora renamed(m_Owner.BrokerServices(), c_nBroker);
  // Loading finds only the old name, renames the file and then reads it, so afterwards just the
  // new name exists.
  renamed.Files().LoadFromFile();
  EXPECT_EQ(renamed.Nome(), "Epsilon");
  EXPECT_TRUE(FileExists(BrokerFilePath(c_nBroker)));
  EXPECT_FALSE(FileExists(OldBrokerFilePath(c_nBroker)));

  // With both present, the old one stays as it is.
  CopyFile(BrokerFilePath(c_nBroker), OldBrokerFilePath(c_nBroker));
  // The current file now says Zeta and the old copy still says Epsilon, so the name that is loaded
  // shows which of the two was read.
  source.SetNome("Zeta");
  source.Files().SaveToFile();
  TCorretora both(m_Owner.BrokerServices(), c_nBroker);
  both.Files().LoadFromFile();
  EXPECT_EQ(both.Nome(), "Zeta");
  EXPECT_TRUE(FileExists(OldBrokerFilePath(c_nBroker)));

  // Removing a broker's files takes both names.
  both.Files().RemoveFile();
  EXPECT_FALSE(FileExists(BrokerFilePath(c_nBroker)));
  EXPECT_FALSE(FileExists(OldBrokerFilePath(c_nBroker)));
}

TEST_F(CorretoraFiles, MissingShortNewerAndBrokenFilesLeaveTheBrokerUsable) {
  // Must come first, while the folder holds no broker file. The later cases overwrite the same
  // path one after another.
  TCorretora missing(m_Owner.BrokerServices(), c_nBroker);
  missing.Files().LoadFromFile();
  EXPECT_TRUE(m_Log.Contains("TCorretora.LoadFromFile: File does not exist File=" + BrokerFilePath(c_nBroker)));

  // The bytes are 22 in little-endian order, a version that is read elsewhere, so it is the size
  // that stops the load. The explicit length is needed because the text contains zero bytes.
  ReplaceFile(BrokerFilePath(c_nBroker), std::string_view("\x16\0\0\0", 4));
  TCorretora shortFile(m_Owner.BrokerServices(), c_nBroker);
  shortFile.Files().LoadFromFile();
  EXPECT_TRUE(m_Log.Contains("TCorretora.LoadFromFile: Size is too small, load skipped. Size=4"));

  // One above version 22, the highest that these tests load. The name was written, but it must
  // stay empty.
  BrokerFileBuilder newer(23);
  newer.Byte(1).Text("Eta");
  newer.Save();
  TCorretora newerFile(m_Owner.BrokerServices(), c_nBroker);
  newerFile.Files().LoadFromFile();
  EXPECT_EQ(newerFile.Nome(), "");

  // A version below 0 is no file of any version: nothing of it is read.
  BrokerFileBuilder negative(-1);
  negative.Byte(1).Text("Iota").Text("Iota SA").Int(9);
  negative.Save();
  TCorretora negativeFile(m_Owner.BrokerServices(), c_nBroker);
  negativeFile.Files().LoadFromFile();
  EXPECT_EQ(negativeFile.Nome(), "");
  // Compares with a broker that has loaded nothing, so the test does not have to know the default
  // agent id.
  EXPECT_EQ(negativeFile.AgentID(), TCorretora(m_Owner.BrokerServices(), c_nBroker).AgentID());

  // Cut short after the names: what was read stays.
  BrokerFileBuilder broken(22);
  broken.Byte(1).Text("Theta").Text("Theta SA").Int(5);
  broken.Save();
  TCorretora brokenFile(m_Owner.BrokerServices(), c_nBroker);
  brokenFile.Files().LoadFromFile();
  EXPECT_EQ(brokenFile.Nome(), "Theta");
  EXPECT_EQ(brokenFile.AgentID(), 5);
  EXPECT_TRUE(m_Log.Contains("TCorretora.LoadFromFile : File=" + BrokerFilePath(c_nBroker) + " Exception="));
}

AccountDesc Definition(std::string id) {
  AccountDesc account;
  account.strContaID = std::move(id);
  account.strTitular = "Ana";
  account.bValid = true;
  account.pcCurrency = 1;
  account.atAccType = TAccountType::atCash;
  account.aotAccountOperationType = TAccountOperationType::aotFunded;
  return account;
}

// An open order of the day, which survives the clean-up of old orders after loading.
void AddOpenOrder(TRoteamentoAccount& account, const std::string& strClOrdID) {
  // The report is a local variable, so the order can use its address only during construction. The
  // account's list then owns the order.
  KrovanOrderRec report;
  report.nBrokerID = c_nBroker;
  report.strAccountID = account.AccountID();
  report.AssetID = TAssetIdentifier("PETR4", 'B');
  report.strClOrdID = strClOrdID;
  report.Side = TOrderSide::bosBuy;
  report.Status = TOrderStatus::bstNew;
  report.nQtd = 100;
  // The open quantity equals the ordered quantity and the status is new, so nothing of the order
  // has been filled.
  report.nLeavesQtd = 100;
  report.dPrice = 10;
  report.dtCreationDate = 46'000.5;
  report.dtLastUpdate = 46'000.5;
  account.GetTodayOrders().push_back(std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report));
}

// A trade file of the current version with one trade.
void WriteTradeFile(const std::string& account, const std::string& strClOrdID) {
  TByteWriter out;
  // Version 3 and then the number of trades, 1. The account and the order id follow inside the
  // record, and the account is also part of the file name.
  out.Int32(3);
  out.Int32(1);
  out.Text(account, AnsiStr16);
  out.Text(strClOrdID, AnsiStr16);
  out.Text(TAssetIdentifier("PETR4", 'B').ToString(), AnsiStr16);
  out.Double(46'000.6);
  out.Int64(100);
  out.Double(10.5);
  out.Byte(Ord(TOrderSide::bosBuy));
  out.Int64(0);
  out.Byte(0);
  // The v2 in the name does not follow the version number inside the file, which is 3.
  ReplaceFile(JoinPath(JoinPath(GetUserDirPath(), "roteamento"), fmt::format("{}_{}v2.tr", c_nBroker, account)),
              out.Written());
}

// The counterpart of LoadedIDs: it reads the map, which the accounts enter only after
// PopulateDictionaryWithLoadedAccountsFromFile or an update.
std::vector<std::string> MapIDs(const TCorretora& broker) {
  std::vector<std::string> ids;
  for (const auto& id : broker.Accounts().AccountItems().Keys()) ids.push_back(id);
  return ids;
}

TEST_F(CorretoraFiles, AfterARestart101AccountsAreBackInFileOrderWithTheirOrdersAndTrades) {
  std::vector<std::string> expected;
  {
    TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
    broker.SetNome("Kappa");
    std::vector<AccountDesc> definitions;
    for (int i = 0; i < 101; ++i) {
      // Steps of 53 that wrap at 1000: entry 18 is 2954 and entry 19 is 2007, so sorting would
      // break the expected order. With 101 entries the count is also above the limit for parallel
      // creation.
      expected.push_back(std::to_string((i * 53) % 1000 + 2000));
      definitions.push_back(Definition(expected.back()));
    }
    std::string message;
    broker.Accounts().UpdateAccountList(definitions, message);
    for (const auto& account : broker.Accounts().AccountItems().Values())
      AddOpenOrder(*account, "O" + account->AccountID());
    broker.Files().SaveBroker();
  }
  ASSERT_TRUE(FileExists(AccountsFilePath(c_nBroker)));
  EXPECT_FALSE(FileExists(AccountsFilePath(c_nBroker) + ".temp"));
  // Entry 7 is account 2371. Its trade names order O2371, the order that was saved for the same
  // account.
  WriteTradeFile(expected[7], "O" + expected[7]);

  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  // AfterCreate reads the broker file; only then is there a list of accounts that the next call
  // can put into the map and complete with orders and trades.
  broker.AfterCreate();
  broker.Files().PopulateDictionaryWithLoadedAccountsFromFile();

  EXPECT_EQ(MapIDs(broker), expected);
  for (const auto& account : broker.Accounts().AccountItems().Values()) {
    ASSERT_EQ(account->OrdersToday().size(), 1u) << account->AccountID();
    EXPECT_EQ(account->OrdersToday().front()->ClOrdID(), "O" + account->AccountID());
  }
  const TRoteamentoAccount& traded = **broker.Accounts().AccountItems().Find(expected[7]);
  ASSERT_EQ(traded.AccountTrades().size(), 1u);
  EXPECT_EQ(traded.AccountTrades().front()->nQtd, 100);
  // One place per section is remembered, so the count equals the number of accounts written.
  EXPECT_EQ(broker.Files().FileAccounts().size(), 101u);
  EXPECT_TRUE(m_Log.Contains("TCorretora.LoadAccountsFromFile: Loaded 101 accounts from file"));
  EXPECT_FALSE(m_Log.Contains("Mismatch on loaded accounts"));
}

// Every write of the account file gives it a new file through the rename, so the same number means no write.
ino_t FileNumber(const std::string& path) {
  // The struct keyword is needed because stat is also a function. The value starts zeroed, so a
  // failed call gives 0 after it has reported the path.
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

TEST_F(CorretoraFiles, TheAccountFileIsRewrittenOnlyWhenItsOrdersChange) {
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  std::string message;
  broker.Accounts().UpdateAccountList({Definition("1"), Definition("2")}, message);
  AddOpenOrder(**broker.Accounts().AccountItems().Find("1"), "A");
  broker.Files().SaveBroker();
  const std::string path = AccountsFilePath(c_nBroker);
  const ino_t first = FileNumber(path);

  // Nothing has changed since the first save. The creating line appears once for both saves, so
  // the comparison is done before a temporary file is made.
  broker.Files().SaveBroker();
  EXPECT_EQ(FileNumber(path), first);
  EXPECT_EQ(m_Log.Count("TCorretora.SaveAccountsToFile: Creating file " + path + ".temp"), 1);

  AddOpenOrder(**broker.Accounts().AccountItems().Find("2"), "B");
  broker.Files().SaveBroker();
  // The number cannot be the old one used again: the temporary file exists beside the old file
  // until the rename.
  EXPECT_NE(FileNumber(path), first);
  EXPECT_FALSE(FileExists(path + ".temp"));

  TCorretora restarted(m_Owner.BrokerServices(), c_nBroker);
  restarted.AfterCreate();
  restarted.Files().PopulateDictionaryWithLoadedAccountsFromFile();
  ASSERT_EQ(MapIDs(restarted), (std::vector<std::string>{"1", "2"}));
  // Each account must get back its own order. Account 1 was unchanged in the second save, yet its
  // section has to be in the rewritten file as well.
  for (const auto& [id, order] : {std::pair{"1", "A"}, std::pair{"2", "B"}}) {
    const TRoteamentoAccount& account = **restarted.Accounts().AccountItems().Find(id);
    ASSERT_EQ(account.OrdersToday().size(), 1u) << id;
    EXPECT_EQ(account.OrdersToday().front()->ClOrdID(), order);
  }
  // The places read belong to the file that the next write replaces.
  EXPECT_EQ(restarted.Files().FileAccounts().size(), 2u);
  restarted.Files().SaveBroker();
  EXPECT_TRUE(restarted.Files().FileAccounts().empty());
}

// An account of so many orders that its records are built in runs on several threads, between two accounts of one
// order each: an unchanged day is not written again, a change of the same size inside a later run is, the file reads
// back whole, and a record that cannot be written keeps the file as it was and leaves no temporary behind.
TEST_F(CorretoraFiles, AnAccountFileBuiltInRunsIsComparedWrittenAndFailedAsAWhole) {
  constexpr int count = 5'000;
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  std::string message;
  broker.Accounts().UpdateAccountList({Definition("1"), Definition("2"), Definition("3")}, message);
  TRoteamentoAccount& busy = **broker.Accounts().AccountItems().Find("2");
  AddOpenOrder(**broker.Accounts().AccountItems().Find("1"), "A");
  // The ids are numbered in the order of the list, so the loop after the restart also notices runs
  // that were joined in the wrong order.
  for (int i = 0; i < count; ++i) AddOpenOrder(busy, "O" + std::to_string(i));
  AddOpenOrder(**broker.Accounts().AccountItems().Find("3"), "Z");
  const std::string path = AccountsFilePath(c_nBroker);
  const std::string creating = "TCorretora.SaveAccountsToFile: Creating file " + path + ".temp";
  broker.Files().SaveBroker();
  const ino_t first = FileNumber(path);
  broker.Files().SaveBroker();
  EXPECT_EQ(FileNumber(path), first);
  EXPECT_EQ(m_Log.Count(creating), 1);

  // A price always takes the same number of bytes, so the sizes agree and only a comparison of the
  // content finds the difference. It is set directly on the order, without a report.
  busy.OrdersToday()[3'800]->m_Entry.m_dPrice = 11.5;  // the same size, in a later run
  broker.Files().SaveBroker();
  const ino_t second = FileNumber(path);
  EXPECT_NE(second, first);
  EXPECT_EQ(m_Log.Count(creating), 2);

  // A Word holds at most 65,535, and this text has 70,000 characters, so its length cannot be
  // written. The failure comes near the end of the account, after earlier runs can already have
  // been built.
  busy.OrdersToday()[4'900]->m_Details.m_strMemo = std::string(70'000, 'x');  // beyond a Word of length
  broker.Files().SaveBroker();
  EXPECT_EQ(FileNumber(path), second);
  EXPECT_FALSE(FileExists(path + ".temp"));
  EXPECT_TRUE(m_Log.Contains("TCorretora.SaveAccountsToFile: Broker=7 ERROR=\"Text too long for its length field\""))
      << m_Log.Text();

  TCorretora restarted(m_Owner.BrokerServices(), c_nBroker);
  restarted.AfterCreate();
  restarted.Files().PopulateDictionaryWithLoadedAccountsFromFile();
  ASSERT_EQ(MapIDs(restarted), (std::vector<std::string>{"1", "2", "3"}));
  const TRoteamentoAccount& back = **restarted.Accounts().AccountItems().Find("2");
  ASSERT_EQ(back.OrdersToday().size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ASSERT_EQ(back.OrdersToday()[i]->ClOrdID(), "O" + std::to_string(i));
  // The price was part of the second save, which succeeded, so it is back. The memo belonged to
  // the failed save, so the file still has the order without it.
  EXPECT_EQ(back.OrdersToday()[3'800]->Price(), 11.5);
  EXPECT_EQ(back.OrdersToday()[4'900]->Memo(), "");
  for (const auto& [id, order] : {std::pair{"1", "A"}, std::pair{"3", "Z"}}) {
    const TRoteamentoAccount& account = **restarted.Accounts().AccountItems().Find(id);
    ASSERT_EQ(account.OrdersToday().size(), 1u) << id;
    EXPECT_EQ(account.OrdersToday().front()->ClOrdID(), order);
  }
}

TEST_F(CorretoraFiles, ABrokerWithoutAccountsWritesNoAccountFile) {
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  broker.Files().SaveBroker();
  EXPECT_TRUE(FileExists(BrokerFilePath(c_nBroker)));
  EXPECT_FALSE(FileExists(AccountsFilePath(c_nBroker)));
}

// The temporary file that could not take the account file's name is removed, and the failure reported.
TEST_F(CorretoraFiles, AnAccountFileThatCannotBeReplacedLeavesNoTemporaryFile) {
  const std::string path = AccountsFilePath(c_nBroker);
  // Creates a directory, with another one inside it, at the path of the account file. A file
  // cannot be renamed over a directory, so the write gets as far as the rename and fails there.
  ForceDirectories(JoinPath(path, "in the way"));
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  std::string message;
  broker.Accounts().UpdateAccountList({Definition("1")}, message);
  broker.Files().SaveBroker();
  EXPECT_FALSE(FileExists(path + ".temp"));
  EXPECT_TRUE(m_Log.Contains("TCorretora.SaveAccountsToFile: Broker=7 ERROR=\"Cannot rename")) << m_Log.Text();
}

// The places of the accounts' sections are read again from the file, and an account's orders are found at its place.
TEST_F(CorretoraFiles, ThePlacesOfTheSectionsAreReadAgainAndLeadToEachAccountsOrders) {
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  std::string message;
  broker.Accounts().UpdateAccountList({Definition("1"), Definition("2")}, message);
  AddOpenOrder(**broker.Accounts().AccountItems().Find("1"), "A");
  AddOpenOrder(**broker.Accounts().AccountItems().Find("2"), "B");
  broker.Files().SaveBroker();
  // A save clears the remembered places, because they described the file it replaced. An
  // assertion, since the next load is meant to run without them.
  ASSERT_TRUE(broker.Files().FileAccounts().empty());
  // Without the places, the sections are searched.
  TRoteamentoAccount& second = **broker.Accounts().AccountItems().Find("2");
  // The order from before the save is removed, so the one that is found afterwards must have been
  // read from the file.
  second.GetTodayOrders().clear();
  broker.Files().LoadAccountOrdersFromFile(second);
  ASSERT_EQ(second.OrdersToday().size(), 1u);
  EXPECT_EQ(second.OrdersToday().front()->ClOrdID(), "B");

  // Reads the places back without loading orders. The second load then goes straight to the
  // section and must give the same order as the search did.
  broker.Files().LoadAccountFileOffsets();
  EXPECT_EQ(broker.Files().FileAccounts().size(), 2u);
  second.GetTodayOrders().clear();
  broker.Files().LoadAccountOrdersFromFile(second);
  ASSERT_EQ(second.OrdersToday().size(), 1u);
  EXPECT_EQ(second.OrdersToday().front()->ClOrdID(), "B");
  // A failed read would have copied the file here, so the missing folder shows that neither load
  // broke.
  EXPECT_FALSE(DirectoryExists(BrokerErrorFolder()));
}

// An account file that cannot be read is copied, under the time of the failure, into the error folder.
TEST_F(CorretoraFiles, AnAccountFileThatBreaksItsReadersIsCopiedForDiagnosis) {
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  std::string message;
  broker.Accounts().UpdateAccountList({Definition("1")}, message);
  broker.Files().SaveBroker();
  TByteWriter file;
  file.Int32(100);  // a section longer than the file
  file.Int32(c_nBroker);
  file.Word(50);  // an account id longer than the file
  file.Byte('a');
  ReplaceFile(AccountsFilePath(c_nBroker), file.Written());
  // Lists the folder anew at each call. The folder need not exist before the first failure, and
  // then the result is empty.
  const auto copies = [] {
    std::vector<std::string> names;
    if (DirectoryExists(BrokerErrorFolder())) {
      for (const TFileInfo& found : ListFiles(BrokerErrorFolder())) names.push_back(found.strName);
    }
    return names;
  };
  // The time of the failure is matched by its digits alone: two, two and four for the date, three
  // pairs for the time, and then the name of the copied file.
  const std::regex copyName("CorretoraError_\\d\\d-\\d\\d-\\d{4}_\\d\\d-\\d\\d-\\d\\d_" +
                            ExtractFileName(AccountsFilePath(c_nBroker)));

  broker.Files().LoadAccountOrdersFromFile(**broker.Accounts().AccountItems().Find("1"));
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_TRUE(std::regex_match(copies()[0], copyName)) << copies()[0];
  EXPECT_TRUE(m_Log.Contains("TCorretora.LoadAccountOrdersFromFile: Could not load account 1 from file. Error="));

  // Removes the first copy, so that the single one counted next comes from LoadAccountFileOffsets
  // and not from the load before it.
  DeleteFile(JoinPath(BrokerErrorFolder(), copies()[0]));
  broker.Files().LoadAccountFileOffsets();
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_TRUE(std::regex_match(copies()[0], copyName)) << copies()[0];
  EXPECT_TRUE(m_Log.Contains("TCorretora.LoadAccountFileOffsets: Broker=7 ERROR=")) << m_Log.Text();

  // A single byte is no section either, but the file is not empty.
  DeleteFile(JoinPath(BrokerErrorFolder(), copies()[0]));
  broker.Files().SaveBroker();
  // One byte is too short even for the Int32 that starts a section. The copy shows that this
  // counts as a failed read and not as an empty file.
  ReplaceFile(AccountsFilePath(c_nBroker), TBytes{1});
  broker.Files().LoadAccountOrdersFromFile(**broker.Accounts().AccountItems().Find("1"));
  EXPECT_EQ(copies().size(), 1u);
}

// The sub-accounts that an office account read from its own file are its sub-accounts after the restart.
TEST_F(CorretoraFiles, AfterARestartAnOfficeAccountHasTheSubAccountsOfItsFile) {
  {
    TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
    // The office type is set before the save, so the restarted broker knows the account as an
    // office from the broker file.
    AccountDesc office = Definition("1");
    office.utUserType = TUserType::utPropOffice;
    std::string message;
    broker.Accounts().UpdateAccountList({office}, message);
    AddOpenOrder(**broker.Accounts().AccountItems().Find("1"), "A");
    broker.Files().SaveBroker();
  }
  // The sub-account file is written by hand after the save and carries one record, S1. Neither of
  // the two files written by SaveBroker mentions it.
  ReplaceFile(SubAccountFilePath(c_nBroker, "1"),
              WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{.strSubAccountID = "S1"}}));
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  broker.AfterCreate();
  broker.Files().PopulateDictionaryWithLoadedAccountsFromFile();
  // Stops the test if the account was not loaded, because the lookup in the next check
  // dereferences the result of Find.
  ASSERT_TRUE(m_Log.Contains("TCorretora.LoadAccountsFromFile: Loaded 1 accounts from file"));
  EXPECT_NE((*broker.Accounts().AccountItems().Find("1"))->SubAccounts().GetSubAccountByID("S1"), nullptr);
}

// The account file is written by hand: a section per account, the second one broken inside.
TEST_F(CorretoraFiles, ABrokenSectionStopsNeitherTheNextNorTheCountOfTheMissing) {
  {
    TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
    std::string message;
    broker.Accounts().UpdateAccountList({Definition("1"), Definition("2"), Definition("3"), Definition("4")}, message);
    // Writes only the broker file, with four accounts. The account file for them is then built
    // below with three sections.
    broker.Files().SaveToFile();
  }
  TSectionedBinaryWriter file;
  // Writes the head of one section and no orders. A count of 0 makes it complete, while a count of
  // 1 sends the reader past the end of the section.
  const auto section = [&](const std::string& account, std::int32_t orders) {
    file.BeginSection();
    file.Int32(c_nBroker);
    file.Text(account, AnsiStr16);
    file.Int32(3);
    file.Text("Ana", AnsiStr16);
    file.Int32(orders);  // more orders than the section holds breaks it
    file.UInt32(0);
    file.EndSection();
  };
  section("1", 0);
  // The broken section stands between two good ones, so loading account 3 proves that the reader
  // goes on from the next section.
  section("2", 1);
  section("3", 0);
  ReplaceFile(AccountsFilePath(c_nBroker), file.Written());

  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  broker.AfterCreate();
  broker.Files().PopulateDictionaryWithLoadedAccountsFromFile();

  EXPECT_EQ(MapIDs(broker), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_TRUE(m_Log.Contains("TCorretora.LoadAccountsFromFile: Broker=7 Exception=")) << m_Log.Text();
  // Four accounts are in the broker file, and two were loaded from the other: section 2 breaks,
  // and account 4 has no section. The accounts themselves are still in the map, as the check above
  // shows.
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.LoadAccountsFromFile: Broker=7 Mismatch on loaded accounts 4 in broker "
                     "file vs 2 orders file."));
  // The place of every section is known, the broken one's too.
  EXPECT_EQ(broker.Files().FileAccounts().size(), 3u);

  // One account's orders are found again through those places.
  TRoteamentoAccount& third = **broker.Accounts().AccountItems().Find("3");
  // The section lies behind the broken one, and its place leads to it without reading that one.
  broker.Files().LoadAccountOrdersFromFile(third);
  EXPECT_TRUE(m_Log.Contains("TCorretora.LoadAccountOrdersFromFile: Loading orders from file"));
}

// The second entry of one account is dropped; the first stays, and is the one that loads its files.
TEST_F(CorretoraFiles, AnAccountTwiceInTheFileIsKeptOnce) {
  SaveVersion18File("1234", "1234");
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  broker.Files().LoadFromFile();
  // Loading keeps both entries. The duplicate is dropped later, when the accounts enter the map.
  ASSERT_EQ(LoadedIDs(broker), (std::vector<std::string>{"1234", "1234"}));
  broker.Files().PopulateDictionaryWithLoadedAccountsFromFile();

  ASSERT_EQ(MapIDs(broker), (std::vector<std::string>{"1234"}));
  // The first entry was written as utMaster and the second as utOwner, so the type proves that the
  // first one stayed.
  EXPECT_EQ((*broker.Accounts().AccountItems().Find("1234"))->UserType(), TUserType::utMaster);
}

TEST_F(CorretoraFiles, WithoutAnAccountFileTheAccountsStillCome) {
  {
    TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
    std::string message;
    broker.Accounts().UpdateAccountList({Definition("1"), Definition("2")}, message);
    // SaveToFile writes the broker file alone, which is how the account file comes to be absent
    // here. SaveBroker further down writes both.
    broker.Files().SaveToFile();
  }
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  broker.AfterCreate();
  broker.Files().PopulateDictionaryWithLoadedAccountsFromFile();
  EXPECT_EQ(MapIDs(broker), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.LoadAccountsFromFile: File " + AccountsFilePath(c_nBroker) + " does not exist"));

  // Removing an account's files takes the whole account file too; the next save writes it again.
  broker.Files().SaveBroker();
  ASSERT_TRUE(FileExists(AccountsFilePath(c_nBroker)));
  // The content does not matter, as the file is only there to be deleted.
  ReplaceFile(AccountOrdersFileV1Path(c_nBroker, "1"), std::string_view("x"));
  broker.Files().RemoveAccountFile("1");
  EXPECT_FALSE(FileExists(AccountsFilePath(c_nBroker)));
  EXPECT_FALSE(FileExists(AccountOrdersFileV1Path(c_nBroker, "1")));
}

TEST_F(CorretoraFiles, ABrokerThatMayNotSaveStillWritesItsAccounts) {
  TCorretora broker(m_Owner.BrokerServices(), c_nBroker);
  std::string message;
  broker.Accounts().UpdateAccountList({Definition("1")}, message);
  // Bars the broker file but not the account file, so SaveBroker applies the flag to just one of
  // its two writes.
  broker.SetCanSave(false);
  broker.Files().SaveBroker();
  EXPECT_FALSE(FileExists(BrokerFilePath(c_nBroker)));
  EXPECT_TRUE(FileExists(AccountsFilePath(c_nBroker)));
  EXPECT_TRUE(broker.Files().FileAccounts().empty());
}

TEST_F(CorretoraFiles, ThePathsFollowTheBrokerAndTheUser) {
  EXPECT_EQ(ExtractFileName(BrokerFilePath(12)), "Broker_12.broker");
  EXPECT_EQ(ExtractFileName(OldBrokerFilePath(12)), "Broker_12.brkd");
  // The user's key is part of this name, so two users with different keys get separate account
  // files for the same broker. The broker file's name has no such part.
  EXPECT_EQ(ExtractFileName(AccountsFilePath(12)), "12_" + GetUserKey() + ".accsd");
  EXPECT_EQ(GetUserKey().size(), 32u);
  // The slash in the account id becomes %2F. Left as it is, it would split the name into a folder
  // and a file.
  EXPECT_EQ(ExtractFileName(AccountOrdersFileV1Path(12, "a/b")), "12_a%2Fb.accd");
}

}  // namespace
}  // namespace velmar

/*
 * Checks that baskets survive being written and read, in the current file and in the older framed
 * one. A manager reads its baskets while it is constructed, so each test either lets a first
 * manager write and go out of scope or lays out the bytes by hand, and then builds a new manager
 * for the same user. The user name decides the profile folder, which is why the tests that use it
 * keep to "ana". The remaining tests feed the stream methods of a single basket directly, or
 * damage a file and check what is still loaded.
 */
#include "routing/baskets/order_basket.h"

#include <gtest/gtest.h>

#include "core/byte_writer.h"
#include "core/md5.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "platform/files.h"
#include "routing/manager/routing_basket_services.h"
#include "support/log_capture.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

// Fields of the same kind get different values, so two of them swapped in the file would show up
// when read back. The result is a fresh object on each call, which lets a test compare the loaded
// order with a second copy.
PBasketOrdersRec FullOrder() {
  auto order = std::make_unique<BasketOrdersRec>();
  order->nItemID = 9;  // renumbered on loading
  order->strAgent = "agent 7";
  order->AssetID = {"PETR4", 'B', TFeedType::ftDefault};
  order->AccDesc.nCorretoraID = 308;
  order->AccDesc.strAccountID = "12345";
  order->AccDesc.strSubAccountID = "sub-1";
  order->AccDesc.strTitular = "Mária Souza";
  order->AccDesc.nWalletID = 0x1'0000'0007;  // only the low 32 bits are kept
  order->AccBuyer = {};
  order->AccBuyer.nCorretoraID = 11;
  order->AccBuyer.nWalletID = 21;
  order->AccBuyer.strTitular = "buyer";
  order->AccBuyer.strAccountID = "b-acc";
  order->AccBuyer.strSubAccountID = "b-sub";
  order->AccSeller.nCorretoraID = 12;
  order->AccSeller.nWalletID = -22;
  order->AccSeller.strTitular = "seller";
  order->AccSeller.strAccountID = "s-acc";
  order->AccSeller.strSubAccountID = "s-sub";
  // Larger than 32 bits can hold, so a quantity narrowed on the way to the file would come back
  // changed.
  order->Qtd = 5'000'000'000;
  order->MaxFloor = 300;
  order->Price = 10.25;
  order->dLossPrice = 9.5;
  order->dStopPrice = 9.75;
  order->dGainPrice = 11.5;
  order->dStopGainPrice = 11.25;
  order->dTotal = 51'250.5;
  // Stored in 32 bits like the wallet: 0x1'0000'0005 loses its upper part and comes back as 5.
  order->MessageID = 0x1'0000'0005;
  order->TipoOrdem = 4;
  order->Side = 2;
  order->TipoStop = 1;
  order->Validade = 6;
  order->dtValidityDate = 46'000.5;
  order->Strategy = c_nBasketDayTradeStrategy;
  order->MessageResult = 3;
  order->Status = 8;
  order->bNewOrder = true;
  order->bValidOrder = true;
  order->bSelectedOrder = false;
  order->ClOrdID = "CL-77";
  // Unlike the message id, this one has to keep its upper half, so it is read back as
  // 0x7'0000'0001.
  order->VelmarID = 0x7'0000'0001;
  order->strValidateMsg = "Invalid Qty";
  order->strStrategy = "stop 2%";
  order->sotBestOffer = 2;
  order->strOperatorID = "op";
  order->strDeskID = "desk";
  order->strMemoID = "memo";
  return order;
}

class OrderBaskets : public testing::Test {
 protected:
  // The folder is named by the MD5 text of the user name, so "ana" here and in the managers'
  // constructors must stay the same.
  std::string RoutingFolderOfProfile() const {
    return JoinPath(JoinPath(JoinPath(GetUserDirPath(), "Profile"), GetMD5Text("ana")), "Roteamento");
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  // A routing manager without brokers: the baskets find no account.
  test::TRoutingOwner m_Owner;
  // Members are built in the order they are declared and destroyed in reverse, so the services
  // must stay below the owner whose manager they are given.
  TRoutingBasketServices m_Services{m_Owner.Manager()};
};

TEST_F(OrderBaskets, ABasketWrittenAndReadBackKeepsEveryStoredField) {
  {
    TOrderBasketManager manager(m_Services, "ana");
    EXPECT_EQ(manager.BasketCount(), 0);
    TOrderBasket& basket = manager.AddBasket("Morning");
    basket.AddOrder(FullOrder());
    auto other = std::make_unique<BasketOrdersRec>();
    other->AssetID = {"TF483", 'X', TFeedType::ftDefault};  // a test ticker with the wrong exchange
    other->Strategy = 7;                                    // only day trade survives
    other->bSelectedOrder = true;
    basket.AddOrder(std::move(other));
    manager.AddBasket("Empty");
    // Marks the list as changed, so that the baskets are in the file once this scope has ended.
    // The second manager must not be built before that.
    manager.SetChanged(true);
  }
  EXPECT_TRUE(FileExists(JoinPath(RoutingFolderOfProfile(), "BasketsData2.datd")));
  EXPECT_TRUE(m_Log.Contains("TOrderBasketManager.SaveAllBasketsToFile: Path=")) << m_Log.Text();
  // The writing log puts a space before the count, "Morning (2)", and the loading log below does
  // not, "Morning(2)". The two texts are not interchangeable.
  EXPECT_TRUE(m_Log.Contains("BasketCount=2 Baskets=Morning (2), Empty (0)")) << m_Log.Text();

  TOrderBasketManager manager(m_Services, "ana");
  ASSERT_EQ(manager.BasketCount(), 2);
  EXPECT_TRUE(m_Log.Contains("Loaded BasketCount=2 Baskets=Morning(2), Empty(0)")) << m_Log.Text();
  TOrderBasket& basket = manager.Basket(0);
  EXPECT_EQ(basket.BasketName(), "Morning");
  EXPECT_EQ(manager.Basket(1).BasketName(), "Empty");
  EXPECT_EQ(manager.Basket(1).OrderCount(), 0);
  ASSERT_EQ(basket.OrderCount(), 2);

  const BasketOrdersRec& got = *basket.Orders()[0];
  const PBasketOrdersRec want = FullOrder();
  // Written as 9 and read as 0: the number is the order's position in the basket and not the
  // stored value.
  EXPECT_EQ(got.nItemID, 0);
  EXPECT_EQ(got.strAgent, want->strAgent);
  EXPECT_EQ(got.AssetID, want->AssetID);
  EXPECT_EQ(got.AccDesc.nCorretoraID, 308);
  EXPECT_EQ(got.AccDesc.strAccountID, "12345");
  EXPECT_EQ(got.AccDesc.strSubAccountID, "sub-1");
  EXPECT_EQ(got.AccDesc.strTitular, "Mária Souza");
  EXPECT_EQ(got.AccDesc.nWalletID, 7);
  // Pointers to both sides are paired so that buyer and seller go through the same checks; the
  // seller's wallet of -22 also shows that the sign survives.
  for (auto [read, written] :
       {std::pair{&got.AccBuyer, &want->AccBuyer}, std::pair{&got.AccSeller, &want->AccSeller}}) {
    EXPECT_EQ(read->nCorretoraID, written->nCorretoraID);
    EXPECT_EQ(read->nWalletID, written->nWalletID);
    EXPECT_EQ(read->strTitular, written->strTitular);
    EXPECT_EQ(read->strAccountID, written->strAccountID);
    EXPECT_EQ(read->strSubAccountID, written->strSubAccountID);
  }
  EXPECT_EQ(got.Qtd, 5'000'000'000);
  EXPECT_EQ(got.MaxFloor, 300);
  EXPECT_EQ(got.Price, 10.25);
  EXPECT_EQ(got.dLossPrice, 9.5);
  EXPECT_EQ(got.dStopPrice, 9.75);
  EXPECT_EQ(got.dGainPrice, 11.5);
  EXPECT_EQ(got.dStopGainPrice, 11.25);
  EXPECT_EQ(got.dTotal, 51'250.5);
  EXPECT_EQ(got.MessageID, 5);
  EXPECT_EQ(got.TipoOrdem, 4);
  EXPECT_EQ(got.Side, 2);
  EXPECT_EQ(got.TipoStop, 1);
  EXPECT_EQ(got.Validade, 6);
  EXPECT_EQ(got.dtValidityDate, 46'000.5);
  EXPECT_EQ(got.Strategy, 1002);
  EXPECT_EQ(got.MessageResult, 3);
  EXPECT_EQ(got.Status, 8);
  EXPECT_TRUE(got.bNewOrder);
  EXPECT_TRUE(got.bValidOrder);
  EXPECT_FALSE(got.bSelectedOrder);
  EXPECT_EQ(got.ClOrdID, "CL-77");
  EXPECT_EQ(got.VelmarID, 0x7'0000'0001);
  EXPECT_EQ(got.strValidateMsg, "Invalid Qty");
  EXPECT_EQ(got.strStrategy, "stop 2%");
  EXPECT_EQ(got.sotBestOffer, 2);
  EXPECT_EQ(got.strOperatorID, "op");
  EXPECT_EQ(got.strDeskID, "desk");
  EXPECT_EQ(got.strMemoID, "memo");
  EXPECT_EQ(got.OCODefinition, nullptr);

  const BasketOrdersRec& test = *basket.Orders()[1];
  EXPECT_EQ(test.nItemID, 1);
  // The exchange was given as 'X'; for a test ticker it comes back as 'B'.
  EXPECT_EQ(test.AssetID.nBolsa, 'B');
  EXPECT_EQ(test.Strategy, 0);
  EXPECT_TRUE(test.bSelectedOrder);
  EXPECT_EQ(basket.Tickers().size(), 2U);
  EXPECT_EQ(basket.ValidOrderCount(), 1);
  EXPECT_EQ(basket.SelectedOrderCount(), 1);
  // The first order is valid but not selected, the second selected but not valid. Each count above
  // is therefore 1, and no order is left to send.
  EXPECT_EQ(basket.SendOrderCount(), 0);
  // No routing manager here, so no order names a known broker.
  EXPECT_TRUE(basket.NeedShowPassword());
}

// The readers skip both version bytes, so only the bytes of the file show them.
TEST_F(OrderBaskets, TheFileCarriesItsFlagAndTheVersionOfEachBlock) {
  {
    TOrderBasketManager manager(m_Services, "ana");
    manager.AddBasket("Morning").AddOrder(FullOrder());
    manager.UpdateBasketsFile();
  }
  const TBytes content = ReadFileBytes(JoinPath(RoutingFolderOfProfile(), "BasketsData2.datd"));
  TSectionedBinaryReader in(content);
  // The reader moves forward through the bytes, so these reads must keep the order of the file:
  // the flag, a count of 1, then the section of the basket.
  EXPECT_EQ(in.Byte(), 1);
  EXPECT_EQ(in.Int32(), 1);
  in.BeginRead();
  EXPECT_EQ(in.String(), "Morning");
  EXPECT_EQ(in.Byte(), 3);
  EXPECT_EQ(in.Int32(), 1);
  // Jumps to the end of the basket's section without decoding the order inside; the version and
  // the count of the extension block follow right after it.
  in.SkipCurrent();
  EXPECT_EQ(in.Byte(), 5);
  EXPECT_EQ(in.Int32(), 1);
}

// One order record of the old file, laid out by hand.
void OldOrder(TByteWriter& out, std::string_view ticker, std::int64_t qtd) {
  // The zeros fill the gap after a 32-bit number, so that the 64-bit quantity begins at byte 8 of
  // the record. The later runs of zeros pad in the same way.
  out.Int32(4);
  out.Zeros(4);
  out.Int64(qtd);
  // The first value is read back as the price, 20.5, and the last as the total, 41.0.
  for (double value : {20.5, 19.0, 19.5, 22.0, 21.5, 41.0}) out.Double(value);
  out.Int32(-3);  // message id
  out.Zeros(4);
  out.Int32(308);  // broker
  out.Zeros(4);
  // One byte for each small field. The loading test expects TipoOrdem 2, Side 1 and Validade 6
  // from this run, so their order here matters.
  for (std::uint8_t value : {2, 1, 0, 6, 1, 4, 2, 1, 1}) out.Byte(value);
  // Empty texts still take their place, because the fields are told apart by position alone. The
  // exchange comes last, as the text "B", and becomes the character 'B' in the order.
  for (std::string_view text :
       {std::string_view("holder"), std::string_view("agent"), ticker, std::string_view("12345"), std::string_view(),
        std::string_view("CL-1"), std::string_view(), std::string_view("B")}) {
    out.Text(text, Str16);
  }
  out.Byte(0);  // feed
  out.Double(46'001.0);
  out.Text("oco", Str16);
  out.Byte(1);
}

// Wraps one basket with one order between the bytes 0x02 and 0x03, with the length in front of the
// body.
TBytes OldFrame(std::string_view name, std::string_view ticker, std::int64_t qtd) {
  TByteWriter body;
  body.Text(name, Str16);
  body.Byte(1);  // with strategy fields
  body.Word(1);
  OldOrder(body, ticker, qtd);
  TByteWriter frame;
  frame.Byte(0x02);
  // The length counts the whole frame: one byte for the start, four for the length itself and one
  // for the end make the 6. A body of 200 bytes is announced as 206.
  frame.Int32(static_cast<std::int32_t>(body.Written().size() + 6));
  frame.Bytes(body.Written());
  frame.Byte(0x03);
  return TBytes(frame.Written().begin(), frame.Written().end());
}

TEST_F(OrderBaskets, TwoOldFramesWithTheSameNameLoadAsOneBasket) {
  TBytes file{0x55};  // a stray byte before the first frame
  for (const TBytes& frame :
       {OldFrame("Swing", "VALE3", 100), OldFrame("Swing", "TF493", 200), OldFrame("Other", "ITUB4", 300)}) {
    file.insert(file.end(), frame.begin(), frame.end());
  }
  // This is the general folder, outside the user's profile. With no file in the profile, the
  // manager falls back to the old one found here.
  const std::string folder = JoinPath(GetUserDirPath(), "Roteamento");
  ForceDirectories(folder);
  ReplaceFile(JoinPath(folder, "BasketsData.datd"), file);

  TOrderBasketManager manager(m_Services, "ana");
  EXPECT_TRUE(m_Log.Contains("TOrderBasketManager.LoadAllBasketsFromFileV1: Path=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("CORRUPTED BUFFER : Does Not Start With STX")) << m_Log.Text();
  // Three frames give two baskets: the second "Swing" adds its order to the first instead of
  // opening another basket.
  ASSERT_EQ(manager.BasketCount(), 2);
  TOrderBasket& swing = manager.Basket(0);
  EXPECT_EQ(swing.BasketName(), "Swing");
  ASSERT_EQ(swing.OrderCount(), 2);
  EXPECT_EQ(manager.Basket(1).BasketName(), "Other");
  EXPECT_EQ(manager.Basket(1).OrderCount(), 1);

  const BasketOrdersRec& first = *swing.Orders()[0];
  EXPECT_EQ(first.nItemID, 0);
  EXPECT_EQ(first.AssetID.strTicker, "VALE3");
  EXPECT_EQ(first.AssetID.nBolsa, 'B');
  EXPECT_EQ(first.Qtd, 100);
  EXPECT_EQ(first.Price, 20.5);
  EXPECT_EQ(first.dTotal, 41.0);
  EXPECT_EQ(first.MessageID, -3);
  EXPECT_EQ(first.AccDesc.nCorretoraID, 308);
  EXPECT_EQ(first.TipoOrdem, 2);
  EXPECT_EQ(first.Side, 1);
  EXPECT_EQ(first.Validade, 6);
  // The record holds a 1 for the strategy, which loads as the day trade value 1002.
  EXPECT_EQ(first.Strategy, 1002);
  EXPECT_EQ(first.MessageResult, 4);
  EXPECT_EQ(first.Status, 2);
  EXPECT_TRUE(first.bNewOrder);
  EXPECT_TRUE(first.bValidOrder);
  EXPECT_EQ(first.AccDesc.strTitular, "holder");
  EXPECT_EQ(first.strAgent, "agent");
  EXPECT_EQ(first.AccDesc.strAccountID, "12345");
  EXPECT_EQ(first.ClOrdID, "CL-1");
  EXPECT_EQ(first.dtValidityDate, 46'001.0);
  EXPECT_EQ(first.strStrategy, "oco");
  EXPECT_EQ(first.sotBestOffer, 1);
  // The old record has no field for it, so the floor stays at 0.
  EXPECT_EQ(first.MaxFloor, 0);
  // Numbering runs on across the two frames, so the order from the second one gets 1 and not 0.
  EXPECT_EQ(swing.Orders()[1]->nItemID, 1);
  EXPECT_EQ(swing.Orders()[1]->Qtd, 200);
}

// Only the first old file found is read; a framing fault costs one byte, and a frame cut by the end of a piece is
// completed by the next one.
TEST_F(OrderBaskets, AnOldFileSkipsItsFramingFaultsAndJoinsFramesAcrossPieces) {
  TByteWriter bad;
  bad.Byte(0x02);
  // Announces 5000 bytes, which is refused as a length. None of the bytes that follow in this stub
  // is 0x02, so the search goes on to the next frame.
  bad.Int32(5000);
  bad.Byte(0);
  TBytes file(bad.Written().begin(), bad.Written().end());
  TBytes broken = OldFrame("Broken", "ITUB4", 1);
  // The length is right and just the end byte is wrong, so the frame is dropped as a whole and no
  // basket "Broken" may appear.
  broken.back() = 0x04;
  file.insert(file.end(), broken.begin(), broken.end());
  const TBytes frame = OldFrame("Many", "VALE3", 100);
  // Makes the frames alone run past 4096 bytes whatever their size. A frame of 200 bytes gives 20
  // + 2 = 22 frames, or 4400 bytes.
  const std::size_t nFrames = 4096 / frame.size() + 2;
  for (std::size_t i = 0; i < nFrames; ++i) file.insert(file.end(), frame.begin(), frame.end());
  ForceDirectories(RoutingFolderOfProfile());
  ReplaceFile(JoinPath(RoutingFolderOfProfile(), "BasketsData.datd"), file);
  const std::string general = JoinPath(GetUserDirPath(), "Roteamento");
  ForceDirectories(general);
  // A sound file in the second place; its basket must stay out, because the file in the profile
  // has already been found.
  ReplaceFile(JoinPath(general, "BasketsData.datd"), OldFrame("Second", "PETR4", 7));

  TOrderBasketManager manager(m_Services, "ana");
  EXPECT_TRUE(m_Log.Contains("CORRUPTED BUFFER : Incorrect Length=5000")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("CORRUPTED BUFFER : Does Not End With ETX")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("CORRUPTED BUFFER : Not Enought Data Length=")) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("LoadAllBasketsFromFileV1: Path="), 1) << m_Log.Text();
  ASSERT_EQ(manager.BasketCount(), 1);
  EXPECT_EQ(manager.Basket(0).BasketName(), "Many");
  // The count is exact, so a frame cut at the end of a piece is neither lost nor loaded twice.
  EXPECT_EQ(manager.Basket(0).OrderCount(), static_cast<int>(nFrames));
}

// Extension blocks of older versions: before 4 every order is selected and has no library id; before 5 no floor.
TEST_F(OrderBaskets, OlderExtensionBlocksLeaveWhatTheyLackAtItsDefault) {
  struct TCase {
    std::uint8_t nVersion;
    bool bSelected;
    std::int64_t nVelmarID, nMaxFloor;
  };
  // The baskets are made alone, outside the manager's list.
  TOrderBasketManager baskets(m_Services, "ana");
  // The expected values are those of the hand-written block or a default. FullOrder holds another
  // library id and a floor of 300, yet versions 3 and 4 must still end with a floor of 0.
  for (const TCase& entry : {TCase{3, true, -1, 0}, TCase{4, false, 77, 0}, TCase{5, false, 77, 300}}) {
    TOrderBasket written(baskets, "W");
    written.AddOrder(FullOrder());
    TSectionedBinaryWriter out;
    out.BeginSection();
    // The main block comes from the real writer; just the extension behind it is laid out by hand,
    // since the version has to vary.
    written.ToStream(out);
    out.EndSection();
    out.Byte(entry.nVersion);
    out.Int32(1);
    out.BeginSection();
    out.Int32(7);
    // Buyer first, then seller, with the same five fields in the same order. The texts differ from
    // those in FullOrder, so a match shows that they came from this block.
    for (int side = 0; side < 2; ++side) {
      out.Int32(11);
      out.Int32(21);
      out.String("holder");
      out.String("acc");
      out.String("sub");
    }
    out.String("op");
    out.String("desk");
    out.String("memo");
    // A field is written from the version that introduced it onwards. An older block simply ends
    // earlier, and the reader must not look for more.
    if (entry.nVersion >= 4) {
      out.Boolean(false);
      out.Int64(77);
    }
    if (entry.nVersion >= 5) out.Int64(300);
    out.EndSection();

    const TBytes bytes(out.Written().begin(), out.Written().end());
    TSectionedBinaryReader in(bytes);
    TOrderBasket read(baskets, "R");
    in.BeginRead();
    // The main block creates the orders and the extension then fills in the ones already there.
    // SkipCurrent has to come between them, to leave the section before the extension's version
    // byte is read.
    read.FromStreamV2(in);
    in.SkipCurrent();
    read.FromStreamV3(in);
    ASSERT_EQ(read.OrderCount(), 1);
    const BasketOrdersRec& order = *read.Orders()[0];
    EXPECT_EQ(order.AccDesc.nWalletID, 7) << int(entry.nVersion);
    EXPECT_EQ(order.AccSeller.strAccountID, "acc") << int(entry.nVersion);
    EXPECT_EQ(order.strMemoID, "memo") << int(entry.nVersion);
    EXPECT_EQ(order.bSelectedOrder, entry.bSelected) << int(entry.nVersion);
    EXPECT_EQ(order.VelmarID, entry.nVelmarID) << int(entry.nVersion);
    EXPECT_EQ(order.MaxFloor, entry.nMaxFloor) << int(entry.nVersion);
  }
}

TEST_F(OrderBaskets, ABrokenCurrentFileKeepsTheBasketsReadBeforeTheFault) {
  {
    TOrderBasketManager manager(m_Services, "ana");
    manager.AddBasket("A").AddOrder(FullOrder());
    manager.AddBasket("B").AddOrder(FullOrder());
    manager.UpdateBasketsFile();
  }
  const std::string path = JoinPath(RoutingFolderOfProfile(), "BasketsData2.datd");
  TBytes content = ReadFileBytes(path);
  // The count at the start of the file still announces two baskets, so the reader runs out of data
  // within the second and logs the error.
  content.resize(content.size() - 20);  // cut into the second basket
  ReplaceFile(path, content);

  TOrderBasketManager manager(m_Services, "ana");
  EXPECT_TRUE(m_Log.Contains("TOrderBasketManager.LoadAllBasketsFromFileV2: Path=" + path + " Error=")) << m_Log.Text();
  // At least one, because the test leaves open whether the damaged second basket stays in the
  // list; the first must be whole.
  ASSERT_GE(manager.BasketCount(), 1);
  EXPECT_EQ(manager.Basket(0).BasketName(), "A");
  EXPECT_EQ(manager.Basket(0).OrderCount(), 1);
}

}  // namespace
}  // namespace velmar

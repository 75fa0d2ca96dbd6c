/*
 * Keeps order baskets, checks their orders and stores them per profile. The manager loads the
 * baskets when it is built, from the current file or else from an old one, and its destructor
 * saves them if a change was flagged. In the current format each basket is written as two blocks,
 * the orders and then their extensions, and the second is matched to the first by position, so
 * both must be written and read in the same order. Baskets reach the broker, asset and settings
 * lookups through the manager, which therefore has to outlive them.
 */
#include "routing/baskets/order_basket.h"

#include <fmt/format.h>

#include <algorithm>

#include "assets/asset_quote.h"
#include "core/file_utils.h"
#include "core/guarded.h"
#include "core/md5.h"
#include "core/translator.h"
#include "core/user_folder.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/test_tickers.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "routing/baskets/basket_services.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/order_validation.h"
#include "routing/common/routing_texts.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nOrdersBlockVersion = 3;
// FromStreamV3 branches on this number: from 3 on it reads the buyer and seller accounts and the
// three id texts, from 4 on the selection and VelmarID, from 5 on MaxFloor. A field added to
// ToStreamV2 needs a higher number and a branch of its own there.
constexpr std::uint8_t c_nExtensionBlockVersion = 5;
constexpr char c_strBasketsFile[] = "BasketsData2.datd";
constexpr char c_strOldBasketsFile[] = "BasketsData.datd";

// The old file: frames between STX and ETX, read in pieces of this size.
constexpr std::uint8_t c_nSTX = 0x02;
constexpr std::uint8_t c_nETX = 0x03;
constexpr std::size_t c_nOldFramePiece = 4096;
constexpr std::int32_t c_nOldFrameMaxLength = 4096;
// STX, four length bytes and one byte more, which in the shortest frame is already the ETX.
constexpr std::size_t c_nOldFrameHead = 6;  // what must be in hand to look at a frame

// A stored test ticker takes the exchange of the test-ticker table.
void FixTestTickerBolsa(TAssetIdentifier& asset) {
  // A negative index means the ticker is not in the table, and the stored exchange stays as it was
  // read.
  const int index = BolsaIndexByName(asset.strTicker);
  if (index >= 0) asset.nBolsa = TestTickers()[static_cast<std::size_t>(index)].nBolsa;
}

// The closing bracket is fixed in the format, so the caller's text has to bring the opening one:
// with "(" a basket A of two orders and an empty B give "A(2), B(0)".
std::string BasketsSummary(const std::vector<std::unique_ptr<TOrderBasket>>& baskets, std::string_view open) {
  std::string text;
  for (const auto& basket : baskets) {
    if (!text.empty()) text += ", ";
    text += fmt::format("{}{}{})", basket->BasketName(), open, basket->OrderCount());
  }
  return text;
}

// Reads what the old file and its padded records left behind: Int32, then 4 unused bytes.
std::int32_t PaddedInt32(TByteReader& in) {
  const std::int32_t value = in.Int32();
  in.Skip(4);
  return value;
}

const std::string& BasketText(std::string_view key) { return Translate("OrderBasketU", key); }

// The first check that fails names the message; empty when all pass.
std::string OrderLevelFault(const IBasketServices& services, const BasketOrdersRec& order,
                            const TReferenceValues& reference) {
  const TRotConfigManager* settings = services.Settings();
  TBaseDataLoader* loader = services.DataLoader();
  // The validators write their own text here, but only their verdict counts: the basket shows its
  // own short message instead.
  std::string message;
  // Even a price that is not used goes on the wire.
  if (!AreSendablePrices({order.Price, order.dStopPrice})) return BasketText("InvalidPrice");
  // These orders skip the price rules only; their price and stop price have already passed the
  // sendable check above.
  const bool bPriceFree = order.TipoOrdem == 1 || order.sotBestOffer == 1 || order.sotBestOffer == 2;
  if (!bPriceFree && !ValidateOrderPrice(loader, message, order.Side, reference, order.Price, order.dStopPrice,
                                         order.AssetID, {.bIsStop = order.TipoOrdem == 3})) {
    return BasketText("InvalidPrice");
  }
  if (!ValidateOrderQtd(loader, settings, message, order.AssetID, false, order.Qtd, order.MaxFloor, reference)) {
    return BasketText("InvalidQty");
  }
  // A zero date means none was given and passes. Any other date needs Validade 6 and a day not
  // before today: today passes, yesterday fails, and tomorrow fails too if Validade is not 6.
  if (order.dtValidityDate != 0 && (order.Validade != 6 || DateOf(order.dtValidityDate) < Today())) {
    return BasketText("InvalidDate");
  }
  if (order.TipoOrdem == 4 &&
      !ValidateOrderStopPrice(loader, message, order.Side, reference, order.dStopPrice, order.AssetID, false)) {
    return BasketText("InvalidStop");
  }
  return {};
}

}  // namespace

// TOrderBasket

bool TOrderBasket::ValidateItem(BasketOrdersRec& order) const {
  // Works in two stages: first whether the account exists and may trade the asset, then price,
  // quantity, date and stop. Verdict and text are stored in the order, and the result tells only
  // whether either of them changed, not whether the order is valid.
  const IBasketServices& services = Services();
  TAsset* asset = FindAsset(services.DataLoader(), order.AssetID);
  const bool bTestTicker = IsTestTicker(order.AssetID);
  std::string message;
  bool bValid = false;
  TCorretora* broker = services.BrokerOfAccount(order.AccDesc);
  if (broker != nullptr && broker->Accounts().GetAccountByID(order.AccDesc.strAccountID, TAccountLookup::alFind,
                                                             "TOrderBasket.ValidateItem") != nullptr) {
    std::string assetMessage;
    bValid = services.CanTradeAsset(assetMessage, order.AssetID, order.AccDesc);
    if (!bValid) message = BasketText("InvalidSymbol");
  } else {
    message = RotText("InvalidAccount");
  }
  // The second stage needs the asset's data from the server, or a test ticker that has no asset.
  // In other cases the order keeps the verdict of the trade check alone.
  if (bValid && ((asset != nullptr && asset->IsFromServer()) || (asset == nullptr && bTestTicker))) {
    TReferenceValues reference;
    if (!bTestTicker && asset != nullptr) {
      // Without a quote the reference close is 0. Test tickers skip this step and are checked
      // against the default reference values.
      reference = {asset->GetAssetQuote() ? asset->GetAssetQuote()->Close() : 0, asset->RotLote(),
                   asset->MinRotOrderQtd(), asset->FloatDigits(), asset->MinOrderIncrement()};
    }
    message = OrderLevelFault(services, order, reference);
    bValid = message.empty();
  }
  // Compared before the text is moved away below. An order that stays invalid but goes from a
  // price fault to a quantity fault counts as changed, so that the listeners see the new text.
  const bool bChanged = order.bValidOrder != bValid || order.strValidateMsg != message;
  order.bValidOrder = bValid;
  order.strValidateMsg = bValid ? std::string() : std::move(message);
  return bChanged;
}

IBasketServices& TOrderBasket::Services() const { return m_BasketManager.Services(); }

TOrderBasket::TOrderBasket(TOrderBasketManager& pManager, std::string strName)
    : m_strName(std::move(strName)), m_BasketManager(pManager) {}

// An asset that still had this basket as subscriber would call a destroyed object at its next
// quote. The asset ids come from the orders, so this has to run while the list still exists.
TOrderBasket::~TOrderBasket() {
  TBaseDataLoader* loader = Services().DataLoader();
  for (const auto& order : m_lstOrders) {
    if (TAsset* asset = FindOrCreateAsset(loader, order->AssetID, "TOrderBasket"))
      asset->Quote().RemoveCotationSubscriber(this);
  }
}

void TOrderBasket::AssetTinyBookChange(TAssetQuote& Sender) {
  if (m_Notifiable) m_Notifiable(*this, Sender);
}

void TOrderBasket::AssetTheoreticalChange(TAssetQuote& Sender) {
  // One ticker of the basket is enough to recheck all its orders, but listeners hear only of those
  // whose verdict or text changed. They must not add orders to this basket during the call,
  // because the loop is walking the list.
  if (!m_lstTickers.Contains(Sender.AssetID())) return;
  for (const auto& order : m_lstOrders) {
    if (ValidateItem(*order)) NotifyBasketOrderChange(order->nItemID, *order, 2);
  }
}

void TOrderBasket::AddOrder(PBasketOrdersRec order) {
  // Each asset is listed once however many orders use it. The id has to be read before the order
  // is moved into the list.
  if (!m_lstTickers.Contains(order->AssetID)) m_lstTickers.push_back(order->AssetID);
  m_lstOrders.push_back(std::move(order));
}

int TOrderBasket::ValidOrderCount() const {
  return static_cast<int>(std::ranges::count_if(m_lstOrders, [](const auto& order) { return order->bValidOrder; }));
}

int TOrderBasket::SelectedOrderCount() const {
  return static_cast<int>(std::ranges::count_if(m_lstOrders, [](const auto& order) { return order->bSelectedOrder; }));
}

int TOrderBasket::SendOrderCount() const {
  // An order goes out only when it is both valid and selected: of one valid, one selected and one
  // that is both, this counts 1.
  return static_cast<int>(std::ranges::count_if(
      m_lstOrders, [](const auto& order) { return order->bValidOrder && order->bSelectedOrder; }));
}

void TOrderBasket::FixOrdersID() {
  // Makes the id equal to the position: stored ids 4, 7 and 9 become 0, 1 and 2.
  for (std::size_t i = 0; i < m_lstOrders.size(); ++i) m_lstOrders[i]->nItemID = static_cast<std::int32_t>(i);
}

// One broker that authenticates by password is enough for true. Orders with an unknown broker are
// passed over, but when no broker at all is known, as in an empty basket, the answer is true as
// well.
bool TOrderBasket::NeedShowPassword() const {
  bool bKnownBroker = false;
  for (const auto& order : m_lstOrders) {
    const TCorretora* broker = Services().BrokerOfAccount(order->AccDesc);
    if (broker == nullptr) continue;
    if (broker->Definition().AuthenticatePasswd()) return true;
    bKnownBroker = true;
  }
  return !bKnownBroker;
}

void TOrderBasket::Subscribe(IOrderBasketNotifiable* listener) {
  // A listener that subscribes twice is kept once, so it gets one call per change.
  if (std::ranges::find(m_lstSubscribers, listener) == m_lstSubscribers.end()) m_lstSubscribers.push_back(listener);
}

void TOrderBasket::Unsubscribe(IOrderBasketNotifiable* listener) { std::erase(m_lstSubscribers, listener); }

void TOrderBasket::NotifyBasketOrderChange(std::int32_t nItemID, const BasketOrdersRec& order, std::uint8_t kind) {
  // Goes by index and asks for the size each time, because a call may subscribe another listener
  // and move the vector's storage; the newcomer is then called in the same round. A listener that
  // throws is logged and dropped, and the others still get their call.
  for (std::size_t index = 0; index < m_lstSubscribers.size();) {
    IOrderBasketNotifiable* listener = m_lstSubscribers[index];
    try {
      listener->BasketOrderChange(nItemID, order, kind);
      ++index;
    } catch (...) {
      AppendLogError("TOrderBasket.NotifyBasketOrderChange: nIndex={} Class={} Exception=\"{}\"", index,
                     typeid(*listener).name(), CurrentExceptionMessage());
      // One that left the list during its own call is no longer at `index`: the next listener is.
      std::erase(m_lstSubscribers, listener);
    }
  }
}

// The fields carry no tags, so FromStreamV2 has to read them in exactly this order and with these
// widths.
void TOrderBasket::ToStream(TByteWriter& out) const {
  auto text = [&out](std::string_view value) { Write7BitString(out, value, TTextEncoding::Utf16); };
  out.Byte(c_nOrdersBlockVersion);
  out.Int32(static_cast<std::int32_t>(m_lstOrders.size()));
  for (const auto& order : m_lstOrders) {
    out.Int32(order->nItemID);
    out.Int64(order->Qtd);
    for (double value : {order->Price, order->dLossPrice, order->dStopPrice, order->dGainPrice, order->dStopGainPrice,
                         order->dTotal}) {
      out.Double(value);
    }
    // The file keeps only the low 32 bits of the message id.
    out.Int32(static_cast<std::int32_t>(order->MessageID));
    out.Int32(order->AccDesc.nCorretoraID);
    out.Byte(order->TipoOrdem);
    out.Byte(order->Side);
    out.Byte(order->TipoStop);
    out.Byte(order->Validade);
    // Stored as a yes or no: a strategy other than the day-trade one comes back as 0.
    out.Boolean(order->Strategy == c_nBasketDayTradeStrategy);
    out.Byte(order->MessageResult);
    out.Byte(order->Status);
    out.Boolean(order->bNewOrder);
    out.Boolean(order->bValidOrder);
    text(order->AccDesc.strTitular);
    text(order->strAgent);
    text(order->AssetID.strTicker);
    text(order->AccDesc.strAccountID);
    text(order->AccDesc.strSubAccountID);
    text(order->ClOrdID);
    text(order->strValidateMsg);
    out.Byte(order->AssetID.nBolsa);
    out.Byte(static_cast<std::uint8_t>(order->AssetID.ftFeed));
    out.DateTime(order->dtValidityDate);
    text(order->strStrategy);
    out.Byte(order->sotBestOffer);
  }
}

// No item id is written here: the nth section belongs to the nth order of the ToStream block.
void TOrderBasket::ToStreamV2(TSectionedBinaryWriter& out) const {
  out.Byte(c_nExtensionBlockVersion);
  out.Int32(static_cast<std::int32_t>(m_lstOrders.size()));
  for (const auto& order : m_lstOrders) {
    // The section marks where the order's data ends, so a reader that knows fewer fields can step
    // over the rest.
    out.BeginSection();
    // Wallet ids keep only their low 32 bits, like the message id.
    out.Int32(static_cast<std::int32_t>(order->AccDesc.nWalletID));
    for (const TAccountDescription* account : {&order->AccBuyer, &order->AccSeller}) {
      out.Int32(account->nCorretoraID);
      out.Int32(static_cast<std::int32_t>(account->nWalletID));
      out.String(account->strTitular);
      out.String(account->strAccountID);
      out.String(account->strSubAccountID);
    }
    out.String(order->strOperatorID);
    out.String(order->strDeskID);
    out.String(order->strMemoID);
    out.Boolean(order->bSelectedOrder);
    out.Int64(order->VelmarID);
    out.Int64(order->MaxFloor);
    out.EndSection();
  }
}

void TOrderBasket::FromStreamV2(TSectionedBinaryReader& in) {
  in.Byte();  // the version, which changed nothing that is read here
  const std::int32_t count = in.Int32();
  for (std::int32_t i = 0; i < count; ++i) {
    auto order = std::make_unique<BasketOrdersRec>();
    order->nItemID = in.Int32();
    order->Qtd = in.Int64();
    for (double* value : {&order->Price, &order->dLossPrice, &order->dStopPrice, &order->dGainPrice,
                          &order->dStopGainPrice, &order->dTotal}) {
      *value = in.Double();
    }
    // Only the low half was stored: an id of 4294967297 was written as 1 and stays 1.
    order->MessageID = in.Int32();
    order->AccDesc.nCorretoraID = in.Int32();
    order->TipoOrdem = in.Byte();
    order->Side = in.Byte();
    order->TipoStop = in.Byte();
    order->Validade = in.Byte();
    order->Strategy = in.Boolean() ? c_nBasketDayTradeStrategy : 0;
    order->MessageResult = in.Byte();
    order->Status = in.Byte();
    order->bNewOrder = in.Boolean();
    order->bValidOrder = in.Boolean();
    order->AccDesc.strTitular = in.String();
    order->strAgent = in.String();
    order->AssetID.strTicker = in.String();
    order->AccDesc.strAccountID = in.String();
    order->AccDesc.strSubAccountID = in.String();
    order->ClOrdID = in.String();
    order->strValidateMsg = in.String();
    order->AssetID.nBolsa = in.Byte();
    order->AssetID.ftFeed = static_cast<TFeedType>(in.Byte());
    order->dtValidityDate = in.DateTime();
    order->strStrategy = in.String();
    order->sotBestOffer = in.Byte();
    // Has to come before AddOrder, which copies the asset id into the ticker list; otherwise the
    // list would keep the stored exchange.
    FixTestTickerBolsa(order->AssetID);
    AddOrder(std::move(order));
  }
}

// Completes the orders that FromStreamV2 has just added, so it must run after it on the same
// basket.
void TOrderBasket::FromStreamV3(TSectionedBinaryReader& in) {
  const std::uint8_t version = in.Byte();
  const std::int32_t count = in.Int32();
  for (std::int32_t i = 0; i < count; ++i) {
    in.BeginRead();
    // A section without an order at its position is not read, only skipped below.
    if (static_cast<std::size_t>(i) < m_lstOrders.size()) {
      BasketOrdersRec& order = *m_lstOrders[static_cast<std::size_t>(i)];
      order.AccDesc.nWalletID = in.Int32();
      if (version >= 3) {
        for (TAccountDescription* account : {&order.AccBuyer, &order.AccSeller}) {
          account->nCorretoraID = in.Int32();
          account->nWalletID = in.Int32();
          account->strTitular = in.String();
          account->strAccountID = in.String();
          account->strSubAccountID = in.String();
        }
        order.strOperatorID = in.String();
        order.strDeskID = in.String();
        order.strMemoID = in.String();
        // Version 3 stores neither of these two values, so they are set here; from version 4 on
        // the next block overwrites them.
        order.bSelectedOrder = true;
        order.VelmarID = -1;
      }
      if (version >= 4) {
        order.bSelectedOrder = in.Boolean();
        order.VelmarID = in.Int64();
      }
      if (version >= 5) order.MaxFloor = in.Int64();
    }
    // Moves to the end of the section however much of it was read, which keeps the next order
    // aligned even when a later version stores more fields.
    in.SkipCurrent();
  }
}

void TOrderBasket::FromOldStream(TByteReader& in) {
  // One flag for the whole frame: when it is zero, no order in it carries the strategy text and
  // the best-offer byte, and both keep the record's defaults.
  const bool bStrategyFields = in.Byte() != 0;
  const std::uint16_t count = in.Word();
  for (std::uint16_t i = 0; i < count; ++i) {
    auto order = std::make_unique<BasketOrdersRec>();
    order->nItemID = PaddedInt32(in);
    order->Qtd = in.Int64();
    for (double* value : {&order->Price, &order->dLossPrice, &order->dStopPrice, &order->dGainPrice,
                          &order->dStopGainPrice, &order->dTotal}) {
      *value = in.Double();
    }
    order->MessageID = PaddedInt32(in);
    order->AccDesc.nCorretoraID = PaddedInt32(in);
    order->TipoOrdem = in.Byte();
    order->Side = in.Byte();
    order->TipoStop = in.Byte();
    order->Validade = in.Byte();
    order->Strategy = in.Byte() == 1 ? c_nBasketDayTradeStrategy : 0;
    order->MessageResult = in.Byte();
    order->Status = in.Byte();
    order->bNewOrder = in.Boolean();
    order->bValidOrder = in.Boolean();
    order->AccDesc.strTitular = in.Text(Str16);
    order->strAgent = in.Text(Str16);
    order->AssetID.strTicker = in.Text(Str16);
    order->AccDesc.strAccountID = in.Text(Str16);
    order->AccDesc.strSubAccountID = in.Text(Str16);
    order->ClOrdID = in.Text(Str16);
    order->strValidateMsg = in.Text(Str16);
    // The old format stores the exchange as text, where the current one has a byte.
    order->AssetID.nBolsa = StrToBolsa(in.Text(Str16));
    order->AssetID.ftFeed = static_cast<TFeedType>(in.Byte());
    order->dtValidityDate = in.DateTime();
    if (bStrategyFields) {
      order->strStrategy = in.Text(Str16);
      order->sotBestOffer = in.Byte();
    }
    FixTestTickerBolsa(order->AssetID);
    AddOrder(std::move(order));
  }
}

// TOrderBasketManager

TOrderBasketManager::TOrderBasketManager(IBasketServices& Services, std::string strProfileCode)
    : m_Services(Services), m_strProfileCode(std::move(strProfileCode)) {
  const std::string path = BasketsFileName();
  // The old files are looked at only when the current one does not exist; one that exists but
  // fails to load does not bring them back.
  if (FileExists(path)) {
    LoadAllBasketsFromFileV2(path);
  } else {
    LoadAllBasketsFromFileV1();
  }
  // Replaces the ids read from the file, which for a basket joined from several old frames need
  // not follow one another.
  for (const auto& basket : m_lstBaskets) basket->FixOrdersID();
}

TOrderBasketManager::~TOrderBasketManager() {
  if (m_bChanged) SaveAllBasketsToFile();
}

TOrderBasket& TOrderBasketManager::AddBasket(std::string strName) {
  // The baskets sit behind unique_ptr, so the returned reference stays valid when the list grows.
  return *m_lstBaskets.emplace_back(std::make_unique<TOrderBasket>(*this, std::move(strName)));
}

std::string TOrderBasketManager::ProfileFolder() const {
  // The profile code enters the path only as its MD5 text, so characters that a folder name cannot
  // hold do no harm.
  return JoinPath(JoinPath(JoinPath(GetUserDirPath(), "Profile"), GetMD5Text(m_strProfileCode)), "Roteamento");
}

std::string TOrderBasketManager::BasketsFileName() const { return JoinPath(ProfileFolder(), c_strBasketsFile); }

std::vector<std::string> TOrderBasketManager::OldBasketsFileNames() const {
  // Tried in this order: the profile's own folder goes before the shared one.
  return {JoinPath(ProfileFolder(), c_strOldBasketsFile),
          JoinPath(JoinPath(GetUserDirPath(), "Roteamento"), c_strOldBasketsFile)};
}

void TOrderBasketManager::SaveAllBasketsToFile() {
  const std::string path = BasketsFileName();
  // The destructor calls this, so a failure is reported through the handler and not passed on.
  Guarded(
      [&] {
        TSectionedBinaryWriter out;
        // Tells the loader that an extension block follows each basket; a zero here would make it
        // skip FromStreamV3.
        out.Byte(1);
        out.Int32(static_cast<std::int32_t>(m_lstBaskets.size()));
        for (const auto& basket : m_lstBaskets) {
          // The section covers the name and the orders only. The extension block comes after it,
          // and the loader relies on that place.
          out.BeginSection();
          out.String(basket->BasketName());
          basket->ToStream(out);
          out.EndSection();
          basket->ToStreamV2(out);
        }
        ForceDirectories(ProfileFolder());
        // The file is touched only now, with all the bytes ready, so an error while building them
        // leaves the old one as it was.
        ReplaceFile(path, out.Written());
        AppendLogVelmar("TOrderBasketManager.SaveAllBasketsToFile: Path={} BasketCount={} Baskets={}", path,
                        m_lstBaskets.size(), BasketsSummary(m_lstBaskets, " ("));
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TOrderBasketManager.SaveAllBasketsToFile: Path={} Error={}", path, error));
      });
}

void TOrderBasketManager::LoadAllBasketsFromFileV2(const std::string& path) {
  AppendLogVelmar("TOrderBasketManager.LoadAllBasketsFromFileV2: Path={} {}", path, GetFileDatesText(path));
  Guarded(
      [&] {
        const TBytes content = ReadFileBytes(path);
        TSectionedBinaryReader in(content);
        const bool bExtensions = in.Byte() != 0;
        const std::int32_t count = in.Int32();
        for (std::int32_t i = 0; i < count; ++i) {
          in.BeginRead();
          std::string name = in.String();
          // The basket joins the list before its orders are read, so when the data breaks off, the
          // baskets and orders read up to there are kept.
          TOrderBasket& basket = AddBasket(std::move(name));
          basket.FromStreamV2(in);
          // Brings the reader to the end of the basket's section, where the extension block
          // begins.
          in.SkipCurrent();
          if (bExtensions) basket.FromStreamV3(in);
        }
        AppendLogVelmar("TOrderBasketManager.LoadAllBasketsFromFileV2: Loaded BasketCount={} Baskets={}",
                        m_lstBaskets.size(), BasketsSummary(m_lstBaskets, "("));
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TOrderBasketManager.LoadAllBasketsFromFileV2: Path={} Error={}", path, error));
      });
}

void TOrderBasketManager::LoadAllBasketsFromFileV1() {
  for (const std::string& path : OldBasketsFileNames()) {
    if (!FileExists(path)) continue;
    AppendLogVelmar("TOrderBasketManager.LoadAllBasketsFromFileV1: Path={} {}", path, GetFileDatesText(path));
    Guarded(
        [&] {
          const TBytes content = ReadFileBytes(path);
          TBytes pending;
          // A file of 10000 bytes goes in as 4096, 4096 and 1808. What is left of a frame cut at a
          // border stays in pending and is completed by the next piece.
          for (std::size_t start = 0; start < content.size(); start += c_nOldFramePiece) {
            const std::size_t end = std::min(content.size(), start + c_nOldFramePiece);
            pending.insert(pending.end(), content.begin() + static_cast<std::ptrdiff_t>(start),
                           content.begin() + static_cast<std::ptrdiff_t>(end));
            ParseOldBasketFrames(pending);
          }
        },
        [&](const std::string& error) {
          TExceptionObject::SilentException(
              this, fmt::format("TOrderBasketManager.LoadAllBasketsFromFileV1: Path={} Error={}", path, error));
        });
    // Only the first file found is used, even when loading it failed.
    return;
  }
}

// Takes the complete frames from the front of pending and leaves the rest. When a frame does not
// check out, the search moves on by one byte, not by the stated length, since that length may
// itself be damaged.
void TOrderBasketManager::ParseOldBasketFrames(TBytes& pending) {
  std::size_t start = 0;
  while (pending.size() - start >= c_nOldFrameHead) {
    const std::uint8_t* frame = pending.data() + start;
    const std::size_t inHand = pending.size() - start;
    if (frame[0] != c_nSTX) {
      AppendLogError("TOrderBasketManager.LoadAllBasketsFromFile : CORRUPTED BUFFER : Does Not Start With STX");
      ++start;
      continue;
    }
    TByteReader head(TByteSpan(frame + 1, 4));
    // Counts the whole frame, with the STX, these four bytes and the ETX.
    const std::int32_t length = head.Int32();
    if (length < 1 || length > c_nOldFrameMaxLength) {
      AppendLogError("TOrderBasketManager.LoadAllBasketsFromFile : CORRUPTED BUFFER : Incorrect Length={}", length);
      ++start;
      continue;
    }
    if (static_cast<std::size_t>(length) > inHand) {
      AppendLogError(
          "TOrderBasketManager.LoadAllBasketsFromFile : CORRUPTED BUFFER : Not Enought Data Length={} Buffer size={}",
          length, inHand);
      // Leaves the loop without moving start, so the unfinished frame stays in pending for the
      // next piece.
      break;
    }
    if (frame[length - 1] != c_nETX) {
      AppendLogError("TOrderBasketManager.LoadAllBasketsFromFile : CORRUPTED BUFFER : Does Not End With ETX");
      ++start;
      continue;
    }
    // Name and orders lie between the length and the ETX.
    TByteReader body(TByteSpan(frame + 5, static_cast<std::size_t>(std::max(length - 6, 0))));
    std::string name = body.Text(Str16);
    TOrderBasket* basket = m_lstBaskets.empty() ? nullptr : m_lstBaskets.back().get();
    // A basket may be spread over several frames, but only neighbours are joined: frames named A,
    // A, B, A give three baskets, A, B and A.
    if (basket == nullptr || basket->BasketName() != name) basket = &AddBasket(std::move(name));
    basket->FromOldStream(body);
    start += static_cast<std::size_t>(length);
  }
  // Drops what was read or skipped; without this the next call would load the same frames again.
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(start));
}

}  // namespace velmar

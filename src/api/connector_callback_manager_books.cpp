// The host's book callbacks, and the arrays of offers and price levels that become the host's.
//
// An offer array: Int32 count N, Int32 size in bytes, N entries, Int32 flags (1: it holds the side's last offer, 2: its
// first). An entry: Double price, the quantity (Int32 in the first generation, Int64 in the second), Int32 agent,
// Int64 offer id, and the date as a UInt16 length and that many ANSI characters.
//
// A price-level array: Int32 count N, Int32 size, N entries of Double price, the quantity (Int32 or Int64) and Int32
// number of offers.
#include <fmt/format.h>

#include <cstdlib>
#include <new>

#include "api/connector_callback_manager.h"
#include "api/marshalling.h"
#include "assets/book.h"
#include "core/byte_writer.h"
#include "platform/encodings.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

// The limit holds for each side separately. A full chunk takes 610 * 49 + 12 = 29,902 bytes in the
// first generation and 610 * 53 + 12 = 32,342 in the second.
constexpr std::size_t c_nOffersPerChunk = 610;
// The two Int32 fields in front, count and size. The trailer below is the Int32 of flags, which
// price-level arrays don't have.
constexpr std::size_t c_nArrayHeader = 8;
constexpr std::size_t c_nOfferTrailer = 4;
// "dd/mm/yyyy hh:nn:ss.zzz"
constexpr std::size_t c_nDateLength = 23;
// The terms follow the order in which WriteOffer writes them: price, quantity, agent, offer id,
// date length, date. A change there needs the same change here.
constexpr std::size_t c_nOfferV1 = 8 + 4 + 4 + 8 + 2 + c_nDateLength;
constexpr std::size_t c_nOfferV2 = 8 + 8 + 4 + 8 + 2 + c_nDateLength;
// The host reads entries by these sizes, so a changed term stops the build here.
static_assert(c_nOfferV1 == 49 && c_nOfferV2 == 53);
// 16 bytes for a level in the first generation and 20 in the second, as WriteLevel writes them.
constexpr std::size_t c_nLevelV1 = 8 + 4 + 4;
constexpr std::size_t c_nLevelV2 = 8 + 8 + 4;

constexpr std::int32_t c_nFlagLastChunk = 1;
constexpr std::int32_t c_nFlagFirstChunk = 2;

// A change that carries no date of its own shows this one.
constexpr TDateTime c_dtNoOfferDate = 32'874;  // 1 January 1990
constexpr std::size_t c_nNoBook = 0;

// Selects the width of the quantity; the other fields are the same in both generations.
enum class TGeneration : std::uint8_t { V1, V2 };

// An array of the host's, in the memory that FreePointer gives back. It frees itself until it is handed over.
class THostArray {
 public:
  // The memory comes from malloc because KeepArrays and the destructor give it back with free. The
  // size is that of the whole array, header and trailer included, and is also written into the
  // header.
  THostArray(std::size_t size, std::size_t count, std::string_view mismatch)
      : m_pBytes(static_cast<std::uint8_t*>(std::malloc(size))),
        m_nSize(size),
        m_strMismatch(mismatch),
        m_Out(Bytes()) {
    // The writer has been constructed by now, over the empty span that Bytes gives for a null
    // pointer; nothing may be written before this test.
    if (!m_pBytes) throw std::bad_alloc();
    m_Out.Int32(static_cast<std::int32_t>(count));
    m_Out.Int32(static_cast<std::int32_t>(size));
  }
  // After Release the pointer is null, and free does nothing with that.
  ~THostArray() { std::free(m_pBytes); }
  // A copy would free the same block a second time. The builders therefore construct the arrays in
  // place, with emplace.
  THostArray(const THostArray&) = delete;
  THostArray& operator=(const THostArray&) = delete;

  TByteWriter& Out() { return m_Out; }

  void* Release() {
    // The block starts uninitialised, so one that isn't filled exactly must not reach the host. On
    // a throw the object still owns the block and its destructor frees it.
    if (m_Out.Position() != m_nSize) {
      throw Exception(fmt::format("{} | Expected={} Actual={}", m_strMismatch, m_nSize, m_Out.Position()));
    }
    return std::exchange(m_pBytes, nullptr);
  }

 private:
  std::span<std::uint8_t> Bytes() const { return {m_pBytes, m_pBytes ? m_nSize : 0}; }

  std::uint8_t* m_pBytes;
  const std::size_t m_nSize;
  // Only a view: the text must outlive the array, as the string literals passed by the builders
  // do.
  const std::string_view m_strMismatch;  // what a wrong size is reported as
  // Must stay the last member: its initialiser calls Bytes, which reads m_pBytes and m_nSize, and
  // members are initialised in the order of their declaration.
  TByteWriter m_Out;
};

void WriteOffer(TByteWriter& out, const BookOffer& offer, const std::string& date, TGeneration generation) {
  out.Double(offer.dPrice);
  // A quantity such as 3,000,000,000 doesn't fit an Int32, so the first generation sends it
  // through SaturatedInt32, while the second carries it whole.
  generation == TGeneration::V1 ? out.Int32(SaturatedInt32(offer.nQtd)) : out.Int64(offer.nQtd);
  out.Int32(offer.nAgent);
  out.Int64(offer.nOfferID);
  // The entry sizes count on exactly c_nDateLength characters. A date of 22 would leave the array
  // one byte short, and Release would throw.
  out.Text(date, AnsiStr16);
}

void WriteLevel(TByteWriter& out, const BookPriceGroup& level, TGeneration generation) {
  out.Double(level.dPrice);
  generation == TGeneration::V1 ? out.Int32(SaturatedInt32(level.nQtd)) : out.Int64(level.nQtd);
  out.Int32(level.nCount);
}

// A side that is absent and one that is empty both count as 0 offers.
std::size_t SizeOf(const std::optional<std::vector<BookOffer>>& list) { return list ? list->size() : c_nNoBook; }

// The host gets the number 1 or 0 in a wide character, not the digit.
char16_t CharFlag(bool value) { return value ? 1 : 0; }

// Arrays whose callback was cleared after they were built have nobody to go to.
template <class Callback>
bool KeepArrays(Callback callback, void* sell, void* buy) {
  // True means that the arrays go on to the host, which then frees them. Otherwise both are freed
  // here; either may be null.
  if (callback) return true;
  std::free(sell);
  std::free(buy);
  return false;
}

}  // namespace

// The offers go as they were queued: the signal still holds them, and goes with them.
void TConnectorCallbackManager::DeliverOfferBook(BookOfferUpdateSignal& a_OfferBook, const THostAsset& a_Asset) {
  auto& signal = a_OfferBook;
  // A field that the signal marks as absent is overwritten, so that the host never sees what
  // happened to be in it. The flags themselves are passed along with the values.
  if (!signal.bHasOfferID) signal.nOfferID = 0;
  if (!signal.bHasQtd) signal.nQtd = 0;
  if (!signal.bHasPrice) signal.dPrice = 0;
  if (!signal.bHasAgent) signal.nAgent = 0;
  // A full book goes out with the side set to bsBuy, whatever the signal carried; its offers
  // travel in the two lists.
  if (signal.Action == TActionType::atFullBook) signal.Side = TBookSide::bsBuy;
  if (!signal.bHasDate) signal.dtDate = c_dtNoOfferDate;

  const std::size_t buys = SizeOf(signal.lstBuy);
  const std::size_t sells = SizeOf(signal.lstSell);
  // Without this case the loop below would make no turn and a change that brings no offers would
  // never be reported. The host gets null for both arrays.
  if (buys == 0 && sells == 0) {
    InvokeOfferBookCallback(signal, a_Asset, {});
    return InvokeOfferBookCallbackV2(signal, a_Asset, {});
  }
  // The sides advance together, and the longer one sets the number of calls. With 1,500 buys and
  // 700 sells the starts are 0, 610 and 1,220: the buys go as 610, 610 and 280, the sells as 610
  // and 90, and the third call has null for the sells. Each call repeats the signal's other
  // fields.
  for (std::size_t start = 0; start < buys || start < sells; start += c_nOffersPerChunk) {
    // Each array is built whole before anything is called, so that a failure leaves the host nothing.
    const auto chunk = [&](const auto& list, std::size_t total) {
      // The sizes are unsigned, so the test of start comes first: total - start would wrap around
      // for a side that has already ended.
      const std::size_t count = start < total ? std::min(c_nOffersPerChunk, total - start) : 0;
      return BuildOfferBookArrays(list, start, count, start + c_nOffersPerChunk >= total);
    };
    const auto buy = chunk(signal.lstBuy, buys);
    const auto sell = chunk(signal.lstSell, sells);
    // Each call gets the pointers of its own generation and null for the other, so each array is
    // handed over or freed by exactly one of the two calls.
    InvokeOfferBookCallback(signal, a_Asset, {.Buy = {.pV1 = buy.pV1}, .Sell = {.pV1 = sell.pV1}});
    InvokeOfferBookCallbackV2(signal, a_Asset, {.Buy = {.pV2 = buy.pV2}, .Sell = {.pV2 = sell.pV2}});
  }
}

TConnectorCallbackManager::TBookArrays TConnectorCallbackManager::BuildOfferBookArrays(
    const std::optional<std::vector<BookOffer>>& a_List, std::size_t a_nStart, std::size_t a_nCount,
    bool a_bLast) const {
  // A start beyond the end of this side, as when the other side is longer, gives null pointers.
  if (!a_List || a_List->empty() || a_List->size() < a_nStart + a_nCount) return {};
  // The flags let the host put a side together again: 1,500 offers go out with 2, 0 and 1, while a
  // side that fits into one chunk has both bits, 3.
  std::int32_t flags = 0;
  if (a_bLast) flags |= c_nFlagLastChunk;
  if (a_nStart == 0) flags |= c_nFlagFirstChunk;

  std::optional<THostArray> v1;
  std::optional<THostArray> v2;
  // An array is built only for a generation whose callback is set now. The callback is loaded
  // again before the call, and KeepArrays deals with one that was cleared in between.
  if (m_Callbacks.m_OfferBookCallback.load()) {
    // For two offers this is 49 * 2 + 8 + 4 = 110 bytes; the second generation takes 53 * 2 + 12 =
    // 118.
    v1.emplace(c_nOfferV1 * a_nCount + c_nArrayHeader + c_nOfferTrailer, a_nCount, "OfferBookV1 Size Mismatch");
  }
  if (m_Callbacks.m_OfferBookCallbackV2.load()) {
    v2.emplace(c_nOfferV2 * a_nCount + c_nArrayHeader + c_nOfferTrailer, a_nCount, "OfferBookV2 Size Mismatch");
  }
  for (std::size_t i = a_nStart; i < a_nStart + a_nCount; ++i) {
    const BookOffer& offer = (*a_List)[i];
    if (v1) WriteOffer(v1->Out(), offer, FormatConnectorDateTime(offer.dtOffer), TGeneration::V1);
    if (v2) WriteOffer(v2->Out(), offer, FormatConnectorDateTime(offer.dtOffer), TGeneration::V2);
  }
  // The flags lie behind the entries, so they can be written only after the loop. Release then
  // finds the array full.
  if (v1) v1->Out().Int32(flags);
  if (v2) v2->Out().Int32(flags);
  return {.pV1 = v1 ? v1->Release() : nullptr, .pV2 = v2 ? v2->Release() : nullptr};
}

TConnectorCallbackManager::TBookArrays TConnectorCallbackManager::BuildPriceBookArrays(
    const std::optional<std::vector<BookPriceGroup>>& a_List) const {
  // Price levels go in one array per side, without chunks or flags. Three levels take 16 * 3 + 8 =
  // 56 bytes in the first generation and 20 * 3 + 8 = 68 in the second.
  if (!a_List || a_List->empty()) return {};
  const std::size_t count = a_List->size();
  std::optional<THostArray> v1;
  std::optional<THostArray> v2;
  if (m_Callbacks.m_PriceBookCallback.load())
    v1.emplace(c_nLevelV1 * count + c_nArrayHeader, count, "PriceBookV1 Size Mismatch");
  if (m_Callbacks.m_PriceBookCallbackV2.load())
    v2.emplace(c_nLevelV2 * count + c_nArrayHeader, count, "PriceBookV2 Size Mismatch");
  for (const BookPriceGroup& level : *a_List) {
    if (v1) WriteLevel(v1->Out(), level, TGeneration::V1);
    if (v2) WriteLevel(v2->Out(), level, TGeneration::V2);
  }
  return {.pV1 = v1 ? v1->Release() : nullptr, .pV2 = v2 ? v2->Release() : nullptr};
}

void TConnectorCallbackManager::InvokeOfferBookCallback(const BookOfferUpdateSignal& a_OfferBook,
                                                        const THostAsset& a_Asset, const TBookSides& a_Arrays) {
  // Loaded once into a local, so that the callback tested by KeepArrays is the one called, even if
  // the host clears it meanwhile.
  const auto callback = m_Callbacks.m_OfferBookCallback.load();
  if (!KeepArrays(callback, a_Arrays.Sell.pV1, a_Arrays.Buy.pV1)) return;
  const auto& signal = a_OfferBook;
  // The host gets a pointer into this local string, valid only until the callback returns, unlike
  // the arrays, which it keeps.
  const auto date = FormatConnectorDateTimeUtf16(signal.dtDate);
  CallHost("TConnectorCallbackManager.InvokeOfferBookCallback", [&] {
    // The sell array comes before the buy array, the reverse of their order in TBookSides. Both
    // are void*, so the compiler wouldn't notice a swap.
    callback(a_Asset.IDRec(), Ord(signal.Action), signal.nPosition, Ord(signal.Side), SaturatedInt32(signal.nQtd),
             static_cast<std::int32_t>(signal.nAgent), signal.nOfferID, signal.dPrice, CharFlag(signal.bHasPrice),
             CharFlag(signal.bHasQtd), CharFlag(signal.bHasDate), CharFlag(signal.bHasOfferID),
             CharFlag(signal.bHasAgent), date.c_str(), a_Arrays.Sell.pV1, a_Arrays.Buy.pV1);
  });
}

void TConnectorCallbackManager::InvokeOfferBookCallbackV2(const BookOfferUpdateSignal& a_OfferBook,
                                                          const THostAsset& a_Asset, const TBookSides& a_Arrays) {
  const auto callback = m_Callbacks.m_OfferBookCallbackV2.load();
  if (!KeepArrays(callback, a_Arrays.Sell.pV2, a_Arrays.Buy.pV2)) return;
  const auto& signal = a_OfferBook;
  const auto date = FormatConnectorDateTimeUtf16(signal.dtDate);
  CallHost("TConnectorCallbackManager.InvokeOfferBookCallbackV2", [&] {
    // Here the quantity goes out in full width; the other arguments match the first generation's.
    callback(a_Asset.IDRec(), Ord(signal.Action), signal.nPosition, Ord(signal.Side), signal.nQtd,
             static_cast<std::int32_t>(signal.nAgent), signal.nOfferID, signal.dPrice, CharFlag(signal.bHasPrice),
             CharFlag(signal.bHasQtd), CharFlag(signal.bHasDate), CharFlag(signal.bHasOfferID),
             CharFlag(signal.bHasAgent), date.c_str(), a_Arrays.Sell.pV2, a_Arrays.Buy.pV2);
  });
}

void TConnectorCallbackManager::DoPriceBookLegacy(const BookPriceDepthUpdateSignal& a_PriceBook) {
  // Tested first, so that an update nobody listens to costs neither the lookup nor the arrays.
  if (!m_Callbacks.m_PriceBookCallback.load() && !m_Callbacks.m_PriceBookCallbackV2.load()) return;
  // The shared pointer keeps the register, and the m_HostAsset that both calls below use, alive
  // even if the host ends the subscription from within the first.
  const auto asset = FindAsset(a_PriceBook.AssetID);
  if (!asset || !IsSubscriptionActive(asset->m_ssPriceBook)) return;
  const auto buy = BuildPriceBookArrays(a_PriceBook.lstBuy);
  const auto sell = BuildPriceBookArrays(a_PriceBook.lstSell);
  InvokePriceBookCallback(a_PriceBook, asset->m_HostAsset, {.Buy = {.pV1 = buy.pV1}, .Sell = {.pV1 = sell.pV1}});
  InvokePriceBookCallbackV2(a_PriceBook, asset->m_HostAsset, {.Buy = {.pV2 = buy.pV2}, .Sell = {.pV2 = sell.pV2}});
}

void TConnectorCallbackManager::InvokePriceBookCallback(const BookPriceDepthUpdateSignal& a_PriceBook,
                                                        const THostAsset& a_Asset, const TBookSides& a_Arrays) {
  const auto callback = m_Callbacks.m_PriceBookCallback.load();
  if (!KeepArrays(callback, a_Arrays.Sell.pV1, a_Arrays.Buy.pV1)) return;
  const auto& change = a_PriceBook;
  CallHost("TConnectorCallbackManager.InvokePriceBookCallback", [&] {
    // Quantity and number of offers are both narrowed here; the second generation passes both as
    // they are.
    callback(a_Asset.IDRec(), Ord(change.Action), change.nPosition, Ord(change.Side), SaturatedInt32(change.nQtd),
             SaturatedInt32(change.nCount), change.dPrice, a_Arrays.Sell.pV1, a_Arrays.Buy.pV1);
  });
}

void TConnectorCallbackManager::InvokePriceBookCallbackV2(const BookPriceDepthUpdateSignal& a_PriceBook,
                                                          const THostAsset& a_Asset, const TBookSides& a_Arrays) {
  const auto callback = m_Callbacks.m_PriceBookCallbackV2.load();
  if (!KeepArrays(callback, a_Arrays.Sell.pV2, a_Arrays.Buy.pV2)) return;
  const auto& change = a_PriceBook;
  CallHost("TConnectorCallbackManager.InvokePriceBookCallbackV2", [&] {
    callback(a_Asset.IDRec(), Ord(change.Action), change.nPosition, Ord(change.Side), change.nQtd, change.nCount,
             change.dPrice, a_Arrays.Sell.pV2, a_Arrays.Buy.pV2);
  });
}

// Carries no price or quantity, just the side, the position and the kind of change.
void TConnectorCallbackManager::InvokePriceDepthCallback(const THostAsset& a_Asset, TBookSide a_Side,
                                                         std::int32_t a_nPosition, std::uint8_t a_UpdateType) {
  const auto callback = m_Callbacks.m_PriceDepthCallback.load();
  if (!callback) return;
  CallHost("TConnectorCallbackManager.InvokePriceDepthCallback",
           [&] { callback(a_Asset.Identifier(), Ord(a_Side), a_nPosition, a_UpdateType); });
}

// The update type is the book's own kind of change, as the host's header gives it.
void TConnectorCallbackManager::PriceBookChange(IPriceBook& Sender, TBookSide Side, std::int32_t nLevel,
                                                TBookChangeKind Kind) {
  const auto asset = FindAsset(Sender.GetAssetID());
  // Finding a register isn't enough, since it may exist for another subscription of the same
  // asset; the price book has a state of its own.
  if (asset && IsSubscriptionActive(asset->m_ssPriceBook)) {
    InvokePriceDepthCallback(asset->m_HostAsset, Side, nLevel, Ord(Kind));
  }
}

}  // namespace velmar

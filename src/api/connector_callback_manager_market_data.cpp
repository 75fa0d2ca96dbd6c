// The host's market-data callbacks: trades and series items, live and from history, progress, daily values, the
// asset's state, auction and tiny book, invalid tickers, ticker information and corporate events.
#include <algorithm>

#include "api/connector_callback_manager.h"
#include "api/delivered_trade.h"
#include "api/marshalling.h"
#include "loaders/asset.h"
#include "model/market/ticker_info.h"
#include "platform/encodings.h"

namespace velmar {
namespace {

using enum TBookSide;

// Hands market data to the host through the callbacks it has set. The Invoke methods turn one item
// into the arguments of one callback, with texts as UTF-16, and make the call through CallHost.
// Live trades and series items are weighed against the series' m_LastQuote to tell edits from
// news, while history items carry a last-item flag instead in the callbacks that take flags. The
// Asset... handlers receive a quote's notifications, find the registered asset and check that it
// or its subscription is active before invoking. Ticker information is delivered only to a waiting
// request, which is removed before the calls.
constexpr std::uint32_t c_nFlagEdit = VELMAR_ITEM_IS_EDIT;
constexpr std::uint32_t c_nFlagLast = VELMAR_ITEM_IS_LAST;
// The V2 adjustment callback has no multiplier to give.
constexpr double c_dNoMultiplier = -9999.0;

// Built only for a callback that is set.
std::u16string DateText(TDateTime value) { return FormatConnectorDateTimeUtf16(value); }

// Gives the code units 1 and 0 as numbers, not the digit characters.
char16_t CharFlag(bool value) { return value ? 1 : 0; }

// Against the item delivered before; none compares as nothing earlier. The quote was found under the series, so both
// are items of its one record type.
std::weak_ordering CompareWithLast(const TDataSerieQuote& quote, const TDLLSerieRegister& serie) {
  // The first item of a series has nothing to be compared with, so it counts as later and never as
  // an edit.
  if (!serie.m_LastQuote) return std::weak_ordering::greater;
  // The series identifier supplies the record type, so that both byte blocks are read as the same
  // type and ordered by their QuoteID.
  return serie.m_DataSerieID.VisitItemType([&](auto type) {
    using TRecord = typename decltype(type)::type;
    return ItemAs<TRecord>(quote.pQuote.Bytes()).QuoteID() <=> ItemAs<TRecord>(serie.m_LastQuote.Bytes()).QuoteID();
  });
}

std::uint32_t EditFlag(const TDataSerieQuote& quote, const TDLLSerieRegister& serie) {
  // An equal item counts as an edit too, being the same one delivered again. If the last item
  // orders as 7, then 7 and 6 give c_nFlagEdit and 8 gives 0. This needs m_LastQuote to still hold
  // the previous item: were it already set to the new one, the item would compare equal to itself
  // and go out as an edit.
  return CompareWithLast(quote, serie) <= 0 ? c_nFlagEdit : 0;
}

// The history callbacks' counterpart of EditFlag: it looks at the item alone and needs no series
// register.
std::uint32_t LastFlag(const TDataSerieQuote& quote) { return quote.bIsLast ? c_nFlagLast : 0; }

// The reference points into the quote's own item, so it must not outlive it. The quote must hold a
// trade.
const IntraSignal& TradeOf(const TDataSerieQuote& quote) { return quote.pQuote.As<IntraSignal>(); }

// CompareWithLast for a trade series' item, read in place without asking the series for its record: the trade
// callbacks are called for trades alone.
std::weak_ordering CompareTradeWithLast(const TDataSerieQuote& quote, const TDLLSerieRegister& serie) {
  // Tested before the last item is read as a trade, as there is none to read until one has been
  // delivered.
  if (!serie.m_LastQuote) return std::weak_ordering::greater;
  return TradeOf(quote).QuoteID() <=> serie.m_LastQuote.As<IntraSignal>().QuoteID();
}

// The same rule as EditFlag, equal included, for items known to be trades.
std::uint32_t TradeEditFlag(const TDataSerieQuote& quote, const TDLLSerieRegister& serie) {
  return CompareTradeWithLast(quote, serie) <= 0 ? c_nFlagEdit : 0;
}

// Makes the call for the first-generation trade callbacks, live and historical. Their arguments
// are the same up to the trade type; whatever the live one takes beyond that comes in through the
// trailing pack, which history leaves empty.
template <class Callback>
void CallTrade(std::string_view where, Callback callback, const THostAsset& asset, const IntraSignal& trade,
               auto... more) {
  // Kept in a local so that the pointer from c_str() stays valid for the whole call. The lambda
  // captures by reference, so it must run before this function returns.
  const auto date = DateText(trade.dtDate);
  CallHost(where, [&] {
    callback(asset.IDRec(), date.c_str(), trade.nTradeNumber, trade.dPrice, trade.sVol, SaturatedInt32(trade.nQtd),
             trade.nBuyAgent, trade.nSellAgent, static_cast<std::int32_t>(trade.TradeType), more...);
  });
}

}  // namespace

void TConnectorCallbackManager::InvokeTradeCallback(TTradeCallback a_Callback, const TDataSerieQuote& a_dsQuote,
                                                    const TDLLAssetRegister& a_Asset,
                                                    const TDLLSerieRegister& a_Serie) {
  const bool isEdit = CompareTradeWithLast(a_dsQuote, a_Serie) < 0;
  CallTrade("TConnectorCallbackManager.InvokeTradeCallback", a_Callback, a_Asset.m_HostAsset, TradeOf(a_dsQuote),
            CharFlag(isEdit));
}

// The host gets the address of the trade record itself and the flags, with no date text or
// separate fields made from it. The callback is called as given, so the caller must have checked
// that it is set.
void TConnectorCallbackManager::InvokeTradeCallbackV2(TConnectorTradeCallback a_Callback,
                                                      const TDataSerieQuote& a_dsQuote,
                                                      const TDLLAssetRegister& a_Asset,
                                                      const TDLLSerieRegister& a_Serie) {
  const auto flags = TradeEditFlag(a_dsQuote, a_Serie);
  const void* trade = a_dsQuote.pQuote.Bytes().data();
  // Declared before the call and destroyed after it, so this object covers exactly the time in
  // which the host holds the trade's address. It is not used by name, yet removing it or narrowing
  // its scope would end that cover.
  const TDeliveredTrade delivered(trade);
  CallHost("TConnectorCallbackManager.InvokeTradeCallbackV2",
           [&] { a_Callback(a_Asset.m_HostAsset.Identifier(), trade, flags); });
}

// Only a later trade at another price is a change of price.
void TConnectorCallbackManager::InvokeChangeCotation(TChangeCotation a_Callback, const TDataSerieQuote& a_dsQuote,
                                                     const TDLLAssetRegister& a_Asset,
                                                     const TDLLSerieRegister& a_Serie) {
  const IntraSignal trade = TradeOf(a_dsQuote);
  // Without a last quote there is no price to compare with, and the first trade is always
  // reported. After a last trade at 10.0, a later one at 10.5 is reported, a later one at 10.0 is
  // not, and an earlier or repeated one at 10.5 is not either, since correcting an old trade does
  // not move the current price.
  if (a_Serie.m_LastQuote &&
      (trade.dPrice == a_Serie.m_LastQuote.As<IntraSignal>().dPrice || CompareTradeWithLast(a_dsQuote, a_Serie) <= 0)) {
    return;
  }
  const auto date = DateText(trade.dtDate);
  CallHost("TConnectorCallbackManager.InvokeChangeCotation",
           [&] { a_Callback(a_Asset.m_HostAsset.IDRec(), date.c_str(), trade.nTradeNumber, trade.dPrice); });
}

// Serves series of any record type: the host receives the series description and the raw address
// of the item, and reads the item by what the description says.
void TConnectorCallbackManager::InvokeQuoteCallback(TConnectorQuoteCallback a_Callback,
                                                    const TDataSerieQuote& a_dsQuote, const TDLLAssetRegister& a_Asset,
                                                    const TDLLSerieRegister& a_Serie) {
  // The description is a local that the host sees by address, and it is built from the asset
  // register's own m_HostAsset, which outlives the call.
  const auto serie = ToConnectorSerie(a_dsQuote.DataSerieID, a_Asset.m_HostAsset);
  const auto flags = EditFlag(a_dsQuote, a_Serie);
  CallHost("TConnectorCallbackManager.InvokeQuoteCallback",
           [&] { a_Callback(&serie, a_dsQuote.pQuote.Bytes().data(), flags); });
}

void TConnectorCallbackManager::InvokeHistoryTradeCallback(const TDataSerieQuote& a_dsQuote,
                                                           const THostAsset& a_Asset) {
  // The callback is loaded once and the same value is both tested and called. Loading it again for
  // the call could yield null if the host cleared it in between.
  if (const auto callback = m_Callbacks.m_HistoryTradeCallback.load()) {
    CallTrade("TConnectorCallbackManager.InvokeHistoryTradeCallback", callback, a_Asset, TradeOf(a_dsQuote));
  }
}

void TConnectorCallbackManager::InvokeHistoryTradeCallbackV2(const TDataSerieQuote& a_dsQuote,
                                                             const THostAsset& a_Asset) {
  const auto callback = m_Callbacks.m_HistoryTradeCallbackV2.load();
  if (!callback) return;
  // As with the live V2 trade, the host is given the item's own bytes, which the quote must keep
  // in place until the call returns.
  const void* trade = a_dsQuote.pQuote.Bytes().data();
  const TDeliveredTrade delivered(trade);
  CallHost("TConnectorCallbackManager.InvokeHistoryTradeCallbackV2",
           [&] { callback(a_Asset.Identifier(), trade, LastFlag(a_dsQuote)); });
}

// History compares nothing with m_LastQuote. The only flag a historical item can carry is the one
// that marks the last.
void TConnectorCallbackManager::InvokeQuoteHistoryCallback(const TDataSerieQuote& a_dsQuote,
                                                           const THostAsset& a_Asset) {
  const auto callback = m_Callbacks.m_QuoteHistoryCallback.load();
  if (!callback) return;
  const auto serie = ToConnectorSerie(a_dsQuote.DataSerieID, a_Asset);
  CallHost("TConnectorCallbackManager.InvokeQuoteHistoryCallback",
           [&] { callback(&serie, a_dsQuote.pQuote.Bytes().data(), LastFlag(a_dsQuote)); });
}

// The older progress callback names the asset only, with no series, so DeliverProgress calls it
// for trade series alone.
void TConnectorCallbackManager::InvokeSerieProgress(const TDataSerieProgress& a_dpProgress, const THostAsset& a_Asset) {
  const auto callback = m_Callbacks.m_SerieProgressCallback.load();
  if (!callback) return;
  CallHost("TConnectorCallbackManager.InvokeSerieProgress", [&] { callback(a_Asset.IDRec(), a_dpProgress.nProgress); });
}

void TConnectorCallbackManager::InvokeQuoteHistoryProgressCallback(const TDataSerieProgress& a_dpProgress,
                                                                   const THostAsset& a_Asset) {
  const auto callback = m_Callbacks.m_QuoteHistoryProgressCallback.load();
  if (!callback) return;
  const auto serie = ToConnectorSerie(a_dpProgress.DataSerieID, a_Asset);
  CallHost("TConnectorCallbackManager.InvokeQuoteHistoryProgressCallback",
           [&] { callback(&serie, a_dpProgress.nProgress); });
}

// One host asset serves both calls. A trade series reports its progress through both callbacks,
// the older one first; any other series reports through the second only.
void TConnectorCallbackManager::DeliverProgress(const TDataSerieProgress& a_dpProgress) {
  const THostAsset asset(a_dpProgress.DataSerieID.AssetID);
  if (a_dpProgress.DataSerieID.IsTradeSerie()) InvokeSerieProgress(a_dpProgress, asset);
  InvokeQuoteHistoryProgressCallback(a_dpProgress, asset);
}

void TConnectorCallbackManager::InvokeDailyCallback(const TDLLAssetRegister& a_Asset, TAssetQuote& a_Quote) {
  const auto callback = m_Callbacks.m_DailyCallback.load();
  if (!callback) return;
  const auto date = DateText(a_Quote.Date());
  // Read before the host is called, along with the date. The quote is taken as non-const in this
  // method, unlike in its neighbours, so keep the signature in step with what these getters need.
  const double close = a_Quote.GetClose();
  CallHost("TConnectorCallbackManager.InvokeDailyCallback", [&] {
    // The two zeros after the adjustment fill positions that the callback has but for which no
    // value is given here. The arguments are positional and many share a type, so a swapped pair
    // would compile and reach the host unnoticed. The counts pass through SaturatedInt32 to fit
    // 32-bit parameters.
    callback(a_Asset.m_HostAsset.IDRec(), date.c_str(), a_Quote.Open(), a_Quote.Max(), a_Quote.Min(), close,
             a_Quote.Volume(), a_Quote.Ajuste(), 0, 0, a_Quote.VolBuyer(), a_Quote.VolSeller(),
             SaturatedInt32(a_Quote.Qtd()), SaturatedInt32(a_Quote.Negocios()), SaturatedInt32(a_Quote.ContratosOpen()),
             SaturatedInt32(a_Quote.QtdBuyer()), SaturatedInt32(a_Quote.QtdSeller()),
             SaturatedInt32(a_Quote.NegociosBuyer()), SaturatedInt32(a_Quote.NegociosSeller()));
  });
}

void TConnectorCallbackManager::InvokeChangeStateTicker(const TDLLAssetRegister& a_Asset, const TAssetQuote& a_Quote) {
  const auto callback = m_Callbacks.m_ChangeStateTicker.load();
  if (!callback) return;
  // The date sent is the quote's reopening time, not the time at which the state changed.
  const auto date = DateText(a_Quote.AssetReOpen());
  const auto state = static_cast<std::int32_t>(Ord(a_Quote.TickerState()));
  CallHost("TConnectorCallbackManager.InvokeChangeStateTicker",
           [&] { callback(a_Asset.m_HostAsset.IDRec(), date.c_str(), state); });
}

void TConnectorCallbackManager::InvokeTheoreticalPriceCallback(const TDLLAssetRegister& a_Asset,
                                                               const TAssetQuote& a_Quote) {
  const auto callback = m_Callbacks.m_TheoreticalPriceCallback.load();
  if (!callback) return;
  CallHost("TConnectorCallbackManager.InvokeTheoreticalPriceCallback",
           [&] { callback(a_Asset.m_HostAsset.IDRec(), a_Quote.TheoreticalPrice(), a_Quote.TheoreticalQtd()); });
}

void TConnectorCallbackManager::InvokeTinyBookCallback(const TDLLAssetRegister& a_Asset, const TAssetQuote& a_Quote,
                                                       TBookSide a_Side) {
  const auto callback = m_Callbacks.m_TinyBookCallback.load();
  if (!callback) return;
  // Anything but bsBuy is treated as the sell side here, so bsBoth must not be passed;
  // AssetTinyBookChange splits it into two calls.
  const bool buy = a_Side == bsBuy;
  const double price = buy ? a_Quote.BuyOfferPrice() : a_Quote.SellOfferPrice();
  const auto quantity = SaturatedInt32(buy ? a_Quote.BuyOfferQtd() : a_Quote.SellOfferQtd());
  // The host is told the side as 0 for buy and 1 for sell, whatever the enumerator's own value.
  CallHost("TConnectorCallbackManager.InvokeTinyBookCallback",
           [&] { callback(a_Asset.m_HostAsset.IDRec(), price, quantity, buy ? 0 : 1); });
}

// Takes a bare identifier rather than a register, and builds the host's form of the asset only
// once a callback is known to be set.
void TConnectorCallbackManager::InvokeInvalidTickerCallback(const TAssetIdentifier& a_AssetID) {
  const auto callback = m_Callbacks.m_InvalidTickerCallback.load();
  if (!callback) return;
  const THostAsset asset(a_AssetID);
  CallHost("TConnectorCallbackManager.InvokeInvalidTickerCallback", [&] { callback(asset.Identifier()); });
}

// The shortest of the three ticker-information callbacks: the asset and its name, with no
// TInfoTexts made.
void TConnectorCallbackManager::InvokeAssetListCallback(const TNewTickerInfo& a_Info, const THostAsset& a_Asset) {
  const auto callback = m_Callbacks.m_AssetListCallback.load();
  if (!callback) return;
  const auto name = Utf8ToUtf16(a_Info.strNiceName);
  CallHost("TConnectorCallbackManager.InvokeAssetListCallback", [&] { callback(a_Asset.IDRec(), name.c_str()); });
}

namespace {

// The arguments that both asset-information callbacks share, as texts that last for the call.
struct TInfoTexts {
  explicit TInfoTexts(const TNewTickerInfo& info)
      : strName(Utf8ToUtf16(info.strNiceName)),
        strDescription(Utf8ToUtf16(info.strDescription)),
        strDate(DateText(info.dtValidity)),
        strISIN(Utf8ToUtf16(info.strISINCode)) {}

  std::u16string strName;
  std::u16string strDescription;
  std::u16string strDate;
  std::u16string strISIN;
};

// Shared by both asset-information callbacks. The second generation differs only by what follows
// the ISIN, which arrives in the pack. Pointers in the pack are not copied, so the caller must
// keep their texts alive until this returns.
template <class Callback>
void CallAssetInfo(std::string_view where, Callback callback, const TNewTickerInfo& info, const THostAsset& asset,
                   auto... more) {
  const TInfoTexts texts(info);
  CallHost(where, [&] {
    callback(asset.IDRec(), texts.strName.c_str(), texts.strDescription.c_str(), info.nMinOrderQtd, info.nMaxOrderQtd,
             info.nLote, static_cast<std::int32_t>(Ord(info.stSecurityType)),
             static_cast<std::int32_t>(Ord(info.ssSecuritySubType)), info.sMinPriceIncrement, info.sContractMultiplier,
             texts.strDate.c_str(), texts.strISIN.c_str(), more...);
  });
}

}  // namespace

void TConnectorCallbackManager::InvokeAssetListInfoCallback(const TNewTickerInfo& a_Info, const THostAsset& a_Asset) {
  if (const auto callback = m_Callbacks.m_AssetListInfoCallback.load()) {
    CallAssetInfo("TConnectorCallbackManager.InvokeAssetListInfoCallback", callback, a_Info, a_Asset);
  }
}

void TConnectorCallbackManager::InvokeAssetListInfoCallbackV2(const TNewTickerInfo& a_Info, const THostAsset& a_Asset) {
  const auto callback = m_Callbacks.m_AssetListInfoCallbackV2.load();
  if (!callback) return;
  // These three are locals of this method because TInfoTexts holds only what both generations
  // show. They are converted after the null test, so a host without this callback costs no
  // conversion.
  const auto sector = Utf8ToUtf16(a_Info.strSetor);
  const auto subSector = Utf8ToUtf16(a_Info.strSubSetor);
  const auto segment = Utf8ToUtf16(a_Info.strSegmento);
  CallAssetInfo("TConnectorCallbackManager.InvokeAssetListInfoCallbackV2", callback, a_Info, a_Asset, sector.c_str(),
                subSector.c_str(), segment.c_str());
}

namespace {

// The texts of a corporate event, owned together so that their pointers hold throughout the host's
// call. The type goes out as its name and not as a number.
struct TAdjustTexts {
  explicit TAdjustTexts(const TAdjustmentRec& adjust)
      : strType(Utf8ToUtf16(AdjustTypeToStr(adjust.atTipo))),
        strObserv(Utf8ToUtf16(adjust.strObserv)),
        strAjuste(DateText(adjust.dtAjuste)),
        strDeliber(DateText(adjust.dtDeliber)),
        strPagamento(DateText(adjust.dtPagamento)) {}

  std::u16string strType;
  std::u16string strObserv;
  std::u16string strAjuste;
  std::u16string strDeliber;
  std::u16string strPagamento;
};

// The common part of both adjustment callbacks, ending with the payment date. The trailing pack
// carries what the generations tell differently: a single number in the first, flags and a
// multiplier in the second.
template <class Callback>
void CallAdjust(std::string_view where, Callback callback, const TAdjustmentRec& adjust, const THostAsset& asset,
                auto... more) {
  const TAdjustTexts texts(adjust);
  CallHost(where, [&] {
    callback(asset.IDRec(), adjust.dValue, texts.strType.c_str(), texts.strObserv.c_str(), texts.strAjuste.c_str(),
             texts.strDeliber.c_str(), texts.strPagamento.c_str(), more...);
  });
}

}  // namespace

void TConnectorCallbackManager::InvokeAdjustHistoryCallback(const TAdjustmentRec& a_arAdjust,
                                                            const THostAsset& a_Asset) {
  if (const auto callback = m_Callbacks.m_AdjustHistoryCallback.load()) {
    // The first generation learns only whether the event affects the price, as 1 or 0. It is not
    // told of bSoma.
    CallAdjust("TConnectorCallbackManager.InvokeAdjustHistoryCallback", callback, a_arAdjust, a_Asset,
               std::int32_t{a_arAdjust.bAfetaPreco ? 1 : 0});
  }
}

void TConnectorCallbackManager::InvokeAdjustHistoryCallbackV2(const TAdjustmentRec& a_arAdjust,
                                                              const THostAsset& a_Asset) {
  const auto callback = m_Callbacks.m_AdjustHistoryCallbackV2.load();
  if (!callback) return;
  // Each condition adds its own bit independently. An event that affects the price but is not
  // additive yields VELMAR_ADJUST_AFFECTS_PRICE alone, and one that is neither yields 0.
  std::uint32_t flags = 0;
  IncludeFlagIf(flags, VELMAR_ADJUST_AFFECTS_PRICE, a_arAdjust.bAfetaPreco);
  IncludeFlagIf(flags, VELMAR_ADJUST_IS_ADDITIVE, a_arAdjust.bSoma);
  CallAdjust("TConnectorCallbackManager.InvokeAdjustHistoryCallbackV2", callback, a_arAdjust, a_Asset, flags,
             c_dNoMultiplier);
}

// The notifications of the quotes that the subscriptions listen to.

void TConnectorCallbackManager::AssetStateChange(TCustomAssetQuote& Sender, TTickerState /*a_tsPrevious*/) {
  // A sender of another quote class gives null here and is ignored. The lookup is then skipped
  // too, so a non-null asset below implies a non-null quote.
  const auto* quote = dynamic_cast<TAssetQuote*>(&Sender);
  const auto asset = quote ? FindAsset(quote->AssetID()) : nullptr;
  if (asset && asset->IsActive()) InvokeChangeStateTicker(*asset, *quote);
}

void TConnectorCallbackManager::AssetTinyBookChange(TAssetQuote& Sender) {
  const auto asset = FindAsset(Sender.AssetID());
  // The asset being registered is not enough: the tiny book has its own subscription state, and
  // updates are dropped while that is not active.
  if (!asset || !IsSubscriptionActive(asset->m_ssTinyBook)) return;
  const auto side = Sender.LastUpdateSide();
  // An update of both sides becomes two calls, buy first and then sell, each with its own price
  // and quantity. An update of one side makes one call.
  if (side == bsBuy || side == bsBoth) InvokeTinyBookCallback(*asset, Sender, bsBuy);
  if (side == bsSell || side == bsBoth) InvokeTinyBookCallback(*asset, Sender, bsSell);
}

void TConnectorCallbackManager::AssetCotationChange(TAssetQuote& Sender) {
  const auto asset = FindAsset(Sender.AssetID());
  // Daily values depend on the subscription to the asset's daily series, so the series identifier
  // is built from the asset to look up that state. Other subscriptions of the same asset do not
  // open this callback.
  if (asset && IsSubscriptionActive(asset->GetSerieState(TDataSerieIdentifier::CreateDailySerie(asset->m_AssetID)))) {
    InvokeDailyCallback(*asset, Sender);
  }
}

void TConnectorCallbackManager::AssetTheoreticalChange(TAssetQuote& Sender) {
  const auto asset = FindAsset(Sender.AssetID());
  // Here the asset being active is enough, as for the state change; no particular subscription is
  // asked for.
  if (asset && asset->IsActive()) InvokeTheoreticalPriceCallback(*asset, Sender);
}

// Each request is answered once; information that nobody asked for goes nowhere.
void TConnectorCallbackManager::UpdateTickerInfoChange(const TNewTickerInfo& a_Info) {
  // The binary search needs m_lstWaitingInfoTicker to stay sorted by AssetID, so insertions must
  // keep that order. The search gives the first entry not less than the one sought, hence the
  // second test: with entries ordered as 3 and 7, looking for 5 lands on 7, which is not a match.
  const auto waiting = std::ranges::lower_bound(m_lstWaitingInfoTicker, a_Info.AssetID);
  if (waiting == m_lstWaitingInfoTicker.end() || *waiting != a_Info.AssetID) return;
  // Removed before the host is called. A callback that changed the list could invalidate the
  // iterator, and a request it made for the same ticker must remain as a new one.
  m_lstWaitingInfoTicker.erase(waiting);
  // A copy, since a callback may change the store that holds it.
  const TNewTickerInfo info = a_Info;
  const THostAsset asset(info.AssetID);
  // Each method loads its own callback when its turn comes, so one that is not set is skipped
  // without stopping the rest.
  InvokeAssetListInfoCallback(info, asset);
  InvokeAssetListInfoCallbackV2(info, asset);
  InvokeAssetListCallback(info, asset);
}

}  // namespace velmar

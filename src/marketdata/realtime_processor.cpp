// The real-time message switch, the table of protocol states, and the renewal after a login.

#include "marketdata/realtime_processor.h"

#include <ranges>

#include "marketdata/zephel_client.h"
#include "marketdata/zephel_messages.h"
#include "model/market/exchange_manager.h"
#include "net/socket_thread.h"

namespace velmar {
namespace {

// The comparison in ResetAssetDailyLog is strict: a count of 5 stays as it is, and a count of 6
// goes back to 0.
constexpr std::int32_t c_nDailyLogResetAbove = 5;

}  // namespace

TZephelClientRTProcessor::TZephelClientRTProcessor(TZephelClient& parent, BrivantoServiceType service)
    : TZephelClientProcessor(parent, service) {}

TZephelClientRTProcessor::~TZephelClientRTProcessor() = default;

// Messages split three ways: series items go straight to their handlers, the other real-time kinds
// go through the switch, and whatever the switch does not claim goes to the base class. In that
// last case the base's result is returned and no handling time is noted here.
std::int64_t TZephelClientRTProcessor::ProcessMessage(TByteSpan frame, std::uint8_t id) {
  const TStopwatch watch(FrameTime());
  // A series' trades and items, most of what arrives, go to their handlers at once; a frame of any other kind first
  // hands over the items held before it.
  if (const auto kind = TZephelMessage{id}; kind == TZephelMessage::MsgProcessTradeDataSerie) {
    ProcessDataSerieTrade(frame);
  } else if (kind == TZephelMessage::MsgDataSerieQuote) {
    ProcessDataSerieQuote(frame);
  } else {
    // This has to precede the fallback to the base class too, so that a frame handled there cannot
    // overtake held items either.
    HandHeldOver();
    if (!DispatchRealTimeMessage(frame, id)) return TZephelClientProcessor::ProcessMessage(frame, id);
  }
  return NoteHandlingTime("TZephelClientRTProcessor", id, watch.ElapsedNanos());
}

// True means that the id has its place in the switch, not that the message could be applied: the
// handlers return nothing. An id without a case, the two series kinds included, gives false.
bool TZephelClientRTProcessor::DispatchRealTimeMessage(TByteSpan frame, std::uint8_t id) {
  using enum TZephelMessage;
  using TSelf = TZephelClientRTProcessor;
  switch (TZephelMessage{id}) {
    case MsgProtocolDescriptor: ProcessProtocolDescriptor(frame); break;
    case MsgAssetRemove: ProcessAssetRemove(frame); break;
    case MsgExchangeInfo: ProcessExchangeInfo(frame); break;

    case MsgBookAddOffer: ProcessBookAddOffer(frame); break;
    case MsgBookEditOffer: ProcessBookEditOffer(frame); break;
    case MsgBookDeleteOffer: ProcessBookDeleteOffer(frame); break;
    case MsgFullBookSignal: ProcessOfferBook(frame); break;
    case MsgPriceAddPrice: ProcessBookPriceAddGroup(frame); break;
    case MsgPriceEditPrice: ProcessBookPriceEditGroup(frame); break;
    case MsgPriceDeletePrice: ProcessBookPriceDeleteGroup(frame); break;
    case MsgPriceFullBook: ProcessPriceBook(frame); break;
    case MsgNewTinyBook: ProcessNewTinyBook(frame); break;

    case MsgDataSerieQuoteDelete: ProcessDataSerieQuoteDelete(frame); break;
    // The handlers that go through WithHistoricTimerPaused are passed as member pointers, so they
    // must keep the signature void(TByteSpan).
    case MsgDataSerieHistoryResult: WithHistoricTimerPaused(&TSelf::ProcessDataSerieHistoryResult, frame); break;
    case MsgDataSerieProgress: WithHistoricTimerPaused(&TSelf::ProcessDataSerieProgress, frame); break;
    case MsgDataSerieChecksumResult: ProcessDataSerieChecksum(frame); break;
    case MsgOutdatedSerieInfo: ProcessOutdatedSerieInfo(frame); break;

    case MsgFastTicker: ProcessNewTrade(frame); break;
    case MsgDailySignal: ProcessNewDailySignal(); break;
    case MsgTradeCancel: ProcessTradeCancel(frame); break;
    case MsgTickerStateSignal: ProcessNewAssetState(frame); break;
    case MsgTheoreticalPriceSignal: ProcessTheoreticalPrice(frame); break;
    case MsgCloseMessageID: WithHistoricTimerPaused(&TSelf::ProcessCloseMessage, frame); break;
    case MsgProcessAdjusts: WithHistoricTimerPaused(&TSelf::ProcessAdjusts, frame); break;

    case MsgAgentTradeSignal: ProcessNewAgentTrade(frame); break;
    case MsgAgentTradeCancel: ProcessAgentTradeCancel(frame); break;
    case MsgAgentTradeHistory: ProcessAgentTradeHistory(frame); break;

    case MsgIndexList: ProcessIndexList(frame); break;
    case MsgIndexComposition: WithHistoricTimerPaused(&TSelf::ProcessIndexComposition, frame); break;
    case MsgSecurityList: ProcessSecurityList(frame); break;

    case MsgAssetsRankingList: ProcessAssetsRankingList(frame); break;
    case MsgAssetsRankingFull: WithHistoricTimerPaused(&TSelf::ProcessAssetsRankingFull, frame); break;
    case MsgAssetsRankingNew: WithHistoricTimerPaused(&TSelf::ProcessAssetsRankingNew, frame); break;
    case MsgAssetsRankingUpdate: WithHistoricTimerPaused(&TSelf::ProcessAssetsRankingUpdate, frame); break;
    case MsgAssetsRankingDelete: WithHistoricTimerPaused(&TSelf::ProcessAssetsRankingDelete, frame); break;
    case MsgTrevaneRankingFull: WithHistoricTimerPaused(&TSelf::ProcessTrevaneRankingFull, frame); break;
    case MsgTrevaneRankingAsset: WithHistoricTimerPaused(&TSelf::ProcessTrevaneRankingAsset, frame); break;

    case MsgDaysRequestResult: ProcessDaysRequest(frame); break;
    case MsgAssetMomentPrice: ProcessAssetMomentPrice(frame); break;
    case MsgAssetSSRInfo: ProcessAssetSSRInfo(frame); break;
    case MsgIVServiceToClient: ProcessIVServiceToClient(frame); break;
    case MsgExchangeTypeList: ProcessExchangeTypeList(frame); break;
    case MsgExchangeRankingFull: ProcessExchangeRankingFull(frame); break;
    case MsgExchangeRankingNew: ProcessExchangeRankingNew(frame); break;
    case MsgExchangeRankingUpdate: ProcessExchangeRankingUpdate(frame); break;
    case MsgTunnel: ProcessTunnel(frame); break;
    case MsgMarketTotal: ProcessMarketTotal(frame); break;
    case MsgAssetStateList: ProcessAssetStateList(frame); break;
    case MsgIcebergInfo: ProcessIcebergInfo(frame); break;

    // Expected, and of no use to the library.
    case MsgHolidayListReceived:
    // These ids need their own cases: under the default they would return false and be passed on
    // to the base class.
    case MsgCotGridFileReceived:
    case MsgContractBody:
    case MsgInsiderInformationResult: break;

    default: return false;
  }
  return true;
}

// For the handlers that may take long enough to be mistaken for a silent server.
void TZephelClientRTProcessor::WithHistoricTimerPaused(void (TZephelClientRTProcessor::*handler)(TByteSpan),
                                                       TByteSpan frame) {
  // The earlier state is restored rather than simply switching the timer on, so a timer that was
  // off before the message stays off after it. Whatever the handler itself sets on Enabled is
  // overwritten on return.
  const bool wasEnabled = m_tmrHistoricTimer.Enabled();
  m_tmrHistoricTimer.SetEnabled(false);
  (this->*handler)(frame);
  m_tmrHistoricTimer.SetEnabled(wasEnabled);
}

void TZephelClientRTProcessor::CloseConnection(TCloseReasonType reason) {
  // The reason has to go ahead of the disconnect, after which nothing more can reach the server.
  // The disconnect itself is only queued for the socket thread, so the caller continues after this
  // returns and should leave its handler by itself.
  SendCloseReason(reason, "");
  if (auto* socket = SocketThread()) socket->EnqueueCommand(TSocketCommand::CreateDisconnect());
}

void TZephelClientRTProcessor::RejectMessage(TCloseReasonType reason, const std::string& text, TExceptionType kind) {
  CloseConnection(reason);
  m_Log.Write(text);
  TExceptionObject::SilentException(this, text, kind);
}

// Drops what belongs to one server session: asset numbers, scales and partly received lists. The
// wishes of the client, such as m_bRequestedTrevaneRanking, are not reset here, because
// StartDataRequest reads them to subscribe again.
void TZephelClientRTProcessor::Disconnect() {
  m_ProtocolTableByID.clear();
  // Goes together with clearing the table, whose entry it points to. The blank value has number 0
  // and a null pointer, so even a request for asset 0 falls through to the table lookup in
  // GetProtocolAsset.
  m_LastAsset = {};
  m_bCorrupted = false;
  // The other flags here return to their initial values; this one starts as false and turns true
  // only through a disconnection.
  m_bNewReplay = true;
  m_bFirstServerExchange = true;
  m_bLogFastTicker = true;
  ClearReceivedIndexes();
  m_dctPendingAssetMomentPrice.clear();
  ClearBolsaRankings();
  // The server sends these lists whole again after the next login.
  m_dctRankingTrevaneAsset.clear();
  TZephelClientProcessor::Disconnect();
}

void TZephelClientRTProcessor::FreeHistoricLists() {
  TZephelClientProcessor::FreeHistoricLists();
  // This buffer is private to this class, so the base cannot empty it.
  m_lstReceivingAdjusts.clear();
}

// Walks the subscriptions, not the table. A subscribed asset whose descriptor has not come yet has
// no state and is skipped.
void TZephelClientRTProcessor::ResetProtocolAssets() {
  for (const auto& asset : m_dctSubcridedAssets.Keys()) {
    if (auto* state = FindProtocolAsset(asset)) state->Reset();
  }
}

// Rebuilds the client's subscriptions on a new session. If nothing can be sent, it returns without
// changing anything.
void TZephelClientRTProcessor::StartDataRequest() {
  if (!CanSendMessage()) return;
  SubscribeAll();
  // bForce is passed as true because these assets already stand in the lists of subscribed books.
  for (const auto& asset : m_lstPriceBook) SubscribePriceBook(asset, true);
  for (const auto& asset : m_lstOfferBook) SubscribeOfferBook(asset, true);
  RenewLists();
  RenewRankings();
  RenewSecurityLists();
  RenewServices();
  m_ssrInfoTicker.Resume();
  if (m_bRequestedTrevaneRanking) SendTrevaneRankingSubscribe();
  SubscribeAllTrevaneRankingAsset();
  SendRequestDataSerie();
}

// Does not look at Notify, so it also returns and remembers a superseded state; GetProtocolAsset
// filters that out afterwards. A miss leaves m_LastAsset as it was. The kept pointer survives a
// rehash of the unordered_map, but not the erasure of its entry.
TZephelProtocolAsset* TZephelClientRTProcessor::LookUpProtocolAsset(std::int64_t nAssetNumber) {
  const auto entry = m_ProtocolTableByID.find(nAssetNumber);
  if (entry == m_ProtocolTableByID.end()) return nullptr;
  m_LastAsset = {nAssetNumber, &entry->second};
  return &entry->second;
}

// A linear search through the whole table, in no defined order, unlike the lookup by number. If a
// ticker is listed on two exchanges and the exchange is blank, either state may come back. Notify
// is not checked.
TZephelProtocolAsset* TZephelClientRTProcessor::FindProtocolAsset(const TAssetIdentifier& asset) {
  const bool anyExchange = asset.nBolsa == TAssetIdentifier::Clear().nBolsa;
  for (auto& state : std::views::values(m_ProtocolTableByID)) {
    if (anyExchange ? state.AssetID().strTicker == asset.strTicker : state.AssetID() == asset) return &state;
  }
  return nullptr;
}

TZephelProtocolAsset* TZephelClientRTProcessor::ReadProtocolAsset(TByteSpan frame, std::size_t header) {
  // The number is stored even when the table does not know it: ProcessProtocolDescriptor creates
  // the new entry from it.
  m_nAssetNumber = DecodeFrom(frame, header).GetInt64FromBuffer();
  return GetProtocolAsset(m_nAssetNumber);
}

TAssetIdentifier TZephelClientRTProcessor::ReadTranslatedAsset() {
  // The braces matter: in a braced list the elements are evaluated from left to right, so the
  // string is read before the byte. As plain function arguments, the two reads could happen in
  // either order.
  return Translate({m_Decoder.GetStringFromBuffer(), m_Decoder.GetByteFromBuffer()});
}

void TZephelClientRTProcessor::ProcessProtocolDescriptor(TByteSpan frame) {
  auto* known = ReadProtocolAsset(frame, c_nLongHeader);
  const TAssetIdentifier asset{m_Decoder.GetStringFromBuffer(), m_Decoder.GetByteFromBuffer()};
  const auto multiplier = m_Decoder.GetIntegerFromBuffer();
  const auto digits = m_Decoder.GetIntegerFromBuffer();
  // A repeated descriptor for an active asset changes only its scales; its books and other state
  // stay.
  if (known) return known->SetScales(multiplier, digits);

  // The number may be that of a superseded state.
  m_ProtocolTableByID.erase(m_nAssetNumber);
  // Needed because ReadProtocolAsset has just remembered the entry if it was a superseded one.
  // Without this reset, the next frame with the same number would follow a pointer to an erased
  // state.
  m_LastAsset = {};
  // try_emplace would leave an existing entry untouched, hence the erasure before it. The state
  // gets both the server's identifier and the translated one.
  auto& state = m_ProtocolTableByID
                    .try_emplace(m_nAssetNumber, m_Client.GetServiceID(), m_nAssetNumber, asset, Translate(asset),
                                 MarketOf(asset.nBolsa))
                    .first->second;
  state.SetScales(multiplier, digits);
  if (state.Market().bIsReplay) SupersedeReplayAsset(state);
  // Covers a book that was subscribed before the descriptor arrived. The list is searched by the
  // server's identifier, not the translated one.
  if (m_lstOfferBook.Contains(asset)) state.AddOfferBook();
}

TAssetMarket TZephelClientRTProcessor::MarketOf(std::uint8_t nExchange) const {
  const auto& exchanges = ExchangeManager();
  std::int32_t seconds = 0;
  // Fills `seconds`, so it must run before the result is built. With a delay of 900 nDeferredTime
  // is 900; without deferral it is -1, which keeps it distinct from a delay of 0.
  const bool deferred = exchanges.IsDeferred(nExchange, seconds);
  return {.bIsReplay = exchanges.IsReplay(nExchange),
          .bIsBMF = exchanges.IsBMF(nExchange),
          .bIsBovespa = exchanges.IsBovespa(nExchange),
          .bIsCripto = exchanges.IsCripto(nExchange),
          .bIsMarlow = exchanges.IsMarlow(nExchange),
          .bIsDeferred = deferred,
          .nDeferredTime = deferred ? seconds : -1};
}

// An earlier replay of the same asset may go on sending for a while.
void TZephelClientRTProcessor::SupersedeReplayAsset(const TZephelProtocolAsset& newer) {
  // Older states are silenced, not erased, so their numbers remain known while GetProtocolAsset
  // returns null for them. The new state is already in the table, and without the address
  // comparison it would silence itself.
  for (auto& state : std::views::values(m_ProtocolTableByID)) {
    if (&state != &newer && state.Market().bIsReplay && state.AssetTranslateID() == newer.AssetTranslateID()) {
      state.SetNotify(false);
    }
  }
}

void TZephelClientRTProcessor::ResetAssetDailyLog(const TAssetIdentifier& asset) {
  auto* state = FindProtocolAsset(asset);
  if (!state || state->Watch().nDailyLog <= c_nDailyLogResetAbove) return;
  AppendLogVelmar("TZephelClientRTProcessor.ResetAssetDailyLog: AssetID={}", asset.ToFileName());
  state->Watch().nDailyLog = 0;
}

bool TZephelClientRTProcessor::LogsDailyValues(const TZephelProtocolAsset& asset) {
  // Compares the library's ticker, not the server's, and ignores the exchange.
  return !IsOneOf(asset.AssetTranslateID().strTicker, "DJI", "IBOV");
}

TDateTime TZephelClientRTProcessor::ReplayClock() const {
  const auto& clock = m_ReplayClock;
  if (clock.dtReplay <= 0) return 0;
  // While running, the local time elapsed is scaled by the speed. With a local reference of 10:00,
  // a replay time of 09:30 and speed 2, the clock shows 09:40 at 10:05. While paused it stands at
  // dtReplay.
  return clock.bRunning ? (Now() - clock.dtLocalReference) * clock.dSpeed + clock.dtReplay : clock.dtReplay;
}

std::int64_t TZephelClientRTProcessor::ReplayDelayOf(TDateTime date) const {
  // The distance has no sign: a date 3 seconds ahead of the clock gives 3000, just like one 3
  // seconds behind.
  return MilliSecondsBetween(date, ReplayClock());
}

}  // namespace velmar

// The path of a real-time trade once its series message is decoded (realtime_processor_series.cpp), and the messages
// of agents' trades.

#include <fmt/format.h>

#include <algorithm>

#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/usage_statistics.h"
#include "marketdata/realtime_processor.h"
#include "marketdata/trevane_export.h"
#include "marketdata/zephel_messages.h"
#include "model/ports/calc_daemon.h"
#include "model/ports/connector_sender.h"
#include "model/ports/data_manager.h"
#include "net/socket_thread.h"
#include "platform/compression.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// January 1900 to July 2050.
constexpr TDateTime c_dtFirstValidDate = 10;
constexpr TDateTime c_dtLastValidDate = 55'000;

constexpr std::uint32_t c_nTradesPerTimeStamp = 10;
// On a B3 market a trade counts as late after five seconds; on the others CheckTradeDelay allows a
// whole day.
constexpr std::int64_t c_nB3TradeDelayLimit = 5000;  // milliseconds
// Below this count each late trade is logged; from it on, only one in a hundred.
constexpr std::int64_t c_nLoggedLateTrades = 500;
constexpr std::int64_t c_nLateWinStatisticInterval = 600 * NanosPerSecond;
// The bytes of one trade as ParsePlayerHistory reads it: date 8, number 4, price 8, quantity 4,
// volume 8, two agents of 4 each and the type 1, which make 41. A field added there changes this
// too.
constexpr std::size_t c_nPlayerTradeSize = 41;

// The daemon's pointer is loaded once, so the test and the call work on the same value; without a
// daemon there is no manager.
IPlayerTradeManager* PlayerTradeManager() {
  auto* calc = GlobalCalcDaemon.load();
  return calc ? calc->GetPlayerTradeManager() : nullptr;
}

// The manager, when a series could take a live agent trade; no series could while it follows no agent and has no
// request to follow one on its way, so such a trade is not made for it.
IPlayerTradeManager* FollowingPlayerTradeManager() {
  auto* players = PlayerTradeManager();
  return players && players->FollowsAgents() ? players : nullptr;
}

}  // namespace

// The mark stays: once one signal is bad, this returns false for the good ones after it too,
// because nothing here resets m_bCorrupted. Series trades and agents' trades share the mark.
bool TZephelClientRTProcessor::CheckSignalValidity(TDateTime date, double price) {
  if (!InRange(date, c_dtFirstValidDate, c_dtLastValidDate) || price == INVALID_PRICE) m_bCorrupted = true;
  return !m_bCorrupted;
}

void TZephelClientRTProcessor::ProcessTradeSignal(TZephelProtocolAsset& asset, const IntraSignal& trade, bool bFirst) {
  CountMessage(m_CountTrade, asset.Market());
  // A bad trade ends the connection before anything is made of it, so neither the agents' manager,
  // the export nor the series gets it.
  if (!CheckSignalValidity(trade.dtDate, trade.dPrice)) {
    CloseConnection(TCloseReasonType::crProcessNewTrade);
    return m_Log("TZephelClientRTProcessor.ProcessTradeSignal : ERROR : CheckSignalValidity");
  }
  if (asset.CheckTiny()) asset.Watch().nLastTradeReceived = GetNanoTickCount();
  // A subscription begins with the last trade, however old that is.
  if (!bFirst) CheckTradeDelay(asset, trade);

  // The agents' manager and the export get the trade before DeliverTrade tests whether the asset
  // is followed, so they also see trades that the series do not take.
  if (auto* players = FollowingPlayerTradeManager()) {
    players->AddNewPlayerTrade({asset.AssetTranslateID(), trade.QuoteID(), trade.dPrice, trade.nQtd, trade.sVol,
                                trade.nBuyAgent, trade.nSellAgent, trade.TradeType});
  }
  if (m_TrevaneExport) m_TrevaneExport->AddNewCotation(asset.AssetID(), trade);
  DeliverTrade(asset, trade);
}

// The connector sender comes before the data manager: when both exist only the sender gets the
// trade, and when neither does the trade is dropped without a log line. The sender is given the
// trade's bytes under the series' identifier, the data manager the trade itself under the
// translated asset.
void TZephelClientRTProcessor::DeliverTrade(const TZephelProtocolAsset& asset, const IntraSignal& trade) {
  if (!IsFollowed(asset)) {
    AppendLogError("TZephelClientRTProcessor.ProcessTradeSignal: Dispose(a_pTrade) {}",
                   asset.AssetTranslateID().ToFileName());
  } else if (g_ConnectorSender.load()) {
    HandOver(asset.TradeSerieID(), RecordBytes(trade));
  } else if (auto* data = g_DataManager.load()) {
    data->AddTradeSignalSafe(asset.AssetTranslateID(), trade, SampleArrivalTime(c_nTradesPerTimeStamp));
  }
}

// The first item of a batch of received frames goes out at once, so a lone trade does not wait;
// those after it are held and go out in runs. Outside such a batch each item goes out directly
// and, as the test stops at its first half, is not counted.
void TZephelClientRTProcessor::HandOver(const TDataSerieIdentifier& serie, TByteSpan item) {
  if (!HandlingReceivedFrames() || m_nHandedOver++ == 0) {
    if (auto* host = g_ConnectorSender.load()) {
      TDataSerieQuote quote{.DataSerieID = serie};
      quote.pQuote.CopyFrom(item);
      host->AddQuoteRTSafe(std::move(quote));
    }
    return;
  }
  // The room of the items held before is used again: a run's items are moved out of it, and the next run writes its
  // own into them, where each item was made anew, its bytes all zeroed first, and destroyed after its run. An item
  // counts once it is whole.
  if (m_nHeldQuotes == m_lstHeldQuotes.size()) m_lstHeldQuotes.emplace_back();
  auto& held = m_lstHeldQuotes[m_nHeldQuotes];
  held.DataSerieID = serie;
  held.pQuote.CopyFrom(item);
  // A reused place may still carry the flag of its former item, so it is written each time.
  held.bIsLast = false;
  // A full run goes out here; a shorter rest waits for FramesHandled.
  if (++m_nHeldQuotes >= m_nRunLength) HandHeldOver();
}

void TZephelClientRTProcessor::HandHeldOver() {
  if (m_nHeldQuotes == 0) return;
  // The next run is as long as the number of items counted so far, within the two limits, so runs
  // grow with the batch. If the length were 4, the run would be full at the fifth item, the next
  // run would hold 5, the one after it 10.
  m_nRunLength = std::clamp(m_nHandedOver, c_nShortestRun, c_nLongestRun);
  // None of them is held any more, even when the hand-over fails.
  const std::span held(m_lstHeldQuotes.data(), std::exchange(m_nHeldQuotes, 0));
  if (auto* host = g_ConnectorSender.load()) host->AddQuotesRTSafe(held);
}

// The count is cleared first, so that the next batch again sends its first item at once.
void TZephelClientRTProcessor::FramesHandled() {
  m_nHandedOver = 0;
  HandHeldOver();
  // HandHeldOver returns early when nothing is held, as when the last item just filled a run, and
  // would then leave the grown length to the next batch.
  m_nRunLength = c_nShortestRun;
}

// The answer is kept in the asset together with the change count of the subscriptions, which tells
// whether it still holds.
bool TZephelClientRTProcessor::FindFollowed(const TZephelProtocolAsset& asset) const {
  auto& followed = asset.Followed();
  followed = {.nAtChange = m_dctSubcridedAssets.Changes(),
              .bFollowed = m_dctSubcridedAssets.ContainsKey(asset.AssetID())};
  return followed.bFollowed;
}

void TZephelClientRTProcessor::CheckTradeDelay(const TZephelProtocolAsset& asset, const IntraSignal& trade) {
  const auto delay = DelayOf(asset, trade.dtDate);
  // A trade 6000 ms old is reported on B3 and passes elsewhere.
  if (delay > (asset.Market().IsB3() ? c_nB3TradeDelayLimit : MSecsPerDay)) ReportLateTrade(asset, trade, delay);
}

// Out of line, so that the test of every trade saves no registers for what a late one needs.
[[gnu::noinline]] void TZephelClientRTProcessor::ReportLateTrade(const TZephelProtocolAsset& asset,
                                                                 const IntraSignal& trade, std::int64_t delay) {
  // Counts 0 to 499 are logged, then 500, 600, 700 and so on.
  if (m_nTradeDelayCount < c_nLoggedLateTrades || m_nTradeDelayCount % 100 == 0) {
    m_Log.WriteFormat(
        "TZephelClientRTProcessor.ProcessTradeSignal : %s : Delay=%n segundos.Total trades=%d "
        "Close: %f Date:%s",
        asset.AssetTranslateID().ToFileName(), delay / 1000.0, m_nTradeDelayCount, +trade.dPrice, trade.QuoteID());
  }
  ++m_nTradeDelayCount;
  // The delay is tested first, so a trade less than a day late does not use up the one statistic.
  if (delay > MSecsPerDay && !std::exchange(m_bSentStat, true)) {
    SendStatistic(TVelmarStatisticType::stDelayTrade, asset.AssetTranslateID().ToFileName(),
                  trade.QuoteID().ToString());
  }

  if (!asset.AssetID().strTicker.starts_with("WIN")) return;
  const auto now = GetNanoTickCount();
  const auto* socket = SocketThread();
  // The time is noted only when a statistic really goes out; a missing socket does not use up the
  // ten minutes.
  if (now - m_nLastSendStat <= c_nLateWinStatisticInterval || !socket) return;
  m_nLastSendStat = now;
  SendStatistic(TVelmarStatisticType::stDelayTradeRT, std::to_string(delay / 1000),
                socket->GetAddr() + " " + socket->GetPort(), asset.AssetID().ToFileName());
}

// Trades come with their series now, so this message only shows that a server is out of date.
void TZephelClientRTProcessor::ProcessNewTrade(TByteSpan frame) {
  if (const auto* asset = ReadProtocolAsset(frame, c_nShortHeader)) {
    // Taking the flag down as it is read keeps this to one line until the flag is set again.
    if (!std::exchange(m_bLogFastTicker, false)) return;
    AppendLogError("TZephelClientRTProcessor.ProcessNewTrade: Got FastTicker | {}",
                   asset->AssetTranslateID().ToFileName());
  } else if (AllowFloodLog()) {
    AppendLogError("TZephelClientRTProcessor.ProcessNewTrade: NoAsset : {} log={}", m_nAssetNumber, FloodLogCount());
  }
}

void TZephelClientRTProcessor::ProcessNewAgentTrade(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nShortHeader);
  // Initializers in braces run from left to right, so the order of these fields is the order of
  // the message. Moving one would make the decoder read the wrong bytes.
  const TPlayerTrade trade{.AssetID = ReadTranslatedAsset(),
                           .qidQuoteID = in.GetQuoteIDFromBuffer(),
                           .dPrice = in.GetDoubleFromBuffer(),
                           .nQtd = in.GetInt64FromBuffer(),
                           .sVol = in.GetDoubleFromBuffer(),
                           .nBuyAgent = in.GetIntegerFromBuffer(),
                           .nSellAgent = in.GetIntegerFromBuffer(),
                           .TradeType = TTradeType{in.GetByteFromBuffer()}};
  if (!CheckSignalValidity(trade.qidQuoteID.dtDate, trade.dPrice)) {
    CloseConnection(TCloseReasonType::crProcessNewAgentTrade);
    return m_Log("TZephelClientRTProcessor.ProcessNewAgentTrade : ERROR : Currupted Signal");
  }
  if (auto* players = FollowingPlayerTradeManager()) players->AddNewPlayerTrade(trade);
}

void TZephelClientRTProcessor::ProcessAgentTradeCancel(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nShortHeader);
  if (in.AtEndByte()) return;
  const auto nBolsa = in.GetByteFromBuffer();
  TPlayerTradeCancel cancel{.nAgent = in.GetIntegerFromBuffer(), .qidQuoteID = in.GetQuoteIDFromBuffer()};
  // The ticker comes last in the message, so the asset can only be translated once the agent and
  // the quote have been read.
  cancel.AssetID = Translate({in.GetStringFromBuffer(), nBolsa});
  // Unlike a new trade, a cancel is passed on even while no agent is followed.
  if (auto* players = PlayerTradeManager()) players->AddPlayerTradeCancel(cancel);
}

PlayerHistory TZephelClientRTProcessor::ParsePlayerHistory(TByteSpan block) {
  TByteReader in(block);
  const auto count = in.Int32();
  const auto nBolsa = in.Byte();
  PlayerHistory history{in.Int32(), nBolsa};
  const auto asset = Translate({in.Text(Str8), nBolsa});
  // The count is the sender's, so it is checked against the size of a trade before it sets the
  // size of the list.
  history.lstTrades.resize(in.CheckedCount(count, c_nPlayerTradeSize));
  // The block names its asset once, and each trade gets a copy.
  for (auto& trade : history.lstTrades) {
    trade = {.AssetID = asset,
             .qidQuoteID = {in.DateTime(), in.UInt32()},
             .dPrice = in.Double(),
             .nQtd = in.UInt32(),
             .sVol = in.Double(),
             .nBuyAgent = in.Int32(),
             .nSellAgent = in.Int32(),
             .TradeType = in.Read<TTradeType>()};
  }
  return history;
}

void TZephelClientRTProcessor::ProcessAgentTradeHistory(TByteSpan frame) {
  const auto part = TCompressedPart::Of(frame);
  if (part.Stream.empty()) return;
  const auto received = ParsePlayerHistory(Inflate(part.Stream));

  // Parts belong together by agent and exchange. The ticker is not compared, as each trade carries
  // its own asset.
  auto history = std::ranges::find_if(m_lstPlayersHistory, [&](const PlayerHistory& pending) {
    return pending.nAgent == received.nAgent && pending.nBolsa == received.nBolsa;
  });
  if (history == m_lstPlayersHistory.end()) {
    history = m_lstPlayersHistory.insert(history, {received.nAgent, received.nBolsa});
  }
  // Parts are joined in the order of their arrival and wait here until the last one.
  history->lstTrades.insert(history->lstTrades.end(), received.lstTrades.begin(), received.lstTrades.end());
  if (!part.bIsLast) return;

  if (const auto manager = g_PlayerTradeManagerHandle.load(); manager != NoWindow) {
    SafePostMessage(manager, WM_PLAYER_SERVER_HISTORY, std::move(*history));
  }
  // The entry goes even when no window takes the history; otherwise the next history of this agent
  // would be added to the old one.
  m_lstPlayersHistory.erase(history);
}

}  // namespace velmar

// The rankings of assets per exchange, and the rankings of the agents in each asset.
//
// A ranking is known by its label to the rest of the library and by its number to the server, so nothing can be
// subscribed before the exchange's list of rankings has come.

#include <fmt/format.h>

#include <algorithm>

#include "core/byte_reader.h"
#include "core/guarded.h"
#include "core/list_map.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/silent_error.h"
#include "marketdata/realtime_processor.h"
#include "marketdata/zephel_messages.h"
#include "model/market/asset_keys.h"
#include "model/market/exchange_manager.h"
#include "platform/compression.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Requests the rankings of exchanges and of the agents in each asset, reads the answers and posts
// them as messages. An answer may span several packets: records gather in a buffer, and the result
// is posted only with the packet flagged as last. A ranking list ties labels to server numbers, so
// a subscription looks up the number by label, and an arriving frame looks up the label by number.
// What callers want is kept apart from what the server has sent, so it can be requested again
// after the lists are cleared.
constexpr std::size_t c_nMinRankingListLength = 7;
// ProcessTickerRanking picks between this and the next limit by header. A frame with the long
// header needs at least 7 bytes and one with the short header at least 6 before a ranking number
// is read from it.
constexpr std::size_t c_nMinTickerRankingLength = 6;
constexpr std::size_t c_nMinShortRankingLength = 5;
// A record needs more than this after the current position.
constexpr std::size_t c_nTrevaneRecordSlack = 10;

// The list of subscribed assets is searched and extended with this comparer, so its order is the
// one the list must keep for the binary searches to work.
constexpr TAssetIdentifierComparer Before;

// Everything after the record's head. Fields that are cut short read as 0.
void ReadTrevaneBody(TByteReader& in, TrevaneAgentRec& rec) {
  // The reads follow the layout of the stream, and the pointer lists in the loops are walked in
  // the order written. Reordering names there would put values into the wrong fields without any
  // error.
  rec.nAgentID = in.Int32();
  for (auto* field : {&rec.nWorseBuy, &rec.nWorseSell, &rec.nBuyVolume, &rec.nSellVolume, &rec.nDailyVolume,
                      &rec.nAggressionBalance}) {
    *field = in.Int64();
  }
  rec.dAvgVolume = in.Double();
  for (auto* field : {&rec.nAggressionBalancePosition, &rec.nAgentBuyPartPosition, &rec.nAgentSellPartPosition,
                      &rec.nAgentWorseBuyPosition, &rec.nAgentWorseSellPosition}) {
    *field = in.Byte();
  }
  rec.atBuyAlgo = TAlgoType{in.Byte()};
  rec.asBuyAlgoState = TAlgoState{in.Byte()};
  rec.sBuyAlgoSize = in.Double();
  rec.dtBuyAlgoStart = in.DateTime();
  rec.dtBuyAlgoStop = in.DateTime();
  rec.atSellAlgo = TAlgoType{in.Byte()};
  rec.asSellAlgoState = TAlgoState{in.Byte()};
  rec.sSellAlgoSize = in.Double();
  rec.dtSellAlgoStart = in.DateTime();
  rec.dtSellAlgoStop = in.DateTime();
  // These come last, so they are the first to read as 0 when a block ends early.
  for (auto* field : {&rec.nWorseBuy15, &rec.nWorseSell15, &rec.nBuyVolume15, &rec.nSellVolume15, &rec.nDailyVolume15,
                      &rec.nAggressionBalance15}) {
    *field = in.Int64();
  }
}

// Calls `take` with each record; `readHead` reads what identifies it, or fills it in.
void ReadTrevaneRecords(TByteSpan stream, auto readHead, auto take) {
  const auto block = Inflate(stream);
  TByteReader in(block, TShortRead::SkipToEnd);
  // The stream has no record count, so the bytes left decide. At least 12 are needed: in a block
  // of 30 bytes a record can start at position 18 (18 + 11 < 30) but not at 19, and what remains
  // there is ignored.
  while (in.Position() + c_nTrevaneRecordSlack + 1 < block.size()) {
    // A new record for each pass, so a field that one record sets cannot leak into the next.
    TrevaneAgentRec rec;
    readHead(in, rec);
    ReadTrevaneBody(in, rec);
    take(std::move(rec));
  }
}

}  // namespace

// Returns null for an exchange that has not been requested. The pointer refers to an element of
// the list, so do not keep it across an insertion or a clear.
TZephelClientRTProcessor::TBolsaRankings* TZephelClientRTProcessor::FindBolsaRankings(std::uint8_t nBolsa) {
  const auto entry = std::ranges::find(m_lstRankingsDasBolsas, nBolsa, &TBolsaRankings::nBolsa);
  return entry == m_lstRankingsDasBolsas.end() ? nullptr : &*entry;
}

// If a label occurs twice in the list, the first entry is the one found, which is also the one
// PostRankingList passes on.
TZephelClientRTProcessor::TDataAssetRanking* TZephelClientRTProcessor::FindRankingByLabel(TBolsaRankings& entry,
                                                                                          std::string_view label) {
  const auto ranking = std::ranges::find(entry.lstRankings, label, &TDataAssetRanking::strLabel);
  return ranking == entry.lstRankings.end() ? nullptr : &*ranking;
}

TZephelClientRTProcessor::TDataAssetRanking* TZephelClientRTProcessor::FindRankingByID(TBolsaRankings& entry,
                                                                                       std::int32_t nID) {
  const auto ranking = std::ranges::find(entry.lstRankings, nID, &TDataAssetRanking::nID);
  return ranking == entry.lstRankings.end() ? nullptr : &*ranking;
}

// Answers from memory when the exchange's list is complete, and otherwise asks the server. An
// entry that exists but is incomplete leads to another request.
void TZephelClientRTProcessor::RequestAssetRankingList(std::uint8_t nBolsa, bool bForce) {
  if (CanSendMessage()) {
    auto* entry = FindBolsaRankings(nBolsa);
    // Arriving records are appended, so the old ones must go first or they would be listed twice.
    // Their bSolicitouAtivos flags go with them, which lets ResubscribeRankings send the
    // subscriptions again.
    if (bForce && entry) {
      entry->bComplete = false;
      entry->lstRankings.clear();
    }
    if (!entry || !entry->bComplete) {
      // The entry has to exist before the answer comes, because ProcessAssetsRankingList drops
      // frames for an exchange it cannot find.
      if (!entry) m_lstRankingsDasBolsas.push_back({.nBolsa = nBolsa});
      SendRequest(BuildRankingListRequest(nBolsa));
    } else {
      PostRankingList(*entry, nBolsa);
    }
  }
  // The exchange is remembered even if nothing could be sent, so RenewRankings can ask for it
  // later.
  const bool found = std::ranges::count(m_arBolsasRanking, nBolsa) > 0;
  if (!found) m_arBolsasRanking.push_back(nBolsa);
  m_Log("TZephelClientRTProcessor.RequestAssetRankingList : Bolsa={} bAchou={}", nBolsa, BoolToStr(found));
}

// Posts the labels and types without the server's numbers. A repeated label keeps its first entry:
// records labelled A, B, A are posted as A and B.
void TZephelClientRTProcessor::PostRankingList(const TBolsaRankings& entry, std::uint8_t nBolsa) {
  TListMap<std::string, TRanking> rankings;
  for (const auto& ranking : entry.lstRankings) {
    if (!rankings.ContainsKey(ranking.strLabel)) {
      rankings.Add(ranking.strLabel, {.strName = ranking.strLabel, .artType = ranking.artCriterionType});
    }
  }
  SafePostMessage(g_AssetRankingServiceHandle, WM_ASSET_TRANKING_LIST, std::move(rankings), nBolsa);
}

void TZephelClientRTProcessor::ProcessAssetsRankingList(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const bool isLast = in.GetBooleanFromBuffer();
  const auto nBolsa = in.GetByteFromBuffer();
  auto* entry = FindBolsaRankings(nBolsa);
  if (!entry) return;
  // The loop below reads a record before it tests for the end, so a frame without records must be
  // kept out of it. Such a frame can still carry the last flag.
  if (frame.size() > c_nMinRankingListLength) {
    do {
      TDataAssetRanking ranking{.nID = in.GetIntegerFromBuffer()};
      ranking.artCriterionType = TAssetRankingType{in.GetByteFromBuffer()};
      ranking.strLabel = in.GetStringFromBuffer();
      entry->lstRankings.push_back(std::move(ranking));
    } while (!in.AtEndByte());
  }
  // Until the last packet the entry stays incomplete, and a further request goes to the server
  // instead of being answered with part of the list.
  if (!isLast) return;
  entry->bComplete = true;
  PostRankingList(*entry, nBolsa);
  // Has to follow the reading of the whole list, since a label can be turned into a number only
  // once its record is there.
  ResubscribeRankings(nBolsa);
}

void TZephelClientRTProcessor::ResubscribeRankings(std::uint8_t nBolsa) {
  // A copy: subscribing edits the list.
  const auto subscribed = m_lstSubscribedRankings;
  // Subscriptions are stored by label, so they outlive a list whose entries were replaced. A label
  // that the new list lacks is skipped by SubsUnsubsAssetRanking but stays remembered.
  for (const auto& [exchange, name] : subscribed) {
    if (exchange == nBolsa) SubsUnsubsAssetRanking(name, nBolsa, true);
  }
}

void TZephelClientRTProcessor::SubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) {
  SubsUnsubsAssetRanking(strRanking, nBolsa, true);
}

void TZephelClientRTProcessor::UnsubscribeAssetRanking(const std::string& strRanking, std::uint8_t nBolsa) {
  SubsUnsubsAssetRanking(strRanking, nBolsa, false);
}

void TZephelClientRTProcessor::SubsUnsubsAssetRanking(const std::string& strRanking, std::uint8_t nBolsa,
                                                      bool bSubscribe) {
  if (!CanSendMessage()) return;
  auto* entry = FindBolsaRankings(nBolsa);
  auto* ranking = entry ? FindRankingByLabel(*entry, strRanking) : nullptr;
  // Does nothing for an unknown ranking or one already in the wanted state, so repeated calls send
  // one request. A call dropped here or for want of a connection is not remembered for later.
  if (!ranking || ranking->bSolicitouAtivos == bSubscribe) return;
  SendRequest(BuildRankingSubscription(nBolsa, ranking->nID, bSubscribe));
  // Both records change only after the request has gone out. If building or sending it throws, the
  // ranking still counts as being in its former state.
  ranking->bSolicitouAtivos = bSubscribe;
  UpdateSubscribedRankings(nBolsa, strRanking, bSubscribe);
}

void TZephelClientRTProcessor::UpdateSubscribedRankings(std::uint8_t nBolsa, const std::string& strRanking,
                                                        bool bSubscribe) {
  const TSubscribedRanking pair{nBolsa, strRanking};
  auto& list = m_lstSubscribedRankings;
  if (bSubscribe) {
    // Keeps each pair in the list at most once, so a renewal does not subscribe twice.
    if (std::ranges::count(list, pair) == 0) list.push_back(pair);
  } else if (const auto last = std::ranges::find(list.rbegin(), list.rend(), pair); last != list.rend()) {
    // Turns the reverse iterator into a forward one for the same element. In a list X, Y, X the
    // search from the back finds index 2; one step further, base() gives index 2 again, and that
    // element is erased.
    list.erase(std::next(last).base());
  }
}

// Gathers the assets of one ranking over its packets. The buffer belongs to the ranking, so
// packets of different rankings may be interleaved.
void TZephelClientRTProcessor::ProcessAssetsRankingFull(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const bool isLast = in.GetBooleanFromBuffer();
  const auto nBolsa = in.GetByteFromBuffer();
  auto* entry = FindBolsaRankings(nBolsa);
  if (!entry || frame.size() <= c_nMinRankingListLength) return;
  auto* ranking = FindRankingByID(*entry, in.GetIntegerFromBuffer());
  if (!ranking) return;

  // The first packet creates the buffer and later ones extend it.
  auto& assets = ranking->lstBufferAssets ? *ranking->lstBufferAssets : ranking->lstBufferAssets.emplace();
  while (!in.AtEndByte()) assets.push_back(Translate({in.GetStringFromBuffer(), nBolsa}));
  if (!isLast) return;
  SafePostMessage(g_AssetRankingServiceHandle, WM_ASSETS_RANKING_FULL,
                  TAssetsRanking{nBolsa, ranking->strLabel, std::move(assets)});
  // Without this the next full list would be added to a buffer whose contents have been moved
  // away.
  ranking->lstBufferAssets.reset();
}

// The three differ in their header, their fields and the message that carries them on.
void TZephelClientRTProcessor::ProcessTickerRanking(TByteSpan frame, std::size_t header, TMessageID message) {
  auto& in = DecodeFrom(frame, header);
  const auto nBolsa = in.GetByteFromBuffer();
  auto* entry = FindBolsaRankings(nBolsa);
  const auto minimum = header == c_nLongHeader ? c_nMinTickerRankingLength : c_nMinShortRankingLength;
  if (!entry || frame.size() <= minimum) return;
  auto* ranking = FindRankingByID(*entry, in.GetIntegerFromBuffer());
  if (!ranking) return;

  TTickerRanking change{.strRanking = ranking->strLabel};
  std::string ticker;
  if (message == WM_ASSETS_RANKING_NEW) {
    // A new entry has a single position, which fills both fields.
    change.nPosicao = change.nNovaPosicao = in.GetIntegerFromBuffer();
    ticker = in.GetStringFromBuffer();
  } else if (message == WM_ASSETS_RANKING_UPDATE) {
    // An update carries two positions and no ticker, so the asset is built from an empty ticker
    // and the exchange.
    change.nPosicao = in.GetIntegerFromBuffer();
    change.nNovaPosicao = in.GetIntegerFromBuffer();
  } else {
    // A removal uses nDeletePos in place of nPosicao and does carry a ticker, which comes after
    // both positions.
    change.nDeletePos = in.GetIntegerFromBuffer();
    change.nNovaPosicao = in.GetIntegerFromBuffer();
    ticker = in.GetStringFromBuffer();
  }
  change.AssetID = Translate({std::move(ticker), nBolsa});
  SafePostMessage(g_AssetRankingServiceHandle, message, std::move(change));
}

void TZephelClientRTProcessor::ProcessAssetsRankingNew(TByteSpan frame) {
  ProcessTickerRanking(frame, c_nLongHeader, WM_ASSETS_RANKING_NEW);
}

void TZephelClientRTProcessor::ProcessAssetsRankingUpdate(TByteSpan frame) {
  ProcessTickerRanking(frame, c_nShortHeader, WM_ASSETS_RANKING_UPDATE);
}

void TZephelClientRTProcessor::ProcessAssetsRankingDelete(TByteSpan frame) {
  ProcessTickerRanking(frame, c_nShortHeader, WM_ASSETS_RANKING_DELETE);
}

// The requested exchanges and the subscribed labels are left alone, and RenewRankings works from
// them.
void TZephelClientRTProcessor::ClearBolsaRankings() { m_lstRankingsDasBolsas.clear(); }

void TZephelClientRTProcessor::RenewRankings() {
  // Loops over a copy because RequestAssetRankingList can append to the same member.
  for (const auto exchange : std::vector(m_arBolsasRanking)) RequestAssetRankingList(exchange, true);
}

void TZephelClientRTProcessor::SubscribeTrevaneRanking() {
  // Records the wish and tests it in one step, so only the first call sends. The flag is set even
  // when no message can go out.
  if (std::exchange(m_bRequestedTrevaneRanking, true)) return;
  SendTrevaneRankingSubscribe();
}

void TZephelClientRTProcessor::SendTrevaneRankingSubscribe() {
  // Drops the packets of an unfinished answer, or they would be mixed with those of the new one.
  m_lstRankingsTrevane.reset();
  if (CanSendMessage()) SendRequest(BuildTrevaneRankingRequest(true));
}

void TZephelClientRTProcessor::UnsubscribeTrevaneRanking() {
  // The exchange comes first in the test so that the wish is withdrawn even without a connection.
  if (!std::exchange(m_bRequestedTrevaneRanking, false) || !CanSendMessage()) return;
  m_lstRankingsTrevane.reset();
  SendRequest(BuildTrevaneRankingRequest(false));
}

void TZephelClientRTProcessor::SubscribeTrevaneRanking(const TAssetIdentifier& asset) {
  auto& list = m_lstAssetRankingSusbcribed;
  // One search serves both purposes: it shows whether the asset is already there and gives the
  // place where inserting it keeps the list sorted.
  const auto place = std::ranges::lower_bound(list, asset, Before);
  if (place != list.end() && *place == asset) return;
  const auto& exchanges = ExchangeManager();
  if (!exchanges.IsBovespa(asset.nBolsa) && !exchanges.IsBMF(asset.nBolsa)) {
    m_Log("TZephelClientRTProcessor.SubscribeTrevaneRanking: [Ignored] {} | Only B3 Allowed", asset.ToFileName());
    return;
  }
  // A ticker that its request cannot hold is refused now, or it would be refused again after every login and stop
  // the requests that follow it.
  const auto request = BuildTrevaneRankingAssetRequest(asset, true);
  // Stored before the connection is tested, so an asset subscribed while offline is sent later by
  // SubscribeAllTrevaneRankingAsset.
  list.insert(place, asset);
  if (!CanSendMessage()) return;
  CountSubscription(&TSubscriberCounts::nTrevaneRankAsset);
  SendRequest(request);
  m_Log("TZephelClientRTProcessor.SubscribeTrevaneRanking: [Subscribed] {}", asset.ToFileName());
}

void TZephelClientRTProcessor::UnsubscribeTrevaneRanking(const TAssetIdentifier& asset) {
  auto& list = m_lstAssetRankingSusbcribed;
  const auto place = std::ranges::lower_bound(list, asset, Before);
  if (place == list.end() || *place != asset) return;
  // Removed even when offline, so the asset is not subscribed again later.
  list.erase(place);
  if (!CanSendMessage()) return;
  SendRequest(BuildTrevaneRankingAssetRequest(asset, false));
  m_Log("TZephelClientRTProcessor.UnsubscribeTrevaneRanking: [Unsubscribed] {}", asset.ToFileName());
}

// Does not test CanSendMessage itself, unlike the methods for a single asset, so call it once
// requests can go out.
void TZephelClientRTProcessor::SubscribeAllTrevaneRankingAsset() {
  for (const auto& asset : m_lstAssetRankingSusbcribed) {
    SendRequest(BuildTrevaneRankingAssetRequest(asset, true));
    m_Log("TZephelClientRTProcessor.SubscribeAllTrevaneRankingAsset: [Subscribed] {}", asset.ToFileName());
  }
}

void TZephelClientRTProcessor::ProcessTrevaneRankingFull(TByteSpan frame) {
  const auto payload = Payload(frame);
  // The first payload byte is the last flag and the compressed records follow it. An empty payload
  // counts as a packet that is not the last.
  const bool isLast = !payload.empty() && payload[0] != 0;
  const auto stream = payload.empty() ? payload : payload.subspan(1);
  auto& entries = m_lstRankingsTrevane ? *m_lstRankingsTrevane : m_lstRankingsTrevane.emplace();

  if (!stream.empty()) {
    // An error in the stream is reported and the records read before it are kept. The last flag is
    // still obeyed, so the answer is completed with what was read.
    Guarded(
        [&] {
          const auto readHead = [](TByteReader& in, TrevaneAgentRec& rec) {
            rec.AssetID.strTicker = in.Text(Str16);
            rec.AssetID.nBolsa = in.Byte();
          };
          ReadTrevaneRecords(stream, readHead, [&](TrevaneAgentRec rec) {
            // The key must be made before the record is moved into the list.
            auto key = rec.AssetID.ToFileName();
            entries.emplace_back(std::move(key), std::move(rec));
          });
        },
        [&](const std::string& error) {
          TExceptionObject::SilentException(
              this, fmt::format("TZephelClientRTProcessor.ProcessTrevaneRankingFull : BufferSize= {} Error={}",
                                stream.size(), error));
        });
  }
  if (!isLast) return;
  m_Log("TZephelClientRTProcessor.ProcessTrevaneRankingFull: Count={}", entries.size());
  // Sorting waits for the last packet. It is stable, so records with the same key, the agents of
  // one asset, stay in the order in which they came.
  std::ranges::stable_sort(entries, TTextLess(), &TTrevaneEntries::value_type::first);
  SafePostMessage(g_TrevaneRankingHandle, WM_TREVANE_RANKING_FULL, std::move(entries));
  m_lstRankingsTrevane.reset();
}

void TZephelClientRTProcessor::ProcessTrevaneRankingAsset(TByteSpan frame) {
  // The frame's last byte is left out because Rest() below must return nothing but the compressed
  // stream.
  auto in = BufReaderSet(frame.first(frame.size() - 1), c_nLongHeader);
  TAssetIdentifier asset;
  asset.nBolsa = in.Byte();
  asset.strTicker = in.Text(Str16);
  const bool isLast = in.Boolean();
  const auto stream = in.Rest();

  // Buffers are kept per asset, so the packets of several assets may arrive interleaved.
  auto found = m_dctRankingTrevaneAsset.find(asset);
  if (found == m_dctRankingTrevaneAsset.end()) {
    found = m_dctRankingTrevaneAsset.try_emplace(asset).first;
    m_Log("TZephelClientRTProcessor.ProcessTrevaneRankingAsset: [FistPacket] {}", asset.ToFileName());
  }
  auto& records = found->second;
  if (!stream.empty()) {
    ReadTrevaneRecords(
        stream, [](TByteReader&, TrevaneAgentRec&) {},
        [&](TrevaneAgentRec rec) {
          // Here the asset is named once in the frame and not in each record, so the head reader
          // does nothing and the asset is filled in now.
          rec.AssetID = asset;
          records.push_back(std::move(rec));
        });
  }
  if (!isLast) return;
  m_Log("TZephelClientRTProcessor.ProcessTrevaneRankingAsset: [LastPacket] {} Count={}", asset.ToFileName(),
        records.size());
  SafePostMessage(g_TrevaneRankingHandle, WM_TREVANE_RANKING_ASSET, asset, std::move(records));
  // Erased last, because `records` refers to the element being removed.
  m_dctRankingTrevaneAsset.erase(found);
}

}  // namespace velmar

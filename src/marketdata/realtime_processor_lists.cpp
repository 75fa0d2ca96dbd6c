// Agent subscriptions, indexes, security lists, removed assets and the descriptions of exchanges.

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "marketdata/realtime_processor.h"
#include "marketdata/zephel_messages.h"
#include "model/market/exchange_manager.h"
#include "model/market/zephel_manager.h"
#include "model/ports/data_manager.h"
#include "model/ports/market_data_feed.h"

namespace velmar {
namespace {

using enum TSecurityListType;

// Sends the requests for agent data, indexes and security lists, and gathers their answers until a
// packet marked as last lets the result be posted to its receiver. What is still wanted stays in
// members: the exchanges with agent summaries, the open index requests and the pending security
// lists. RenewLists and RenewSecurityLists ask again from these, so such a request is remembered
// even when it cannot be sent. Removed assets and exchange descriptions are not gathered but acted
// on at once.
constexpr std::int32_t c_nIndexDigits = 4;
constexpr std::uint8_t c_nNoExerciseStyle = 255;
constexpr std::int32_t c_nAssetByName = -1;

// Decides whether a request repeats a pending one and may share its number.
bool IsSameList(const SecurityList& a, const SecurityList& b) {
  return a.strTicker == b.strTicker && a.nBolsa == b.nBolsa && a.slType == b.slType && a.btType == b.btType;
}

std::string SecurityListText(const SecurityList& list, TSecurityListType kind) {
  return fmt::format("Ticker=\"{}\" Exchange={} Type={} BrivantoType={}", list.strTicker, BolsaToStr(list.nBolsa),
                     SecurityListTypeToStr(kind), BrivantoTypeToStr(list.btType));
}

void ReadOptionFields(TProtocolFieldDecoder& in, TSecurityListType kind, TSecurityAssetID& item) {
  item.dtValidity = in.GetDateFromBuffer();
  // The byte is read first, as it is the argument of the read that follows it.
  item.dStrikePrice = in.GetFloatFromBuffer(in.GetByteFromBuffer());
  item.esStyle = in.GetByteFromBuffer();
  // Only a combined list carries a type byte for each item. For a list of one kind the type
  // follows from the list, and reading a byte would shift the rest of the message.
  item.osType = kind == slOptionBuy ? 'C' : kind == slOptionSell ? 'V' : OptionTypeToChar(in.GetByteFromBuffer());
}

// An item of a security list is at least its unused word, its exchange and its empty ticker's length.
constexpr std::size_t c_nSecurityItemSize = 2 + 1 + 1;

TSecurityAssetID ReadSecurityItem(TProtocolFieldDecoder& in, TSecurityListType kind) {
  in.NextN(sizeof(std::uint16_t));
  // Read ahead of the initializer because the exchange comes before the ticker in the message,
  // while TAssetIdentifier takes the ticker first.
  const auto nBolsa = in.GetByteFromBuffer();
  TSecurityAssetID item{.AssetID = {in.GetStringFromBuffer(), nBolsa}, .esStyle = c_nNoExerciseStyle, .osType = 'I'};
  // The kind decides which fields follow the ticker; for kinds not named here nothing more is
  // read. A kind put in the wrong branch would misplace the start of every later item.
  if (IsOneOf(kind, slDI1, c_slFuturesContracts)) {
    item.dtValidity = in.GetDateFromBuffer();
  } else if (IsOneOf(kind, slOptionBuy, slOptionSell, slOptionBuyAndSell)) {
    ReadOptionFields(in, kind, item);
  } else if (IsOneOf(kind, slMetricsBases, slslSynthetic, slHashAlgorithms, slProofOfType, c_slCurrencyAssetNiceName,
                     c_slBaseAssetNiceName, slAllTickersNicename)) {
    item.NiceName = in.GetStringFromBuffer();
  }
  return item;
}

}  // namespace

void TZephelClientRTProcessor::SubscribePlayer(std::uint8_t nBolsa, std::int16_t nAgent, TDateTime dtStart,
                                               TDateTime dtEnd) {
  // Not remembered: when nothing can be sent, the subscription is dropped, and RenewLists does not
  // bring it back.
  if (CanSendMessage()) SendRequest(BuildPlayerSubscription(nBolsa, nAgent, dtStart, dtEnd));
}

void TZephelClientRTProcessor::UnsubscribePlayer(std::uint8_t nBolsa, std::int16_t nAgent) {
  if (CanSendMessage()) SendRequest(BuildPlayerUnsubscription(nBolsa, nAgent));
}

void TZephelClientRTProcessor::SubscribeAgentSummary(std::uint8_t nBolsa, TDateTime dtStart, TDateTime dtEnd) {
  m_Log("TZephelClientProcessor.SubscribeAgentSummary : {} : {} - {}", BolsaToStr(nBolsa), DateTimeToLogStr(dtStart),
        DateTimeToLogStr(dtEnd));
  if (CanSendMessage()) SendRequest(BuildAgentSummarySubscription(nBolsa, dtStart, dtEnd));
  // Recorded even if the request could not be sent, so that RenewLists sends it later. The count
  // keeps an exchange from being entered twice.
  if (std::ranges::count(m_arHasAgentSummary, nBolsa) == 0) m_arHasAgentSummary.push_back(nBolsa);
}

void TZephelClientRTProcessor::UnsubscribeAgentSummary(std::uint8_t nBolsa) {
  m_Log("TZephelClientProcessor.UnsubscribeAgentSummary : {}", BolsaToStr(nBolsa));
  if (CanSendMessage()) SendRequest(BuildAgentSummaryUnsubscription(nBolsa));
  std::erase(m_arHasAgentSummary, nBolsa);
}

void TZephelClientRTProcessor::RenewLists() {
  const auto now = GetServerDateTime();
  // SubscribeAgentSummary adds to the list this loop walks over only when the exchange is absent,
  // which it cannot be here; otherwise the loop could be left with invalid iterators. The renewal
  // covers the last day up to now, not the period first asked for.
  for (const auto exchange : m_arHasAgentSummary) SubscribeAgentSummary(exchange, IncDay(now, -1), now);
  // The index service asks for the compositions again once it has the list.
  if (m_bWasRequestedIndexList) return RequestIndexList();
  // The names are already keys, so try_emplace in RequestIndexComposition adds nothing during the
  // walk.
  for (const auto& name : std::views::keys(m_lstListOfIndexComposition)) RequestIndexComposition(name);
}

void TZephelClientRTProcessor::ClearReceivedIndexes() {
  // Empties what has been received but keeps the names, since RenewLists takes from them what to
  // ask for again.
  for (auto& components : std::views::values(m_lstListOfIndexComposition)) components.clear();
  if (!m_bWasRequestedIndexList) return;
  m_lstListOfIndexes.clear();
  m_lstListOfIndexComposition.clear();
}

void TZephelClientRTProcessor::RequestIndexList() {
  // Set before the test of the connection, so that a request which cannot go out now is made by
  // RenewLists.
  m_bWasRequestedIndexList = true;
  if (!CanSendMessage()) return;
  m_lstListOfIndexes.clear();
  SendRequest(BuildIndexListRequest());
}

void TZephelClientRTProcessor::ProcessIndexList(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const bool isLast = in.GetBooleanFromBuffer();
  in.NextN(1);
  while (!in.AtEndByte()) m_lstListOfIndexes.push_back(in.GetStringFromBuffer());
  if (!isLast) return;
  // Cleared only with the last packet. If the connection is lost halfway, the flag still stands
  // and the list is asked for again.
  m_bWasRequestedIndexList = false;
  SafePostMessage(g_ExchangeIndexServiceHandle, WM_INDEX_LIST, std::exchange(m_lstListOfIndexes, {}));
}

void TZephelClientRTProcessor::RequestIndexComposition(const std::string& name) {
  const auto frame = BuildIndexCompositionRequest(name);
  // A name that its request cannot hold is refused now, or it would be asked for and refused after every login.
  if (!frame.Fits()) {
    SendRequest(frame);
    return;
  }
  m_lstListOfIndexComposition.try_emplace(name);
  if (CanSendMessage()) SendRequest(frame);
}

void TZephelClientRTProcessor::ProcessIndexComposition(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const bool isLast = in.GetBooleanFromBuffer();
  const auto nBolsa = in.GetByteFromBuffer();
  TFatorReducaoIndices index{in.GetStringFromBuffer(), in.GetFloatFromBuffer(c_nIndexDigits)};
  const auto requested = m_lstListOfIndexComposition.find(index.strIndice);
  // Only a composition that was asked for is accepted; after its last packet the entry is gone, so
  // a further one is ignored.
  if (requested == m_lstListOfIndexComposition.end()) return;

  auto& components = requested->second;
  // Reads a component before testing for the end, so each packet must carry at least one.
  do {
    // The exchange stands once in the header and applies to all the components of the packet.
    components.push_back({.AssetID = Translate({in.GetStringFromBuffer(), nBolsa}),
                          .dParticipacaoEmPorcentagem = in.GetFloatFromBuffer(c_nIndexDigits),
                          .sTheoreticalQtd = in.GetFloatFromBuffer(c_nIndexDigits)});
  } while (!in.AtEndByte());
  if (!isLast) return;
  // The components are a reference into the entry, so they must be moved out before it is erased.
  SafePostMessage(g_ExchangeIndexServiceHandle, WM_INDEX_COMPOSITION, std::move(index), std::move(components));
  m_lstListOfIndexComposition.erase(requested);
}

void TZephelClientRTProcessor::RequestSecurityList(const SecurityList& list) {
  const auto pending = std::ranges::find_if(m_dctPendingSecurityList,
                                            [&](const auto& entry) { return IsSameList(entry.second.Security, list); });
  // Asking again for a pending list reuses its number, so there is one entry per list and an
  // answer to either request finds it.
  const auto requestID = pending == m_dctPendingSecurityList.end() ? GetNextUniqueID() : pending->first;
  // Built before it is remembered: a request that cannot be built would break every later renewal.
  const auto frame = BuildSecurityListRequest(list, requestID);
  // Leaves an existing entry as it is, including its start time, so the duration logged at the end
  // counts from the first request.
  m_dctPendingSecurityList.try_emplace(requestID, TResultSecurityList{list, std::nullopt, GetNanoTickCount()});

  // The entry is already stored, so a list that cannot be requested now goes out with
  // RenewSecurityLists.
  const bool canSend = CanSendMessage();
  if (canSend) SendRequest(frame);
  m_Log("TZephelClientRTProcessor.RequestSecurityList: [{}] | {} RequestID={}", canSend ? "Success" : "CanSendMenssage",
        SecurityListText(list, list.slType), requestID);
}

void TZephelClientRTProcessor::RenewSecurityLists() {
  for (auto& result : std::views::values(m_dctPendingSecurityList)) {
    // Drops the items of an interrupted answer, which would otherwise appear twice once the new
    // answer is added to them.
    result.AssetList.reset();
    // Finds its own entry and keeps the number, so the map does not grow during the walk.
    RequestSecurityList(result.Security);
  }
}

void TZephelClientRTProcessor::ProcessSecurityList(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const auto requestID = in.GetIntegerFromBuffer();
  const auto pending = m_dctPendingSecurityList.find(requestID);
  if (pending == m_dctPendingSecurityList.end()) return;
  auto& result = pending->second;
  // Created with the first packet even if it holds no items, so an empty answer is posted as an
  // empty list and not as a missing one.
  auto& assets = result.AssetList ? *result.AssetList : result.AssetList.emplace();

  const auto kind = static_cast<TSecurityListType>(in.GetIntegerFromBuffer());
  for (auto count = in.GetCountFromBuffer(c_nSecurityItemSize); count > 0; --count) {
    // The item is read in full before it is judged, so dropping one with an empty asset leaves the
    // decoder at the start of the next.
    if (auto item = ReadSecurityItem(in, kind); !item.AssetID.IsClear()) assets.push_back(std::move(item));
  }
  // The mark for the last packet stands behind the items here, unlike in the index messages, so it
  // can be read only after all of them.
  if (!in.GetBooleanFromBuffer()) return;

  if (result.Security.slType == slslSynthetic) {
    for (const auto& item : assets) ZephelManager().AddSyntheticAsset(item.AssetID);
  }
  AppendLogDownload(
      fmt::format("TZephelClientRTProcessor.ProcessSecurityList: [LastPacket] | {} AssetsReceived={} RequestID={}",
                  SecurityListText(result.Security, kind), assets.size(), requestID),
      GetNanoTickCount() - result.nStart);
  // Comes after the log, which still counts the assets inside the result, and before the erase,
  // which ends the life of the entry.
  SafePostMessage(g_SecurityListManagerHandle, WM_ASSET_SECURITY_LIST, std::move(result));
  m_dctPendingSecurityList.erase(pending);
}

void TZephelClientRTProcessor::ProcessAssetRemove(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const auto number = static_cast<std::int32_t>(in.GetInt64FromBuffer());
  TAssetIdentifier asset;
  // With -1 the exchange and the ticker follow in the message; with another number the asset is
  // looked up among the known ones and nothing more is read.
  if (number == c_nAssetByName) {
    asset.nBolsa = in.GetByteFromBuffer();
    asset.strTicker = in.GetStringFromBuffer();
  } else if (const auto* state = GetProtocolAsset(number)) {
    asset = state->AssetID();
  }
  DoAssetRemove(asset);
  m_Log("TZephelClientRTProcessor.ProcessAssetRemove - AssetID= {} Bolsa={}", asset.strTicker,
        BolsaToStr(asset.nBolsa));
}

void TZephelClientRTProcessor::ProcessExchangeInfo(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  ExchangeInfoRec info{.nExchange = in.GetByteFromBuffer(), .bNew = true};
  info.strName = in.GetStringFromBuffer();
  info.bReplay = in.GetBooleanFromBuffer();
  info.nReplayOriginalExchange = in.GetByteFromBuffer();
  // Older servers end here.
  if (!in.AtEndByte()) {
    info.bIsCripto = in.GetBooleanFromBuffer();
    // The end is tested again because a message may stop after the previous field. The order
    // around && matters: no read happens past the end, and the asset then counts as not deferred.
    info.bIsDeferred = !in.AtEndByte() && in.GetBooleanFromBuffer();
    // The delay is present in the message only for a deferred exchange.
    if (info.bIsDeferred) info.nDeferringSeconds = in.GetIntegerFromBuffer();
  }
  m_Log("TZephelClientRTProcessor.ProcessExchangeInfo: Deferred={} IsReplay={} Bolsa={} {}",
        BoolToStr(info.bIsDeferred), BoolToStr(info.bReplay), info.strName, BolsaToStr(info.nExchange));

  // Every thread that asks about exchanges has a table of its own.
  ExchangeManager().AddExchangeInfo(info);
  if (auto* data = g_DataManager.load()) data->AddExchangeInfo(info);
  if (auto* hub = g_MarketDataFeed.load()) hub->AddExchangeInfo(info);
  // A thread id of 0 means there is no connector thread to tell.
  if (const auto connector = g_nConnectorThreadID.load()) SafePostThreadMessage(connector, WM_EXCHANGE_INFO, info);
}

}  // namespace velmar

// The smaller services of the server: the days that can be replayed, the price of an asset at a moment, short-sale
// restrictions, IV ranks, the rankings of exchanges, price tunnels, market totals, asset-state lists and icebergs.

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <ranges>

#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "core/translator.h"
#include "logging/silent_error.h"
#include "marketdata/realtime_processor.h"
#include "marketdata/zephel_messages.h"
#include "model/market/exchange_manager.h"
#include "model/market/invalid_price.h"
#include "model/market/notifications.h"
#include "model/ports/data_loader.h"
#include "model/ports/data_manager.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Sends the requests of several small services and turns their answers into messages or into calls
// on the data manager and the data loader. Frames are decoded through the shared m_Decoder, so a
// frame must be read to its end, in field order, before the next is decoded. Some requests stay on
// record, to be sent later or matched with their answer. Long answers gather in members until the
// packet flagged as last. A missing data manager or loader means the decoded data is dropped, in
// some cases with a report.
constexpr std::size_t c_nIVServiceHeader = 5;
// The server's value for "no price". ProcessAssetMomentPrice replaces it with INVALID_PRICE.
constexpr double c_dNoMomentPrice = -999.99;
constexpr TColor c_clRed = 255;
// A column with this id holds a whole number.
constexpr std::uint16_t c_nIntegerColumn = 0;

enum class TIVServiceKind : std::uint8_t { Message = 2, Update, History };

std::string MonthText(TDateTime date) { return FormatDateTime("mmm/yyyy", date); }

// The request and its answer must both build the key here, since the answer finds its request by
// this text alone.
std::string GetAssetMomentPriceKey(const std::string& ticker, std::uint8_t nBolsa, TDateTime date) {
  return ticker + BolsaToStr(nBolsa) + DateTimeToLogStr(date);
}

void PostAssetMomentPrice(std::string ticker, std::uint8_t nBolsa, double price, TDateTime date) {
  SafePostMessage(MainWindowHandle, WM_ASSET_MOMENT_PRICE_RESULT,
                  TAssetMomentPrice{std::move(ticker), nBolsa, date, price});
}

// A value is its column and eight bytes, an integer or a double.
constexpr std::size_t c_nRankingValueSize = 2 + 8;
// An item of an IV rank history is its date and its close.
constexpr std::size_t c_nIVRankItemSize = 8 + 8;
// An entry of an asset-state list is at least its empty ticker's length, its exchange, the flag and the security type.
constexpr std::size_t c_nAssetStateEntrySize = 2 + 1 + 1 + 1;

// The table of a ranking stays until its next frame, so a count that the frame cannot hold would grow it by up to
// 65,535 values of zeros a frame.
void AppendRankingValues(TProtocolFieldDecoder& in, TExchangeRankingEntry& entry) {
  // Creates the list even when the count is 0, so an entry with an empty block differs from one
  // that had no block. Further blocks for the same entry are appended.
  auto& values = entry.lstValues ? *entry.lstValues : entry.lstValues.emplace();
  for (auto count = in.GetCountFromBuffer(c_nRankingValueSize); count > 0; --count) {
    const auto column = in.GetSimpleWordFromBuffer();
    // Both kinds take eight bytes but must be read differently. As a double, a whole number stays
    // exact up to 2^53, which is 9,007,199,254,740,992.
    const double value =
        column == c_nIntegerColumn ? static_cast<double>(in.GetInt64FromBuffer2()) : in.GetDoubleFromBuffer();
    values.push_back({column, value});
  }
}

bool HasExchangeRankingWindow() { return g_ExchangeRankingHandle.load() != NoWindow; }

}  // namespace

// Sends what is still outstanding: a days request that could not go out, and the list of exchange
// ranking types until an answer to it arrives.
void TZephelClientRTProcessor::RenewServices() {
  if (m_PendigReplayDays) {
    m_Log("TZephelClientRTProcessor.StartDataRequest - ReplayDays: {}", AssetListRequestToStr(*m_PendigReplayDays));
    // Passes a copy on purpose. DaysRequest replaces the pending request with its argument, and a
    // reference to that same object would be destroyed while still in use.
    DaysRequest(DaysRequestRec(*m_PendigReplayDays));
  }
  if (m_bPendingExchangeRankTypes) RequestExchangeRankingList();
}

// There is room for one pending request, so a new one replaces the old. It is dropped once its
// assets have been handled, whether they were sent or refused, and stays for RenewServices when
// nothing can be sent.
void TZephelClientRTProcessor::DaysRequest(const DaysRequestRec& request) {
  std::string text;
  // The old request has to be written down before emplace destroys it.
  if (m_PendigReplayDays) text = " Old=" + AssetListRequestToStr(*m_PendigReplayDays);
  const auto& pending = m_PendigReplayDays.emplace(request);
  text += " New=" + AssetListRequestToStr(pending);

  if (!CanSendMessage()) {
    text += " CanSendMessage=False";
  } else {
    const auto& exchanges = ExchangeManager();
    for (const auto& asset : pending.arrAssetID) {
      const auto replay = exchanges.GetReplayExchange(asset.nBolsa);
      // An asset whose exchange has no replay exchange gets a popup and an error line, and the
      // loop goes on with the next asset.
      if (exchanges.IsReplay(replay)) {
        SendRequest(BuildDaysRequest(asset, replay, pending.dtDate, pending.driInterval));
        // One time serves all requests, so with several assets the delay logged by
        // ProcessDaysRequest counts from the last one sent.
        m_nRequestDelay = GetNanoTickCount();
        m_Log.Performance(fmt::format("TZephelClientRTProcessor.DaysRequest: Sent {} Bolsa: {} {}", asset.ToString(),
                                      BolsaToStr(replay), MonthText(pending.dtDate)),
                          0);
        continue;
      }
      SafePostMessage(MainWindowHandle, WM_NEW_POPUP,
                      GenericPopUp{.strTitle = velmar::Translate("TranslateUtilsU", "InvalidReplayTitle"),
                                   .strMessage = velmar::Translate("TranslateUtilsU", "InvalidReplayBody"),
                                   .clColor = c_clRed,
                                   .ntNotification = TNotificationType::ntError});
      AppendLogError("TZephelClientRTProcessor.DaysRequest: Fail {} Bolsa: {} {}", asset.ToString(), BolsaToStr(replay),
                     MonthText(pending.dtDate));
    }
    // Only after the loop, because `pending` refers to the object being dropped.
    m_PendigReplayDays.reset();
  }
  m_Log("TZephelClientRTProcessor.DaysRequest: {}", text);
}

void TZephelClientRTProcessor::ProcessDaysRequest(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  DaysRequestResultRec result{.nResult = in.GetIntegerFromBuffer()};
  result.drInterval = TDaysRequestInterval{in.GetByteFromBuffer()};
  result.dtDate = in.GetDateFromBuffer();
  m_Log.Performance(fmt::format("TZephelClientRTProcessor.ProcessDaysRequest: R:{} Interval:{} Date:{}", result.nResult,
                                Ord(result.drInterval), MonthText(result.dtDate)),
                    GetNanoTickCount() - m_nRequestDelay);
  SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_AVAILABLE_RESULT, result);
}

void TZephelClientRTProcessor::RequestAssetMomentPrice(const std::string& strTicker, std::uint8_t nBolsa,
                                                       TDateTime dtDate) {
  auto key = GetAssetMomentPriceKey(strTicker, nBolsa, dtDate);
  // A price whose key is already on record is not requested again.
  if (m_dctPendingAssetMomentPrice.contains(key) || !CanSendMessage()) return;
  SendRequest(BuildMomentPriceRequest(strTicker, nBolsa, dtDate));
  // Recorded only after sending, so a request dropped for want of a connection can simply be made
  // again. The time is used to log how long the answer took.
  m_dctPendingAssetMomentPrice.emplace(std::move(key), GetNanoTickCount());
  m_Log("TZephelClientRTProcessor.RequestAssetMomentPrice: Ticker: {} Bolsa: {} Date: {}", strTicker,
        BolsaToStr(nBolsa), DateTimeToLogStr(dtDate));
}

void TZephelClientRTProcessor::ProcessAssetMomentPrice(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  auto ticker = in.GetStringFromBuffer();
  const auto nBolsa = in.GetByteFromBuffer();
  const TDateTime date = in.GetDoubleFromBuffer();
  auto price = in.GetDoubleFromBuffer();
  // Compared after rounding to cents, so a value such as -999.9900001 is recognised as well: times
  // 100 it rounds to -99999, and divided by 100 it gives -999.99. Values that are not finite skip
  // the test and are passed on unchanged.
  if (std::isfinite(price) && std::round(price * 100) / 100 == c_dNoMomentPrice) price = INVALID_PRICE;

  // The record serves only the log line. An answer without one is posted all the same.
  if (const auto pending = m_dctPendingAssetMomentPrice.find(GetAssetMomentPriceKey(ticker, nBolsa, date));
      pending != m_dctPendingAssetMomentPrice.end()) {
    AppendLogDownload(fmt::format("TZephelClientRTProcessor.ProcessAssetMomentPrice: Ticker: {} Bolsa: {} Date: {} "
                                  "Price: {}",
                                  ticker, BolsaToStr(nBolsa), DateTimeToLogStr(date), FloatToStr(price)),
                      GetNanoTickCount() - pending->second);
  }
  PostAssetMomentPrice(std::move(ticker), nBolsa, price, date);
}

void TZephelClientRTProcessor::ProcessAssetSSRInfo(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const auto number = in.GetInt64FromBuffer();
  const TRegSHOAction action{in.GetByteFromBuffer()};
  // The frame names the asset by number. A number without an asset is logged as an error of the
  // server and the frame is dropped.
  const auto* state = GetProtocolAsset(number);
  if (!state)
    return m_Log.ServerError(fmt::format("TZephelClientRTProcessor.ProcessAssetSSRInfo: Asset is nil {}", number));
  auto* loader = g_DataLoaderDS.load();
  if (!loader) return;
  const auto asset = state->AssetID().ToString();
  loader->AddAssetSSRInfo(asset, action);
  m_Log("TZephelClientRTProcessor.ProcessAssetSSRInfo: AssetID={} SSR={}", asset, RegSHOActionToStr(action));
}

void TZephelClientRTProcessor::ProcessIVServiceToClient(TByteSpan frame) {
  // Called for its effect on m_Decoder, from which the three readers below go on. They must not be
  // called without it.
  DecodeFrom(frame, c_nIVServiceHeader);
  const auto payload = Payload(frame);
  if (payload.empty()) return;
  // A kind outside these three matches no case, and the frame is ignored.
  switch (TIVServiceKind{payload[0]}) {
    case TIVServiceKind::Message: return ProcessIVRankMessage();
    case TIVServiceKind::Update: return ProcessIVRankUpdate();
    case TIVServiceKind::History: return ProcessIVRankHistoryResponse();
  }
}

// The head that texts and updates share.
TIVRankSignal TZephelClientRTProcessor::ReadIVRankSignal() {
  auto& in = m_Decoder;
  TIVRankSignal signal{.stType = TIVRankSubscribeType{in.GetByteFromBuffer()}};
  signal.AssetID.strTicker = in.GetStringFromBuffer();
  signal.AssetID.nBolsa = in.GetByteFromBuffer();
  // The date is in the stream only for this type. Reading it for another would consume bytes of
  // the value or text that follows.
  if (signal.stType == TIVRankSubscribeType::stMaturity) signal.dtMaturity = in.GetDateFromBuffer();
  return signal;
}

void TZephelClientRTProcessor::ProcessIVRankMessage() {
  auto signal = ReadIVRankSignal();
  signal.strMsg = m_Decoder.GetStringFromBuffer();
  // A text for an unknown asset is dropped, while ProcessIVRankUpdate passes its value on even
  // then.
  if (!FindProtocolAsset(signal.AssetID)) return;
  auto* data = g_DataManager.load();
  if (!data) return TExceptionObject::SilentException(this, "g_DataManager = nil");
  data->AddIVRankMessageSafe(std::move(signal));
}

void TZephelClientRTProcessor::ProcessIVRankUpdate() {
  auto signal = ReadIVRankSignal();
  signal.dValue = m_Decoder.GetDoubleFromBuffer();
  auto* state = FindProtocolAsset(signal.AssetID);
  const auto key = InitIVRankKey(signal.stType, signal.dtMaturity);
  // Logging is tracked by type and maturity, so each combination of an asset has its own line. An
  // unknown asset is not logged.
  if (state && !state->GetIVRankLogged(key)) {
    m_Log("TZephelClientRTProcessor.ProcessIVRankUpdate: {} | Type={} Maturity={} Value={}", signal.AssetID.ToString(),
          IVRankTypeToStr(signal.stType), DateTimeToLogStr(signal.dtMaturity), FloatToStr(signal.dValue));
    // A zero may be a value that has not been computed yet, so the next one is logged again.
    if (signal.dValue != 0) state->SetIVRankLogged(key, true);
  }
  auto* data = g_DataManager.load();
  if (!data) return TExceptionObject::SilentException(this, "g_DataManager = nil");
  data->AddIVRankMessageSafe(std::move(signal));
}

void TZephelClientRTProcessor::ProcessIVRankHistoryResponse() {
  constexpr std::string_view operation = "TZephelClientRTProcessor.ProcessIVRankHistoryResponse";
  auto& in = m_Decoder;
  const auto requestID = in.GetInt64FromBuffer();
  const auto pending = m_dctPendingRequests.find(requestID);
  // The map holds requests of several kinds. An ID that belongs to another kind is treated like
  // one that was not found.
  const auto* request = pending == m_dctPendingRequests.end() ? nullptr : std::get_if<TIVRankRequest>(&pending->second);
  if (!request) return m_Log("{}: Not Found RequestID={}", operation, requestID);

  // Two bytes between the request ID and the last flag are skipped.
  in.NextN(2);
  const bool isLast = in.GetBooleanFromBuffer();
  std::vector<TIVRankHistoricItem> items;
  for (auto count = in.GetCountFromBuffer(c_nIVRankItemSize); count > 0; --count) {
    TIVRankHistoricItem item{.dtDate = in.GetDateTimeFromBuffer()};
    item.sClose = in.GetDoubleFromBuffer();
    items.push_back(item);
  }
  // Counts this packet only, so the log line for the last packet does not give the size of the
  // whole history.
  const auto count = items.size();
  // The first packet creates the response from the request's asset and dates; for later packets
  // try_emplace leaves the existing one as it is.
  auto [response, created] =
      m_IVRankResponses.try_emplace(requestID, TIVRankHistoric{request->AssetID, request->dtStart, request->dtEnd, {}});
  auto& list = response->second.lstHistoricItems;
  list.insert(list.end(), items.begin(), items.end());
  if (!isLast) return;

  std::string text = fmt::format("{}: LastPacket RequestID={} nCount={}", operation, requestID, count);
  // An empty history has no first or last item to read. The dates logged are those received first
  // and last, as nothing is sorted here.
  if (!list.empty()) {
    text += fmt::format(" FirstDateRecive= {} LastDateRecive= {}", DateTimeToLogStr(list.front().dtDate),
                        DateTimeToLogStr(list.back().dtDate));
  }
  m_Log.Write(text + " Request=" + IVRankRequestToStr(*request));
  SafePostMessage(g_IVRankWindowHandle, WM_NOTIFY_HISTORIC_IVRANK, std::move(response->second));
  m_IVRankResponses.erase(response);
  // `request` points into this element, so erasing it has to wait until the log line has been
  // written.
  m_dctPendingRequests.erase(pending);
}

void TZephelClientRTProcessor::RequestExchangeRankingList() {
  if (!CanSendMessage()) {
    // Makes RenewServices send the request later. The flag is cleared by the arrival of a list,
    // not by sending.
    m_bPendingExchangeRankTypes = true;
    return;
  }
  SendRequest(BuildExchangeRankingTypesRequest());
  AppendLogError("TZephelClientRTProcessor.RequestExchangeRankingList");
}

void TZephelClientRTProcessor::SubsUnsSubscribeExchangeRanking(std::uint16_t nRankID, bool bSubscribe) {
  // A call without a connection is dropped and not remembered.
  if (CanSendMessage()) SendRequest(BuildExchangeRankingSubscription(nRankID, bSubscribe));
}

void TZephelClientRTProcessor::ProcessExchangeTypeList(TByteSpan frame) {
  m_bPendingExchangeRankTypes = false;
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const bool isLast = in.GetBooleanFromBuffer();
  // The list is kept between answers. Together with the test for known labels, this means that a
  // repeated answer adds only types that are new.
  auto& types = m_lstTypesExchangesRanking ? *m_lstTypesExchangesRanking : m_lstTypesExchangesRanking.emplace();
  while (!in.AtEndByte()) {
    TExchangeRankingType type{.nRankID = in.GetSimpleWordFromBuffer()};
    type.rtType = in.GetByteFromBuffer();
    type.strLabel = in.GetStringFromBuffer();
    if (std::ranges::count(types, type.strLabel, &TExchangeRankingType::strLabel) == 0) types.push_back(type);
  }
  if (isLast && HasExchangeRankingWindow()) {
    // Passed without a move, because the member goes on being used.
    SafePostMessage(g_ExchangeRankingHandle, WM_REQUEST_RANKING_EXCHANGE_TYPES_RETURN, types);
  }
}

void TZephelClientRTProcessor::ProcessExchangeRankingFull(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const bool isLast = in.GetBooleanFromBuffer();
  const auto nRankID = in.GetSimpleWordFromBuffer();
  // Every packet starts the table anew.
  auto& entries = m_dctSubsExchangeRanking[nRankID];
  entries.clear();
  while (!in.AtEndByte()) {
    const auto exchange = in.GetByteFromBuffer();
    // An exchange that occurs twice in a packet gets one entry, to which both sets of values are
    // added.
    auto entry = std::ranges::find(entries, exchange, &TExchangeRankingEntry::nExchange);
    if (entry == entries.end()) entry = entries.insert(entries.end(), {.nExchange = exchange});
    AppendRankingValues(in, *entry);
  }
  if (isLast && HasExchangeRankingWindow()) {
    SafePostMessage(g_ExchangeRankingHandle, WM_EXCHANGE_RANKING_FULL, entries, nRankID);
  }
}

void TZephelClientRTProcessor::ProcessExchangeRankingChange(TByteSpan frame, bool bIsUpdate) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  // Members of a braced list are initialised from left to right, so the ID is read before the
  // position.
  TExchangeRankingChange change{.nRankID = in.GetSimpleWordFromBuffer(), .nFirst = in.GetIntegerFromBuffer()};
  // The two forms differ in their second field: an update has another integer, a new entry has the
  // byte of its exchange.
  if (bIsUpdate) {
    change.nSecond = in.GetIntegerFromBuffer();
  } else {
    change.Entry.nExchange = in.GetByteFromBuffer();
  }
  bool anyBlock = false;
  // The blocks have no count of their own, so reading goes on while two bytes are left. All values
  // land in the one entry, and a single byte at the end is ignored.
  for (; in.RemainingSize() >= 2; anyBlock = true) AppendRankingValues(in, change.Entry);
  // A change without a block of values is not posted.
  if (!anyBlock || !HasExchangeRankingWindow()) return;
  SafePostMessage(g_ExchangeRankingHandle, bIsUpdate ? WM_EXCHANGE_RANKING_UPDATE : WM_EXCHANGE_RANKING_NEW,
                  std::move(change));
}

void TZephelClientRTProcessor::ProcessTunnel(TByteSpan frame) {
  // For an unknown asset no signal is read, but a missing data manager is still reported below.
  const auto* state = ReadProtocolAsset(frame, c_nLongHeader);
  std::optional<TTunnelSignal> signal;
  if (state) signal = state->ProcessTunnel(m_Decoder);
  auto* data = g_DataManager.load();
  if (!data) return TExceptionObject::SilentException(this, "g_DataManager = nil");
  if (signal) data->AddTunnelSignalSafe(std::move(*signal));
}

void TZephelClientRTProcessor::ProcessMarketTotal(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  in.NextN(1);
  TMarketTotals totals{.nExchange = in.GetByteFromBuffer()};
  totals.dtDate = in.GetDateFromBuffer();
  // Each pair is a count followed by its volume, and the order of the pairs is that of the stream:
  // total, forward, options, cash.
  for (auto [trades, volume] :
       {std::pair(&totals.nTotalTrades, &totals.dTotalVol), std::pair(&totals.nForwardTrades, &totals.dForwardVol),
        std::pair(&totals.nOptionsTrades, &totals.dOptionsVol), std::pair(&totals.nCashTrades, &totals.dCashVol)}) {
    *trades = in.GetInt64FromBuffer();
    *volume = in.GetDoubleFromBuffer();
  }
  auto* loader = g_DataLoaderDS.load();
  if (!loader) return TExceptionObject::SilentException(this, "g_DataLoaderDS = nil");
  loader->UpdateMarketTotals(totals);
}

void TZephelClientRTProcessor::ProcessAssetStateList(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  // Stands once at the head of the frame and applies to every entry in it.
  const TTickerState state{in.GetByteFromBuffer()};
  std::map<std::uint8_t, TAssetStateListResponse> responses;
  for (auto count = in.GetCountFromBuffer(c_nAssetStateEntrySize); count > 0; --count) {
    // The ticker is read before the exchange because a braced list is evaluated from left to
    // right. A plain function call would not guarantee this.
    TAssetStateAssetID entry{.AssetID = {in.GetString2FromBuffer(), in.GetByteFromBuffer()}};
    const bool added = in.GetBooleanFromBuffer();
    entry.stSecurity = TSecurityType{in.GetByteFromBuffer()};
    const auto exchange = entry.AssetID.nBolsa;
    // Finds the exchange's response or creates it. Entries for exchange 1 added, 2 removed and 1
    // removed give two responses: exchange 1 with one asset in each list, exchange 2 with one
    // removed asset.
    auto& response = responses.try_emplace(exchange, TAssetStateListResponse{exchange, state}).first->second;
    (added ? response.lstAdded : response.lstRemoved).push_back(std::move(entry));
  }
  auto* loader = g_DataLoaderDS.load();
  if (!loader) return;
  // Runs after the whole frame has been read, so the loader gets one call per exchange, in
  // ascending order of its number.
  for (auto& response : std::views::values(responses)) loader->UpdateAssetStateList(std::move(response));
}

void TZephelClientRTProcessor::ProcessIcebergInfo(TByteSpan frame) {
  const auto* state = ReadProtocolAsset(frame, c_nLongHeader);
  if (!state) return;
  auto& in = m_Decoder;
  // ReadProtocolAsset has left the decoder behind the asset, and the remaining fields follow one
  // another in the stream as they are read here.
  TIcebergOrder order{.nVersion = in.GetByteFromBuffer(), .AssetID = state->AssetID(), .nAssetID = m_nAssetNumber};
  order.nOfferID = in.GetInt64FromBuffer();
  order.nTradeNumber = in.GetInt64FromBuffer();
  order.nFirstOrderID = in.GetInt64FromBuffer();
  order.nBookOperation = in.GetByteFromBuffer();
  order.nPreviousOrderID = in.GetInt64FromBuffer();
  order.nSide = in.GetByteFromBuffer();
  order.dPrice = in.GetDoubleFromBuffer();
  order.nQuantity = in.GetInt64FromBuffer();
  order.nAgentID = in.GetIntegerFromBuffer();
  order.dtDate = in.GetDateFromBuffer();
  // Returns once the order is handed over, so the report below is reached only without a data
  // manager.
  if (auto* data = g_DataManager.load()) return data->AddIcebergBookMessageSafe(std::move(order));
  TExceptionObject::SilentException(this, "g_DataManager = nil");
}

}  // namespace velmar

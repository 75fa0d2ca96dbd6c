// Ticker information, ticker searches and agent summaries.

#include <fmt/format.h>

#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/silent_error.h"
#include "marketdata/ticker_info_decoder.h"
#include "marketdata/zephel_client.h"
#include "marketdata/zephel_messages.h"
#include "marketdata/zephel_processor.h"
#include "model/market/zephel_manager.h"
#include "model/ports/data_loader.h"
#include "model/ports/data_manager.h"
#include "model/ports/ticker_info_manager.h"
#include "platform/compression.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

using TPartialTickerInfo = std::optional<TInfoHistoryItem>;

// The request id of information that the server sends unasked.
constexpr std::int64_t c_nPushedInfo = -1;
// The bytes that ProcessAgentsSummary reads for each line: 4 for the id, then 8 each for volume
// bought, quantity bought, volume sold and quantity sold, so 4 + 4 * 8 = 36. It has to change
// together with that loop.
constexpr std::size_t c_nAgentSummaryItemSize = 36;

}  // namespace

// Queued in the library's name, as both key and request; OnSendInfoTickerRequest translates it
// when the request is sent.
void TZephelClientProcessor::RequestNewInfoTickerDynamic(const TAssetIdentifier& asset) {
  m_ssrInfoTicker.Send(asset, asset);
}

TSendOutcome TZephelClientProcessor::OnSendInfoTickerRequest(const TAssetIdentifier& asset, std::int64_t nRequestID) {
  if (!CanSendMessage()) return TSendOutcome::NotSent;
  const auto serverAsset = DeTranslate(asset);
  m_Log("TZephelClientProcessor.OnSendInfoTickerRequest: AssetID={}{}", serverAsset.ToString(),
        RequestIDToLogText(nRequestID));
  const auto frame = BuildTickerInfoRequest(serverAsset, nRequestID);
  SendRequest(frame);
  // Cancelled rather than NotSent, because another try would build a frame of the same size.
  if (!frame.Fits()) return TSendOutcome::Cancelled;

  // The empty entry is what lets the answer in: ProcessNewInfoTickerDynamic ignores an id that it
  // does not find here.
  m_dctPendingRequests.insert_or_assign(nRequestID, TPartialTickerInfo());
  if (const auto ticker = GetAssetRegister(serverAsset)) {
    // Keeps OnSubscribeDataSerie from asking again with each further daily series of the asset.
    ticker->Requested = true;
  } else {
    AppendLogError("TZephelClientProcessor.OnSendInfoTickerRequest : TickerReg=Nil AssetID={}", serverAsset.ToString());
  }
  return TSendOutcome::Sent;
}

// An answer may take several messages, each of which goes on filling the same item.
void TZephelClientProcessor::ProcessNewInfoTickerDynamic(TByteSpan frame) {
  m_Decoder.Reset(Payload(frame));
  const auto requestID = m_Decoder.GetInt64FromBuffer();
  const bool isFinal = m_Decoder.GetBooleanFromBuffer();
  const TAssetIdentifier serverAsset{m_Decoder.GetStringFromBufferUTF8(), m_Decoder.GetByteFromBuffer()};

  // No request made an entry for pushed information, so it is made here. An earlier one under the
  // same id is replaced, and nothing old is mixed in.
  if (requestID == c_nPushedInfo) m_dctPendingRequests.insert_or_assign(requestID, TPartialTickerInfo());
  const auto pending = m_dctPendingRequests.find(requestID);
  // The map also holds other kinds of pending requests. An id that is missing or belongs to
  // another kind gives null, and the message is dropped.
  auto* partial = pending == m_dctPendingRequests.end() ? nullptr : std::get_if<TPartialTickerInfo>(&pending->second);
  if (!partial) return;
  // Only the first message of an answer creates the item; later ones find it filled in part and
  // add to it.
  if (!*partial) partial->emplace().TickerInfo.bFromServer = true;

  auto& info = (*partial)->TickerInfo;
  info.AssetID = Translate(serverAsset);
  info.bHistoric = false;
  // The callback marks the asset as valid again, in the manager under the library's name and in
  // the register under the server's. An asset that was never valid has no stored register, so only
  // the manager is told, and GetAssetRegister can store one at the next subscription.
  const auto tags = ReadTickerInfoTags(m_Decoder, **partial, isFinal, [&] {
    ZephelManager().SetValidAsset(info.AssetID, &m_Client);
    if (auto* ticker = FindAssetRegister(serverAsset)) ticker->AssetIsValid = true;
  });
  if (!isFinal) return;

  // Moved out before the erase, because partial and info both point into the entry that is about
  // to go.
  auto item = std::move(**partial);
  m_dctPendingRequests.erase(pending);
  CompleteTickerInfo(item, ExchangeManager(), tags, frame.size());
  // The manager gets a clone, since the item itself is moved away in the next step.
  ZephelManager().AddTickerInfo(item.TickerInfo.Clone());
  MergeNewInfo(std::move(item));
  m_ssrInfoTicker.Done(requestID);
}

// The connector thread and the calculation thread each keep a store of their own.
void TZephelClientProcessor::MergeNewInfo(TInfoHistoryItem item) {
  // Cloned before the item is moved into the first store. Each thread then owns its own data and
  // needs no lock for it.
  std::vector<TInfoHistoryItem> copy{{item.nStatus, item.TickerInfo.Clone()}};
  auto* loader = g_DataLoaderDS.load();
  if (auto* store = loader ? loader->GetTickerInfoManager() : nullptr) {
    store->AddTickerInfoList({std::move(item)});
  } else {
    AppendLogError("TZephelClientProcessor.MergeNewInfo : g_DataLoader=nil");
  }
  if (auto* data = g_DataManager.load()) data->AddTickerInfoListSafe(std::move(copy));
}

void TZephelClientProcessor::RequestTickerList(const TReqTickerMsgRec& request) {
  // Remembered before the connection is checked, so a search made while offline is sent by
  // SubscribeAll after the login.
  m_LastRquestTickerList = request;
  m_strLastSearchWord = request.strWord;
  if (!CanSendMessage()) return;
  SendRequest(BuildRequestTickerMsg(request));
  m_nRequestTickerList = GetNanoTickCount();
  m_Log(
      "TZephelClientProcessor.RequestTickerList: Word=\"{}\" SearchType={} SecurityType={} SecuritySubType={} "
      "Exchanges={} Country=\"{}\" ResultType={}",
      request.strWord, request.SearchType, SecurityTypeToStr(request.SecurityType),
      SecuritySubTypeToStr(request.SecuritySubType), request.strBolsa, request.strCountry,
      SearchResultTypeToStr(request.ResultType));
}

void TZephelClientProcessor::ProcessTickerListSignal(TByteSpan frame) {
  const auto part = TCompressedPart::Of(frame);
  TBytes records;
  try {
    if (!part.Stream.empty()) records = Inflate(part.Stream);
    // The records of all parts gather in m_lstTickerList until the last part arrives.
    for (TByteReader in(records); !in.AtEnd();) ReadTickerListItem(in);
  } catch (const std::exception&) {
    const auto text = fmt::format("TZephelClientProcessor.ProcessTickerListSignal: BufSize={} LastPacket={}",
                                  records.size(), BoolToStr(part.bIsLast));
    TExceptionObject::SilentException(this, text);
    // Results of earlier parts are dropped as well, so that a later answer does not start with the
    // remains of this one.
    m_lstTickerList.clear();
    throw Exception(text);
  }
  if (!part.bIsLast) return;

  // Logged before the list is moved away, while its size can still be read.
  AppendLogDownload(fmt::format("TZephelClientProcessor.ProcessTickerListSignal : Word=\"{}\" Results={}",
                                m_strLastSearchWord, m_lstTickerList.size()),
                    GetNanoTickCount() - m_nRequestTickerList);
  // The hub hands the results to the ticker repository on the connector thread; it owns them from here on.
  if (const TWindowHandle hub = g_DataFeedManagerHandle; hub != NoWindow) {
    SafePostMessage(hub, WM_TICKER_LIST,
                    TTickerListReq{.strSearch = m_strLastSearchWord, .lstTicker = std::move(m_lstTickerList)});
  }
  // An empty word tells SubscribeAll that the search is answered and need not be repeated.
  m_strLastSearchWord.clear();
  // Needed even after the move, which does not promise an empty list, and also when there was no
  // hub to take the results.
  m_lstTickerList.clear();
}

void TZephelClientProcessor::ReadTickerListItem(TByteReader& in) {
  const auto start = in.Position();
  // The length byte counts itself, as start is taken before it is read: an item at position 100
  // with length 40 ends at 140.
  const auto end = start + in.Byte();
  // Read into a variable first, because in the record the exchange comes before the ticker, while
  // the identifier takes them the other way round.
  const auto nBolsa = in.Byte();
  const TAssetIdentifier asset{in.Text(AnsiStr8), nBolsa};
  // Initializers in braces are evaluated from left to right, so the order of the fields here is
  // the order in which they are read. Swapping two of them would misread the record.
  const auto& item = m_lstTickerList.emplace_back(TickerListItem{.AssetID = IsReplay(asset) ? Translate(asset) : asset,
                                                                 .strName = in.Text(AnsiStr8),
                                                                 .dClose = in.Double(),
                                                                 .dVariation = in.Double(),
                                                                 .csContract = in.Read<TContractStatus>()});
  // Newer servers may append fields.
  if (end > in.Position()) in.Seek(end);

  if (!IsDeveloperMode()) return;
  m_Log("TZephelClientProcessor.ProcessTickerListSignal: {} Name=\"{}\" Close={} Variation={} Contract={}",
        item.AssetID.ToFileName(), item.strName, FloatToStr(item.dClose),
        FloatToStrF(item.dVariation, TFloatFormat::ffGeneral, 2, 0), ContractStatusToStr(item.csContract));
}

void TZephelClientProcessor::ProcessAgentsSummary(TByteSpan frame) {
  const auto part = TCompressedPart::Of(frame);
  if (part.Stream.empty()) return;
  const auto block = Inflate(part.Stream);
  TByteReader in(block);
  const auto count = in.Int32();
  const auto exchange = in.Byte();

  // The first part for an exchange creates its summary and later parts add lines to it. Since each
  // exchange has its own, parts of different exchanges may arrive interleaved.
  auto& summary = m_lstAgentsSummaries[exchange];
  summary.m_nExchange = exchange;
  summary.m_dtDate = in.DateTime();
  for (auto left = in.CheckedCount(count, c_nAgentSummaryItemSize); left > 0; --left) {
    // The figures are assigned, not added up, so a line that comes again takes the later values.
    auto& line = summary.LineOf(in.Int32());
    line.m_dVolumeBuy = in.Read<Currency>().ToDouble();
    line.m_nQuantityBuy = in.Int64();
    line.m_dVolumeSell = in.Read<Currency>().ToDouble();
    line.m_nQuantitySell = in.Int64();
  }
  if (!part.bIsLast) return;
  SafePostMessage(g_AgentSummaryManagerHandle, WM_AGENT_SUMMARY, std::move(summary));
  // The summary has just been moved out; erasing it lets the next one for this exchange begin from
  // an empty entry.
  m_lstAgentsSummaries.erase(exchange);
}

}  // namespace velmar

// Cancelled trades, trading states, auction prices, previous closes and corporate events.

#include <fmt/format.h>

#include "core/log_text.h"
#include "marketdata/realtime_processor.h"
#include "marketdata/zephel_messages.h"
#include "model/ports/connector_sender.h"
#include "model/ports/data_manager.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// Decodes messages about single assets and passes the results to the data manager if one is set.
// For these, ReadProtocolAsset comes first, since it finds the asset and prepares the shared
// m_Decoder that the asset then reads from. Adjustments work differently: RequestAdjusts asks for
// them, and their packets gather in m_lstReceivingAdjusts until the one marked as last hands over
// the whole list with its checksum. The connector sender, if set, gets each adjustment as soon as
// it is parsed.
constexpr std::int32_t c_nCloseLogBelow = 3;
// Another adjustment follows when more than this many bytes remain.
constexpr std::int32_t c_nAdjustmentMargin = 5;

// Each read moves the decoder on, so the order of these statements is the order of the fields in
// the message and must not change.
TAdjustmentRec ParseAdjustment(TProtocolFieldDecoder& in, const TAssetIdentifier& asset) {
  TAdjustmentRec adjustment{.AssetID = asset};
  adjustment.atTipo = AdjustType{in.GetByteFromBuffer()};
  adjustment.strObserv = in.GetStringFromBuffer();
  adjustment.strValue = in.GetStringFromBuffer();
  adjustment.dValue = in.GetDoubleFromBuffer();
  adjustment.dtAjuste = in.GetDateFromBuffer();
  adjustment.dtDeliber = in.GetDateFromBuffer();
  adjustment.dtPagamento = in.GetDateFromBuffer();
  adjustment.bAfetaPreco = in.GetBooleanFromBuffer();
  adjustment.bSoma = in.GetBooleanFromBuffer();
  return adjustment;
}

std::string AdjustmentsSummary(const std::vector<TAdjustmentRec>& list) {
  // Keeps front() and back() from being called on an empty list, which is what remains after a
  // packet that could not be parsed.
  if (list.empty()) return {};
  return fmt::format(" First={} Last={} Price={}", DateToStr(list.front().dtAjuste), DateToStr(list.back().dtAjuste),
                     FloatToStr(list.back().dValue));
}

}  // namespace

// Daily bars come with their series now, so this message only shows that a server is out of date.
void TZephelClientRTProcessor::ProcessNewDailySignal() {
  // Clears the flag while testing it, so the error is logged once and then not again until the
  // flag is set anew.
  if (!std::exchange(m_bLogNewDailySignal, false)) return;
  AppendLogError("TZephelClientRTProcessor.ProcessNewDailySignal: Got NewDailySignal");
}

void TZephelClientRTProcessor::ProcessTradeCancel(TByteSpan frame) {
  const auto* asset = ReadProtocolAsset(frame, c_nShortHeader);
  // The message is decoded only when both the data manager and the asset are there; otherwise its
  // body stays unread.
  if (auto* data = g_DataManager.load(); data && asset) data->AddTradeCancelSafe(asset->ProcessTradeCancel(m_Decoder));
}

void TZephelClientRTProcessor::ProcessNewAssetState(TByteSpan frame) {
  const auto* asset = ReadProtocolAsset(frame, c_nShortHeader);
  if (!asset) return AppendLogError("TZephelClientRTProcessor.ProcessNewAssetState: Asset is nil {}", m_nAssetNumber);
  if (auto* data = g_DataManager.load()) data->AddNewAssetStateSafe(asset->ProcessAssetState(m_Decoder));
}

void TZephelClientRTProcessor::ProcessTheoreticalPrice(TByteSpan frame) {
  const auto* asset = ReadProtocolAsset(frame, c_nShortHeader);
  if (auto* data = g_DataManager.load(); data && asset) {
    data->AddNewTheoreticalPriceSafe(asset->ProcessTheoreticalPrice(m_Decoder));
  }
}

void TZephelClientRTProcessor::ProcessCloseMessage(TByteSpan frame) {
  auto* asset = ReadProtocolAsset(frame, c_nShortHeader);
  if (!asset) return;
  // Decoded even without a data manager, because the log below uses the values as well. The move
  // at the end must stay behind that log.
  auto close = asset->ProcessAssetClose(m_Decoder);
  // The counter is only read here. Once it has reached 3 for an asset, its closes are no longer
  // logged.
  if (asset->Watch().nDailyLog < c_nCloseLogBelow && LogsDailyValues(*asset)) {
    m_Log(
        "TZephelClientRTProcessor.ProcessCloseMessage : {} [Date: {} Close: {} AClose: {} LastTrade: {}"
        "AfterLastClose: {}AdjustedAfterLastClose:{}]",
        close.AssetID.ToFileName(), DateTimeToLogStr(close.dtToday), FloatToStr(close.dLastClose),
        FloatToStr(close.dAdjustedLastClose), DateTimeMsToLogStr(close.dtLastTrade), FloatToStr(close.dAfterLastClose),
        FloatToStr(close.dAdjustedAfterLastClose));
  }
  if (auto* data = g_DataManager.load()) data->AddAssetCloseSignalSafe(std::move(close));
}

void TZephelClientRTProcessor::RequestAdjusts(const AdjustMessageRequest& request) {
  if (!CanSendMessage()) return;
  const auto serverAsset = DeTranslate(request.AssetID);
  // Leaves without the log line when the request was not sent.
  if (!SendRequest(BuildAdjustsRequest({serverAsset, request.dtRequest, request.bReload}))) return;
  m_Log.Performance(
      fmt::format("TZephelClientRTProcessor.RequestAdjusts : {} Reload={} Date={}", serverAsset.ToFileName(),
                  BoolToStr(request.bReload), DateTimeToLogStr(request.dtRequest)),
      0);
}

void TZephelClientRTProcessor::ProcessAdjusts(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  const auto asset = ReadTranslatedAsset();
  const bool isLast = in.GetBooleanFromBuffer();
  // Read as 64 bits and cut to the lower 32, so 4294967297 would become 1.
  const auto checksum = static_cast<std::uint32_t>(in.GetInt64FromBuffer());
  try {
    // With 6 bytes left another adjustment is parsed; with 5 or fewer the rest is taken as the
    // tail of the packet.
    while (in.RemainingSize() > c_nAdjustmentMargin) {
      const auto& adjustment = m_lstReceivingAdjusts.emplace_back(ParseAdjustment(in, asset));
      if (auto* host = g_ConnectorSender.load()) host->AddAdjustment(adjustment);
    }
  } catch (const std::exception&) {
    // The receiver waits for an end, and its checksum test tells it that the list is not whole.
    m_lstReceivingAdjusts.clear();
  }
  // Also reached after a failed parse. A last packet that fails therefore still delivers a list,
  // an empty one, together with its checksum.
  if (!isLast) return;

  // Empties the member before delivery, so the next answer starts with a fresh list.
  auto list = std::exchange(m_lstReceivingAdjusts, {});
  m_Log("TZephelClientRTProcessor.ProcessAdjusts: [{}] | {}", asset.ToFileName(), AdjustmentsSummary(list));
  if (auto* data = g_DataManager.load()) data->AddAdjustSafe(std::move(list), asset, checksum);
}

}  // namespace velmar

// Call signalling between trading-room users, which the Info server relays, and the list of STUN servers.

#include <fmt/format.h>

#include "chat/channel_message_history.h"
#include "chat/trading_room_protocol_decoder.h"
#include "chat/trading_room_protocol_internal.h"
#include "core/globals.h"
#include "logging/log.h"
#include "platform/compression.h"
#include "platform/encodings.h"

namespace velmar {
namespace {

using enum TPendingMessageType;

// In bytes, not characters. A chunk's length is sent as a 16-bit word, so this must not exceed
// 65535.
constexpr std::size_t c_nSignalChunk = 3038;

// User 7 in channel 12 gives "7:12"; the colon keeps that apart from user 71 in channel 2. Each
// pair has one buffer, so the chunks of one signal have to be complete before the pair's next
// signal starts.
std::string StreamingKey(std::int64_t nUserID, std::int64_t nChannelID) {
  return fmt::format("{}:{}", nUserID, nChannelID);
}

// Bytes that were joined from chunks, as a text; a character that does not decode is a decoding error.
std::string DecodeJoined(TByteSpan bytes) {
  const auto text = AsChars(bytes);
  if (!IsValidUtf8(text)) throw EReadError("Invalid UTF-8 text");
  return std::string(text);
}

}  // namespace

// The signal joins the pending list before the connection is checked, so one that cannot go out
// yet stays there as delayed. The chunks are cut from the entry's own copy of the text.
void TTradingRoomProtocolDecoder::SendStreamingInfo(TStreamingInfoRec info) {
  auto entry = NewPendingSendMsg(StreamingInfo);
  entry->nRequestID = GetNextUniqueID();
  entry->pData = std::move(info);
  auto& msg = AddPending(std::move(entry));
  if (!CanSendRequest()) {
    AppendLogChat("TTradingRoomProtocolDecoder.SendStreamingInfo: Delayed {}", msg.ToString());
    return;
  }
  const auto& data = *msg.Data<TStreamingInfoRec>();
  const std::string_view bytes = data.strData;
  std::size_t position = 0;
  // The body runs at least once, so an empty text still sends one frame with length 0 and the last
  // flag set. A text of 7000 bytes goes as 3038, 3038 and 924, and only the third frame has the
  // flag.
  do {
    const std::size_t length = std::min(c_nSignalChunk, bytes.size() - position);
    const bool bLast = position + length >= bytes.size();
    const auto sent = SendFrame("SendStreamingInfo", &msg, [&](TByteWriter& out) {
      WriteRequestHead(out, 14);
      out.Int64(msg.nRequestID);
      out.Int64(data.nUserID);
      out.Int64(data.nChannelID);
      out.Word(static_cast<std::uint16_t>(length));
      out.Bytes(AsBytes(bytes.substr(position, length)));
      out.Boolean(bLast);
    });
    // Without a result from a frame the whole request is ended and the remaining chunks are not
    // sent.
    if (!sent) return RequestDone(msg.nRequestID);
    msg.bSent = *sent;
    position += length;
  } while (position < bytes.size());
  AppendLogChat("TTradingRoomProtocolDecoder.SendStreamingInfo: {}", msg.ToString());
  // The signal just sent is in the pending list under this channel too, so it is finished with the
  // others; `msg` and `data` must not be used after this.
  if (IsStreamingCallEnded(data.strData)) FinishStreamingOfChannel(data.nChannelID);
}

// Once a call ends, its outstanding signals are no longer awaited.
void TTradingRoomProtocolDecoder::FinishStreamingOfChannel(std::int64_t nChannelID) {
  for (std::size_t i = m_lstPendingMessages.size(); i-- > 0;) {
    // RequestDone changes the list during the walk, so the index is checked again before each use.
    if (i >= m_lstPendingMessages.size()) continue;
    const auto& msg = *m_lstPendingMessages[i];
    const auto* signal = msg.MsgType == StreamingInfo ? msg.Data<TStreamingInfoRec>() : nullptr;
    if (signal && signal->nChannelID == nChannelID) RequestDone(msg.nRequestID);
  }
}

void TTradingRoomProtocolDecoder::RequestSTUNServerList(std::int32_t version) {
  auto entry = NewPendingSendMsg(STUNServerRequest);
  entry->nRequestID = GetNextUniqueID();
  entry->pData = version;
  auto& msg = AddPending(std::move(entry));
  if (!CanSendRequest()) {
    AppendLogChat("TTradingRoomProtocolDecoder.RequestSTUNServerList: Delayed {}", msg.ToString());
    return;
  }
  if (!SendFrameOrDrop("RequestSTUNServerList", msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 15);
        out.Int32(version);
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.RequestSTUNServerList: {}", msg.ToString());
}

// The chunks are joined as bytes and decoded once: the sender cuts them by bytes, inside characters too.
void TTradingRoomProtocolDecoder::ProcessStreamingInfo(TFrameReader& in) {
  const std::int64_t nUserID = in.Int64();
  const std::int64_t nChannelID = in.Int64();
  const std::uint16_t length = in.Word();
  if (!in.Has(length)) throw EReadError("Stream read error");
  const TByteSpan chunk = in.Bytes(length);
  const bool bLast = in.Boolean();
  const std::string key = StreamingKey(nUserID, nChannelID);
  auto& [record, bytes] = m_dctStreamingInfo[key];
  record.nUserID = nUserID;
  record.nChannelID = nChannelID;
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  if (!bLast) return;
  // The buffer leaves the map before decoding, so a text that fails to decode leaves no bytes to
  // be joined to the pair's next signal. `record` and `bytes` dangle after the erase.
  auto joined = std::move(m_dctStreamingInfo[key]);
  m_dctStreamingInfo.erase(key);
  joined.first.strData = DecodeJoined(joined.second);
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessStreamingInfo: {}", joined.first.ToString());
  if (auto* manager = g_StreamingManager.load()) manager->CallSignalReceived(joined.first);
  // Any complete incoming signal ends the wait for the channel's outgoing ones, not just a reject
  // or a hangup, and does so without a manager too.
  FinishStreamingOfChannel(nChannelID);
}

// The reply's fields hold no request id, so it is matched to the first pending STUN request, or to
// none (-1).
void TTradingRoomProtocolDecoder::ProcessSTUNServerList(TFrameReader& in) {
  const auto found = std::ranges::find(m_lstPendingMessages, STUNServerRequest, &PendingSendMsg::MsgType);
  const std::int64_t nRequestID = found == m_lstPendingMessages.end() ? -1 : (*found)->nRequestID;
  const std::int32_t length = in.Int32();
  if (length > 0) {
    const TByteSpan block = in.Bytes(in.CheckedCount(length));
    // Each frame's block is inflated by itself; only the inflated bytes are joined. A length of 0
    // or less means that the frame has no block.
    const TBytes inflated = Inflate(block);
    m_strSTUNAddress.append(AsChars(inflated));
  }
  const bool bLast = in.Boolean();
  if (!bLast) return;
  // Emptied before decoding, so the next list starts clean even if this one throws.
  const std::string text = std::exchange(m_strSTUNAddress, {});
  // Comes before the check for an empty text, so an empty list also completes the request.
  if (nRequestID >= 0) RequestDone(nRequestID);
  if (text.empty()) return;
  const std::string decoded = DecodeJoined(AsBytes(text));
  if (auto* manager = g_StreamingManager.load()) manager->STUNServerList(decoded);
}

}  // namespace velmar

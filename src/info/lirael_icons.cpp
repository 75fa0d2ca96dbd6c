// The server icons of the Lirael decoder: the description of an icon, and its file in pieces, for the files thread.

#include <fmt/format.h>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "info/lirael_frames.h"
#include "info/lirael_protocol_decoder.h"
#include "logging/log.h"
#include "net/custom_client_processor.h"

namespace velmar {
namespace lirael {
namespace {

constexpr std::uint8_t c_nIconVersion = 2;
// What follows the name in the larger of the two frames: four kind bytes, the offset and the end byte.
constexpr std::size_t c_nAfterName = 4 + 4 + 1;

void WriteIcon(TByteWriter& out, std::uint8_t message, const TServerIconFileData& icon) {
  out.Byte(message);
  out.Byte(c_nIconVersion);
  WriteCutUtf8(out, icon.strName, c_nFrameBuffer, c_nAfterName);
  out.Write(icon.nType);
  out.Write(icon.nFormat);
  out.Write(icon.nDimensions);
  out.Write(icon.nTheme);
}

}  // namespace

void WriteServerIconInfo(TByteWriter& out, const TLiraelDataRequest& request) {
  WriteIcon(out, 5, std::get<TServerIconFileData>(request.pData));
}

void WriteServerIconFile(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& icon = std::get<TServerIconFileData>(request.pData);
  WriteIcon(out, 6, icon);
  out.Int32(icon.nFileStart);
}

}  // namespace lirael

namespace {

// The piece's bytes begin here in what is handed on: after the last-piece flag and the piece's size.
constexpr std::int32_t c_nChunkIndex = 5;

}  // namespace

void TLiraelProtocolDecoder::SendServerIconInfoRequest(TServerIconFileData data) {
  TLiraelDataRequest* request = AddRequest(TLiraelRequestType::artServerIconInfo, std::move(data));
  request->nSubType = 1;
  SendRequest(*request);
}

void TLiraelProtocolDecoder::SendServerIconFileRequest(TServerIconFileData data) {
  TLiraelDataRequest* request = AddRequest(TLiraelRequestType::artServerIconFile, std::move(data));
  request->nSubType = 1;
  SendRequest(*request);
}

void TLiraelProtocolDecoder::ProcessIconInfo(TByteReader& in, std::int32_t id) {
  TLiraelDataRequest* request = FindRequest(id);
  if (!request || request->artType != TLiraelRequestType::artServerIconInfo) {
    AppendLogError("TLiraelProtocolDecoder.ProcessIconInfo | Error: pRequest = nil Request={}", id);
    return;
  }
  auto& icon = std::get<TServerIconFileData>(request->pData);
  icon.strFileName = in.Text(Utf8Str16);
  icon.nFileSize = in.Int32();
  icon.nChecksum = in.UInt32();
  m_Parent.Log()("TLiraelProtocolDecoder.ProcessIconInfo strTicker={}", icon.ToString());
  SafePostThreadMessage(g_FilesThreadID, WM_SERVER_ICON_INFO_RETURN, TServerIconFileData(icon));
  RequestDone(id);
}

// A piece that claims more bytes than the frame holds, fewer than none, or none without being the last (which would
// ask for the same piece for ever) ends the download.
void TLiraelProtocolDecoder::ProcessIconFile(TByteReader& in, std::int32_t id) {
  TLiraelDataRequest* request = FindRequest(id);
  if (!request || request->artType != TLiraelRequestType::artServerIconFile) return;
  auto& icon = std::get<TServerIconFileData>(request->pData);
  if (icon.nFileStart == 0) icon.strTempFileName = "temp_" + icon.strFileName;

  const TByteSpan fields = in.Rest();
  const bool last = in.Boolean();
  const std::int32_t size = in.Int32();
  const std::size_t room = in.Remaining() > 0 ? in.Remaining() - 1 : 0;  // the end byte follows the piece
  if (size < 0 || static_cast<std::size_t>(size) > room || (size == 0 && !last)) {
    AppendLogError("TLiraelProtocolDecoder.ProcessIconFile: InvalidChunk | {}", RequestToText(*request));
    return RequestDone(id);
  }

  TServerIconProcessData piece;
  piece.ServerIconFD = icon;
  piece.arrByteBuffer.assign(fields.begin(), fields.end());
  piece.nIndex = c_nChunkIndex;
  piece.nFileContentSize = size;
  piece.bLastPacket = last;
  SafePostThreadMessage(g_FilesThreadID, WM_SERVER_ICON_FILE_RETURN, std::move(piece));

  if (last) return RequestDone(id);
  icon.nFileStart += size;
  SendRequest(*request);
}

}  // namespace velmar

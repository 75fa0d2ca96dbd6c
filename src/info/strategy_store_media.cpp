// The store's files: downloads in chunks saved under the data folder, uploads in batches of frames that the server
// acknowledges, and deletions (whose answer is the generic result). One download and one upload run at a time.

#include <fmt/format.h>

#include <array>

#include "core/byte_reader.h"
#include "core/user_folder.h"
#include "hub/info/info_frames.h"
#include "info/strategy_store_internal.h"
#include "info/strategy_store_protocol_decoder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/packed_items.h"
#include "net/custom_client_processor.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {

using namespace store;

namespace {

// An upload sends at most this many frames before it waits. ProcessFileAck sends the next batch
// once the server has acknowledged this one.
constexpr int c_nFramesPerBatch = 4;
// Room that an upload frame leaves after its chunk.
constexpr std::size_t c_nUploadTail = 16;
// Where an upload frame's file name begins.
constexpr std::size_t c_nUploadNameAt = 34;

std::string UploadText(const TUploadMediaReq& upload) {
  return fmt::format("StrategyID={} MediaType={} FileName=\"{}\" FileLength={}", upload.nStrategyID,
                     MediaTypeToStr(upload.mtType), upload.strFileName, upload.arFile.size());
}

}  // namespace

// Throws away the bytes held for the current download. The owner's nReceived must go back to 0
// with them: WriteMediaFile sends it as the offset to go on from, so an old count would give a
// file without its beginning. Does nothing when no bytes are held, and copes with an owner that
// has already ended.
void TStrategyStoreProtocolDecoder::DropMediaFile() {
  if (!m_msPendingMediaFile) return;
  // A request whose bytes are lost asks for its file from the start.
  if (auto* owner = Find(m_msPendingMediaFile->nRequestID);
      owner && owner->ssrType == TStrategyStoreRequest::ssrMediaFile) {
    owner->Data<TMediaFileReq>().nReceived = 0;
  }
  // The reset comes last because the lookup above reads the id from the held record.
  m_msPendingMediaFile.reset();
}

// Call it after RequestDone. While the finished download is still in the map and marked sent,
// SendRequest holds the next one back.
void TStrategyStoreProtocolDecoder::SendNextMediaFile() {
  if (auto* next = FirstUnsent(TStrategyStoreRequest::ssrMediaFile)) SendRequest(*next);
}

// Takes one chunk of a download, adds it to the held bytes and posts the progress. Then one of
// three things follows: the last chunk saves the file, a waiting server gets the request again
// with its new offset, and otherwise the method just returns to await more frames.
void TStrategyStoreProtocolDecoder::ProcessMediaFile(TByteReader& in) {
  const std::uint8_t version = in.Byte();
  if (version > 1) {
    return AppendLogError("TStrategyStoreProtocolDecoder.ProcessDownloadMediaPlan : Invalid Protocol version : {}",
                          version);
  }
  const std::int64_t nRequestID = in.Int64();
  const std::int64_t nStrategyID = in.Int64();
  const auto type = in.Read<TMediaType>();
  const bool bWaiting = in.Boolean();
  const std::int64_t nTotal = in.Int64();
  const std::string name = BufferReadString2UTF8(in);
  const std::uint16_t nChunk = in.Word();
  const TByteSpan chunk = in.Bytes(nChunk);
  const bool bLast = in.Boolean();
  auto* request = Find(nRequestID);
  // An id that belongs to another kind of request counts as not found, because Data<TMediaFileReq>
  // below fits a download's payload only.
  if (request && request->ssrType != TStrategyStoreRequest::ssrMediaFile) request = nullptr;

  // An empty chunk creates no held record. A last frame with nothing held before it therefore ends
  // in the "não encontrada" branch of SaveMediaFile.
  if (nChunk != 0) {
    // The bytes of another download do not head this one.
    if (m_msPendingMediaFile && m_msPendingMediaFile->nRequestID != nRequestID) DropMediaFile();
    if (!m_msPendingMediaFile) m_msPendingMediaFile.emplace(TPendingMediaFile{nRequestID, {}});
    m_msPendingMediaFile->arBytes.insert(m_msPendingMediaFile->arBytes.end(), chunk.begin(), chunk.end());
  }
  const std::string flags = fmt::format(
      "TStrategyStoreProtocolDecoder.ProcessDownloadMediaPlan: Received | "
      "LastPacket={} Waiting={}",
      BoolToStr(bLast), BoolToStr(bWaiting));
  if (request) {
    // This sum is the offset in the next request frame: after two chunks of 1000 bytes it asks
    // from 2000.
    request->Data<TMediaFileReq>().nReceived += nChunk;
    AppendLogStgStore("{} | {}", flags, request->ToString());
  } else {
    AppendLogStgStore("{} | StrategyID={} RequestID={}", flags, nStrategyID, nRequestID);
  }
  // Progress is measured on the bytes held here, not on nReceived, so it also works when the
  // request is gone. With 1000 of 4000 bytes held it posts 25; a total of 0 posts 100.
  const std::int64_t nHeld = m_msPendingMediaFile ? std::ssize(m_msPendingMediaFile->arBytes) : 0;
  PostToMainWindow(WM_STRATEGY_STORE_DOWNLOAD_PROGRESS,
                   TMediaProgress{nStrategyID, type, name, nTotal == 0 ? 100 : Percent(nHeld, nTotal)});

  const std::string requestText = request ? request->ToString() : fmt::format("RequestID={}", nRequestID);
  if (bLast) {
    // The order matters: saving takes the held bytes, RequestDone then frees the download slot,
    // and only after that can the next download pass the check in SendRequest.
    SaveMediaFile(nRequestID, nStrategyID, type, name, requestText);
    RequestDone(nRequestID);
    return SendNextMediaFile();
  }
  if (!bWaiting) return;
  // The same request goes out again under the same id, and OtherSent does not count it against
  // itself. A version 0 answer cannot go on like this and falls through to the end of the
  // download.
  if (version == 1 && request) return SendRequest(*request);
  TExceptionObject::SilentException(
      this,
      fmt::format("TStrategyStoreProtocolDecoder.ProcessMediaFile: Request não encontrado | RequestID={}", nRequestID));
  // The download ends unsaved, and its bytes with it.
  if (m_msPendingMediaFile && m_msPendingMediaFile->nRequestID == nRequestID) m_msPendingMediaFile.reset();
  RequestDone(nRequestID);
  SendNextMediaFile();
}

// The server names the file; that name is escaped into one step of the path.
void TStrategyStoreProtocolDecoder::SaveMediaFile(std::int64_t nRequestID, std::int64_t nStrategyID, TMediaType type,
                                                  const std::string& name, const std::string& requestText) {
  if (!m_msPendingMediaFile || m_msPendingMediaFile->nRequestID != nRequestID) {
    return TExceptionObject::SilentException(
        this, fmt::format("TStrategyStoreProtocolDecoder.ProcessMediaFile: Não foi possível salvar o arquivo, stream "
                          "não encontrada | {}",
                          requestText));
  }
  // The bytes leave the shared record before any file work, so a failed write leaves nothing
  // behind that a later download could be added to.
  const TBytes bytes = std::move(m_msPendingMediaFile->arBytes);
  m_msPendingMediaFile.reset();
  try {
    // The exception goes to the handler below, so a missing name is logged like a failed write.
    // The caller ends the request in either case.
    if (name.empty()) throw EInOutError("The server gave the file no name");
    const std::string folder = GetUserDirPath() + "database/strategy/" + std::to_string(nStrategyID);
    // For strategy 7 and a file a.png, with a name that EscapeFileName leaves as it is, the path
    // ends in database/strategy/7/a.png.
    const std::string path = folder + "/" + EscapeFileName(name);
    ForceDirectories(folder);
    DeleteFile(path);
    ReplaceFile(path, bytes);
    // Posted only after the write has returned without an exception, so a failed save sends no
    // path to the window.
    PostToMainWindow(WM_STRATEGY_STORE_DOWNLOAD_FILE, TMediaDownloadRec{nRequestID, nStrategyID, type, path});
  } catch (const std::exception& error) {
    AppendLogError("TStrategyStoreProtocolDecoder.ProcessMediaFile: Error creating file | \"{}\" | {}", error.what(),
                   requestText);
  }
}

// Like SendNextMediaFile, this needs the finished upload out of the map first.
void TStrategyStoreProtocolDecoder::StartNextUpload() {
  if (auto* next = FirstUnsent(TStrategyStoreRequest::ssrUploadMedia)) SendRequest(*next);
}

// Sends one batch of frames starting at nFilePos. SendRequest calls it for the first batch and
// ProcessFileAck for each later one. RequestDone destroys the request, so no path may touch
// `request` or `upload` after that call.
void TStrategyStoreProtocolDecoder::UploadMedia(TPendingRequest& request) {
  const std::int64_t nRequestID = request.nRequestID;
  auto& upload = request.Data<TUploadMediaReq>();
  if (upload.arFile.empty()) {
    TExceptionObject::SilentException(
        this, "TStrategyStoreProtocolDecoder.UploadMedia: File doesnt exist | " + UploadText(upload));
    return RequestDone(nRequestID);
  }
  // The name goes whole, so it must leave room for a chunk.
  if (c_nUploadNameAt + sizeof(std::uint16_t) + upload.strFileName.size() + c_nUploadTail >= c_nFrameBuffer) {
    AppendLogError("TStrategyStoreProtocolDecoder.UploadMedia: TooLarge | {}", request.ToString());
    return RequestDone(nRequestID);
  }
  try {
    if (upload.nFilePos == 0) {
      AppendLogStgStore("TStrategyStoreProtocolDecoder.UploadMedia: First Message | {}", request.ToString());
    }
    // Set before the loop, whose condition tests it. Each send then replaces it with its own
    // result, and while it is true other uploads are held back.
    request.bSent = true;
    request.rsStatus = TRequestStatus::rsSending;
    bool bLastFrame = false;
    for (int frame = 1; frame <= c_nFramesPerBatch && request.bSent && !bLastFrame; ++frame) {
      std::array<std::uint8_t, c_nFrameBuffer> buffer;
      TByteWriter out(buffer);
      BeginInfoFrame(out, TInfoRequest::StrategyStore);
      out.Byte(srUploadMedia);
      out.Byte(0);
      out.Int64(nRequestID);
      out.Int64(upload.nStrategyID);
      out.Write(upload.mtType);
      const bool bFirst = upload.nFilePos == 0;
      // The three flags come before the name and the chunk, but the last-frame flag is known only
      // once the chunk's length is. Their place is filled with zeros here and written over below.
      const std::size_t flags = out.Position();
      out.Zeros(3);
      out.Int64(upload.nFileSize);
      BufferWriteString2UTF8(out, upload.strFileName);
      const std::size_t chunkAt = out.Position();
      const std::int64_t left = std::max<std::int64_t>(
          std::min<std::int64_t>(upload.nFileSize, std::ssize(upload.arFile)) - upload.nFilePos, 0);
      // A name of 10 bytes puts chunkAt at 46, so a full chunk is 3072 - 46 - 16 = 3010 bytes. A
      // file of 13000 bytes then takes four frames of 3010, and a fifth of 960 in the next batch.
      // The chunk's own 16-bit count comes out of c_nUploadTail.
      const auto length = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(c_nFrameBuffer - chunkAt - c_nUploadTail), left));
      bLastFrame = upload.nFilePos + static_cast<std::int64_t>(length) >= upload.nFileSize;
      out.Word(static_cast<std::uint16_t>(length));
      out.Bytes(TByteSpan(upload.arFile).subspan(static_cast<std::size_t>(upload.nFilePos), length));
      EndInfoFrame(out);
      auto set = out.At(flags);
      set.Boolean(bFirst);
      set.Boolean(bLastFrame);
      // Set on the fourth frame when more of the file follows. If the file ends exactly there, as
      // 12040 bytes do with chunks of 3010, the last-frame flag is set instead.
      set.Boolean(frame == c_nFramesPerBatch && !bLastFrame);
      request.bSent = m_Parent.SendMessageToServer(out.Written());
      // The position moves only for a frame that was sent, so it is also the figure that
      // ProcessFileAck reports as progress.
      if (request.bSent) upload.nFilePos += static_cast<std::int64_t>(length);
    }
    if (!request.bSent) {
      // Whatever frame it was, the server cannot have the whole file.
      TExceptionObject::SilentException(
          this, "TStrategyStoreProtocolDecoder.UploadMedia: EOF not Found | " + request.ToString());
      return RequestDone(nRequestID);
    }
    if (bLastFrame) {
      // The request stays in the map, still marked sent, and holds other uploads back until
      // ProcessMessageResult brings the server's verdict.
      request.rsStatus = TRequestStatus::rsCompleted;
      AppendLogStgStore("TStrategyStoreProtocolDecoder.UploadMedia: Last Message | {}", request.ToString());
    }
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(
        this, fmt::format("TStrategyStoreProtocolDecoder.UploadMedia: Error uploading message | {}", error.what()));
    RequestDone(nRequestID);
  }
}

void TStrategyStoreProtocolDecoder::ProcessFileAck(TByteReader& in) {
  if (const std::uint8_t version = in.Byte(); version != 0) {
    return AppendLogError("TStrategyStoreProtocolDecoder.ProcessFileAck : Invalid Protocol version : {}", version);
  }
  const std::int64_t nRequestID = in.Int64();
  auto* request = Find(nRequestID);
  if (request && request->ssrType == TStrategyStoreRequest::ssrUploadMedia) {
    const auto& upload = request->Data<TUploadMediaReq>();
    // Posted before the next batch moves nFilePos, so it shows what was sent up to this
    // acknowledgement: 12040 of 13000 bytes give 93.
    PostToMainWindow(WM_STRATEGY_STORE_UPLOAD_PROGRESS,
                     TMediaProgress{upload.nStrategyID, upload.mtType, upload.strFileName,
                                    Percent(upload.nFilePos, upload.nFileSize)});
    return UploadMedia(*request);
  }
  // No upload is pending under this id, so it is closed and a waiting upload gets its chance.
  RequestDone(nRequestID);
  StartNextUpload();
}

}  // namespace velmar

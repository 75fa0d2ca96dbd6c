// The files of the notification centre: pictures and attachments arrive in chunks, one transfer at a time.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/byte_reader.h"
#include "core/guarded.h"
#include "info/notification_center_protocol_decoder.h"
#include "info/notification_message_history.h"
#include "logging/log.h"
#include "platform/encodings.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TDownloadType;

// Used only in the log line about an unreadable file name. The name itself is read at the reader's
// current position, so changing this value moves no read.
constexpr std::size_t c_nFileNameStart = 35;
// A picture is named by its first bytes only when the stream holds more than the signature.
constexpr std::size_t c_nSignatureSize = 8;

// The size is tested first because std::equal reads as many bytes as the signature has, which
// would run past the end of a shorter stream.
bool StartsWith(TByteSpan bytes, std::initializer_list<std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool IsPictureType(TDownloadType type) {
  return type == dwtChannelSmallPhoto || type == dwtUserSmallPhoto || type == dwtMessageThumbnail;
}

std::string Quoted(std::string_view name) { return fmt::format("\"{}\"", name); }

}  // namespace

// A JPEG needs three fixed bytes and one of four values in the fourth; a GIF needs one of two
// version texts. Other formats give unknown, even those with an entry in ImageKindToExtension,
// such as ".bmp".
TImageFileKind TNotificationCenterProtocolDecoder::GetImageKindFromSignature(TByteSpan bytes) {
  if (StartsWith(bytes, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})) return TImageFileKind::png;
  for (const std::uint8_t fourth : {0xE0, 0xDB, 0xEE, 0xE1}) {
    if (StartsWith(bytes, {0xFF, 0xD8, 0xFF, fourth})) return TImageFileKind::jpg;
  }
  if (StartsWith(bytes, {'G', 'I', 'F', '8', '7', 'a'}) || StartsWith(bytes, {'G', 'I', 'F', '8', '9', 'a'})) {
    return TImageFileKind::gif;
  }
  return TImageFileKind::unknown;
}

// The numeric value of the kind is the index, so the table must keep the order of TImageFileKind.
// A value from 6 up has no entry and gives ".dat".
std::string TNotificationCenterProtocolDecoder::ImageKindToExtension(TImageFileKind kind) {
  static constexpr std::array<std::string_view, 6> c_arExtensions = {".png", ".jpg", ".bmp", ".gif", ".webp", ".svg"};
  const std::size_t index = static_cast<std::uint8_t>(kind);
  return std::string(index < c_arExtensions.size() ? c_arExtensions[index] : ".dat");
}

// Only one file transfer is in flight: a file request waits while another has gone out.
bool TNotificationCenterProtocolDecoder::CanSendFileRequest(const PendingSendMsg& pending) const {
  // Requests that carry no file do not wait for a transfer. The search below skips the request's
  // own id, so a transfer already under way can ask for its next batch.
  if (!pending.FileRequest()) return true;
  return std::ranges::none_of(m_lstPendingMessages, [&](const auto& other) {
    return other->nRequestID != pending.nRequestID && other->FileRequest() && other->bSent;
  });
}

// Whether the chunk is in the stream.
bool TNotificationCenterProtocolDecoder::StoreChunk(std::int64_t nRequestID, TByteSpan chunk) {
  return GuardedSilent(this, "TNotificationCenterProtocolDecoder.ProcessChannelFileDownload: Error=", [&] {
    // The stream holds the bytes of one request at a time. The first chunk with another id empties
    // it, so bytes left by an earlier transfer do not end up in the next file.
    if (m_nFileRequestID != nRequestID) {
      m_Stream.clear();
      m_nFileRequestID = nRequestID;
    }
    m_Stream.insert(m_Stream.end(), chunk.begin(), chunk.end());
  });
}

void TNotificationCenterProtocolDecoder::SendNextFileRequest() {
  // The first unsent file request in list order goes next, which is how the thumbnails that
  // ChannelRequest puts at the front get ahead. For a request that holds no bytes yet, the true
  // passed below makes the start byte 0.
  const auto next = std::ranges::find_if(m_lstPendingMessages,
                                         [](const auto& pending) { return pending->FileRequest() && !pending->bSent; });
  if (next == m_lstPendingMessages.end()) return;
  const std::int64_t id = (*next)->nRequestID;
  SendChannelRequest(id, true);
  if (const auto* pending = FindPending(id)) {
    AppendLogNotify("TNotificationCenterProtocolDecoder.ProcessChannelFileDownload: [Next] | {}", pending->ToString());
  }
}

void TNotificationCenterProtocolDecoder::ProcessChannelFileDownload(TFrameReader& in) {
  const std::int64_t nRequestID = in.Int64();
  auto downloadType = in.Read<TDownloadType>();
  const std::int64_t nChannelID = in.Int64();
  const std::int64_t nMsgID = in.Int64();
  const std::int64_t nFileSize = in.Int64();
  const std::uint16_t nameLength = in.Word();
  const TByteSpan nameBytes = in.Bytes(nameLength);
  // A name cut short by the end of the frame leaves no way to find the fields behind it. The
  // exception ends the frame in ProcessMessage before any transfer state has changed.
  if (nameBytes.size() != nameLength) throw EReadError(fmt::format("File name of {} bytes", nameLength));
  const bool bBatchEnd = in.Boolean();
  const std::uint16_t chunkSize = in.Word();
  const TByteSpan chunk = in.Bytes(chunkSize);
  if (chunk.size() != chunkSize) {
    AppendLogError(
        "TNotificationCenterProtocolDecoder.ProcessChannelFileDownload: [InvalidChunk] | RequestID={} Batch={}",
        nRequestID, chunkSize);
    return;
  }
  const bool bComplete = in.Boolean();
  const std::uint16_t broker = in.Word();

  auto* pending = FindPending(nRequestID);
  // A stray chunk must not disturb the file of the running transfer.
  if (!pending) {
    AppendLogNotify("TNotificationCenterProtocolDecoder.ProcessChannelFileDownload: [UnknownRequest] | RequestID={}",
                    nRequestID);
    return;
  }
  const auto* request = std::get_if<NotificationChannelRequestRec>(&pending->pData);
  // A thumbnail can arrive marked as a message file, so the request it answers decides. This must
  // come before the extension and the receiver are chosen by type.
  if (downloadType == dwtMessageFile && request && request->ReqType == TChannelRequestType::crtFileThumbnailDownload) {
    downloadType = dwtMessageThumbnail;
  }
  std::string strServerFileName;
  if (IsValidUtf8(AsChars(nameBytes))) {
    strServerFileName.assign(AsChars(nameBytes));
  } else {
    TExceptionObject::SilentException(this, fmt::format("BufferReadString2UTF8: nStart: {} | Invalid UTF-8 in {} bytes",
                                                        c_nFileNameStart, nameBytes.size()));
  }
  if (chunkSize != 0) StoreChunk(nRequestID, chunk);

  pending->nFileSize += chunkSize;
  AppendLogNotify(
      "TNotificationCenterProtocolDecoder.ProcessChannelFileDownload: [Batch] | ServerFileName={} FileSize={} Batch={} "
      "Downloaded={} | {}",
      Quoted(strServerFileName), nFileSize, chunkSize, pending->nFileSize, pending->ToString());

  NotificationFileDownloadResultRec result{.nBrokerID = broker,
                                           .nChannelID = nChannelID,
                                           .nMsgID = nMsgID,
                                           .nUserID = nChannelID,
                                           .DownloadType = downloadType};
  if (nFileSize > 0) {
    const double progress =
        std::trunc(100.0 * static_cast<double>(pending->nFileSize) / static_cast<double>(nFileSize));
    // With 1000 bytes announced, 500 received give 50. All 1000 would give 100, but the value
    // stays at 99 until the server marks the file complete, so 100 means finished.
    result.nProgress = static_cast<std::int32_t>(std::min(progress, 99.0));
    if (progress > 99.0 && !bComplete) {
      AppendLogError("TNotificationCenterProtocolDecoder.ProcessChannelFileDownload: [ProgressOverflow] | {}",
                     pending->ToString());
    }
  }
  if (bComplete) {
    result.nProgress = 100;
    if (IsPictureType(downloadType)) {
      result.strFileExtension =
          m_Stream.size() > c_nSignatureSize
              ? ImageKindToExtension(GetImageKindFromSignature(TByteSpan(m_Stream).first(c_nSignatureSize)))
              : ".dat";
    } else {
      result.strFileExtension = ExtractFileExt(strServerFileName);
    }
    result.FileMemory = std::move(m_Stream);
    m_Stream.clear();
    m_nFileRequestID = -1;
  }
  result.bCanceled = pending->bRemove;

  // With 5000 bytes announced, a batch that ends at 3000 is not done, and the next request goes
  // out from byte 3000. When the next batch ends at 5000 the transfer is done, even without the
  // complete mark.
  const bool bDone = bComplete || (bBatchEnd && pending->nFileSize >= nFileSize);
  const std::string pendingText = pending->ToString();
  if (auto* listener = g_NotificationCenterListener.load()) {
    if (downloadType == dwtMessageFile || downloadType == dwtMessageThumbnail) {
      m_HistoryManager->DownloadMessageFile(std::move(result));
    } else if (downloadType == dwtChannelPhoto || downloadType == dwtChannelSmallPhoto) {
      listener->OnFileDownloaded(std::move(result));
    }
  }

  if (bDone) {
    AppendLogNotify(
        "TNotificationCenterProtocolDecoder.ProcessChannelFileDownload: [Done] | ServerFileName={} FileSize={} "
        "Downloaded={} | {}",
        Quoted(strServerFileName), nFileSize, pending->nFileSize, pendingText);
    // The finished request must leave the list first: it still counts as sent, and
    // CanSendFileRequest would hold back the next one. It also destroys the entry, so pending must
    // not be used after this.
    RequestDone(nRequestID);
    SendNextFileRequest();
  } else if (bBatchEnd) {
    AppendLogNotify(
        "TNotificationCenterProtocolDecoder.ProcessChannelFileDownload: [Waiting] | ServerFileName={} DownloadType={} "
        "FileSize={} Downloaded={} | {}",
        Quoted(strServerFileName), DownloadTypeToString(downloadType), nFileSize, pending->nFileSize, pendingText);
    SendChannelRequest(nRequestID, true);
  }
}

}  // namespace velmar

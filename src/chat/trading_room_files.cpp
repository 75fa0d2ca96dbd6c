// Files in the trading room: uploads in bursts of chunks with acknowledgements, downloads in parts, cancels, and the
// file histories of channels and users. One upload and one download are in flight at a time.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "chat/trading_room_protocol_decoder.h"
#include "chat/trading_room_protocol_internal.h"
#include "core/globals.h"
#include "core/safe_post.h"
#include "hub/info/info_client.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TPendingMessageType;

// A name of 20 bytes leaves 3000 bytes for file data in each chunk, so a longer name means smaller
// chunks.
constexpr std::size_t c_nChunkRoom = 3020;  // shared by the file name and the chunk
constexpr std::size_t c_nFileNameLimit = 100;
// After this many chunks UploadEntry stops, and ProcessChannelFileAck calls it again for the next
// burst.
constexpr int c_nChunksPerBurst = 4;
constexpr std::array<std::uint8_t, 8> c_arPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// These values go out as one byte in the upload frame, so renumbering them changes the protocol.
// UploadEntry picks among the first three by message type; AbortUpload sends the last one in their
// place.
enum TUploadKind : std::uint8_t { ukAttachment = 0, ukChannelPhoto = 1, ukUserPhoto = 3, ukAbort = 5 };

// At most 100 UTF-16 units, the extension kept: the stem is cut before the first character that does not fit.
std::string UploadFileName(const std::string& name) {
  if (Utf16Length(name) <= c_nFileNameLimit) return name;
  const std::string extension = ExtractFileExt(name);
  const std::size_t extensionUnits = Utf16Length(extension);
  // An extension this long leaves no units for the stem, so the name is cut as a whole and the
  // extension may lose its end.
  if (extensionUnits >= c_nFileNameLimit) return std::string(CutToUnits(name, c_nFileNameLimit));
  const std::string stem = name.substr(0, name.size() - extension.size());
  // A stem of 120 units with ".pdf" keeps 96 units of the stem, and the 4 of the extension bring
  // the result to exactly 100.
  return std::string(CutToUnits(stem, c_nFileNameLimit - extensionUnits)) + extension;
}

// The user of a user photo, the channel of a channel photo, none for an attachment.
std::int64_t UploadTarget(const TTradingRoomProtocolDecoder::PendingSendMsg& entry) {
  return entry.MsgType == UserPhotoUpdate || entry.MsgType == ChannelPhotoUpdate ? entry.nID : -1;
}

// The size test has to come first, because first(8) on a shorter span is undefined. Fewer than 8
// bytes count as not PNG.
bool StartsWithPng(TByteSpan bytes) {
  return bytes.size() >= c_arPngSignature.size() && std::ranges::equal(bytes.first(8), c_arPngSignature);
}

}  // namespace

// Queues the photo before trying to send it. If either check fails, the entry stays pending until
// StartNextUpload reaches it or another call uploads it by its ID.
void TTradingRoomProtocolDecoder::RequestUserPhotoUpdate(const std::string& strPath, std::int64_t nUserID) {
  auto entry = NewPendingSendMsg(UserPhotoUpdate);
  entry->nRequestID = GetNextUniqueID();
  entry->nID = nUserID;
  entry->strPath = strPath;
  auto& msg = AddPending(std::move(entry));
  const bool canUp = CanStartUpload(msg);
  const bool canSend = CanSendRequest();
  AppendLogChat("TTradingRoomProtocolDecoder.RequestUserPhotoUpdate UserID={} Path={} CanUp={} CanSend={}", nUserID,
                strPath, BoolToStr(canUp), BoolToStr(canSend));
  if (canUp && canSend) UploadEntry(msg);
}

// Takes the same path as the user photo; nID holds the channel here, and UploadTarget reads it
// back for the frame.
void TTradingRoomProtocolDecoder::RequestChannelPhotoUpdate(const std::string& strPath, std::int64_t nChannelID) {
  auto entry = NewPendingSendMsg(ChannelPhotoUpdate);
  entry->nRequestID = GetNextUniqueID();
  entry->nID = nChannelID;
  entry->strPath = strPath;
  auto& msg = AddPending(std::move(entry));
  if (CanSendRequest() && CanStartUpload(msg)) UploadEntry(msg);
}

// Works from the ID rather than a pointer, so a call that arrives after the entry has gone does
// nothing.
void TTradingRoomProtocolDecoder::UploadFile(std::int64_t nRequestID) {
  if (auto* entry = FindPendingMessage(nRequestID)) UploadEntry(*entry);
}

// Photo uploads have no message record, so they leave at the null check and report no progress.
void TTradingRoomProtocolDecoder::ReportUploadProgress(const PendingSendMsg& entry, double progress,
                                                       bool bCanceled) const {
  const auto* message =
      entry.MsgType == TPendingMessageType::ChannelNewMessage ? entry.Data<ChannelNewMessageToSendRec>() : nullptr;
  auto* manager = g_ChannelManager.load();
  if (!message || !manager) return;
  manager->UploadProgress({.nChannelID = message->nChannelID,
                           .nPendingMsgID = message->nPendingMsgID,
                           .nRequestID = entry.nRequestID,
                           .strFilePath = message->strFilePath,
                           .sProgress = progress,
                           .bCanceled = bCanceled});
}

// Sends one burst from nFilePos onward, so the first start, an acknowledgement and a retry can all
// call it the same way. It may finish the request through RequestDone, which is why the callers
// here do not touch the entry afterwards.
void TTradingRoomProtocolDecoder::UploadEntry(PendingSendMsg& entry) {
  // A cancel just sets bRemove on the entry; the upload really stops here, at the next burst or
  // retry.
  if (entry.bRemove) return AbortUpload(entry);
  // While the connection is down the upload waits for the resend after the next login, rather than post itself again
  // and again.
  if (!CanSendRequest()) {
    // StartNextUpload looks for uploads with bSent false, so clearing the flag keeps this one
    // eligible.
    entry.bSent = false;
    return;
  }
  // Only a finished photo waits here: its answer is the request result.
  if (entry.nFileSize > 0 && entry.nFilePos >= entry.nFileSize &&
      entry.MsgType != TPendingMessageType::ChannelNewMessage)
    return;
  try {
    // The file is opened anew for each burst and closed at its end, so no handle is held while
    // waiting for an acknowledgement.
    TFile file(entry.strPath, TFileMode::fmOpenRead);
    // The size is taken at the first burst and kept. A file that grows later is sent up to the old
    // size, and one that shrinks fails the read check below.
    if (entry.nFileSize == 0) {
      entry.nFileSize = file.Size();
      AppendLogChat("TTradingRoomProtocolDecoder.UploadFile: First Message | {}", entry.ToString());
    }
    const std::int64_t target = UploadTarget(entry);
    const std::uint8_t kind = entry.MsgType == UserPhotoUpdate      ? ukUserPhoto
                              : entry.MsgType == ChannelPhotoUpdate ? ukChannelPhoto
                                                                    : ukAttachment;
    const std::string fullName = ExtractFileName(entry.strPath);
    const std::string name = UploadFileName(fullName);
    if (name != fullName) {
      AppendLogChat(
          "TTradingRoomProtocolDecoder.BuildChannelFileUploadMsg: FileNameSliced | From: {} To: {} RequestID={} "
          "MsgID={}",
          fullName, name, entry.nRequestID, target);
    }
    // The test prevents an unsigned wraparound for an oversized name. The result never exceeds
    // c_nChunkRoom, so a chunk fits both the buffer and the 16-bit length field.
    const std::size_t room = c_nChunkRoom > name.size() ? c_nChunkRoom - name.size() : 0;
    std::array<std::uint8_t, c_nChunkRoom> buffer;
    const bool bProgress = entry.MsgType == TPendingMessageType::ChannelNewMessage && entry.nFileSize > 0;
    // Remembers the percentage within one burst only; the next burst starts from 0 and may report
    // the same value again.
    double lastReported = 0;
    bool bLastSent = false;
    // Set before the loop because the loop condition tests it. It also makes StartNextUpload pass
    // over this entry while it waits for an acknowledgement.
    entry.bSent = true;
    for (int i = 1; i <= c_nChunksPerBurst && entry.bSent; ++i) {
      const std::int64_t left = std::max<std::int64_t>(entry.nFileSize - entry.nFilePos, 0);
      const std::size_t length = std::min<std::size_t>(room, static_cast<std::size_t>(left));
      file.Seek(entry.nFilePos);
      const std::size_t read = file.Read(std::span(buffer).first(length));
      // A short read would put stale buffer bytes into the frame; throwing here leads to the catch
      // block, which aborts the upload.
      if (read != length) throw EReadError(fmt::format("Read {} of {} bytes", read, length));
      // With 7000 bytes and room for 3000, the chunks start at 0, 3000 and 6000; the third has
      // length 1000 and reaches 7000, so it is the last. An empty file goes out as one chunk of
      // length 0 that is both first and last.
      const bool bLast = entry.nFilePos + static_cast<std::int64_t>(length) >= entry.nFileSize;
      // The result has three outcomes: no value ends the request, false leaves the chunk for a
      // retry, and true lets the position move on.
      const auto sent = SendFrame("UploadFile", &entry, [&](TByteWriter& out) {
        WriteRequestHead(out, 13);
        out.Int64(entry.nRequestID);
        out.Byte(kind);
        out.Int64(target);
        out.Boolean(entry.nFilePos == 0);
        // Set on the fourth chunk of a burst unless the file ends there. With five chunks in all,
        // the fourth carries this flag and the fifth, sent in the next burst, carries bLast
        // instead.
        out.Boolean(i == c_nChunksPerBurst && !bLast);
        out.Boolean(bLast);
        out.Int64(entry.nFileSize);
        WriteText(out, name);
        out.Word(static_cast<std::uint16_t>(length));
        out.Bytes(std::span(buffer).first(length));
      });
      if (!sent) {
        RequestDone(entry.nRequestID);
        return;
      }
      entry.bSent = *sent;
      if (!entry.bSent) break;
      // The position moves only once the chunk is out, so that a retry sends it again.
      entry.nFilePos += static_cast<std::int64_t>(length);
      if (bProgress) {
        // Held at 99 because 100 is reported elsewhere, once the message itself is out or the
        // upload is aborted. At 2,999,000 of 3,000,000 bytes the rounding alone would already give
        // 100.
        const double progress =
            std::min(99.0, std::nearbyint(static_cast<double>(entry.nFilePos) * 100.0 / entry.nFileSize));
        if (progress != lastReported) {
          lastReported = progress;
          ReportUploadProgress(entry, progress, false);
        }
      }
      if (bLast) {
        bLastSent = true;
        break;
      }
    }
    if (!entry.bSent) {
      // The retry gets only the request ID; nFilePos still points at the chunk that did not go
      // out.
      m_Client.TradingRoomUploadFile(entry.nRequestID);
    } else if (bLastSent) {
      AppendLogChat("TTradingRoomProtocolDecoder.UploadFile: Last Message | {}", entry.ToString());
    }
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this,
                                      fmt::format("TTradingRoomProtocolDecoder.UploadFile : Erro ao fazer upload de "
                                                  "arquivo : {} | {}",
                                                  entry.ToString(), error.what()));
    AppendLogError("TTradingRoomProtocolDecoder.UploadFile : Erro ao fazer upload de arquivo : {} | {}", entry.strPath,
                   error.what());
    // A file that is gone, cannot be opened or has shrunk will not go up on a later try either: left pending, its
    // upload would hold back every later one.
    AbortUpload(entry);
  }
}

// Ends an upload on both sides: progress goes to the channel manager, an abort frame to the
// server, and the entry is finished. The result of SendFrame is ignored, so the entry is finished
// locally even if the frame does not go out.
void TTradingRoomProtocolDecoder::AbortUpload(PendingSendMsg& entry) {
  ReportUploadProgress(entry, 100, true);
  const std::int64_t target = UploadTarget(entry);
  SendFrame("UploadFile", &entry, [&](TByteWriter& out) {
    WriteRequestHead(out, 13);
    out.Int64(entry.nRequestID);
    out.Byte(ukAbort);
    out.Int64(target);
    out.Boolean(entry.nFilePos == 0);
    out.Boolean(false);
    out.Boolean(true);
    out.Int64(entry.nFileSize);
    WriteText(out, "");
    out.Word(0);
  });
  AppendLogChat("TTradingRoomProtocolDecoder.UploadFile: Abort | {}", entry.ToString());
  // Comes after the last use of the entry, since the report, the frame and the log line all read
  // it. The next upload starts once this one no longer counts as pending.
  RequestDone(entry.nRequestID);
  StartNextUpload({});
}

// Takes the first unsent upload in list order. An empty logLine selects the default text, which
// includes the entry.
void TTradingRoomProtocolDecoder::StartNextUpload(std::string_view logLine) {
  const auto next =
      std::ranges::find_if(m_lstPendingMessages, [](const auto& msg) { return msg->IsUpload() && !msg->bSent; });
  if (next == m_lstPendingMessages.end()) return;
  auto& entry = **next;
  if (logLine.empty()) {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelFileAck: Sent Next | {}", entry.ToString());
  } else {
    AppendLogChat(logLine);
  }
  UploadEntry(entry);
}

// Moves an upload forward: an unfinished one gets its next burst, while a completed attachment is
// followed by the chat message it belongs to. A completed photo also reaches UploadEntry, which
// returns early because the position is at the end of the file.
void TTradingRoomProtocolDecoder::ProcessChannelFileAck(TFrameReader& in) {
  const std::int64_t nRequestID = in.Int64();
  const std::int64_t nFileID = in.Int64();
  const bool bComplete = in.Boolean();
  auto* entry = FindPendingMessage(nRequestID);
  if (!entry) return;
  entry->nFileID = nFileID;
  if (bComplete && entry->MsgType == TPendingMessageType::ChannelNewMessage) {
    // The 100 percent report and the next upload both wait until the message frame is out, not
    // just the file.
    if (!SendNewMessageFrame(*entry)) return;
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelFileAck: SendMessage | {}", entry->ToString());
    ReportUploadProgress(*entry, 100, false);
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelFileAck: Request Done | {}", entry->ToString());
    StartNextUpload({});
    return;
  }
  UploadEntry(*entry);
}

// Picks the first unsent download and repeats its stored request. For user requests nFileSize goes
// along as the number of bytes already received.
void TTradingRoomProtocolDecoder::StartNextDownload() {
  const auto next =
      std::ranges::find_if(m_lstPendingMessages, [](const auto& msg) { return msg->IsDownload() && !msg->bSent; });
  if (next == m_lstPendingMessages.end()) return;
  auto& entry = **next;
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelFileDownload: Sent Next | {}", entry.ToString());
  if (entry.MsgType == TPendingMessageType::UserRequest) {
    UserRequest(entry.UserReq, &entry, entry.strName, entry.nFileSize, entry.nID);
  } else {
    ChannelRequest({}, &entry);
  }
}

// Collects the parts of a download in m_Stream and reports progress with each one. In a download
// entry nFileSize counts the bytes received so far, unlike an upload, where it is the total.
void TTradingRoomProtocolDecoder::ProcessChannelFileDownload(TFrameReader& in) {
  const std::int64_t nRequestID = in.Int64();
  auto type = in.Read<TDownloadType>();
  const std::int64_t nOwnerID = in.Int64();
  const std::int64_t nMsgID = in.Int64();
  const std::int64_t nTotal = in.Int64();
  const std::string serverName = in.Text();
  const bool bMore = in.Boolean();
  const std::uint16_t length = in.Word();
  if (!in.Has(length)) throw EReadError("Stream read error");
  const TByteSpan chunk = in.Bytes(length);
  const bool bLast = in.Boolean();
  auto* entry = FindPendingMessage(nRequestID);
  // The frame type can say message file for a thumbnail too, so the original request decides. The
  // corrected type selects the extension rule below.
  if (entry && type == TDownloadType::dwtMessageFile &&
      entry->ChannelReq == TChannelRequestType::crtFileThumbnailDownload) {
    type = TDownloadType::dwtMessageThumbnail;
  }
  // The part has no request to belong to, so its bytes are dropped, but the queue must still move
  // on.
  if (!entry) {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelFileDownload: [Cancelled]");
    RequestDone(nRequestID);
    StartNextDownload();
    return;
  }
  if (!chunk.empty()) {
    // One buffer serves all downloads, and m_nFileRequestID names its owner. Data for another
    // request discards what was collected before, so two files never mix.
    if (m_nFileRequestID != nRequestID) {
      m_Stream.clear();
      m_nFileRequestID = nRequestID;
    }
    m_Stream.insert(m_Stream.end(), chunk.begin(), chunk.end());
  }
  std::string extension;
  // A picture's kind shows in the first bytes of the file, not of the part that just came.
  const bool bOwnStream = m_nFileRequestID == nRequestID;
  if (IsOneOf(type, TDownloadType::dwtChannelSmallPhoto, TDownloadType::dwtUserSmallPhoto,
              TDownloadType::dwtMessageThumbnail)) {
    extension = bOwnStream && StartsWithPng(m_Stream) ? ".png" : ".jpg";
  } else {
    extension = ExtractFileExt(serverName);
  }
  // Must be updated before the progress and before the follow-up request, since both use the new
  // count.
  entry->nFileSize += length;
  ChannelFileDownloadResultRec result;
  result.DownloadType = type;
  result.nChannelID = nOwnerID;
  result.nUserID = nOwnerID;
  result.nMsgID = nMsgID;
  result.strFileExtension = extension;
  result.strFullPath = serverName;
  // A total of 0 or less counts as 100 percent, which also keeps the division below from dividing
  // by zero.
  if (nTotal <= 0 || bLast) {
    result.nProgress = 100;
    if (nTotal > 0 && nTotal != entry->nFileSize) {
      AppendLogError("TTradingRoomProtocolDecoder.ProcessChannelFileDownload: FileSize: {} / {}", nTotal,
                     entry->nFileSize);
    }
  } else {
    // 45,000 of 200,000 bytes gives 22. The cap of 99 leaves 100 for the last part, even if more
    // bytes arrive than were announced.
    result.nProgress = static_cast<std::int32_t>(std::min<std::int64_t>(entry->nFileSize * 100 / nTotal, 99));
  }
  // The last part carries the whole file, whatever size the server announced.
  if (bLast) {
    // If the buffer belongs to another request, no bytes came for this one and the result is
    // empty. The clear after the move matters because a moved-from vector has no guaranteed
    // content.
    result.FileMemory = bOwnStream ? std::move(m_Stream) : TBytes();
    m_Stream.clear();
    m_nFileRequestID = -1;
  }
  // A cancel that meets the last part comes too late: the file is complete and is delivered as
  // such.
  result.bCanceled = entry->bRemove && !bLast;
  if (auto* daemon = g_ChatDaemon.load()) {
    switch (type) {
      case TDownloadType::dwtMessageFile:
      case TDownloadType::dwtMessageThumbnail: daemon->MessageFileDownloaded(std::move(result)); break;
      case TDownloadType::dwtChannelPhoto:
      case TDownloadType::dwtChannelSmallPhoto: daemon->ChannelPhotoDownloaded(std::move(result)); break;
      default: daemon->UserPhotoDownloaded(std::move(result)); break;
    }
  }
  if (bLast || entry->bRemove) {
    AppendLogChat(
        "TTradingRoomProtocolDecoder.ProcessChannelFileDownload: ServerFileName: \"{}\" DownloadType: {} | FileSize: "
        "{} / "
        "{} | {} | Remove={}",
        serverName, DownloadTypeToString(type), nTotal, entry->nFileSize, entry->ToString(), BoolToStr(entry->bRemove));
    // Follows the log line because that still reads the entry. A cancelled download ends here on
    // its next part and frees the place for the next one.
    RequestDone(nRequestID);
    StartNextDownload();
    return;
  }
  // Without this flag no new request is sent; the method just waits for the next part.
  if (!bMore) return;
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessChannelFileDownload: [Waiting] | {}", entry->ToString());
  if (IsOneOf(type, TDownloadType::dwtUserPhoto, TDownloadType::dwtUserSmallPhoto)) {
    UserRequest(entry->UserReq, entry, entry->strName, entry->nFileSize, entry->nID);
  } else if (auto* request = entry->Data<ChannelRequestRec>()) {
    // The next request carries the bytes received so far: after 45,000 bytes nValue1 is 45,000.
    request->nValue1 = entry->nFileSize;
    ChannelRequest({}, entry);
  }
}

// Mostly marks entries and lets the transfer code stop them: UploadEntry and
// ProcessChannelFileDownload test bRemove. The match is by request ID, by channel and message, or
// by the pending message of an upload.
void TTradingRoomProtocolDecoder::CancelFileDownloadRequest(const CancelRequestRec& cancel) {
  AppendLogChat("TTradingRoomProtocolDecoder.CancelFileDownloadRequest: ChannelID={} MsgID={} ChannelDeleted={}",
                cancel.nChannelID, cancel.nMsgID, BoolToStr(cancel.bChannelDeleted));
  // IDs are collected first and finished after the loop, so that RequestDone does not change the
  // list while it is being walked.
  std::vector<std::int64_t> finished;
  for (auto& msg : m_lstPendingMessages) {
    if (cancel.nRequestID != -1 && msg->nRequestID == cancel.nRequestID) {
      msg->bRemove = true;
      break;
    }
    const auto* request = msg->ChannelRequestData();
    if (request && request->nChannelID == cancel.nChannelID &&
        (cancel.bChannelDeleted || request->nID == cancel.nMsgID)) {
      msg->bRemove = true;
      // An unsent request will get no part from the server that could end it, so it is finished
      // here.
      if (!msg->bSent) finished.push_back(msg->nRequestID);
      // A deleted channel may have several requests, so the search goes on; otherwise the first
      // match is enough.
      if (!cancel.bChannelDeleted) break;
      continue;
    }
    const auto* message =
        msg->MsgType == TPendingMessageType::ChannelNewMessage ? msg->Data<ChannelNewMessageToSendRec>() : nullptr;
    if (message && message->nChannelID == cancel.nChannelID && message->nPendingMsgID == cancel.nMsgID) {
      msg->bRemove = true;
      break;
    }
  }
  for (const std::int64_t id : finished) RequestDone(id);
}

// With SendMsg set, an existing entry is sent again from its own data and the request argument is
// ignored.
void TTradingRoomProtocolDecoder::RequestChannelFileHistory(TChannelFileHistoryRequest request,
                                                            PendingSendMsg* SendMsg) {
  PendingSendMsg* msg = SendMsg;
  if (!msg) {
    auto entry = NewPendingSendMsg(FileHistory);
    entry->nRequestID = GetNextUniqueID();
    entry->pData = request;
    msg = &AddPending(std::move(entry));
  }
  if (!CanSendRequest()) {
    AppendLogChat("TTradingRoomProtocolDecoder.RequestChannelFileHistory: Delayed {}", msg->ToString());
    return;
  }
  const auto& data = *msg->Data<TChannelFileHistoryRequest>();
  if (!SendFrameOrDrop("RequestChannelFileHistory", *msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 16);
        out.Int64(msg->nRequestID);
        out.Int64(data.nChannelID);
        out.Int64(data.nFinalMsgID);
        out.UInt32(data.nDesiredCount);
      })) {
    // The entry may have been dropped by the failed send, so msg is not used again.
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.RequestChannelFileHistory: {}", msg->ToString());
}

void TTradingRoomProtocolDecoder::ProcessFileHistory(TFrameReader& in) {
  const std::uint8_t version = in.Byte();
  if (version != 0) {
    AppendLogError(
        "TTradingRoomProtocolDecoder.ProcessFileHistory : Versão de protocolo recebida não é suportada. Version= {}",
        version);
    return;
  }
  const bool bLast = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  const std::uint16_t count = in.Word();
  // Pages gather under the request ID until the one marked last. The lookup creates an empty list,
  // so a history without files still gives a result.
  auto& files = m_dictHistoryFilesChannel[nRequestID];
  // Stops when four bytes or fewer remain, because the total count follows the records.
  for (std::uint16_t i = 0; i < count && in.Remaining() > sizeof(std::int32_t); ++i) {
    const std::size_t start = in.Position();
    const std::uint16_t size = in.Word();
    TChatFileHistory file;
    file.strFileName = in.Text();
    file.strDiskFileName = in.Text();
    file.nSize = in.Int64();
    file.dtDate = in.DateTime();
    file.nChannelID = in.Int64();
    file.nMsgID = in.Int64();
    // The size counts from the start of the record, its own two bytes included. A record at 40
    // with size 90 whose known fields end at 120 is skipped to 130, so extra fields at its end do
    // no harm.
    if (start + size > in.Position()) in.Seek(start + size);
    files.push_back(std::move(file));
  }
  const std::int32_t total = in.ReadOr<std::int32_t>(0);
  if (!bLast) return;
  ChannelFileHistoryResultRec result{.lstFiles = std::move(files), .nTotalCount = total};
  // The files reference is invalid from here on; the content has already been moved into result.
  m_dictHistoryFilesChannel.erase(nRequestID);
  if (const auto* msg = FindPendingMessage(nRequestID)) {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessFileHistoryChannel: TotalCount: {} FilesReceived: {} | {}", total,
                  result.lstFiles.size(), msg->ToString());
    const auto* request = msg->MsgType == FileHistory ? msg->Data<TChannelFileHistoryRequest>() : nullptr;
    const auto window = ChannelManagerWindow();
    if (request && window != NoWindow) {
      // The receiver gets just the low 32 bits of the channel ID with the message.
      SafePostMessage(window, WM_CHANNELMANAGER_FILE_HISTORY, std::move(result),
                      static_cast<std::int32_t>(request->nChannelID & 0xFFFFFFFF));
    } else {
      TExceptionObject::SilentException(this,
                                        "TTradingRoomProtocolDecoder.ProcessFileHistoryChannel : Target Handle = 0");
    }
  } else {
    AppendLogError(
        "TTradingRoomProtocolDecoder.ProcessFileHistoryChannel : SendMsg = NIL | Histórico de arquivos descartado.");
  }
  RequestDone(nRequestID);
}

// Has neither a version nor a record count: records run to the end of the frame, so nothing may
// follow them.
void TTradingRoomProtocolDecoder::ProcessFileHistoryUser(TFrameReader& in) {
  const bool bLast = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  auto& files = m_dictHistoryFilesUser[nRequestID];
  while (in.BeforeEnd()) {
    TChatFileHistoryVisual file;
    file.strFileName = in.Text();
    file.strDiskFileName = in.Text();
    file.nSize = in.Int64();
    file.dtDate = in.DateTime();
    file.nChannelID = in.Int64();
    file.nMsgID = in.Int64();
    files.push_back(std::move(file));
  }
  if (!bLast) return;
  auto list = std::move(files);
  m_dictHistoryFilesUser.erase(nRequestID);
  // Takes the entry out of the list but keeps it alive for the check below, which posts the list
  // only for a file history request.
  const auto entry = TakePendingMessage(nRequestID);
  if (const auto window = UserManagerWindow();
      entry && entry->IsUserRequestOf(TUserRequestType::urtFileHistory) && window != NoWindow) {
    // Read before the move, since the list may be empty when the log line is written.
    const std::size_t count = list.size();
    SafePostMessage(window, WM_USERMANAGER_FILE_HISTORY, std::move(list));
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessFileHistoryUser: User HistoryCount: {} | Request: {}", count,
                  nRequestID);
  }
  RequestDone(nRequestID);
}

}  // namespace velmar

#include "info/notification_history_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/checksums.h"
#include "core/file_utils.h"
#include "core/guarded.h"
#include "info/notification_center_protocol_decoder.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nHistoryRequestCount = 30;

// The calendar day of a date, by truncation.
TDateTime WholeDay(TDateTime date) { return std::trunc(date); }

std::string DayText(TDateTime day) { return DateToStr(day); }

std::string ChecksumText(std::uint32_t checksum) { return FormatFloat("#,##0", checksum); }

INotificationCenterNotifiable* Listener() { return g_NotificationCenterListener.load(); }

// What the server does not know of a message: local read marks can only add to the server's.
void CopyLocalState(const NotificationMessageRec& old, NotificationMessageRec& fresh) {
  fresh.bIsRead = fresh.bIsRead || old.bIsRead;
  fresh.bHasPopedUp = old.bHasPopedUp;
  if (old.nFileSize == fresh.nFileSize && old.strFileName == fresh.strFileName) {
    fresh.strFullFilePath = old.strFullFilePath;
    fresh.strThumbnailPath = old.strThumbnailPath;
  }
}

bool IsThumbnail(TDownloadType type) { return type == TDownloadType::dwtMessageThumbnail; }

// "name (n).ext" for n = 1, 2, ... until the name is free in every folder.
std::string FreeFileName(const std::string& name, std::initializer_list<std::string> folders) {
  const auto taken = [&](const std::string& candidate) {
    return std::ranges::any_of(folders, [&](const std::string& folder) { return FileExists(folder + candidate); });
  };
  const std::string extension = ExtractFileExt(name);
  const std::string stem = name.substr(0, name.size() - extension.size());
  std::string candidate = name;
  for (int n = 1; taken(candidate); ++n) candidate = fmt::format("{} ({}){}", stem, n, extension);
  return candidate;
}

}  // namespace

TNotificationHistoryManager::~TNotificationHistoryManager() {
  for (const auto& history : m_lstHistories) {
    Guarded("TNotificationHistoryManager.Destroy", [&] { history->SaveToFile(); });
  }
}

TNotificationMessageHistory* TNotificationHistoryManager::FindHistory(
    const NotificationChannelIdentifier& channel) const {
  const auto found = std::ranges::find(m_lstHistories, channel, [](const auto& history) { return history->Channel(); });
  return found == m_lstHistories.end() ? nullptr : found->get();
}

TNotificationMessageHistory& TNotificationHistoryManager::CreateHistory(const NotificationChannelIdentifier& channel) {
  return *m_lstHistories.emplace_back(std::make_unique<TNotificationMessageHistory>(channel, false, false));
}

// Puts a history in the place of the channel's stored one, or adds it.
void TNotificationHistoryManager::PutInPlace(std::unique_ptr<TNotificationMessageHistory> history) {
  const auto found =
      std::ranges::find(m_lstHistories, history->Channel(), [](const auto& stored) { return stored->Channel(); });
  if (found == m_lstHistories.end()) {
    m_lstHistories.push_back(std::move(history));
  } else {
    *found = std::move(history);
  }
}

void TNotificationHistoryManager::NotifyHistoryLoaded(const TNotificationMessageHistory& history) {
  if (auto* listener = Listener()) listener->OnHistoryLoaded(history.Clone());
}

void TNotificationHistoryManager::MessageReceived(const NotificationChannelIdentifier& a_nciChannel,
                                                  NotificationMessageRec a_pMessage) {
  auto* history = FindHistory(a_nciChannel);
  if (!history) {
    history = &CreateHistory(a_nciChannel);
    RequestHistory(a_nciChannel, false, false);
  }
  auto* listener = Listener();
  if (!listener) return;
  std::int32_t index = 0;
  if (history->Find(index, a_pMessage.nMsgID)) {
    CopyLocalState(*history->GetItem(index), a_pMessage);
    history->PutItem(index, std::move(a_pMessage));
    listener->OnMessageChanged(a_nciChannel, *history->GetItem(index));
  } else {
    history->Insert(index + 1, std::move(a_pMessage));
    listener->OnNewMessage(a_nciChannel, *history->GetItem(index + 1));
  }
}

void TNotificationHistoryManager::RequestHistory(const NotificationChannelIdentifier& a_nciChannel,
                                                 bool a_bChecksumRequest, bool bServ) {
  auto* history = FindHistory(a_nciChannel);
  if (!history) history = &CreateHistory(a_nciChannel);
  if (!bServ) return NotifyHistoryLoaded(*history);
  NotificationMessageHistoryRequest request{.nBrokerID = a_nciChannel.nBrokerID,
                                            .nChannelID = a_nciChannel.nChannelID,
                                            .nDesiredCount = c_nHistoryRequestCount,
                                            .bChecksumRequest = a_bChecksumRequest};
  if (history->Count() > 0 && !a_bChecksumRequest) {
    request.dtStart = IncMilliSecond(history->GetItem(history->Count() - 1)->dtDate);
  }
  m_Parent.ChannelMessageHistory(request);
}

// Both are in ascending id order; records of the overlap are replaced by the server's, without their local state.
void TNotificationHistoryManager::MergeHistory(TNotificationMessageHistory& stored,
                                               TNotificationMessageHistory& fresh) {
  const std::int64_t freshFirst = fresh.GetItem(0)->nMsgID;
  const std::int64_t freshLast = fresh.GetItem(fresh.Count() - 1)->nMsgID;
  if (stored.GetItem(stored.Count() - 1)->nMsgID < freshFirst) return stored.AddRange(fresh);
  if (freshLast < stored.GetItem(0)->nMsgID) return stored.InsertRange(0, fresh);
  std::int32_t i1 = 0;
  if (!stored.Find(i1, freshFirst)) ++i1;
  std::int32_t i2 = 0;
  stored.Find(i2, freshLast);
  i2 = std::max(i2 + 1, i1);
  TNotificationMessageHistory tail(stored.Channel(), true, false);
  for (std::int32_t i = i2; i < stored.Count(); ++i) tail.Insert(tail.Count(), std::move(*stored.GetItem(i)));
  while (stored.Count() > i1) stored.Delete(stored.Count() - 1);
  stored.AddRange(fresh);
  stored.AddRange(tail);
}

void TNotificationHistoryManager::AddHistory(std::unique_ptr<TNotificationMessageHistory> a_lstHistory) {
  const NotificationChannelIdentifier channel = a_lstHistory->Channel();
  auto* stored = FindHistory(channel);
  if (!stored || stored->Count() == 0) {
    if (stored && a_lstHistory->Count() == 0) {
      a_lstHistory.reset();
    } else {
      a_lstHistory->UndoTemporary();
      PutInPlace(std::move(a_lstHistory));
    }
  } else if (a_lstHistory->Count() > 0) {
    MergeHistory(*stored, *a_lstHistory);
  }
  auto& history = *FindHistory(channel);
  AppendLogNotify("TNotificationHistoryManager.AddHistory: {} | Total Count: {}", ChannelIdentifierText(channel),
                  history.Count());
  history.SaveToFile();
  NotifyHistoryLoaded(history);
  RequestChecksum(history);
}

void TNotificationHistoryManager::ReplaceHistory(std::unique_ptr<TNotificationMessageHistory> a_lstHistory) {
  a_lstHistory->UndoTemporary();
  if (const auto* stored = FindHistory(a_lstHistory->Channel())) {
    for (std::int32_t i = 0; i < stored->Count(); ++i) {
      const auto& old = *stored->GetItem(i);
      std::int32_t index = 0;
      if (a_lstHistory->Find(index, old.nMsgID)) CopyLocalState(old, *a_lstHistory->GetItem(index));
    }
  }
  auto& history = *a_lstHistory;
  PutInPlace(std::move(a_lstHistory));
  history.SaveToFile();
  NotifyHistoryLoaded(history);
}

// The first stored day takes no part in the comparison unless it is the only one.
void TNotificationHistoryManager::RequestChecksum(const TNotificationMessageHistory& a_lstHistory) {
  NotificationMessageChecksumRequest request{.nBrokerID = a_lstHistory.Channel().nBrokerID,
                                             .nChannelID = a_lstHistory.Channel().nChannelID};
  if (a_lstHistory.Count() > 0) {
    const TDateTime firstDay = WholeDay(a_lstHistory.GetItem(0)->dtDate);
    request.dtStart = firstDay;
    for (std::int32_t i = 1; i < a_lstHistory.Count(); ++i) {
      if (const TDateTime day = WholeDay(a_lstHistory.GetItem(i)->dtDate); day != firstDay) {
        request.dtStart = day;
        break;
      }
    }
  }
  m_Parent.ChannelMessageChecksum(request);
}

// Texts count their UTF-16 units, numbers and dates their little-endian bytes: the server sums the same way.
std::uint32_t TNotificationHistoryManager::MessageChecksum(const NotificationMessageRec& message) {
  std::uint32_t sum = 0;
  for (const std::int64_t number : {message.nMsgID, message.nAuthorID, message.nFileSize}) sum += CheckSumBytes(number);
  for (const TDateTime date : {message.dtDate, message.dtSent, message.dtRead}) sum += CheckSumBytes(date);
  sum += static_cast<std::uint8_t>(message.MsgType);
  for (const auto* text :
       {&message.strTitle, &message.strText, &message.strLink, &message.strLinkTitle, &message.strFileName}) {
    sum += CheckSumText(*text);
  }
  return sum;
}

std::vector<NotificationMessageChecksumRec> TNotificationHistoryManager::ComputeChecksum(
    const TNotificationMessageHistory& history, TDateTime a_dtDate) const {
  const TStopwatch watch;
  std::vector<NotificationMessageChecksumRec> days;
  std::int32_t index = 0;
  if (!history.FindDate(index, a_dtDate)) ++index;
  while (index < history.Count()) {
    const auto* message = history.GetItem(index);
    auto& day = days.emplace_back(
        NotificationMessageChecksumRec{.dtDate = WholeDay(message->dtDate), .nFirstMsgID = message->nMsgID});
    for (; index < history.Count() && WholeDay(history.GetItem(index)->dtDate) == day.dtDate; ++index) {
      day.nChecksum += MessageChecksum(*history.GetItem(index));
      day.nLastMsgID = history.GetItem(index)->nMsgID;
    }
  }
  AppendLogPerformance(fmt::format("TNotificationHistoryManager.ComputeChecksum: {} | {} | {} Days",
                                   ChannelIdentifierText(history.Channel()), DayText(a_dtDate), days.size()),
                       PerformanceLogType::pltNotify, watch.ElapsedNanos());
  return days;
}

void TNotificationHistoryManager::CompareChecksum(const NotificationChannelIdentifier& a_nciChannel,
                                                  std::vector<NotificationMessageChecksumRec> a_lstChecksumServer) {
  const auto* history = FindHistory(a_nciChannel);
  if (!history || a_lstChecksumServer.empty()) return;
  const auto& server = a_lstChecksumServer;
  const auto local = ComputeChecksum(*history, server.front().dtDate);
  const auto serverCount = static_cast<std::int64_t>(server.size());
  const auto localCount = static_cast<std::int64_t>(local.size());
  bool mismatch = false;
  for (std::int64_t is = 0, il = 0; is < serverCount || il < localCount; ++is, ++il) {
    const auto& s = server[std::min(is, serverCount - 1)];
    if (il >= localCount) continue;
    const auto& l = local[il];
    const int order = CompareDateTimeMS(s.dtDate, l.dtDate);
    if (order == 0) {
      if (s.nChecksum == 0) {
        AppendLogNotify(
            "   Erro 3 : [Servidor não calculou checksum, não temos itens nesse dia ou todas as notificações foram "
            "desfeitas] : {}",
            DayText(s.dtDate));
        mismatch = true;
      } else if (s.nChecksum != l.nChecksum) {
        AppendLogNotify("   Erro 2 : [Server]:{} : {} <> {}", DayText(s.dtDate), ChecksumText(s.nChecksum),
                        ChecksumText(l.nChecksum));
        mismatch = true;
      } else {
        if (is == 0) {
          AppendLogNotify(" First OK : [Server] {} : {} = {} [Local]", DayText(s.dtDate), ChecksumText(s.nChecksum),
                          ChecksumText(l.nChecksum));
        }
        if (is == serverCount - 1) {
          AppendLogNotify("  Last OK : [Server] {} : {} = {} [Local]", DayText(s.dtDate), ChecksumText(s.nChecksum),
                          ChecksumText(l.nChecksum));
        }
      }
    } else if (order < 0) {
      const bool moreServerDays = is < serverCount - 1;
      AppendLogNotify("   Erro 0 : [Server] {} < {} [Local] {}", DayText(s.dtDate), DayText(l.dtDate),
                      moreServerDays ? "Local file missing." : "Local file not found in server.");
      if (moreServerDays) --il;
      mismatch = true;
    } else {
      const bool moreLocalDays = il < localCount - 1;
      AppendLogNotify("   Erro 0 : [Server] {} > {} [Local] {}", DayText(s.dtDate), DayText(l.dtDate),
                      moreLocalDays ? "Local file not found in server." : "Local file missing.");
      if (moreLocalDays) --is;
      mismatch = true;
    }
  }
  if (mismatch || serverCount != localCount) {
    if (!mismatch) AppendLogNotify(" Check Error : Size Serv: {} Size Local {}", serverCount, localCount);
    RequestHistory(a_nciChannel, true, true);
  } else {
    AppendLogNotify(" Check OK : Size Serv: {} Size Local {}", serverCount, localCount);
  }
}

void TNotificationHistoryManager::DownloadFileRequest(NotificationFileDownloadRequest a_pRequest) {
  const NotificationChannelIdentifier channel{a_pRequest.nBrokerID, a_pRequest.nChannelID};
  auto* history = FindHistory(channel);
  std::int32_t index = 0;
  if (!history || !history->Find(index, a_pRequest.nMsgID)) return;
  const bool fetching = std::ranges::any_of(m_lstDownload, [&](const NotificationFileDownloadRequest& download) {
    return download.nBrokerID == a_pRequest.nBrokerID && download.nChannelID == a_pRequest.nChannelID &&
           download.nMsgID == a_pRequest.nMsgID && download.DownloadType == a_pRequest.DownloadType;
  });
  if (fetching) return;
  const bool thumbnail = IsThumbnail(a_pRequest.DownloadType);
  const std::string existing = a_pRequest.strFileDir + EscapeFileName(a_pRequest.strFileName);
  if (a_pRequest.RequestType != c_nFreshCopyRequest && FileExists(existing)) {
    auto& message = *history->GetItem(index);
    (thumbnail ? message.strThumbnailPath : message.strFullFilePath) = existing;
    history->MarkChanged();
    if (auto* listener = Listener()) listener->OnMessageChanged(channel, message);
    return;
  }
  m_Parent.ChannelRequest(
      {.nBrokerID = a_pRequest.nBrokerID,
       .nChannelID = a_pRequest.nChannelID,
       .ReqType = thumbnail ? TChannelRequestType::crtFileThumbnailDownload : TChannelRequestType::crtFileDownload,
       .nID = a_pRequest.nMsgID,
       .nValue1 = 0});
  m_lstDownload.push_back(std::move(a_pRequest));
}

// Saves the file in the request's "full" or "thumb" folder.
void TNotificationHistoryManager::SaveDownloadedFile(NotificationFileDownloadRequest& request,
                                                     NotificationFileDownloadResultRec& result) {
  const bool thumbnail = IsThumbnail(request.DownloadType);
  const std::string folder = request.strFileDir + (thumbnail ? "thumb/" : "full/");
  std::string name = ChangeFileExt(EscapeFileName(request.strFileName), EscapeFileName(result.strFileExtension));
  // The copy goes to "full", so its name must be free there as well as beside the request's other files.
  if (!thumbnail && request.RequestType == c_nFreshCopyRequest) name = FreeFileName(name, {request.strFileDir, folder});
  const std::string path = folder + name;
  DeleteFileIfExists(path);
  ForceDirectories(folder);
  ReplaceFile(path, *result.FileMemory);
  AppendLogNotify("TNotificationHistoryManager.DownloadMessageFile FileMoved : Saved File");
  result.strFullPath = path;
  result.RequestType = request.RequestType;
}

void TNotificationHistoryManager::DownloadMessageFile(NotificationFileDownloadResultRec a_pFileResult) {
  if (!a_pFileResult.bCanceled && a_pFileResult.nProgress != 100) return;
  const NotificationChannelIdentifier channel{a_pFileResult.nBrokerID, a_pFileResult.nChannelID};
  auto* history = FindHistory(channel);
  if (!history) return;
  const auto found = std::ranges::find_if(m_lstDownload, [&](const NotificationFileDownloadRequest& download) {
    return download.nMsgID == a_pFileResult.nMsgID && download.DownloadType == a_pFileResult.DownloadType;
  });
  if (found == m_lstDownload.end()) return;
  NotificationFileDownloadRequest request = std::move(*found);
  m_lstDownload.erase(found);
  if (a_pFileResult.bCanceled || !a_pFileResult.FileMemory) return;
  SaveDownloadedFile(request, a_pFileResult);
  std::int32_t index = 0;
  if (!history->Find(index, a_pFileResult.nMsgID)) return;
  auto& message = *history->GetItem(index);
  (IsThumbnail(request.DownloadType) ? message.strThumbnailPath : message.strFullFilePath) = a_pFileResult.strFullPath;
  history->MarkChanged();
  if (auto* listener = Listener()) listener->OnMessageChanged(channel, message);
}

void TNotificationHistoryManager::MarkAsRead(const NotificationChannelIdentifier& a_nciChannel,
                                             std::int64_t a_nMessageID) {
  auto* history = FindHistory(a_nciChannel);
  std::int32_t index = 0;
  if (!history || !history->Find(index, a_nMessageID)) return;
  history->GetItem(index)->bIsRead = true;
  history->MarkChanged();
}

void TNotificationHistoryManager::MarkPopedUp(const NotificationChannelIdentifier& a_nciChannel,
                                              std::int64_t a_nMessageID) {
  auto* history = FindHistory(a_nciChannel);
  std::int32_t index = 0;
  if (!history || !history->Find(index, a_nMessageID)) return;
  history->GetItem(index)->bHasPopedUp = true;
  history->MarkChanged();
}

void TNotificationHistoryManager::InvalidChannel(const NotificationChannelIdentifier& a_nciChannel) {
  const auto found =
      std::ranges::find(m_lstHistories, a_nciChannel, [](const auto& history) { return history->Channel(); });
  if (found == m_lstHistories.end()) return;
  const auto history = std::move(*found);
  m_lstHistories.erase(found);
  history->SaveToFile();
}

}  // namespace velmar

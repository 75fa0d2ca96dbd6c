// Users in the trading room: their requests, the change of the user's own information, the search and the
// user-information checksums. The basic information of the logged-in user also tells that the chat is ready again.

#include <fmt/format.h>

#include <algorithm>

#include "chat/trading_room_protocol_decoder.h"
#include "chat/trading_room_protocol_internal.h"
#include "core/globals.h"
#include "core/safe_post.h"
#include "hub/info/info_client_processor.h"
#include "logging/log.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TPendingMessageType;

constexpr std::size_t c_nSearchKeyLimit = 100;
// A checksum request holds at most this many users: 17 + 10 × 305 = 3067 bytes.
constexpr std::size_t c_nMaxChecksumUsers = 305;
constexpr std::uint16_t c_nChecksumEntrySize = 10;
// An entry's size counts its own field.
constexpr std::uint16_t c_nEntrySizeField = 2;

void WriteIfPresent(TByteWriter& out, auto write) {
  out.Byte(1);
  write();
}

}  // namespace

void TTradingRoomProtocolDecoder::UserRequest(TUserRequestType ReqType, PendingSendMsg* SendMsg,
                                              const std::string& strName, std::int64_t offset, std::int64_t nUserID) {
  PendingSendMsg* msg = SendMsg;
  if (!msg) {
    auto entry = NewPendingSendMsg(TPendingMessageType::UserRequest);
    entry->nRequestID = GetNextUniqueID();
    entry->UserReq = ReqType;
    entry->nID = nUserID;
    entry->strName = strName;
    msg = &AddPending(std::move(entry));
  }
  if (!CanSendRequest() || !CanStartDownload(*msg) || !CanSendBasicInfoRequest(*msg)) {
    AppendLogChat("TTradingRoomProtocolDecoder.UserRequest: Delayed {}", msg->ToString());
    return;
  }
  SendUserRequest(*msg, offset);
}

void TTradingRoomProtocolDecoder::SendUserRequest(PendingSendMsg& msg, std::int64_t offset) {
  const bool download = msg.IsDownload();
  if (!SendFrameOrDrop("UserRequest", msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 1);
        out.Int64(msg.nRequestID);
        out.Int64(msg.nID);
        out.Write(msg.UserReq);
        out.Int64(download ? offset : 0);
        WriteText(out, msg.UserReq == TUserRequestType::urtUserNameCheck ? msg.strName : std::string());
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.UserRequest: {}", msg.ToString());
}

void TTradingRoomProtocolDecoder::RequestUserChangeInfo(UserExtendedInfoRec info) {
  auto entry = NewPendingSendMsg(UserChangeInfo);
  entry->nRequestID = GetNextUniqueID();
  entry->pData = std::move(info);
  auto& msg = AddPending(std::move(entry));
  if (!CanSendRequest()) return;
  const auto& data = *msg.Data<UserExtendedInfoRec>();
  if (!SendFrameOrDrop("RequestUserChangeInfo", msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 3);
        out.Int64(msg.nRequestID);
        out.Int64(data.nUserID);
        WriteIfPresent(out, [&] { WriteText(out, data.strName); });
        WriteIfPresent(out, [&] { WriteText(out, data.strEmail); });
        WriteIfPresent(out, [&] { WriteText(out, data.strUsername); });
        WriteIfPresent(out, [&] { out.Write(data.Language); });
        WriteIfPresent(out, [&] { out.Boolean(data.bAllowNameSearch); });
        WriteIfPresent(out, [&] { out.Boolean(data.bAllowUserNameSearch); });
        WriteIfPresent(out, [&] { out.Boolean(data.bAllowEmailSearch); });
        out.Boolean(!data.strDescription.empty());
        if (!data.strDescription.empty()) WriteText(out, data.strDescription);
        out.Write(data.nmcMentionConfig);
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.RequestUserChangeInfo: {}", msg.ToString());
}

void TTradingRoomProtocolDecoder::SearchUser(SearchRequestRec request) {
  auto entry = NewPendingSendMsg(TPendingMessageType::SearchUser);
  entry->nRequestID = GetNextUniqueID();
  entry->strPath = request.strKey;
  if (Utf16Length(request.strKey) > c_nSearchKeyLimit) {
    entry->strPath = Trim(CutToUnits(Trim(request.strKey), c_nSearchKeyLimit));
  }
  entry->nStartPos = request.nStartPos;
  entry->nItemCount = request.nItemCount;
  entry->Filter = request.Filter;
  entry->pData = std::move(request);
  auto& msg = AddPending(std::move(entry));
  if (!CanSendRequest()) return;
  const auto& data = *msg.Data<SearchRequestRec>();
  if (!SendFrameOrDrop("SearchUser", msg, [&](TByteWriter& out) {
        WriteRequestHead(out, 4);
        out.Int64(msg.nRequestID);
        WriteText(out, data.strKey);
        out.Int32(data.nStartPos);
        out.Int32(data.nItemCount);
        out.Write(data.Filter);
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.SearchUser: {}", msg.ToString());
}

void TTradingRoomProtocolDecoder::SendUserChecksumRequest(std::vector<TUserInfoChecksum> users,
                                                          PendingSendMsg* SendMsg) {
  PendingSendMsg* msg = SendMsg;
  if (!msg) {
    auto entry = NewPendingSendMsg(UserChecksumRequest);
    entry->nRequestID = GetNextUniqueID();
    std::ranges::sort(users, TUserInfoChecksumUserIDComparer{});
    entry->pData = std::move(users);
    msg = &AddPending(std::move(entry));
  }
  if (!CanSendRequest()) {
    AppendLogChat("TTradingRoomProtocolDecoder.SendUserChecksumRequest: Delayed | {}", msg->ToString());
    return;
  }
  const auto* list = msg->Data<std::vector<TUserInfoChecksum>>();
  if (!SendFrameOrDrop("SendUserChecksumRequest", *msg, [&](TByteWriter& out) {
        if (list && list->size() > c_nMaxChecksumUsers) throw EWriteError("Too many users");
        WriteRequestHead(out, 21);
        out.Int64(msg->nRequestID);
        out.Word(static_cast<std::uint16_t>(list ? list->size() : 0));
        for (const auto& user : list ? *list : std::vector<TUserInfoChecksum>{}) {
          out.Word(c_nChecksumEntrySize);
          out.Int64(user.nUserID);
        }
      })) {
    return;
  }
  AppendLogChat("TTradingRoomProtocolDecoder.SendUserChecksumRequest: {}", msg->ToString());
}

void TTradingRoomProtocolDecoder::ProcessUserBasicInfo(TFrameReader& in) {
  const std::int64_t nRequestID = in.Int64();
  UserBasicInfoRec info;
  info.nUserID = in.Int64();
  info.bSelf = in.Boolean();
  info.strUsername = in.Text();
  info.strName = in.Text();
  info.nPhotoChecksum = in.UInt32();
  info.Language = in.Read<TLanguage>();
  info.nThumbnailChecksum = in.UInt32();
  if (in.BeforeEnd()) {
    info.verType = in.Byte();
    if (in.BeforeEnd()) info.strDescription = in.Text();
  }
  if (auto* daemon = g_ChatDaemon.load()) daemon->UserBasicInfo(info);
  if (auto* users = g_UserManager.load()) users->UserBasicInfo(info);
  RequestDone(nRequestID);
  if (info.bSelf) {
    if (m_nUserID != -1 && m_nUserID != info.nUserID) ResetTradingRoom(true);
    const auto own = std::ranges::find_if(m_lstPendingMessages, [&](const auto& msg) {
      if (msg->IsUserBasicInfo()) return msg->nID == info.nUserID;
      const auto* change = msg->MsgType == UserChangeInfo ? msg->template Data<UserExtendedInfoRec>() : nullptr;
      return change && change->nUserID == info.nUserID;
    });
    if (own != m_lstPendingMessages.end()) m_lstPendingMessages.erase(own);
    if (m_bUserReset) {
      ResendPendingMessages();
      UserRequest(TUserRequestType::urtExtendedInfo, nullptr, "", 0, info.nUserID);
      if (auto* daemon = g_ChatDaemon.load()) daemon->LoggedUserKnown(info.nUserID);
      m_bUserReset = false;
    }
    m_nUserID = info.nUserID;
  }
  if (nRequestID == -1) {
    AppendLogChat("TTradingRoomProtocolDecoder.ProcessUserBasicInfo: User: {} | Self: {}", info.nUserID,
                  BoolToStr(info.bSelf));
  }
  PumpUserBasicInfo();
}

// Held basic-information requests go, in order, as far as the limit lets them.
void TTradingRoomProtocolDecoder::PumpUserBasicInfo() {
  for (std::size_t i = 0; i < m_lstPendingMessages.size(); ++i) {
    auto& msg = *m_lstPendingMessages[i];
    if (!msg.IsUserBasicInfo() || msg.bSent) continue;
    const std::int64_t id = msg.nRequestID;
    UserRequest(msg.UserReq, &msg, msg.strName, 0, msg.nID);
    const auto* after = FindPendingMessage(id);
    if (!after || !after->bSent) break;
  }
}

void TTradingRoomProtocolDecoder::ProcessUserExtendedInfo(TFrameReader& in) {
  const std::int64_t nRequestID = in.Int64();
  UserExtendedInfoRec info;
  info.nUserID = in.Int64();
  info.strEmail = in.Text();
  info.strName = in.Text();
  info.strUsername = in.Text();
  info.nPhotoChecksum = in.UInt32();
  info.Language = in.Read<TLanguage>();
  info.bAllowNameSearch = in.Boolean();
  info.bAllowUserNameSearch = in.Boolean();
  info.bAllowEmailSearch = in.Boolean();
  info.nThumbnailChecksum = in.UInt32();
  if (in.BeforeEnd()) {
    info.nFileQuota = in.Int64();
    info.nFileQuotaUsage = in.Int64();
    info.nSingleFileQuota = in.Int64();
    if (in.BeforeEnd()) {
      info.verType = in.Byte();
      info.strDescription = in.Text();
    }
  }
  if (in.BeforeEnd()) info.bBan = in.Boolean();
  if (in.BeforeEnd()) info.nmcMentionConfig = in.Read<TNotifyMentionConfig>();
  const std::int64_t nUserID = info.nUserID;
  if (const auto window = UserManagerWindow(); window != NoWindow) {
    SafePostMessage(window, WM_USERMANAGER_USER_EXTENDED_INFO, std::move(info));
  }
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessUserBasicInfo: Request: {} | {}", nRequestID, nUserID);
  RequestDone(nRequestID);
}

void TTradingRoomProtocolDecoder::ProcessSearchResult(TFrameReader& in) {
  const bool bLast = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  if (!m_lstUserSearchResult) m_lstUserSearchResult.emplace();
  while (in.BeforeEnd()) {
    const std::size_t start = in.Position();
    const std::uint16_t size = in.Word();
    // A size that does not reach past its own field would never move the walk on.
    if (size < c_nEntrySizeField) throw EReadError(fmt::format("Search entry of {} bytes at {}", size, start));
    ChatSearchInfoRec hit;
    hit.strName = in.Text();
    const std::int64_t id = in.Int64();
    hit.bHasPhoto = in.Boolean();
    hit.ChannelType = in.Read<TChannelType>();
    if (hit.ChannelType != TChannelType::chtDirect) {
      hit.nMemberCount = in.Int64();
      hit.nChannelID = id;
    } else {
      hit.strUsername = in.Text();
      hit.nUserID = id;
    }
    // Nor may it end before what was read of it: the walk would read the same bytes again as further hits.
    if (start + size < in.Position()) throw EReadError(fmt::format("Search entry of {} bytes at {}", size, start));
    // The version comes only from servers that send it, inside the entry: a byte past it is the next hit's.
    if (in.BeforeEnd() && in.Position() < start + size) hit.verType = in.Byte();
    m_lstUserSearchResult->push_back(std::move(hit));
    in.Seek(start + size);
  }
  if (!bLast) return;
  auto hits = std::move(*m_lstUserSearchResult);
  m_lstUserSearchResult.reset();
  AppendLogChat("TTradingRoomProtocolDecoder.ProcessSearchResult: Request: {} | Results: {}", nRequestID, hits.size());
  const auto* entry = FindPendingMessage(nRequestID);
  std::string key = entry ? entry->strPath : std::string();
  if (auto* daemon = g_ChatDaemon.load()) daemon->UserSearchResult(std::move(hits), std::move(key));
  RequestDone(nRequestID);
}

void TTradingRoomProtocolDecoder::ProcessUserInfoChecksum(TFrameReader& in) {
  in.Byte();
  const std::int64_t nRequestID = in.Int64();
  const std::uint16_t count = in.Word();
  auto* entry = FindPendingMessage(nRequestID);
  auto* target = entry ? entry->Data<std::vector<TUserInfoChecksum>>() : nullptr;
  std::vector<TUserInfoChecksum> made;
  const bool bMadeHere = target == nullptr;
  if (bMadeHere) target = &made;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t start = in.Position();
    const std::uint16_t size = in.Word();
    TUserInfoChecksum user;
    user.nUserID = in.Int64();
    user.nChecksum = in.UInt32();
    if (start + size > in.Position()) in.Seek(start + size);
    const auto at = std::ranges::lower_bound(*target, user, TUserInfoChecksumUserIDComparer{});
    if (at != target->end() && at->nUserID == user.nUserID) {
      *at = user;
    } else {
      target->insert(at, user);
    }
    AppendLogConnection(fmt::format("TTradingRoomProtocolDecoder.ProcessUserInfoChecksum: User={} Checksum={}",
                                    user.nUserID, user.nChecksum),
                        BrivantoServiceType::nstInfo);
  }
  const bool bLast = in.Boolean();
  if (!bLast && !bMadeHere) return;
  auto list = std::move(*target);
  if (entry) entry->pData = std::monostate{};
  if (const auto window = UserManagerWindow(); window != NoWindow) {
    SafePostMessage(window, WM_USER_INFO_CHECKSUM, std::move(list));
  }
  RequestDone(nRequestID);
}

}  // namespace velmar

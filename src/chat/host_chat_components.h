// The host's chat components, which this library does not contain: it reaches them only through these process-wide
// references, which nothing inside the library assigns. Calls are made on the thread named at each operation: for all
// four interfaces below, the Info client thread. "Takes" means that the callee owns what it is passed; a record passed
// by reference is the caller's and valid only during the call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "chat/trading_room_data_types.h"
#include "platform/message.h"

namespace velmar {

class TChannelMessage;

// The chat daemon.
class IChatDaemon {
 public:
  // The thread that posted chat messages go to, or 0.
  virtual TThreadID ThreadID() = 0;
  // A message that the server refused for its link.
  virtual void MessageRemovedForLink(std::int64_t nPendingMsgID, std::int64_t nChannelID) = 0;
  virtual void UserBasicInfo(const UserBasicInfoRec& info) = 0;
  virtual void LoggedUserKnown(std::int64_t nUserID) = 0;
  virtual void ChannelList(std::vector<ChannelUpdateRec> channels, std::int64_t nUserID) = 0;
  virtual void PinnedList(PinnedChannelsListRec list) = 0;
  virtual void ChannelBasicInfo(const ChannelBasicInfoRec& info) = 0;
  // A message's file or thumbnail.
  virtual void MessageFileDownloaded(ChannelFileDownloadResultRec result) = 0;
  virtual void ChannelPhotoDownloaded(ChannelFileDownloadResultRec result) = 0;
  virtual void UserPhotoDownloaded(ChannelFileDownloadResultRec result) = 0;
  virtual void ChannelCreateResult(ChannelCreateResultRec result, TChatErrorType error) = 0;
  virtual void MemberStatus(const ChannelUserStatusRec& status) = 0;
  virtual void UserSearchResult(std::vector<ChatSearchInfoRec> hits, std::string strKey) = 0;
  virtual void SingleMessage(std::unique_ptr<TChannelMessage> message, std::int64_t nChannelID) = 0;
  // Only the Info processor calls it, when the login's bypass-retry flag turns on.
  virtual void BypassRetry() = 0;

 protected:
  ~IChatDaemon() = default;
};

// The chat channel manager.
class IChatChannelManager {
 public:
  // Its window, or none.
  virtual TWindowHandle WindowHandle() = 0;
  // A message of the channel was refused for its link.
  virtual void InvalidLink(std::int64_t nChannelID) = 0;
  virtual void UploadProgress(const ChannelFileUploadResultRec& progress) = 0;
  virtual void MemberSearchResult(std::vector<ChannelMemberSearchedRec> members, std::int64_t nChannelID) = 0;
  virtual void BigGroupReactionsDisabled() = 0;

 protected:
  ~IChatChannelManager() = default;
};

// The chat user manager.
class IChatUserManager {
 public:
  // Its window, or none.
  virtual TWindowHandle WindowHandle() = 0;
  // Whether the user had been banned before.
  virtual bool WasBanned() = 0;
  virtual bool Banned() = 0;
  virtual void UserBasicInfo(const UserBasicInfoRec& info) = 0;

 protected:
  ~IChatUserManager() = default;
};

// The call manager, which sets calls up with the signalling texts that the trading room carries.
class IChatStreamingManager {
 public:
  virtual void CallSignalReceived(const TStreamingInfoRec& signal) = 0;
  virtual void CallSignalFailed(const TStreamingInfoRec& signal) = 0;
  virtual void STUNServerList(const std::string& text) = 0;

 protected:
  ~IChatStreamingManager() = default;
};

inline std::atomic<IChatDaemon*> g_ChatDaemon = nullptr;
inline std::atomic<IChatChannelManager*> g_ChannelManager = nullptr;
inline std::atomic<IChatUserManager*> g_UserManager = nullptr;
inline std::atomic<IChatStreamingManager*> g_StreamingManager = nullptr;

// What the files thread read of a message's file for the channel manager (WM_CHANNELMANAGER_CHANNEL_UPDATE_ORDER).
struct TChannelUpdateOrder {
  std::int64_t nMsgID = 0;
  std::int64_t nChannelID = 0;
  std::shared_ptr<const nlohmann::json> Value;  // the parsed file
};

}  // namespace velmar

// An Info client on a real TLS connection to a server that the test plays, with the clock standing still.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <thread>

#include "chat/channel_message.h"
#include "chat/channel_message_history.h"
#include "chat/host_chat_components.h"
#include "core/mailboxes.h"
#include "hub/info/info_client.h"
#include "info/notification_message_history.h"
#include "net/ping_manager.h"
#include "net/server_list.h"
#include "platform/files.h"
#include "sandbox/authority.h"
#include "sandbox/host_setup.h"
#include "sandbox/scripted_server.h"
#include "support/info_session_frames.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/recording_hub.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {

using sandbox::Frame;
using sandbox::TFields;

// A window on the test's thread that keeps what is posted to it.
class TStandInWindow : public TRecordingWindow {
 public:
  // The next message of that number; those before it are dropped.
  TMessage Await(TMessageID id) {
    auto& messages = Messages();
    const auto find = [&] { return std::ranges::find(messages, id, &TMessage::ID); };
    if (!PumpUntil([&] { return find() != messages.end(); }))
      throw Exception("Not posted: " + GetWindowMessageName(id));
    const auto found = find();
    auto message = std::move(*found);
    messages.erase(messages.begin(), found + 1);
    return message;
  }
};

// A window that stands in a manager's mailbox.
class TStandIn : public TRecordingWindow {
 public:
  explicit TStandIn(TWindowMailbox& mailbox) : m_Mailbox(mailbox) { m_Mailbox = Handle(); }
  ~TStandIn() { m_Mailbox = NoWindow; }

  // The next message of that number; those before it are dropped.
  TMessage Await(TMessageID id) {
    auto& messages = Messages();
    const auto find = [&] { return std::ranges::find(messages, id, &TMessage::ID); };
    if (!PumpUntil([&] { return find() != messages.end(); }))
      throw Exception("Not posted: " + GetWindowMessageName(id));
    const auto found = find();
    auto message = std::move(*found);
    messages.erase(messages.begin(), found + 1);
    return message;
  }

 private:
  TWindowMailbox& m_Mailbox;
};

// The notification centre's listener for as long as it lives. The Info client thread calls it; the test reads copies.
class TFakeNotificationListener final : public INotificationCenterNotifiable {
 public:
  struct TLoadedHistory {
    NotificationChannelIdentifier channel;
    std::vector<NotificationMessageRec> messages;
  };

  TFakeNotificationListener() { g_NotificationCenterListener = this; }
  ~TFakeNotificationListener() { g_NotificationCenterListener = nullptr; }

  void OnInvalidChannel(const NotificationChannelIdentifier& channel) override {
    Record([&] { m_lstInvalidChannels.push_back(channel); });
  }
  void OnNewMessage(const NotificationChannelIdentifier&, const NotificationMessageRec& message) override {
    Record([&] { m_lstNewMessages.push_back(message); });
  }
  void OnMessageChanged(const NotificationChannelIdentifier&, const NotificationMessageRec& message) override {
    Record([&] { m_lstChangedMessages.push_back(message); });
  }
  void OnChannelList(std::uint16_t, std::vector<std::int64_t> channels, std::int64_t) override {
    Record([&] { m_lstChannelLists.push_back(std::move(channels)); });
  }
  void OnChannelBasicInfo(const NotificationChannelBasicInfoRec&) override {}
  void OnChannelCreateResult(const ChannelCreateResultRec&) override {}
  void OnHistoryLoaded(std::unique_ptr<TNotificationMessageHistory> history) override {
    TLoadedHistory loaded{history->Channel(), {}};
    for (std::int32_t i = 0; i < history->Count(); ++i) loaded.messages.push_back(*history->GetItem(i));
    Record([&] { m_lstHistories.push_back(std::move(loaded)); });
  }
  void OnFileDownloaded(NotificationFileDownloadResultRec result) override {
    Record([&] { m_lstFiles.push_back(std::move(result)); });
  }

  // Copies, taken once `count` of them have arrived; throws when they do not.
  std::vector<NotificationChannelIdentifier> InvalidChannels(std::size_t count) {
    return Await(m_lstInvalidChannels, count);
  }
  std::vector<NotificationMessageRec> NewMessages(std::size_t count) { return Await(m_lstNewMessages, count); }
  std::vector<NotificationMessageRec> ChangedMessages(std::size_t count) { return Await(m_lstChangedMessages, count); }
  std::vector<std::vector<std::int64_t>> ChannelLists(std::size_t count) { return Await(m_lstChannelLists, count); }
  std::vector<TLoadedHistory> Histories(std::size_t count) { return Await(m_lstHistories, count); }
  std::vector<NotificationFileDownloadResultRec> Files(std::size_t count) { return Await(m_lstFiles, count); }

 private:
  template <class Body>
  void Record(Body&& body) {
    const std::lock_guard lock(m_Lock);
    body();
  }

  // Lets the client thread record while the test waits.
  bool WaitUntilLocked(const std::function<bool()>& condition) {
    m_Lock.unlock();
    const bool met = WaitUntil([&] {
      const std::lock_guard lock(m_Lock);
      return condition();
    });
    m_Lock.lock();
    return met;
  }

  template <class T>
  std::vector<T> Await(const std::vector<T>& list, std::size_t count) {
    const std::lock_guard lock(m_Lock);
    if (!WaitUntilLocked([&] { return list.size() >= count; })) {
      throw Exception(fmt::format("{} of {} notifications", list.size(), count));
    }
    return list;
  }

  std::mutex m_Lock;
  std::vector<NotificationChannelIdentifier> m_lstInvalidChannels;
  std::vector<NotificationMessageRec> m_lstNewMessages;
  std::vector<NotificationMessageRec> m_lstChangedMessages;
  std::vector<std::vector<std::int64_t>> m_lstChannelLists;
  std::vector<TLoadedHistory> m_lstHistories;
  std::vector<NotificationFileDownloadResultRec> m_lstFiles;
};

// The four chat components of the host for as long as they live. The Info client thread calls them; the test reads
// copies. The daemon's thread and the managers' windows record what is posted to them.
class TFakeChat final : public IChatDaemon, public IChatStreamingManager {
 public:
  struct TCalls;

  // A manager with a window on the test's thread.
  class TChannelManager final : public IChatChannelManager {
   public:
    explicit TChannelManager(TFakeChat& chat) : m_Chat(chat) {}
    TWindowHandle WindowHandle() override {
      m_Chat.Record([](TCalls& calls) { calls.lstWindowAskers.push_back(GetCurrentThreadID()); });
      return Window.Handle();
    }
    void InvalidLink(std::int64_t) override {}
    void UploadProgress(const ChannelFileUploadResultRec& progress) override { m_Chat.Upload(progress); }
    void MemberSearchResult(std::vector<ChannelMemberSearchedRec>, std::int64_t) override {}
    void BigGroupReactionsDisabled() override {}

    TStandInWindow Window;

   private:
    TFakeChat& m_Chat;
  };

  class TUserManager final : public IChatUserManager {
   public:
    TWindowHandle WindowHandle() override { return Window.Handle(); }
    bool WasBanned() override { return bWasBanned; }
    bool Banned() override { return false; }
    void UserBasicInfo(const UserBasicInfoRec&) override {}

    TStandInWindow Window;
    std::atomic<bool> bWasBanned = false;  // what it answers when asked whether the user had been banned
  };

  // What reached the components, in order, as texts.
  struct TCalls {
    std::vector<ChannelFileDownloadResultRec> lstDownloads;
    std::vector<TStreamingInfoRec> lstSignals;
    std::vector<std::string> lstSTUN;
    std::vector<UserBasicInfoRec> lstUsers;
    std::vector<std::vector<ChatSearchInfoRec>> lstSearches;
    std::vector<ChannelFileUploadResultRec> lstUploads;
    std::vector<ChannelBasicInfoRec> lstChannels;
    std::vector<std::vector<ChannelUpdateRec>> lstChannelLists;
    std::vector<std::string> lstSearchKeys;
    std::vector<ChannelCreateResultRec> lstCreated;
    std::vector<ChannelUserStatusRec> lstStatus;
    std::vector<TMessage> lstDaemonMessages;  // posted to the daemon's thread
    std::vector<TThreadID> lstWindowAskers;   // the threads that asked the channel manager for its window
  };

  TFakeChat() {
    g_ChatDaemon = this;
    g_ChannelManager = &m_Channels;
    g_UserManager = &m_Users;
    g_StreamingManager = this;
  }
  ~TFakeChat() {
    g_ChatDaemon = nullptr;
    g_ChannelManager = nullptr;
    g_UserManager = nullptr;
    g_StreamingManager = nullptr;
  }

  TThreadID ThreadID() override { return m_Daemon.ThreadID(); }
  void MessageRemovedForLink(std::int64_t, std::int64_t) override {}
  void UserBasicInfo(const UserBasicInfoRec& info) override {
    Record([&](TCalls& calls) { calls.lstUsers.push_back(info); });
  }
  void LoggedUserKnown(std::int64_t) override {}
  void ChannelList(std::vector<ChannelUpdateRec> channels, std::int64_t) override {
    Record([&](TCalls& calls) { calls.lstChannelLists.push_back(std::move(channels)); });
  }
  void PinnedList(PinnedChannelsListRec) override {}
  void ChannelBasicInfo(const ChannelBasicInfoRec& info) override {
    Record([&](TCalls& calls) { calls.lstChannels.push_back(info); });
  }
  void MessageFileDownloaded(ChannelFileDownloadResultRec result) override { Download(std::move(result)); }
  void ChannelPhotoDownloaded(ChannelFileDownloadResultRec result) override { Download(std::move(result)); }
  void UserPhotoDownloaded(ChannelFileDownloadResultRec result) override { Download(std::move(result)); }
  void ChannelCreateResult(ChannelCreateResultRec result, TChatErrorType) override {
    Record([&](TCalls& calls) { calls.lstCreated.push_back(std::move(result)); });
  }
  void MemberStatus(const ChannelUserStatusRec& status) override {
    Record([&](TCalls& calls) { calls.lstStatus.push_back(status); });
  }
  void UserSearchResult(std::vector<ChatSearchInfoRec> hits, std::string strKey) override {
    Record([&](TCalls& calls) {
      calls.lstSearches.push_back(std::move(hits));
      calls.lstSearchKeys.push_back(std::move(strKey));
    });
  }
  void SingleMessage(std::unique_ptr<TChannelMessage>, std::int64_t) override {}
  void BypassRetry() override {}

  void CallSignalReceived(const TStreamingInfoRec& signal) override {
    Record([&](TCalls& calls) { calls.lstSignals.push_back(signal); });
  }
  void CallSignalFailed(const TStreamingInfoRec&) override {}
  void STUNServerList(const std::string& text) override {
    Record([&](TCalls& calls) { calls.lstSTUN.push_back(text); });
  }

  // Waits until `ready` holds of what was recorded, then runs `read` on it; throws when it never holds.
  template <class Ready, class Read>
  auto Await(Ready&& ready, Read&& read) {
    if (!WaitUntil([&] {
          const std::lock_guard lock(m_Lock);
          return ready(m_Calls);
        })) {
      throw Exception("The chat components did not get what was awaited");
    }
    const std::lock_guard lock(m_Lock);
    return read(m_Calls);
  }

  // The messages of that number that reached the daemon's thread, once there are `count` of them.
  std::vector<TMessage> DaemonMessages(TMessageID id, std::size_t count) {
    return Await(
        [&](TCalls& calls) {
          return std::ranges::count(calls.lstDaemonMessages, id, &TMessage::ID) >= static_cast<std::ptrdiff_t>(count);
        },
        [&](TCalls& calls) {
          std::vector<TMessage> found;
          for (auto& message : calls.lstDaemonMessages) {
            if (message.ID() == id) found.push_back(std::move(message));
          }
          std::erase_if(calls.lstDaemonMessages, [&](const TMessage& message) { return message.ID() == id; });
          return found;
        });
  }

 private:
  template <class Body>
  void Record(Body&& body) {
    const std::lock_guard lock(m_Lock);
    body(m_Calls);
  }
  void Upload(const ChannelFileUploadResultRec& progress) {
    Record([&](TCalls& calls) { calls.lstUploads.push_back(progress); });
  }
  void Download(ChannelFileDownloadResultRec result) {
    Record([&](TCalls& calls) { calls.lstDownloads.push_back(std::move(result)); });
  }

  std::mutex m_Lock;
  TCalls m_Calls;

 public:
  TChannelManager m_Channels{*this};
  TUserManager m_Users;

 private:
  TLoopThread m_Daemon{[this](TMessage& message) {
    Record([&](TCalls& calls) { calls.lstDaemonMessages.push_back(std::move(message)); });
  }};
};

class TInfoFixture : public testing::Test {
 protected:
  TInfoFixture() {
    ReplaceFile(m_Folder.Path("authority.pem"), m_Authority.Certificate());
    m_Folder.WriteConfig("servers/VELMARSERVERINFO.txt",
                         sandbox::ServerListLine(sandbox::TServiceCode::scInfo, m_Server.Port()));
    m_Client.emplace(m_Hub.Handle(), m_Ping, TConnectionMode::cmDefault);
  }
  ~TInfoFixture() override {
    m_Client.reset();
    TServerListManager::Finalize();
    ResetSafePosting();
  }

  static TLoginRec Ana() {
    return {.LoginType = TLoginType::nltEmail,
            .strLogin = TEncryptedString("ana@x.com"),
            .HashedPassword = TEncryptedString("DIGEST"),
            .PlainTextPassword = TEncryptedString("abc")};
  }

  // The server's end of the connection, on which the login is the next frame.
  sandbox::TScriptedPeer Connect(const TLoginRec& login = Ana()) {
    m_Client->Start();
    m_Client->Login(login);
    auto peer = m_Server.Accept();
    peer.Ignore({0});
    return peer;
  }

  // The same, logged in and past the requests that follow a login.
  sandbox::TScriptedPeer LogIn() {
    auto peer = Connect();
    peer.ExpectId(13);
    peer.Send(info::InfoAcceptedLogin{}.Bytes());
    peer.SkipTo(32);
    return peer;
  }

  // Returns once the client has handled all that it was sent, and fails if it had anything to say.
  void ExpectSilence(sandbox::TScriptedPeer& peer) {
    const int count = m_Log.Count("ProcessAckReply");
    peer.Send(info::FromServer(info::TInfoFromServer::AckReply));
    ASSERT_TRUE(m_Log.WaitFor("ProcessAckReply", count + 1));
    m_Client->ChangeLanguage(TVelmarLanguage::ES_ES);
    peer.Expect(sandbox::FromHex("02 18 09 00 02 13 02 00 03"));
  }

  TTempDataFolder m_Folder;
  TScopedEnvironment m_Trust{"SSL_CERT_FILE", m_Folder.Path("authority.pem")};
  TLogCapture m_Log;
  TTestClock m_Clock;
  sandbox::TAuthority m_Authority;
  sandbox::TScriptedServer m_Server{sandbox::LengthPrefixed, m_Authority.Issue()};
  TRecordingHub m_HubCalls;
  TStandIn m_Hub{g_DataFeedManagerHandle};
  TStandIn m_LoginManager{g_LoginManagerHandle};
  TPingManager m_Ping;
  std::optional<TInfoClient> m_Client;
};

}  // namespace velmar::test

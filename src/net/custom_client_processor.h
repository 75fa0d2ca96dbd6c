// What the protocols of all server connections share: cutting the stream into frames, the heartbeat, the login flags
// and the send path. A client owns one and uses it on its own thread; only Logged and the hard logout serve others.
//
// A frame is STX, a message id, a length and payload in the protocol's own layout, and ETX.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/build_profile.h"
#include "core/time_markers.h"
#include "core/timer.h"
#include "model/session/connection_types.h"
#include "model/session/login_rec.h"
#include "model/session/login_types.h"
#include "model/session/password_requests.h"
#include "net/connection_log.h"
#include "net/message_statistics.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace velmar {

class TCustomClient;
class TExchangeManager;
class TSocketThread;
class TSubscriberCollectionLogger;

inline constexpr std::uint8_t STX = 0x02;
inline constexpr std::uint8_t ETX = 0x03;
inline constexpr std::size_t c_nMaxFrameSize = 8192;

// Ids that no protocol uses: a proxy's HTTP reply in the stream, and bytes that are no frame.
inline constexpr std::uint8_t MsgHTTPHeader = 240;
inline constexpr std::uint8_t MsgInvalid = 250;

class TCustomClientProcessor {
 public:
  TCustomClientProcessor(TCustomClient& parent, BrivantoServiceType service);
  virtual ~TCustomClientProcessor();

  // The protocol. An override of one that has a body here also calls it.

  // The whole length of the frame that starts at `data`, of which only the first four bytes are sure to have arrived.
  // Below 1 for an id that the protocol does not have.
  virtual std::int32_t GetMessageSize(TByteSpan data, std::uint8_t id) = 0;
  // Handles one frame, STX to ETX, which is valid only during the call, and returns the nanoseconds spent. Ids that
  // the protocol does not handle go to this one. An exception closes the connection.
  virtual std::int64_t ProcessMessage(TByteSpan frame, std::uint8_t id);
  // `status` is only for the log.
  virtual void SendImAlive(const std::string& status, TDateTime now) = 0;
  virtual void DoLogIn(std::string_view sender) = 0;
  virtual std::string GetMessageName(std::uint8_t id) const;
  // The transport is ready.
  virtual void Connected();
  virtual void Disconnect();
  virtual void StartLogin(std::string_view sender);
  // The first and the last call on the client thread.
  virtual void ExecuteCreate();
  virtual void ExecuteDestroy();
  virtual void SendAckRequest() = 0;
  virtual void SendCloseReason(TCloseReasonType reason, const std::string& text);
  // A hard login takes the session over from wherever else the user is logged in.
  virtual void DoHardLogin();
  virtual void SetHardLogin();
  // These two throw ENotSupportedException.
  virtual void SendChangePassword(TChangePasswordRequest& request);
  virtual void SendRecoverPassword(TRecoverPasswordRequest& request);

  // Receiving and sending.

  // Dispatches the whole frames and keeps the rest for the next call. `now` is a reading of the clock taken at once
  // before, which the first frame takes as its own (0: read it here). Gives the reading at the end of the last frame's
  // handling, or one taken after the walk where none ended it.
  std::int64_t ProcessBuffer(TByteSpan data, std::int64_t now = 0);
  // Queues a copy of the frame. False when it was dropped because the socket is not connected.
  bool SendMessageToServer(TByteSpan frame);
  bool IsSocketConnected() const;  // with its transport ready
  bool CanSendMessage() const { return IsSocketConnected() && m_bLogged; }

  // The login.

  TLoginRec& Login() { return m_LoginRec; }
  const TLoginRec& Login() const { return m_LoginRec; }
  void SetLoginRec(const TLoginRec& login);
  std::string GetLoginLogText() const { return m_LoginRec.ToString(); }
  TLoginResultState FillLoginResultState(TLoginResultCode result) const;

  bool Logged() const { return m_bLogged; }
  bool Logging() const { return m_bLogging; }
  bool QuasiLogged() const { return m_bQuasiLogged; }
  bool WasLogged() const { return m_bWasLogged; }
  bool HardLogin() const { return m_bHardLogin; }
  // While it lasts the client neither logs in nor reconnects.
  bool HardLogout() const { return m_bHardLogout; }
  bool HasNewToken() const { return m_bHasNewToken; }
  void ClearLogging() { m_bLogging = false; }
  void SetHasNewToken(bool value) { m_bHasNewToken = value; }
  // Changes the flag alone; SetHardLogout also reports the new state.
  void MarkHardLogout(bool value) { m_bHardLogout = value; }
  void SetHardLogout(std::string_view sender);

  // For a protocol whose login is a concern of its own: the flags as its steps set them, each alone.
  void SetLogged(bool value) { m_bLogged = value; }
  void SetQuasiLogged(bool value) { m_bQuasiLogged = value; }
  void SetWasLogged(bool value) { m_bWasLogged = value; }
  void MarkLogging() { m_bLogging = true; }
  void ClearHardLogin() { m_bHardLogin = false; }
  void SetLastLoginResult(TLoginResultCode result) { m_actLastLoginResult = result; }
  std::int32_t WrongTokenAttempts() const { return m_nWrongTokenAttempts; }
  void ResetWrongTokenAttempts() { m_nWrongTokenAttempts = 0; }
  // The server refused the token: the login is tried again with one that came meanwhile, or a new one is asked
  // for, until the attempts run out.
  void HandleLoginResultWrongToken();

  // Null when none waits.
  TCustomPasswordRequest* WaitingPasswordRequest() const { return m_WaitingPasswordRequest.get(); }
  void SetWaitingPasswordRequest(std::unique_ptr<TCustomPasswordRequest> request);

  // The connection.

  TCustomClient& Parent() const { return m_Parent; }
  BrivantoServiceType GetServiceType() const { return m_nstService; }
  std::uint8_t GetClientIndex() const;
  // Null before the client thread has started and after it has ended.
  TSocketThread* SocketThread() const;
  // What this server has said about its exchanges.
  TExchangeManager& ExchangeManager() const { return *m_ExchangeManager; }
  // GetNanoTickCount, read once a frame: while the frames that arrived together are handled, the reading of the one in
  // hand, which all that its handling does takes for its moment; while a request of the client's own thread is handled
  // (TMessageMoment), the reading at its start; otherwise a new reading.
  std::int64_t ClockReading() const {
    if (m_bWalking) return m_nFrameTime;
    return m_nMessageTime != 0 ? m_nMessageTime : GetNanoTickCount();
  }
  // For its lifetime, on the client thread, ClockReading outside frames is `now`, the reading that the thread took at
  // the start of the message in hand: a request's wait for its answer, its line and its frame's send take it.
  class TMessageMoment {
   public:
    TMessageMoment(TCustomClientProcessor& processor, std::int64_t now)
        : m_Processor(processor), m_nOuter(std::exchange(processor.m_nMessageTime, now)) {}
    ~TMessageMoment() { m_Processor.m_nMessageTime = m_nOuter; }
    TMessageMoment(const TMessageMoment&) = delete;
    TMessageMoment& operator=(const TMessageMoment&) = delete;

   private:
    TCustomClientProcessor& m_Processor;
    const std::int64_t m_nOuter;
  };
  // The server's time at ClockReading.
  TDateTime GetServerDateTime() const;
  // The same in milliseconds, as DateTimeToMilliseconds gives them.
  std::int64_t GetServerMilliseconds() const;
  // The server's time in milliseconds when the frame in hand arrived.
  std::int64_t GetServerMillisecondsAtFrame() const {
    return m_stmLastServerTime.ProjectToMilliseconds(m_nFrameTime / NanosPerMilli);
  }
  std::int32_t LastDecodedMsg() const { return m_nLastDecodedMsg; }
  static TLibraryVersion GetClientVersionBytes();

  const TConnectionLog& Log() const { return m_Log; }
  // " Connected=True Logged=False"
  std::string GetStatusText() const;
  // For lines that could flood the log: true 999 times per connection, then every hundredth time.
  bool AllowFloodLog();
  std::int64_t FloodLogCount() const { return m_nFloodLogControl; }

 protected:
  // GetNanoTickCount when the frame in hand arrived, so that its handler need not read the clock again.
  std::int64_t FrameTime() const { return m_nFrameTime; }
  // Whether the frame in hand is one of those that arrived together, which are handled one after the other and then
  // followed by a call of FramesHandled, whether or not one of them failed.
  bool HandlingReceivedFrames() const { return m_bWalking; }
  virtual void FramesHandled() {}

  // For the protocol's handlers.
  void HandleErrorRSAExchange();
  void ClearEncryptionKeys();
  void ProcessAckReply();
  // Call it for the server's ImAlive. Gives the traffic since the last call, for a line of the log to keep.
  TTrafficReport GetMessageStatistics();
  // For a protocol that keeps its heartbeat off until the connection is up.
  void StopImAliveTimer() { m_TimerImAlive.SetEnabled(false); }

  TCustomClient& m_Parent;
  const BrivantoServiceType m_nstService;
  const TConnectionLog m_Log;

  std::int32_t m_nSendAliveInterval = 10'000;  // milliseconds; change it in the constructor
  std::int64_t m_nLastAliveProcessed = 0;      // GetNanoTickCount of the server's last ImAlive
  std::int32_t m_nLogNMessages = 0;            // how many of the next messages the protocol is to log
  TServerTimeMarker m_stmLastServerTime = TServerTimeMarker::Default();
  TDateTime m_dtLastAckReceived = 0;
  bool m_bBufferError = false;  // nothing more is dispatched until the next connection
  std::size_t m_nBufSize = 0;   // the bytes in the receive buffer

  TLoginRec m_LoginRec;
  std::unique_ptr<TCustomPasswordRequest> m_WaitingPasswordRequest;
  std::atomic<bool> m_bLogged = false;
  std::atomic<bool> m_bHardLogout = false;
  bool m_bLogging = false;
  bool m_bWasLogged = false;
  bool m_bHardLogin = false;
  bool m_bQuasiLogged = false;
  TLoginResultCode m_actLastLoginResult = TLoginResultCode::actNone;

  std::int32_t m_nWrongTokenAttempts = 0;
  bool m_bHasNewToken = false;
  bool m_bHasNewEncryptedKey = false;

  TBytes m_ClientPublicKey;
  TBytes m_ClientPrivateKey;
  TKeyExchangeMode m_RSAAlgorithm = TKeyExchangeMode::ClientNoneServerNone;
  std::string m_strServerPublicKey;
  bool m_bEncryptExchangeSuccess = false;
  std::int32_t m_nEncryptExchangeAttempts = 0;

 private:
  // A size of 0 means that more bytes are needed; with MsgInvalid, the size is what to skip.
  struct TFrameVerdict {
    std::uint8_t nID = MsgInvalid;
    std::size_t nSize = 0;
  };

  // In line where the frames are walked (custom_client_processor_frames.cpp): a whole frame, with its ETX where its
  // length puts it, is found there, and anything else goes on to the checks of VerifyFrame and VerifyOther.
  inline TFrameVerdict VerifyBuffer(TByteSpan data);
  TFrameVerdict VerifyFrame(TByteSpan data, std::uint8_t id, std::int32_t length);
  TFrameVerdict VerifyOther(TByteSpan data);
  TFrameVerdict VerifyHTTPHeader(TByteSpan data) const;
  TFrameVerdict Discard(TByteSpan data, std::uint8_t id) const;
  // `now` as for DispatchFrame, the walk's first frame's and then the end of its last one's handling.
  std::size_t WalkBuffer(std::int64_t& now);
  std::size_t WalkFrames(std::int64_t& now);
  // `now` is the clock's reading for the frame, 0 to read it; it comes back as the end of the frame's handling, which
  // the next frame of the same walk takes as its own.
  void DispatchFrame(TByteSpan frame, std::uint8_t id, std::int64_t& now);
  void ProcessHTTPHeader(TByteSpan header);
  void HandleCorruptBuffer(std::size_t position);
  void HandleBufferError(TCloseReasonType reason);

  // A frame sent puts the next ImAlive off by the whole interval.
  void PutOffImAlive(std::int64_t now);
  // The timer's event: an ImAlive, unless a frame went out within the interval.
  void OnImAliveTimerProc();
  // Sends it and starts the interval over.
  void SendImAliveNow();
  void OnImAliveTimer();
  void VerifyLastAliveSent(std::int64_t now);

  std::array<std::uint8_t, c_nMaxFrameSize> m_arBuffer{};
  std::int32_t m_nLastDecodedMsg = -1;
  std::size_t m_nLastDecodedMsgSize = 0;
  std::int64_t m_nFrameTime = 0;
  bool m_bWalking = false;
  std::int64_t m_nMessageTime = 0;  // 0 outside a TMessageMoment

  TVelmarTimer m_TimerImAlive;
  std::int64_t m_nImAliveDue = 0;  // GetNanoTickCount at which an ImAlive is due unless a frame goes out before
  std::int64_t m_nAliveSent = GetNanoTickCount();  // when the last ImAlive went
  std::int64_t m_nFloodLogControl = 0;
  TReceiveStatistics m_Received;
  TSendStatistics m_Sent;

  std::unique_ptr<TSubscriberCollectionLogger> m_sclLogger;
  std::unique_ptr<TExchangeManager> m_ExchangeManager;
};

}  // namespace velmar

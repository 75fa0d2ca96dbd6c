// The protocol of the routing connection: frames in, the life of a connection and the way of every request to the
// wire. The login, the order requests, the watch over unanswered requests, the exchanges' time zones, the history
// downloads, the Dumbar, wallet, simulator, account-linking and other account requests are concerns of their own
// that it owns. The Krovan client owns it and uses it on its own thread;
// only the window handles and CanSendMessage serve other threads.
#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <string_view>

#include "core/translator.h"
#include "model/routing/broker_records.h"
#include "net/custom_client_processor.h"
#include "routing/protocol/krovan_account_linking.h"
#include "routing/protocol/krovan_account_requests.h"
#include "routing/protocol/krovan_decoder.h"
#include "routing/protocol/krovan_dumbar_requests.h"
#include "routing/protocol/krovan_exchange_time_zones.h"
#include "routing/protocol/krovan_history_downloads.h"
#include "routing/protocol/krovan_login.h"
#include "routing/protocol/krovan_order_entry.h"
#include "routing/protocol/krovan_pending_requests.h"
#include "routing/protocol/krovan_simulator_requests.h"
#include "routing/protocol/krovan_wallet_requests.h"
#include "routing/subprotocols/back_office_decoder.h"
#include "routing/subprotocols/tesouro_decoder.h"
#include "routing/subprotocols/wallet_decoder.h"

namespace velmar {

// The keys are those of resources/translations/KrovanClientProcessorU.txt.
const std::string& KrovanText(std::string_view key);
// The texts of a request sent, on every order's way: each thread keeps its own until the language changes.
TKeptText& OrderSentText();
TKeptText& ModificationSentText();
TKeptText& CancelSentText();

// What became of a request.
struct TSendOutcome {
  // mrcUnknown when the encoder wrote nothing.
  TMessageResultCode ResultCode = TMessageResultCode::mrcUnknown;
  std::string strText;  // why it was not sent

  bool IsSent() const { return ResultCode == TMessageResultCode::mrcSentToKrovanProxy; }
};

class TKrovanClientProcessor final : public TCustomClientProcessor {
 public:
  explicit TKrovanClientProcessor(TCustomClient& parent);

  std::int32_t GetMessageSize(TByteSpan data, std::uint8_t id) override;
  std::int64_t ProcessMessage(TByteSpan frame, std::uint8_t id) override;
  std::string GetMessageName(std::uint8_t id) const override;
  void Connected() override;
  void Disconnect() override;
  void ExecuteDestroy() override;
  void StartLogin(std::string_view sender) override { DoLogIn(sender); }
  void DoLogIn(std::string_view sender) override { m_Login.DoLogIn(sender); }
  void SendImAlive(const std::string& status, TDateTime now) override;
  void SendAckRequest() override;
  void SendCloseReason(TCloseReasonType reason, const std::string& text) override;
  // Puts the downloads in flight back in their queues, and closes the connection.
  void Reconnect();
  // What a new login starts from: the requests of the last connection forgotten.
  void ClearData();
  // What a login asks for once the server has accepted it.
  void RequestAfterReconnect();

  // The protocol of the routing connection's own messages. Client thread only.
  TKrovanProtocolDecoder& KrovanDecoder() { return m_KrovanDecoder; }
  // Orders and strategies on their way to the server. Client thread only.
  TKrovanOrderEntry& OrderEntry() { return m_OrderEntry; }
  // The requests that wait for an answer; when 60 s pass with some pending and none sent or answered, the connection
  // is given up. Client thread only.
  TKrovanPendingRequests& Pending() { return m_Pending; }
  // The offsets of the exchanges' time zones. Client thread only.
  TKrovanExchangeTimeZones& TimeZones() { return m_TimeZones; }
  // The wallet, copy-trade and Sarvell protocols. Client thread only.
  TWalletProtocolDecoder& WalletDecoder() { return m_WalletDecoder; }
  // The wallet and copy-trade requests. Client thread only.
  TKrovanWalletRequests& WalletRequests() { return m_WalletRequests; }
  // Algorithmic tasks, care orders and their histories. Client thread only.
  TKrovanDumbarRequests& Dumbar() { return m_Dumbar; }
  // The login, its answer and the server's order to end the session. Client thread only.
  TKrovanLogin& KrovanLogin() { return m_Login; }
  // Linking outside accounts by API key. Client thread only.
  TKrovanAccountLinking& AccountLinking() { return m_AccountLinking; }
  // The queues of order and trade history downloads, and the order checksum awaited. Client thread only.
  TKrovanHistoryDownloads& HistoryDownloads() { return m_HistoryDownloads; }
  // The requests about simulator accounts and their unanswered ids. Client thread only.
  TKrovanSimulatorRequests& Simulator() { return m_Simulator; }
  // The other requests about accounts that do more than send their frame. Client thread only.
  TKrovanAccountRequests& AccountRequests() { return m_AccountRequests; }

  // NoWindow until that manager exists.
  TWindowHandle RoutingManagerHandle();
  TWindowHandle AlgoritmosManagerHandle();
  TWindowHandle WalletManagerHandle();

  // The one way of a request to the wire. When logged in, `encode(buffer, args...)` builds the frame and returns its
  // length, or 0 for none. Its exception passes through.
  template <std::size_t BufferSize = c_nMaxRequestSize>
  TSendOutcome SendRequest(auto encode, auto&&... args) {
    if (!CanSendMessage()) return NotSent(CannotSendText());
    std::array<std::uint8_t, BufferSize> buffer;
    return SendFrame(TByteSpan(buffer).first(encode(TFrameBuffer(buffer), args...)));
  }

  // Why a request cannot go out now.
  const std::string& CannotSendText() const;
  // Records a sent request as pending, for the watch over unanswered requests; gives whether it was sent.
  bool Track(const TSendOutcome& outcome, std::int32_t nBrokerID, std::int64_t nMessageID);
  // The same for an action on an order or on a wallet's position, which is then logged under the operation with
  // what became of it.
  void TrackAction(std::string_view operation, const TSendOutcome& outcome, const KrovanActionRec& action);
  // A report request that could not go out.
  void LogReportFailure(std::string_view operation) const;

  // The same for a request whose sender waits to hear of it: an exception is reported and becomes the outcome.
  template <std::size_t BufferSize = c_nMaxRequestSize>
  TSendOutcome TrySendRequest(auto encode, auto&&... args) {
    try {
      return SendRequest<BufferSize>(encode, args...);
    } catch (const std::exception& error) {
      return EncodingFailed(error);
    }
  }

 private:
  // krovan_processor.cpp: frames in, and the life of a connection.
  bool RouteFrame(TByteSpan frame, std::uint8_t id);
  void ProcessServiceState(TByteSpan frame);
  void ProcessImAlive(TByteSpan frame);
  bool SendTime(std::uint8_t id, TDateTime time);

  // The way of a request to the wire.
  static TSendOutcome NotSent(std::string text);
  TSendOutcome SendFrame(TByteSpan frame);
  TSendOutcome EncodingFailed(const std::exception& error) const;

  TKrovanLogin m_Login{*this};
  TKrovanProtocolDecoder m_KrovanDecoder{*this};
  TBackOfficeProtocolDecoder m_BackOfficeDecoder{*this};
  TTesouroProtocolDecoder m_TesouroDecoder{*this};
  TKrovanDumbarRequests m_Dumbar{*this};
  TKrovanAccountLinking m_AccountLinking{*this};
  TWalletProtocolDecoder m_WalletDecoder{this};
  TKrovanWalletRequests m_WalletRequests{*this};
  std::atomic<TWindowHandle> m_RoutingManagerHandle = NoWindow;
  std::atomic<TWindowHandle> m_AlgoritmosManagerHandle = NoWindow;
  std::atomic<TWindowHandle> m_WalletManagerHandle = NoWindow;
  std::int64_t m_nLastHistogramLog = 0;  // GetNanoTickCount

  TKrovanPendingRequests m_Pending{*this};
  TKrovanOrderEntry m_OrderEntry{*this};

  TKrovanHistoryDownloads m_HistoryDownloads{*this};
  bool m_bOnReconect = false;

  TKrovanExchangeTimeZones m_TimeZones;
  TKrovanSimulatorRequests m_Simulator{*this};
  TKrovanAccountRequests m_AccountRequests{*this};
};

}  // namespace velmar

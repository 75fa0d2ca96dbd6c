// The thread of one connection to a replay server. The hub owns one per group of replay exchanges, and calls the
// requests from any thread; each hands its arguments to the client thread and returns at once.
//
// The connection is in use only while a replay runs: a minute after the last one stopped it is closed, and it is not
// opened again until the next replay request.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "marketdata/zephel_client.h"
#include "model/market/replay_records.h"

namespace velmar {

class TZephelReplayClientProcessor;

class TZephelReplayClient final : public TZephelClient {
 public:
  TZephelReplayClient(TWindowHandle ParentHandle, std::uint8_t a_nIndex, TServerExchangeRec a_seInitialExchange,
                      TConnectionMode a_cmPreferedMode, IPingManager& Ping);
  ~TZephelReplayClient() override;

  // Whether the connection serves a replay now.
  bool IsActive() const { return m_bActive; }

  void ReplayRequest(const TAssetIdentifier& AssetID, TDateTime dtDate);
  void ReplayAction(std::uint8_t nExchange, std::int32_t nReplayID, TReplayAction Action, std::int32_t nSpeed,
                    TDateTime dtDate, std::int32_t nAgentID);
  void ReplayStatus(std::uint8_t nExchange, std::int32_t nReplayID);
  // With cross orders, a request counts as answered once two assets are ready.
  void ReplayParams(bool bCrossOrder);
  void ReplayRoomRequest(std::string strRoomName, std::uint8_t nExchange);
  void ReplayRoomAction(std::string strRoomID, std::string strClientID, std::int32_t nReplayID,
                        TReplayRoomAction Action, std::uint8_t nExchange);
  // The replay manager's clock, for the delay checks of replayed data.
  void ReplayClockSync(bool bReplayPlaying, double dReplaySpeed, TDateTime dtLastSignalReceived, TDateTime dtDate);
  // Keeps the connection in use, as a request would.
  void ForceReplay();

 protected:
  void ProcessMessage(TMessage& message) override;
  void HandleNewToken(const std::string& token, TLoginTokenType kind) override;
  void ControlLoopReconnection() override;
  // Before the reconnection of a forced hard login.
  void AfterSetHardLogin() override;

 private:
  TZephelReplayClientProcessor& ReplayProcessor() const;
  bool DispatchReplayMessage(TMessage& message);
  void HandleReplayRequest(const TAssetIdentifier& asset, TDateTime date);
  void HandleReplayAction(const TReplayActionRequestRec& request);
  void HandleReplayParams(bool bCrossOrder);
  void KeepActive();
  void OnTimerDisconnectProc();

  std::atomic<bool> m_bActive = false;
  bool m_bHasReplay = false;  // requested and not stopped
  TVelmarTimer m_tmrDisconnect;
};

}  // namespace velmar

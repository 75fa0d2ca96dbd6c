// The session of a replay connection: the live protocol, plus the requests, actions and statuses of replays and of
// shared replay rooms. The replay client owns it, and everything here runs on the client thread.
//
// The server replays an asset under an identifier of its own; the ready status of a request adds the translation
// between the two, which every decoder of the connection then applies.
//
// Besides what the real-time session posts, it posts to the replay manager:
//
//   WM_REPLAY_REQUEST_RESULT            ReplayRequestResultRec
//   WM_REPLAY_ACTION_RESULT             TReplayActionRequestResultRec
//   WM_REPLAY_STATUS_RESULT             ReplayStatusResultRec
//   WM_REPLAY_ROOM_REQUEST_RESULT       ReplayRoomRequestResultRec
//   WM_REPLAY_ROOM_ACTION_RESULT        ReplayRoomActionResultRec
//   WM_REPLAY_ROOM_STATUS_RESULT        ReplayRoomStatusResultRec
//   WM_REPLAY_ROOM_LIST_RESULT          std::vector<ReplayRoomListItem>
//   WM_REPLAY_ROOM_CLIENT_LIST_RESULT   std::vector<ReplayRoomClientItem>
//   WM_REPLAY_ROOM_ASSET_LIST_RESULT    std::vector<ReplayRoomAssetItem>
//   WM_REPLAY_REQUEST_TIMER             without a payload, when no ready status came in time
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "marketdata/realtime_processor.h"
#include "model/market/replay_records.h"
#include "model/session/connection_types.h"

namespace velmar {

class TZephelReplayClientProcessor final : public TZephelClientRTProcessor {
 public:
  explicit TZephelReplayClientProcessor(TZephelClient& parent);
  ~TZephelReplayClientProcessor() override;

  std::int64_t ProcessMessage(TByteSpan frame, std::uint8_t id) override;
  void ExecuteCreate() override;
  void StartDataRequest() override;
  // The replay server keeps no checksums.
  void DataSerieChecksumRequest(TChecksumRequest) override {}

  // A request that cannot be sent now waits for the next login.
  void ReplayRequest(const TAssetIdentifier& asset, TDateTime dtDate);
  // Actions and statuses that cannot be sent are dropped.
  void ReplayAction(const TReplayActionRequestRec& request);
  void ReplayStatus(std::uint8_t nExchange, std::int32_t nReplayID);
  void ReplayRoomRequest(const std::string& strRoomName, std::uint8_t nExchange);
  void ReplayRoomAction(const ReplayRoomActionRequestRec& request);
  void ClearRequests();

  // With cross orders two assets must be ready before the request counts as answered.
  void SetIsCrossOrder(bool value) { m_bIsCrossOrder = value; }
  // Also forgets the assets reported ready.
  void SetTimer(bool enabled);

 protected:
  void FreeHistoricLists() override;
  void SendRequestDataSerieCheckSum() override {}

 private:
  // A request that waits for a login. The date -35560 marks a cleared one.
  struct TReplayRequest {
    TAssetIdentifier AssetID;
    TDateTime dtDate = 0;

    void Clear();
    bool IsValid() const;
  };

  void OnRequestReplayClock();
  void ProcessReplayRequest(TByteSpan frame);
  void ProcessReplayAction(TByteSpan frame);
  void ProcessReplayStatus(TByteSpan frame);
  void TakeWaitingRequest(const ReplayStatusResultRec& status);
  void CountReadyAsset(TReplayStatus status);
  void ProcessExchangeInfo(TByteSpan frame);
  void ProcessReplayRoomResult(TByteSpan frame);
  void ReadRoomList(bool bIsLast);
  void ReadRoomClientList(bool bIsLast);
  void ReadRoomAssetList(bool bIsLast);

  TVelmarTimer m_tmrRequest;
  std::vector<TReplayRequest> m_lstPendingRequest;
  std::optional<std::vector<ReplayRoomListItem>> m_lstRcvdReplayRoomList;
  std::optional<std::vector<ReplayRoomClientItem>> m_lstRcvdReplayRoomClientList;
  std::optional<std::vector<ReplayRoomAssetItem>> m_lstRcvdReplayRoomAssetList;
  std::int32_t m_nAssets = 0;  // ready in cross-order mode
  bool m_bIsCrossOrder = false;
  std::optional<std::vector<TAssetIDTranslation>> m_lstWaitingRequest;
};

}  // namespace velmar

// The strategy store of the Info server: it turns store requests into frames of Info type 33, keeps each until the
// server answers, holds them back while the connection is down, and decodes the answers of Info type 31. The Info
// processor owns it and uses it on the Info client thread only. Results go to the front end's main window
// (MainWindowHandle), which owns what it receives:
//
//   WM_STRATEGY_STORE_DOWNLOAD_FILE               TMediaDownloadRec
//   WM_STRATEGY_STORE_UPLOAD_PROGRESS             TMediaProgress
//   WM_STRATEGY_STORE_DOWNLOAD_PROGRESS           TMediaProgress
//   WM_STRATEGY_STORE_NOTIFY_PURCHASED_PLANS      std::vector<TMetaStrategy>, the list flag byte
//   WM_STRATEGY_STORE_NOTIFY_CREATED_PLANS        std::vector<TPlanDescription>, the resend flag byte
//   WM_STRATEGY_STORE_NOTIFY_SEARCHED_PLANS       std::vector<TStrategyInfo>
//   WM_STRATEGY_STORE_NOTIFY_EDIT_OR_CREATE_PLAN  TEditCreateResultRec
//   WM_STRATEGY_STORE_NOTIFY_PLAN_ACTION          TPlanActionRequest, TMessageResultRec
//   WM_STRATEGY_STORE_NOTIFY_DELETE_MEDIA         TDeleteMediaReq, TMessageResultRec
//   WM_STRATEGY_STORE_NOTIFY_GALLERY_MEDIA        std::optional<TGalleryMediaReq> (none when not pending), 1
//   WM_STRATEGY_STORE_NAME_CHECK_RESULT           TMessageResultRec, TNameType
//   WM_STRATEGY_STORE_NOTIFY_CONTRACT             TContractResultRec
//   WM_NEW_POPUP                                  GenericPopUp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "info/strategy_store_data_types.h"
#include "platform/bytes.h"

namespace velmar {

class TByteReader;
class TByteWriter;
class TCustomClientProcessor;
class TInfoClient;

class TStrategyStoreProtocolDecoder {
 public:
  // Makes the temporary folder of the data folder and empties it.
  TStrategyStoreProtocolDecoder(TCustomClientProcessor& parent, TInfoClient& client);
  ~TStrategyStoreProtocolDecoder();
  TStrategyStoreProtocolDecoder(const TStrategyStoreProtocolDecoder&) = delete;
  TStrategyStoreProtocolDecoder& operator=(const TStrategyStoreProtocolDecoder&) = delete;

  // A whole frame of Info type 31.
  void ProcessMessage(TByteSpan frame);
  // When the store's service is up: asks for the purchased strategies.
  void Connected();
  // Strategy-list requests and the lists being received are dropped; the other requests wait.
  void Disconnect() { ResetStoreState(); }

  // A request equal to one already pending is dropped. The decoder keeps each request until its answer.
  void RequestStrategyList();
  void RequestMediaFile(std::int64_t nStrategyID);
  void RequestEditOrCreatePlan(TPlanDescription plan);
  void RequestUploadMedia(TUploadMediaReq upload);
  void RequestPlanAction(TPlanActionRequest action);
  void RequestDeleteMedia(const std::string& strFileName, std::int64_t nStrategyID);
  void RequestSearchStrategy(TStrategySearchQuery query);
  void RequestNameCheck(TNameCheckRequest check);
  void RequestSignContract(std::int64_t nStrategyID);
  void RequestStrategyContract(std::int64_t nStrategyID);
  void RequestGalleryMedia(std::int64_t nStrategyID);
  void RequestDone(std::int64_t nRequestID);

  // For tests and logs: null when no request of that id is pending.
  const TPendingRequest* FindRequest(std::int64_t nRequestID) const;
  std::size_t PendingCount() const { return m_dctPendingRequests.size(); }

 private:
  // The bytes of the download under way, and the request whose first chunk began them.
  struct TPendingMediaFile {
    std::int64_t nRequestID = 0;
    TBytes arBytes;
  };

  // strategy_store_protocol_decoder.cpp: the pending requests, the send step, the generic result.
  void AddRequest(TStrategyStoreRequest type, TPendingRequest::TData data);
  TPendingRequest* Find(std::int64_t nRequestID);
  bool IsConnected() const;
  bool OtherSent(const TPendingRequest& request) const;
  void SendRequest(TPendingRequest& request);
  bool SendFrame(TPendingRequest& request, std::uint8_t version);
  void ResendPendingRequests();
  void ResetStoreState();
  // The first pending request of that type that is not marked sent, or null.
  TPendingRequest* FirstUnsent(TStrategyStoreRequest type);
  void ProcessMessageResult(TByteReader& in);
  void ProcessUploadResult(TPendingRequest& request, const TMessageResultRec& result);

  // strategy_store_catalogue.cpp: lists, plans, searches, contracts and galleries.
  void ProcessStrategyList(TByteReader& in);
  void ProcessPlanList(TByteReader& in);
  void ProcessSearchStrategyResult(TByteReader& in);
  void ProcessEditOrCreatePlanResult(TByteReader& in);
  void ProcessContractResult(TByteReader& in);
  void ProcessGalleryMedia(TByteReader& in);

  // strategy_store_media.cpp: downloads, uploads and deletions.
  void ProcessMediaFile(TByteReader& in);
  void SaveMediaFile(std::int64_t nRequestID, std::int64_t nStrategyID, TMediaType type, const std::string& name,
                     const std::string& requestText);
  void DropMediaFile();
  void SendNextMediaFile();
  void UploadMedia(TPendingRequest& request);
  void StartNextUpload();
  void ProcessFileAck(TByteReader& in);

  TCustomClientProcessor& m_Parent;
  TInfoClient& m_Client;
  std::optional<TPendingMediaFile> m_msPendingMediaFile;
  std::string m_strAlgoTempPath;
  // The requests by id, which owns them, and the same requests by their identity.
  std::map<std::int64_t, std::unique_ptr<TPendingRequest>> m_dctPendingRequests;
  std::unordered_set<const TPendingRequest*, TPendingRequestHash, TPendingRequestSame> m_hsPendingRequests;
  std::map<std::int64_t, std::vector<TMetaStrategy>> m_dctStrategyList;
  std::map<std::int64_t, std::vector<TPlanDescription>> m_dctPlanList;
  std::map<std::int64_t, std::vector<TStrategyInfo>> m_dctSearchStrategy;
  std::int64_t m_nEditRequestID = -1;  // of the last edit of an existing plan
};

}  // namespace velmar

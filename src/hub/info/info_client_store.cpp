// The strategy-store requests of the Info client: each goes to the client thread, whose handler hands it to the
// strategy-store decoder.

#include "hub/info/info_client.h"
#include "hub/info/info_client_processor.h"

namespace velmar {

void TInfoClient::StrategyStoreRequestMediaFile(std::int64_t a_nStrategyID) {
  PostToClient(WM_SS_REQUEST_MEDIA_FILE, std::int64_t{a_nStrategyID});
}

void TInfoClient::StrategyStoreRequestStrategyList() { PostToClient(WM_SS_REQUEST_STRATEGY_LIST); }

void TInfoClient::StrategyStoreRequestEditOrCreatePlan(TPlanDescription cprPlan) {
  PostToClient(WM_SS_REQUEST_CREATE_PLAN, std::move(cprPlan));
}

void TInfoClient::StrategyStoreRequestUploadMedia(TUploadMediaReq pMedia) {
  PostToClient(WM_SS_REQUEST_UPLOAD_MEDIA, std::move(pMedia));
}

void TInfoClient::StrategyStoreRequestPlanAction(TPlanActionRequest a_pPlanAction) {
  PostToClient(WM_SS_REQUEST_PLAN_ACTION, a_pPlanAction);
}

void TInfoClient::StrategyStoreRequestDeleteMedia(std::int64_t a_nStrategyID, const std::string& a_strFileName) {
  PostToClient(WM_SS_REQUEST_DELETE_MEDIA, std::int64_t{a_nStrategyID}, a_strFileName);
}

void TInfoClient::StrategyStoreRequestSearchStrategy(TStrategySearchQuery ssqQuery) {
  PostToClient(WM_SS_REQUEST_SEARCH_STRATEGY, std::move(ssqQuery));
}

void TInfoClient::StrategyStoreNameCheck(TNameCheckRequest a_pNameCheck) {
  PostToClient(WM_SS_REQUEST_NAME_CHECK, std::move(a_pNameCheck));
}

void TInfoClient::StrategyStoreRequestStratetyContract(std::int64_t nStrategyID) {
  PostToClient(WM_SS_REQUEST_CONTRACT, std::int64_t{nStrategyID});
}

void TInfoClient::StrategyStoreRequestStratetyContractSign(std::int64_t nStrategyID) {
  PostToClient(WM_SS_REQUEST_CONTRACT_SIGN, std::int64_t{nStrategyID});
}

void TInfoClient::StrategyStoreRequestGalleryMedia(std::int64_t nStrategyID) {
  PostToClient(WM_SS_REQUEST_GALLERY_MEDIA, std::int64_t{nStrategyID});
}

bool TInfoClient::DispatchStrategyStoreRequest(TMessage& message) {
  auto& store = InfoProcessor().StrategyStoreDecoder();
  switch (message.ID()) {
    case WM_SS_REQUEST_MEDIA_FILE: store.RequestMediaFile(message.Get<std::int64_t>()); break;
    case WM_SS_REQUEST_STRATEGY_LIST: store.RequestStrategyList(); break;
    case WM_SS_REQUEST_CREATE_PLAN: store.RequestEditOrCreatePlan(message.Take<TPlanDescription>()); break;
    case WM_SS_REQUEST_UPLOAD_MEDIA: store.RequestUploadMedia(message.Take<TUploadMediaReq>()); break;
    case WM_SS_REQUEST_PLAN_ACTION: store.RequestPlanAction(message.Get<TPlanActionRequest>()); break;
    case WM_SS_REQUEST_DELETE_MEDIA: {
      const auto& [nStrategyID, strFileName] = message.Get<std::int64_t, std::string>();
      store.RequestDeleteMedia(strFileName, nStrategyID);
      break;
    }
    case WM_SS_REQUEST_SEARCH_STRATEGY: store.RequestSearchStrategy(message.Take<TStrategySearchQuery>()); break;
    case WM_SS_REQUEST_NAME_CHECK: store.RequestNameCheck(message.Take<TNameCheckRequest>()); break;
    case WM_SS_REQUEST_CONTRACT: store.RequestStrategyContract(message.Get<std::int64_t>()); break;
    case WM_SS_REQUEST_CONTRACT_SIGN: store.RequestSignContract(message.Get<std::int64_t>()); break;
    case WM_SS_REQUEST_GALLERY_MEDIA: store.RequestGalleryMedia(message.Get<std::int64_t>()); break;
    default: return false;
  }
  return true;
}

}  // namespace velmar

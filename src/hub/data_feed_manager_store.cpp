// The strategy-store requests of the hub, which go to the Info client.

#include "hub/data_feed_manager.h"
#include "hub/info/info_client.h"
#include "platform/files.h"

namespace velmar {

void TDataFeedManager::StrategyStoreRequestStrategyList() {
  if (m_InfoClient) m_InfoClient->StrategyStoreRequestStrategyList();
}

void TDataFeedManager::StrategyStoreRequestMediaFile(std::int64_t nStrategyID) {
  if (m_InfoClient) m_InfoClient->StrategyStoreRequestMediaFile(nStrategyID);
}

void TDataFeedManager::StrategyStoreRequestEditOrCreatePlan(TPlanDescription plan) {
  if (m_InfoClient) m_InfoClient->StrategyStoreRequestEditOrCreatePlan(std::move(plan));
}

void TDataFeedManager::StrategyStoreRequestUploadMedia(std::int64_t nStrategyID, const std::string& strStrategyName,
                                                       TMediaType type, const std::string& strFilePath, TBytes arFile) {
  if (!m_InfoClient) return;
  const auto nFileSize = static_cast<std::int64_t>(arFile.size());
  m_InfoClient->StrategyStoreRequestUploadMedia(TUploadMediaReq{.nStrategyID = nStrategyID,
                                                                .strStrategyName = strStrategyName,
                                                                .mtType = type,
                                                                .strFileName = ExtractFileName(strFilePath),
                                                                .strFilePath = strFilePath,
                                                                .nFileSize = nFileSize,
                                                                .nFilePos = 0,
                                                                .arFile = std::move(arFile)});
}

void TDataFeedManager::StrategyStoreRequestPlanAction(TPlanActionRequest action) {
  if (m_InfoClient) m_InfoClient->StrategyStoreRequestPlanAction(action);
}

void TDataFeedManager::StrategyStoreRequestDeleteMedia(std::int64_t nStrategyID, const std::string& strFileName) {
  if (m_InfoClient) m_InfoClient->StrategyStoreRequestDeleteMedia(nStrategyID, strFileName);
}

void TDataFeedManager::StrategyStoreRequestSearchStrategy(TStrategySearchQuery query) {
  if (m_InfoClient) m_InfoClient->StrategyStoreRequestSearchStrategy(std::move(query));
}

void TDataFeedManager::StrategyStoreNameCheck(TNameCheckRequest check) {
  if (m_InfoClient) m_InfoClient->StrategyStoreNameCheck(std::move(check));
}

void TDataFeedManager::StrategyStoreRequestStratetyContract(std::int64_t nStrategyID) {
  if (m_InfoClient) m_InfoClient->StrategyStoreRequestStratetyContract(nStrategyID);
}

void TDataFeedManager::StrategyStoreRequestStratetyContractSign(std::int64_t nStrategyID) {
  if (m_InfoClient) m_InfoClient->StrategyStoreRequestStratetyContractSign(nStrategyID);
}

void TDataFeedManager::StrategyStoreRequestGalleryMedia(std::int64_t nStrategyID) {
  if (m_InfoClient) m_InfoClient->StrategyStoreRequestGalleryMedia(nStrategyID);
}

}  // namespace velmar

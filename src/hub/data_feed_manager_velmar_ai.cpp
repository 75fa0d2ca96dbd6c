// The assistant's requests of the hub, which the Info client hands to its thread.

#include "chat/velmar_ai_protocol_data_types.h"
#include "hub/data_feed_manager.h"
#include "hub/info/info_client.h"

namespace velmar {

void TDataFeedManager::RequestVelmarAIInference(std::unique_ptr<TVelmarAIInferenceRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAIInferenceRequest(std::move(Request));
}

void TDataFeedManager::RequestVelmarAIFeedback(std::unique_ptr<TVelmarAIFeedbackRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAIFeedbackRequest(std::move(Request));
}

void TDataFeedManager::RequestVelmarAINewSession(std::unique_ptr<TVlemarAINewSessionRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAINewSessionRequest(std::move(Request));
}

void TDataFeedManager::RequestVelmarAIAgentLimit(std::unique_ptr<TVlemarAIAgentLimitRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAIAgentLimitRequest(std::move(Request));
}

void TDataFeedManager::RequestVelmarAIGetSessions(std::unique_ptr<TVelmarAIGetSessionsRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAIGetSessionsRequest(std::move(Request));
}

void TDataFeedManager::RequestVelmarAISummary(std::unique_ptr<TVelmarAISummaryRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAISummaryRequest(std::move(Request));
}

void TDataFeedManager::RequestVelmarAISendLocalSummary(std::unique_ptr<TVelmarAISendLocalSummaryRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAISendLocalSummaryRequest(std::move(Request));
}

void TDataFeedManager::RequestVelmarAISendLocalSession(std::unique_ptr<TVelmarAISendLocalSessionRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAISendLocalSessionRequest(std::move(Request));
}

void TDataFeedManager::RequestVelmarAIHistoricOutputCallback(
    std::unique_ptr<TVelmarAIHistoricOutputCallbackRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAIHistoricOutputCallbackRequest(std::move(Request));
}

void TDataFeedManager::RequestVelmarAIDeleteHistoricSession(
    std::unique_ptr<TVelmarAIDeleteHistoricSessionRequest> Request) {
  if (m_InfoClient) m_InfoClient->SendVelmarAIDeleteHistoricSessionRequest(std::move(Request));
}

}  // namespace velmar

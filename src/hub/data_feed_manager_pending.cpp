// Market-data requests that wait until the Info server has confirmed or replaced the server list, so that no client
// picks its server from a stale one.

#include "core/guarded.h"
#include "hub/data_feed_manager.h"
#include "logging/log.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;

// From the hub's creation; after it the lists at hand have to do.
constexpr std::int64_t c_nServerFileTimeout = 1500 * NanosPerMilli;
constexpr std::uint32_t c_nRetryInterval = 100;

}  // namespace

void TDataFeedManager::MarkServerFileReady(BrivantoServiceType service) {
  const TLock lock(m_csCreateZephel);
  m_bServerFileReady.set(Ord(service));
}

bool TDataFeedManager::IsServerFileReady(BrivantoServiceType service) const {
  const TLock lock(m_csCreateZephel);
  return m_bServerFileReady[Ord(service)];
}

bool TDataFeedManager::IsServerFileReadyForExchange(std::uint8_t nExchange) const {
  return IsServerFileReady(ServiceOfExchange(nExchange));
}

void TDataFeedManager::WhenReady(TServerRequestType type, std::uint8_t nExchange, const TDescribe& describe,
                                 std::function<void()> send) {
  const auto service = ServiceOfExchange(nExchange);
  if (IsServerFileReady(service)) return send();
  AddPendingRequest({service, nExchange, type, describe ? describe() : "", std::move(send)});
}

void TDataFeedManager::AddPendingRequest(TPendingServerRequest request) {
  AppendLogVelmar("TDataFeedManager.AddPendingRequest: {}", PendingRequestToString(request));
  m_mhPendingRequests.Send(std::move(request));
}

void TDataFeedManager::ApplyServerFileFallback() {
  if (IsServerFileReady(nstZephel) || m_SinceCreation.ElapsedNanos() < c_nServerFileTimeout) return;
  MarkServerFileReady(nstZephel);
  MarkServerFileReady(nstZephelReplay);
  AppendLogVelmar("TDataFeedManager.HandlePendingServerRequest: Pending Server Fallback");
}

void TDataFeedManager::HandlePendingServerRequest() {
  ApplyServerFileFallback();

  // Only those that wait now, because a request whose own service is not ready yet goes to the back again.
  const auto count = IsServerFileReady(nstZephel) ? m_mhPendingRequests.Count() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto request = m_mhPendingRequests.Get().value();
    const auto text = PendingRequestToString(request);
    if (IsServerFileReadyForExchange(request.nExchange)) {
      Guarded("TDataFeedManager.HandlePendingServerRequest", request.Send);
    } else {
      AppendLogVelmar("TDataFeedManager.AddPendingRequest: {}", text);
      m_mhPendingRequests.SendOnTimer(std::move(request), c_nRetryInterval);
    }
    AppendLogVelmar("TDataFeedManager.HandlePendingServerRequest: {}", text);
  }

  const bool hasPending = m_mhPendingRequests.Resend(c_nRetryInterval);
  AppendLogVelmar("TDataFeedManager.HandlePendingServerRequest: Processed={} HasPending={}", count,
                  BoolToStr(hasPending));
}

}  // namespace velmar

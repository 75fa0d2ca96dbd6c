// Stands in for the hub's routing side, as g_RoutingFeed, for as long as it lives, and keeps every request as the
// message that it became. model/ports/routing_feed*.cpp shows the number and the payload of each:
//
//   const auto orders = feed.TakeAll<KrovanNewOrderRec>(WM_KROVAN_NEW_ORDER);
#pragma once

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "model/ports/routing_feed.h"

namespace velmar::test {

class TRecordingRoutingFeed final : public IRoutingFeed {
 public:
  TRecordingRoutingFeed() { g_RoutingFeed = this; }
  ~TRecordingRoutingFeed() { g_RoutingFeed = nullptr; }

  bool HasKrovanClient() const override { return true; }
  bool KrovanCanSendMessage() const override { return m_bCanSend; }
  void SetCanSend(bool value) { m_bCanSend = value; }

  // The requests so far, which are then forgotten.
  std::vector<TMessage> Take() {
    const std::lock_guard lock(m_Lock);
    return std::exchange(m_lstRequests, {});
  }

  std::vector<TMessageID> TakeIDs() {
    std::vector<TMessageID> ids;
    for (const TMessage& request : Take()) ids.push_back(request.ID());
    return ids;
  }

  // The payloads of the requests of one kind; the others stay.
  template <class... Values>
  auto TakeAll(TMessageID id) {
    const std::lock_guard lock(m_Lock);
    std::vector<decltype(std::declval<TMessage>().Take<Values...>())> payloads;
    for (TMessage& request : m_lstRequests) {
      if (request.ID() == id) payloads.push_back(request.Take<Values...>());
    }
    std::erase_if(m_lstRequests, [&](const TMessage& request) { return request.ID() == id; });
    return payloads;
  }

 private:
  void PostKrovanRequest(TMessage request) override {
    const std::lock_guard lock(m_Lock);
    m_lstRequests.push_back(std::move(request));
  }

  std::atomic<bool> m_bCanSend = true;
  std::mutex m_Lock;
  std::vector<TMessage> m_lstRequests;
};

}  // namespace velmar::test

// The thread of the connection to the routing server: every routing request of the library passes through it. The hub
// owns it; model/ports/routing_feed.h builds the requests.
#pragma once

#include <memory>
#include <vector>

#include "net/custom_client.h"

namespace velmar {

class TKrovanClientProcessor;

class TKrovanClient final : public TCustomClient {
 public:
  TKrovanClient(TWindowHandle parent, IPingManager& ping, TConnectionMode preferedMode);
  ~TKrovanClient() override;

  // From any thread.

  // In any state of the connection: the processor refuses what it cannot send. Requests keep their order, except that
  // the kinds that come in bursts wait in queues of their own.
  void PostRequest(TMessage request);
  // Connected and logged in.
  bool CanSendMessage() const;
  void UpdateHandles() override;

  // For the client thread.
  TKrovanClientProcessor& Protocol() const;

 private:
  class TRequestQueue;

  void ProcessMessage(TMessage& message) override;
  void ExecuteCreate() override;
  void AfterCloseSocket(std::uint16_t errorCode) override;
  void HandleRequest(TMessage& request);
  TRequestQueue* FindQueue(TMessageID id) const;
  void DrainQueue(TRequestQueue& queue);
  void HandleKrovanRequestOrderChecksum(TRequestQueue& queue);
  void HandleKrovanBackOfficeAccountRequest(TRequestQueue& queue);

  std::vector<std::unique_ptr<TRequestQueue>> m_lstQueues;  // fixed at construction
};

}  // namespace velmar

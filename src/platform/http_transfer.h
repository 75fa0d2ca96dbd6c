// One request on libcurl. THttpClient owns it and runs it on one thread; any thread may abort it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/https.h"

namespace velmar {

class THttpTransfer {
 public:
  // Receives each piece of the body with the response so far; false ends the transfer.
  using TSink = std::function<bool(TByteSpan data, const THttpResponse& response)>;

  THttpTransfer();

  // Blocks. The request's own callbacks are left to the sink.
  THttpResponse Run(const THttpRequest& request, const TSink& sink);
  void Abort();
  bool Aborted() const { return m_bAborted; }

 private:
  std::unique_ptr<void, void (*)(void*)> m_Multi;
  std::atomic<bool> m_bAborted = false;
};

THttpResponse FailedHttpResponse(THttpError error, std::string message);

}  // namespace velmar

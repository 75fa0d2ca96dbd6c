#include "platform/https.h"

#include <fmt/format.h>

#include "platform/exceptions.h"
#include "platform/http_transfer.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace velmar {

std::optional<std::string> FindHttpHeader(const std::vector<THttpHeader>& headers, std::string_view name) {
  for (const THttpHeader& header : headers) {
    if (SameText(header.strName, name)) return header.strValue;
  }
  return std::nullopt;
}

std::string UrlEncode(std::string_view text) {
  std::string encoded;
  for (const char c : text) {
    if (IsAsciiLetter(c) || IsDigit(c) || ContainsStr("-._~", {&c, 1})) {
      encoded += c;
    } else {
      encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return encoded;
}

// One request and its callbacks. The worker of an asynchronous call only runs the transfer and posts; its tasks hold
// the call weakly, so they fall silent once the client has let go of it.
class THttpClient::TCall : public std::enable_shared_from_this<TCall> {
 public:
  explicit TCall(THttpRequest request) : m_Request(std::move(request)) {}
  ~TCall() { m_Transfer.Abort(); }

  THttpResponse Run() {
    return Conclude(m_Transfer.Run(m_Request, [this](TByteSpan data, const THttpResponse& response) {
      Deliver(data, response.nReceived, response.nContentLength);
      return true;
    }));
  }

  void Start(std::function<void(THttpResponse)> onDone) {
    m_OnDone = std::move(onDone);
    m_nCallerThread = TMessageLoop::Current().ThreadID();
    m_Worker.emplace("Velmar.Https", [this] { Work(); });
    m_Worker->Start();
  }

  void Abort() { m_Transfer.Abort(); }

  // Nobody is left to hear the outcome.
  void Abandon() {
    m_bBusy = false;
    Abort();
  }

  bool Busy() const { return m_bBusy; }

 private:
  void Work() {
    THttpResponse response = m_Transfer.Run(m_Request, [this](TByteSpan data, const THttpResponse& soFar) {
      if (!m_Request.OnData && !m_Request.OnProgress) return true;
      return Post([bytes = m_Request.OnData ? ToBytes(data) : TBytes(), received = soFar.nReceived,
                   total = soFar.nContentLength](TCall& call) { call.Deliver(bytes, received, total); });
    });
    Post([response = std::move(response)](TCall& call) mutable {
      std::exchange(call.m_OnDone, nullptr)(call.Conclude(std::move(response)));
    });
  }

  bool Post(auto task) {
    return PostTask(m_nCallerThread, [weak = weak_from_this(), task = std::move(task)]() mutable {
      if (const auto call = weak.lock(); call && call->Busy()) task(*call);
    });
  }

  void Deliver(TByteSpan data, std::int64_t received, std::int64_t total) {
    try {
      if (m_Request.OnData && !m_Transfer.Aborted()) m_Request.OnData(data);
      if (m_Request.OnProgress && !m_Transfer.Aborted()) m_Request.OnProgress(received, total);
    } catch (const std::exception& error) {
      m_CallbackError = error.what();
      Abort();
    }
  }

  // An abort wins even over a transfer that had already finished, since pieces of its body were dropped.
  THttpResponse Conclude(THttpResponse response) {
    m_bBusy = false;
    if (m_CallbackError) return FailedHttpResponse(THttpError::heFailed, *m_CallbackError);
    if (m_Transfer.Aborted()) return FailedHttpResponse(THttpError::heAborted, "The request was aborted");
    return response;
  }

  const THttpRequest m_Request;
  std::function<void(THttpResponse)> m_OnDone;
  std::optional<std::string> m_CallbackError;
  std::atomic<bool> m_bBusy = true;
  TThreadID m_nCallerThread = 0;
  THttpTransfer m_Transfer;
  std::optional<TThread> m_Worker;
};

THttpClient::THttpClient() = default;

THttpClient::~THttpClient() {
  if (m_Call) m_Call->Abandon();
}

THttpResponse THttpClient::Send(const THttpRequest& request) { return Begin(request)->Run(); }

void THttpClient::SendAsync(THttpRequest request, std::function<void(THttpResponse)> onDone) {
  const auto call = Begin(std::move(request));
  try {
    call->Start(std::move(onDone));
  } catch (...) {
    call->Abandon();
    throw;
  }
}

void THttpClient::Abort() {
  const std::lock_guard lock(m_Lock);
  if (m_Call) m_Call->Abort();
}

bool THttpClient::Busy() const {
  const std::lock_guard lock(m_Lock);
  return m_Call && m_Call->Busy();
}

std::shared_ptr<THttpClient::TCall> THttpClient::Begin(THttpRequest request) {
  const std::lock_guard lock(m_Lock);
  if (m_Call && m_Call->Busy()) throw EInvalidOperation("The HTTP client is busy");
  return m_Call = std::make_shared<TCall>(std::move(request));
}

}  // namespace velmar

// HTTPS requests, blocking or completed on the caller's loop. A client belongs to the one thread that owns it; only
// Abort and Busy may come from others. Certificates are always checked, against the same authorities as a
// TSocket's. Nothing here throws for a failed request: the response says what went wrong.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/proxy.h"

namespace velmar {

struct THttpHeader {
  std::string strName;
  std::string strValue;
};

// The value of the first header of that name, in any case.
std::optional<std::string> FindHttpHeader(const std::vector<THttpHeader>& headers, std::string_view name);

// Percent-encodes everything but letters, digits and "-._~", for one step of a path or one value of a query.
std::string UrlEncode(std::string_view text);

enum class THttpMethod : std::uint8_t { hmGet, hmPost };

struct THttpRequest {
  THttpMethod Method = THttpMethod::hmGet;
  std::string strUrl;  // "https://" or "http://". Redirections are followed, but never to "http://".
  std::vector<THttpHeader> Headers;
  std::string strBody;
  TProxy Proxy;  // the environment's proxy variables are not consulted
  // For connecting, and after that for each silence. Real time, whatever a test does to the clock.
  std::int64_t nTimeoutMs = 30'000;
  std::int64_t nMaxBodySize = 256 * 1024 * 1024;  // for a body that is kept in the response

  // Both run on the caller's thread. With OnData the body goes there, piece by piece, instead of into the response.
  // `total` is -1 when the server did not say. An exception from either fails the request with heFailed.
  std::function<void(TByteSpan data)> OnData;
  std::function<void(std::int64_t received, std::int64_t total)> OnProgress;
};

enum class THttpError : std::uint8_t {
  heNone,
  heAborted,
  heTimeout,
  heHostNotFound,
  heConnect,
  heCertificate,
  heFailed
};

struct THttpResponse {
  // An answer that arrived whole is no error, whatever its status.
  THttpError Error = THttpError::heNone;
  std::string strError;

  int nStatus = 0;  // 0 after an error, so that half a body never passes for a 200
  std::string strReason;
  std::vector<THttpHeader> Headers;
  std::string strBody;
  std::int64_t nContentLength = -1;  // as announced
  std::int64_t nReceived = 0;
};

// Carries one request at a time, for the one thread that owns it.
class THttpClient {
 public:
  THttpClient();
  // Drops a running request; its callbacks are not called any more. A callback of SendAsync may destroy the client.
  ~THttpClient();

  // Both throw EInvalidOperation while Busy.
  THttpResponse Send(const THttpRequest& request);
  // `onDone` is called once, from the current loop, and may start the next request.
  void SendAsync(THttpRequest request, std::function<void(THttpResponse)> onDone);

  // These two from any thread. The running request, if any, ends with heAborted.
  void Abort();
  bool Busy() const;

 private:
  class TCall;

  std::shared_ptr<TCall> Begin(THttpRequest request);

  mutable std::mutex m_Lock;
  std::shared_ptr<TCall> m_Call;
};

}  // namespace velmar

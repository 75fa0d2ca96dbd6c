#include "platform/http_transfer.h"

#include <curl/curl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/openssl_runtime.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velmar {
namespace {

using TRealClock = std::chrono::steady_clock;

constexpr long kMaxRedirections = 5;
constexpr std::size_t kMaxHeaders = 1000;

CURLM* NewMultiHandle() {
  StartOpenSsl();
  // Never undone: the host may use libcurl too.
  [[maybe_unused]] static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
  return curl_multi_init();
}

THttpError ErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return THttpError::heTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return THttpError::heHostNotFound;
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY: return THttpError::heConnect;
    case CURLE_PEER_FAILED_VERIFICATION: return THttpError::heCertificate;
    default: return THttpError::heFailed;
  }
}

// A request as libcurl holds it, joined to a multi handle for as long as it lives, and the answer so far.
class TExchange {
 public:
  TExchange(CURLM* multi, const THttpRequest& request, const THttpTransfer::TSink& sink)
      : m_Multi(multi), m_Request(request), m_Sink(sink) {
    SetRequest();
    SetTrust();
    SetProxy(request.Proxy);
    SetCallbacks();
    if (curl_multi_add_handle(multi, m_Easy.get()) != CURLM_OK) throw Exception("Cannot start the request");
  }
  TExchange(const TExchange&) = delete;
  TExchange& operator=(const TExchange&) = delete;
  ~TExchange() { curl_multi_remove_handle(m_Multi, m_Easy.get()); }

  // Does what can be done without waiting, and returns the response once there is one.
  std::optional<THttpResponse> Advance() {
    int count = 0;
    if (const CURLMcode code = curl_multi_perform(m_Multi, &count)) throw Exception(curl_multi_strerror(code));
    const CURLMsg* done = curl_multi_info_read(m_Multi, &count);
    if (!done) return std::nullopt;
    if (const CURLcode code = done->data.result) {
      if (!m_strOwnError.empty()) return FailedHttpResponse(THttpError::heFailed, m_strOwnError);
      return FailedHttpResponse(ErrorOf(code), m_ErrorText[0] ? m_ErrorText.data() : curl_easy_strerror(code));
    }
    ReadStatus();
    return std::move(m_Response);
  }

  std::int64_t MillisecondsUntilTimeout() {
    curl_off_t uploaded = 0;
    curl_easy_getinfo(m_Easy.get(), CURLINFO_SIZE_UPLOAD_T, &uploaded);
    if (std::exchange(m_nUploaded, uploaded) != uploaded) m_LastActivity = TRealClock::now();
    const auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(TRealClock::now() - m_LastActivity);
    return m_Request.nTimeoutMs - silence.count();
  }

 private:
  template <class T>
  void Set(CURLoption option, T value) {
    if (const CURLcode code = curl_easy_setopt(m_Easy.get(), option, value)) throw Exception(curl_easy_strerror(code));
  }

  void SetRequest() {
    Set(CURLOPT_URL, m_Request.strUrl.c_str());
    Set(CURLOPT_DEFAULT_PROTOCOL, "https");
    Set(CURLOPT_PROTOCOLS_STR, "https,http");
    Set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    Set(CURLOPT_FOLLOWLOCATION, 1L);
    Set(CURLOPT_MAXREDIRS, kMaxRedirections);
    Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    Set(CURLOPT_NOSIGNAL, 1L);
    if (m_Request.Method == THttpMethod::hmPost) {
      Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_Request.strBody.size()));
      Set(CURLOPT_POSTFIELDS, m_Request.strBody.data());
    }
    AddHeaderLine("Expect:");  // no wait for "100 Continue" before a large body
    for (const auto& [name, value] : m_Request.Headers) AddHeaderLine(value.empty() ? name + ';' : name + ": " + value);
    Set(CURLOPT_HTTPHEADER, m_HeaderLines.get());
  }

  void AddHeaderLine(const std::string& line) {
    if (line.find_first_of("\r\n") != line.npos) throw Exception("A header holds a line break");
    curl_slist* lines = curl_slist_append(m_HeaderLines.get(), line.c_str());
    if (!lines) throw std::bad_alloc();
    if (!m_HeaderLines) m_HeaderLines.reset(lines);
  }

  // libcurl has its own idea of where the authorities are; these are OpenSSL's.
  void SetTrust() {
    const std::string file =
        EnvironmentVariable(X509_get_default_cert_file_env()).value_or(X509_get_default_cert_file());
    const std::string folder =
        EnvironmentVariable(X509_get_default_cert_dir_env()).value_or(X509_get_default_cert_dir());
    Set(CURLOPT_CAINFO, FileExists(file) ? file.c_str() : nullptr);
    Set(CURLOPT_CAPATH, folder.empty() ? nullptr : folder.c_str());
    Set(CURLOPT_SSL_VERIFYPEER, 1L);
    Set(CURLOPT_SSL_VERIFYHOST, 2L);
    Set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  }

  void SetProxy(const TProxy& proxy) {
    const bool direct = proxy.Type == TProxyConnectionType::pcNone;
    Set(CURLOPT_PROXY, direct ? "" : proxy.strHost.c_str());
    Set(CURLOPT_NOPROXY, "");
    if (direct) return;
    Set(CURLOPT_PROXYPORT, static_cast<long>(proxy.nPort));
    Set(CURLOPT_PROXYTYPE,
        static_cast<long>(proxy.Type == TProxyConnectionType::pcHTTP ? CURLPROXY_HTTP : CURLPROXY_SOCKS5_HOSTNAME));
    Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (proxy.strUser.empty()) return;
    Set(CURLOPT_PROXYUSERNAME, proxy.strUser.c_str());
    Set(CURLOPT_PROXYPASSWORD, proxy.strPassword.c_str());
  }

  void SetCallbacks() {
    Set(CURLOPT_ERRORBUFFER, m_ErrorText.data());
    Set(CURLOPT_HEADERFUNCTION, &Callback<&TExchange::TakeHeaderLine>);
    Set(CURLOPT_HEADERDATA, this);
    Set(CURLOPT_WRITEFUNCTION, &Callback<&TExchange::TakeBody>);
    Set(CURLOPT_WRITEDATA, this);
  }

  // No exception may pass through libcurl. A short count makes it end the transfer.
  template <void (TExchange::*Take)(std::string_view)>
  static std::size_t Callback(char* data, std::size_t, std::size_t size, void* context) {
    auto& exchange = *static_cast<TExchange*>(context);
    try {
      (exchange.*Take)({data, size});
      exchange.m_LastActivity = TRealClock::now();
      return size;
    } catch (const std::exception& error) {
      exchange.m_strOwnError = error.what();
      return 0;
    }
  }

  void TakeHeaderLine(std::string_view line) {
    if (line.starts_with("HTTP/")) {
      // Each redirection starts an answer of its own.
      const std::size_t blank = line.find(' ', line.find(' ') + 1);
      m_Response = {.strReason = blank == line.npos ? "" : Trim(line.substr(blank))};
    } else if (const std::size_t colon = line.find(':'); colon != line.npos) {
      if (m_Response.Headers.size() == kMaxHeaders) throw Exception("The answer has too many headers");
      m_Response.Headers.push_back({Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))});
    }
  }

  void TakeBody(std::string_view data) {
    ReadStatus();
    m_Response.nReceived += std::ssize(data);
    if (!m_Request.OnData) {
      if (m_Response.nReceived > m_Request.nMaxBodySize) throw Exception("The answer is too large");
      m_Response.strBody += data;
    }
    if (!m_Sink(AsBytes(data), m_Response)) throw Exception("The answer was not taken");
  }

  void ReadStatus() {
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(m_Easy.get(), CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(m_Easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    m_Response.nStatus = static_cast<int>(status);
    m_Response.nContentLength = length;
  }

  CURLM* const m_Multi;
  const THttpRequest& m_Request;
  const THttpTransfer::TSink& m_Sink;
  THttpResponse m_Response;
  std::string m_strOwnError;
  std::array<char, CURL_ERROR_SIZE> m_ErrorText{};
  TRealClock::time_point m_LastActivity = TRealClock::now();
  curl_off_t m_nUploaded = 0;
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> m_HeaderLines{nullptr, curl_slist_free_all};
  std::unique_ptr<CURL, void (*)(CURL*)> m_Easy{curl_easy_init(), curl_easy_cleanup};
};

}  // namespace

THttpResponse FailedHttpResponse(THttpError error, std::string message) {
  return {.Error = error, .strError = std::move(message)};
}

THttpTransfer::THttpTransfer() : m_Multi(NewMultiHandle(), [](CURLM* multi) { curl_multi_cleanup(multi); }) {
  if (!m_Multi) throw std::bad_alloc();
}

THttpResponse THttpTransfer::Run(const THttpRequest& request, const TSink& sink) {
  try {
    TExchange exchange(m_Multi.get(), request, sink);
    while (!m_bAborted) {
      if (auto response = exchange.Advance()) return std::move(*response);
      const std::int64_t remaining = exchange.MillisecondsUntilTimeout();
      if (remaining <= 0) return FailedHttpResponse(THttpError::heTimeout, "The server did not answer in time");
      curl_multi_poll(m_Multi.get(), nullptr, 0, static_cast<int>(std::min<std::int64_t>(remaining, INT_MAX)), nullptr);
    }
    return FailedHttpResponse(THttpError::heAborted, "");
  } catch (const std::exception& error) {
    return FailedHttpResponse(THttpError::heFailed, error.what());
  }
}

void THttpTransfer::Abort() {
  m_bAborted = true;
  curl_multi_wakeup(m_Multi.get());
}

}  // namespace velmar

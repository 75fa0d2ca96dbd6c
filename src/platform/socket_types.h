// The states, error codes and certificates that a TSocket reports. Plain values.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"
#include "platform/exceptions.h"

namespace velmar {

enum class TSocketState : std::uint8_t {
  wsInvalidState,
  wsOpened,
  wsBound,
  wsConnecting,
  wsSocksConnected,
  wsConnected,
  wsAccepting,
  wsListening,
  wsClosed,
  wsDnsLookup,
};

// 0 is success. Logs and statistics show these numbers, so they do not follow the system's.
using TSocketError = std::uint16_t;
inline constexpr TSocketError c_nSocketAccessDenied = 10013;
inline constexpr TSocketError c_nSocketNetworkUnreachable = 10051;
inline constexpr TSocketError c_nSocketConnectionAborted = 10053;
inline constexpr TSocketError c_nSocketConnectionReset = 10054;
inline constexpr TSocketError c_nSocketNotConnected = 10057;
inline constexpr TSocketError c_nSocketTimedOut = 10060;
inline constexpr TSocketError c_nSocketConnectionRefused = 10061;
inline constexpr TSocketError c_nSocketHostUnreachable = 10065;
inline constexpr TSocketError c_nSocketHostNotFound = 11001;

TSocketError SocketErrorFromSystem(int error);

VELMAR_EXCEPTION(ESocketException, Exception);

// Some values of TCertificate::nVerifyResult.
inline constexpr int c_nCertificateExpired = 10;
inline constexpr int c_nCertificateHostNameMismatch = 62;
inline constexpr int c_nCertificateAddressMismatch = 64;
// Those that mean that no trusted authority vouches for the chain.
inline constexpr int c_arCertificateUntrusted[] = {2, 18, 19, 20, 21};

struct TCertificate {
  std::string strIssuer;  // on one line: "/O=Example/CN=Example CA"
  std::string strSubject;
  TDateTime dtNotBefore = 0;  // UTC
  TDateTime dtNotAfter = 0;
  int nVerifyResult = 0;  // OpenSSL's number for the fault found, or 0
  std::string strVerifyError;
};

}  // namespace velmar

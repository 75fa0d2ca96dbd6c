// A scripted client for the sandbox's own tests.
#pragma once

#include <openssl/ssl.h>
#include <zlib.h>

#include "sandbox/scripted_server.h"

namespace velmar::sandbox {

// The SHA-1 digest of the password "abc".
inline constexpr char kAbcDigest[] = "A9993E364706816ABA3E25717850C26C9CD0D89D";

inline TBytes Inflate(const TBytes& stream) {
  TBytes bytes(65'536);
  uLongf size = bytes.size();
  if (uncompress(bytes.data(), &size, stream.data(), stream.size()) != Z_OK) throw EWireError("Not a zlib stream");
  bytes.resize(size);
  return bytes;
}

inline TScriptedPeer ConnectTcp(int port, TFrameRule rule = LengthPrefixed) {
  return TScriptedPeer(TConnection::ConnectTo(port, rule));
}

inline TScriptedPeer ConnectTls(int port) {
  const std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  return TScriptedPeer(TConnection::ConnectTo(port, LengthPrefixed, context.get()));
}

}  // namespace velmar::sandbox

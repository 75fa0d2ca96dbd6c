// A scripted client for the sandbox's own tests.
#pragma once

#include <openssl/ssl.h>

#include "sandbox/scripted_server.h"

namespace velmar::sandbox {

inline TScriptedPeer ConnectTcp(int port, TFrameRule rule = LengthPrefixed) {
  return TScriptedPeer(TConnection::ConnectTo(port, rule));
}

inline TScriptedPeer ConnectTls(int port) {
  const std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  return TScriptedPeer(TConnection::ConnectTo(port, LengthPrefixed, context.get()));
}

}  // namespace velmar::sandbox

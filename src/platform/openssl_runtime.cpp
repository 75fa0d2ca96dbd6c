/*
 * Initialises OpenSSL once, through a static local, without its exit handler, and drains the
 * calling thread's error queue into one text, oldest error first, empty if none.
 */
#include "platform/openssl_runtime.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <array>

namespace velmar {

void StartOpenSsl() { [[maybe_unused]] static const int started = OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr); }

std::string TakeOpenSslErrors() {
  std::string texts;
  while (const unsigned long error = ERR_get_error()) {
    std::array<char, 256> text;
    ERR_error_string_n(error, text.data(), text.size());
    texts.append(texts.empty() ? "" : "\r\n").append(text.data());
  }
  return texts;
}

}  // namespace velmar

// What the platform layer's users of OpenSSL share. Any thread.
#pragma once

#include <string>

namespace velmar {

// Call before any other use of OpenSSL. It keeps OpenSSL from freeing its state at exit, when our threads may still
// be using it.
void StartOpenSsl();

// Empties the calling thread's error queue and returns its texts, joined by CR LF.
std::string TakeOpenSslErrors();

}  // namespace velmar

// Runs a real protocol client without a server: the harness hands fuzzed bytes to the client's processor on the
// client's own thread, exactly as the socket thread's blocks arrive, and then checks that a fresh connection still
// decodes a good frame. One harness lives for the whole process, on the fuzzing thread.
//
// An input is read as a stream description, so that the fuzzer reaches every message id with a well-formed length:
//
//   byte 0      the mode: bit 0 set sends the rest unframed, as raw transport bytes; otherwise the rest is records
//   records     an id, a body length (one byte), and that many body bytes, each framed by the protocol's rule
//   last byte   when bit 1 of the mode is set, the stream is cut short at that fraction of its length
//
// Frames go to the processor in blocks of 1 to 256 bytes, as bit 2 to 7 of the mode say, so that frames split
// across blocks are exercised too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/custom_client.h"
#include "net/ping_manager.h"
#include "platform/bytes.h"
#include "platform/message_loop.h"

namespace velmar::fuzz {

using TFramer = std::function<TBytes(std::uint8_t id, TByteSpan body)>;

struct TProtocolRules {
  TFramer Frame;
  // A frame that every connection decodes, whatever came before it.
  TBytes GoodFrame;
  std::uint8_t nGoodFrameID = 0;
};

// What a client of the harness is made from: the parent window and the ping manager it reports to.
using TClientFactory = std::function<std::unique_ptr<TCustomClient>(TWindowHandle parent, IPingManager& ping)>;

class TClientHarness {
 public:
  TClientHarness(const TClientFactory& factory, TProtocolRules rules);
  ~TClientHarness();
  TClientHarness(const TClientHarness&) = delete;
  TClientHarness& operator=(const TClientHarness&) = delete;

  // Aborts the process when the client does not come back: a fuzzer then keeps the input.
  void Run(TByteSpan input);

  // The transport bytes that an input stands for.
  TBytes Stream(TByteSpan input) const;

 private:
  void OnClientThread(const std::function<void()>& work) const;

  TProtocolRules m_Rules;
  TMessageWindow m_Parent{[](TMessage&) {}};
  TPingManager m_Ping;
  std::unique_ptr<TCustomClient> m_Client;
};

// The entry of the file targets: the first byte of an input picks one of the readers and the rest is the file. An
// exception that a reader lets out is the error path of the loaders, which log it and go on without the file. How many
// inputs each reader took is printed when the process ends.
using TFileReader = void (*)(TByteSpan);
void ReadAsFile(std::span<const TFileReader> readers, const std::uint8_t* data, std::size_t size);

// Prints what went wrong and aborts, which the fuzzer reports as a finding.
[[noreturn]] void Fail(const std::string& what);

// Points the data and configuration folders at a fresh temporary folder and stops the clock, once per process, so
// that no timer fires between inputs and nothing lands in the user's folders.
void PrepareProcess();

}  // namespace velmar::fuzz

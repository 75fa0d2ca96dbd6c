// Zephel frames of every id, each with the length field that its id calls for, cut short or mutated.
#include "fuzz/client_harness.h"
#include "fuzz/fuzz_target.h"
#include "marketdata/zephel_client.h"
#include "sandbox/zephel/framing.h"

namespace {

using namespace velmar;

// A frame of a fixed length gets the body cut or padded to it; an id that the protocol lacks goes out bare.
TBytes ZephelFrame(std::uint8_t id, TByteSpan body) {
  try {
    return sandbox::ZephelReply(id, sandbox::TFields().Raw(body));
  } catch (const sandbox::EWireError&) {
  }
  for (const std::size_t fixed : {0, 1, 8}) {
    TBytes fitted(fixed);
    std::copy_n(body.begin(), std::min(fixed, body.size()), fitted.begin());
    try {
      return sandbox::ZephelReply(id, sandbox::TFields().Raw(fitted));
    } catch (const sandbox::EWireError&) {
    }
  }
  return sandbox::BareFrame(id, sandbox::TFields().Raw(body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrepareProcess();
  static fuzz::TClientHarness harness(
      [](TWindowHandle parent, IPingManager& ping) {
        return std::make_unique<TZephelClient>(parent, 0, TServerExchangeRec{'B', 1}, TConnectionMode::cmDefault, ping);
      },
      // The clock signal is the server's heartbeat.
      {.Frame = ZephelFrame,
       .GoodFrame = sandbox::ZephelReply(3, sandbox::TFields().Double(45'000.5)),
       .nGoodFrameID = 3});
  harness.Run({data, size});
  return 0;
}

// Info frames of every id, cut short or mutated.
#include "fuzz/client_harness.h"
#include "fuzz/fuzz_target.h"
#include "hub/info/info_client.h"
#include "sandbox/wire.h"

// Runs each input through one harness, which is given a factory for TInfoClient and a function
// that frames a body under an id.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  fuzz::PrepareProcess();
  // Static, so built on the first input only, after PrepareProcess; later inputs reuse it with
  // whatever state it keeps.
  static fuzz::TClientHarness harness(
      [](TWindowHandle parent, IPingManager& ping) {
        return std::make_unique<TInfoClient>(parent, ping, TConnectionMode::cmDefault);
      },
      {.Frame = [](std::uint8_t id, TByteSpan body) { return sandbox::Frame(id, sandbox::TFields().Raw(body)); },
       .GoodFrame = sandbox::Frame(0, sandbox::TFields().Double(45'000.5)),
       .nGoodFrameID = 0});
  harness.Run({data, size});
  return 0;
}

// Strix source text, as the assistant's replies bring it: any bytes, cut into lines at LF. Each input is compiled
// as the library's caller compiles it: parsed, then optimised, turned into machine code and described, also when the
// parse failed. Its code then runs in a machine over 20 bars. Errors in the text are events of the parser, and errors
// of the code end its run; anything that escapes the sanitizers, hangs or allocates without bound is a finding.
#include <string>
#include <string_view>

#include "fuzz/client_harness.h"
#include "fuzz/fuzz_target.h"
#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_parser.h"
#include "strategy/vm/language_virtual_machine.h"
#include "tests/support/strix_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  fuzz::PrepareProcess();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TStrings lines;
  for (;;) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  TLanguageParser parser(&lines, nullptr, false);
  parser.SetSourceName("Fuzz");
  parser.Parse();
  TLanguageCodeGenerator& coder = *parser.Coder();
  coder.OptimizeCode();
  coder.GenerateVMCode(false);
  const auto description = coder.GetProgramDescription({}, {}, {});
  if (!description) return 1;
  std::vector<double> closes;
  for (int bar = 0; bar < 20; ++bar) closes.push_back(10 + bar % 7);
  test::TStrixSerie bars(closes);
  test::TStrixSerie result;
  TLanguageVirtualMachine vm;
  // Enough for every loop of the corpus to end; an endless one is stopped the same way, only sooner.
  vm.SetInstructionBudget(20'000);
  vm.SetDataSerie(&bars);
  vm.SetResultSerie(&result);
  vm.AddProgram(description.get());
  for (int bar = 0; bar < 20; ++bar) {
    result.SetBar(bar);
    vm.SetCurrentPos(bar);
    vm.Run();
  }
  return 0;
}

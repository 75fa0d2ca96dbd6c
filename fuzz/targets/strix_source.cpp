// Strix source text, as the assistant's replies bring it: any bytes, cut into lines at LF. Each input is compiled
// as the library's caller compiles it: parsed, then optimised, turned into machine code and described, also when the
// parse failed. Errors in the text are events of the parser; anything that escapes the sanitizers, hangs or
// allocates without bound is a finding.
#include <string>
#include <string_view>

#include "fuzz/client_harness.h"
#include "fuzz/fuzz_target.h"
#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_parser.h"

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
  return description ? 0 : 1;
}

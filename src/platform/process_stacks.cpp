#include <backtrace.h>
#include <cxxabi.h>
#include <fmt/format.h>
#include <link.h>
#include <unwind.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/files.h"
#include "platform/process.h"

namespace velmar {
namespace {

struct TStackWalk {
  std::vector<std::uintptr_t> Addresses;
  std::size_t nMaxFrames;
  int nSkip;
};

_Unwind_Reason_Code AddFrame(_Unwind_Context* frame, void* data) {
  auto& walk = *static_cast<TStackWalk*>(data);
  const std::uintptr_t address = _Unwind_GetIP(frame);
  if (address == 0 || walk.Addresses.size() == walk.nMaxFrames) return _URC_END_OF_STACK;
  if (walk.nSkip-- <= 0) walk.Addresses.push_back(address);
  return _URC_NO_REASON;
}

int AddModule(dl_phdr_info* module, std::size_t, void* data) {
  std::uintptr_t start = UINTPTR_MAX;
  std::uintptr_t end = 0;
  for (const auto& segment : std::span(module->dlpi_phdr, module->dlpi_phnum)) {
    if (segment.p_type != PT_LOAD) continue;
    start = std::min(start, segment.p_vaddr);
    end = std::max(end, segment.p_vaddr + segment.p_memsz);
  }
  auto& modules = *static_cast<std::vector<TModuleInfo>*>(data);
  if (start < end) modules.push_back({module->dlpi_name, module->dlpi_addr + start, end - start});
  return 0;
}

std::optional<TModuleInfo> ModuleAt(std::uintptr_t address) {
  for (TModuleInfo& module : LoadedModules()) {
    if (address - module.nBase < module.nSize) return std::move(module);
  }
  return std::nullopt;
}

std::string Demangled(const char* symbol) {
  const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(symbol, nullptr, nullptr, nullptr), std::free);
  return name ? name.get() : symbol;
}

void IgnoreError(void*, const char*, int) {}

int TakeSourceLine(void* data, std::uintptr_t, const char* file, int line, const char* function) {
  auto& location = *static_cast<TCodeLocation*>(data);
  if (function) location.strFunction = Demangled(function);
  if (file) location.strFile = file;
  location.nLine = line;
  return 1;  // the innermost inlined call is enough
}

void TakeSymbol(void* data, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t) {
  if (symbol) static_cast<TCodeLocation*>(data)->strFunction = Demangled(symbol);
}

void AddSymbols(std::uintptr_t address, TCodeLocation& location) {
  static std::mutex symbolsLock;
  const std::lock_guard lock(symbolsLock);
  static backtrace_state* const symbols = backtrace_create_state(nullptr, 0, IgnoreError, nullptr);
  if (!symbols) return;
  backtrace_pcinfo(symbols, address, TakeSourceLine, IgnoreError, &location);
  if (location.strFunction.empty()) backtrace_syminfo(symbols, address, TakeSymbol, IgnoreError, &location);
}

}  // namespace

[[gnu::noinline]] std::vector<std::uintptr_t> CaptureStack(std::size_t maxFrames, int skip) {
  TStackWalk walk{{}, maxFrames, skip + 1};
  _Unwind_Backtrace(AddFrame, &walk);
  return std::move(walk.Addresses);
}

std::vector<TModuleInfo> LoadedModules() {
  std::vector<TModuleInfo> modules;
  dl_iterate_phdr(AddModule, &modules);
  // The loader lists the executable first, without a name.
  if (!modules.empty() && modules.front().strPath.empty()) modules.front().strPath = ExecutablePath();
  return modules;
}

std::uintptr_t LibraryLoadAddress() {
  static const std::uintptr_t base = ModuleAt(reinterpret_cast<std::uintptr_t>(&LibraryLoadAddress)).value().nBase;
  return base;
}

std::optional<TCodeLocation> LocateAddress(std::uintptr_t address) {
  const auto module = ModuleAt(address);
  if (!module) return std::nullopt;
  TCodeLocation location{module->strPath, address - module->nBase};
  AddSymbols(address - 1, location);  // a return address is that of the instruction after the call
  return location;
}

std::string DescribeAddress(std::uintptr_t address) {
  const auto location = LocateAddress(address);
  if (!location) return fmt::format("0x{:X}", address);
  std::string text = fmt::format("{}+0x{:X}", ExtractFileName(location->strModule), location->nOffset);
  if (!location->strFunction.empty()) text += ' ' + location->strFunction;
  if (!location->strFile.empty()) text += fmt::format(" ({}:{})", ExtractFileName(location->strFile), location->nLine);
  return text;
}

}  // namespace velmar

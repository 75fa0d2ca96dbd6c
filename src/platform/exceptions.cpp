/*
 * Each new `Exception` records its thread's call stack in one fixed array per thread, which a
 * handler can read back until that thread creates another. The throw helpers serve the header's
 * inline checks.
 */
#include "platform/exceptions.h"

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/process.h"

namespace velmar {
namespace {

// An array, because a thread-local with a destructor would keep the library from being unloaded.
constinit thread_local std::array<std::uintptr_t, 24> t_arLastStack{};

}  // namespace

Exception::Exception(std::string message) : m_strMessage(std::move(message)) {
  // Cleared first, so that a shorter stack leaves no old addresses behind it.
  t_arLastStack = {};
  std::ranges::copy(CaptureStack(t_arLastStack.size(), 1), t_arLastStack.begin());
}

std::vector<std::uintptr_t> LastExceptionStack() {
  // The first zero ends the list; a full array has none and is returned whole.
  return {t_arLastStack.begin(), std::ranges::find(t_arLastStack, 0U)};
}

std::string ExceptionClassName(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return std::string(own->ClassName());

  const char* mangled = typeid(error).name();
  // The demangled name is allocated with malloc, hence `std::free`; on failure it is null and the
  // mangled name serves.
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, nullptr),
                                                         &std::free);
  return name ? name.get() : mangled;
}

void ThrowArgumentOutOfRange() { throw EArgumentOutOfRangeException("Argument out of range"); }
void ThrowInvalidCast() { throw EInvalidCast("Invalid class typecast"); }
void ThrowNullPointer() { throw EAccessViolation("Access violation"); }
void ThrowDivByZero() { throw EDivByZero("Division by zero"); }

}  // namespace velmar

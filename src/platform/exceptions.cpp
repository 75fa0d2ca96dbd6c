#include "platform/exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace velmar {

std::string ExceptionClassName(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return std::string(own->ClassName());

  const char* mangled = typeid(error).name();
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, nullptr),
                                                         &std::free);
  return name ? name.get() : mangled;
}

void ThrowArgumentOutOfRange() { throw EArgumentOutOfRangeException("Argument out of range"); }
void ThrowInvalidCast() { throw EInvalidCast("Invalid class typecast"); }
void ThrowNullPointer() { throw EAccessViolation("Access violation"); }
void ThrowDivByZero() { throw EDivByZero("Division by zero"); }

}  // namespace velmar

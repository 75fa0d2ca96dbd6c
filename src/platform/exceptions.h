// The library's exceptions, and the checks that turn a bad index, cast, pointer or divisor into one of them.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmar {

// Log lines print the class name beside the message, so every exception knows both.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message);

  virtual std::string_view ClassName() const { return "Exception"; }
  const std::string& Message() const { return m_strMessage; }
  const char* what() const noexcept override { return m_strMessage.c_str(); }

 private:
  std::string m_strMessage;
};

// Declares an exception class that adds nothing to its base but a name. Names of classes cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VELMAR_EXCEPTION(Name, Base)                              \
  class Name : public Base {                                      \
   public:                                                        \
    using Base::Base;                                             \
    std::string_view ClassName() const override { return #Name; } \
  }
// NOLINTEND(bugprone-macro-parentheses)

VELMAR_EXCEPTION(EAccessViolation, Exception);
VELMAR_EXCEPTION(EArgumentException, Exception);
VELMAR_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
VELMAR_EXCEPTION(EAssertionFailed, Exception);
VELMAR_EXCEPTION(EConvertError, Exception);
VELMAR_EXCEPTION(EDivByZero, Exception);
VELMAR_EXCEPTION(EInOutError, Exception);
VELMAR_EXCEPTION(EInvalidCast, Exception);
VELMAR_EXCEPTION(EInvalidOp, Exception);  // A floating-point value that has no integer form.
VELMAR_EXCEPTION(EInvalidOperation, Exception);
VELMAR_EXCEPTION(EListError, Exception);
VELMAR_EXCEPTION(EOSError, Exception);
VELMAR_EXCEPTION(ERangeError, Exception);
VELMAR_EXCEPTION(EStreamError, Exception);
VELMAR_EXCEPTION(EFCreateError, EStreamError);
VELMAR_EXCEPTION(EFOpenError, EStreamError);
VELMAR_EXCEPTION(EReadError, EStreamError);
VELMAR_EXCEPTION(EWriteError, EStreamError);

// `ClassName` for our own exceptions; the C++ type's name for any other.
std::string ExceptionClassName(const std::exception& error);

// The return addresses at which the calling thread last created an `Exception`, innermost first. Error reports need
// them because the stack is gone by the time a handler runs.
std::vector<std::uintptr_t> LastExceptionStack();

// Out of line, so that the checks below stay small where they are inlined.
[[noreturn]] void ThrowArgumentOutOfRange();
[[noreturn]] void ThrowInvalidCast();
[[noreturn]] void ThrowNullPointer();
[[noreturn]] void ThrowDivByZero();

template <std::integral Index, std::integral Count>
constexpr void CheckIndex(Index index, Count count) {
  if (std::cmp_less(+index, 0) || std::cmp_greater_equal(+index, +count)) ThrowArgumentOutOfRange();
}

// `items[index]`, or EArgumentOutOfRangeException.
template <class Items, std::integral Index>
constexpr decltype(auto) CheckedAt(Items&& items, Index index) {
  CheckIndex(index, std::size(items));
  return items[index];
}

// `*pointer` for a plain or smart pointer, or EAccessViolation.
template <class Pointer>
constexpr decltype(auto) Deref(const Pointer& pointer) {
  if (!pointer) ThrowNullPointer();
  return *pointer;
}

// The object as a `To`, or EInvalidCast. A null pointer stays null.
template <class To, class From>
To* CheckedCast(From* object) {
  auto* result = dynamic_cast<To*>(object);
  if (object && !result) ThrowInvalidCast();
  return result;
}

// Integer quotient and remainder, or EDivByZero. The one quotient that overflows wraps.
template <std::integral A, std::integral B>
constexpr auto CheckedDiv(A dividend, B divisor) {
  using Result = decltype(dividend / divisor);
  if (divisor == 0) ThrowDivByZero();
  if (std::cmp_equal(+divisor, -1)) return static_cast<Result>(0 - static_cast<std::uint64_t>(dividend));
  return dividend / divisor;
}

template <std::integral A, std::integral B>
constexpr auto CheckedMod(A dividend, B divisor) {
  if (divisor == 0) ThrowDivByZero();
  return std::cmp_equal(+divisor, -1) ? 0 : dividend % divisor;
}

}  // namespace velmar

#include "core/guarded.h"

#include <cxxabi.h>

#include "logging/log.h"
#include "logging/silent_error.h"

namespace velmar {

std::string CurrentExceptionMessage() noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    // A host's callback may throw anything.
    return CurrentExceptionClassName();
  }
}

std::string CurrentExceptionClassName() noexcept {
  // The exception of another language's runtime has no C++ type.
  if (!std::current_exception()) return "Unknown";
  return ClassNameOf(*abi::__cxa_current_exception_type());
}

void detail::LogCurrentException(std::string_view prefix, std::string_view separator) noexcept {
  AppendLogError("{}{}{}", prefix, separator, CurrentExceptionMessage());
}

void detail::ReportCurrentException(TErrorSender sender, std::string_view prefix) noexcept {
  TExceptionObject::SilentException(sender, std::string(prefix) + CurrentExceptionMessage());
}

}  // namespace velmar

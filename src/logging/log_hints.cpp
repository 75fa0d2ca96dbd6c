#include "logging/log_hints.h"

#include <mutex>
#include <set>
#include <string>

#include "core/guarded.h"
#include "logging/log.h"

namespace velmar {
namespace {

struct TWrittenHints {
  std::mutex Lock;
  std::set<std::string, std::less<>> setTexts;
};

// Never destroyed: a host may exit without finalising while our threads still log.
TWrittenHints& Written() {
  static TWrittenHints& written = *new TWrittenHints;
  return written;
}

bool IsNew(std::string_view text) {
  const std::scoped_lock lock(Written().Lock);
  return Written().setTexts.emplace(text).second;
}

}  // namespace

void AppendLogHint(std::string_view text) noexcept {
  Guarded("AppendLogHint", [&] {
    if (IsNew(text)) AppendLogError(text);
  });
}

void ForgetLogHints() {
  const std::scoped_lock lock(Written().Lock);
  Written().setTexts.clear();
}

}  // namespace velmar

#include "core/data_protection.h"

#include <fmt/core.h>

#include <algorithm>

#include "core/guarded.h"
#include "logging/silent_error.h"
#include "platform/crypto.h"

namespace velmar {
namespace {

// Random bytes around the secret. Stored data is unwrapped by position, so the sizes are fixed.
constexpr std::size_t kFillerBefore = 89;
constexpr std::size_t kFillerAfter = 90;
constexpr std::size_t kEntropySize = 16;

bool Reported(std::string_view operation, TByteSpan entropy, const auto& work) {
  std::string reason;
  try {
    work();
    return true;
  } catch (const ECryptoError& error) {
    reason = fmt::format("Crypt{} falhou | LastError=0x{:08X} EntropyLen={}", operation, error.Code(), entropy.size());
  } catch (...) {
    reason = CurrentExceptionMessage();
  }
  ReportSilentError(nullptr, fmt::format("SecurityUtilsU.{}: {}", operation, reason));
  return false;
}

}  // namespace

bool ProtectData(TBytes& data, TByteSpan entropy) {
  if (data.empty()) return true;
  TBytes padded;
  TBytes sealed;
  const bool succeeded = Reported("ProtectData", entropy, [&] {
    padded = RandomBytes(kFillerBefore + data.size() + kFillerAfter);
    std::ranges::copy(data, padded.begin() + kFillerBefore);
    sealed = SealSecret(padded, entropy);
  });
  WipeBytes(padded);
  WipeBytes(data);
  data = std::move(sealed);
  return succeeded;
}

bool UnprotectData(TBytes& data, TByteSpan entropy) {
  if (data.empty()) return true;
  TBytes padded;
  const bool succeeded = Reported("UnprotectData", entropy, [&] {
    padded = OpenSecret(data, entropy);
    if (padded.size() < kFillerBefore + kFillerAfter) throw ECryptoError("The filler is missing", kInvalidDataError);
    data.assign(padded.begin() + kFillerBefore, padded.end() - kFillerAfter);
  });
  WipeBytes(padded);
  return succeeded;
}

bool ProtectText(std::string_view text, TBytes& data, TByteSpan entropy) {
  WipeBytes(data);
  data = ToBytes(text);
  return ProtectData(data, entropy);
}

bool UnprotectText(std::string& text, TByteSpan data, TByteSpan entropy) {
  SecureWipe(text);
  TBytes plain = ToBytes(data);
  if (!UnprotectData(plain, entropy)) return false;
  text = AsChars(plain);
  WipeBytes(plain);
  return true;
}

TBytes NewRandomEntropy() { return RandomBytes(kEntropySize); }

void WipeBytes(TBytes& data) {
  SecureWipe(data);
  data.clear();
}

}  // namespace velmar

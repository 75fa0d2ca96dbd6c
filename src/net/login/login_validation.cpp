#include "net/login/login_validation.h"

#include <algorithm>

#include "core/guarded.h"
#include "core/text_utils.h"
#include "model/session/login_rec.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TLoginValidationError;

TLoginValidationResult ValidateEmail(std::string_view text) {
  TLoginValidationResult result{"", TLoginType::nltEmail, lveInvalidEmail};
  if (!std::ranges::all_of(text, [](char c) { return c >= ' ' && c <= '~'; })) return result;
  result.strSanitized = LowerCase(text);
  GuardedSilent("SanitizeAndValidateLogin Email validation Error=", [&] {
    if (IsValidEmail(result.strSanitized)) result.lveError = lveNone;
  });
  return result;
}

TLoginValidationResult ValidateDocument(std::string_view text) {
  TLoginValidationResult result{"", TLoginType::nltDocument, lveInvalidDocumento};
  GuardedSilent("SanitizeAndValidateLogin CPF validation Error=", [&] {
    if (!IsValidCPF(text) && !IsValidCNPJ(text)) return;
    std::ranges::copy_if(text, std::back_inserter(result.strSanitized), IsDigit);
    result.lveError = lveNone;
  });
  return result;
}

}  // namespace

TLoginValidationResult SanitizeAndValidateLogin(std::string_view login) {
  const auto text = TrimView(login);
  if (text.empty()) return {.lveError = lveEmpty};
  return LoginTypeOfText(text) == TLoginType::nltEmail ? ValidateEmail(text) : ValidateDocument(text);
}

TLoginType LoginTypeOfText(std::string_view login) { return TLoginRec::GetLoginType(login); }

}  // namespace velmar

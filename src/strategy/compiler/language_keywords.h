// The language's own words and the accent folding that the lexer and the symbol table share. Pure; any thread.
#pragma once

#include <string_view>

namespace velmar {

// Accented Latin letters (192 to 252) to their base letter; every other character, ñ among them, as it is.
constexpr char32_t FoldAccent(char32_t c) {
  if (c < 192 || c > 252) return c;
  if (c <= 198) return U'A';
  if (c == 199) return U'C';
  if (c <= 203) return U'E';
  if (c <= 207) return U'I';
  if (c >= 210 && c <= 214) return U'O';
  if (c >= 217 && c <= 220) return U'U';
  if (c >= 224 && c <= 230) return U'a';
  if (c == 231) return U'c';
  if (c >= 232 && c <= 235) return U'e';
  if (c >= 236 && c <= 239) return U'i';
  if (c >= 242 && c <= 246) return U'o';
  if (c >= 249) return U'u';
  return c;
}

// The 27 keywords, by token code, in each language.
extern const std::string_view c_arEnglishKeywords[27];
extern const std::string_view c_arPortugueseKeywords[27];

// The end of a run: the registered language is built again on next use.
void ReleaseRegisteredLanguage();

}  // namespace velmar

/*
 * Splits the text into tokens with a state machine over decoded characters. GetNextToken starts
 * RunStates, which pulls characters through NextChar, hands back what it read too far with
 * BackChar, and closes a token by cutting its text with TakeLexeme and finding or adding its
 * record in the symbol table. The shared state is a line index and two 1-based columns: where the
 * current lexeme begins and which character is read next. A lexeme is cut from one line, so a
 * state that stops at a line end steps back before taking its text.
 */
#include "strategy/compiler/language_lexer.h"

#include <charconv>

#include "platform/encodings.h"
#include "platform/format_settings.h"
#include "platform/number_text.h"
#include "strategy/compiler/language_keywords.h"
#include "strategy/compiler/language_symbol_table.h"
#include "strategy/compiler/language_texts.h"

namespace velmar {
namespace {

constexpr char32_t c_cEnd = 0;
// The value lies within the blanks 8 to 13 of stStart, so a line end between two tokens is skipped
// like a space.
constexpr char32_t c_cLineEnd = 13;
constexpr std::int64_t c_nNoAdvanceLimit = 1'048'576;

// Characters get here after FoldAccent, so é passes as e; ñ is not folded, is no letter here and
// ends as an illegal character.
constexpr bool IsLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_'; }
constexpr bool IsDigitChar(char32_t c) { return c >= U'0' && c <= U'9'; }

std::string ToUtf8(std::u32string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char32_t c : text) AppendUtf8(result, c);
  return result;
}

// The lexer's states that read on (the others make their token at once).
enum TState : std::uint8_t {
  stStart = 0,
  stIdentifier = 1,
  stInteger = 2,
  stPoint = 3,
  stDecimal = 4,
  stColon = 7,
  stGreater = 10,
  stLess = 12,
  stComment = 19,
  stFullStop = 21,
  stSlash = 24,
  stLineComment = 25,
  stString = 27,
};

}  // namespace

TLanguageLexer::TLanguageLexer(TLanguageSymbolTable* Table) : m_SymbolTable(Table) { Reset(); }

// Null detaches the lexer from its text, and NextChar then gives only the end. All decoded flags
// start false, so no line of the former text is served again.
void TLanguageLexer::SetEntryText(const TStrings* lstEntryText) {
  m_lstEntryText = lstEntryText;
  m_lstDecoded.clear();
  m_lstIsDecoded.clear();
  if (lstEntryText) {
    m_lstDecoded.resize(lstEntryText->size());
    m_lstIsDecoded.resize(lstEntryText->size());
  }
  Reset();
}

void TLanguageLexer::Reset() {
  m_nLinePos = 0;
  m_nBeginPos = 1;
  m_nForwardPos = 1;
  m_nLastPos = 1;
  m_nLastEndPos = 0;
  m_arLexerWarnings.clear();
}

// An index out of range throws from at(); a negative one turns into a huge value in the cast and
// throws as well.
LexerEventRec TLanguageLexer::GetLexerWarning(std::int32_t nIndex) const {
  return m_arLexerWarnings.at(static_cast<std::size_t>(nIndex));
}

// A line is decoded once, so a change made to it after its first reading is not seen until
// SetEntryText runs again. The index is not checked here: callers must pass an existing line.
const std::u32string& TLanguageLexer::Line(std::int32_t nIndex) {
  const auto index = static_cast<std::size_t>(nIndex);
  if (!m_lstIsDecoded[index]) {
    const std::string_view text = (*m_lstEntryText)[index];
    auto& decoded = m_lstDecoded[index];
    for (std::size_t position = 0; position < text.size();) decoded.push_back(NextCodePoint(text, position));
    m_lstIsDecoded[index] = true;
  }
  return m_lstDecoded[index];
}

char32_t TLanguageLexer::NextChar() {
  if (!m_lstEntryText || m_nLinePos >= static_cast<std::int32_t>(m_lstEntryText->size())) return c_cEnd;
  const auto& line = Line(m_nLinePos);
  // Every line, the last and the empty ones too, gives one line end after its characters: in "ab"
  // positions 1 and 2 give the letters and position 3 the line end. A word or number that closes
  // the text is therefore finished before c_cEnd arrives.
  if (static_cast<std::int32_t>(line.size()) < m_nForwardPos) {
    ++m_nLinePos;
    m_nForwardPos = 1;
    return c_cLineEnd;
  }
  // Only the character given to the states is folded. The stored line keeps its accents, and
  // TakeLexeme cuts from that line, so the lexeme has the spelling of the source.
  return FoldAccent(line[static_cast<std::size_t>(m_nForwardPos++ - 1)]);
}

// Undoes one NextChar. From position 1 it returns to the place just past the previous line's last
// character, so the line end is read again: after "ab" the position goes from 1 back to 3.
// NextChar does not move when it gives the end of the text, so that reading must not be undone.
void TLanguageLexer::BackChar() {
  if (m_nForwardPos - 1 == 0 && m_nLinePos == 0) return;
  if (--m_nForwardPos == 0) {
    --m_nLinePos;
    m_nForwardPos = static_cast<std::int32_t>(Line(m_nLinePos).size()) + 1;
  }
}

void TLanguageLexer::SkipLexeme() { m_nBeginPos = m_nForwardPos; }

// Cuts from the begin column up to, but without, the next character to read, then starts the next
// lexeme there. For "ab+" the + has been read and given back, so begin is 1 and forward 3, and
// characters 0 and 1 make "ab". The old begin stays in m_nLastPos for StartPos.
std::string TLanguageLexer::TakeLexeme() {
  std::string lexeme;
  if (m_lstEntryText && m_nLinePos < static_cast<std::int32_t>(m_lstEntryText->size())) {
    const auto& line = Line(m_nLinePos);
    const auto begin = static_cast<std::size_t>(std::max(m_nBeginPos, 1) - 1);
    const auto end = std::min(static_cast<std::size_t>(std::max(m_nForwardPos - 1, 0)), line.size());
    if (begin < end) lexeme = ToUtf8(std::u32string_view(line).substr(begin, end - begin));
  }
  m_nLastPos = m_nBeginPos;
  m_nBeginPos = m_nForwardPos;
  return lexeme;
}

// A record already in the table is returned with its own token code; the Token argument counts
// only for text that is new. That is how a word read as an identifier can come back as a keyword.
PNameRecord TLanguageLexer::LookupToken(const std::string& strLexeme, TLanguageToken Token) {
  if (const auto found = m_SymbolTable->FindName(strLexeme, false)) return found;
  const auto name = m_SymbolTable->AllocName();
  name->strName = strLexeme;
  name->Token = Token;
  name->strPrettyName = strLexeme;
  name->bInnerFunction = false;
  m_SymbolTable->AddName(name, SymbolTableType::sstLocal);
  return name;
}

// Reports the character through a token whose name is the message itself. It bears
// tkInitialization, so whoever tests for that code must also compare the name. The message holds
// the line number, so the same character on the same line finds its earlier record.
PNameRecord TLanguageLexer::IllegalCharToken(char32_t Character) {
  std::string character;
  AppendUtf8(character, Character);
  const auto message = Format(LanguageLexerTexts()->IllegalChar, std::to_string(m_nLinePos + 1), character);
  PNameRecord token = m_SymbolTable->FindName(message, false);
  if (!token) {
    token = m_SymbolTable->AllocName();
    token->strName = message;
    token->strPrettyName = message;
    token->Token = TLanguageToken::tkInitialization;
    m_SymbolTable->AddName(token, SymbolTableType::sstLocal);
  }
  m_nLastPos = m_nBeginPos;
  // What was read so far is dropped with the bad character: "12ab" reports a, and the next token
  // is the identifier b.
  m_nBeginPos = m_nForwardPos;
  return token;
}

PNameRecord TLanguageLexer::IntegerLiteral(const std::string& strLexeme) {
  const auto token = LookupToken(strLexeme, TLanguageToken::tkNumber);
  if (token->Id_Type != IDType::ID_NoType) return token;  // a constant met before, or one of the table's
  std::int64_t nValue = 0;
  const auto [end, error] = std::from_chars(strLexeme.data(), strLexeme.data() + strLexeme.size(), nValue);
  // Digits that do not fit in 64 bits give c_nNoValue instead of a wrapped number.
  if (error != std::errc{} || end != strLexeme.data() + strLexeme.size()) nValue = c_nNoValue;
  token->Id_DataType = TLanguageDataType::dtInteger;
  token->Id_Type = IDType::Constant_Type;
  token->nValue = nValue;
  token->dValue = static_cast<double>(nValue);
  return token;
}

PNameRecord TLanguageLexer::DecimalLiteral(const std::string& strLexeme) {
  const auto token = LookupToken(strLexeme, TLanguageToken::tkNumber);
  if (token->Id_Type != IDType::ID_NoType) return token;
  const auto& settings = FormatSettings();
  auto text = strLexeme;
  // The source always writes a point, while TryStrToFloat expects the separator of the settings,
  // so the point is exchanged in a copy and the record's name keeps it.
  if (settings.DecimalSeparator != '.')
    if (const auto point = text.find('.'); point != text.npos) text[point] = settings.DecimalSeparator;
  const double dValue = TryStrToFloat(text, settings).value_or(-1.0E16);
  token->Id_DataType = TLanguageDataType::dtFloat;
  token->Id_Type = IDType::Constant_Type;
  token->dValue = dValue;
  // Digits and one point only, so the value is finite; a huge one is held at the 64-bit limits.
  token->nValue = dValue >= 0x1p63   ? std::numeric_limits<std::int64_t>::max()
                  : dValue < -0x1p63 ? std::numeric_limits<std::int64_t>::min()
                                     : static_cast<std::int64_t>(dValue);
  return token;
}

// The lexeme comes with its quotes and the name keeps them, so the string "abc" and the identifier
// abc have separate records. Only strValue is without them.
PNameRecord TLanguageLexer::StringLiteral(const std::string& strLexeme) {
  const auto token = LookupToken(strLexeme, TLanguageToken::tkString);
  if (token->Id_Type != IDType::ID_NoType) return token;
  token->Id_DataType = TLanguageDataType::dtString;
  token->Id_Type = IDType::Constant_Type;
  token->strValue.clear();
  for (const char c : token->strPrettyName)
    if (c != '"') token->strValue.push_back(c);
  return token;
}

PNameRecord TLanguageLexer::GetNextToken() {
  m_nLastTokenLine = m_nLinePos;
  // The begin column still stands just past the previous token, before any blanks are skipped, so
  // it is taken before reading starts.
  m_nLastEndPos = m_nBeginPos;
  char32_t cLast = c_cEnd;
  PNameRecord result;
  if (m_bReturningComment) {
    m_bReturningComment = false;
    // The previous call stopped in front of the line end inside a brace comment. That line end is
    // consumed here and the lexeme restarts at column 1 of the next line, otherwise the same piece
    // would be returned again.
    NextChar();
    SkipLexeme();
    // A comment opened in an earlier call has no opening line of its own to report.
    m_nCommentLine = 0;
    m_nCommentColumn = 0;
    result = RunStates(stComment, cLast);
  } else {
    result = RunStates(stStart, cLast);
  }
  // Equal neighbours count too, as both parentheses of "((" share one record, and the count is not
  // set back when another token comes. The limit is therefore a total over the lexer's life, far
  // above what a loop needs to reach it.
  if (result == m_nrLastReadToken && ++m_nNoAdvanceCount > c_nNoAdvanceLimit)
    throw ELexerException("Lexer no advancing, possible infinite loop");
  m_nrLastReadToken = result;
  return result;
}

PNameRecord TLanguageLexer::RunStates(int nState, char32_t& cLast) {
  const auto emit = [&](TLanguageToken Token) { return LookupToken(TakeLexeme(), Token); };
  for (;;) {
    const char32_t c = NextChar();
    cLast = c;
    if (c == c_cEnd) {
      // The text may end inside a brace comment because line ends do not close it; the warning
      // then points at the opening brace.
      if (nState == stComment) {
        m_arLexerWarnings.push_back({LanguageLexerTexts()->WarningEndStreamWithinComment, m_nCommentLine,
                                     m_nCommentColumn, m_nCommentColumn + 1});
      }
      return nullptr;
    }
    switch (nState) {
      case stStart:
        if ((c >= 8 && c <= 13) || c == U' ') {
          SkipLexeme();
        } else if (IsLetter(c)) {
          nState = stIdentifier;
        } else if (IsDigitChar(c)) {
          nState = stInteger;
        } else if (c == U'+' || c == U'-') {
          return emit(TLanguageToken::tkAdditive);
        } else if (c == U'*') {
          return emit(TLanguageToken::tkMultiplicative);
        } else if (c == U':') {
          nState = stColon;
        } else if (c == U'=') {
          return emit(TLanguageToken::tkRelational);
        } else if (c == U'>') {
          nState = stGreater;
        } else if (c == U'<') {
          nState = stLess;
        } else if (c == U'(') {
          return emit(TLanguageToken::tkOpenParen);
        } else if (c == U')') {
          return emit(TLanguageToken::tkCloseParen);
        } else if (c == U'[') {
          return emit(TLanguageToken::tkOpenBracket);
        } else if (c == U',') {
          return emit(TLanguageToken::tkComma);
        } else if (c == U'{') {
          // Kept now because the begin column moves on with each returned piece of the comment.
          m_nCommentLine = m_nLinePos + 1;
          m_nCommentColumn = m_nBeginPos;
          nState = stComment;
        } else if (c == U';') {
          return emit(TLanguageToken::tkSemicolon);
        } else if (c == U'.') {
          nState = stFullStop;
        } else if (c == U']') {
          return emit(TLanguageToken::tkCloseBracket);
        } else if (c == U'/') {
          nState = stSlash;
        } else if (c == U'|') {
          return emit(TLanguageToken::tkBar);
        } else if (c == U'"') {
          nState = stString;
        } else {
          return IllegalCharToken(c);
        }
        break;
      case stIdentifier:
        if (!IsLetter(c) && !IsDigitChar(c)) {
          BackChar();
          return emit(TLanguageToken::tkIdentifier);
        }
        break;
      case stInteger:
        if (c == U'.') {
          nState = stPoint;
        } else if (IsLetter(c)) {
          return IllegalCharToken(c);
        } else if (!IsDigitChar(c)) {
          BackChar();
          return IntegerLiteral(TakeLexeme());
        }
        break;
      case stPoint:
        if (IsDigitChar(c)) {
          nState = stDecimal;
        } else if (IsLetter(c)) {
          return IllegalCharToken(c);
        } else {
          // The point does not belong to the number, so both it and the character after it are
          // given back: "1..5" yields 1, then the range "..", then 5.
          BackChar();
          BackChar();
          return IntegerLiteral(TakeLexeme());
        }
        break;
      case stDecimal:
        if (!IsDigitChar(c)) {
          BackChar();
          return DecimalLiteral(TakeLexeme());
        }
        break;
      case stColon:
        if (c == U'=') return emit(TLanguageToken::tkAssign);
        BackChar();
        return emit(TLanguageToken::tkColon);
      case stGreater:
        // Takes in the = of ">="; any other character belongs to the next token.
        if (c != U'=') BackChar();
        return emit(TLanguageToken::tkRelational);
      case stLess:
        if (c != U'=' && c != U'>') BackChar();
        return emit(TLanguageToken::tkRelational);
      case stComment:
        if (c == U'}') {
          if (m_bReturnComments) return emit(TLanguageToken::tkComment);
          SkipLexeme();
          nState = stStart;
        } else if (c == c_cLineEnd && m_bReturnComments) {
          // A comment over several lines is returned one piece per line: "{ab" and "cd}" on two
          // lines give "{ab " and "cd}". The step back keeps this line current for TakeLexeme, and
          // the flag makes the next call go on inside the comment.
          BackChar();
          auto lexeme = TakeLexeme();
          lexeme += ' ';
          m_bReturningComment = true;
          return LookupToken(lexeme, TLanguageToken::tkComment);
        }
        break;
      case stFullStop:
        if (c == U'.') return emit(TLanguageToken::tkRange);
        BackChar();
        return emit(TLanguageToken::tkRange);
      case stSlash:
        if (c == U'/') {
          nState = stLineComment;
        } else {
          BackChar();
          return emit(TLanguageToken::tkMultiplicative);
        }
        break;
      case stLineComment:
        if (c == c_cLineEnd) {
          if (m_bReturnComments) {
            // Without the step back the lexer would already be on the next line, and the comment's
            // text could not be cut.
            BackChar();
            return emit(TLanguageToken::tkComment);
          }
          SkipLexeme();
          nState = stStart;
        }
        break;
      case stString:
        if (c == U'"') return StringLiteral(TakeLexeme());
        if (c == c_cLineEnd) {
          // A string may not cross lines. Stepping back first puts the string's own line number in
          // the message and leaves the line end for the next call.
          BackChar();
          return IllegalCharToken(c_cLineEnd);
        }
        break;
      default: return nullptr;
    }
  }
}

}  // namespace velmar

// The parser object, Parse with its second pass, the recording of events, the program rule and its INITIALIZATION
// sections.
#include "strategy/compiler/language_parser.h"

#include <fmt/format.h>

#include "assets/custom_asset.h"
#include "logging/log.h"
#include "logging/silent_error.h"

namespace velmar {

using enum TLanguageToken;

TLanguageParser::TLanguageParser(const TStrings* lstEntry, TStrings* lstOutput, bool a_bLoadPrivFunc)
    : m_lstEntry(lstEntry), m_lstOutput(lstOutput), m_bLoadPrivFunc(a_bLoadPrivFunc), m_Texts(LanguageParserTexts()) {}

TLanguageParser::~TLanguageParser() {
  // The lexer does not own the text, so its pointer is dropped before the parser's members go.
  if (m_Lexer) m_Lexer->SetEntryText(nullptr);
  // Assets still awaited hold this parser as a subscriber and would otherwise notify a destroyed
  // object.
  for (auto& [text, asset] : m_dctWaitingData) {
    if (asset) asset->RemoveInfoSubscriber(this);
  }
}

TLanguageSymbolTable* TLanguageParser::SymbolTable() {
  CreateComponents();
  return m_SymbolTable.get();
}

// Works before the first Parse as well: the components are made on demand. Setting the text also
// rewinds the lexer to its first character.
void TLanguageParser::SetEntry(const TStrings* lstEntry) {
  if (!m_Lexer) CreateComponents();
  m_Lexer->SetEntryText(lstEntry);
  m_lstEntry = lstEntry;
}

// Makes only what is missing, so repeated calls are harmless. The symbol table has to come first,
// because the lexer and the code generator are built with a pointer to it.
void TLanguageParser::CreateComponents() {
  if (!m_SymbolTable) {
    m_SymbolTable = std::make_unique<TLanguageSymbolTable>();
    m_SymbolTable->LoadSeriesAndFunctions(m_strSourceName);
  }
  if (!m_Lexer) {
    m_Lexer = std::make_unique<TLanguageLexer>(m_SymbolTable.get());
    m_Lexer->SetEntryText(m_lstEntry);
  }
  if (!m_Coder) m_Coder = std::make_unique<TLanguageCodeGenerator>(m_SymbolTable.get());
}

void TLanguageParser::AddParseEvent(const std::string& strMessage, int nLine, bool bWarning, int nEndCol,
                                    int nStartCol) {
  ParseEventRec event{strMessage, nLine, nStartCol, nEndCol};
  // The output line is written before the event is moved into its list, as its message is gone
  // afterwards.
  WriteOutputLine(event);
  (bWarning ? m_lstWarnings : m_lstErrors).push_back(std::move(event));
}

// The position is that of the token the lexer took last, normally the look-ahead. The end column
// lies just past it: a token "ab" at column 5 gives 5 and 7. Parser and lexer must exist by then.
void TLanguageParser::AddError(const std::string& strMessage) {
  AddParseEvent(strMessage, m_Lexer->LinePos(), false, m_Lexer->EndPos(), m_Lexer->StartPos());
}

void TLanguageParser::AddWarning(const std::string& strMessage) {
  AddParseEvent(strMessage, m_Lexer->LinePos(), true, m_Lexer->EndPos(), m_Lexer->StartPos());
}

void TLanguageParser::WriteOutputLine(const ParseEventRec& Event) {
  if (m_lstOutput) {
    m_lstOutput->push_back(fmt::format("Parser[{},{}]: {}", Event.nLine, Event.nStartCol, Event.strMessage));
  }
}

// Takes back an error together with its output line. The last output line must still be that
// error's, so no warning may be recorded in between.
void TLanguageParser::RemoveLastError() {
  if (m_lstErrors.empty()) return;
  m_lstErrors.pop_back();
  if (m_lstOutput && !m_lstOutput->empty()) m_lstOutput->pop_back();
}

void TLanguageParser::Next() {
  // A lexer that throws leaves no look-ahead, so that no loop waits on a token that never moves.
  m_LookAhead = nullptr;
  m_LookAhead = m_Lexer->GetNextToken();
}

// Components not yet made are passed over. The count of passes is left as it is, because the
// second pass comes through here too and must still be known as the second.
void TLanguageParser::ResetParser() {
  m_LookAhead = nullptr;
  if (m_Lexer) m_Lexer->Reset();
  if (m_SymbolTable) m_SymbolTable->Clear(m_strSourceName);
  if (m_Coder) m_Coder->Clear();
  m_lstErrors.clear();
  m_lstWarnings.clear();
  m_nScopeLevel = 0;
  m_nAnonymAssetId = 0;
  m_nEndCount = 0;
  m_nBeginCount = 0;
  m_nOpenBlockLine = -1;
  m_lstFunctionStack.clear();
  m_ConstantStack.clear();
  m_bHasInitSection = false;
  m_nNesting = 0;
}

bool TLanguageParser::Parse(const TStrings* lstFunctionStack) {
  ResetParser();
  if (!m_SymbolTable) CreateComponents();
  if (lstFunctionStack) {
    const TStrings callers = *lstFunctionStack;  // it may be our own, which the reset emptied
    m_lstFunctionStack.insert(m_lstFunctionStack.end(), callers.begin(), callers.end());
  }
  m_lstFunctionStack.push_back(m_strSourceName);
  m_bHasWarningSubScope = false;
  m_bHasFunctionWithPosContextWarning = false;
  m_bHasFunctionConditionOnly = false;
  m_bHasCustomAssetOrIndicator = false;
  m_bHasHistoryOperations = false;
  m_bHasDailyOperations = false;
  AppendLogLanguage("TLanguageParser.Parse: Parsing {}", m_strSourceName);
  const bool result = ParseMain();
  if (!result) {
    ReportLog(false);
    return false;
  }
  // A semicolon may remain after a closing INITIALIZATION section, so one more token is read to
  // see whether anything follows it. Leftover text, or a lexer that throws on it, gives a warning
  // only; the parse still succeeds.
  bool textLeft = m_LookAhead && !Is(tkSemicolon);
  if (!textLeft) {
    try {
      Next();
      textLeft = m_LookAhead != nullptr;
    } catch (const ELexerException&) {
      textLeft = true;
    }
  }
  if (textLeft) AddWarning(Text().CodeAfterFinalEnd);
  // Only a successful first pass is repeated, and only once: the count is 1 in the second pass, so
  // a request raised there starts no third. ReportLog sets the count back to 0 at the end of that
  // pass.
  if (m_bNeedReparse && m_nParses == 0 && m_bReParse) {
    ++m_nParses;
    AppendLogLanguage("TLanguageParser.Parse: Reparsing {} Count={}", m_strSourceName, m_nParses);
    m_bNeedReparse = false;
    return Parse(&m_lstFunctionStack);
  }
  ReportLog(true);
  return true;
}

// Turns the exceptions of the rules into a plain false. A lexer error becomes a parse error at the
// current position, while another std::exception goes to the silent log and adds no parse error.
bool TLanguageParser::ParseMain() {
  try {
    Next();
    if (!m_LookAhead) {
      AddError(Text().CodeEmpty);
      return false;
    }
    return ParseProgram(false);
  } catch (const ELexerException& error) {
    AddError(error.what());
  } catch (const TNestingTooDeep&) {
    // recorded where it was found
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this, std::string("TLanguageParser.Parse Error=") + error.what());
  }
  return false;
}

void TLanguageParser::ReportLog(bool bResult) {
  if (bResult) {
    AppendLogLanguage("TLanguageParser.Parse: Finished parsing {}", m_strSourceName);
  } else {
    // The lexer's warnings join the parser's list only when parsing failed, with the positions the
    // lexer stored. A brace comment that swallowed the rest of the text is explained this way.
    for (int i = 0; i < m_Lexer->WarningCount(); ++i) {
      const LexerEventRec warning = m_Lexer->GetLexerWarning(i);
      AddParseEvent(warning.strMessage, warning.nLine, true, warning.nEndCol, warning.nStartCol);
    }
    AppendLogLanguage("TLanguageParser.Parse: Finished parsing {} - Code problems found (not problem of the platform):",
                      m_strSourceName);
    for (const ParseEventRec& error : m_lstErrors) AppendLogLanguage("{:23}{}", "", error.strMessage);
  }
  m_nParses = 0;
}

// The lexer's error token bears the keyword's token code: only the keyword's own records open a section.
bool TLanguageParser::IsInitializationKeyword(PNameRecord Token) {
  return Token && Token->Token == tkInitialization &&
         (Token->strName == "INITIALIZATION" || Token->strName == "INICIALIZACAO");
}

// The sections have a fixed order, each tested once: constants, inputs, variables, routines,
// INITIALIZATION, main block. With VAR before INPUT, the variables are read, the input test is
// already past, and the input keyword fails at the test for BEGIN. With bRoutine set, no
// INITIALIZATION is accepted.
bool TLanguageParser::ParseProgram(bool bRoutine) {
  bool ok = true;
  if (Is(tkConst)) ok = ParseConstDeclarations();
  if (ok && Is(tkInput)) ok = ParseInputDeclarations();
  if (ok && Is(tkVar)) ok = ParseVarDeclarations();
  m_lstNewSeries.clear();
  while (ok && (Is(tkFunction) || Is(tkProcedure))) {
    ok = Is(tkFunction) ? ParseFunctionDeclaration() : ParseProcedureDeclaration();
  }
  if (ok && IsInitializationKeyword(m_LookAhead)) {
    if (bRoutine) {
      AddError(Text().tr_InitializationIsNotAccepted);
      ok = false;
    } else {
      ok = ParseInitialization(true);
      if (ok) m_bHasInitSection = true;
    }
  }
  if (ok) ok = Is(tkBegin) && ParseStatementList();
  if (ok && !bRoutine) {
    while (Is(tkSemicolon)) Next();
    if (IsInitializationKeyword(m_LookAhead)) {
      // The flag is set only by a section in front of the main block, so this refuses a program
      // that has one on both sides.
      if (m_bHasInitSection) {
        AddError(Text().tr_OnlyOneInitialization);
        ok = false;
      } else {
        ok = ParseInitialization(false);
      }
    }
  }
  // This general error comes in addition to one a rule has recorded: CodeStart when a token is
  // left, IncompleteBlock when the text has run out.
  if (!ok) AddError(m_LookAhead ? Text().CodeStart : Text().IncompleteBlock);
  return ok;
}

// Expects the section's keyword as look-ahead. A missing BEGIN returns false without an error of
// its own; ParseProgram then records the general one.
bool TLanguageParser::ParseInitialization(bool bBeforeMain) {
  Next();
  if (!Is(tkBegin)) return false;
  m_Coder->SetAddingInitSection(true);
  bool ok = false;
  try {
    ok = ParseStatementList();
  } catch (...) {
    // A lexer or nesting exception passes through here, and the code generator must not stay in
    // the section's mode after it.
    m_Coder->SetAddingInitSection(false);
    throw;
  }
  m_Coder->SetAddingInitSection(false);
  if (ok && bBeforeMain) {
    // Reads on to the BEGIN of the main block. Semicolons are passed over, and each other token
    // records an error, so "x y" before BEGIN gives two. If the text ends first, ParseProgram
    // finds no BEGIN and fails.
    while (m_LookAhead && !Is(tkBegin)) {
      if (!Is(tkSemicolon)) {
        AddError(Text().tr_InitializationBegin);
        ok = false;
      }
      Next();
    }
  }
  return ok;
}

void TLanguageParser::AssetInfoChange(TCustomAsset& Sender) {
  std::map<std::string, TCustomAsset*> awaited;
  {
    const std::lock_guard lock(m_csWaitingData);
    const auto found = m_dctWaitingData.find(Sender.AssetID().ToString());
    // An asset that is not awaited, or has no valid server data yet, changes nothing, and the wait
    // goes on.
    if (found == m_dctWaitingData.end() || !Sender.IsValidFromServer()) return;
    // The first valid answer ends the wait for all assets: the map is emptied under the lock, so
    // later notices find nothing and OnNeedReparse runs once for the whole group.
    awaited.swap(m_dctWaitingData);
  }
  // Done after the lock is released, since the calls leave this class and a new parse may reach
  // WaitForAssetInfo, which takes the same lock.
  for (auto& [text, asset] : awaited) {
    if (asset) asset->RemoveInfoSubscriber(this);
  }
  if (OnNeedReparse) OnNeedReparse();
}

void TLanguageParser::WaitForAssetInfo(TCustomAsset& Asset) {
  bool added = false;
  {
    const std::lock_guard lock(m_csWaitingData);
    // An asset already awaited is not inserted again, so it gets one subscription. It is entered
    // before subscribing so that a notice arriving at once finds it.
    added = m_dctWaitingData.emplace(Asset.AssetID().ToString(), &Asset).second;
  }
  if (added) Asset.AddInfoSubscriber(this);
}

// --- Shared by the rules ---

TLanguageParser::TNesting::TNesting(TLanguageParser& Parser) : m_Parser(Parser) {
  if (++m_Parser.m_nNesting <= c_nMaxNesting) return;
  // An object whose constructor throws gets no destructor call, so the level counted above is
  // taken back here.
  --m_Parser.m_nNesting;
  m_Parser.AddError(m_Parser.Text().NestingTooDeep);
  throw TNestingTooDeep{};
}

PNameRecord TLanguageParser::TrueConstant() { return m_SymbolTable->FindName("TRUE", true); }

PNameRecord TLanguageParser::FalseConstant() { return m_SymbolTable->FindName("FALSE", true); }

void TLanguageParser::Emit(InstructionType Instruction, PNameRecord ResultOp, PNameRecord Op1, PNameRecord Op2,
                           const std::string& strOpLabel, int nLine) {
  // With -1 the line is where the lexer stands, which may be past the statement because the
  // look-ahead is already read; a caller that needs the statement's own line passes it.
  m_Coder->AddInstruction(Instruction, ResultOp, Op1, Op2, strOpLabel, nLine == -1 ? m_Lexer->LinePos() : nLine);
}

void TLanguageParser::EmitNopLabel(const std::string& strLabel, int nLine) {
  // The Nop goes in first, so that an instruction for this place exists when the label is added.
  Emit(InstructionType::Nop, nullptr, nullptr, nullptr, {}, nLine);
  m_Coder->AddLabel(strLabel);
}

}  // namespace velmar

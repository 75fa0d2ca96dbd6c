// The operations of a description on its compiled code: function ids, conversion into a callable function, the
// function kind, comparison, the parameter stream, and the fingerprints and counts of the code.
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/md5.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "strategy/library/language_function_description.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nPlotN = 263;
// Calls that ConvertSerieToFunction cuts out on request. Among them are the ones that
// RefreshFunctionType counts as colour (5), alarm (29) and text (264).
constexpr std::int32_t c_arSpecialFunctionIDs[] = {5, 29, 268, 275, 136, 139, 264};
// One call of any of these makes a program an execution strategy. None of them appears in the
// other ranges that RefreshFunctionType tests; keep it so when adding one, because the first
// matching branch wins.
constexpr std::int32_t c_arOrderFunctionIDs[] = {6,   7,   8,   9,   10,  11,  12,  13,  144, 145, 151, 152,
                                                 153, 154, 160, 162, 291, 292, 293, 294, 295, 296, 297, 298,
                                                 299, 300, 301, 302, 303, 319, 338, 339, 340, 341};

// The array length is deduced, so a list can grow without a change here.
template <std::size_t N>
bool IsOneOfIDs(std::int32_t nID, const std::int32_t (&ids)[N]) {
  return std::ranges::find(ids, nID) != std::end(ids);
}

// The plot line of a plot-line call, or 0.
std::int32_t PlotLineOfPlotCall(std::int32_t nID) {
  if (nID == 0 || nID == 28) return 1;
  if (nID >= 18 && nID <= 20) return nID - 16;
  if (nID >= 168 && nID <= 262) return nID - 163;
  return 0;
}

// The plot ids of lines 1 to 99, as PlotCountArray reads them.
std::int32_t PlotLineForArray(std::int32_t nID) {
  // Id 28 is not matched here and gives 0, unlike in PlotLineOfPlotCall; the two mappings are
  // otherwise the same, so a new plot id has to be added to both.
  if (nID == 0) return 1;
  if (nID >= 18 && nID <= 20) return nID - 16;
  if (nID >= 168 && nID <= 262) return nID - 163;
  return 0;
}

// For these instructions ResultOp is a distance from their own index to the target. Inserting or
// removing code between the two changes that distance.
bool IsRelative(const VMCode& code) {
  return IsJumpInstruction(code.Instruction) || code.Instruction == InstructionType::Call;
}

// A debug line of -1 marks code that stems from no source line. The zero operands are a start that
// the caller overwrites where needed.
VMCode AddedInstruction(InstructionType instruction) {
  return {.Instruction = instruction, .ResultOp = 0, .Op1 = 0, .Op2 = 0, .nDebugLine = -1};
}

// ANSI bytes of a text, at most what an Int16 length can count.
std::string AnsiForStream(std::string_view text) {
  auto bytes = Utf8ToAnsi(text);
  // Cut after the conversion, since the limit is in bytes: a text of 40000 bytes keeps its first
  // 32767. Without the cut the length field would not match the bytes that follow, and a reader
  // would lose its place.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
    bytes.resize(static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()));
  return bytes;
}

// Low byte first: 300, which is 0x012C, is written as 2C 01. Higher bits are dropped, so callers
// limit the value beforehand.
void AppendInt16(TBytes& stream, std::size_t value) {
  stream.push_back(static_cast<std::uint8_t>(value & 0xFF));
  stream.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// The length stands in front and there is no terminator. The text must have passed AnsiForStream
// to fit the length field.
void AppendText(TBytes& stream, const std::string& ansi) {
  AppendInt16(stream, ansi.size());
  stream.insert(stream.end(), ansi.begin(), ansi.end());
}

std::string InstructionText(const VMCode& code) {
  return InstructionTypeToStr(code) + std::to_string(code.ResultOp) + std::to_string(code.Op1) +
         std::to_string(code.Op2);
}

}  // namespace

// Moves this program's calls off ids that are already taken. With {1, 2} in use and a program that
// calls function 2, those calls and the debug table of 2 become 3; the program itself, if it has
// debug tables, then gets 4, and the list ends as {1, 2, 3, 4}.
void TLanguageFunctionDescription::ResetFunctionIDs(std::vector<std::int32_t>& lstIDs) {
  // The ids in use on entry. Ids added during the pass must not count as taken, or a call that was
  // just renumbered would look like a clash.
  const std::vector<std::int32_t> lstBefore = lstIDs;
  // -1 for an empty list makes the first id 0.
  const auto largest = [&] { return lstIDs.empty() ? -1 : *std::ranges::max_element(lstIDs); };
  std::vector<std::int32_t> lstRenumbered;
  for (std::size_t i = 0; i < m_lstCode.size(); ++i) {
    auto& code = *m_lstCode[i];
    if (code.Instruction != InstructionType::Call || code.Op2 == c_nNoFunctionID) continue;
    if (std::ranges::find(lstRenumbered, code.Op2) != lstRenumbered.end()) continue;
    // An id that nobody had taken on entry is kept as it is and is not added to the list.
    if (std::ranges::find(lstBefore, code.Op2) == lstBefore.end()) continue;
    const auto nOld = code.Op2;
    const auto nNew = largest() + 1;
    lstIDs.push_back(nNew);
    lstRenumbered.push_back(nNew);
    // The debug table of the old id, found before any call carries the new one.
    const auto info = GetDebugInfo(nOld);
    // Starting at i is enough: an earlier call with the same id would have been met first and
    // would have changed this one as well.
    for (std::size_t j = i; j < m_lstCode.size(); ++j)
      if (m_lstCode[j]->Instruction == InstructionType::Call && m_lstCode[j]->Op2 == nOld) m_lstCode[j]->Op2 = nNew;
    // Null when there is no debug table for the id; the calls are renumbered all the same.
    if (info) info->nFunctionID = nNew;
  }
  // Without debug tables the description keeps its own id and the list gains no entry for it.
  if (!m_DebugInfo) return;
  m_nID = largest() + 1;
  m_DebugInfo->nFunctionID = m_nID;
  lstIDs.push_back(m_nID);
}

// Turns a program that draws into a function that returns. Plot calls become copies into the
// caller's result slot, unwanted calls are cut out, and a Ret closes the code. It expects the
// instruction just before a plot call to be the one that supplies its value. As instructions move,
// jumps are tracked by the record they lead to and turned back into distances once the list is
// final.
void TLanguageFunctionDescription::ConvertSerieToFunction(bool bExcludeSpecialFunctions) {
  if (m_lstCode.empty()) {
    AppendLogError("TLanguageFunctionDescription.ConvertSerieToFunction: Failed because CodeCount = {}",
                   m_lstCode.size());
    return;
  }
  std::int32_t nParamSlots = 0;
  // A series takes two slots and any other parameter one. A series and an integer make 3 slots, so
  // the result slot is -7.
  for (const auto& param : m_arParams) nParamSlots += param.ParamType == TLanguageDataType::dtSerie ? 2 : 1;
  const std::int32_t nResultSlot = -nParamSlots - 4;

  // Targets are held as instructions while the list changes, and made relative again at the end; null stands for
  // the end of the code, which the closing Ret takes.
  std::unordered_map<const VMCode*, VMCode*> targets;
  for (std::size_t i = 0; i < m_lstCode.size(); ++i) {
    if (!IsRelative(*m_lstCode[i])) continue;
    // A jump at index 10 with ResultOp -4 leads to index 6. Targets outside the list are stored as
    // null.
    const auto target = static_cast<std::int64_t>(i) + m_lstCode[i]->ResultOp;
    targets[m_lstCode[i].get()] =
        target >= 0 && target < static_cast<std::int64_t>(m_lstCode.size()) ? m_lstCode[target].get() : nullptr;
  }
  // Redirects the jumps that led to one instruction to another. It has to run while the old record
  // still exists, since the records are compared by address.
  const auto retarget = [&](const VMCode* from, VMCode* to) {
    for (auto& [jump, target] : targets)
      if (target == from) target = to;
  };

  // Starts at 1 because the branches below reach back to c - 1. The step is left to each branch,
  // as they lengthen or shorten the list by different amounts.
  for (std::size_t c = 1; c < m_lstCode.size();) {
    auto& call = *m_lstCode[c];
    if (call.Instruction != InstructionType::CallLib) {
      ++c;
      continue;
    }
    const auto nID = call.Op1;
    if (const auto nLine = PlotLineOfPlotCall(nID); nLine > 0) {
      auto push = std::make_unique<VMCode>(AddedInstruction(InstructionType::PushMRet));
      push->Op1 = nLine;
      // A jump to the value push now has to land on the line push before it; otherwise the copy
      // would run without its line number. A jump straight to the call needs no change, since that
      // record is reused for the copy.
      retarget(m_lstCode[c - 1].get(), push.get());
      m_lstCode.insert(m_lstCode.begin() + static_cast<std::ptrdiff_t>(c - 1), std::move(push));
      // The insertion in front moved the call from c to c + 1.
      auto& copy = *m_lstCode[c + 1];
      copy.Instruction = InstructionType::CopMRet;
      copy.ResultOp = nResultSlot;
      auto pop = std::make_unique<VMCode>(AddedInstruction(InstructionType::Pop));
      pop->ResultOp = c_nNoOperand;
      m_lstCode.insert(m_lstCode.begin() + static_cast<std::ptrdiff_t>(c + 2), std::move(pop));
      // Steps over the copy and the Pop: the instruction that stood at c + 1 is now at c + 3.
      c += 3;
    } else if (nID == c_nPlotN) {
      // Changed in place, with no fixed line pushed, so no index shifts and no jump needs
      // redirecting.
      call.Instruction = InstructionType::CopMRet;
      call.ResultOp = nResultSlot;
      ++c;
    } else if (bExcludeSpecialFunctions && IsOneOfIDs(nID, c_arSpecialFunctionIDs)) {
      // The call goes together with the instruction before it and the one after it. When the call
      // is the last instruction there is nothing behind it, and the range ends at the call.
      const auto first = c - 1;
      const auto last = std::min(c + 1, m_lstCode.size() - 1);
      VMCode* after = last + 1 < m_lstCode.size() ? m_lstCode[last + 1].get() : nullptr;
      for (auto i = first; i <= last; ++i) {
        // Jumps into the removed part continue at the first instruction after it, or at the
        // closing Ret when nothing is left there.
        retarget(m_lstCode[i].get(), after);
        // Removed jumps must leave the map too: their records are destroyed below, and the final
        // lookup of their index would fail.
        targets.erase(m_lstCode[i].get());
      }
      m_lstCode.erase(m_lstCode.begin() + static_cast<std::ptrdiff_t>(first),
                      m_lstCode.begin() + static_cast<std::ptrdiff_t>(last + 1));
      // The next unread instruction has moved down to this index. With a call at 7, indices 6 to 8
      // go and the old 9 is now at 6.
      c = first;
    } else {
      ++c;
    }
  }

  // Takes over the debug line of the last instruction, or 0 when the removals left no code at all.
  auto ret = std::make_unique<VMCode>(
      VMCode{.Instruction = InstructionType::Ret, .nDebugLine = m_lstCode.empty() ? 0 : m_lstCode.back()->nDebugLine});
  m_lstCode.push_back(std::move(ret));
  // Built after the Ret is appended, as from here on no index changes and the Ret itself can be a
  // target.
  std::unordered_map<const VMCode*, std::int32_t> indexOf;
  for (std::size_t i = 0; i < m_lstCode.size(); ++i) indexOf[m_lstCode[i].get()] = static_cast<std::int32_t>(i);
  const auto nEnd = static_cast<std::int32_t>(m_lstCode.size()) - 1;
  for (const auto& [jump, target] : targets) {
    const auto nFrom = indexOf.at(jump);
    // A jump now at 4 whose target sits at 9 gets 5; a null target gives the distance to the Ret.
    // The keys are const only for the lookup, and the records belong to this description, so
    // writing to them is allowed.
    const_cast<VMCode*>(jump)->ResultOp = (target ? indexOf.at(target) : nEnd) - nFrom;
  }
}

// Both results are cleared first, so a program without code ends with no type and no book flag.
void TLanguageFunctionDescription::RefreshFunctionType() {
  m_FunctionType = {};
  m_bHasBook = false;
  if (m_lstCode.empty()) {
    AppendLogLanguage("TLanguageFunctionDescription.RefreshFunctionType: Function without Code: {}", m_strName);
    return;
  }
  for (const auto& code : m_lstCode) {
    if (code->Instruction != InstructionType::CallLib) continue;
    const auto a = code->Op1;
    // Unlike in the line mappings, the range runs to 263 and so takes in the plot call without a
    // fixed line.
    if (a == 0 || (a >= 18 && a <= 20) || (a >= 168 && a <= 263)) {
      m_FunctionType.Include(TFunctionType::ftSerie);
    } else if (a == 5) {
      m_FunctionType.Include(TFunctionType::ftColor);
    } else if (!m_FunctionType.Contains(TFunctionType::ftExecution) && IsOneOfIDs(a, c_arOrderFunctionIDs)) {
      m_FunctionType.Include(TFunctionType::ftExecution);
    } else if (a == 29) {
      m_FunctionType.Include(TFunctionType::ftAlarm);
    } else if (a == 30) {
      m_FunctionType.Include(TFunctionType::ftSelect);
    } else if (a == 264 || a == 279) {
      m_FunctionType.Include(TFunctionType::ftText);
    } else if ((a >= 265 && a <= 267) || IsOneOf(a, 304, 310, 314, 315, 318, 322)) {
      m_FunctionType.Include(TFunctionType::ftStudy);
    } else if (a >= 283 && a <= 286) {
      m_bHasBook = true;
    }
  }
  if (m_FunctionType.IsEmpty())
    AppendLogLanguage("TLanguageFunctionDescription.RefreshFunctionType: Function without Type: {}", m_strName);
}

bool TLanguageFunctionDescription::EqualsForCalc(const ILanguageFunctionDescription& Sample,
                                                 bool bIgnoreParamValues) const {
  const auto* other = dynamic_cast<const TLanguageFunctionDescription*>(&Sample);
  // The cheap counts come first, so most unequal programs would be told apart without walking
  // their code.
  if (!other || other->ParamCount() != ParamCount() || other->CodeCount() != CodeCount() ||
      other->m_nPlotCount != m_nPlotCount)
    return false;
  // When values are ignored, nothing but the number of parameters has been compared at this point.
  if (!bIgnoreParamValues && !std::ranges::equal(m_arParams, other->m_arParams)) return false;
  // Debug lines are left out, so blank lines or comments in the source do not make two programs
  // differ.
  return std::ranges::equal(m_lstCode, other->m_lstCode, [](const auto& a, const auto& b) {
    return a->Instruction == b->Instruction && a->ResultOp == b->ResultOp && a->Op1 == b->Op1 && a->Op2 == b->Op2;
  });
}

// Layout: a flag byte, then, if there are parameters, an Int16 count and for each one its name, a
// type byte and its current value. One integer parameter named Type makes a block of 2 + 6 + 1 + 8
// = 17 bytes; with nStart at 10 it ends as 28.
TBytes& TLanguageFunctionDescription::ParametersToStream(TBytes& Stream, std::int32_t& nStart) const {
  const auto position = static_cast<std::size_t>(std::max(nStart, 0));
  // Makes sure the flag byte exists even when the caller reserved nothing; a negative nStart
  // counts as 0.
  if (Stream.size() < position + 1) Stream.resize(position + 1);
  Stream[position] = m_arParams.empty() ? 0 : 1;
  TBytes block;
  if (!m_arParams.empty()) {
    // The same capped number is written and used for the loop, so the count always matches the
    // entries that follow.
    const auto nCount = std::min<std::size_t>(m_arParams.size(), std::numeric_limits<std::int16_t>::max());
    AppendInt16(block, nCount);
    for (std::size_t i = 0; i < nCount; ++i) {
      const auto& param = m_arParams[i];
      AppendText(block, AnsiForStream(param.Name));
      block.push_back(static_cast<std::uint8_t>(param.ParamType));
      // Text values carry their own length, all others take eight fixed bytes. A reader has to
      // tell the two apart in the same way.
      if (param.HoldsText()) {
        AppendText(block, AnsiForStream(param.ValueStr));
        continue;
      }
      // Lowest byte first: 20 is written as 14 followed by seven zero bytes.
      for (int shift = 0; shift < 64; shift += 8)
        block.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(param.Value) >> shift & 0xFF));
    }
  }
  // Inserts rather than overwrites, so bytes already behind the flag move back and stay intact.
  Stream.insert(Stream.begin() + static_cast<std::ptrdiff_t>(position + 1), block.begin(), block.end());
  nStart = static_cast<std::int32_t>(position + 1 + block.size());
  return Stream;
}

// ---- Fingerprints and counts ----

bool TLanguageFunctionDescription::IsUsingSeries() const {
  return std::ranges::any_of(m_lstCode, [](const auto& code) { return code->Instruction == InstructionType::CrtSr; });
}

TPlotCountArray TLanguageFunctionDescription::PlotCountArray() const {
  TPlotCountArray plots{};
  // Repeated calls for one line set the same flag again: id 18 marks index 1 however often it
  // occurs. Id 263 marks nothing, because its line cannot be read from the id.
  for (const auto& code : m_lstCode)
    if (code->Instruction == InstructionType::CallLib)
      if (const auto nLine = PlotLineForArray(code->Op1); nLine > 0) plots[static_cast<std::size_t>(nLine - 1)] = true;
  return plots;
}

// Counts places in the code, not executions: a call inside a loop counts once.
std::int32_t TLanguageFunctionDescription::CountLibraryCalls(std::initializer_list<std::int32_t> ids,
                                                             std::int32_t nLimit) const {
  std::int32_t nCount = 0;
  for (const auto& code : m_lstCode)
    if (code->Instruction == InstructionType::CallLib && std::ranges::find(ids, code->Op1) != ids.end()) ++nCount;
  return std::min(nCount, nLimit);
}

std::int32_t TLanguageFunctionDescription::VertLineCount() {
  if (m_nVertLineCount < 0) m_nVertLineCount = CountLibraryCalls({266, 310}, 99);
  return m_nVertLineCount;
}

std::int32_t TLanguageFunctionDescription::HorzLineCount() {
  if (m_nHorzLineCount < 0) m_nHorzLineCount = CountLibraryCalls({267, 304, 314, 315}, 99);
  return m_nHorzLineCount;
}

std::int32_t TLanguageFunctionDescription::LineSegmentCount() {
  if (m_nLineSegmentCount < 0) m_nLineSegmentCount = CountLibraryCalls({318}, 99);
  return m_nLineSegmentCount;
}

std::int32_t TLanguageFunctionDescription::PlotCandleCount() {
  // The limit here is 20, where the three line counts stop at 99.
  if (m_nPlotCandleCount < 0) m_nPlotCandleCount = CountLibraryCalls({322}, 20);
  return m_nPlotCandleCount;
}

std::string TLanguageFunctionDescription::CodeAsMD5() const {
  std::string text;
  for (const auto& code : m_lstCode) text += InstructionTypeToStr(*code);
  return GetMD5TextUpper(text);
}

std::string TLanguageFunctionDescription::SourceText() {
  std::string text;
  // Each line gets a line end, the last one included. A missing source gives an empty text.
  if (const auto source = GetSourceCode())
    for (const auto& line : *source) text += line + "\r\n";
  return text;
}

std::string TLanguageFunctionDescription::CodeAsMD5Full() {
  const TStopwatch watch;
  const auto source = SourceText();
  // Asked separately, because a source without lines also gives an empty text and must not be
  // reported as missing.
  const bool bHasSource = GetSourceCode() != nullptr;
  // The machine hash starts from the source text, so an edit that leaves the instructions alone,
  // such as a new comment, changes both hashes.
  auto machine = source;
  for (const auto& code : m_lstCode) machine += InstructionText(*code);
  auto result = "SourceCodeMD5=" + (bHasSource ? GetMD5TextUpper(source) : std::string("EmptySourceCode")) +
                " MachineCodeFull=" + GetMD5TextUpper(machine) + " (Valid for current session only)";
  AppendLogPerformance("TLanguageFunctionDescription.GetCodeAsMD5Full Strategy=" + m_strName,
                       PerformanceLogType::pltVelmar, watch.ElapsedNanos());
  return result;
}

std::string TLanguageFunctionDescription::CodeAsMD5V2() const {
  const TStopwatch watch;
  std::string text;
  for (const auto& param : m_arParams) {
    text += param.Name + "|" + std::to_string(static_cast<int>(param.ParamType)) + "|";
    // The default and not the current value is hashed. A numeric parameter Interval with default 9
    // adds its name, its type number and 9, whatever the user has entered.
    text += param.HoldsText() ? param.DefaultStr : std::to_string(param.DefaultValue);
    text += ";";
  }
  // The separators keep operands apart: 1 and 23 cannot read the same as 12 and 3.
  for (const auto& code : m_lstCode)
    text += InstructionTypeToStr(*code) + " " + std::to_string(code->ResultOp) + " " + std::to_string(code->Op1) + " " +
            std::to_string(code->Op2) + "\n";
  auto result = GetMD5TextUpper(text);
  if (m_nCompiledVersion < 3) result += " (legacy bytecode)";
  AppendLogPerformance("TLanguageFunctionDescription.GetCodeAsMD5V2 Strategy=" + m_strName,
                       PerformanceLogType::pltVelmar, watch.ElapsedNanos());
  return result;
}

std::int64_t TLanguageFunctionDescription::CodeSummation() const {
  std::int64_t nSum = 0;
  // Adding in 64 bits keeps large operands from overflowing a 32-bit sum; negative operands simply
  // lower it.
  for (const auto& code : m_lstCode)
    nSum += static_cast<std::int64_t>(code->Instruction) + code->ResultOp + code->Op1 + code->Op2;
  return nSum;
}

// The unhashed instruction part of what CodeAsMD5Full digests, useful for finding where two
// programs differ.
std::string TLanguageFunctionDescription::CodeAsString() const {
  std::string text;
  for (const auto& code : m_lstCode) text += InstructionText(*code);
  return text;
}

}  // namespace velmar

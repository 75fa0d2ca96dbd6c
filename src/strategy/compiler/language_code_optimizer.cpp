// The generator's peephole optimisation over jumps and labels, then use counts and storage offsets. Every pass is
// linear in the instructions: steps that drop instructions rebuild the list once and remap the cast lines once.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "logging/silent_error.h"
#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_symbol_table.h"

namespace velmar {
namespace {

using enum InstructionType;

bool IsJump(InstructionType Instruction) { return IsJumpInstruction(Instruction); }

// Jmp is left out because it has no operands to compare and no opposite, so the passes that reduce
// or invert a condition must not see it.
bool IsConditionalJump(InstructionType Instruction) { return Instruction != Jmp && IsJump(Instruction); }

// Whether the condition holds when both operands are the same value.
bool HoldsForEqual(InstructionType Instruction) {
  // Only the comparisons that include equality hold for x against x: x >= x is true, x > x is not.
  // An instruction that is no jump also gives false, so callers test for a conditional jump first.
  switch (Instruction) {
    case JmpFGe:
    case JmpE:
    case JmpFLE:
    case JmpIGe:
    case JmpILE:
    case JmpStrE: return true;
    default: return false;
  }
}

// The pairs are symmetric, so inverting twice gives the first instruction back. The operands stay
// in their places; only the outcome that jumps changes, as JmpIG becoming JmpILE. A new
// conditional jump needs a case in both directions here, otherwise PassInvertJumps would redirect
// it without reversing its condition.
InstructionType Inverted(InstructionType Instruction) {
  switch (Instruction) {
    case JmpFGe: return JmpFL;
    case JmpFL: return JmpFGe;
    case JmpFG: return JmpFLE;
    case JmpFLE: return JmpFG;
    case JmpE: return JmpD;
    case JmpD: return JmpE;
    case JmpStrE: return JmpStrD;
    case JmpStrD: return JmpStrE;
    case JmpIGe: return JmpIL;
    case JmpIL: return JmpIGe;
    case JmpIG: return JmpILE;
    case JmpILE: return JmpIG;
    default: return Instruction;
  }
}

// The number of a label of the form "L" and digits without a leading zero, as the symbol table makes them.
std::optional<std::size_t> LabelNumber(std::string_view strLabel) {
  // Ten characters leave at most nine digits, so the sum below can't overflow. L0 and L07 are
  // refused with the other leading zeros, which gives each number one spelling and lets the number
  // stand for the text.
  if (strLabel.size() < 2 || strLabel.size() > 10 || strLabel[0] != 'L' || strLabel[1] == '0') return std::nullopt;
  std::size_t number = 0;
  for (const char digit : strLabel.substr(1)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    // For L12 the number goes from 0 to 1 and then to 1 * 10 + 2 = 12.
    number = number * 10 + static_cast<std::size_t>(digit - '0');
  }
  // Only as many as a table hands out; a text that names more is kept by its name.
  if (number > (1u << 24)) return std::nullopt;
  return number;
}

}  // namespace

// Repeats the passes until a whole round changes nothing, because one pass makes work for another:
// a condition turned into a Nop goes in the next round, and a redirected jump can leave a label
// unused and the code behind it dead. The initialization section moves first, while its
// instructions are still as many as were counted.
void TLanguageCodeGenerator::OptimizeCode() {
  MoveInitializationSection();
  for (;;) {
    int changes = PassRemoveNops();
    changes += PassConstantConditions();
    changes += PassJumpToJump();
    // Returns no count, so clearing a label doesn't ask for another round. It stands before the
    // later passes because dead code and jumps to the next instruction are dropped only when they
    // carry no label.
    PassClearUnusedLabels();
    changes += PassMergeLabels();
    changes += PassDeadCode();
    changes += PassInvertJumps();
    changes += PassJumpToNext();
    if (changes == 0) break;
  }
  // The uses are counted on the final code, so operands of deleted instructions add nothing by the
  // time CalcOffsets is called.
  CountUses();
  m_Table->CalcOffsets();
}

// Drops each Nop whose label can pass to its successor. In a run such as L3: Nop, Nop, AddI the
// label travels along and ends on AddI. A Nop stays when it is the last instruction, as nothing
// follows to take its label, or when both it and its successor are labelled; PassMergeLabels
// resolves that case first.
int TLanguageCodeGenerator::PassRemoveNops() {
  const int count = GetIntermediateCodeCount();
  if (count < 2) return 0;
  TIntermediateCodeList kept;
  kept.reserve(count);
  std::vector<int> newIndex(count, -1);
  int changes = 0;
  for (int i = 0; i < count; ++i) {
    auto& code = m_lstIntermediateCode[i];
    const bool last = i == count - 1;
    if (!last && code->Instruction == Nop) {
      ThreeAddresCode& next = *m_lstIntermediateCode[i + 1];
      if (code->strLabel.empty() || next.strLabel.empty()) {
        if (next.strLabel.empty()) next.strLabel = code->strLabel;
        ++changes;
        continue;
      }
    }
    newIndex[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(code));
  }
  m_lstIntermediateCode = std::move(kept);
  if (changes > 0) RemapCastLines(newIndex);
  return changes;
}

int TLanguageCodeGenerator::PassConstantConditions() {
  int changes = 0;
  for (auto& code : m_lstIntermediateCode) {
    // Operands are compared by address, so two different records never match here, even when they
    // hold equal values.
    if (!IsConditionalJump(code->Instruction) || code->Op1 != code->Op2) continue;
    // JmpIGe on the same record twice becomes Jmp, JmpIL becomes Nop. The Nop keeps its
    // strOpLabel, so the target still counts as used until a later round removes the Nop.
    code->Instruction = HoldsForEqual(code->Instruction) ? Jmp : Nop;
    code->Op1 = nullptr;
    code->Op2 = nullptr;
    ++changes;
  }
  return changes;
}

int TLanguageCodeGenerator::PassJumpToJump() {
  // Keyed by the jumps' own labels, which this step leaves as they are.
  std::unordered_map<std::string_view, ThreeAddresCode*> jumps;
  for (auto& code : m_lstIntermediateCode) {
    if (code->Instruction != Jmp || code->strLabel.empty()) continue;
    // With two jumps under one label the destination would be ambiguous, so the pass reports it
    // and redirects nothing; the other passes still run.
    if (!jumps.emplace(code->strLabel, code.get()).second) {
      TExceptionObject::SilentException(
          this, "TLanguageCodeGenerator.OptimizeCode: Optimizing jump to jump duplicated label Error=Duplicate label " +
                    std::string(code->strLabel));
      return 0;
    }
  }
  int changes = 0;
  for (auto& code : m_lstIntermediateCode) {
    if (!IsJump(code->Instruction)) continue;
    const auto found = jumps.find(code->strOpLabel);
    // The second test catches a jump that targets itself, such as L5: Jmp L5. Rewriting L5 to L5
    // would count as a change in every round, and OptimizeCode would never finish.
    if (found == jumps.end() || found->second->strOpLabel == code->strOpLabel) continue;
    code->strOpLabel = found->second->strOpLabel;
    ++changes;
  }
  return changes;
}

void TLanguageCodeGenerator::PassClearUnusedLabels() {
  // The labels are "L" and a number, so their targets fit a bit set; a Call names its function instead.
  std::vector<bool> numbered;
  std::unordered_set<std::string_view> named;
  for (const auto& code : m_lstIntermediateCode) {
    if (code->strOpLabel.empty()) continue;
    if (const auto number = LabelNumber(code->strOpLabel)) {
      if (*number >= numbered.size()) numbered.resize(*number + 1);
      numbered[*number] = true;
    } else {
      named.insert(code->strOpLabel);
    }
  }
  for (auto& code : m_lstIntermediateCode) {
    if (code->strLabel.empty()) continue;
    const auto number = LabelNumber(code->strLabel);
    // A number beyond the end of the bit set was never a target, and the size test keeps the read
    // in range.
    const bool target = number ? *number < numbered.size() && numbered[*number] : named.contains(code->strLabel);
    if (!target) code->strLabel.clear();
  }
}

// Handles the labelled Nop that PassRemoveNops has to keep. With L1: Nop, L2: Nop, L3: AddI the
// map receives L1 to L2 and L2 to L3, and a jump to L1 ends at L3. The Nops lose their labels here
// and disappear in the next round, which the returned count brings about. No instruction moves, so
// the cast lines stay valid.
int TLanguageCodeGenerator::PassMergeLabels() {
  std::unordered_map<std::string, std::string> renamed;
  const int count = GetIntermediateCodeCount();
  for (int i = 0; i + 1 < count; ++i) {
    ThreeAddresCode& code = *m_lstIntermediateCode[i];
    const ThreeAddresCode& next = *m_lstIntermediateCode[i + 1];
    if (code.Instruction != Nop || code.strLabel.empty() || next.strLabel.empty()) continue;
    renamed[code.strLabel] = next.strLabel;
    code.strLabel.clear();
  }
  if (renamed.empty()) return 0;
  // A label merged into one that is merged further on: the chain only runs forward, so it ends.
  const auto finalName = [&](std::string label) {
    for (auto found = renamed.find(label); found != renamed.end(); found = renamed.find(label)) label = found->second;
    return label;
  };
  for (auto& code : m_lstIntermediateCode) {
    if (renamed.contains(code->strOpLabel)) code->strOpLabel = finalName(code->strOpLabel);
  }
  return static_cast<int>(renamed.size());
}

// What follows an unconditional jump can be reached only through a label, so unlabelled
// instructions are dropped up to the next labelled one. In Jmp L4, AddI, SubI, L2: MulI the two in
// the middle go and L2 is kept. A dropped instruction doesn't reset the dead state.
int TLanguageCodeGenerator::PassDeadCode() {
  const int count = GetIntermediateCodeCount();
  TIntermediateCodeList kept;
  kept.reserve(count);
  std::vector<int> newIndex(count, -1);
  int changes = 0;
  bool dead = false;
  for (int i = 0; i < count; ++i) {
    auto& code = m_lstIntermediateCode[i];
    if (dead && code->strLabel.empty()) {
      ++changes;
      continue;
    }
    dead = code->Instruction == Jmp ||
           ((code->Instruction == JmpE || code->Instruction == JmpStrE) && code->Op1 == code->Op2);
    newIndex[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(code));
  }
  m_lstIntermediateCode = std::move(kept);
  if (changes > 0) RemapCastLines(newIndex);
  return changes;
}

// Turns JmpIG L1, Jmp L2, L1: into JmpILE L2, L1: and so saves a jump on the path that leaves. The
// Jmp must be unlabelled, because another jump could land on it otherwise. Its new index stays -1.
int TLanguageCodeGenerator::PassInvertJumps() {
  const int count = GetIntermediateCodeCount();
  TIntermediateCodeList kept;
  kept.reserve(count);
  std::vector<int> newIndex(count, -1);
  int changes = 0;
  for (int d = 0; d < count; ++d) {
    auto& code = m_lstIntermediateCode[d];
    newIndex[d] = static_cast<int>(kept.size());
    if (d + 2 < count && IsConditionalJump(code->Instruction)) {
      const ThreeAddresCode& jump = *m_lstIntermediateCode[d + 1];
      if (code->strOpLabel == m_lstIntermediateCode[d + 2]->strLabel && jump.Instruction == Jmp &&
          jump.strLabel.empty()) {
        code->strOpLabel = jump.strOpLabel;
        code->Instruction = Inverted(code->Instruction);
        kept.push_back(std::move(code));
        ++d;  // the Jmp goes
        ++changes;
        continue;
      }
    }
    kept.push_back(std::move(code));
  }
  m_lstIntermediateCode = std::move(kept);
  if (changes > 0) RemapCastLines(newIndex);
  return changes;
}

int TLanguageCodeGenerator::PassJumpToNext() {
  const int count = GetIntermediateCodeCount();
  TIntermediateCodeList kept;
  kept.reserve(count);
  std::vector<int> newIndex(count, -1);
  int changes = 0;
  for (int i = 0; i < count; ++i) {
    auto& code = m_lstIntermediateCode[i];
    // Such a jump arrives at the same place whether or not its condition holds. A labelled one
    // stays, since dropping it would lose the target of other jumps.
    if (i + 1 < count && IsJump(code->Instruction) && code->strLabel.empty() &&
        code->strOpLabel == m_lstIntermediateCode[i + 1]->strLabel) {
      ++changes;
      continue;
    }
    newIndex[i] = static_cast<int>(kept.size());
    kept.push_back(std::move(code));
  }
  m_lstIntermediateCode = std::move(kept);
  if (changes > 0) RemapCastLines(newIndex);
  return changes;
}

void TLanguageCodeGenerator::CountUses() {
  m_Table->ResetUse();
  const auto use = [](PNameRecord name) {
    if (name) ++name->nUse;
  };
  for (const auto& code : m_lstIntermediateCode) {
    use(code->ResultOp);
    use(code->Op1);
    use(code->Op2);
    // A Call names its function by label rather than by operand, so the record has to be looked
    // up; a null result is simply not counted.
    if (code->Instruction == Call) use(m_Table->FindName(code->strOpLabel, false));
  }
  for (const auto& asset : m_lstAssets) {
    for (const PNameRecord constant : asset->lstConstants) use(constant);
  }
  // This record is held outside m_lstAssets, so the loop above doesn't reach it.
  if (m_GenericAssetInfo) {
    for (const PNameRecord constant : m_GenericAssetInfo->lstConstants) use(constant);
  }
  for (const auto& indicator : m_lstIndicators) {
    for (const PNameRecord parameter : indicator->lstParameters) use(parameter);
    // The start-up conversion reads the source even when optimisation deleted the code's own ItoF.
    for (const TCastLine& cast : indicator->lstCastLines) use(cast.Source);
  }
}

// A stable partition that brings the flagged instructions to the front and keeps the order within
// both groups. With A, B, C, D, where B and D are flagged and two are counted, the result is B, D,
// A, C and newIndex is 2, 0, 3, 1. Labels travel with their instructions, so jumps still find
// their targets. It runs once, guarded by m_bInitlizationWasMoved.
void TLanguageCodeGenerator::MoveInitializationSection() {
  if (!m_bHasInitialization || m_bInitlizationWasMoved) return;
  const int count = GetIntermediateCodeCount();
  std::vector<int> newIndex(count, -1);
  TIntermediateCodeList moved;
  moved.reserve(count);
  int found = 0;
  for (int i = 0; i < count && found < m_nQtdInitInstructions; ++i) {
    if (!m_lstIntermediateCode[i]->bFromInitSection) continue;
    newIndex[i] = found++;
    moved.push_back(std::move(m_lstIntermediateCode[i]));
  }
  for (int i = 0; i < count; ++i) {
    // A null entry was already moved to the front by the first loop.
    if (!m_lstIntermediateCode[i]) continue;
    newIndex[i] = static_cast<int>(moved.size());
    moved.push_back(std::move(m_lstIntermediateCode[i]));
  }
  m_lstIntermediateCode = std::move(moved);
  RemapCastLines(newIndex);
  m_bInitlizationWasMoved = true;
}

}  // namespace velmar

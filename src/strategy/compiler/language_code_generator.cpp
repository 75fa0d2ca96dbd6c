// The generator's intermediate side: what the parser emits, the series rewrite, indicator and asset calls.
#include "strategy/compiler/language_code_generator.h"

#include <algorithm>

#include "strategy/compiler/language_symbol_table.h"

namespace velmar {

TLanguageCodeGenerator::TLanguageCodeGenerator(TLanguageSymbolTable* Table) : m_Table(Table) {}

TLanguageCodeGenerator::~TLanguageCodeGenerator() = default;

// Frees the instructions, indicators and assets together. Indicator calls point at asset records,
// and pointers handed out by FindAsset or CreateGenericAsset are invalid afterwards. The symbol
// table is left alone.
void TLanguageCodeGenerator::Clear() {
  m_lstIntermediateCode.clear();
  m_lstVMCode.clear();
  m_lstIndicators.clear();
  m_lstAssets.clear();
  m_AssetCount = 0;
  m_GenericAssetInfo.reset();
  m_bAddingInitSection = false;
  m_bHasInitialization = false;
  m_bInitlizationWasMoved = false;
  m_nStartInitilizationPtr = -1;
  m_nEndInitilizationPtr = -1;
  m_nQtdInitInstructions = 0;
}

// Inserts before nIndex and moves the recorded cast lines along with their instructions: an
// insertion at 5 turns a cast at 5 into 6 and leaves one at 4. Lines of -1 stay as they are, since
// nIndex is never negative for a valid position.
void TLanguageCodeGenerator::InsertInstruction(int nIndex, std::unique_ptr<ThreeAddresCode> Code) {
  m_lstIntermediateCode.insert(m_lstIntermediateCode.begin() + nIndex, std::move(Code));
  for (auto& indicator : m_lstIndicators) {
    for (TCastLine& cast : indicator->lstCastLines) {
      if (cast.nLine >= nIndex) ++cast.nLine;
    }
  }
}

void TLanguageCodeGenerator::AddInstruction(InstructionType Instruction, PNameRecord ResultOp, PNameRecord Op1,
                                            PNameRecord Op2, const std::string& strOpLabel, int nCodeLine,
                                            int nIndicatorIndex, int nEndPos) {
  auto code = std::make_unique<ThreeAddresCode>();
  code->Instruction = Instruction;
  code->ResultOp = ResultOp;
  code->Op1 = Op1;
  code->Op2 = Op2;
  code->strOpLabel = strOpLabel;
  code->nDebugInfo = nCodeLine;
  code->nIndicatorIndex = nIndicatorIndex;
  code->bFromInitSection = m_bAddingInitSection;
  if (m_bAddingInitSection) {
    m_bHasInitialization = true;
    ++m_nQtdInitInstructions;
  }
  // Only a series store can go to an earlier place. The position is clamped to the list, so one
  // equal to the count appends, and -1 means append.
  if (Instruction == InstructionType::CopToVrSr && nEndPos != -1 && !m_lstIntermediateCode.empty()) {
    InsertInstruction(std::clamp(nEndPos, 0, GetIntermediateCodeCount()), std::move(code));
  } else {
    m_lstIntermediateCode.push_back(std::move(code));
  }
}

// The label goes on the last instruction of the list and replaces a label already there. With no
// instruction yet it is dropped.
void TLanguageCodeGenerator::AddLabel(const std::string& strLabel) {
  if (!m_lstIntermediateCode.empty()) m_lstIntermediateCode.back()->strLabel = strLabel;
}

int TLanguageCodeGenerator::GetLastCodeLine() const {
  return m_lstIntermediateCode.empty() ? 0 : m_lstIntermediateCode.back()->nDebugInfo;
}

PNameRecord TLanguageCodeGenerator::IntegerZero() const { return m_Table->GetIntegerConstant(0); }

// Rewrites the code already emitted once Name turns out to be a series: plain writes become stores
// at offset 0 and plain reads become loads at offset 0. Instructions that cannot address a series
// themselves go through a float temporary.
void TLanguageCodeGenerator::SetSerie(PNameRecord Name) {
  const auto fresh = [&](InstructionType Instruction, PNameRecord ResultOp, PNameRecord Op1, PNameRecord Op2,
                         const ThreeAddresCode& Like) {
    auto code = std::make_unique<ThreeAddresCode>();
    code->Instruction = Instruction;
    code->ResultOp = ResultOp;
    code->Op1 = Op1;
    code->Op2 = Op2;
    code->nDebugInfo = Like.nDebugInfo;
    code->strDebugFile = Like.strDebugFile;
    code->nIndicatorIndex = 0;
    return code;
  };
  for (int i = 0; i < GetIntermediateCodeCount(); ++i) {
    ThreeAddresCode& code = *m_lstIntermediateCode[i];
    if (code.ResultOp == Name) {
      if (code.Instruction == InstructionType::CopOp) {
        // The copy is changed in place, so "Name = x" becomes a store with offset 0 in Op1 and x
        // in Op2. Op2 has to take the old Op1 before the zero overwrites it.
        code.Instruction = InstructionType::CopToVrSr;
        code.Op2 = code.Op1;
        code.Op1 = IntegerZero();
        // A copy into a temporary right after a CallEnd trades places with it, so that the store
        // comes before the call's end. The cast lines follow the swap.
        if (i > 0 && Name->Id_Type == IDType::Temp_Type &&
            m_lstIntermediateCode[i - 1]->Instruction == InstructionType::CallEnd) {
          std::swap(m_lstIntermediateCode[i - 1], m_lstIntermediateCode[i]);
          UpdateReallocateLines(i, i - 1);
        }
      } else if (code.Instruction == InstructionType::Pop) {
        // A Pop cannot write into a series, so it fills a temporary and a store placed right after
        // it moves the value on. The reference to the instruction survives the insertion because
        // the list holds pointers.
        const PNameRecord temp = m_Table->GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie);
        InsertInstruction(i + 1, fresh(InstructionType::CopToVrSr, Name, IntegerZero(), temp, code));
        m_lstIntermediateCode[i]->ResultOp = temp;
        ++i;
      }
    } else if (code.Op1 == Name || code.Op2 == Name) {
      if (code.Instruction == InstructionType::CopOp) {
        code.Instruction = InstructionType::CopFrVrSr;
        code.Op2 = IntegerZero();
      } else {
        // The load goes in front of the reader, which moves to i + 1. One load serves both
        // operands when each of them is Name, and the extra step of i passes over the reader.
        const PNameRecord temp = m_Table->GetTempPlace(TLanguageDataType::dtFloat, SerieType::NoSerie);
        InsertInstruction(i, fresh(InstructionType::CopFrVrSr, temp, Name, IntegerZero(), code));
        ThreeAddresCode& reader = *m_lstIntermediateCode[i + 1];
        if (reader.Op1 == Name) reader.Op1 = temp;
        if (reader.Op2 == Name) reader.Op2 = temp;
        ++i;
      }
    }
  }
}

void TLanguageCodeGenerator::MoveTailBefore(int nFirst, int nBefore) {
  const int count = GetIntermediateCodeCount();
  if (nFirst >= count || nBefore >= nFirst || nBefore < 0) return;
  std::rotate(m_lstIntermediateCode.begin() + nBefore, m_lstIntermediateCode.begin() + nFirst,
              m_lstIntermediateCode.end());
  std::vector<int> moved(count);
  for (int i = 0; i < count; ++i) {
    if (i < nBefore)
      moved[i] = i;
    else if (i < nFirst)
      moved[i] = i + (count - nFirst);
    else
      moved[i] = nBefore + (i - nFirst);
  }
  RemapCastLines(moved);
}

// Returns the index of the call in m_lstIndicators. A call with the same name, parameters and
// asset shares the earlier entry, and its lstCasts are then ignored. Assets match as the same
// record or by equal constants, and a call without an asset matches only another without one.
int TLanguageCodeGenerator::IndicatorCall(PNameRecord IndicatorName, std::vector<PNameRecord> lstParameters,
                                          const std::vector<int>& lstCasts, PAssetCallRec AssetRec) {
  const auto sameAsset = [&](const IndicatorCallRec& call) {
    if (call.AssetRec == AssetRec) return true;
    if (!call.AssetRec || !AssetRec) return false;
    return call.AssetRec->lstConstants == AssetRec->lstConstants;
  };
  for (std::size_t i = 0; i < m_lstIndicators.size(); ++i) {
    const IndicatorCallRec& call = *m_lstIndicators[i];
    if (call.IndicatorName == IndicatorName && call.lstParameters == lstParameters && sameAsset(call)) {
      return static_cast<int>(i);
    }
  }
  auto call = std::make_unique<IndicatorCallRec>();
  call->IndicatorName = IndicatorName;
  call->lstParameters = std::move(lstParameters);
  for (const int line : lstCasts) {
    const bool inside = line >= 0 && line < GetIntermediateCodeCount();
    // The cast's source operand is kept beside its line, so it is still known after the cast
    // instruction is deleted and the line becomes -1. A line outside the code has no source.
    call->lstCastLines.push_back({line, inside ? m_lstIntermediateCode[line]->Op1 : nullptr});
  }
  call->AssetRec = AssetRec;
  m_lstIndicators.push_back(std::move(call));
  return static_cast<int>(m_lstIndicators.size()) - 1;
}

PNameRecord TLanguageCodeGenerator::AssetCall(PNameRecord AssetName, const std::string& strTicker,
                                              const std::string& strBrokerID, PNameRecord Asset, PNameRecord Interval,
                                              PNameRecord Offset, PNameRecord Factor, bool bAnonymousAsset,
                                              bool bInput) {
  const std::vector<PNameRecord> constants{Asset, Interval, Offset, Factor};
  PNameRecord result = nullptr;
  if (bAnonymousAsset) {
    // Only anonymous assets look for an earlier equal one, and those that came from an input are
    // not shared. A hit returns the earlier place instead of AssetName.
    for (const auto& asset : m_lstAssets) {
      if (!asset->bInput && asset->strTicker == strTicker && asset->strBrokerID == strBrokerID &&
          asset->lstConstants == constants) {
        result = asset->Place;
        break;
      }
    }
  }
  if (!result) {
    auto asset = std::make_unique<AssetCallRec>();
    asset->Place = AssetName;
    asset->strTicker = strTicker;
    asset->strBrokerID = strBrokerID;
    asset->bInput = bInput;
    asset->lstConstants = constants;
    m_lstAssets.push_back(std::move(asset));
    result = AssetName;
  }
  if (AssetName) {
    const auto nameOf = [](PNameRecord name) { return name ? name->strName : std::string(); };
    AssetName->Id_DataType = TLanguageDataType::dtAsset;
    // This text is the key that FindAsset compares, so it is written even when an earlier record
    // was reused. Ticker "T", broker "B" and names "i", "o" and "f" give "T_B_i_o_f"; a null name
    // adds an empty part.
    AssetName->strValue =
        strTicker + "_" + strBrokerID + "_" + nameOf(Interval) + "_" + nameOf(Offset) + "_" + nameOf(Factor);
  }
  return result;
}

// Compares the text set by AssetCall and not the record's address, so a name whose call reused
// another record still finds it. The first match wins.
PAssetCallRec TLanguageCodeGenerator::FindAsset(PNameRecord AssetName) const {
  if (!AssetName) return nullptr;
  for (const auto& asset : m_lstAssets) {
    if (asset->Place && asset->Place->strValue == AssetName->strValue) return asset.get();
  }
  return nullptr;
}

// Built on first use and then shared until Clear. It holds its constants in AssetCall's order of
// asset, interval, offset and factor, but stays out of m_lstAssets, so FindAsset does not return
// it.
PAssetCallRec TLanguageCodeGenerator::CreateGenericAsset() {
  if (!m_GenericAssetInfo) {
    m_GenericAssetInfo = std::make_unique<AssetCallRec>();
    m_GenericAssetInfo->lstConstants = {m_Table->GetStringConstant(""), m_Table->GetIntegerConstant(255),
                                        m_Table->GetIntegerConstant(-1), m_Table->GetIntegerConstant(-1)};
  }
  return m_GenericAssetInfo.get();
}

// Follows the deletion of one instruction: after deleting 5, a cast at 7 is at 6 and one at 3
// stays.
void TLanguageCodeGenerator::UpdateCastLines(int nDeletedIdx) {
  for (auto& indicator : m_lstIndicators) {
    for (TCastLine& cast : indicator->lstCastLines) {
      if (cast.nLine == nDeletedIdx)
        cast.nLine = -1;  // the ItoF itself went: its source stays
      else if (cast.nLine > nDeletedIdx)
        --cast.nLine;
    }
  }
}

// Follows one instruction moved from nBeforeIdx to nAfterIdx, its index once the move is done.
void TLanguageCodeGenerator::UpdateReallocateLines(int nBeforeIdx, int nAfterIdx) {
  if (nBeforeIdx == nAfterIdx) return;
  for (auto& indicator : m_lstIndicators) {
    if (!indicator) continue;
    for (TCastLine& cast : indicator->lstCastLines) {
      if (cast.nLine < 0) continue;
      if (cast.nLine == nBeforeIdx) {
        cast.nLine = nAfterIdx;
        continue;
      }
      // The move counts as a removal followed by an insertion, so the order of these two steps
      // matters. Moving 2 to 5 takes a cast at 4 to 3, while one at 6 drops to 5 and comes back to
      // 6.
      if (cast.nLine > nBeforeIdx) --cast.nLine;
      if (cast.nLine >= nAfterIdx) ++cast.nLine;
    }
  }
}

// Entry i of lstNewIndex is the new place of old line i. A cast past the end of the table loses
// its line, and one already at -1 is skipped, as it would index before the table.
void TLanguageCodeGenerator::RemapCastLines(const std::vector<int>& lstNewIndex) {
  for (auto& indicator : m_lstIndicators) {
    for (TCastLine& cast : indicator->lstCastLines) {
      if (cast.nLine < 0) continue;
      cast.nLine = cast.nLine < static_cast<int>(lstNewIndex.size()) ? lstNewIndex[cast.nLine] : -1;
    }
  }
}

}  // namespace velmar

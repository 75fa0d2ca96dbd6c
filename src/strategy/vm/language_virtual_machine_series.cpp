// Reading the price series, series inputs and arguments, and the variable series kept per call path.
#include <cmath>

#include "assets/custom_asset.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Each step can be undone, so two different inputs never give the same output in a single pass.
// Zero stays zero.
std::uint64_t Fmix64(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

// Bars back from the current one, saturated rather than wrapped.
std::int64_t BarsBack(std::int32_t nCurrent, std::int64_t k) {
  std::int64_t d = 0;
  // Only an extreme k gets here. For bar 5 and k = INT64_MIN the true result is above the range,
  // so INT64_MAX is returned and still compares as beyond the last bar.
  if (__builtin_sub_overflow(std::int64_t{nCurrent}, k, &d)) return k < 0 ? INT64_MAX : INT64_MIN;
  return d;
}

// Slots hold the bit pattern of a double, not a converted number. A plain 0 written to a slot
// therefore reads back as 0.0.
std::int64_t FromFloat(double dValue) { return std::bit_cast<std::int64_t>(dValue); }

}  // namespace

void TCustomLanguageVirtualMachine::DoCopFrDtSr(const VMCode& Code, std::uint16_t& nFlags) {
  const std::int64_t k = Slot(Code.Op2);
  std::int64_t& result = Slot(Code.ResultOp);
  ILanguageDataSerie* serie = CurrentSerie();
  // The result is set even on failure, so that the slot does not keep an old value. The flag
  // selects the text in GetErrorText, which hands back the message composed here.
  if (!serie || k < 0) {
    result = 0;
    if (k < 0) {
      nFlags |= vmflags::c_nNegativeIndex;
      m_strErrorMessage = Format(LanguageVMTexts()->DataSerieNegativeIndex, std::to_string(k));
    } else {
      nFlags |= vmflags::c_nInvalidIndex;
      m_strErrorMessage = Format(LanguageVMTexts()->SerieInvalidIndex, BarsBack(m_nCurrentPos, k));
    }
    return;
  }
  double value = 0;
  if (serie == m_DataSerie) {
    // Reaching back before the first bar is no error: at bar 3 with k = 5 the result is 0 and no
    // flag is raised. The comparison also keeps the cast below within range.
    if (m_nCurrentPos >= k &&
        m_DataSerie->GetBasicItem(static_cast<std::int32_t>(m_nCurrentPos - k), value, Code.Op1) &&
        value != c_dEmptySerieValue)
      result = FromFloat(value);
    else
      result = 0;
    return;
  }
  // Another asset's series: the bar at the quote of the main series' current bar.
  value = 0.0;
  TQuoteIdentifier qid;
  if (serie->GetValidSize() != 0 && m_DataSerie && m_DataSerie->GetBasicQuoteID(m_nCurrentPos, qid)) {
    const TSerieLevel level = m_DataSerie->GetInterval();
    const TAssetIdentifier& mainAsset = m_DataSerie->GetAssetID();
    const TAssetIdentifier& otherAsset = serie->GetAssetID();
    // Both assets may follow different clocks within a day, so the quote is translated between
    // their nBolsa values. Daily and longer levels use it unchanged.
    if (!IsDailyOrLongerLevel(level)) qid = AdjustQuoteID(qid, mainAsset.nBolsa, otherAsset.nBolsa);
    std::int32_t i = 0;
    serie->GetIndex(qid, i);
    // With m_bClosedCandle set, another asset is read one bar earlier on these levels. An index of
    // 0 becomes -1, and the next test brings it back to the first bar.
    if (!IsCandleLevel(level) && m_bClosedCandle && !(mainAsset == otherAsset)) --i;
    if (i < 0) {
      serie->SetCurrIndex(0);
      i = 0;
    }
    if (i >= k && !serie->GetBasicItem(static_cast<std::int32_t>(i - k), value, Code.Op1)) value = 0.0;
  }
  if (const TCustomAsset* asset = serie->GetCustomAsset()) value = RoundTo(value, -asset->FloatDigits());
  result = FromFloat(value);
}

void TCustomLanguageVirtualMachine::DoCopFrIpSr(const VMCode& Code, std::uint16_t& nFlags) {
  const std::int64_t first = Slot(Code.Op1);
  // The operand names a pair of adjacent slots. A negative first slot means a price series with
  // the item in the second; otherwise the two are block and variable. The address is summed in 64
  // bits.
  const std::int64_t second = SlotAt(m_nStackTop + std::int64_t{Code.Op1} + 1);
  const std::int64_t k = Slot(Code.Op2);
  std::int64_t& result = Slot(Code.ResultOp);
  const std::int64_t d = BarsBack(m_nCurrentPos, k);
  if (first < 0) {
    ILanguageDataSerie* serie = CurrentSerie();
    if (!serie || k < 0 || d >= serie->Count()) {
      result = 0;
      if (k < 0) {
        nFlags |= vmflags::c_nNegativeIndex;
        m_strErrorMessage = Format(LanguageVMTexts()->InputSerieNegativeIndex, std::to_string(k));
      } else {
        nFlags |= vmflags::c_nInvalidIndex;
        m_strErrorMessage = Format(LanguageVMTexts()->SerieInvalidIndex, d);
      }
      return;
    }
    double value = 0;
    // A position before the first bar gives 0 without a flag, whereas one at or past Count() was
    // refused above.
    result = d >= 0 && serie->GetBasicItem(static_cast<std::int32_t>(d), value, second) ? FromFloat(value) : 0;
    return;
  }
  const auto* list = VariableList(first, second);
  // Here the result slot keeps what it held, unlike the price branch, which writes 0. A bar past
  // the end of the list does give 0.
  if (d < 0 || !list) return;
  result = d < static_cast<std::int64_t>(list->size()) ? (*list)[static_cast<std::size_t>(d)] : 0;
}

// Both numbers come from slots and may hold anything, so they are tested as 64-bit values before
// the casts. Null means that there is no such list.
std::vector<std::int64_t>* TCustomLanguageVirtualMachine::VariableList(std::int64_t nBlock, std::int64_t nVariable) {
  if (nBlock < 0 || nBlock >= static_cast<std::int64_t>(m_arTempValues.size())) return nullptr;
  auto& variables = m_arTempValues[static_cast<std::size_t>(nBlock)].arVariables;
  if (nVariable < 0 || nVariable >= static_cast<std::int64_t>(variables.size())) return nullptr;
  return &variables[static_cast<std::size_t>(nVariable)];
}

// Each open call is mixed into the hash of those before it, so the order of the calls matters. The
// current instruction goes in last, which separates two places in the same function.
std::uint64_t TCustomLanguageVirtualMachine::CallChainHash(std::uint64_t nSeed) const {
  std::uint64_t h = nSeed;
  for (const std::int32_t call : m_lstFunctionReturnCalls)
    h = Fmix64(h + static_cast<std::uint64_t>(std::int64_t{call}));
  return Fmix64(h + static_cast<std::uint64_t>(std::int64_t{m_nInstructionPtr}));
}

// Every distinct call path to a function, over every distinct result series, keeps its own block.
std::uint64_t TCustomLanguageVirtualMachine::TempValuesKey(std::int32_t nSeed, ILanguageDataSerie* Serie) const {
  const std::uint64_t hash = Serie ? Serie->GetUniqueHash() : 0;
  return Fmix64(CallChainHash(static_cast<std::uint64_t>(std::int64_t{nSeed})) + hash);
}

std::int32_t TCustomLanguageVirtualMachine::AddTempValues(std::uint64_t nKey, std::int32_t nVariables) {
  if (static_cast<std::int64_t>(m_arTempValues.size()) >= c_nMaxStackSlots)
    throw ELanguageVMError("Too many variable series");
  // A block made in the middle of a run needs its full length at once, because ResizeTempValues
  // does nothing until the number of bars changes again.
  const std::size_t count = m_DataSerie ? static_cast<std::size_t>(std::max(m_DataSerie->Count(), 0)) : 0;
  TempValueRec block{.nHash = nKey};
  block.arVariables.assign(static_cast<std::size_t>(nVariables), std::vector<std::int64_t>(count, 0));
  // Taken before the push, so it is the position of the new block. The dictionary stores this
  // index, so blocks must not be moved or removed without updating it.
  const auto index = static_cast<std::int32_t>(m_arTempValues.size());
  m_arTempValues.push_back(std::move(block));
  m_dicTempValues.emplace(nKey, index);
  ++m_nCountCrtSr;
  return index;
}

void TCustomLanguageVirtualMachine::DoCrtSr(const VMCode& Code, std::uint16_t& nFlags) {
  constexpr std::size_t c_nWarnBlocks = 1000;
  if (Code.Op1 < 0) throw ELanguageVMError("Negative number of series variables");
  const std::uint64_t key = TempValuesKey(Code.ResultOp, ResultSerie() ? ResultSerie() : m_DataSerie);
  std::int64_t& blockSlot = Slot(-1);
  const auto found = m_dicTempValues.find(key);
  // The same call path finds its block again at the next bar, with the earlier values in it.
  // Code.Op1 sets the number of variables only when the block is created.
  blockSlot = found != m_dicTempValues.end() ? found->second : AddTempValues(key, Code.Op1);
  // Raised from block 1001 on, also when an existing block was found. The instruction has done its
  // work by then, and IsStepOk decides whether the flag fails the step.
  if (m_arTempValues.size() > c_nWarnBlocks) nFlags |= vmflags::c_nTooManySeries;
}

}  // namespace velmar

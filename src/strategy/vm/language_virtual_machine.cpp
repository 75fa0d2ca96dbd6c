// The machine's creation and release, its properties and the services that built-ins and strategies call.
#include "strategy/vm/language_virtual_machine.h"

#include <algorithm>
#include <mutex>

#include "core/process_wide.h"
#include "core/translator.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "strategy/compiler/run_table.h"
#include "strategy/library/language_function_description.h"
#include "strategy/vm/language_vm_state.h"

namespace velmar {

namespace {

// The texts come from two translation sections: the machine's own, and the debug machine's for the
// last five, from InfiniteLoop on. A key looked up in the wrong section would not be the entry
// meant here.
TLanguageVMTexts FetchVMTexts() {
  constexpr std::string_view vm = "LanguageVirtualMachineU";
  constexpr std::string_view debug = "LanguageDebugVirtualMachineU";
  return {.ExecutionErrorTitle = Translate(vm, "ExecutionErrorTitle"),
          .ExecutionError = Translate(vm, "ExecutionError"),
          .DivisionByZero = Translate(vm, "DivisionByZero"),
          .DataSerieNegativeIndex = Translate(vm, "DataSerieNegativeIndex"),
          .SerieInvalidIndex = Translate(vm, "SerieInvalidIndex"),
          .SerieInvalidIndexFunctionCall = Translate(vm, "SerieInvalidIndexFunctionCall"),
          .InputSerieNegativeIndex = Translate(vm, "InputSerieNegativeIndex"),
          .InvalidAsset = Translate(vm, "InvalidAsset"),
          .InvalidAssetFormat = Translate(vm, "InvalidAssetFormat"),
          .MaxLimitAsset = Translate(vm, "MaxLimitAsset"),
          .TooManyCreateSerie = Translate(vm, "TooManyCreateSerie"),
          .SetAssetError = Translate(vm, "SetAssetError"),
          .UnknownErrorAt = Translate(vm, "UnknownErrorAt"),
          .ProgramTooLarge = Translate(vm, "ProgramTooLarge"),
          .InfiniteLoop = Translate(debug, "InfiniteLoop"),
          .VerifyLine = Translate(debug, "VerifyLine"),
          .ExceptionMessage = Translate(debug, "ExceptionMessage"),
          .FatalHighMemoryUsage = Translate(debug, "FatalHighMemoryUsage"),
          .CompilationAborted = Translate(debug, "CompilationAborted")};
}

// Binds the fetch function into a default constructor, so that LanguageVMTexts and
// ReleaseLanguageVMTexts reach the same table by naming its type alone.
struct TVMTextsTable : TRunTable<TLanguageVMTexts> {
  TVMTextsTable() : TRunTable(FetchVMTexts) {}
};

}  // namespace

// The shared pointer keeps the texts alive for a caller that still holds it, whatever the table
// does with its own reference.
std::shared_ptr<const TLanguageVMTexts> LanguageVMTexts() { return ProcessWide<TVMTextsTable>().Get(); }

void ReleaseLanguageVMTexts() { ProcessWide<TVMTextsTable>().Release(); }

// The series list starts with one null element: slot 0 is the result series' place, which
// SetResultSerie fills.
TCustomLanguageVirtualMachine::TCustomLanguageVirtualMachine(bool bCalcDaemon)
    : m_lstSeries{nullptr}, m_arIndicators(1), m_bCalcDaemon(bCalcDaemon) {}

TCustomLanguageVirtualMachine::~TCustomLanguageVirtualMachine() {
  // The derived machine has let go of the asset series, which its notifications need.
  if (m_bDataBookListener && m_DataSerie) RegisterBook(*m_DataSerie, false);
  const std::unique_lock lock(m_mrVarStrings);
  m_dicVarStrings.clear();
}

// Rewinds the program to its first instruction along with the move, so the code runs from the
// start at the new position, and clears the date so that the previous position's is not carried
// over.
void TCustomLanguageVirtualMachine::SetCurrentPos(std::int32_t Value) {
  m_nInstructionPtr = m_nInstructionStart;
  m_nCurrentPos = Value;
  m_dtCurrentDate = 0;
}

void TCustomLanguageVirtualMachine::EnterFunctionHook(const VMCode&) {}

void TCustomLanguageVirtualMachine::LeaveFunctionHook(std::int32_t, bool, bool) {}

// Null detaches the series and leaves the lot size at its last value. A new series also lifts a
// stop that LibraryException forced.
void TCustomLanguageVirtualMachine::SetDataSerie(ILanguageDataSerie* Value) {
  m_DataSerie = Value;
  m_bForceStopped = false;
  if (m_DataSerie) m_nRotCrossLote = m_DataSerie->GetRotLote();
}

// Replaces slot 0 alone; series further along the list keep their indexes.
void TCustomLanguageVirtualMachine::SetResultSerie(ILanguageDataSerie* Value) {
  if (m_lstSeries.empty())
    m_lstSeries.push_back(Value);
  else
    m_lstSeries.front() = Value;
  m_bForceStopped = false;
}

// The latest message replaces the one before. Passing false for bStop does not lift a stop already
// forced.
void TCustomLanguageVirtualMachine::LibraryException(const std::string& strException, bool bStop) {
  m_execErrorMsg = strException;
  if (bStop) m_bForceStopped = true;
}

TQuoteIdentifier TCustomLanguageVirtualMachine::AdjustQuoteID(const TQuoteIdentifier& qidOrig, std::uint8_t,
                                                              std::uint8_t) {
  return qidOrig;
}

// The entry stays: the lists of the call depths, and their saved copies, address the entries by index and CopFrInd
// the lists by order, so removing one would have the program read a later indicator in place of the one that went.
void TCustomLanguageVirtualMachine::ReleaseVM(TCalcIndicatorData& Sender) {
  // The loop runs to the end because several entries may point to the same calculator.
  for (TIndicatorEntry& entry : m_lstIndicators) {
    if (entry.Calculator != &Sender) continue;
    entry.Calculator = nullptr;
    entry.View = nullptr;
  }
}

std::span<const std::int64_t> TCustomLanguageVirtualMachine::IndicatorArguments() const {
  // The count is held between 0 and the stack's size, since last() with more elements than the
  // span has is undefined. With 10 slots and a count of 3, the result is slots 7 to 9, in the
  // order pushed; it is a view into the stack, not a copy.
  const auto count = static_cast<std::size_t>(
      std::clamp<std::int64_t>(m_nIndicatorArguments, 0, static_cast<std::int64_t>(m_arControlStack.size())));
  return std::span<const std::int64_t>(m_arControlStack).last(count);
}

std::string TCustomLanguageVirtualMachine::GetString(std::int64_t nPos) const {
  // Positions from 0 up to the table's size are constants; any other is looked up as a variable
  // string's key.
  if (nPos >= 0 && nPos < static_cast<std::int64_t>(m_lstConstStrings.size()))
    return m_lstConstStrings[static_cast<std::size_t>(nPos)];
  return GetVarString(nPos);
}

std::int64_t TCustomLanguageVirtualMachine::AddVarString(const std::string& strText) {
  // The complement makes the key negative, apart from the constants' positions: instruction 0
  // gives -1, instruction 41 gives -42. An instruction that runs again overwrites its own string,
  // so the map does not grow with each pass of a loop.
  const std::int64_t key = ~static_cast<std::int64_t>(m_nInstructionPtr);
  const std::unique_lock lock(m_mrVarStrings);
  m_dicVarStrings.insert_or_assign(key, strText);
  return key;
}

// Returns a copy, because AddVarString may replace the stored text once the shared lock is
// released. An unknown key gives an empty string.
std::string TCustomLanguageVirtualMachine::GetVarString(std::int64_t nKey) const {
  const std::shared_lock lock(m_mrVarStrings);
  const auto found = m_dicVarStrings.find(nKey);
  return found == m_dicVarStrings.end() ? std::string() : found->second;
}

TQuoteIdentifier TCustomLanguageVirtualMachine::CurrentQuoteID() {
  TQuoteIdentifier qid{0, 0};
  // Resets the identifier on failure, in case the call wrote part of it.
  if (m_DataSerie && !m_DataSerie->GetBasicQuoteID(m_nCurrentPos, qid)) qid = {0, 0};
  return qid;
}

ILanguageDataSerie* TCustomLanguageVirtualMachine::FindAssetSerie(std::string_view strText) const {
  const auto found = m_dctAssetSeries.find(strText);
  return found == m_dctAssetSeries.end() ? nullptr : found->second.Serie;
}

std::string TCustomLanguageVirtualMachine::ExecWarning() const {
  std::string list;
  for (const auto& [id, entry] : m_dicWarningFunctions) {
    // A count of exactly 256 is still accepted; 257 is the first reported.
    if (entry.nCount <= 256) continue;
    if (!list.empty()) list += ", ";
    list += entry.strWarn;
  }
  return list.empty() ? std::string() : LanguageVMTexts()->TooManyCreateSerie + list;
}

void TCustomLanguageVirtualMachine::ReleaseAssetSeries() {
  while (!m_dctAssetSeries.empty()) {
    // Taking the entry out first means that nothing called below can find it in the map, while the
    // node keeps it alive until the end of this pass.
    auto node = m_dctAssetSeries.extract(m_dctAssetSeries.begin());
    TAssetSerie& asset = node.mapped();
    // Cleared before the series is let go, so that the current asset does not dangle.
    if (asset.Serie == m_currentAsset) m_currentAsset = nullptr;
    if (asset.bBookListener && asset.Serie) RegisterBook(*asset.Serie, false);
    // Only an entry with an owned indicator is notified; the others have nothing here to give
    // back.
    if (asset.Owned) NotifyDelIndicator(*asset.Owned);
  }
}

}  // namespace velmar

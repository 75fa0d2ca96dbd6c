/*
 * Runs a text strategy's program under a debugger, with m_nActualBaseSeriePos as the bar it stands
 * on. Run and the step operations drive the machine, move to the next bar when one is finished and
 * place the machine there. New data is dropped while the debugger is stopped and deferred or
 * dropped while a run is paused between slices; otherwise a full recalculation goes through a
 * short timer and a partial one runs at once. Queries about the program go to the debugging
 * machine and give empty answers when there is none.
 */
#include "strategy/runtime/language_debug_text_strategy.h"

#include <algorithm>

#include "core/guarded.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"

namespace velmar {

std::unique_ptr<TLanguageDebugTextStrategy> TLanguageDebugTextStrategy::Create(
    TCustomPriceSGDB* a_pdbData, std::unique_ptr<TLanguageFunctionDescription> Description, bool bAddNotifiable,
    std::int32_t nPriority, TRotConfigManager* const& Settings) {
  auto strategy = Make<TLanguageDebugTextStrategy>(std::move(a_pdbData), std::move(Description),
                                                   std::move(bAddNotifiable), std::move(nPriority), Settings);
  // Possible only after Make, which creates the machine; it puts the machine on bar 0.
  strategy->Place();
  return strategy;
}

TLanguageDebugTextStrategy::TLanguageDebugTextStrategy(TCustomPriceSGDB* a_pdbData,
                                                       std::unique_ptr<TLanguageFunctionDescription> Description,
                                                       bool bAddNotifiable, std::int32_t nPriority,
                                                       TRotConfigManager* const& Settings)
    : TLanguageTextStrategy(a_pdbData, std::move(Description), bAddNotifiable, nPriority, Settings),
      m_FullTimer(TVelmarTimer::Disabled("TLanguageDebugTextStrategy.m_FullTimer", c_nFullRecalcMs,
                                         [this] { OnTimerFull(); })) {}

TLanguageDebugTextStrategy::~TLanguageDebugTextStrategy() {
  // The timer's callback holds this strategy's pointer, so it is switched off before anything is
  // torn down.
  m_FullTimer.SetEnabled(false);
  // The machine reaches the strategy as its text strategy: it goes first.
  ReleaseMachine();
}

// The cast of a null m_VM is null too, so callers need one test for both cases.
TLanguageDebugVirtualMachine* TLanguageDebugTextStrategy::DebugMachine() const {
  return dynamic_cast<TLanguageDebugVirtualMachine*>(m_VM.get());
}

void TLanguageDebugTextStrategy::CreateVirtualMachine() {
  ReleaseMachine();
  if (!HasCode()) return;
  auto vm = std::make_unique<TLanguageDebugVirtualMachine>();
  vm->SetDataSerie(m_pdbData);
  // Both receivers are attached, whereas the base version would stop at the first one that
  // matches.
  vm->SetTextStrategy(this);
  vm->SetTradeStrategy(this);
  InstallMachine(std::move(vm));
}

void TLanguageDebugTextStrategy::SetDescription(std::unique_ptr<TLanguageFunctionDescription> Desc) {
  // The machine runs the old program: both go.
  ReleaseDescription();
  m_Description = std::move(Desc);
  m_strName = m_Description ? m_Description->Name() : std::string();
  CreateVirtualMachine();
  // While this is set OnNewData ignores the series, so the new program waits for Run or a step.
  m_bStopped = true;
  m_nActualBaseSeriePos = 0;
  Place();
}

std::int32_t TLanguageDebugTextStrategy::BarCount() const { return m_pdbData ? m_pdbData->Count() : 0; }

bool TLanguageDebugTextStrategy::ReadyToRun() const { return m_pdbData && m_pdbData->GetLoadingProgress() > 99; }

void TLanguageDebugTextStrategy::Place() {
  if (HasCode() && m_VM) m_VM->SetCurrentPos(m_nActualBaseSeriePos);
}

// With 10 bars, finishing bars 0 to 8 tells the listeners here and finishing bar 9 does not; Run
// tells them itself when it ends.
void TLanguageDebugTextStrategy::Advance() {
  if (m_nActualBaseSeriePos < BarCount() - 1) NotifyNewData(0);
  ++m_nActualBaseSeriePos;
}

// Looks at the bar that is about to run, because Run asks after Advance: the debugger stops before
// that bar's program starts. A bar whose identifier cannot be read is no breakpoint.
bool TLanguageDebugTextStrategy::AtDateBreakpoint() const {
  if (m_lstDateBreakpoints.empty() || !m_pdbData) return false;
  TQuoteIdentifier qid;
  if (!m_pdbData->GetBasicQuoteID(m_nActualBaseSeriePos, qid)) return false;
  return std::ranges::find(m_lstDateBreakpoints, qid) != m_lstDateBreakpoints.end();
}

void TLanguageDebugTextStrategy::AddDateBreakpoint(const TQuoteIdentifier& qidPos) {
  m_lstDateBreakpoints.push_back(qidPos);
}

void TLanguageDebugTextStrategy::DeleteDateBreakpoint(const TQuoteIdentifier& qidPos) {
  const auto found = std::ranges::find(m_lstDateBreakpoints, qidPos);
  if (found != m_lstDateBreakpoints.end()) m_lstDateBreakpoints.erase(found);
}

// The strategy keeps no copy of line breakpoints; without a machine the call does nothing.
void TLanguageDebugTextStrategy::AddLineBreakpoint(std::int32_t nLine, const std::string& strFileName) {
  if (TLanguageDebugVirtualMachine* vm = DebugMachine()) vm->AddBreakpoint(nLine, strFileName);
}

void TLanguageDebugTextStrategy::DeleteLineBreakpoint(std::int32_t nLine, const std::string& strFileName) {
  if (TLanguageDebugVirtualMachine* vm = DebugMachine()) vm->DeleteBreakpoint(nLine, strFileName);
}

void TLanguageDebugTextStrategy::ClearLineBreakpoints() {
  if (TLanguageDebugVirtualMachine* vm = DebugMachine()) vm->ClearBreakpoints();
}

std::int32_t TLanguageDebugTextStrategy::GetLocalVariablesCount(bool bIsWatchList) {
  const TLanguageDebugVirtualMachine* vm = DebugMachine();
  return vm ? vm->GetLocalVariablesCount(bIsWatchList) : 0;
}

bool TLanguageDebugTextStrategy::GetLocalVariable(std::int32_t nIndex, std::string& strName, std::string& strValue,
                                                  bool bIsWatchList) {
  TLanguageDebugVirtualMachine* vm = DebugMachine();
  return vm && vm->GetLocalVariable(nIndex, strName, strValue, bIsWatchList);
}

std::string TLanguageDebugTextStrategy::GetDebugFileName() {
  const TLanguageDebugVirtualMachine* vm = DebugMachine();
  return vm ? vm->GetDebugFileName() : std::string();
}

TCustomLanguageVirtualMachine::TStackDebugArray TLanguageDebugTextStrategy::GetExecutionStack() {
  const TLanguageDebugVirtualMachine* vm = DebugMachine();
  return vm ? vm->ControlStack() : TCustomLanguageVirtualMachine::TStackDebugArray();
}

// Answers only while stopped; otherwise it returns false and leaves both outputs untouched.
// Without a machine the line is 0.
bool TLanguageDebugTextStrategy::GetExecutingPos(std::int32_t& nLine, TDateTime& dtDate) {
  if (!m_bStopped) return false;
  const TLanguageDebugVirtualMachine* vm = DebugMachine();
  nLine = vm ? vm->CodeLine() : 0;
  dtDate = 0;
  if (m_pdbData) m_pdbData->GetBasicDate(m_nActualBaseSeriePos, dtDate, false, false);
  return true;
}

std::string TLanguageDebugTextStrategy::GetFatalErrorMsg() const {
  const TLanguageDebugVirtualMachine* vm = DebugMachine();
  return vm && vm->FatalError() ? vm->ExecError() : std::string();
}

std::string TLanguageDebugTextStrategy::GetWarningErrorMsg() const {
  const TLanguageDebugVirtualMachine* vm = DebugMachine();
  return vm ? vm->ExecWarning() : std::string();
}

// Also forgets a deferred recalculation. A timer that is already armed may still fire, but
// OnTimerFull returns when it finds the debugger stopped.
void TLanguageDebugTextStrategy::Stop() {
  m_bStopped = true;
  m_bChunkPaused = false;
  m_bPendingFullRecalc = false;
}

void TLanguageDebugTextStrategy::Run() {
  TLanguageDebugVirtualMachine* vm = DebugMachine();
  // A run that goes on after a pause keeps its old clock, so the half second before progress is
  // reported counts across slices.
  if (!m_bChunkPaused) m_nProgressClock = GetNanoTickCount();
  m_bStopped = false;
  m_bChunkPaused = false;
  const std::int32_t count = BarCount();
  const std::int32_t size = std::max(count, 1);
  // 2500 bars give a step of 25; 40 bars would give 0 and are raised to 1.
  const std::int32_t step = std::max(size / 100, 1);
  const std::int64_t start = GetNanoTickCount();
  if (vm) {
    do {
      // The body of a do loop runs before its condition, so a position already at the end, or an
      // empty series, must be caught here. Testing breakpoints at the bottom lets a Run that
      // starts on a date breakpoint get past it.
      if (m_nActualBaseSeriePos >= count) break;
      const std::int32_t pos = m_nActualBaseSeriePos;
      // The state before the last bars, for the updates that run them again; saved where a bar begins.
      if (pos == size - 2 && vm->InstructionPtr() == vm->InstructionStart()) {
        // With 500 bars the save falls at bar 498, before the last two. A single bar gives -1 and
        // saves nothing.
        vm->Save();
        m_bSavedInRun = true;
      }
      // A true result leaves the loop before bar pos runs, so the position still names that bar
      // for the next Run.
      if (GetNanoTickCount() - m_nProgressClock > c_nProgressNanos && vm->UpdateVisualProgress(0, size, step, pos))
        break;
      vm->Run();
      // A machine stopped inside a bar skips the second run and Advance, so the debugger stays on
      // that bar. The second run may stop it too, hence the repeated test below.
      if (!vm->Stopped()) RunSecondTime(pos);
      if (pos < size - 2) vm->SetShouldRevaluate(false);
      if (!vm->Stopped()) {
        Advance();
        Place();
        if (GetNanoTickCount() - start > c_nSliceNanos && !AtDateBreakpoint() && m_nActualBaseSeriePos < count) {
          // Set only when bars remain and no date breakpoint is reached; otherwise the run has
          // really ended and must not look paused.
          m_bChunkPaused = true;
          break;
        }
      }
    } while (m_nActualBaseSeriePos < count && !vm->Stopped() && !AtDateBreakpoint());
    // A run that went through the last bars leaves the machine as it was before them.
    if (m_bSavedInRun && m_nActualBaseSeriePos >= count && vm->HasSave()) {
      // The flag is a field because the save and the end of the series can fall in different
      // slices.
      vm->Restore();
      m_bSavedInRun = false;
    }
    // A run that reaches the end without a stop leaves m_bStopped false, so later data is
    // calculated as it comes.
    if (vm->Stopped() || AtDateBreakpoint()) m_bStopped = true;
    if (vm->FatalError()) m_bFatalError = true;
  }
  // Full data that arrived during a pause was only noted; it is scheduled once the run no longer
  // pauses.
  if (m_bPendingFullRecalc && !m_bChunkPaused) {
    m_bPendingFullRecalc = false;
    AppendLogLanguage("TLanguageDebugTextStrategy.Run: pending full recalc scheduled");
    m_FullTimer.Restart();
  }
  if (!m_bChunkPaused) NotifyNewData(0);
}

void TLanguageDebugTextStrategy::Step(bool (TLanguageDebugVirtualMachine::*Operation)(), bool bStaysStoppedAtEnd) {
  m_bStopped = true;
  TLanguageDebugVirtualMachine* vm = DebugMachine();
  // False means the bar's program has not finished, so the debugger keeps its bar.
  if (!vm || !(vm->*Operation)()) return;
  // The bar's program ran to its end.
  if (RevaluateCovers()) {
    // Advance is not reached: the debugger stays on the same bar and the listeners are not told.
    vm->SetCurrentPos(vm->CurrentPos());
    return;
  }
  // After the last bar there is nowhere to place the machine. StepOver then stays stopped, while
  // the other steps clear the flag and let new data run.
  Advance();
  if (m_nActualBaseSeriePos < BarCount())
    Place();
  else if (!bStaysStoppedAtEnd)
    m_bStopped = false;
}

void TLanguageDebugTextStrategy::TraceInto() { Step(&TLanguageDebugVirtualMachine::RunInto, false); }

void TLanguageDebugTextStrategy::StepOver() { Step(&TLanguageDebugVirtualMachine::RunOver, true); }

void TLanguageDebugTextStrategy::RunUntilReturn() { Step(&TLanguageDebugVirtualMachine::RunUntilReturn, false); }

void TLanguageDebugTextStrategy::StepInstruction() { Step(&TLanguageDebugVirtualMachine::RunInstruction, false); }

void TLanguageDebugTextStrategy::OnNewData(const TCustomSGDB* Sender, std::int32_t nStart, TDataChangeAction atType) {
  if (m_bChunkPaused) {
    // Partial updates are dropped during a pause; only a request from bar 0 is remembered.
    if (nStart == 0) {
      m_bPendingFullRecalc = true;
      AppendLogLanguage("TLanguageDebugTextStrategy.OnNewData: full recalc deferred");
    }
    return;
  }
  if (m_bStopped) return;
  if (nStart == 0) {
    // Each new request restarts the wait, so a burst of them ends in one recalculation.
    m_FullTimer.Restart();
    return;
  }
  // The pending recalculation starts at bar 0 and will cover this update.
  if (m_FullTimer.Enabled()) return;
  Reevaluate(Sender, nStart, atType);
}

void TLanguageDebugTextStrategy::Reevaluate(const TCustomSGDB* Sender, std::int32_t nStart, TDataChangeAction atType) {
  // The base version is named explicitly; a plain virtual call would come back to the deferring
  // OnNewData.
  TLanguageTextStrategy::OnNewData(Sender, nStart, atType);
  TLanguageDebugVirtualMachine* vm = DebugMachine();
  if (!vm || !vm->Stopped()) return;
  // The base run moves the machine but not the debugger's bar, so the position is copied back. It
  // and m_bStopped are set before the callback, so that GetExecutingPos already answers there.
  m_nActualBaseSeriePos = vm->CurrentPos();
  m_bStopped = true;
  if (m_OnVMStopped) m_OnVMStopped(*this);
}

void TLanguageDebugTextStrategy::OnTimerFull() {
  // Switched off first, because OnNewData skips partial updates while the timer is enabled.
  m_FullTimer.SetEnabled(false);
  // A run that paused or stopped since keeps its bar; a pause takes the recalculation up when it ends.
  if (m_bChunkPaused) {
    m_bPendingFullRecalc = true;
    return;
  }
  if (m_bStopped) return;
  Reevaluate(nullptr, 0, c_atOwnRun);
}

void TLanguageDebugTextStrategy::PushBackDebugText(const std::string& strMessage, TColor clColor) {
  // Stored before the listeners are called, since OnDebugText receives just the strategy and reads
  // the line from it.
  m_ctLastDebugText = {.strText = strMessage, .clColor = clColor};
  NotifySubscribers();
}

void TLanguageDebugTextStrategy::NotifySubscribers() {
  m_lstSubscribers.ForEachItem(TWalkOrder::Reverse, [&](const auto& item) {
    if (!item.pValue) {
      AppendLogError("TLanguageDebugTextStrategy.NotifySubscribers : pValue is nil");
      return;
    }
    try {
      item.pValue->OnDebugText(*this);
    } catch (...) {
      // The exception ends here: the listener is dropped and logged, and the program that wrote
      // the line goes on.
      const std::string strMessage = CurrentExceptionMessage();
      m_lstSubscribers.Remove(item);
      TExceptionObject::SilentException(this, "TLanguageDebugTextStrategy.NotifySubscribers=" + strMessage);
    }
  });
}

}  // namespace velmar

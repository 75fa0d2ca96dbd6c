// The text strategy run under the debugger: its program runs on the debugging machine bar by bar, in slices of a tenth
// of a second so that the owner's display stays responsive, stops at bar and line breakpoints, steps by instruction,
// line, call or return, shows the local variables, the position and the stack, and keeps the last console line the
// program wrote for its listeners. It runs on the thread of its price series (its timer fires there too) and locks
// nothing; whoever created it owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriber_list.h"
#include "core/timer.h"
#include "strategy/runtime/language_text_strategy.h"
#include "strategy/vm/language_debug_virtual_machine.h"

namespace velmar {

// The last console line.
struct ConsoleText {
  std::string strText;
  TColor clColor = 0;
};

class TLanguageDebugTextStrategy : public TLanguageTextStrategy, public ILanguageDebugEngine {
 public:
  using TNotifyEvent = std::function<void(TLanguageDebugTextStrategy& Sender)>;

  // A run goes on for this long before it pauses, and reports its progress once it has taken this long in all.
  static constexpr std::int64_t c_nSliceNanos = 100'000'000;
  static constexpr std::int64_t c_nProgressNanos = 500'000'000;
  // The wait before a full recalculation that was asked for.
  static constexpr std::uint32_t c_nFullRecalcMs = 100;

  // The series must outlive the strategy.
  static std::unique_ptr<TLanguageDebugTextStrategy> Create(TCustomPriceSGDB* a_pdbData,
                                                            std::unique_ptr<TLanguageFunctionDescription> Description,
                                                            bool bAddNotifiable, std::int32_t nPriority,
                                                            TRotConfigManager* const& Settings);
  ~TLanguageDebugTextStrategy() override;

  // A debugging machine over the price series, with no result series, when the program has code.
  void CreateVirtualMachine() override;
  // Takes the program, stopped on the first bar; nothing runs.
  void SetDescription(std::unique_ptr<TLanguageFunctionDescription> Desc) override;
  using TLanguageTextStrategy::OnNewData;
  void OnNewData(const TCustomSGDB* Sender, std::int32_t nStart, TDataChangeAction atType) override;
  // A program under the debugger is not rebuilt when the library changes.
  void OnChangeFunction(const std::string&, FunctionTypeSet) override {}

  // ILanguageDebugEngine
  std::int32_t GetCalculatingPos() override { return m_nActualBaseSeriePos; }
  void AddDateBreakpoint(const TQuoteIdentifier& qidPos) override;
  void DeleteDateBreakpoint(const TQuoteIdentifier& qidPos) override;
  void ClearDateBreakpoints() override { m_lstDateBreakpoints.clear(); }
  void AddLineBreakpoint(std::int32_t nLine, const std::string& strFileName) override;
  void DeleteLineBreakpoint(std::int32_t nLine, const std::string& strFileName) override;
  void ClearLineBreakpoints() override;
  std::int32_t GetLocalVariablesCount(bool bIsWatchList) override;
  bool GetLocalVariable(std::int32_t nIndex, std::string& strName, std::string& strValue, bool bIsWatchList) override;
  bool GetExecutingPos(std::int32_t& nLine, TDateTime& dtDate) override;
  std::string GetDebugFileName() override;
  TCustomLanguageVirtualMachine::TStackDebugArray GetExecutionStack() override;
  void OverwriteWithDebugEvent(const TDebugEventVM&, bool) override {}
  // Runs from the current bar to the end of the series, a breakpoint, a cancel or the end of a slice (ChunkPaused: the
  // next Run goes on).
  void Run() override;
  void Stop() override;
  void TraceInto() override;
  void StepOver() override;
  void RunUntilReturn() override;
  void StepInstruction() override;

  // The program wrote a console line.
  void PushBackDebugText(const std::string& strMessage, TColor clColor);
  // Listeners are not owned; a duplicate is refused.
  void AddSubscriber(ILanguageDebugTextNotifiable* a_Subscriber) { m_lstSubscribers.Add(a_Subscriber); }
  void RemoveSubscriber(const ILanguageDebugTextNotifiable* a_Subscriber) { m_lstSubscribers.Remove(a_Subscriber); }
  // The machine's error when it ended with a fatal one, else empty; its warnings.
  std::string GetFatalErrorMsg() const;
  std::string GetWarningErrorMsg() const;

  const velmar::ConsoleText& ConsoleText() const { return m_ctLastDebugText; }
  bool Stopped() const { return m_bStopped; }
  bool FatalError() const { return m_bFatalError; }
  bool ChunkPaused() const { return m_bChunkPaused; }
  // The price series has loaded.
  bool ReadyToRun() const;
  const TNotifyEvent& OnVMStopped() const { return m_OnVMStopped; }
  void SetOnVMStopped(TNotifyEvent Value) { m_OnVMStopped = std::move(Value); }
  // Null while the program has no code.
  TLanguageDebugVirtualMachine* DebugMachine() const;
  bool FullRecalcScheduled() const { return m_FullTimer.Enabled(); }

 protected:
  TLanguageDebugTextStrategy(TCustomPriceSGDB* a_pdbData, std::unique_ptr<TLanguageFunctionDescription> Description,
                             bool bAddNotifiable, std::int32_t nPriority, TRotConfigManager* const& Settings);

 private:
  std::int32_t BarCount() const;
  // The machine stands on the debugger's bar.
  void Place();
  // The next bar; the listeners hear of the one finished.
  void Advance();
  bool AtDateBreakpoint() const;
  void Step(bool (TLanguageDebugVirtualMachine::*Operation)(), bool bStaysStoppedAtEnd);
  // The text strategy's run from nStart on; a breakpoint that it reaches stops the debugger there.
  void Reevaluate(const TCustomSGDB* Sender, std::int32_t nStart, TDataChangeAction atType);
  void NotifySubscribers();
  void OnTimerFull();

  std::vector<TQuoteIdentifier> m_lstDateBreakpoints;
  velmar::ConsoleText m_ctLastDebugText;
  TListSubscriber<ILanguageDebugTextNotifiable> m_lstSubscribers;
  bool m_bStopped = true;
  bool m_bFatalError = false;
  bool m_bChunkPaused = false;
  bool m_bPendingFullRecalc = false;
  std::int64_t m_nProgressClock = 0;
  std::int32_t m_nActualBaseSeriePos = 0;
  // This run saved the machine before the last bars.
  bool m_bSavedInRun = false;
  TNotifyEvent m_OnVMStopped;
  TVelmarTimer m_FullTimer;
};

}  // namespace velmar

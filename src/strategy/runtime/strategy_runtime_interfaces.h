// The interfaces through which a strategy hears of program changes and tells its own listeners, and the host's view
// of a trading strategy. All are called on the thread that owns the strategy's price series; the listeners are not
// owned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/market/strategy_records.h"
#include "platform/bytes.h"
#include "platform/date_time.h"
#include "strategy/library/language_function_description.h"
#include "strategy/vm/debug_vm_dump.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

class TBasicStrategy;
class TLanguageDebugTextStrategy;

// Told when a strategy ran again from nStart on.
class ILanguageStrategyNotifiable {
 public:
  virtual void OnNewData(TBasicStrategy& Sender, std::int32_t nStart) = 0;

 protected:
  ~ILanguageStrategyNotifiable() = default;
};

// Told of changes in the library of compiled programs.
class IFunctionLibraryNotifiable {
 public:
  virtual void OnNewFunction(const std::string& strName, FunctionTypeSet FunctionType) = 0;
  virtual void OnChangeFunction(const std::string& strName, FunctionTypeSet FunctionType) = 0;
  virtual void OnDeleteFunction(const std::string& strName) = 0;
  virtual void OnRenameFunction(const std::string& strName, const std::string& strNewName) = 0;
  // Whether the program is built on the source file strName.
  virtual bool DependsOn(const std::string& strName, std::string& strDependentStrategy) = 0;

 protected:
  ~IFunctionLibraryNotifiable() = default;
};

// The host's view of a trading strategy.
class ITradeStrategyInterface {
 public:
  virtual std::string Name() = 0;
  // Appends what happened at the quote; the caller owns the items. True when any was appended.
  virtual bool GetSignal(const TQuoteIdentifier& qidPos, std::vector<std::unique_ptr<SignalStgRec>>& lstSignals) = 0;
  virtual void GetValues(double& dAvgPrice, std::int64_t& nBuyQtd, double& dDif) = 0;
  virtual void GetValuesOCO(std::vector<std::unique_ptr<SignalStgRec>>& lstTrades) = 0;
  virtual TBytes& ToStream(TBytes& a_Stream, std::int32_t& nStart) = 0;
  virtual void ShowProperties() = 0;
  virtual void AddNotifiable(ILanguageStrategyNotifiable* a_Notifiable) = 0;
  virtual void RemoveNotifiable(const ILanguageStrategyNotifiable* a_Notifiable) = 0;
  virtual TBasicStrategy& GetObject() = 0;
  virtual TLanguageFunctionDescription* FunctionDescription() = 0;
  virtual bool Loading() = 0;
  virtual std::int32_t LoadingProgress() = 0;
  virtual std::int32_t GetModalResponse() = 0;
  virtual bool GetLoadError() = 0;

 protected:
  ~ITradeStrategyInterface() = default;
};

// Told whenever the program run under the debugger writes a console line; the line is the strategy's ConsoleText.
class ILanguageDebugTextNotifiable {
 public:
  virtual void OnDebugText(TLanguageDebugTextStrategy& Sender) = 0;

 protected:
  ~ILanguageDebugTextNotifiable() = default;
};

// The controls of a program run under the debugger: the bar it stands on, its breakpoints by bar and by source line,
// what the debugger shows and the runs and steps.
class ILanguageDebugEngine {
 public:
  virtual std::int32_t GetCalculatingPos() = 0;
  virtual void AddDateBreakpoint(const TQuoteIdentifier& qidPos) = 0;
  virtual void DeleteDateBreakpoint(const TQuoteIdentifier& qidPos) = 0;
  virtual void ClearDateBreakpoints() = 0;
  virtual void AddLineBreakpoint(std::int32_t nLine, const std::string& strFileName) = 0;
  virtual void DeleteLineBreakpoint(std::int32_t nLine, const std::string& strFileName) = 0;
  virtual void ClearLineBreakpoints() = 0;
  virtual std::int32_t GetLocalVariablesCount(bool bIsWatchList) = 0;
  virtual bool GetLocalVariable(std::int32_t nIndex, std::string& strName, std::string& strValue,
                                bool bIsWatchList) = 0;
  // False unless stopped; then the source line and the date of the bar.
  virtual bool GetExecutingPos(std::int32_t& nLine, TDateTime& dtDate) = 0;
  virtual std::string GetDebugFileName() = 0;
  virtual TCustomLanguageVirtualMachine::TStackDebugArray GetExecutionStack() = 0;
  virtual void OverwriteWithDebugEvent(const TDebugEventVM& dbgEvent, bool bSetValue) = 0;
  virtual void Run() = 0;
  virtual void Stop() = 0;
  virtual void TraceInto() = 0;
  virtual void StepOver() = 0;
  virtual void RunUntilReturn() = 0;
  virtual void StepInstruction() = 0;

 protected:
  ~ILanguageDebugEngine() = default;
};

}  // namespace velmar

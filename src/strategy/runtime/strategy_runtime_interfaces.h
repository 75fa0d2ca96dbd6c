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
#include "strategy/library/language_function_description.h"

namespace velmar {

class TBasicStrategy;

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

}  // namespace velmar

// The base of the strategies: ties a compiled program to a price series and to the Strix machine that runs it bar by
// bar, follows the consistency of the series the program reads, and tells its listeners when it ran. It runs on the
// thread that owns its price series (the connector thread) and locks nothing. The strategy owns the program and the
// machine, borrows the series, and is owned by whoever created it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/subscriber_list.h"
#include "model/market/asset_listeners.h"
#include "series/custom_sgdb.h"
#include "strategy/library/language_function_description.h"
#include "strategy/runtime/strategy_runtime_interfaces.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

class TCustomPriceSGDB;

class TBasicStrategy : public IAssetCotationNotifiable,
                       public IFunctionLibraryNotifiable,
                       public ISGDBNotifiable,
                       public IStrategyIndicatorNotifiable {
 public:
  // The notification type that the strategy's own runs pass.
  static constexpr auto c_atOwnRun = static_cast<TDataChangeAction>(255);

  // Builds a strategy and its machine. The series must outlive it.
  static std::unique_ptr<TBasicStrategy> Create(TCustomPriceSGDB* a_pdbData,
                                                std::unique_ptr<TLanguageFunctionDescription> Description,
                                                bool bAddNotifiable, std::int32_t nPriority);
  virtual ~TBasicStrategy();
  TBasicStrategy(const TBasicStrategy&) = delete;
  TBasicStrategy& operator=(const TBasicStrategy&) = delete;

  // The virtual operations, in their order.

  // A machine for the program when it has code, else none.
  virtual void CreateVirtualMachine();
  virtual void SetDescription(std::unique_ptr<TLanguageFunctionDescription> Desc);
  // The run over the series from nStart on. The sender is the series that asks (its own or one that the program
  // reads), or null for the strategy itself; the type is not used.
  virtual void OnNewData(const TCustomSGDB* Sender, std::int32_t nStart, TDataChangeAction atType);
  void OnLoadingProgress(TCustomSGDB&) override {}
  void OnNewFunction(const std::string&, FunctionTypeSet) override {}
  void OnChangeFunction(const std::string& strName, FunctionTypeSet FunctionType) override;
  void OnDeleteFunction(const std::string& strName) override;
  void OnRenameFunction(const std::string& strName, const std::string& strNewName) override;
  virtual void ShowProperties() {}

  // IFunctionLibraryNotifiable
  bool DependsOn(const std::string& strName, std::string& strDependentStrategy) override;

  // ISGDBNotifiable
  void OnDataChange(TCustomSGDB&, double, double, bool) override {}
  void OnRangeChange(TCustomSGDB&, std::int32_t, RangeChangeType) override {}
  void OnNewData(TCustomSGDB& Sender, std::int32_t a_nStart, TDataChangeAction a_atType) override {
    OnNewData(&Sender, a_nStart, a_atType);
  }
  void BeforePaperChange(TCustomSGDB&) override {}
  void AfterPaperChange(TCustomSGDB&) override {}
  void OnDataConsistent(TCustomSGDB& Sender, bool bConsistent) override;

  // IAssetCotationNotifiable: a new best bid or ask runs the last bar again.
  void AssetTinyBookChange(TAssetQuote& Sender) override;
  void AssetCotationChange(TAssetQuote&) override {}
  void AssetTheoreticalChange(TAssetQuote&) override {}

  // IStrategyIndicatorNotifiable: the series that the machine made for the program.
  void OnAddIndicator(TCustomSGDB& Indicator, std::int32_t nPriority) override;
  void OnDelIndicator(TCustomSGDB& Indicator) override;

  void AddConsistency(const TCustomSGDB* Indicator, bool bConsistent);
  // Listeners are not owned; a duplicate is refused.
  void AddNotifiable(ILanguageStrategyNotifiable* a_Notifiable);
  void RemoveNotifiable(const ILanguageStrategyNotifiable* a_Notifiable);

  // Null while the program has no code.
  TLanguageVirtualMachine* VirtualMachine() const { return m_VM.get(); }
  TBasicStrategy& GetObject() { return *this; }
  // Null after the program was deleted.
  TLanguageFunctionDescription* FunctionDescription() const { return m_Description.get(); }
  const std::string& Name() const { return m_strName; }
  const std::string& PrettyName() const { return m_strPrettyName; }
  bool Loading() const { return true; }
  std::int32_t LoadingProgress() const { return 100; }
  TCustomPriceSGDB* DataSerie() const { return m_pdbData; }
  std::int64_t FurtherIndex() const { return m_nFurtherIndex; }
  bool RefConsistent() const { return m_bRefConsistent; }

 protected:
  // Builds the machine only through Create: the derived strategies choose its receivers.
  TBasicStrategy(TCustomPriceSGDB* a_pdbData, std::unique_ptr<TLanguageFunctionDescription> Description,
                 bool bAddNotifiable, std::int32_t nPriority);

  template <class T, class... Args>
  static std::unique_ptr<T> Make(Args&&... args) {
    struct TMade final : T {
      explicit TMade(Args&&... a) : T(std::forward<Args>(a)...) {}
    };
    std::unique_ptr<T> strategy = std::make_unique<TMade>(std::forward<Args>(args)...);
    strategy->CreateVirtualMachine();
    return strategy;
  }

  // A new machine over the series, with its receivers attached, before the program is added.
  std::unique_ptr<TLanguageVirtualMachine> NewMachine();
  // Loads the program into the new machine and keeps it, or keeps none when the program has no code.
  void InstallMachine(std::unique_ptr<TLanguageVirtualMachine> VM);
  void ReleaseMachine() { m_VM.reset(); }
  void ReleaseDescription();
  // Tells the listeners, newest first; one that throws is dropped and logged.
  void NotifyNewData(std::int32_t nStart);
  bool HasCode() const { return m_Description && m_Description->CodeCount() >= 1; }
  void RaiseFurtherIndex(std::int32_t i) {
    if (i > m_nFurtherIndex) m_nFurtherIndex = i;
  }
  TAssetQuote* SerieQuote() const;

  TCustomPriceSGDB* m_pdbData;
  std::unique_ptr<TLanguageFunctionDescription> m_Description;
  std::unique_ptr<TLanguageVirtualMachine> m_VM;
  std::string m_strName;
  std::string m_strPrettyName;
  TListSubscriber<ILanguageStrategyNotifiable> m_lstNotifiable;
  std::int32_t m_nIndicatorStart = 0;
  bool m_bAddNotifiable;
  std::int64_t m_nFurtherIndex = 0;
  // Nothing is referenced yet.
  bool m_bRefConsistent = true;
  std::map<const TCustomSGDB*, bool> m_dctObjetsReference;
};

}  // namespace velmar

// The user's named special-order templates: OCO strategies (brackets of gain and loss legs) and the stop templates
// that legs name. The routing manager owns the one manager and uses it on the connector thread; order entry reads the
// templates and fills an order's stop rules under the order-entry lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/strategy_definition.h"

namespace velmar {

class TBaseDataLoader;
class TRotConfigManager;

// Told when a template is added or replaced. Called on the connector thread.
class ISpecialOrderStrategyNotifiable {
 public:
  virtual void DefinitionAdded(const std::string& strName, bool bIsStrategy) = 0;
  virtual void DefinitionChanged(const std::string& strName, bool bIsStrategy) = 0;

 protected:
  ~ISpecialOrderStrategyNotifiable() = default;
};

class TSpecialOrderManager {
 public:
  // Reads both files and clears the stop references that name no stop template. An empty path names no file.
  explicit TSpecialOrderManager(std::string strStrategiesPath = {}, std::string strStopsPath = {});
  virtual ~TSpecialOrderManager();
  TSpecialOrderManager(const TSpecialOrderManager&) = delete;
  TSpecialOrderManager& operator=(const TSpecialOrderManager&) = delete;

  // Whether the order's strategy keeps its legs far enough from the entry; the user's text in strMsg when not.
  virtual bool ValidateGainLoss(TBaseDataLoader* Loader, const TRotConfigManager* Settings, std::int64_t nQtd,
                                const TAssetIdentifier& AssetID, const StrategyDefinitionRec* Definition,
                                std::string& strMsg, double dPrice) const;

  // The manager's own records, valid until that name is replaced or the manager goes. Names ignore case.
  const StrategyDefinitionRec* GetStrategyDefinition(std::string_view strName) const;
  const StopDefinitionRec* GetStopDefinition(std::string_view strName) const;
  // A definition of a known name replaces the old one. Unless loading, the file is saved.
  bool AddDefinition(const std::string& strName, StrategyDefinitionRec Definition, bool bLoading);
  void AddStopDefinition(const std::string& strName, StopDefinitionRec Definition, bool bLoading);

  void LoadStrategyDefinitionsFromFile();
  void SaveStrategyDefinitionsToFile();
  void LoadStopDefinitionsFromFile();
  void SaveStopDefinitionsToFile();
  void ValidateExistingDefinitions();

  // Copies into each leg of the order's strategy the stop template that it names. strMessage lists the names that
  // were not found.
  void PopulateStopRules(StrategyDefinitionRec& OCODefinition, std::string& strMessage) const;

  // The server's OCO manager refused a new order or a change, or gave up an order.
  void NotifyRejectNew(const std::string& strMessage) const;
  void NotifyRejectChange(const std::string& strMessage) const;
  void NotifyRemoveControl(const std::string& strMessage) const;

  // Listeners are not owned, and are walked in the order in which they came.
  void AddNotifiable(ISpecialOrderStrategyNotifiable* Listener);
  void RemoveNotifiable(const ISpecialOrderStrategyNotifiable* Listener);

  // Strategies whose stop references were cleared at start.
  const std::vector<std::string>& OCOsFixedAfterLoad() const { return m_lstOCOsFixedAfterLoad; }
  std::size_t StrategyCount() const { return m_lstStrategyDefinitions.size(); }
  std::size_t StopCount() const { return m_lstStopDefinitions.size(); }

 private:
  struct TNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };

  void ClearStrategyDefinitions() { m_lstStrategyDefinitions.clear(); }
  void ClearStopDefinitions() { m_lstStopDefinitions.clear(); }
  // Takes the error text of a failed load or save. Nothing shows it.
  void ErrorHook(const std::string& strText) const;
  bool ClearInvalidStopReferences(StrategyDefinitionRec& Definition);
  template <class Call>
  void NotifyListeners(std::string_view strContext, Call&& call);
  void NotifyAdded(const std::string& strName, bool bIsStrategy);
  void NotifyChanged(const std::string& strName, bool bIsStrategy);

  std::vector<ISpecialOrderStrategyNotifiable*> m_lstNotifiables;
  std::map<std::string, std::unique_ptr<StrategyDefinitionRec>, TNameLess> m_lstStrategyDefinitions;
  std::map<std::string, std::unique_ptr<StopDefinitionRec>, TNameLess> m_lstStopDefinitions;
  std::vector<std::string> m_lstOCOsFixedAfterLoad;
  std::string m_strStrategiesPath;
  std::string m_strStopsPath;
};

}  // namespace velmar

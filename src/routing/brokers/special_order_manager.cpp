/*
 * Keeps OCO strategies and stop templates in two maps ordered by name, each with a file of its
 * own. Construction reads the strategies, then the stops, then clears the stop names that match no
 * template. A later addition goes into the map first, then to the listeners, then to the file, so
 * a failed save leaves the new record in memory. A strategy's legs refer to stops by name, and
 * PopulateStopRules copies the rules into an order's legs. The maps have no lock of their own.
 */
#include "routing/brokers/special_order_manager.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/translator.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/text.h"
#include "routing/brokers/gain_loss_validation.h"
#include "routing/brokers/special_order_files.h"

namespace velmar {
namespace {

constexpr std::string_view c_strModule = "SpecialOrderManagerU";

std::string StopLogText(const StopDefinitionRec& stop) { return stop.strName + " " + stop.StopRule.ToString(); }

// "<folder><name> dd-mm-yyyy hh-nn-ss<extension>", so that a broken file is kept beside its replacement.
std::string SetAsidePath(const std::string& path) {
  const std::string extension = ExtractFileExt(path);
  const std::string name = ExtractFileName(path);
  // For oco.dat the extension takes 4 of the 7 characters, so the first 3 are kept and the time
  // goes between oco and .dat. The time is written with hyphens because Windows allows no colon in
  // a file name.
  return ExtractFilePath(path) + name.substr(0, name.size() - extension.size()) + " " +
         FormatDateTime("dd-mm-yyyy hh-nn-ss", Now()) + extension;
}

}  // namespace

// Bracket and BRACKET are one entry, since neither sorts before the other. Replacing a template
// under another spelling keeps the first spelling as the map's key, while the new record carries
// its own strName.
bool TSpecialOrderManager::TNameLess::operator()(std::string_view a, std::string_view b) const {
  return CompareText(a, b) < 0;
}

TSpecialOrderManager::TSpecialOrderManager(std::string strStrategiesPath, std::string strStopsPath)
    : m_strStrategiesPath(std::move(strStrategiesPath)), m_strStopsPath(std::move(strStopsPath)) {
  // No listener can have joined yet, so the notices sent during these three steps reach nobody.
  LoadStrategyDefinitionsFromFile();
  LoadStopDefinitionsFromFile();
  // Needs both maps filled. Run before the stops are loaded, it would take every named stop for a
  // missing one, clear the references and save the strategies without them.
  ValidateExistingDefinitions();
}

TSpecialOrderManager::~TSpecialOrderManager() = default;

bool TSpecialOrderManager::ValidateGainLoss(TBaseDataLoader* Loader, const TRotConfigManager* Settings,
                                            std::int64_t nQtd, const TAssetIdentifier& AssetID,
                                            const StrategyDefinitionRec* Definition, std::string& strMsg,
                                            double dPrice) const {
  // The namespace is spelled out because the bare name would find this member first, and the call
  // would recurse without end.
  return velmar::ValidateGainLoss(Loader, Settings, nQtd, AssetID, Definition, strMsg, dPrice);
}

const StrategyDefinitionRec* TSpecialOrderManager::GetStrategyDefinition(std::string_view strName) const {
  const auto found = m_lstStrategyDefinitions.find(strName);
  return found == m_lstStrategyDefinitions.end() ? nullptr : found->second.get();
}

const StopDefinitionRec* TSpecialOrderManager::GetStopDefinition(std::string_view strName) const {
  const auto found = m_lstStopDefinitions.find(strName);
  return found == m_lstStopDefinitions.end() ? nullptr : found->second.get();
}

bool TSpecialOrderManager::AddDefinition(const std::string& strName, StrategyDefinitionRec Definition, bool bLoading) {
  auto record = std::make_unique<StrategyDefinitionRec>(std::move(Definition));
  // Refers to the record, not to the pointer that holds it, so it stays good when the pointer
  // moves into the map.
  const StrategyDefinitionRec& stored = *record;
  if (const auto found = m_lstStrategyDefinitions.find(strName); found != m_lstStrategyDefinitions.end()) {
    found->second = std::move(record);
    NotifyChanged(strName, true);
  } else {
    m_lstStrategyDefinitions.emplace(strName, std::move(record));
    NotifyAdded(strName, true);
  }
  // While loading, the records have just come from the file, and saving here would rewrite it once
  // for each of them.
  if (!bLoading) SaveStrategyDefinitionsToFile();
  // A closing hour that is no date-time has no text; the definition stays all the same.
  Guarded("TSpecialOrderManager.AddDefinition",
          [&] { AppendLogRotOptional("TSpecialOrderManager.AddDefinition : {}", stored.ToString()); });
  return true;
}

void TSpecialOrderManager::AddStopDefinition(const std::string& strName, StopDefinitionRec Definition, bool bLoading) {
  // Built first, because the move on the next line takes the contents of Definition.
  const std::string logText = StopLogText(Definition);
  auto record = std::make_unique<StopDefinitionRec>(std::move(Definition));
  if (const auto found = m_lstStopDefinitions.find(strName); found != m_lstStopDefinitions.end()) {
    found->second = std::move(record);
    NotifyChanged(strName, false);
  } else {
    m_lstStopDefinitions.emplace(strName, std::move(record));
    NotifyAdded(strName, false);
  }
  if (!bLoading) SaveStopDefinitionsToFile();
  AppendLogRotOptional("TSpecialOrderManager.AddStopDefinition : {}", logText);
}

// The strategies file.

void TSpecialOrderManager::LoadStrategyDefinitionsFromFile() {
  ClearStrategyDefinitions();
  AppendLogProfile("TSpecialOrderManager.LoadStrategyDefinitionsFromFile Path={}", m_strStrategiesPath);
  const bool bLoaded = GuardedSilent(this, "TSpecialOrderManager.LoadStrategyDefinitionsFromFile ERROR=", [&] {
    bool fixed = false;
    auto definitions = LoadStrategyDefinitionsFile(m_strStrategiesPath, fixed);
    if (definitions && !definitions->empty()) {
      for (StrategyDefinitionRec& definition : *definitions) {
        // A copy, because AddDefinition takes the name by reference and the record is moved in the
        // same call; a reference to its strName could be left looking at an emptied string. If a
        // name comes twice in the file, the later record replaces the earlier.
        const std::string name = definition.strName;
        AddDefinition(name, std::move(definition), true);
      }
    } else {
      // With nothing to add there is no name to tell, so an empty one reports the reload of an
      // empty list.
      NotifyChanged("", true);
    }
    // One save after the loop puts the corrected legs in the file. That save guards itself, so a
    // failure to write does not make the load count as failed.
    if (fixed) {
      AppendLogError("TSpecialOrderManager.LoadStrategyDefinitionsFromFile Fixing Invalid Strategy");
      SaveStrategyDefinitionsToFile();
    }
  });
  if (bLoaded) return;
  // The unreadable file is set aside, and an empty one takes its place.
  if (FileExists(m_strStrategiesPath)) RenameFile(m_strStrategiesPath, SetAsidePath(m_strStrategiesPath));
  // Drops the strategies added before the failure; otherwise the save would write part of the old
  // list.
  ClearStrategyDefinitions();
  SaveStrategyDefinitionsToFile();
  ErrorHook(Translate(c_strModule, "ErrorLoadStrategy"));
}

void TSpecialOrderManager::SaveStrategyDefinitionsToFile() {
  AppendLogProfile("TSpecialOrderManager.SaveStrategyDefinitionsToFile Path={}", m_strStrategiesPath);
  const bool bSaved = GuardedSilent(this, "TSpecialOrderManager.SaveStrategyDefinitionsToFile ERROR=", [&] {
    std::vector<StrategyDefinitionRec*> definitions;
    // The pointers are not const because saving may switch off a closing hour that is no
    // date-time, which changes the manager's own records too.
    for (const auto& [name, definition] : m_lstStrategyDefinitions) definitions.push_back(definition.get());
    SaveStrategyDefinitionsFile(m_strStrategiesPath, definitions);
  });
  if (!bSaved) ErrorHook(Translate(c_strModule, "ErrorSaveStrategy"));
}

// The stops file.

void TSpecialOrderManager::LoadStopDefinitionsFromFile() {
  ClearStopDefinitions();
  AppendLogProfile("TSpecialOrderManager.LoadStopDefinitionsFromFile Path={}", m_strStopsPath);
  try {
    bool skipped = false;
    if (auto stops = LoadStopDefinitionFile(m_strStopsPath)) {
      for (StopDefinitionRec& stop : *stops) {
        // An empty stop name in a leg means that it uses no stop, so no leg could ever refer to
        // this template.
        if (stop.strName.empty()) {
          AppendLogError("TSpecialOrderManager.LoadStopDefinitionsFromFile : (Empty name) {}", StopLogText(stop));
          skipped = true;
          continue;
        }
        const std::string name = stop.strName;
        AddStopDefinition(name, std::move(stop), true);
      }
    }
    // Rewrites the file once, without the nameless stops, so that they are not met again at the
    // next load.
    if (skipped) SaveStopDefinitionsToFile();
  } catch (...) {
    // The stops added before the failure go first, so that the save writes an empty list and not a
    // part of one.
    ClearStopDefinitions();
    SaveStopDefinitionsToFile();
    ErrorHook(Translate(c_strModule, "ErrorLoadStrategy"));
  }
}

void TSpecialOrderManager::SaveStopDefinitionsToFile() {
  AppendLogProfile("TSpecialOrderManager.SaveStopDefinitionsToFile Path={}", m_strStopsPath);
  try {
    std::vector<const StopDefinitionRec*> stops;
    for (const auto& [name, stop] : m_lstStopDefinitions) stops.push_back(stop.get());
    SaveStopDefinitionFile(m_strStopsPath, stops);
  } catch (...) {
    ErrorHook(Translate(c_strModule, "ErrorSaveStrategy"));
  }
}

// Stop references.

void TSpecialOrderManager::ValidateExistingDefinitions() {
  bool changed = false;
  for (const auto& [name, definition] : m_lstStrategyDefinitions) {
    // The call stands before the || so that it runs for each strategy. The other way round, the
    // first change would keep the remaining strategies from being checked.
    changed = ClearInvalidStopReferences(*definition) || changed;
  }
  if (changed) SaveStrategyDefinitionsToFile();
}

// Covers gain and loss legs alike, and returns true when the caller has to save. If two legs name
// Fast, a third names Wide, and only Wide exists, both Fast references are cleared, Fast is logged
// once and Wide stays.
bool TSpecialOrderManager::ClearInvalidStopReferences(StrategyDefinitionRec& Definition) {
  std::vector<std::string> invalid;
  for (auto* legs : {&Definition.lstProfitRules, &Definition.lstLossRules}) {
    for (StrategyOrderRule& leg : *legs) {
      if (leg.strStopRule.empty() || GetStopDefinition(leg.strStopRule)) continue;
      // The name is noted before the next line clears it from the leg.
      if (std::ranges::find(invalid, leg.strStopRule) == invalid.end()) invalid.push_back(leg.strStopRule);
      leg.strStopRule.clear();
    }
  }
  if (invalid.empty()) return false;
  AppendLogRotOptional("TSpecialOrderManager.ClearInvalidStopReferences : strName={} InvalidRules=[{}]",
                       Definition.strName, Join(invalid, ", "));
  NotifyChanged(Definition.strName, true);
  m_lstOCOsFixedAfterLoad.push_back(Definition.strName);
  return true;
}

void TSpecialOrderManager::PopulateStopRules(StrategyDefinitionRec& OCODefinition, std::string& strMessage) const {
  for (auto* legs : {&OCODefinition.lstProfitRules, &OCODefinition.lstLossRules}) {
    for (StrategyOrderRule& leg : *legs) {
      // Reset before any check, so that a leg with no stop, or with one that is not found, does
      // not go on using a rule copied earlier.
      leg.bUseStopRule = false;
      if (leg.strStopRule.empty()) continue;
      if (const StopDefinitionRec* stop = GetStopDefinition(leg.strStopRule)) {
        // A copy, so a template replaced later does not change an order already filled.
        leg.StopRule = stop->StopRule;
        leg.bUseStopRule = true;
      } else if (strMessage.empty()) {
        // Text already in strMessage is kept and added to, so it has to come in empty if an empty
        // result is to mean that every stop was found. Missing Fast and then Wide gives "Fast,
        // Wide".
        strMessage = leg.strStopRule;
      } else if (!ContainsText(strMessage, leg.strStopRule)) {
        strMessage += ", " + leg.strStopRule;
      }
    }
  }
}

// Notices.

void TSpecialOrderManager::NotifyRejectNew(const std::string& strMessage) const {
  // This notice and the two after it go to the log alone: no listener is called and no template
  // changes.
  AppendLogRotOptional("TSpecialOrderManager.NotifyRejectNew : {}", strMessage);
}

void TSpecialOrderManager::NotifyRejectChange(const std::string& strMessage) const {
  AppendLogRotOptional("TSpecialOrderManager.NotifyRejectChange : {}", strMessage);
}

void TSpecialOrderManager::NotifyRemoveControl(const std::string& strMessage) const {
  AppendLogRotOptional("TSpecialOrderManager.NotifyRemoveControl : {}", strMessage);
}

void TSpecialOrderManager::ErrorHook(const std::string& /*strText*/) const {}

void TSpecialOrderManager::AddNotifiable(ISpecialOrderStrategyNotifiable* Listener) {
  // Null is ignored, and so is a listener already in the list, which keeps its place and hears
  // each event once.
  if (Listener && std::ranges::find(m_lstNotifiables, Listener) == m_lstNotifiables.end()) {
    m_lstNotifiables.push_back(Listener);
  }
}

void TSpecialOrderManager::RemoveNotifiable(const ISpecialOrderStrategyNotifiable* Listener) {
  std::erase(m_lstNotifiables, Listener);
}

// A listener that throws is reported, and the next one still hears. The walk is over a copy, so that a listener may
// leave or join during its call; one that left before its turn is not called.
template <class Call>
void TSpecialOrderManager::NotifyListeners(std::string_view strContext, Call&& call) {
  for (ISpecialOrderStrategyNotifiable* listener : std::vector(m_lstNotifiables)) {
    // Looked up afresh in the live list, because the copy still holds the pointer of a listener
    // that has left and may be gone by now.
    if (std::ranges::find(m_lstNotifiables, listener) == m_lstNotifiables.end()) continue;
    Guarded(strContext, [&] { call(*listener); });
  }
}

void TSpecialOrderManager::NotifyAdded(const std::string& strName, bool bIsStrategy) {
  NotifyListeners("TSpecialOrderManager.DefinitionAdded",
                  [&](ISpecialOrderStrategyNotifiable& listener) { listener.DefinitionAdded(strName, bIsStrategy); });
}

void TSpecialOrderManager::NotifyChanged(const std::string& strName, bool bIsStrategy) {
  NotifyListeners("TSpecialOrderManager.DefinitionChanged",
                  [&](ISpecialOrderStrategyNotifiable& listener) { listener.DefinitionChanged(strName, bIsStrategy); });
}

}  // namespace velmar

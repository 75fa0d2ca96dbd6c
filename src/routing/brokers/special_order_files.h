// The two files of the special-order templates: the OCO strategies and the stop templates. Plain routines with no
// state; the special-order manager calls them on the connector thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/routing/strategy_definition.h"

namespace velmar {

// A file of any version, its legs made valid; bFixed tells whether any had to be. None for a missing, empty or newer
// file, or one that broke while being read.
std::optional<std::vector<StrategyDefinitionRec>> LoadStrategyDefinitionsFile(const std::string& strPath, bool& bFixed);
// None for a missing, empty or newer file, or one that broke while being read.
std::optional<std::vector<StopDefinitionRec>> LoadStopDefinitionFile(const std::string& strPath);

// In the current versions, replacing the file. Each throws when the file cannot be written. The closing hour of every
// strategy is checked, and switched off when it is no date-time, before it is written.
void SaveStrategyDefinitionsFile(const std::string& strPath, std::vector<StrategyDefinitionRec*> lstDefinitions);
void SaveStopDefinitionFile(const std::string& strPath, const std::vector<const StopDefinitionRec*>& lstDefinitions);

// A leg's distances as the rules of its side want them; true when it had to change.
bool NormaliseGainLeg(StrategyOrderRule& Leg);
bool NormaliseLossLeg(StrategyOrderRule& Leg);

}  // namespace velmar

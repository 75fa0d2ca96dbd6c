// Where the library's settings live in the registry. Any thread; the texts never change and are never freed.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmar {

struct TRegistryKeys {
  // A host in a folder named "VEZEREZEREDAZ_..." gets settings of its own under that name.
  explicit TRegistryKeys(std::string_view executablePath);

  std::string strApplicationName;
  std::string strBase = "Software\\Brivanto\\" + strApplicationName + "\\1.0\\";
  std::string strUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + strApplicationName + "\\";

  std::string strMainForm = strBase + "MainForm\\";
  std::string strLayoutGraphic = strBase + "LayoutGraphic\\";
  std::string strUpdate = strBase + "update";
  std::string strImport = strBase + "Import";
  std::string strConsistency = strImport + "\\consistency2";
  std::string strDefault = strBase + "Default";
  std::string strReplay = strDefault + "\\Replay\\";
  std::string strRoteamento = strBase + "Roteamento\\";
  std::string strChartTrading = "ChartTrading\\";  // a section of the routing key, not a full path
  std::string strAlgoritmos = strBase + "Algoritmos\\";
  std::string strPreferences = strBase + "Preferences\\";
  std::string strIndicators = strBase + "Indicators";
  std::string strMarketView = strBase + "MarketView";
  std::string strRouting = strBase + "Routing\\";
  std::string strVirtualPosition = strBase + "VirtualPosition\\";
  std::string strDataReload = strBase + "DataReload";
};

// Builds the texts now instead of on their first use.
void InitRegistryKeys();
const TRegistryKeys& RegistryKeys();
inline const std::string& ProgramRegistryKey() { return RegistryKeys().strBase; }

// The path of the sub-key of `key` that holds the settings of `name`, where a name may carry a "-" and a suffix: the
// name itself, else its part before the first "-", else the first sub-key, in the registry's order, whose name begins
// with "<name>-" spelt as `name` is. With none of them, the first.
std::string FindRegKeyPath(std::string_view name, std::string_view key);
// The same with `suffix` after each candidate, but not after the name that is returned when none exists.
std::string FindRegKeyPathWithSuffix(std::string_view name, std::string_view suffix, std::string_view key);

// Creates these sub-keys of `key`.
void CreateRegKeys(std::string_view key, std::span<const std::string> names);

}  // namespace velmar

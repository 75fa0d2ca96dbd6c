// What the library knows about each type of indicator. The start-up sequencer fills it before the calculation thread
// exists and frees it after that has ended; in between any thread may read it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/market/indicator_type.h"

namespace velmar {

// How a line is drawn.
VELMAR_ENUM(IndicatorGraphic, std::uint8_t, igLine, igHistogram, igMountain);

VELMAR_ENUM(TIndicatorGroup, std::uint8_t, igOthers, igTrend, igOscillator, igVolume, igVolatility, igTapeReading,
            igCotation, igUserIndicator, igTradeExec, igIndicators, igOtherResults);

// The texts are translated.
struct TIndicatorCatalogueRow {
  std::string strName;
  std::string strDescription;
  std::string strHelpLink;  // below the help site's address; empty without a page
  std::string strLanguageHelp;
  TIndicatorGroup Group{};
};

// The names of the built-in strategy-language programs.
struct TLanguageLibraryNames {
  std::map<std::string, std::string> LibraryDisplayNames;    // by resource name
  std::map<std::string, std::string> LibraryResourceByName;  // by translated name
  std::map<std::string, std::string> LibraryPrettyNames;     // by resource name
  std::map<std::string, std::string> LibraryDisplayByPrettyName;
};

void InitIndicatorCatalogue();
void FreeIndicatorCatalogue();

// What these three give is valid until the catalogue is freed. Six types have no row: the first gives null for them,
// and the second throws EListError.
const TIndicatorCatalogueRow* FindIndicator(IndicatorType type);
const std::string& GetIndicatorName(IndicatorType type);
const TLanguageLibraryNames& LanguageLibraryNames();

// These need no catalogue.

// "RSI" for itRSI; the number for a value that has no name.
std::string IndicatorTypeToStr(IndicatorType type);
// An on-chain metric, which the generic crypto calculator serves.
bool IsCriptoMetricType(IndicatorType type);
// A strategy-language program may compute it on another asset.
bool IsCustomAssetIndicatorType(IndicatorType type);

}  // namespace velmar

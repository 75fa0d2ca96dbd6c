/*
 * Builds the log texts of the two financial statement requests: both share one text for the asset
 * and its years, and the full request adds its frequency and report type by name.
 */
#include "info/financials_data_types.h"

#include <fmt/format.h>

namespace velmar {
namespace {

// Only the years are shown, so requests that differ in month or day alone give the same text.
std::string YearsText(const TAssetIdentifier& asset, TDateTime from, TDateTime to) {
  return fmt::format("{} : {} - {}", asset.ToString(), YearOf(from), YearOf(to));
}

}  // namespace

std::string FinancialsFrequencyTypeToString(TFinancialsFrequencyType type) {
  // The check comes first, so a number cast to the enum without a matching name still gives a
  // readable text.
  return IsKnownEnum(type) ? EnumName(type) : "fftUnknown";
}

std::string FinancialsReportTypeToString(TFinancialsReportType type) {
  return IsKnownEnum(type) ? EnumName(type) : "fttUnknown";
}

std::string BasicFinancialsDataRecToText(const TBasicFinancialsDataRec& data) {
  return "[FinancialBasicData] | " + YearsText(data.AssetID, data.dtFromYear, data.dtToYear);
}

std::string FullFinancialsDataRecToText(const TFullFinancialsDataRec& data) {
  return fmt::format("[FinancialFullData] | {} | {} {}", YearsText(data.AssetID, data.dtFromYear, data.dtToYear),
                     FinancialsFrequencyTypeToString(data.fftFrequencyType),
                     FinancialsReportTypeToString(data.fttReportType));
}

}  // namespace velmar

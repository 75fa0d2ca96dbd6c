// The requests for a listed company's financial statements that the Lirael data service takes. Plain values.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TFinancialsFrequencyType, std::uint8_t, fftAnual, fftQuarterly, fftCurrentYear, fftLast12Months);
VELMAR_ENUM(TFinancialsReportType, std::uint8_t, fttBalanceSheet, fttResults, fftFlow);

// "fftUnknown" and "fttUnknown" for a value without a name.
std::string FinancialsFrequencyTypeToString(TFinancialsFrequencyType type);
std::string FinancialsReportTypeToString(TFinancialsReportType type);

struct TBasicFinancialsDataRec {
  TDateTime dtFromYear = 0;
  TDateTime dtToYear = 0;
  TAssetIdentifier AssetID;
};

struct TFullFinancialsDataRec {
  TDateTime dtFromYear = 0;
  TDateTime dtToYear = 0;
  TFinancialsFrequencyType fftFrequencyType{};
  TFinancialsReportType fttReportType{};
  TAssetIdentifier AssetID;
};

// A company logo as the service once described it; logos now come as server icons.
struct TCompanyLogoFileData {
  std::string strTicker;
  std::string strFileName;
  std::string strTempFileName;
  std::uint32_t nChecksum = 0;
  std::int32_t nFileSize = 0;
  std::int32_t nFileStart = 0;
  std::int32_t nReqTries = 0;
};

// "[FinancialBasicData] | ABC3_B_0 : 2020 - 2023" and the same with " | fftAnual fttResults" for a full request.
std::string BasicFinancialsDataRecToText(const TBasicFinancialsDataRec& data);
std::string FullFinancialsDataRecToText(const TFullFinancialsDataRec& data);

}  // namespace velmar

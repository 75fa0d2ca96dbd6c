// The export of one asset's trades or bars over a date range into a ";"-separated text file. The calculation thread
// makes one exporter per asset of an export request and keeps it until the request is finished; the exporter makes
// sure the range is loaded (asking the series for missing history and waiting at most a fixed time), writes the file
// and posts its outcome to the main side. Only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/timer.h"
#include "model/market/asset_identifier.h"
#include "model/market/serie_identifier.h"
#include "series/serie_listeners.h"

namespace velmar {

class TCalcData;
class TCustomCalcPriceSGDB;

// An export request, as WM_EXPORT_CSV carries it.
struct TConfigExportCSV {
  std::string strFolder;
  TSerieLevel itLevel = TSerieLevel::lvTrade;  // trades, minute bars, or days to years
  bool bFormatData = false;                    // a header line, and numbers with the asset's digits
  bool bIsProCorp = false;                     // trade lines get a trade-type column
  std::int32_t nOffset = 1;                    // the minutes of a minute bar
  TDateTime dtInitialDate = 0;
  TDateTime dtFinalDate = 0;
  std::vector<TAssetIdentifier> lstAssets;
};

// The outcome of one asset's export, as WM_EXPORT_CSV_PROGRESS carries it.
struct TProgressExportCSV {
  std::string strMessage;
  std::string strAsset;  // the ticker
  std::int32_t nPending = -1;
};

class TExportCSV final : public ICalcSGDBNotifiable {
 public:
  // strFileName is the path of the file without its level suffix and extension.
  TExportCSV(const TAssetIdentifier& AssetID, const TConfigExportCSV& ceConfig, std::string strFileName);
  ~TExportCSV();
  TExportCSV(const TExportCSV&) = delete;
  TExportCSV& operator=(const TExportCSV&) = delete;

  // Writes the file at once when the range is loaded, or asks for the history and waits for it. Throws when the
  // asset's calculation data cannot be had.
  void RequestExport2Csv();
  const TProgressExportCSV& Progress() const { return m_peProgress; }
  bool Written() const { return m_State == TState::stWritten; }

  // ICalcSGDBNotifiable: a complete change ends the wait for history.
  void OnNewData(TCustomCalcSGDB& Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void OnNewProgress(std::int32_t) override {}
  void OnDataConsistent(TCustomCalcSGDB&, bool) override {}
  void FullProgress() override {}
  bool IsCSVExport() const override { return true; }

 private:
  enum class TState : std::uint8_t { stCreated, stWaiting, stWritten };

  bool IsTrades() const { return m_ceConfig.itLevel == TSerieLevel::lvTrade; }
  bool RangeIsReady(bool bArrived);
  void OnTimeout();
  void ExportCSV();
  // The file's lines; the count of lines written and the dates of the oldest and the newest.
  struct TWritten {
    std::int64_t nLines = 0;
    TDateTime dtOldest = 0;
    TDateTime dtNewest = 0;
  };
  TWritten WriteFile(const std::string& strPath);
  std::string FileSuffix() const;
  std::string RangeWrittenText(const TWritten& written) const;
  void SendProgress();
  void LeaveView();

  std::string m_strFileName;
  TConfigExportCSV m_ceConfig;
  TAssetIdentifier m_AssetID;
  TProgressExportCSV m_peProgress;
  TCalcData* m_Data = nullptr;  // owned by the asset, which the calculation thread keeps while the export lives
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbData;
  TVelmarTimer m_tmrTimeout;
  TState m_State = TState::stCreated;
  bool m_bListening = false;
  bool m_bInNotification = false;
};

}  // namespace velmar

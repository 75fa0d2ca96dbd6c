// The local checksums: the same byte sums that the server computes, read straight from the page files in blocks.
#include <fmt/format.h>

#include <array>
#include <span>

#include "core/checksums.h"
#include "core/log_text.h"
#include "loaders/data_checker_daemon.h"
#include "logging/log.h"
#include "model/market/quote_identifier.h"
#include "model/market/serie_files.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

struct TSummedField {
  std::uint16_t nOffset;
  std::uint8_t nSize;
};

// The fields that the server sums, by kind of item; the second list of each is left out for an index.
constexpr std::array c_arTradeFields{TSummedField{0, 8},  TSummedField{8, 4},  TSummedField{12, 8}, TSummedField{20, 8},
                                     TSummedField{36, 4}, TSummedField{40, 4}, TSummedField{44, 1}};
constexpr std::array c_arTradeVolumes{TSummedField{28, 8}};

constexpr std::array c_arDailyFields{
    TSummedField{0, 8},   TSummedField{8, 4},   TSummedField{16, 8},  TSummedField{24, 8},  TSummedField{32, 8},
    TSummedField{40, 8},  TSummedField{56, 8},  TSummedField{64, 4},  TSummedField{88, 8},  TSummedField{96, 8},
    TSummedField{104, 4}, TSummedField{108, 4}, TSummedField{112, 8}, TSummedField{120, 8}, TSummedField{128, 8},
    TSummedField{136, 8}, TSummedField{144, 8}, TSummedField{152, 8}, TSummedField{160, 8}, TSummedField{176, 4},
    TSummedField{180, 4}, TSummedField{200, 4}, TSummedField{204, 4}, TSummedField{208, 4}, TSummedField{212, 4},
    TSummedField{216, 8}, TSummedField{224, 8}, TSummedField{232, 8}, TSummedField{240, 8}, TSummedField{256, 4},
    TSummedField{260, 4}, TSummedField{280, 4}, TSummedField{284, 4}, TSummedField{288, 4}, TSummedField{292, 4}};
constexpr std::array c_arDailyVolumes{TSummedField{48, 8},  TSummedField{72, 8},  TSummedField{80, 8},
                                      TSummedField{168, 8}, TSummedField{184, 8}, TSummedField{192, 8},
                                      TSummedField{248, 8}, TSummedField{264, 8}, TSummedField{272, 8}};

constexpr std::array c_arPriceActionFields{TSummedField{0, 8},  TSummedField{8, 4},  TSummedField{16, 8},
                                           TSummedField{32, 8}, TSummedField{40, 2}, TSummedField{64, 8},
                                           TSummedField{72, 8}, TSummedField{80, 2}, TSummedField{82, 2}};
constexpr std::array c_arPriceActionVolumes{TSummedField{24, 8}, TSummedField{48, 8}, TSummedField{56, 8}};

constexpr std::array c_arQuoteFields{
    TSummedField{0, 8},  TSummedField{8, 4},   TSummedField{16, 8}, TSummedField{24, 8}, TSummedField{32, 8},
    TSummedField{40, 8}, TSummedField{56, 8},  TSummedField{64, 4}, TSummedField{68, 1}, TSummedField{88, 8},
    TSummedField{96, 8}, TSummedField{104, 4}, TSummedField{108, 4}};
constexpr std::array c_arQuoteVolumes{TSummedField{48, 8}, TSummedField{72, 8}, TSummedField{80, 8}};

struct TChecksumLayout {
  std::span<const TSummedField> Always;
  std::span<const TSummedField> Volumes;
};

// In this order: the raw trades, the daily and longer bars, price action, and every other series.
TChecksumLayout LayoutOf(const TDataSerieIdentifier& DataSerieID) {
  if (DataSerieID.IsTradeSerie()) return {c_arTradeFields, c_arTradeVolumes};
  if (DataSerieID.IsDailyOrLonger()) return {c_arDailyFields, c_arDailyVolumes};
  if (DataSerieID.Level == TSerieLevel::lvPriceAction) return {c_arPriceActionFields, c_arPriceActionVolumes};
  return {c_arQuoteFields, c_arQuoteVolumes};
}

std::uint32_t SumFields(TByteSpan item, std::span<const TSummedField> fields) {
  std::uint32_t sum = 0;
  for (const TSummedField& field : fields) sum += CheckSumBuffer(item.subspan(field.nOffset, field.nSize));
  return sum;
}

bool IsEmptyID(const TQuoteIdentifier& id) { return id.dtDate == 0 && id.nQuoteNumber == 0; }

}  // namespace

std::string GetCheckedSerieFilePath() { return TCustomDataSerie::GetFilePath(); }

std::uint32_t SerieItemChecksum(const TDataSerieIdentifier& DataSerieID, TByteSpan item, bool bIsIndex) {
  const TChecksumLayout layout = LayoutOf(DataSerieID);
  const std::uint32_t always = SumFields(item, layout.Always);
  return bIsIndex ? always : always + SumFields(item, layout.Volumes);
}

bool UsesDailyChecksum(const TDataSerieIdentifier& DataSerieID) {
  return !DataSerieID.IsDailyOrLonger() && DataSerieID.Level != TSerieLevel::lvNone;
}

bool UsesYearlyFiles(const TDataSerieIdentifier& DataSerieID) { return DataSerieID.IsCandleSerie(); }

// What one file contributes: its periods, each closed with the highest identifier read so far.
struct TDataCheckerDaemon::TCheckFileState {
  const TQuoteIdentifier& qidLastServ;
  std::vector<DataSerieCheckDay>& lstChecksum;
  bool bYearly;
  TQuoteIdentifier H;
  bool bOutOfOrder = false;
  DataSerieCheckDay P;

  bool SamePeriod(TDateTime dtDate) const {
    return bYearly ? YearOf(dtDate) == YearOf(P.dtDate) : DateOf(dtDate) == DateOf(P.dtDate);
  }
  void Close() {
    P.qidLastLocal = H;
    if (bOutOfOrder) P.nChecksum = 1;
    lstChecksum.push_back(P);
    P = {};
  }
  void CloseAtEnd(TDateTime dtLastRead) {
    if (IsEmptyID(H)) H = qidLastServ;
    if (P.dtDate == 0) P.dtDate = dtLastRead;
    Close();
  }
};

bool TDataCheckerDaemon::ComputeDataSerieChecksum(const TDataSerieIdentifier& DataSerieID,
                                                  std::vector<DataSerieCheckDay>& lstChecksum, bool bIsIndex,
                                                  const TQuoteIdentifier& qidLastServ, TDateTime dtStart) const {
  const TStopwatch watch;
  bool bResult = qidLastServ.dtDate == 0 || IsDateInRange(qidLastServ.dtDate);
  lstChecksum.clear();
  const std::size_t nItemSize = DataSerieID.GetItemSize();
  const std::size_t nBlockItems = DataSerieID.IsDailyOrLonger() ? 512 : 4096;
  const TQuoteIdentifier qidStart{dtStart, 0};
  const bool bStartValid = IsDateInRange(dtStart);
  std::int64_t nItemsRead = 0;

  std::vector<std::uint8_t> block(nBlockItems * nItemSize);
  for (const TFileInfo& file : ListFiles(m_strBaseDir)) {
    if (!bResult || m_Thread.Terminated()) break;
    TDateTime dtFile = 0;
    if (file.bDirectory || !GetDateFromDataSerieFileName(DataSerieID, file.strName, dtFile)) continue;

    TCheckFileState state{qidLastServ, lstChecksum, !UsesDailyChecksum(DataSerieID)};
    TDateTime dtLastRead = qidLastServ.dtDate;
    try {
      TFile stream(m_strBaseDir + file.strName, TFileMode::fmOpenRead, TFileShare::fsShared);
      const std::int64_t nFileItems = stream.Size() / static_cast<std::int64_t>(nItemSize);
      std::int64_t nIndex = 0;
      bool bLeave = false;
      while (!bLeave && nIndex < nFileItems && !m_Thread.Terminated()) {
        const std::size_t nRead = stream.Read(block) / nItemSize;
        if (nRead == 0) break;
        for (std::size_t n = 0; n < nRead; ++n, ++nIndex) {
          const TByteSpan item(block.data() + n * nItemSize, nItemSize);
          const TQuoteIdentifier Q = StoredQuoteID(item);
          ++nItemsRead;
          dtLastRead = Q.dtDate;
          if (Q <= state.H) state.bOutOfOrder = true;
          if (Q.dtDate != 0 && !IsDateInRange(Q.dtDate)) {
            bResult = false;
            bLeave = true;
            break;
          }
          const bool bAfterStart = !bStartValid || Q >= qidStart;
          const bool bOnlyItemAtEnd = nItemsRead == 1 && nIndex == nFileItems - 1;
          const bool bUpToServer = qidLastServ.dtDate == 0 ? !bOnlyItemAtEnd : Q <= qidLastServ;
          if (!bAfterStart || !bUpToServer) continue;

          state.H = std::max(state.H, Q);
          const std::uint32_t nChecksum = SerieItemChecksum(DataSerieID, item, bIsIndex);
          if (state.P.dtDate == 0) {
            state.P = {.dtDate = DateOf(Q.dtDate), .nChecksum = nChecksum};
          } else if (state.SamePeriod(Q.dtDate) || IsEmptyID(Q)) {
            state.P.nChecksum += nChecksum;
          } else {
            state.Close();
            state.P = {.dtDate = DateOf(Q.dtDate), .nChecksum = nChecksum};
          }
          ++state.P.nSize;
        }
      }
      state.CloseAtEnd(dtLastRead);
    } catch (const std::exception&) {
      state.P.nChecksum = 1;
      lstChecksum.push_back(state.P);
      AppendLogPerformance("TDataCheckerDaemon.ComputeDataSerieChecksum: Error", PerformanceLogType::pltChecksum, 0);
    }
  }
  AppendLogPerformance(fmt::format("TDataCheckerDaemon.ComputeDataSerieChecksum: {} | LocalStart={}",
                                   DataSerieID.ToString(), DateTimeToStr(dtStart)),
                       PerformanceLogType::pltChecksum, watch.ElapsedNanos());
  return bResult;
}

}  // namespace velmar

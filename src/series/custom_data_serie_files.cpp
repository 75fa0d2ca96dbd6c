// The series folder, checksum repairs, reloads, local builds from the base series, and replay actions.
#include <fmt/format.h>

#include <atomic>
#include <exception>

#include "assets/custom_asset.h"
#include "calc/calc_asset_quote.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/user_folder.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

// Holds the steps that change a series as a whole: checksum repair, reload, rebuilding from the
// base series and stepping back in a replay. They share one pattern: change the storage, bring the
// series' state flags and last consistent item up to date, then report through NotificaNewData the
// index from which dependents must read again. Repairs also pass the last server item back through
// AddQuote, so that replacing the current day does not lose it. The two builds from the base run
// inside BuildThen, which brings the flags and the notification up to date even when the build
// throws.
std::atomic<std::int64_t> g_nChecksumRepairs = 0;

// Bar series are built from at most this many base items when they are made here.
constexpr std::int32_t c_nLocalBuildItems = 100'000;
// RecomputeIndicators(false) reports from here; the report clamps it to the series.
constexpr std::int32_t c_nRecomputeIndex = 18;

// Runs a build step, then the step that must follow it in any case, and only then lets the build's error go on.
template <class Build, class Always>
bool BuildThen(Build&& build, Always&& always) {
  std::exception_ptr error;
  try {
    build();
  } catch (...) {
    error = std::current_exception();
  }
  // Stands outside the catch block so that it runs on both paths. If it throws itself, its own
  // exception leaves the function and the build's error is not rethrown.
  always();
  if (error) std::rethrow_exception(error);
  return true;
}

}  // namespace

std::int64_t TCustomDataSerie::ChecksumRepairCount() { return g_nChecksumRepairs; }

// The closing slash is part of the result, since DeleteLocalFiles appends the bare file name to
// it.
std::string TCustomDataSerie::GetFilePath() { return GetUserDirPath() + "database/temp/DLLSerie/"; }

// The key text begins every file name of the series. It is matched as it stands: a ticker may hold characters that
// a file mask would take for wildcards.
void TCustomDataSerie::DeleteLocalFiles(std::string_view ext) const {
  const std::string root = m_DataSerieID.ToKeyText();
  for (const TFileInfo& file : ListFiles(GetFilePath())) {
    const std::string_view name = file.strName;
    // The length test keeps the key and the extension from sharing characters. With root "ABC1"
    // and ext "1.x", the name "ABC1.x" passes both text tests but has 6 characters instead of at
    // least 7, so it is kept.
    if (name.size() < root.size() + ext.size() || !name.starts_with(root) || !name.ends_with(ext)) continue;
    DeleteFileOrThrow(GetFilePath() + file.strName);
  }
}

// Only the bar series have files to delete, by their extensions.
void TCustomDataSerie::DeleteSerieFiles() {}

// A price series keeps no page files between runs of the library.
bool TCustomDataSerie::Save(bool) {
  // The false result matters to callers: AddNonEmptyHistory asks for a checksum only after a save
  // that returned true.
  ResetLastAccessedQuote();
  return false;
}

// Sends no request and changes no state of the series; it only logs the conditions as they stand
// at the time of the call.
void TCustomDataSerie::RequestCheckSum() {
  const char exchange = static_cast<char>(m_DataSerieID.AssetID.nBolsa);
  AppendLogCalc(
      "TCustomDataSerie.RequestCheckSum: {} | Not Requested | HasItems={} IsReplay={} IsValidAsset={} "
      "IsValidExchange={} IsValidSerie={}",
      ToString(), BoolToLogText(m_DataSerie && m_DataSerie->Count() > 0), BoolToLogText(IsReplay()),
      BoolToLogText(m_Asset.IsValid()), BoolToLogText(exchange != 'O' && exchange != 'K'),
      BoolToLogText(m_DataSerieID.IsCacheable() && !m_DataSerieID.IsTradeSerie()));
}

TDateTime TCustomDataSerie::GetChecksumDate() const { return GetFirstQuoteID().dtDate; }

void TCustomDataSerie::AddSerieChecksum(std::vector<std::shared_ptr<TPageDataSerie>> lstQuotes,
                                        std::vector<TQuoteIdentifier> lstDates) {
  if (!m_DataSerie) return AppendLogError("TCustomDataSerie.AddSerieChecksum: {} | DataSerie is nil", ToString());
  const TStopwatch stopwatch;
  // While this is set, EndSubscribeWait does not ask for another checksum, which the AddQuote call
  // further down could otherwise set off in the middle of the repair.
  m_bDoingChecksum = true;
  std::int32_t pos = -1;
  const std::size_t days = std::min(lstQuotes.size(), lstDates.size());
  std::int64_t total = 0;
  bool bToday = false;
  for (std::size_t i = 0; i < days; ++i) {
    total += lstQuotes[i] ? lstQuotes[i]->Count() : 0;
    // Compared before any day is replaced, because the repair can change the latest stored date.
    bToday = bToday || Trunc(lstDates[i].dtDate) == Trunc(m_DataSerie->LatestDate());
  }
  if (!m_DataSerieID.IsTradeSerie() && m_DataSerieID.IsIntraday()) {
    for (std::size_t i = 0; i < days; ++i) {
      TPageDataSerie empty("", m_DataSerieID, nullptr);
      // A missing list counts as a day without items, so the stored items of that date are still
      // handed to the replacement; the day is then identified by lstDates.
      TPageDataSerie& day = lstQuotes[i] ? *lstQuotes[i] : empty;
      const TQuoteIdentifier qid = day.Count() > 0 ? day.QuoteIDOf(day.GetItem(0)) : lstDates[i];
      std::int32_t found = -1;
      // Looked up before the day is replaced, while the index still fits the old contents. The
      // smallest index is kept: 40, 12 and 25 give 12, so one notification covers all the replaced
      // days.
      m_DataSerie->Find(qid, found);
      m_DataSerie->ChecksumReplaceDay(day, lstDates[i], 0);
      if (pos == -1 || found < pos) pos = found;
    }
  } else {
    pos = m_DataSerie->ChecksumReloadFile(lstQuotes, lstDates);
  }
  if (m_DataSerie->Count() == 0 && total == 0) {
    // With nothing stored and nothing received, 0 still lets the notification below go out, so
    // that dependents learn that the series is empty.
    pos = 0;
    m_bClonedToMain = false;
  }
  m_bConsistent = true;
  Save(false);
  if (bToday) {
    // Makes the next item count as the first after subscribing, so for a series without a base the
    // AddQuote below goes through EndSubscribeWait again.
    m_bFirstQuoteReceived = false;
    if (m_pLastServerQuote) {
      // AddQuote assigns m_pLastServerQuote anew while it still reads the bytes it was given, so
      // it must get a copy and not the member's own bytes.
      const TSerieItem copy = m_DataSerieID.CloneItem(m_pLastServerQuote.Bytes());
      const std::int32_t index = AddQuote(copy.Bytes(), false);
      if (index != -1 && index < pos) pos = index;
    }
  }
  if (pos != -1) NotificaNewData(pos, TDataChangeAction::caFull);
  const std::size_t nEntries = lstQuotes.size();
  lstQuotes.clear();
  lstDates.clear();
  LogCalcPerformance(
      fmt::format("TCustomDataSerie.AddSerieChecksum: {} | Notify={}/{}", ToString(), pos, m_DataSerie->Count()),
      std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
  m_bDoingChecksum = false;
  ++g_nChecksumRepairs;
  SendStatistic(TVelmarStatisticType::stChecksum, ToString(), "incorrect", std::to_string(nEntries));
  if (IsBaseDailySerie()) {
    if (TCalcAssetQuote* quote = m_Data.ParentQuote()) quote->UpdateHistory();
  }
}

void TCustomDataSerie::ReloadSerie() {
  Guarded(
      [&] {
        // Other holders of the shared storage may keep it alive after the swap, so its link back
        // to this series is cut first.
        if (m_DataSerie) m_DataSerie->SetParent(nullptr);
        m_DataSerie = std::make_shared<TPageDataSerie>(GetFilePath(), m_DataSerieID, this);
        ResetLastAccessedQuote();
        m_DataSerieModified = UsesModifiedSerie() ? NewCopyStorage(false) : nullptr;
        m_DataSerieModifiedDaily = m_DataSerieID.IsDailyOrLonger() ? NewCopyStorage(false) : nullptr;
        UpdateLastConsistent("TCustomDataSerie.ReloadSerie", GetLastQuoteID());
        if (m_bFirstQuoteReceived) RequestCheckSum();
        NotificaNewData(0, TDataChangeAction::caFull);
        if (IsBaseTradeSerie()) NotificaDataSeries(*m_DataSerie, 0, TDataChangeAction::caFull);
      },
      [&](const std::string& error) {
        GuardedLog("TCustomDataSerie.ReloadSerie: Could not reload Serie, Error=" + error, [&] {
          AppendLogError("TCustomDataSerie.ReloadSerie: Could not reload Serie={} Error={}", ToString(), error);
        });
      });
}

void TCustomDataSerie::CreateSerieValuesLocally() {
  BuildThen(
      [&] {
        TPageDataSerie* base = GetBaseSerie();
        // Only an empty series is filled. One that already has items keeps them and just has its
        // last consistent item set again.
        if (m_BaseDataSerie && base && m_DataSerie && m_DataSerie->Count() == 0) {
          const TStopwatch stopwatch;
          const std::int32_t n = base->Count();
          // Takes the newest items of the base: 250,000 base items start at index 150,000, while
          // 80,000 start at 0.
          CreateSerieValuesFrom(n > c_nLocalBuildItems ? n - c_nLocalBuildItems : 0);
          LogCalcPerformance(fmt::format("TCustomDataSerie.CreateSerieValuesLocally: {} | Created serie locally{}",
                                         ToString(), FirstLastQuoteText()),
                             std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
        } else if (m_DataSerie) {
          UpdateLastConsistent("TCustomDataSerie.CreateSerieValuesLocally", GetLastQuoteID());
          AppendLogCalc("TCustomDataSerie.CreateSerieValuesLocally: {} |{}", ToString(), FirstLastQuoteText());
        }
      },
      [&] {
        m_bCreatedLocal = true;
        m_nDownloadProgress = 100;
        // A local build does not count as consistent. As m_bCreatedLocal is set too, an empty
        // history answer leaves it so, and only a batch with items changes that in AddHistory.
        m_bConsistent = m_bUpdating = false;
        NotificaProgress(100);
        NotificaNewData(0, TDataChangeAction::caFull);
      });
  SendStatistic(TVelmarStatisticType::stCreateSerieLocal, ToString());
}

void TCustomDataSerie::RecreateSerie(bool a_bUseRT) {
  TPageDataSerie* base = GetBaseSerie();
  if (!m_BaseDataSerie || !base || !m_DataSerie) return;
  m_bUpdating = true;
  BuildThen(
      [&] {
        if (m_DataSerieID.Level == TSerieLevel::lvWeek && m_DataSerie->Count() >= 2) {
          std::int32_t p = -1;
          // The second last bar marks where to resume, so it must be looked up before both bars
          // are deleted. Of 52 bars, index 50 is looked up and 50 bars remain; a result of -1 or 0
          // rebuilds from the start of the base.
          base->Find(m_DataSerie->QuoteIDOf(m_DataSerie->GetItem(m_DataSerie->Count() - 2)), p);
          m_DataSerie->Delete(m_DataSerie->Count() - 1);
          m_DataSerie->Delete(m_DataSerie->Count() - 1);
          ResetLastAccessedQuote();
          CreateSerieValuesFrom(p < 1 ? 0 : p);
          return;
        }
        // A weekly series with a single bar is rebuilt whole, as any other.
        m_DataSerie->Clear();
        ResetLastAccessedQuote();
        ResetConfig();
        if (!a_bUseRT) {
          CreateSerieValuesFrom(0);
          return;
        }
        // Feeds the base items one at a time through the same call that CatchUpWithBase uses,
        // instead of building in one pass.
        for (std::int32_t i = 0; i < base->Count(); ++i) CreateSerieValuesAddTrade(i, {}, GetAdjustFactor());
      },
      [&] {
        Save(false);
        m_bCreatedLocal = true;
        m_nLoadingProgress = 100;
        m_bUpdating = false;
        NotificaNewData(0, TDataChangeAction::caNothing);
        // The last bar is taken as still open: a size of 10 gives 8, and a size of 1 gives -1, no
        // closed bar.
        m_nLastClosedIndex = GetSize() - 2;
      });
}

void TCustomDataSerie::RecomputeIndicators(bool bFull) {
  if (bFull) {
    NotificaNewData(0, TDataChangeAction::caFull);
    return AppendLogError("TCustomDataSerie.RecomputeIndicator: {} | Full", ToString());
  }
  NotificaNewData(c_nRecomputeIndex, TDataChangeAction::caFull);
  AppendLogError("TCustomDataSerie.RecomputeIndicator {} | {}", ToString(), c_nRecomputeIndex);
}

void TCustomDataSerie::PrepareReplayAction(const ReplayActionRec& a_repActionRec) {
  if (a_repActionRec.repAction != repGoBack) {
    return UpdateLastConsistent("TCustomDataSerie.PrepareReplayAction", GetLastQuoteID());
  }
  if (!a_repActionRec.bCanGoBack || !m_DataSerie) return;
  // The storage is cut before the last consistent item is set; in the other order, that item could
  // be one that has just been removed.
  m_DataSerie->DeleteFrom({a_repActionRec.dtDate, 0});
  ResetLastAccessedQuote();
  UpdateLastConsistent("TCustomDataSerie.PrepareReplayAction", GetLastQuoteID());
  NotificaNewData(0, TDataChangeAction::caFull);
}

}  // namespace velmar

// The update step of a calculator, the delivery of what changed, and progress.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/globals.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "indicators/framework/calc_indicator_data.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/notifications.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

// A delay of exactly ten seconds does not count as slow, because NotifyDelayCalc acts only above
// this bound.
constexpr std::int64_t c_nSlowCalcNs = 10 * NanosPerSecond;
constexpr std::int32_t c_nReportedFullRecalcs = 5;
constexpr std::size_t c_nCheapResend = 10;

// Without a daemon the answer is false, so calculators still update when none is running.
bool ThreadEnding() {
  const TCalcDaemon* daemon = g_CalcDaemon;
  return daemon && daemon->Destroying();
}

}  // namespace

// This version ignores the start, recomputes the whole history and gives 0 as the first changed
// index, which makes SendValuesToMain resend everything.
std::int32_t TCalcIndicatorData::CreateIndicatorValuesRT(std::int32_t) {
  CreateIndicatorValues();
  return 0;
}

// `calculate` gets the start in the data series and gives the first changed index of the output lines.
template <class Calculate>
void TCalcIndicatorData::RunUpdateStep(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                       Calculate&& calculate) {
  if (ThreadEnding()) return;
  // Delivery keeps the caller's start, not the translated one. A 0 here stands for a complete
  // delivery, and caFull forces it whatever the start.
  const std::int32_t nDeliveryStart = a_atType == TDataChangeAction::caFull ? 0 : a_nStart;
  std::int32_t nStart = a_nStart;
  // Only a start reported by the base series counts base bars and needs translating; one from
  // another sender is used as it comes.
  if (a_nStart != 0 && m_bCustomSGDB && Sender && Sender == m_pdbBase) nStart = TranslateStartToCustom(a_nStart);
  // The length has to be read before the calculation, which may lengthen the lines.
  const std::int32_t nFormerLength = m_arValues.empty() ? 0 : static_cast<std::int32_t>(m_arValues[0].size());
  std::int32_t nChanged = calculate(nStart);
  // An update writes only the values that differ, so a new position that holds exactly 0 counts as unchanged: every
  // position past line 0's former length is new and goes out.
  if (!m_arValues.empty() && std::ssize(m_arValues[0]) > nFormerLength) {
    // With 50 former values and 51 now, a result of -1 becomes 50 and a result of 60 is pulled
    // back to 50, while 48 stays, since older values changed too.
    nChanged = nChanged < 0 ? nFormerLength : std::min(nChanged, nFormerLength);
  }
  if (nDeliveryStart != 0 && !m_arValues.empty() && m_arValues[0].empty()) nChanged = -1;
  // For a calculator that is not custom the mapping hands nChanged back as it is; a negative
  // result stops the delivery.
  if (const std::int32_t nMapped = MapCustomValues(nStart, nChanged); nMapped >= 0) {
    NotifyNewValues(nChanged, nMapped, nDeliveryStart, a_atType);
  }
  if (a_atType == TDataChangeAction::caFull) NotificaProgress(100);
}

// The flag and the index are in place before the daemon is told. Without a daemon they are only
// stored.
void TCalcIndicatorData::ContinueAt(std::int32_t nIndex) {
  SetContinueCalc(true);
  SetCalcToIndex(nIndex);
  if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AddContinueSerie(ID(), AssetID(), 0, false);
}

void TCalcIndicatorData::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                   std::int32_t) {
  RunUpdateStep(Sender, a_nStart, a_atType, [&](std::int32_t nStart) {
    // The test uses the untranslated start: a later base bar that translates to custom bar 0 still
    // takes the tail path.
    if (a_nStart == 0) {
      CreateIndicatorValues();
      return 0;
    }
    return CreateIndicatorValuesRT(nStart);
  });
}

// For the smoothed families a tail update after a complete calculation would spoil the smoothing.
void TCalcIndicatorData::OnNewDataSmoothArray(TCustomCalcSGDB* Sender, std::int32_t a_nStart,
                                              TDataChangeAction a_atType, std::int32_t) {
  RunUpdateStep(Sender, a_nStart, a_atType, [&](std::int32_t nStart) {
    // Unlike in OnNewData, caFull forces the complete calculation here even when the start is not
    // 0.
    if (a_nStart == 0 || a_atType == TDataChangeAction::caFull) {
      CreateIndicatorValues();
      return a_nStart;
    }
    return CreateIndicatorValuesRT(nStart);
  });
}

// The custom bar that the base bar a_nStart belongs to.
std::int32_t TCalcIndicatorData::TranslateStartToCustom(std::int32_t a_nStart) {
  m_pdbBase->PriorAll();
  m_pdbBase->NextN(a_nStart);
  const TQuoteIdentifier qid = m_pdbBase->GetQuoteID();
  // When the search stops on a later bar, one step back gives the bar that contains the quote: for
  // a base bar at 10:30, a stop at 11:00 goes back to 10:00. Both cursors stay where this method
  // leaves them.
  if (!m_pdbData->GoToQuoteID(qid) && m_pdbData->GetQuoteID() > qid) m_pdbData->Prior();
  return m_pdbData->GetActualIndex();
}

// Delivery.

void TCalcIndicatorData::NotifyNewValues(std::int32_t dataIndex, std::int32_t index, std::int32_t notifyStart,
                                         TDataChangeAction reason) {
  TCustomCalcSGDB* serie = ReferenceSerie();
  if (!serie) return;
  const std::int32_t nStart = m_bCustomSGDB ? index : dataIndex;
  const TDoubleListArray& lines = GetCurrentValues();
  const std::int32_t nValidSize = lines.empty() ? serie->GetValidSize() : static_cast<std::int32_t>(lines[0].size());
  if (!HasNoMain()) SendValuesToMain(index, notifyStart, reason);
  if (notifyStart == 0) return NotificaNewData(0, 0, TDataChangeAction::caFull, 0);
  // The lines may be shorter than the series and end with it. With 100 bars, 81 values and nStart
  // 80, listeners get bar 100 - 81 + 80 = 99.
  NotificaNewData(std::max(serie->GetSize() - nValidSize + nStart, 0), 0, reason, 0);
}

void TCalcIndicatorData::SendValuesToMain(std::int32_t index, std::int32_t notifyStart, TDataChangeAction reason) {
  if (HasNoMain()) return;
  TBaseDataLoader* main = g_DataLoader;
  const TDoubleListArray& lines = GetCurrentValues();
  if (index == 0 || reason == TDataChangeAction::caFull) {
    SendWholeToMain();
    // A tail update that had to send everything again is the expensive path.
    if (notifyStart != 0 && !lines.empty() && lines[0].size() > c_nCheapResend && reason != TDataChangeAction::caFull) {
      ReportFullRecalc(notifyStart);
    }
    return;
  }
  if (!main || !m_pdbBase) return;
  const TAssetIdentifier AssetID = m_pdbBase->GetDataSerieID().AssetID;
  const std::int32_t nValidSize = lines.empty() ? 0 : static_cast<std::int32_t>(lines[0].size());
  // A calculator that shows just its last value sends that one item, whatever the index.
  if (m_bLastValue && nValidSize > 0) {
    return main->AddIndicatorSerieItemSafe(AssetID, m_nMainID, m_bRobotIndicator, true, nValidSize - 1, lines);
  }
  for (std::int32_t item = index; item < nValidSize; ++item) {
    main->AddIndicatorSerieItemSafe(AssetID, m_nMainID, m_bRobotIndicator, m_bLastValue, item, lines);
  }
}

void TCalcIndicatorData::SendWholeToMain() {
  // This comes before the loader check, so a slow calculation is reported even when there is no
  // loader to take the values.
  NotifyDelayCalc();
  TBaseDataLoader* main = g_DataLoader;
  if (!main || !m_pdbBase) return;
  main->AddIndicatorSerieSafe(m_pdbBase->GetDataSerieID(), m_nMainID, m_pdbBase->GetSize(), m_bLastValue, IndType(),
                              GetCurrentValues());
}

void TCalcIndicatorData::ReportFullRecalc(std::int32_t notifyStart) {
  const std::string name = Name();
  const TDoubleListArray& lines = GetCurrentValues();
  if (m_bCountFullRecalc < c_nReportedFullRecalcs) {
    SendStatistic(TVelmarStatisticType::stIndicatorRecalcFull, name, Ticker(),
                  fmt::format("{}/{}", notifyStart, lines.size()));
    ++m_bCountFullRecalc;
  }
  const std::string text = fmt::format("Type: {} Size: {} Asset: {}", name, lines[0].size(), Ticker());
  AppendLogError("TCalcIndicatorData.NotificaNewData: {}", text);
  if (IsDeveloperMode()) {
    SafePostMessage(MainWindowHandle, WM_NEW_POPUP,
                    GenericPopUp{.strTitle = "Calculating full indicator",
                                 .strMessage = text,
                                 .clColor = 0,
                                 .ntNotification = TNotificationType::ntInfo});
  }
}

void TCalcIndicatorData::NotifyDelayCalc() {
  if (m_nActualCalcDelay <= c_nSlowCalcNs || m_bDelayNotified) return;
  const std::string strategy = StrategyName();
  // Leaving here does not set the flag, so a later call can still notify once a strategy name is
  // there.
  if (strategy.empty()) return;
  LogCalcPerformance(fmt::format("TCalcIndicatorData.NotifyDelayCalc : {} CalcID={} MainID={} bCustom={} \"{} {}\"",
                                 GetDataSerieID().ToString(), m_nID, m_nMainID, BoolToLogText(m_bCustomSGDB), Name(),
                                 StrategyNameLog()),
                     m_nActualCalcDelay);
  m_bDelayNotified = true;
  SafePostMessage(MainWindowHandle, WM_STRATEGY_DELAY, strategy);
}

void TCalcIndicatorData::NotifyFullDataToMain() {
  if (!HasNoMain()) SendWholeToMain();
}

void TCalcIndicatorData::SetMainID(std::int32_t Value) {
  if (Value == m_nMainID) return;
  // The new ID must be stored first, because the complete send that follows is addressed with it.
  m_nMainID = Value;
  NotifyFullDataToMain();
  NotificaProgress(100);
}

// Progress.

void TCalcIndicatorData::NotificaProgress(std::int32_t nProgress) {
  // MainProgress reads this field, so it is set before the call. The flags below change even when
  // no report goes out.
  m_nProgress = nProgress;
  if (nProgress == 100) {
    m_bFirstCalc = true;
    m_bWaitingForNewData = false;
  }
  const std::int32_t nMainProgress = MainProgress();
  TBaseDataLoader* main = g_DataLoader;
  if (nMainProgress < 0 || !main || !m_pdbBase) return;
  main->AddIndicatorProgressSafe(m_pdbBase->GetDataSerieID().AssetID, m_nMainID, nMainProgress);
}

// A report of 100 always goes, and opens the way for the partial ones of the next calculation.
std::int32_t TCalcIndicatorData::MainProgress() const {
  if (HasNoMain()) return -1;
  if (m_nProgress == 100) return 100;
  // Partial progress is held back until a first 100 has been reported.
  if (!m_bFirstCalc || m_bLastValue) return -1;
  const std::int32_t nLoading = m_pdbBase ? m_pdbBase->GetLoadingProgress() : 0;
  if (TCustomCalcSGDB* own = nullptr; OwnSerieProgress(own)) {
    // With loading at 50 and calculation at 25 this gives 20 + 15 = 35.
    if (!own) return static_cast<std::int32_t>(Round(0.4 * nLoading + 0.6 * m_nProgress));
    // An own series takes most of the loading share: 100 for it, 100 for the base and 40 for the
    // calculation give 40 + 10 + 20 = 70.
    return static_cast<std::int32_t>(Round(0.4 * own->GetLoadingProgress() + 0.1 * nLoading + 0.5 * m_nProgress));
  }
  return static_cast<std::int32_t>(Round(0.8 * nLoading + 0.2 * m_nProgress));
}

void TCalcIndicatorData::OnNewProgress(std::int32_t) {
  if (m_pdbBase) {
    const std::int32_t nLoading = m_pdbBase->GetLoadingProgress();
    // While the base is partly loaded, a leftover 100 would make MainProgress report a finished
    // calculation, so it goes back to 0.
    if (nLoading > 0 && nLoading < 100) m_nProgress = 0;
  }
  NotificaProgress(m_nProgress);
}

void TCalcIndicatorData::FullProgress() {
  // The check keeps a finished calculator from reporting 100 again.
  if (m_nProgress != 100) NotificaProgress(100);
}

}  // namespace velmar

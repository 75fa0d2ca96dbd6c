// The data loader's window procedure, and the pacing of its handlers.
#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/safe_post.h"
#include "loaders/base_data_loader.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessage = 200 * NanosPerMilli;

// Nothing paints in the library, so those figures are constant; tools that read the logs expect them.
void ReportSlowMessage(TMessageID id, std::int64_t elapsed) {
  const std::string name = GetWindowMessageName(id);
  AppendLogPerformance(
      fmt::format("TBaseDataLoader.ProcessMessage: ({}) Msg:   {} Paints:0(0) SlowestPaint:0 -  Timers:0(0) Total",
                  name, MicrosecondsToLogText(elapsed)),
      PerformanceLogType::pltVelmar, elapsed);
  AppendLogPerformance("TBaseDataLoader.ProcessMessage: PaintList=[]", PerformanceLogType::pltVelmar, 0);

  for (const int seconds : {10, 5, 1}) {
    if (elapsed < seconds * NanosPerSecond) continue;
    return SendStatistic(TVelmarStatisticType::stDelayMain, name,
                         FormatFloat("0.00", static_cast<double>(elapsed) / NanosPerSecond),
                         fmt::format("{}sec", seconds));
  }
}

void ProcessSettingChange(TMessage& message) {
  const auto [flag, section] = message.Take<std::uint32_t, std::string>();
  AppendLogError("TBaseDataLoader.ProcessSettingChange: WM_SETTINGCHANGE / WM_WININICHANGE | Flag: 0x{} Section: {}",
                 IntToHex(flag, 4), section);
}

void ProcessPowerBroadcast(TMessage& message) {
  AppendLogError("TBaseDataLoader.ProcessPowerBroadcast: {} | PowerEvt: {}",
                 message.ID() == WM_POWER ? "WM_POWER" : "WM_POWERBROADCAST",
                 IntToHex(message.Get<std::uint32_t>(), 4));
}

void ProcessTimeChange() { AppendLogActivity("TBaseDataLoader.ProcessTimeChange: User changed Windows time"); }

std::int64_t MillisSince(std::int64_t tick) { return (GetNanoTickCount() - tick) / NanosPerMilli; }

}  // namespace

void TBaseDataLoader::ProcessMessage(TMessage& Message) {
  const TMessageID id = Message.ID();
  m_nDelayRTD = 0;
  const TStopwatch watch;
  Guarded([&] { Dispatch(Message); },
          [&](const std::string& error) {
            TExceptionObject::SilentException(
                this, fmt::format("TBaseDataLoader.ProcessMessage ({}) Error={}", GetWindowMessageName(id), error));
          });

  if (const std::int64_t own = watch.ElapsedNanos() - m_nDelayRTD; own >= c_nSlowMessage) ReportSlowMessage(id, own);
  if (m_nDelayRTD > c_nSlowMessage) {
    SendStatistic(TVelmarStatisticType::stExcelRTD, GetWindowMessageName(id), MicrosecondsToLogText(m_nDelayRTD));
  }
}

void TBaseDataLoader::Dispatch(TMessage& Message) {
  if (m_FPSControl.Enabled() && !PassFPSControl(Message.ID())) return;

  switch (Message.ID()) {
    case WM_QUOTE_SIGNAL: return HandleQuoteSignal();
    case WM_TINY_BOOK: return ProcessTinyBook();
    case WM_BOOK_UPDATE: return HandleBookUpdateMessage();
    case WM_PRICE_BOOK_UPDATE: return HandlePriceBookUpdateMessage();
    case WM_PRICE_BOOK_ICEBERG: return ProcessIcebergUpdate();
    case WM_ASSET_LASTCLOSE: return ProcessAssetLastClose();
    case WM_THEORETICAL_PRICE: return ProcessTheoreticalPrice();
    case WM_IVRANK_UPDATE: return ProcessIVRankUpdate();
    case WM_INVALIDATE_ASSET: return ProcessAssetInvalid();
    case WM_ASSET_SSR_INFO: return ProcessAssetSSRInfo();
    case WM_CREATE_ASSET: return ProcessCreateAsset();
    case WM_ASSET_ADJUST: return ProcessAssetAdjust(Message);
    case WM_MARKET_TOTALS_UPDATE: return ProcessMarketTotals(Message.Get<TMarketTotals>());
    case WM_ASSET_STATE_LIST_UPDATE: return ProcessUpdateAssetStateList(Message.Get<TAssetStateListResponse>());

    case WM_QUOTE_SERIE: return ProcessQuoteSerie();
    case WM_QUOTE_SERIE_PROGRESS: return ProcessQuoteSerieProgress();
    case WM_QUOTE_SERIE_CONSISTENT: return ProcessSerieConsistent();
    case WM_QUOTE_SERIE_MAXCANDLE: return ProcessSerieMaxCandle();
    case WM_NO_MORE_HISTORY: return ProcessNoMoreHistory();

    case WM_INDICATOR_SERIE: return ProcessIndicatorSerie();
    case WM_INDICATOR_PROGRESS: return ProcessIndicatorProgress();
    case WM_INDICATOR_MKTHERMOMETER: return ProcessIndicatorMktThermometer();
    case WM_ADJUSTMENT_DATA: return ProcessAdjustmentData();
    case WM_CANDLE_AGRESSOR: return ProcessCandleAgressor();
    case WM_TRADE_DETECTOR: return ProcessTradeDetector();
    case WM_AGENT_ASSET: return ProcessAgentAsset();
    case WM_AGENT_ASSET_TIMELINE: return ProcessAgentAssetTimeline();
    case WM_POWER_METER: return ProcessPowerMeter();
    case WM_BOLETADA: return ProcessBoletada();
    case WM_TPO_PROFILE: return ProcessMarketProfile();
    case WM_VOLUME_PROFILE: return ProcessVolumeProfile();
    case WM_NEW_ALARM: return ProcessNewAlarm();
    case WM_SMC: return ProcessSMC();
    case WM_NOTIFY_RECVD_HISTORY: return ProcessRecvdHistory(Message);

    case WM_SETTINGCHANGE: return ProcessSettingChange(Message);
    case WM_TIMECHANGE: return ProcessTimeChange();
    case WM_POWER:
    case WM_POWERBROADCAST: return ProcessPowerBroadcast(Message);
    case WM_DISPLAYCHANGE:
    default: return;
  }
}

bool TBaseDataLoader::PassFPSControl(TMessageID id) {
  const auto item = std::ranges::find(m_lstFPSControl, id, &FPSControlItem::Msg);
  if (item == m_lstFPSControl.end()) return true;
  if (const std::int64_t now = GetNanoTickCount(); now - item->nLastRead > m_FPSControl.FPSReadControl()) {
    item->nLastRead = now;
    return true;
  }
  item->bProcess = true;
  ControlTimerFPS(item->nLastRead);
  return false;
}

void TBaseDataLoader::ControlTimerFPS(std::int64_t nLastRead) {
  ++m_nDelayedSignal;
  if (m_tmrFPSControl.Enabled()) return;
  Guarded(
      [&] {
        const std::int64_t remaining = m_FPSControl.DelayMillis() - MillisSince(nLastRead);
        if (remaining <= 0) return OnTimerFPSControl();
        m_tmrFPSControl.Restart(static_cast<std::uint32_t>(std::max<std::int64_t>(remaining, 2)));
      },
      [this](const std::string& error) { AbandonFPSControl("ControlTimerFPS", error); });
}

void TBaseDataLoader::OnTimerFPSControl() {
  Guarded(
      [this] {
        std::optional<std::int64_t> soonest;
        for (FPSControlItem& item : m_lstFPSControl) {
          if (!item.bProcess) continue;
          const std::int64_t remaining = m_FPSControl.DelayMillis() - MillisSince(item.nLastRead);
          if (remaining >= 0) {
            soonest = std::min(remaining, soonest.value_or(remaining));
            continue;
          }
          item.bProcess = false;
          SafePostMessage(Handle(), item.Msg);
        }
        if (!soonest) return m_tmrFPSControl.SetEnabled(false);
        m_tmrFPSControl.Restart(static_cast<std::uint32_t>(std::max<std::int64_t>(*soonest, 10)));
      },
      [this](const std::string& error) { AbandonFPSControl("OnTimerFPSControl", error); });
}

// Wakes every paced handler, so that none stays put off for good.
void TBaseDataLoader::AbandonFPSControl(std::string_view where, const std::string& error) {
  m_FPSControl.SetEnabled(false);
  for (const FPSControlItem& item : m_lstFPSControl) SafePostMessage(Handle(), item.Msg);
  TExceptionObject::SilentException(this, fmt::format("TBaseDataLoader.{}: Error={}", where, error));
}

}  // namespace velmar

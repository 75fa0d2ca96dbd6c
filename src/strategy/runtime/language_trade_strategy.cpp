// Creation of the trading runtime, its runs over the series with the machine's save and restore, its configuration and
// the price-action series of tick-by-tick execution.
#include "strategy/runtime/language_trade_strategy.h"

#include <cmath>

#include "indicators/framework/custom_price_sgdb.h"
#include "logging/usage_statistics.h"
#include "strategy/vm/language_debug_virtual_machine.h"

namespace velmar {

namespace {

// The statistic under which tick-by-tick backtests are counted: the backtest kind, by name (the raw number that the
// statistic was once given names another kind in this list).
constexpr auto c_stTickTickBacktest = TVelmarStatisticType::stBacktest;
// Interval at which the loading of the price-action series is reported again.
constexpr std::uint32_t c_nPriceActionProgressMs = 500;

}  // namespace

std::unique_ptr<TLanguageTradeStrategy> TLanguageTradeStrategy::Create(
    TCustomPriceSGDB* a_pdbData, std::unique_ptr<TLanguageFunctionDescription> Description, bool bAddNotifiable,
    std::int32_t nPriority, TRotConfigManager* const& Settings) {
  return Make<TLanguageTradeStrategy>(std::move(a_pdbData), std::move(Description), std::move(bAddNotifiable),
                                      std::move(nPriority), Settings);
}

TLanguageTradeStrategy::TLanguageTradeStrategy(TCustomPriceSGDB* a_pdbData,
                                               std::unique_ptr<TLanguageFunctionDescription> Description,
                                               bool bAddNotifiable, std::int32_t nPriority,
                                               TRotConfigManager* const& Settings)
    : TBasicStrategy(a_pdbData, std::move(Description), bAddNotifiable, nPriority),
      m_tmrUpdatePA(TVelmarTimer::Disabled("TLanguageTradeStrategy.m_tmrUpdatePA", c_nPriceActionProgressMs,
                                           [this] {
                                             // The callback captures this, which is why the
                                             // destructor switches the timer off.
                                             if (m_pdbPriceAction) OnLoadingProgress(*m_pdbPriceAction);
                                           })),
      m_endLoopingExecutor(*this, m_lstPendingOrders),
      m_pInfoClosedTrades(std::make_unique<TInfoClosedTradesToExecution>()),
      m_Settings(Settings) {
  if (m_pdbData) {
    m_pdbDataDaily = std::make_unique<TCustomPriceSGDB>(m_pdbData->Data(), TSerieLevel::lvDay, 1, 1, 5,
                                                        TFrequencySerieUpdate::fsuUnknown);
  }
}

TLanguageTradeStrategy::~TLanguageTradeStrategy() {
  // The machine reaches the strategy through its receivers: it goes while they still exist.
  ReleaseMachine();
  // The handler goes before the trades are reset, so the reset cannot reach its target during
  // destruction.
  m_OnClearTrades = nullptr;
  ResetTrades();
  m_tmrUpdatePA.SetEnabled(false);
  // Undoes the registration made in CreatePriceActionSerie, so the series holds no pointer to a
  // strategy that is being destroyed.
  if (m_pdbPriceAction) m_pdbPriceAction->RemoveNotifiable(this, false);
}

void TLanguageTradeStrategy::AttachReceivers(TLanguageVirtualMachine& vm) {
  // Only the first interface that matches is attached, so the order of the tests matters for a
  // class with several. The casts look at the finished object: called from this class's
  // constructor, they would not find the interfaces of a derived class.
  if (auto* color = dynamic_cast<IColorStrategyEngineInterface*>(this)) {
    vm.SetColorStrategy(color);
  } else if (auto* alarm = dynamic_cast<IAlarmStrategyInterface*>(this)) {
    vm.SetAlarmStrategy(alarm);
  } else if (auto* select = dynamic_cast<ISelectStrategyInterface*>(this)) {
    vm.SetSelectStrategy(select);
  } else if (auto* text = dynamic_cast<ITextStrategyEngineInterface*>(this)) {
    vm.SetTextStrategy(text);
  } else if (auto* study = dynamic_cast<IStudyStrategyInterface*>(this)) {
    vm.SetStudyStrategy(study);
  }
  vm.SetTradeStrategy(this);
}

void TLanguageTradeStrategy::CreateVirtualMachine() {
  // The old machine goes even when there is no code for a new one, so other methods test m_VM
  // before using it.
  ReleaseMachine();
  if (!HasCode()) return;
  auto vm = NewMachine();
  AttachReceivers(*vm);
  InstallMachine(std::move(vm));
}

std::string TLanguageTradeStrategy::execError() const { return m_VM ? m_VM->ExecError() : std::string(); }

TCustomPriceSGDB* TLanguageTradeStrategy::MachinePriceSerie() const {
  if (!m_VM || !m_VM->DataSerie()) return nullptr;
  TLanguageSerieObject object = m_VM->DataSerie()->GetObject();
  // get_if yields null when the machine runs on another kind of series, and the caller then gets
  // null too.
  auto* const* price = std::get_if<TCustomPriceSGDB*>(&object);
  return price ? *price : nullptr;
}

TCustomAsset* TLanguageTradeStrategy::Asset() const { return m_pdbData ? m_pdbData->GetAssetObject() : nullptr; }

void TLanguageTradeStrategy::OnNewData(const TCustomSGDB* Sender, std::int32_t nStart, TDataChangeAction) {
  // News from the price-action series never evaluates bars on its own account. Only its first
  // complete and consistent load does, through one full run.
  if (Sender && Sender == m_pdbPriceAction.get() && m_dgConfigs.bExecuteonPriceAction) {
    if (m_bWaitNewDataPA && m_pdbPriceAction->GetLoadingProgress() > 99 && m_pdbPriceAction->ConsistentData()) {
      // The null sender makes the nested call pass over this branch and reach the evaluation
      // below.
      OnNewData(nullptr, 0, c_atOwnRun);
      OnLoadingProgress(*m_pdbPriceAction);
      m_bWaitNewDataPA = false;
    }
    return;
  }
  if (!m_pdbData || m_pdbData->GetLoadingProgress() < 100 || !m_bRefConsistent) return;
  if (Sender && Sender != m_pdbData) return;
  if (nStart == 0) {
    m_qidLastOnNewData = {};
    if (m_VM && m_pdbData->GetRotLote() != 0) m_VM->SetDefaultQty(m_pdbData->GetRotLote());
    m_pdbData->FirstBefore();
  }
  // Taken before the run; listeners are told at the end only if one of the two counts differs.
  const std::size_t nClosed = m_lstClosedTrades.size();
  const std::size_t nOpen = m_lstOpenTrades.size();
  if (!m_Description) {
    ResetTrades();
  } else {
    if (IsIntraday() && nStart > 0) {
      // Intraday, the bar before the new one runs again: a start at 50 becomes 49.
      --nStart;
      m_qidLastEvaluated = m_pdbData->GetQuoteID();
    }
    if (nStart < 1) ResetTrades();
    // A real-time update of the last bars starts from the state the machine had before them.
    if (m_VM && m_VM->HasSave() && m_VM->CandleSave() < nStart) nStart = m_VM->CandleSave();
  }
  if (m_VM && HasCode()) {
    const std::int32_t count = m_pdbData->Count();
    // The series is asked for its size once, so all bars of this run are judged against the same
    // count.
    for (std::int32_t i = std::max(nStart, 0); i < count; ++i) {
      m_VM->SetCurrentPos(i);
      RaiseFurtherIndex(i);
      SaveOrRestoreMachine(i, count, nStart < m_VM->CandleSave());
      m_VM->Run();
      RunSecondTime(i);
      // The mark is cleared on all but the last two bars. With 100 bars, 0 to 97 clear it, while
      // 98 and 99 leave it as the run set it.
      if (i < count - 2) m_VM->SetShouldRevaluate(false);
    }
  }
  if (m_lstClosedTrades.size() != nClosed || m_lstOpenTrades.size() != nOpen) NotifyNewData(0);
}

// Keeps one saved machine state near the end of the series, so that an update can resume there
// instead of at bar 0. bBeforeSave tells that the run began before the saved bar.
void TLanguageTradeStrategy::SaveOrRestoreMachine(std::int32_t i, std::int32_t nCount, bool bBeforeSave) {
  TLanguageVirtualMachine& vm = *m_VM;
  const std::int32_t saved = vm.CandleSave();
  // With 100 bars this holds for 96 to 99.
  const bool bLastBars = nCount - 5 < i && i <= nCount;
  // With 98 saved, a run from 90 reaches 98 with newly computed state and saves it again, whereas
  // a run that starts at 98 restores it first. Bar 99 lies past the save and is saved in turn.
  if (!vm.HasSave() || ((i > saved || (i == saved && bBeforeSave)) && bLastBars)) {
    vm.Save();
  } else if (i == saved && !bBeforeSave) {
    vm.Restore();
  }
}

// The exits of a position opened within the bar are judged against the rest of it.
void TLanguageTradeStrategy::RunSecondTime(std::int32_t i) {
  if (!m_bRevaluateCovers && !m_VM->ShouldRevaluate()) return;
  // Has to be on before the machine runs, since the second run of the same bar is the
  // re-evaluation.
  m_VM->SetShouldRevaluate(true);
  m_VM->SetCurrentPos(i);
  m_VM->Run();
}

void TLanguageTradeStrategy::OnChangeFunction(const std::string& strName, FunctionTypeSet) {
  // Changes of other functions do not concern this strategy's program.
  if (strName != m_strName) return;
  if (m_pdbData) {
    m_pdbData->Last();
    m_qidLastEvaluated = m_pdbData->GetQuoteID();
  }
  CreateVirtualMachine();
  // Start 0 with no sender forces a complete run with the new machine.
  OnNewData(nullptr, 0, c_atOwnRun);
}

void TLanguageTradeStrategy::SetConfigs(const TDebugConfigurations& Value) {
  m_dgConfigs = Value;
  // The series is made once. Turning the option off later keeps it, but its news then no longer
  // triggers a run.
  if (!m_pdbPriceAction && m_dgConfigs.bExecuteonPriceAction) CreatePriceActionSerie();
}

void TLanguageTradeStrategy::CreatePriceActionSerie() {
  if (!m_pdbData) return;
  auto serie = std::make_unique<TCustomPriceSGDB>(m_pdbData->Data(), TSerieLevel::lvPriceAction, 1, 1, 5,
                                                  TFrequencySerieUpdate::fsuUnknown);
  // A series that did not get the price-action level is dropped here. The member stays empty, so a
  // later SetConfigs tries again.
  if (serie->GetLevel() != TSerieLevel::lvPriceAction) return;
  m_pdbPriceAction = std::move(serie);
  SendStatistic(c_stTickTickBacktest, "TickTickBacktest", m_pdbData->GetAssetID().ToString());
  m_pdbPriceAction->AddNotifiable(this, 1);
  // Arms the single full run that OnNewData makes once the ticks have loaded.
  m_bWaitNewDataPA = true;
  OnLoadingProgress(*m_pdbPriceAction);
}

// Only the debugging machine shows the loading of the price-action series: its owner hears of the progress and of the
// day of the first tick until the series has loaded.
void TLanguageTradeStrategy::OnLoadingProgress(TCustomSGDB&) {
  if (!m_dgConfigs.bExecuteonPriceAction || !m_pdbPriceAction) return;
  // The cast also gives null when there is no machine, so one test covers both cases.
  const auto* debug = dynamic_cast<const TLanguageDebugVirtualMachine*>(m_VM.get());
  if (!debug || !debug->OnProgressUpdatePriceAction()) return;
  m_pdbPriceAction->FirstBefore();
  TDateTime first = 0;
  // With no first tick yet, the owner is told date 0.
  if (!m_pdbPriceAction->GetBasicDate(0, first, false, false)) first = 0;
  const std::int32_t progress = m_pdbPriceAction->GetLoadingProgress();
  debug->OnProgressUpdatePriceAction()(progress, DateOf(first));
  // The timer calls this method again, so each report decides whether another follows: at 99 it
  // stays on, at 100 it stops.
  m_tmrUpdatePA.SetEnabled(progress < 100);
}

// Without a series the count is 0, and the executor's bar route then returns at once.
std::int32_t TLanguageTradeStrategy::GetSerieCount() { return m_pdbData ? m_pdbData->Count() : 0; }

TSerieLevel TLanguageTradeStrategy::GetSerieLevel() { return m_pdbData ? m_pdbData->GetLevel() : TSerieLevel::lvNone; }

}  // namespace velmar

/*
 * Turns parameters and data notifications into alarms for one asset. LoadParams reads the rule and
 * sets up only the source that rule needs; OnNewData then routes by sender, base bars to
 * OnBaseData and detector prints to one of two scans. A scan fills the members for direction,
 * value and sound before it calls RaiseAlarm, which copies them into the record handed to the data
 * loader. m_nLastIndexBoletada carries the scan position from one notification to the next.
 */
#include "indicators/flow/trevane_alarm_calc.h"

#include <algorithm>
#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "indicators/flow/boletada_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/base_data_loader.h"
#include "loaders/calc_data_loader.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nLowestPriority = 1'000'000;

// Larger thresholds are told first.
std::int32_t PriorityOf(const ParamArray& lstParams) {
  // The number falls as the threshold grows: 500 gives 999,501, while 1,000,000 or more gives 1. A
  // list without nQtdX also gives 1. The cap on q keeps the result from dropping below 1.
  const auto it = std::ranges::find(lstParams, std::string_view("nQtdX"), &ParamRec::Name);
  const std::int64_t q = it != lstParams.end() && it->Value < c_nLowestPriority + 1 ? it->Value : c_nLowestPriority;
  return static_cast<std::int32_t>(c_nLowestPriority + 1 - q);
}

TCalcAsset* CalcAssetOf(const TAssetIdentifier& AssetID) {
  TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->AssetManager().GetAsset(AssetID) : nullptr;
}

}  // namespace

TTrevaneAlarmCalc::TTrevaneAlarmCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itTrevaneAlarm, a_pdbData, lstParams, 0, PriorityOf(lstParams), false) {}

TTrevaneAlarmCalc::~TTrevaneAlarmCalc() {
  TCalcAsset* asset = CalcAssetOf(AssetID());
  ReleaseBalance(asset);
  if (!m_Boletada) return;
  // Unsubscribes before the request is given back: the manager owns the detector, so the pointer
  // must not be used after that.
  m_Boletada->RemoveNotifiable(this, false);
  if (asset && asset->IndicatorManager()) asset->IndicatorManager()->UnrequestIndicatorDataSerie(m_Boletada);
  m_Boletada = nullptr;
}

void TTrevaneAlarmCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_PriceSGDB = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  for (const ParamRec& param : Params()) {
    // Both narrow forms are cut once here, and each branch takes the width of its member; nQtdX,
    // nLotez and nDif are assigned from the uncut value.
    const auto nByte = static_cast<std::uint8_t>(param.Value);
    const auto nLow = static_cast<std::int32_t>(param.Value);
    if (param.Name == "satAlarmType") {
      m_satAlarmType = nByte;
    } else if (param.Name == "itInterval") {
      m_itInterval = nByte;
    } else if (param.Name == "nOffset") {
      m_nOffset = nLow;
    } else if (param.Name == "itIntervalAux") {
      m_itIntervalAux = nByte;
    } else if (param.Name == "nOffsetAux") {
      m_nOffsetAux = nLow;
    } else if (param.Name == "nPlayerID") {
      m_nPlayerID = nLow;
    } else if (param.Name == "nQtdX") {
      m_nQtdXParam = param.Value;
    } else if (param.Name == "nLotez") {
      m_nLotesZParam = param.Value;
    } else if (param.Name == "nFactor") {
      m_nFator = nLow;
    } else if (param.Name == "nDif") {
      m_nDif = param.Value;
    }
  }
  TCalcAsset* asset = CalcAssetOf(AssetID());
  // Without an asset, its data or a price series the parameters stay loaded but no source is set
  // up, and m_Boletada keeps its null, which OnNewData tests for.
  if (!asset || !asset->CalcData() || !m_PriceSGDB) return;
  m_PriceSGDB->SetCalcMaxMin(false);
  switch (m_satAlarmType) {
    case satPlayerPrint:
    case satBigPrint:
    case satReversalPrint:
    case satSweepPrint:
      // The null test keeps a second LoadParams from requesting and subscribing twice. The scan
      // starts at the last print already in the list, so older prints raise nothing.
      if (!m_Boletada && asset->IndicatorManager()) {
        m_Boletada = dynamic_cast<TBoletadaCalc*>(asset->IndicatorManager()->RequestIndicatorDataSerie(
            -1, static_cast<TSerieLevel>(m_itInterval), m_nOffset, m_nFator, IndicatorType::itBoletada, {}, nullptr));
        if (m_Boletada) {
          m_nLastIndexBoletada = static_cast<std::int32_t>(m_Boletada->lstValues().size()) - 1;
          m_Boletada->AddNotifiable(this, 2);
        }
      }
      break;
    case satAccBalance:
    case satAccBalanceTurn:
    case satBarBalance: RequestBalance(*asset); break;
    case satStackedImbalance:
    case satEdgeImbalance:
      if (!m_PriceSGDBAux) {
        m_PriceSGDBAux =
            std::make_unique<TCustomCalcPriceSGDB>(*asset->CalcData(), false, m_PriceSGDB->GetCurrentFrequency(),
                                                   nullptr, 1, m_nOffsetAux, static_cast<TSerieLevel>(m_itIntervalAux));
        m_PriceSGDBAux->SetCalcMaxMin(false);
      }
      break;
    case satPlayerBalance: {
      TCalcDaemon* daemon = g_CalcDaemon;
      const TDateTime dtToday = DateOf(daemon ? daemon->ServerClock(false) : Now());
      // The view runs from the start of the server's day to its last millisecond, so bars of other
      // days stay out of the agent's position.
      m_PriceSGDB->SetViewInterval(dtToday, dtToday + 1 - OneMillisecond, true);
      break;
    }
    default: break;
  }
}

// Dispatch.

void TTrevaneAlarmCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                  std::int32_t) {
  if (Sender && Sender == m_pdbData && IsPriceSerie(Sender)) {
    OnBaseData(a_nStart, a_atType);
  } else if (m_Boletada && Sender == m_Boletada) {
    const auto nCount = static_cast<std::int32_t>(m_Boletada->lstValues().size());
    // A full reload moves the scan to the last print without raising anything.
    if (a_nStart == 0 && nCount > 0) m_nLastIndexBoletada = nCount - 1;
    if (a_nStart <= 0) return;
    switch (m_satAlarmType) {
      case satPlayerPrint:
      case satBigPrint:
      case satSweepPrint: ScanNewPrints(); break;
      case satReversalPrint: ReversalPrints(); break;
      default: break;
    }
  }
}

// Raising.

void TTrevaneAlarmCalc::RaiseAlarm(std::int32_t nTrigger) {
  if (nTrigger == -1) {
    // New identifiers count up from a negative start and go from the largest 32-bit value to 0,
    // which avoids signed overflow.
    nTrigger = m_nNewAlarmID;
    m_nNewAlarmID = m_nNewAlarmID == 2'147'483'647 ? 0 : m_nNewAlarmID + 1;
  }
  TCalcDaemon* daemon = g_CalcDaemon;
  TDateTime dtDate = daemon ? daemon->ServerClock(false) : Now();
  if (AssetID().IsCripto()) {
    if (TRuvTimeZoneManager* zones = g_TimeZoneManager) dtDate = zones->ToExchangeTime(AssetID().nBolsa, dtDate);
  }
  AlarmResultRec alarm{.AssetID = AssetID(),
                       .nIndicatorID = MainID(),
                       .bIsBuyAlarm = m_bIsBuyAlarm,
                       .dAlarmValue = static_cast<double>(m_nAlarmValue),
                       .strPrice = m_strPrice,
                       .bSound = m_bSound,
                       .dtDate = dtDate,
                       .dPrice = 0,
                       .nTriggerId = nTrigger};
  // The copy is taken before the record is moved to the loader; it and the count are updated even
  // when there is no loader.
  m_LastAlarm = alarm;
  ++m_nAlarmCount;
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddNewAlarm(std::move(alarm));
}

std::string TTrevaneAlarmCalc::PriceText(double dPrice) {
  return FloatToStrF(dPrice, TFloatFormat::ffNumber, 18, m_PriceSGDB ? m_PriceSGDB->FloatDigits() : 2);
}

// The print the scan stopped at is examined again, since a print grows while its trades arrive. An empty list at
// set-up leaves the scan at -1: it starts at the first print.
void TTrevaneAlarmCalc::ScanNewPrints() {
  const std::vector<BoletadaRec>& prints = m_Boletada->lstValues();
  const auto nCount = static_cast<std::int32_t>(prints.size());
  if (m_nLastIndexBoletada >= nCount) return;
  if (m_satAlarmType != satBigPrint && m_Boletada->GetValidSize() == 0) return;
  // An empty list with the scan at -1 passes the index test above, and prints.back() at the end
  // needs at least one print.
  if (m_satAlarmType == satBigPrint && prints.empty()) return;
  double dIncrement = 0;
  if (m_satAlarmType == satSweepPrint) {
    TCalcAsset* asset = CalcAssetOf(AssetID());
    if (!asset || !asset->CalcData() || !m_PriceSGDB) return;
    dIncrement = m_PriceSGDB->PriceIncrement();
    // Over a tick of 0 no print can be measured in levels.
    if (dIncrement <= 0) return;
  }
  for (std::int32_t i = std::max(m_nLastIndexBoletada, 0); i < nCount; ++i) {
    const BoletadaRec& print = prints[static_cast<std::size_t>(i)];
    if (m_satAlarmType == satBigPrint && i == m_nLastIndexBoletada && print.nQtd == m_nLastBoletadaQtd) continue;
    if (print.nQtd < m_nQtdXParam) continue;
    if (m_satAlarmType == satPlayerPrint && print.nAgent != m_nPlayerID) continue;
    // Levels are the rounded distance in ticks plus one, since the first price counts too. From
    // 10.00 to 10.03 with a tick of 0.01 is 3 ticks, so 4 levels, which passes for a factor of 4
    // but not 5. Rounding absorbs floating-point error in the division.
    if (m_satAlarmType == satSweepPrint &&
        std::abs(std::llround((print.dPrice - print.sFirstPrice) / dIncrement)) + 1 < m_nFator) {
      continue;
    }
    m_bIsBuyAlarm = print.Trade == TTradeType::ttBuyer;
    m_nAlarmValue = print.nQtd;
    if (m_satAlarmType != satPlayerPrint) m_strPrice = PriceText(print.dPrice);
    // Only the first alarm of a print sounds. If print 7 raises at 500 and then grows to 650, it
    // raises again silently; still at 650, it raises nothing. The big-print rule passes the index
    // as trigger, so both alarms carry identifier 7.
    m_bSound = i != m_nLastSoundIndex;
    if (i != m_nLastSoundIndex || print.nQtd != m_nLastQtd) RaiseAlarm(m_satAlarmType == satBigPrint ? i : -1);
    m_nLastQtd = print.nQtd;
    m_nLastSoundIndex = i;
  }
  m_nLastIndexBoletada = nCount - 1;
  // Kept whether or not the print raised, so the next scan skips it unless its quantity has
  // changed.
  if (m_satAlarmType == satBigPrint) m_nLastBoletadaQtd = prints.back().nQtd;
}

void TTrevaneAlarmCalc::ReversalPrints() {
  if (!m_PriceSGDB || m_PriceSGDB->GetSize() == 0) return;
  const std::int32_t nSize = m_PriceSGDB->GetSize();
  // Here nQtdX counts closes, not quantity. With 3 and 100 bars, nBack is 4: bar 95 gives the
  // reference close and bars 96 to 99 are compared. A short series is cut to the bars it has.
  const auto nBack = static_cast<std::int32_t>(std::min<std::int64_t>(m_nQtdXParam + 1, nSize - 1));
  m_PriceSGDB->GoToIndex(nSize - 1 - nBack);
  double dPrev = m_PriceSGDB->Close();
  bool bUp = false;
  bool bDown = false;
  const std::int64_t x = m_nQtdXParam;
  for (std::int32_t i = nSize - nBack; i < nSize; ++i) {
    m_PriceSGDB->GoToIndex(i);
    const double dClose = m_PriceSGDB->Close();
    if (dClose > dPrev) {
      // The run is tested before this close is counted, which is why the window holds one move
      // more than nQtdX. From a count of 0 with nQtdX 2, three rising closes test 0, 1 and 2, and
      // only the third sets bUp. An equal close changes nothing.
      bUp = std::abs(m_nPrices) >= x;
      m_nPrices = m_nPrices < 0 ? 0 : m_nPrices + 1;
    } else if (dClose < dPrev) {
      bDown = std::abs(m_nPrices) >= x;
      m_nPrices = m_nPrices > 0 ? 0 : m_nPrices - 1;
    }
    dPrev = dClose;
  }
  const std::vector<BoletadaRec>& prints = m_Boletada->lstValues();
  const auto nCount = static_cast<std::int32_t>(prints.size());
  if (m_Boletada->GetValidSize() == 0 || m_nLastIndexBoletada >= nCount || (!bUp && !bDown)) return;
  for (std::int32_t i = std::max(m_nLastIndexBoletada, 0); i < nCount; ++i) {
    const BoletadaRec& print = prints[static_cast<std::size_t>(i)];
    const bool bBuy = print.Trade == TTradeType::ttBuyer;
    const bool bSell = print.Trade == TTradeType::ttSeller;
    // Only prints against the move count: a seller after rising closes or a buyer after falling
    // ones. The size limit is nLotez, as nQtdX is already used for the run.
    if (((bUp && bSell) || (bDown && bBuy)) && print.nQtd >= m_nLotesZParam) {
      m_nAlarmValue = print.nQtd;
      m_bIsBuyAlarm = bBuy;
      RaiseAlarm(-1);
    }
  }
  m_nLastIndexBoletada = nCount - 1;
}

}  // namespace velmar

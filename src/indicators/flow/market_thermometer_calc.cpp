/*
 * Nets what listed institutional and retail agents bought and sold in the day's trades and turns
 * it into one temperature, which goes to the data loader. LoadParams builds the agent dictionaries
 * and then requests the trade series, which are counted at once by a full walk in
 * CreateAgentsValues. Later notices enter through OnNewData, which starts a new walk, adds new
 * trades or corrects a single one. Each series has its own pause flag, resume index and reached
 * quote, and notices of added or changed trades are applied only while its walk is not paused. The
 * indicator line holds three figures instead of one value per bar.
 */
#include "indicators/flow/market_thermometer_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "indicators/flow/flow_trades.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/base_data_loader.h"
#include "loaders/calc_data_loader.h"
#include "logging/log.h"
#include "model/calendar/after_date_manager.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

// A full calculation yields after this long.
constexpr std::int64_t c_nSliceNs = 30'000'000;
// The institutional agents' position in the full-size contract counts this many times.
constexpr std::int64_t c_nFullWeight = 5;
// A temperature that moves less than this is steady, and is logged at most every c_nLogSeconds.
constexpr std::int32_t c_nSpike = 5;
constexpr std::int64_t c_nLogSeconds = 19;
// Starting point for the smallest magnitude in a batch, so high that the first temperature below
// it takes its place. c_dResetMin plays the same part for the minimum kept in the line between two
// logs.
constexpr double c_dNoMin = 9'999'999;
constexpr double c_dResetMin = 999'999;

std::string JoinCodes(const std::vector<std::int32_t>& codes) {
  std::string text;
  for (const std::int32_t nCode : codes) {
    if (!text.empty()) text += ", ";
    text += std::to_string(nCode);
  }
  return text;
}

// Keeps the list ascending and free of duplicates: adding 5 to 3, 8 gives 3, 5, 8, and adding 5
// again changes nothing. The binary searches of IsInstitutional and IsRetail depend on that order.
void InsertSorted(std::vector<std::int32_t>& codes, std::int32_t nCode) {
  const auto it = std::ranges::lower_bound(codes, nCode);
  if (it == codes.end() || *it != nCode) codes.insert(it, nCode);
}

// Null while there is no calculation daemon, so callers check the result before they use it.
TCalcDataLoader* AssetLoader() {
  TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? &daemon->AssetManager() : nullptr;
}

}  // namespace

TMarketThermometerCalc::TMarketThermometerCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itMarketThermometer, a_pdbData, std::move(lstParams), 1, 0, false) {
  SetRobotIndicator(true);
  AppendLogVelmar("TMarketThermometerCalc.Create: {}", IdentityText());
}

TMarketThermometerCalc::~TMarketThermometerCalc() {
  AppendLogVelmar("TMarketThermometerCalc.Destroy: {}", IdentityText());
  // The series hold this object as a listener, so it has to be taken off them before it is gone.
  ReleaseSeries();
}

std::string TMarketThermometerCalc::IdentityText() const { return fmt::format("{} ID={}", AssetID().ToString(), ID()); }

// Null for an agent that is not in the dictionary. LoadParams clears the dictionary, so the
// pointer must not be kept across a reload.
const AgentAssetRec* TMarketThermometerCalc::FullAgent(std::int32_t nAgent) const {
  const auto it = m_dicAgentsFull.find(nAgent);
  return it == m_dicAgentsFull.end() ? nullptr : &it->second;
}

const AgentAssetRec* TMarketThermometerCalc::MiniAgent(std::int32_t nAgent) const {
  const auto it = m_dicAgentsMini.find(nAgent);
  return it == m_dicAgentsMini.end() ? nullptr : &it->second;
}

bool TMarketThermometerCalc::IsInstitutional(std::int32_t nAgent) const {
  return std::ranges::binary_search(m_arInstitutionalAgents, nAgent);
}

bool TMarketThermometerCalc::IsRetail(std::int32_t nAgent) const {
  return std::ranges::binary_search(m_arRetailAgents, nAgent);
}

void TMarketThermometerCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // The lists are rebuilt from the parameters on each load; without clearing them, agents taken
  // out of the settings would go on counting.
  m_arRetailAgents.clear();
  m_arInstitutionalAgents.clear();
  for (const ParamRec& param : Params()) {
    if (param.Name == "MarketThermometerStartDate") {
      m_dtStart = param.AsDouble();
    } else if (param.Name == "MarketThermometerEndDate") {
      m_dtEnd = param.AsDouble();
    } else if (param.Name.starts_with("MarketThermometerRetailAgent")) {
      InsertSorted(m_arRetailAgents, static_cast<std::int32_t>(param.Value));
    } else if (param.Name.starts_with("MarketThermometerInstitutionalAgent")) {
      InsertSorted(m_arInstitutionalAgents, static_cast<std::int32_t>(param.Value));
    }
  }
  m_qidStartFull.dtDate = m_dtStart;
  m_qidStartMini.dtDate = m_dtStart;
  // One record per code and dictionary: an institutional code that is also listed as retail counts as institutional.
  const auto record = [](std::int32_t nCode) {
    return AgentAssetRec{.nAgentID = nCode, .strAgent = std::to_string(nCode)};
  };
  m_dicAgentsFull.clear();
  m_dicAgentsMini.clear();
  for (const std::int32_t nCode : m_arInstitutionalAgents) {
    m_dicAgentsFull.emplace(nCode, record(nCode));
    m_dicAgentsMini.emplace(nCode, record(nCode));
  }
  // Emplace leaves an existing record alone, which is what gives the institutional entry
  // precedence. Retail agents go into the mini dictionary only, since Temperature takes no retail
  // position from the full one.
  for (const std::int32_t nCode : m_arRetailAgents) m_dicAgentsMini.emplace(nCode, record(nCode));
  // Comes after the dictionaries are filled, because requesting a series also walks it at once,
  // and ApplyTo counts only agents that already have a record.
  RequestSeries();
  AppendLogVelmar("TMarketThermometerCalc.LoadParams: {} | Retail={} Institutional={}", IdentityText(),
                  JoinCodes(m_arRetailAgents), JoinCodes(m_arInstitutionalAgents));
}

void TMarketThermometerCalc::RequestSeries() {
  TCalcDataLoader* loader = AssetLoader();
  if (!loader) return;
  const TCalcAssetParams create{.bCreateAsset = true, .bCreateData = true};
  m_MiniAssetID = AssetID();
  TCalcAsset* mini = loader->GetAsset(m_MiniAssetID, create);
  // A series already held is not requested again when the parameters are loaded once more, so one
  // release matches one request.
  if (!m_IndicatorDataMini && mini && mini->IndicatorManager()) {
    m_IndicatorDataMini = mini->IndicatorManager()->RequestPriceSGDB(TSerieLevel::lvTrade, 1, 1, nullptr, false);
    // Its notifications come through the base series when that is the same one.
    if (m_IndicatorDataMini && m_IndicatorDataMini != m_pdbData) m_IndicatorDataMini->AddNotifiable(this, 0);
    if (m_IndicatorDataMini) CreateAgentsValues(m_IndicatorDataMini);
  }
  const std::string& strTicker = m_MiniAssetID.strTicker;
  const bool bWin = strTicker.starts_with("WIN");
  if (!m_IndicatorDataFull && (bWin || strTicker.starts_with("WDO"))) {
    m_FullAssetID = m_MiniAssetID;
    // Only the three-letter prefix changes and the rest of the ticker is kept: WINABC becomes
    // INDABC, and WDOABC becomes DOLABC.
    m_FullAssetID.strTicker = (bWin ? "IND" : "DOL") + strTicker.substr(3);
    TCalcAsset* full = loader->GetAsset(m_FullAssetID, create);
    if (full && full->IndicatorManager()) {
      m_IndicatorDataFull = full->IndicatorManager()->RequestPriceSGDB(TSerieLevel::lvTrade, 1, 1, nullptr, false);
      if (m_IndicatorDataFull) {
        m_IndicatorDataFull->AddNotifiable(this, 0);
        // While m_IndicatorDataFull was still null, the mini walk above also counted its trades in
        // the full dictionary. This walk starts by zeroing that dictionary, so those amounts do
        // not mix with the full-size contract's own.
        CreateAgentsValues(m_IndicatorDataFull);
      }
    }
  }
  if (mini) {
    TCalcDaemon* daemon = g_CalcDaemon;
    // An asset in replay runs on the daemon's clock for that replay, so the next session is looked
    // up from that time and not from the wall clock.
    const TDateTime dtNow = daemon ? daemon->ServerClock(mini->Replay()) : Now();
    m_dtNextSession = NextSessionOpen(dtNow);
  }
}

void TMarketThermometerCalc::ReleaseSeries() {
  TCalcDataLoader* loader = AssetLoader();
  const auto release = [&](TCustomCalcPriceSGDB*& Serie, const TAssetIdentifier& AssetID) {
    if (!Serie) return;
    // Listening ends before the series is handed back, so no notice from it can reach this object
    // afterwards. The pointer is cleared even when no asset manager is there to take the series
    // back.
    Serie->RemoveNotifiable(this, false);
    TCalcAsset* asset = loader ? loader->GetAsset(AssetID) : nullptr;
    if (asset && asset->IndicatorManager()) asset->IndicatorManager()->UnrequestPriceSGDB(Serie);
    Serie = nullptr;
  };
  release(m_IndicatorDataFull, m_FullAssetID);
  release(m_IndicatorDataMini, m_MiniAssetID);
}

TDateTime TMarketThermometerCalc::NextSessionOpen(TDateTime dtDate) const {
  TCalcDataLoader* loader = AssetLoader();
  TCalcAsset* mini = loader ? loader->GetAsset(m_MiniAssetID) : nullptr;
  // A result of 0 means that no session is known, and CreateAgentsValuesRT then leaves out the
  // restart at a new session.
  if (!mini) return 0;
  return mini->AfterDateManager().GetNextSession(mini->GetMarketSession(dtDate, true)).GetOpenTime();
}

TCustomCalcPriceSGDB* TMarketThermometerCalc::SerieOf(const TCustomCalcSGDB* Sender) const {
  if (!Sender) return nullptr;
  if (Sender == m_IndicatorDataFull) return m_IndicatorDataFull;
  // A base series that is not the shared trade series is heard as well; its notices carry its own indexes, and the
  // trades they stand for arrive through the trade series.
  if (Sender == m_IndicatorDataMini) return m_IndicatorDataMini;
  return nullptr;
}

// Notifications.

void TMarketThermometerCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                       std::int32_t) {
  if (const TCalcDaemon* daemon = g_CalcDaemon; daemon && daemon->Destroying()) return;
  TCustomCalcPriceSGDB* serie = SerieOf(Sender);
  if (!serie) return;
  // A start at index 0 means that the whole series may have changed, so it is counted anew,
  // whatever the action says.
  if (a_atType == TDataChangeAction::caFull || a_nStart == 0) {
    SetContinueCalc(false);
    CreateAgentsValues(serie);
    return;
  }
  // A paused walk goes on to the end of the series and meets the added trades there itself; adding
  // them here as well would count them twice.
  if (IsFull(serie) ? m_bContinueFull : m_bContinueMini) return;
  switch (a_atType) {
    case TDataChangeAction::caAdded: CreateAgentsValuesRT(serie, a_nStart); break;
    case TDataChangeAction::caEdited:
    case TDataChangeAction::caDeleted:
    case TDataChangeAction::caInserted: {
      // The earlier version can be read only while this notification is under way, so it is copied
      // here and passed on.
      const std::optional<IntraSignal> old = NotifiedOldTrade(*serie);
      SingleQuoteAgentUpdate(serie, a_nStart, old ? &*old : nullptr, a_atType);
      break;
    }
    case TDataChangeAction::caNothing:
      AppendLogError("TMarketThermometerCalc.OnNewData: {} | AddedType = atNothing - Start: {} Size: {}",
                     m_pdbData ? m_pdbData->GetDataSerieID().ToString() : std::string(), a_nStart,
                     m_pdbData ? m_pdbData->GetSize() : 0);
      break;
    default: break;
  }
}

void TMarketThermometerCalc::ContinueCreateIndicatorValues() {
  TCalcIndicatorData::ContinueCreateIndicatorValues();
  // Each paused series gets a slice of its own, and one that is still unfinished queues itself
  // again.
  if (m_bContinueMini && m_IndicatorDataMini) CreateAgentsValues(m_IndicatorDataMini);
  if (m_IndicatorDataFull && m_bContinueFull) CreateAgentsValues(m_IndicatorDataFull);
}

// Totals.

bool TMarketThermometerCalc::ApplyTo(TAgents& Agents, const IntraSignal& Trade, std::int64_t nSign) {
  bool bChanged = false;
  // The agents are copied out of the packed trade: a reference to one of its fields may be misaligned.
  if (const auto it = Agents.find(+Trade.nBuyAgent); it != Agents.end()) {
    // A sign of -1 takes back a trade counted before. An agent on both sides of a trade gets the
    // quantity in both totals, which leaves its net position unchanged.
    it->second.nBuyQtd += nSign * Trade.nQtd;
    bChanged = true;
  }
  if (const auto it = Agents.find(+Trade.nSellAgent); it != Agents.end()) {
    it->second.nSellQtd += nSign * Trade.nQtd;
    bChanged = true;
  }
  return bChanged;
}

bool TMarketThermometerCalc::ApplyTrade(const TCustomCalcPriceSGDB* Serie, const IntraSignal& Trade,
                                        std::int64_t nSign) {
  if (IsOffExchangeTradeType(Trade.TradeType)) return false;
  if (IsFull(Serie)) return ApplyTo(m_dicAgentsFull, Trade, nSign);
  bool bChanged = ApplyTo(m_dicAgentsMini, Trade, nSign);
  // Without a full-size contract each trade counts in both dictionaries.
  if (!m_IndicatorDataFull) bChanged = ApplyTo(m_dicAgentsFull, Trade, nSign) || bChanged;
  return bChanged;
}

std::int32_t TMarketThermometerCalc::Temperature(const std::string& strTicker) const {
  std::int64_t nInst = 0;
  std::int64_t nRetail = 0;
  for (const auto& [nCode, agent] : m_dicAgentsFull) {
    if (IsInstitutional(nCode)) nInst += (agent.nBuyQtd - agent.nSellQtd) * c_nFullWeight;
  }
  for (const auto& [nCode, agent] : m_dicAgentsMini) {
    // Institutional is tested first, so a code in both lists is never counted as retail.
    if (IsInstitutional(nCode)) {
      nInst += agent.nBuyQtd - agent.nSellQtd;
    } else if (IsRetail(nCode)) {
      nRetail += agent.nBuyQtd - agent.nSellQtd;
    }
  }
  const double dInst = static_cast<double>(nInst);
  const double dRetail = static_cast<double>(nRetail);
  double dFactor = 2;
  if (strTicker.starts_with("WIN") || strTicker.starts_with("IND")) {
    dFactor = 1;
  } else if (strTicker.starts_with("WSP")) {
    dFactor = 10;
  }
  // Institutional buying raises the temperature and retail buying lowers it. For a WIN ticker,
  // institutional nets of 1000 full and 2000 mini make 7000, and a retail net of -3000 gives 3.5 +
  // 3 = 6.5, cut to 6. Cutting goes towards zero, so -6.5 becomes -6.
  return static_cast<std::int32_t>(std::trunc(dInst * dFactor * 0.0005 - dRetail * dFactor * 0.001));
}

// Full calculation of one series.

void TMarketThermometerCalc::CreateAgentsValues(TCustomCalcPriceSGDB* Sender) {
  if (!Sender) return;
  const TStopwatch watch;
  const bool bFull = IsFull(Sender);
  // These references pick the state of the series at hand, so that the two walks can pause and
  // resume independently.
  bool& bContinue = bFull ? m_bContinueFull : m_bContinueMini;
  std::int32_t& nCalcToIndex = bFull ? m_nCalcToIndexFull : m_nCalcToIndexMini;
  TCustomCalcPriceSGDB& trades = *Sender;
  const TQuoteIdentifier qidToday{DateOf(Now()), 0};
  if (trades.GetSize() > 0) {
    if (bContinue) {
      // A resumed walk returns to the first trade not yet counted and keeps the totals gathered so
      // far; only a fresh walk zeroes them.
      trades.PriorAll();
      trades.NextN(nCalcToIndex);
      nCalcToIndex = 0;
    } else {
      AppendLogVelmar(bFull ? "TMarketThermometerCalc.CreateIndicatorValuesFull"
                            : "TMarketThermometerCalc.CreateIndicatorValuesMini");
      for (auto& [nCode, agent] : bFull ? m_dicAgentsFull : m_dicAgentsMini) agent.nBuyQtd = agent.nSellQtd = 0;
      // Without a full-size series the mini trades feed the full dictionary too, so it has to
      // start from zero along with the mini one.
      if (!bFull && !m_IndicatorDataFull) {
        for (auto& [nCode, agent] : m_dicAgentsFull) agent.nBuyQtd = agent.nSellQtd = 0;
      }
      trades.GoToQuoteID(qidToday);
      // The search may stop on a trade before today. If the cursor is still before today after
      // this step, there is nothing to count and the walk below is skipped.
      if (trades.GetQuoteID() < qidToday) trades.Next();
      AppendLogVelmar("TMarketThermometerCalc.CreateIndicatorValues PriceDataQuote={}", trades.GetQuoteID().ToString());
    }
    const std::int32_t nFirst = trades.CurrIndex();
    const std::int32_t nSize = trades.GetSize();
    if (!(trades.GetQuoteID() < qidToday)) {
      while (true) {
        // The time is checked between pages, never within one, so the saved index is exactly the
        // first trade that has not been applied.
        if (watch.ElapsedNanos() >= c_nSliceNs) {
          bContinue = true;
          nCalcToIndex = trades.CurrIndex();
          if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AddContinueSerie(ID(), AssetID(), 0, false);
          if (bFull) {
            AppendLogVelmar("TMarketThermometerCalc.CreateIndicatorValuesContinueFull Index={}", nCalcToIndex);
          } else {
            AppendLogVelmar("TMarketThermometerCalc.CreateIndicatorValuesContinueMini Index={}", nCalcToIndex);
          }
          SetContinueCalc(m_bContinueFull || m_bContinueMini);
          return;
        }
        std::int32_t nPos = 0;
        std::int32_t nCount = 0;
        const TByteSpan frame = trades.GetQuoteFrame(nPos, nCount);
        if (nCount <= 0 || nPos >= nCount) break;
        const std::size_t nItemSize = frame.size() / static_cast<std::size_t>(nCount);
        if (nItemSize < sizeof(IntraSignal)) break;
        // Taken before the loop moves nPos, as the cursor itself stays put until NextN advances it
        // by this many trades.
        const std::int32_t nTrades = nCount - nPos;
        for (; nPos < nCount; ++nPos) {
          IntraSignal trade;
          std::memcpy(&trade, frame.data() + static_cast<std::size_t>(nPos) * nItemSize, sizeof(IntraSignal));
          ApplyTrade(Sender, trade, 1);
        }
        if (nSize > nFirst) {
          // With a first index of 1000, a size of 5000 and the cursor at 2000 on a page of 1000
          // trades, this gives 2000 / 4000, or 50. A resumed slice measures from its own start, so
          // values that are not above the last report are held back, and 100 is left for the end.
          const auto nProgress = static_cast<std::int32_t>(std::lround(
              static_cast<double>(trades.CurrIndex() + nTrades - nFirst) / static_cast<double>(nSize - nFirst) * 100));
          if (nProgress > Progress() && nProgress < 100) NotificaProgress(nProgress);
        }
        // Fewer steps than asked for means that the series has ended.
        if (trades.NextN(nTrades) < nTrades) break;
      }
    }
  }
  // This walk is complete. The quote under the cursor is recorded as the point reached, below
  // which CreateAgentsValuesRT ignores trades.
  bContinue = false;
  (bFull ? m_qidStartFull : m_qidStartMini) = trades.GetSize() > 0 ? trades.GetQuoteID() : TQuoteIdentifier{};
  // The other series may still be paused, so its next slice is queued and the calculation stays
  // marked as unfinished.
  if (m_bContinueFull || m_bContinueMini) {
    if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AddContinueSerie(ID(), AssetID(), 0, false);
  }
  SetContinueCalc(m_bContinueFull || m_bContinueMini);
  NotificaProgress(100);
}

// Real-time update.

std::int32_t TMarketThermometerCalc::CreateAgentsValuesRT(TCustomCalcPriceSGDB* Sender, std::int32_t a_nStart) {
  std::vector<double>& line = Lines()[0];
  // Index 0 holds the latest temperature, 1 the one of largest magnitude and 2 the one of smallest
  // magnitude.
  if (line.size() < 3) line.resize(3, 0);
  const bool bFull = IsFull(Sender);
  if (!Sender || (bFull ? m_bContinueFull : m_bContinueMini)) return -1;
  TCustomCalcPriceSGDB& trades = *Sender;
  const std::int32_t nSize = trades.GetSize();
  if (a_nStart < 0 || a_nStart >= nSize) return -1;
  trades.SetCurrIndex(a_nStart);
  const TQuoteIdentifier qidStart = trades.GetQuoteID();
  const TQuoteIdentifier& qidReached = bFull ? m_qidStartFull : m_qidStartMini;
  // The first trade of the next session restarts the day's totals.
  if (!IsZeroQuote(qidReached) && m_dtNextSession != 0 && qidStart.dtDate >= m_dtNextSession) {
    // Both series restart together, whichever reaches the new session first. The next opening is
    // moved on before the walks, so that later trades of this session do not restart the totals
    // again. The trade at hand is not added here, as the walks read the series themselves.
    m_qidStartFull = m_qidStartMini = TQuoteIdentifier{m_dtNextSession, 0};
    m_dtNextSession = NextSessionOpen(qidStart.dtDate);
    AppendLogCalc("TMarketThermometerCalc.CreateAgentsValuesRT | calc reset day | AssetID={} NextSession={} Date={}",
                  m_MiniAssetID.strTicker, DateTimeToStr(m_dtNextSession), DateTimeToStr(qidStart.dtDate));
    if (m_IndicatorDataMini) OnNewData(m_IndicatorDataMini, 0, TDataChangeAction::caFull, 0);
    if (m_IndicatorDataFull) OnNewData(m_IndicatorDataFull, 0, TDataChangeAction::caFull, 0);
    return -1;
  }
  // Trades before the reached quote were either counted by the full walk or lie before its day.
  if (!IsZeroQuote(qidReached) && qidStart < qidReached) return -1;
  bool bChanged = false;
  std::int32_t nLast = 0;
  double dMax = 0;
  double dMin = c_dNoMin;
  const std::string strTicker = trades.AssetID().strTicker;
  for (std::int32_t i = a_nStart; i < nSize; ++i) {
    TByteSpan item;
    if (!trades.DataSerie() || !trades.DataSerie()->GetData(i, item) || item.size() < sizeof(IntraSignal)) continue;
    IntraSignal trade;
    std::memcpy(&trade, item.data(), sizeof(IntraSignal));
    // An off-exchange trade, or one between agents outside the dictionaries, leaves the
    // temperature as it was and needs no new one.
    if (!ApplyTrade(Sender, trade, 1)) continue;
    bChanged = true;
    nLast = Temperature(strTicker);
    const double t = nLast;
    // Extremes go by magnitude but keep their sign: temperatures 4, -9 and 2 give a maximum of -9
    // and a minimum of 2.
    if (std::abs(dMax) < std::abs(t)) dMax = t;
    if (std::abs(t) < std::abs(dMin)) dMin = t;
  }
  const bool bLoaded = (!m_IndicatorDataFull || m_IndicatorDataFull->GetLoadingProgress() == 100) &&
                       m_IndicatorDataMini && m_IndicatorDataMini->GetLoadingProgress() == 100;
  // Until the series are loaded the totals are kept up to date, but no temperature is sent or
  // stored.
  if (!bChanged || !bLoaded) return -1;
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->AddMarketThermometer(AssetID(), MainID(), static_cast<std::int32_t>(dMin), static_cast<std::int32_t>(dMax),
                                 nLast);
  }
  if (std::abs(line[1]) < std::abs(dMax)) line[1] = dMax;
  if (std::abs(line[2]) > std::abs(dMin)) line[2] = dMin;
  // From 40, a move to 43 is steady and one to 46 is a spike. Spikes are logged at once, steady
  // values only after the waiting time.
  if (std::abs(line[0] - nLast) < c_nSpike) {
    const TDateTime dtNow = Now();
    if (SecondsBetween(dtNow, m_dtLastTemperatureLog) > c_nLogSeconds) {
      m_dtLastTemperatureLog = dtNow;
      AppendLogVelmar("TMarketThermometerCalc.CreateIndicatorValuesRT: {} | Temperature={} Max={} Min={} Start={}",
                      IdentityText(), nLast, static_cast<std::int64_t>(line[1]), static_cast<std::int64_t>(line[2]),
                      a_nStart);
      // The extremes start afresh after each steady log, so the next one covers only the time
      // since. The minimum gets a high value that the next temperature can replace.
      line[1] = 0;
      line[2] = c_dResetMin;
    }
  } else {
    AppendLogVelmar("TMarketThermometerCalc.CreateIndicatorValuesRT: {} | Temperature Spike | Was={} Now={}",
                    IdentityText(), static_cast<std::int64_t>(line[0]), nLast);
  }
  line[0] = nLast;
  // Each path returns -1, and OnNewData does not use the result.
  return -1;
}

void TMarketThermometerCalc::SingleQuoteAgentUpdate(TCustomCalcPriceSGDB* Sender, std::int32_t a_nStart,
                                                    const IntraSignal* OldTrade, TDataChangeAction a_atType) {
  if (!Sender || a_nStart < 0 || a_nStart >= Sender->GetSize()) return;
  Sender->SetCurrIndex(a_nStart);
  TByteSpan item;
  IntraSignal trade;
  const bool bHasItem =
      Sender->DataSerie() && Sender->DataSerie()->GetData(a_nStart, item) && item.size() >= sizeof(IntraSignal);
  if (bHasItem) std::memcpy(&trade, item.data(), sizeof(IntraSignal));
  if (Sender->GetLevel() == TSerieLevel::lvTrade && bHasItem && IsOffExchangeTradeType(trade.TradeType)) {
    AppendLogVelmar("TMarketThermometerCalc.SingleQuoteAgentUpdate - Skip : TradeType=ttOffExchange");
    return;
  }
  if (bHasItem && IsOneOf(a_atType, TDataChangeAction::caEdited, TDataChangeAction::caInserted)) {
    ApplyTrade(Sender, trade, 1);
  }
  // An edit adds the new version and takes back the old one: a quantity changed from 10 to 7 adds
  // 7 and removes 10, a net of -3. An insertion only adds and a deletion only takes back.
  if (OldTrade && IsOneOf(a_atType, TDataChangeAction::caEdited, TDataChangeAction::caDeleted)) {
    ApplyTrade(Sender, *OldTrade, -1);
  }
  // No temperature is sent from here; the correction shows when the next added trade has one
  // computed from the totals.
  AppendLogVelmar("TMarketThermometerCalc.SingleQuoteAgentUpdate atAddedType={} start={}", ChangeActionToStr(a_atType),
                  a_nStart);
}

}  // namespace velmar

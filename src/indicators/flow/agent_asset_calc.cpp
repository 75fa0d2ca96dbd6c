/*
 * Builds a table of bought, sold and net quantities, volumes, averages and gross result per agent
 * from the trades of a series. A full pass walks the trades from a start quote or a window of
 * minutes and can pause and resume. Later notifications add new trades, take out those that leave
 * the window, or correct a single trade. Each path changes the same map and total, then refreshes
 * the derived figures and hands over the whole table. The start quote is shared state: the window
 * and the change of session move it forward, and later calls search from it.
 */
#include "indicators/flow/agent_asset_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "indicators/flow/flow_slices.h"
#include "indicators/flow/flow_trades.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/exchange_manager.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

// CachedRec sizes a vector by the agent code, so this bound also limits how large the two caches
// can grow.
constexpr std::int32_t c_nLargestCode = 10'000'000;  // above: agent 0 in the full walk
constexpr std::size_t c_nCacheSize = 10'000;

// Seconds and milliseconds cleared.
TDateTime WholeMinute(TDateTime dtDate) {
  // Rounding to whole milliseconds first keeps a binary day fraction just below a minute from
  // falling into the minute before. 10:15:42.300 leaves a remainder of 42,300 ms and becomes
  // 10:15:00.000.
  const std::int64_t nMillis = std::llround(dtDate * 86'400'000.0);
  return static_cast<double>(nMillis - nMillis % 60'000) / 86'400'000.0;
}

}  // namespace

TAgentAssetCalc::TAgentAssetCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    // The framework computes at once after the parameters when nothing is loading, and waits for the series
    // otherwise.
    : TCalcIndicatorData(nID, IndicatorType::itAgentAsset, a_pdbData, std::move(lstParams), 0, 0, false),
      m_pdbTrade(dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData)) {
  // Stays null when the base is no price series or its parent is no TCalcAsset; the methods that
  // use the asset test for that.
  if (m_pdbTrade && m_pdbTrade->Data()) m_Asset = dynamic_cast<TCalcAsset*>(&m_pdbTrade->Data()->ParentAsset());
  // Taken now because the destructor logs it at a time when the series can no longer be asked.
  m_strDestroyText = SerieText();
}

// The base series went back to its manager before this runs.
TAgentAssetCalc::~TAgentAssetCalc() {
  AppendLogVelmar("TAgentAssetCalc.Destroy: {} | ID={}", m_strDestroyText, ID());
  ClearAgents();
}

std::string TAgentAssetCalc::SerieText() { return m_pdbTrade ? m_pdbTrade->GetDataSerieID().ToString() : ""; }

void TAgentAssetCalc::ClearAgents() { m_dicAgents.clear(); }

// Parameters.

TDateTime TAgentAssetCalc::SessionAfter(TDateTime dtDate) {
  // 0 stands for no known session; the real-time update then leaves the start quote where it is.
  if (!m_Asset || !m_pdbTrade || !m_pdbTrade->Data()) return 0;
  const TMarketSession session = m_Asset->GetMarketSession(dtDate, true);
  return m_pdbTrade->Data()->SessionManager().GetNextSession(session).GetOpenTime();
}

// Absent parameters keep their former values. The start quote has to be read before the session
// check and the request for trades, which both use it.
void TAgentAssetCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("AgentAssetStartDate")) m_qidStart.dtDate = p->AsDouble();
  if (const ParamRec* p = FindParam("AgentAssetEndDate")) m_qidEnd.dtDate = p->AsDouble();
  if (const ParamRec* p = FindParam("AgentAssetStartQuoteNumber")) {
    m_qidStart.nQuoteNumber = static_cast<std::uint32_t>(p->Value);
  }
  if (const ParamRec* p = FindParam("AgentAssetEndQuoteNumber")) {
    m_qidEnd.nQuoteNumber = static_cast<std::uint32_t>(p->Value);
  }
  if (const ParamRec* p = FindParam("AgentAssetMinutesInterval")) m_nMinutesInterval = p->AsInteger();
  if (const ParamRec* p = FindParam("AgentAssetPeriodType")) {
    m_ptPeriodType = static_cast<TTradesPeriodType>(static_cast<std::uint8_t>(p->Value));
  }
  if (m_ptPeriodType == TTradesPeriodType::ptToday) {
    const TExchangeManager* exchanges = g_ExchangeManager;
    const bool bReplay = exchanges && exchanges->IsReplay(AssetID());
    const TCalcDaemon* daemon = g_CalcDaemon;
    // Only the date part counts, taken from the server's clock when there is a daemon and from the
    // local one otherwise.
    const TDateTime dtToday = std::floor(daemon ? daemon->ServerClock(bReplay) : Now());
    m_dtNextSession = SessionAfter(dtToday);
    // A next session that does not lie after the start would make the real-time update reset at
    // once, so it is switched off with 0.
    if (!(TQuoteIdentifier{m_dtNextSession, 0} > m_qidStart)) {
      m_dtNextSession = 0;
      AppendLogError("TAgentAssetCalc.LoadParams  | wrong session | {} {}", DateTimeToStr(m_dtNextSession),
                     DateTimeToStr(m_qidStart.dtDate));
    }
  }
  AppendLogPerformance(
      fmt::format("TAgentAssetCalc.LoadParams AssetID={} StartDate={} EndDate={} PeriodType={} "
                  "NextSession={}",
                  AssetID().ToString(), DateTimeToStr(m_qidStart.dtDate), DateTimeToStr(m_qidEnd.dtDate),
                  static_cast<int>(m_ptPeriodType), DateTimeToStr(m_dtNextSession)),
      PerformanceLogType::pltCalc, 0);
  if (m_pdbTrade) m_pdbTrade->RequestSerieValues(m_qidStart, {}, "TAgentAssetCalc", 0);
  AppendLogVelmar("TAgentAssetCalc.Create {} Interval={} StartDate={} | ID={}", SerieText(), m_nMinutesInterval,
                  DateTimeToStr(m_qidStart.dtDate), ID());
}

// Notifications.

void TAgentAssetCalc::OnNewData(TCustomCalcSGDB*, std::int32_t a_nStart, TDataChangeAction a_atType, std::int32_t) {
  // A full change overrides a paused pass: clearing the continue flag makes the calculation below
  // empty the table instead of resuming.
  if (a_nStart == 0 || a_atType == TDataChangeAction::caFull) {
    m_atAddedType = TDataChangeAction::caFull;
    m_bDownloading = false;
    SetContinueCalc(false);
    CreateIndicatorValues();
    return;
  }
  // While a full pass is paused its table is incomplete, so other changes are not applied to it.
  // Trades added meanwhile are reached on resuming, because the pass reads the series size anew.
  if (ContinueCalc()) return;
  m_atAddedType = a_atType;
  switch (a_atType) {
    case TDataChangeAction::caAdded: CreateIndicatorValuesRT(a_nStart); break;
    case TDataChangeAction::caEdited:
    case TDataChangeAction::caDeleted:
    case TDataChangeAction::caInserted:
      // Correcting the sums needs the trade as it was before the change. Without it, an edit or a
      // deletion has nothing to take out.
      if (const std::optional<IntraSignal> old = m_pdbTrade ? NotifiedOldTrade(*m_pdbTrade) : std::nullopt) {
        SingleQuoteIndicatorUpdate(a_nStart, a_atType, &*old);
      } else {
        SingleQuoteIndicatorUpdate(a_nStart, a_atType, nullptr);
      }
      break;
    case TDataChangeAction::caNothing:
      AppendLogError("TAgentAssetCalc.OnNewData: {} | AddedType = atNothing - Start: {} Size: {}", SerieText(),
                     a_nStart, m_pdbTrade ? m_pdbTrade->GetSize() : 0);
      break;
    default: break;
  }
}

void TAgentAssetCalc::OnNewProgress(std::int32_t) {
  if (!m_pdbTrade) return;
  const std::int32_t nLoading = m_pdbTrade->GetLoadingProgress();
  if (nLoading > 0 && nLoading < 100 && m_bDownloading) NotificaProgress(Progress());
}

void TAgentAssetCalc::FullProgress() {
  if (m_atAddedType == TDataChangeAction::caFull && Progress() < 100) NotificaProgress(100);
}

void TAgentAssetCalc::ContinueCreateIndicatorValues() {
  TCalcIndicatorData::ContinueCreateIndicatorValues();
  // With the continue flag still set, this resumes at the stored index and keeps the records
  // gathered so far.
  CreateIndicatorValues();
}

void TAgentAssetCalc::IndicatorReleaseMemory() {
  TCalcIndicatorData::IndicatorReleaseMemory();
  if (m_pdbTrade) m_pdbTrade->ReleaseMemory();
}

// Records.

AgentAssetRec& TAgentAssetCalc::AgentRec(std::int32_t nCode) {
  // Creates the record on first use. The map does not move its elements on insertion, so a buyer's
  // reference survives the creation of the seller's record, and the pointers in the caches stay
  // valid until the map is cleared.
  auto [it, bNew] = m_dicAgents.try_emplace(nCode);
  if (bNew) {
    it->second.nAgentID = nCode;
    it->second.strAgent = std::to_string(nCode);
  }
  return it->second;
}

AgentAssetRec& TAgentAssetCalc::CachedRec(std::vector<AgentAssetRec*>& Cache, std::int32_t nCode) {
  // A negative code cannot index the vector and goes to the map each time.
  if (nCode < 0) return AgentRec(nCode);
  const auto i = static_cast<std::size_t>(nCode);
  if (i >= Cache.size()) Cache.resize(i + 1, nullptr);
  if (!Cache[i]) Cache[i] = &AgentRec(nCode);
  return *Cache[i];
}

void TAgentAssetCalc::AddTradeToAgentsList(AgentAssetRec& Buyer, AgentAssetRec& Seller, bool bContinued, std::int64_t q,
                                           double v, TTradeType type) {
  // A trade of 100 raises nQtd by 100 on both sides, nBuyQtd for the buyer and nSellQtd for the
  // seller. If one agent is on both sides, both references name the same record: its nQtd grows by
  // 200 and its net stays the same.
  Buyer.nQtd += q;
  Buyer.nBuyQtd += q;
  Buyer.curBuyVol += v;
  Buyer.curVol += v;
  Seller.nQtd += q;
  Seller.curVol += v;
  Seller.nSellQtd += q;
  Seller.curSellVol += v;
  // The trade type names the aggressor, and the other side is booked as passive. bContinued
  // reaches only the aggressor's nActBuyQtd or nActSellQtd.
  if (type == TTradeType::ttBuyer) {
    Buyer.nAgrBuyQtd += q;
    Buyer.curAgrBuyVol += v;
    Seller.nPasSellQtd += q;
    Seller.curPasSellVol += v;
    if (bContinued) Buyer.nActBuyQtd += q;
  } else if (type == TTradeType::ttSeller) {
    Buyer.nPasBuyQtd += q;
    Buyer.curPasBuyVol += v;
    Seller.nAgrSellQtd += q;
    Seller.curAgrSellVol += v;
    if (bContinued) Seller.nActSellQtd += q;
  } else if (type == TTradeType::ttAuction) {
    // A signed balance of auction quantity, not a count of trades: 100 traded gives the buyer +100
    // and the seller -100.
    Buyer.nAuctionTrades += q;
    Seller.nAuctionTrades -= q;
  }
  for (AgentAssetRec* agent : {&Buyer, &Seller}) {
    // The old net must be saved before the new one overwrites it. The net is derived from the two
    // totals each time instead of being adjusted.
    agent->nPreviousSaldoQtd = agent->nSaldoQtd;
    agent->nSaldoQtd = agent->nBuyQtd - agent->nSellQtd;
  }
}

std::int64_t TAgentAssetCalc::RemoveTradeFromAgentsList(AgentAssetRec& Buyer, AgentAssetRec& Seller, bool bContinued,
                                                        std::int64_t q, double v, TTradeType type) {
  // Mirrors the addition field by field, so a field added to one has to be added to the other. A
  // record whose quantities return to zero stays in the map.
  Buyer.nQtd -= q;
  Buyer.nBuyQtd -= q;
  Buyer.curBuyVol -= v;
  Buyer.curVol -= v;
  Seller.nQtd -= q;
  Seller.curVol -= v;
  Seller.nSellQtd -= q;
  Seller.curSellVol -= v;
  if (type == TTradeType::ttBuyer) {
    Buyer.nAgrBuyQtd -= q;
    Buyer.curAgrBuyVol -= v;
    Seller.nPasSellQtd -= q;
    Seller.curPasSellVol -= v;
    if (bContinued) Buyer.nActBuyQtd -= q;
  } else if (type == TTradeType::ttSeller) {
    Buyer.nPasBuyQtd -= q;
    Buyer.curPasBuyVol -= v;
    Seller.nAgrSellQtd -= q;
    Seller.curAgrSellVol -= v;
    if (bContinued) Seller.nActSellQtd -= q;
  } else if (type == TTradeType::ttAuction) {
    Buyer.nAuctionTrades -= q;
    Seller.nAuctionTrades += q;
  }
  for (AgentAssetRec* agent : {&Buyer, &Seller}) {
    // The previous net is the one just before the removal, not the one from before the trade was
    // added.
    agent->nPreviousSaldoQtd = agent->nSaldoQtd;
    agent->nSaldoQtd = agent->nBuyQtd - agent->nSellQtd;
  }
  return Seller.nSaldoQtd;
}

void TAgentAssetCalc::CalcAverages(AgentAssetRec& a) {
  // An agent that is net short in both quantity and volume gets its average selling price, others
  // their average buying price. Bought 100 for 1000 and sold 300 for 3600: net -200 and -2600, so
  // 3600 / 300 = 12. The two averages below are then -2600 / -200 = 13 and 4600 / 400 = 11.5.
  if (a.nSaldoQtd < 0 && a.curBuyVol - a.curSellVol < 0 && a.nSellQtd != 0) {
    a.curAverageDefault = a.curSellVol / static_cast<double>(a.nSellQtd);
  } else {
    a.curAverageDefault = a.nBuyQtd == 0 ? 0 : a.curBuyVol / static_cast<double>(a.nBuyQtd);
  }
  a.curAverageVolQtd = a.nSaldoQtd == 0 ? 0 : (a.curBuyVol - a.curSellVol) / static_cast<double>(a.nSaldoQtd);
  a.curAverageVWAP = a.nQtd == 0 ? 0 : a.curVol / static_cast<double>(a.nQtd);
}

void TAgentAssetCalc::CalcGrossResult(AgentAssetRec& a, double P, double m) {
  // A multiplier of 0 would divide by zero below.
  if (m == 0) m = 1;
  const double B = a.nBuyQtd == 0 ? 0 : a.curBuyVol / static_cast<double>(a.nBuyQtd) / m;
  const double S = a.nSellQtd == 0 ? 0 : a.curSellVol / static_cast<double>(a.nSellQtd) / m;
  const auto N = static_cast<double>(a.nBuyQtd > a.nSellQtd ? a.nBuyQtd - a.nSellQtd : a.nSellQtd - a.nBuyQtd);
  // The closed quantity earns the difference of the averages, and the open rest is valued at P.
  // Bought 300 at 10 and sold 100 at 12 with P = 11 and m = 1: 2 * 100 + 1 * 200 = 400. With equal
  // quantities N is 0 and only the closed part remains.
  const double R = a.nBuyQtd > a.nSellQtd ? (S - B) * static_cast<double>(a.nSellQtd) + (P - B) * N
                                          : (S - B) * static_cast<double>(a.nBuyQtd) + (S - P) * N;
  a.curLPBruto = m * R;
}

void TAgentAssetCalc::UpdateResults(std::int32_t nStopIndex) {
  double dPrice = 0;
  // Without an end quote the open positions are valued at the asset's current close, otherwise at
  // the trade where the walk stopped.
  if (IsZeroQuote(m_qidEnd)) {
    if (m_Asset) dPrice = m_Asset->Quote().Close();
  } else if (m_pdbTrade && m_pdbTrade->GetSize() > 0) {
    // A walk that reaches the end of the series passes its size as the index, one past the last
    // trade, hence the clamp. The call also moves the cursor of the series.
    m_pdbTrade->SetCurrIndex(std::clamp(nStopIndex, 0, m_pdbTrade->GetSize() - 1));
    dPrice = m_pdbTrade->Close();
  }
  const double dMultiplier = m_Asset ? m_Asset->ContractMultiplier() : 1;
  // Runs over the whole map, as a new price changes the result of agents that took no part in the
  // latest trades.
  for (auto& [nCode, agent] : m_dicAgents) {
    CalcAverages(agent);
    CalcGrossResult(agent, dPrice, dMultiplier);
  }
}

// Trades.

double TAgentAssetCalc::Volume(const IntraSignal& Trade) const {
  return m_Asset ? m_Asset->NormalizeVolume(Trade.sVol) : Trade.sVol;
}

void TAgentAssetCalc::AddTrade(const IntraSignal& Trade, bool bContinued) {
  // The total counts a trade's quantity once, although it enters the records of two agents.
  m_nQuantidadeTotal += Trade.nQtd;
  AgentAssetRec& buyer = AgentRec(Trade.nBuyAgent);
  AgentAssetRec& seller = AgentRec(Trade.nSellAgent);
  AddTradeToAgentsList(buyer, seller, bContinued, Trade.nQtd, Volume(Trade), Trade.TradeType);
}

void TAgentAssetCalc::RemoveTrade(const IntraSignal& Trade, bool bContinued) {
  m_nQuantidadeTotal -= Trade.nQtd;
  AgentAssetRec& buyer = AgentRec(Trade.nBuyAgent);
  AgentAssetRec& seller = AgentRec(Trade.nSellAgent);
  RemoveTradeFromAgentsList(buyer, seller, bContinued, Trade.nQtd, Volume(Trade), Trade.TradeType);
}

// Full calculation.

void TAgentAssetCalc::CreateIndicatorValues() {
  // A resumed pass must keep the table and the total, which already hold the trades before the
  // stored index.
  if (!ContinueCalc()) {
    ClearAgents();
    m_nQuantidadeTotal = 0;
  }
  const std::int32_t nSize = m_pdbTrade ? m_pdbTrade->GetSize() : 0;
  if (nSize > 0) {
    const bool bWindow = m_nMinutesInterval >= 1;
    std::int32_t i = 0;
    if (ContinueCalc()) {
      i = CalcToIndex();
      SetCalcToIndex(0);
    } else if (!bWindow) {
      i = IndexOfQuote(m_pdbTrade, m_qidStart);
      m_nStartIndex = i;
    } else {
      const std::optional<IntraSignal> last = TradeAt(m_pdbTrade, nSize - 1);
      // The window starts a number of whole minutes before the minute of the last trade: 15:42:37
      // with an interval of 5 gives 15:37:00. It becomes the start quote, from which the real-time
      // update later looks for trades to drop.
      const TDateTime W = IncMinute(WholeMinute(last ? last->dtDate : 0), -m_nMinutesInterval);
      i = IndexOfDate(m_pdbTrade, W);
      m_qidStart = {W, 0};
      m_nStartIndex = i;
    }
    TAggressorRun preceding;
    // Taken from the trade before the first one counted, even if that lies before the start or was
    // counted before a pause, so that a run of aggression is not cut there.
    if (const std::optional<IntraSignal> before = TradeAt(m_pdbTrade, i - 1)) preceding = TAggressorRun::Of(*before);
    // Valid for this call only: a resumed pass begins with empty caches and fills them from the
    // map again.
    std::vector<AgentAssetRec*> lstBuyers(c_nCacheSize, nullptr);
    std::vector<AgentAssetRec*> lstSellers(c_nCacheSize, nullptr);
    const bool bEnd = m_qidEnd.dtDate > 0;
    const bool bStopAtEnd = !bWindow && !IsZeroQuote(m_qidEnd);
    TFlowSlice slice;
    const auto onTrade = [&](const IntraSignal& trade) {
      // The end quote itself still counts; the first trade beyond it ends the walk.
      if ((bEnd || bStopAtEnd) && trade.QuoteID() > m_qidEnd) return false;
      m_nQuantidadeTotal += trade.nQtd;
      const std::int32_t nBuyer = trade.nBuyAgent > c_nLargestCode ? 0 : trade.nBuyAgent;
      const std::int32_t nSeller = trade.nSellAgent > c_nLargestCode ? 0 : trade.nSellAgent;
      AgentAssetRec& buyer = CachedRec(lstBuyers, nBuyer);
      AgentAssetRec& seller = CachedRec(lstSellers, nSeller);
      // The run is asked before the next line replaces it with this trade.
      AddTradeToAgentsList(buyer, seller, preceding.ContinuedBy(trade), trade.nQtd, Volume(trade), trade.TradeType);
      preceding = TAggressorRun::Of(trade);
      return true;
    };
    const auto onPage = [&] {
      if (nSize > m_nStartIndex) {
        // Measured from the start index rather than from bar 0: start 200, size 1000 and i = 600
        // give 50. Lower or equal figures are not reported.
        const auto nProgress = static_cast<std::int32_t>(
            std::lround(static_cast<double>(i - m_nStartIndex) / static_cast<double>(nSize - m_nStartIndex) * 100));
        if (nProgress > Progress()) NotificaProgress(nProgress);
      }
    };
    // A pause leaves before the results and the notification, so listeners are not handed a
    // half-filled table.
    if (WalkTradePages(*m_pdbTrade, i, slice, onTrade, onPage) == TTradeWalk::twSpent) return ContinueAt(i);
    UpdateResults(i);
  }
  SetContinueCalc(false);
  // Also reached with an empty series, which hands over an empty table.
  NotificaProgress(100);
  NotificaNewDataFull();
}

// Real-time update.

std::int32_t TAgentAssetCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  // The result is -1 on every path; the changes go out through NotificaNewDataFull instead.
  if (ContinueCalc() || !m_pdbTrade) return -1;
  const std::int32_t nSize = m_pdbTrade->GetSize();
  std::int32_t i = std::max(nStart, 0);
  const std::optional<IntraSignal> atStart = TradeAt(m_pdbTrade, i);
  if (!atStart) return -1;
  TAggressorRun preceding =
      TAggressorRun::Of(nStart >= 1 ? TradeAt(m_pdbTrade, nStart - 1).value_or(*atStart) : *atStart);
  bool bChanged = false;
  const bool bWindow = m_nMinutesInterval > 0;
  if (m_ptPeriodType == TTradesPeriodType::ptToday && m_dtNextSession != 0 && !IsZeroQuote(m_qidStart) &&
      CompareDateTimeMS(atStart->dtDate, m_dtNextSession) >= 0) {
    // The first trade at or after the next opening starts a new day. The start quote must move
    // before the full notification, because that pass finds its first trade by it. bChanged stays
    // false here since the pass has done its own hand-over.
    m_qidStart = {m_dtNextSession, 0};
    m_dtNextSession = SessionAfter(atStart->dtDate);
    if (!(TQuoteIdentifier{m_dtNextSession, 0} > m_qidStart)) m_dtNextSession = 0;
    AppendLogCalc("TAgentAssetCalc.CreateIndicatorValuesRT | calc reset day | AssetID={} NextSession={} Date={}",
                  AssetID().strTicker, DateTimeToStr(m_dtNextSession), DateTimeToStr(atStart->dtDate));
    OnNewData(nullptr, 0, TDataChangeAction::caFull, 0);
  } else if (IsZeroQuote(m_qidStart) || !(atStart->QuoteID() < m_qidStart)) {
    const bool bStopAtEnd = !bWindow && !IsZeroQuote(m_qidEnd);
    for (; i < nSize; ++i) {
      const std::optional<IntraSignal> trade = TradeAt(m_pdbTrade, i);
      if (!trade || (bStopAtEnd && trade->QuoteID() > m_qidEnd)) break;
      // As in the full pass, the continuation is judged against the trade just before and only
      // then is the run moved on.
      AddTrade(*trade, preceding.ContinuedBy(*trade));
      preceding = TAggressorRun::Of(*trade);
      bChanged = true;
    }
  }
  if (bWindow) {
    const std::optional<IntraSignal> last = TradeAt(m_pdbTrade, nSize - 1);
    // New trades have been added by now, so the window is measured from the newest one. If a trade
    // at 15:43:05 arrives with an interval of 5, the trades before 15:38:00 leave.
    const TDateTime W = IncMinute(WholeMinute(last ? last->dtDate : 0), -m_nMinutesInterval);
    std::int32_t k = IndexOfQuote(m_pdbTrade, m_qidStart);
    for (std::optional<IntraSignal> trade = TradeAt(m_pdbTrade, k); trade && CompareDateTimeMS(trade->dtDate, W) < 0;
         trade = TradeAt(m_pdbTrade, ++k)) {
      const std::optional<IntraSignal> before = TradeAt(m_pdbTrade, k - 1);
      // Whether the trade continued a run is worked out again from its neighbour in the series,
      // since it is not stored with the trade.
      RemoveTrade(*trade, before && TAggressorRun::Of(*before).ContinuedBy(*trade));
      bChanged = true;
    }
    // Advances to the first trade kept, so that the next call begins there and does not subtract
    // the same trades twice.
    if (const std::optional<IntraSignal> at = TradeAt(m_pdbTrade, k)) m_qidStart = at->QuoteID();
  }
  if (bChanged) {
    UpdateResults(i);
    NotificaNewDataFull();
  }
  return -1;
}

// Single-trade changes.

bool TAgentAssetCalc::CountsInUpdate(const IntraSignal& Trade, TDateTime dtWindow) const {
  if (!IsZeroQuote(m_qidEnd) && !(Trade.QuoteID() < m_qidEnd)) return false;
  // In window mode the time alone decides and the start quote is not consulted.
  if (m_nMinutesInterval > 0) return CompareDateTimeMS(Trade.dtDate, dtWindow) >= 0;
  return !(Trade.QuoteID() < m_qidStart);
}

// An edit is booked as the new trade added and the old one removed: from 100 to 150 the total goes
// up by 150 and down by 100. An insertion does only the first half, a deletion only the second.
void TAgentAssetCalc::SingleQuoteIndicatorUpdate(std::int32_t nIndex, TDataChangeAction a_atKind,
                                                 const IntraSignal* OldTrade) {
  if (!m_pdbTrade || m_pdbTrade->GetSize() == 0) return;
  const std::optional<IntraSignal> last = TradeAt(m_pdbTrade, m_pdbTrade->GetSize() - 1);
  // Seconds kept here, unlike the walks.
  const TDateTime dtWindow = IncMinute(RecodeMilliSecond(last ? last->dtDate : 0, 0), -m_nMinutesInterval);
  // After a deletion this is whatever trade now stands at nIndex, not the deleted one, and it is
  // empty if the last trade went.
  const std::optional<IntraSignal> current = TradeAt(m_pdbTrade, nIndex);
  bool bCounted = false;
  if ((a_atKind == TDataChangeAction::caEdited || a_atKind == TDataChangeAction::caInserted) && current &&
      CountsInUpdate(*current, dtWindow)) {
    AddTrade(*current, false);
    bCounted = true;
  }
  if ((a_atKind == TDataChangeAction::caEdited || a_atKind == TDataChangeAction::caDeleted) && OldTrade &&
      CountsInUpdate(*OldTrade, dtWindow)) {
    const std::optional<IntraSignal> before = TradeAt(m_pdbTrade, nIndex - 1);
    RemoveTrade(*OldTrade, current && before && TAggressorRun::Of(*before).ContinuedBy(*current));
    bCounted = true;
    if (a_atKind == TDataChangeAction::caDeleted) {
      AppendLogVelmar(
          "TAgentAssetCalc.SingleQuoteIndicatorUpdate: {} | ID={} | Deleted | Trade={} Qtd={} Vol={} "
          "TradeType={}",
          SerieText(), ID(), OldTrade->QuoteID().ToString(), static_cast<std::int64_t>(OldTrade->nQtd),
          FloatToStr(OldTrade->sVol), TradeTypeToStr(OldTrade->TradeType));
    }
    // When the trade at the window's start is deleted, its identifier no longer names a trade, so
    // the start moves to the one the search now finds.
    if (m_nMinutesInterval > 0 && OldTrade->QuoteID() == m_qidStart) {
      if (const std::optional<IntraSignal> at = TradeAt(m_pdbTrade, IndexOfQuote(m_pdbTrade, m_qidStart)))
        m_qidStart = at->QuoteID();
    }
  }
  // A change outside the counted range leaves the table as it was, so nothing is recalculated or
  // sent.
  if (!bCounted) return;
  UpdateResults(m_pdbTrade->GetSize() - 1);
  if (current) {
    AppendLogVelmar("TAgentAssetCalc.SingleQuoteIndicatorUpdate: {} | ID={} | {} | Trade={} Qtd={} Vol={} TradeType={}",
                    SerieText(), ID(), ChangeActionToStr(a_atKind), current->QuoteID().ToString(),
                    static_cast<std::int64_t>(current->nQtd), FloatToStr(current->sVol),
                    TradeTypeToStr(current->TradeType));
  }
  NotificaNewDataFull();
}

// Hand-over.

void TAgentAssetCalc::NotificaNewDataFull() {
  // Logs only the first table that has agents; an empty one leaves the flag set for later.
  if (m_bShouldLogFull && !m_dicAgents.empty()) {
    m_bShouldLogFull = false;
    AppendLogVelmar("TAgentAssetCalc.NotificaNewDataFull {} Itens={} QtdTotal={} Asset={} MainID={}", SerieText(),
                    m_dicAgents.size(), m_nQuantidadeTotal, AssetID().strTicker, MainID());
  }
  NotificaNewData(0, 0, TDataChangeAction::caFull, 0);
  // Listeners have been told by now; only the copy of the table for the loader depends on a main
  // identifier.
  if (HasNoMain()) return;
  std::vector<AgentAssetRec> lstAgents;
  lstAgents.reserve(m_dicAgents.size());
  // Copies of the records, in ascending order of agent code, so the list handed over does not
  // change with later trades.
  for (const auto& [nCode, agent] : m_dicAgents) lstAgents.push_back(agent);
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->AddAgentAssetFullSafe(AssetID(), MainID(), m_nQuantidadeTotal, std::move(lstAgents));
  }
}

// Self-test: the table of a full pass against the one that a real-time pass over the same trades builds.
bool TAgentAssetCalc::CompareCalcHistRT() {
  CreateIndicatorValues();
  // A paused pass has only part of the trades and cannot serve as the reference.
  if (ContinueCalc()) {
    AppendLogTest(
        "TCalcIndicatorData.CompareCalcHistRT: Test FAILED - Failed to calculate either HIST Series or RT "
        "Series of AgentAsset");
    return false;
  }
  const std::map<std::int32_t, AgentAssetRec> hist = m_dicAgents;
  const std::int64_t nHistTotal = m_nQuantidadeTotal;
  // The real-time pass may move the start quote, in window mode or at a change of session, so it
  // is saved along with the table and the total.
  const TQuoteIdentifier qidStart = m_qidStart;
  ClearAgents();
  m_nQuantidadeTotal = 0;
  // Starts at the index the full pass began with, on an emptied table, so that both count from the
  // same trade.
  CreateIndicatorValuesRT(m_nStartIndex);
  const std::map<std::int32_t, AgentAssetRec> rt = m_dicAgents;
  // Restored before comparing: whatever the outcome, the calculator keeps the table of the full
  // pass.
  m_dicAgents = hist;
  m_nQuantidadeTotal = nHistTotal;
  m_qidStart = qidStart;
  std::string strError;
  if (hist.size() != rt.size()) {
    strError = fmt::format("Number of Agents differ for AgentAsset -  Hist= {} / RT= {}", hist.size(), rt.size());
  } else {
    // Sums of doubles get an absolute tolerance, while quantities and codes must match exactly.
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.000005; };
    // The sizes are equal here, so one end test serves both iterators. The maps are walked in key
    // order; an agent present in only one of them shows up as a difference in nAgentID.
    for (auto h = hist.begin(), r = rt.begin(); h != hist.end(); ++h, ++r) {
      const AgentAssetRec& a = h->second;
      const AgentAssetRec& b = r->second;
      const bool bSame = a.strAgent == b.strAgent && a.nAgentID == b.nAgentID && a.nSaldoQtd == b.nSaldoQtd &&
                         a.nPreviousSaldoQtd == b.nPreviousSaldoQtd && a.nAgrBuyQtd == b.nAgrBuyQtd &&
                         a.nAgrSellQtd == b.nAgrSellQtd && a.nPasSellQtd == b.nPasSellQtd &&
                         a.nPasBuyQtd == b.nPasBuyQtd && a.nQtd == b.nQtd && a.nSellQtd == b.nSellQtd &&
                         a.nBuyQtd == b.nBuyQtd && near(a.curVol, b.curVol) && near(a.curSellVol, b.curSellVol) &&
                         near(a.curBuyVol, b.curBuyVol) && near(a.curAgrBuyVol, b.curAgrBuyVol) &&
                         near(a.curAgrSellVol, b.curAgrSellVol) && near(a.curPasBuyVol, b.curPasBuyVol) &&
                         near(a.curPasSellVol, b.curPasSellVol) && near(a.curAverageDefault, b.curAverageDefault) &&
                         near(a.curAverageVolQtd, b.curAverageVolQtd) && near(a.curAverageVWAP, b.curAverageVWAP) &&
                         near(a.curLPBruto, b.curLPBruto) && a.nAuctionTrades == b.nAuctionTrades;
      if (!bSame) {
        strError = fmt::format("Difference between Agents  -- Hist= {}\n RT= {}", AgentAssetRecToStr(a),
                               AgentAssetRecToStr(b));
        AppendLogTest("TCalcIndicatorData.CompareCalcHistRT - {}", strError);
        break;
      }
    }
  }
  if (!strError.empty()) {
    AppendLogTest("TCalcIndicatorData.CompareCalcHistRT: Test FAILED - {}", strError);
    return false;
  }
  AppendLogTest("TCalcIndicatorData.CompareCalcHistRT: Test APPROVED - AgentAsset");
  return true;
}

}  // namespace velmar

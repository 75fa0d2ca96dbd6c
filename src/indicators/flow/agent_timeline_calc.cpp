#include "indicators/flow/agent_timeline_calc.h"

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

constexpr std::int32_t c_nLargestCachedCode = 10'000'000;
constexpr std::size_t c_nCacheSize = 10'000;
constexpr double c_dMinute = 1.0 / 1440;

TDateTime WholeMinute(TDateTime dtDate) {
  const std::int64_t nMillis = std::llround(dtDate * 86'400'000.0);
  return static_cast<double>(nMillis - nMillis % 60'000) / 86'400'000.0;
}

// A bucket of a new minute: the cumulative fields of the bucket before, the minute's own at 0.
TAgentTimeLineRec NextBucket(const TAgentTimeLineRec& before, TDateTime dtMinute) {
  return {.dtDate = dtMinute,
          .nQtdAcum = before.nQtdAcum,
          .nNetAgressionAcum = before.nNetAgressionAcum,
          .nNetPassiveAcum = before.nNetPassiveAcum,
          .curBuyVolAcum = before.curBuyVolAcum,
          .curSellVolAcum = before.curSellVolAcum,
          .sAvgPrice = before.sAvgPrice,
          .nQtdTotal = before.nQtdTotal,
          .curVolTotal = before.curVolTotal};
}

}  // namespace

TAgentAssetTimeLineCalc::TAgentAssetTimeLineCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    // The framework computes at once after the parameters when nothing is loading, and waits for the series
    // otherwise.
    : TCalcIndicatorData(nID, IndicatorType::itAgentAssetTimeLine, a_pdbData, std::move(lstParams), 0, 0, false),
      m_pdbTrade(dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData)) {
  if (m_pdbTrade && m_pdbTrade->Data()) m_Asset = dynamic_cast<TCalcAsset*>(&m_pdbTrade->Data()->ParentAsset());
}

TAgentAssetTimeLineCalc::~TAgentAssetTimeLineCalc() { ClearAgents(); }

std::string TAgentAssetTimeLineCalc::SerieText() { return m_pdbTrade ? m_pdbTrade->GetDataSerieID().ToString() : ""; }

TDateTime TAgentAssetTimeLineCalc::MinuteOf(TDateTime dtDate) { return WholeMinute(dtDate); }

void TAgentAssetTimeLineCalc::ClearAgents() {
  m_dicAgents.clear();
  m_lstTimeRec.clear();
  m_dtFirstDate = m_dtLastDate = 0;
}

// Parameters.

TDateTime TAgentAssetTimeLineCalc::SessionAfter(TDateTime dtDate) {
  if (!m_Asset || !m_pdbTrade || !m_pdbTrade->Data()) return 0;
  const TMarketSession session = m_Asset->GetMarketSession(dtDate, true);
  return m_pdbTrade->Data()->SessionManager().GetNextSession(session).GetOpenTime();
}

void TAgentAssetTimeLineCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("AgentTimelineStartDate")) m_qidStart.dtDate = p->AsDouble();
  if (const ParamRec* p = FindParam("AgentTimelineEndDate")) m_qidEnd.dtDate = p->AsDouble();
  if (const ParamRec* p = FindParam("AgentTimelineStartQuoteNumber")) {
    m_qidStart.nQuoteNumber = static_cast<std::uint32_t>(p->Value);
  }
  if (const ParamRec* p = FindParam("AgentTimelineEndQuoteNumber")) {
    m_qidEnd.nQuoteNumber = static_cast<std::uint32_t>(p->Value);
  }
  if (const ParamRec* p = FindParam("AgentTimelineMinutesInterval")) m_nMinutesInterval = p->AsInteger();
  if (const ParamRec* p = FindParam("AgentTimelinePeriodType")) {
    m_ptPeriodType = static_cast<TTradesPeriodType>(static_cast<std::uint8_t>(p->Value));
  }
  if (m_ptPeriodType == TTradesPeriodType::ptToday) {
    const TExchangeManager* exchanges = g_ExchangeManager;
    const bool bReplay = exchanges && exchanges->IsReplay(AssetID());
    const TCalcDaemon* daemon = g_CalcDaemon;
    m_dtNextSession = SessionAfter(std::floor(daemon ? daemon->ServerClock(bReplay) : Now()));
    if (!(TQuoteIdentifier{m_dtNextSession, 0} > m_qidStart)) {
      m_dtNextSession = 0;
      AppendLogError("TAgentAssetTimeLineCalc.LoadParams  | wrong session | {} {}", DateTimeToStr(m_dtNextSession),
                     DateTimeToStr(m_qidStart.dtDate));
    }
  }
  AppendLogPerformance(
      fmt::format("TAgentAssetTimeLineCalc.LoadParams AssetID={} StartDate={} EndDate={} "
                  "PeriodType={} NextSession={}",
                  AssetID().ToString(), DateTimeToStr(m_qidStart.dtDate), DateTimeToStr(m_qidEnd.dtDate),
                  static_cast<int>(m_ptPeriodType), DateTimeToStr(m_dtNextSession)),
      PerformanceLogType::pltCalc, 0);
  if (m_pdbTrade) m_pdbTrade->RequestSerieValues(m_qidStart, {}, "TAgentAssetTimeLineCalc", 0);
  AppendLogVelmar("TAgentAssetTimeLineCalc.Create {} Interval={} StartDate={} | ID={}", SerieText(), m_nMinutesInterval,
                  DateTimeToStr(m_qidStart.dtDate), ID());
}

// Notifications.

void TAgentAssetTimeLineCalc::OnNewData(TCustomCalcSGDB*, std::int32_t a_nStart, TDataChangeAction a_atType,
                                        std::int32_t) {
  if (a_nStart == 0 || a_atType == TDataChangeAction::caFull) {
    m_bDownloading = false;
    m_bPendingFullRecalc = ContinueCalc();
    if (m_bPendingFullRecalc) {
      // The running calculation's next slice starts afresh.
      AppendLogCalc("TAgentAssetTimeLineCalc.OnNewData: [FullDeferred] AssetID={} ID={}", AssetID().strTicker, ID());
      return;
    }
    m_atAddedType = TDataChangeAction::caFull;
    CreateIndicatorValues();
    return;
  }
  if (ContinueCalc()) return;
  m_atAddedType = a_atType;
  switch (a_atType) {
    case TDataChangeAction::caAdded: CreateIndicatorValuesRT(a_nStart); break;
    case TDataChangeAction::caEdited:
    case TDataChangeAction::caDeleted:
    case TDataChangeAction::caInserted:
      if (const std::optional<IntraSignal> old = m_pdbTrade ? NotifiedOldTrade(*m_pdbTrade) : std::nullopt) {
        SingleQuoteIndicatorUpdate(a_nStart, a_atType, &*old);
      } else {
        SingleQuoteIndicatorUpdate(a_nStart, a_atType, nullptr);
      }
      break;
    case TDataChangeAction::caNothing:
      AppendLogError("TAgentAssetTimeLineCalc.OnNewData ( {} ) : AddedType = atNothing", AssetID().strTicker);
      break;
    default: break;
  }
}

void TAgentAssetTimeLineCalc::OnNewProgress(std::int32_t) {
  if (!m_pdbTrade) return;
  const std::int32_t nLoading = m_pdbTrade->GetLoadingProgress();
  if (nLoading > 0 && nLoading < 100 && m_bDownloading) NotificaProgress(Progress());
}

void TAgentAssetTimeLineCalc::FullProgress() {
  if (m_atAddedType == TDataChangeAction::caFull && Progress() < 100) NotificaProgress(100);
}

void TAgentAssetTimeLineCalc::ContinueCreateIndicatorValues() {
  TCalcIndicatorData::ContinueCreateIndicatorValues();
  CreateIndicatorValues();
}

void TAgentAssetTimeLineCalc::IndicatorReleaseMemory() {
  TCalcIndicatorData::IndicatorReleaseMemory();
  if (m_pdbTrade) m_pdbTrade->ReleaseMemory();
}

// Records and buckets.

AgentAssetTimelineRec& TAgentAssetTimeLineCalc::GetAgentTimeline(std::int32_t nCode, bool& bCreated) {
  auto [it, bNew] = m_dicAgents.try_emplace(nCode);
  bCreated = bNew;
  if (bNew) {
    AgentAssetTimelineRec& agent = it->second;
    agent.nAgentID = nCode;
    agent.strAgent = std::to_string(nCode);
    // One empty bucket per minute of the asset's line, so that an index names the same minute everywhere.
    agent.lstTimeLine.reserve(m_lstTimeRec.size());
    for (const TimeRec& row : m_lstTimeRec) agent.lstTimeLine.push_back({.dtDate = row.dtDate});
  }
  return it->second;
}

AgentAssetTimelineRec& TAgentAssetTimeLineCalc::CachedTimeline(std::vector<AgentAssetTimelineRec*>& Cache,
                                                               std::int32_t nCode) {
  bool bCreated = false;
  if (nCode < 0 || nCode > c_nLargestCachedCode) return GetAgentTimeline(nCode, bCreated);
  const auto i = static_cast<std::size_t>(nCode);
  if (i >= Cache.size()) Cache.resize(i + 1, nullptr);
  if (!Cache[i]) Cache[i] = &GetAgentTimeline(nCode, bCreated);
  return *Cache[i];
}

std::int32_t TAgentAssetTimeLineCalc::AdvanceTimeBuckets(TDateTime dtDate) {
  const TDateTime f = MinuteOf(dtDate);
  if (m_dtFirstDate == 0) {
    m_dtFirstDate = m_dtLastDate = f;
    for (auto& [nCode, agent] : m_dicAgents) agent.lstTimeLine.push_back({.dtDate = f});
    m_lstTimeRec.push_back({.dtDate = f});
    return static_cast<std::int32_t>(m_lstTimeRec.size()) - 1;
  }
  if (CompareDateTimeMS(f, m_dtLastDate) <= 0) return -1;
  const bool bInSession = m_Asset && m_Asset->GetMarketSession(m_dtLastDate, true).IsInSession(f);
  const auto nFirst = static_cast<std::int32_t>(m_lstTimeRec.size());
  const std::int64_t nLast = std::llround(f * 1440);
  for (std::int64_t n = bInSession ? std::llround(m_dtLastDate * 1440) + 1 : nLast; n <= nLast; ++n) {
    const TDateTime dtMinute = static_cast<double>(n) * c_dMinute;
    for (auto& [nCode, agent] : m_dicAgents) {
      if (!agent.lstTimeLine.empty()) agent.lstTimeLine.push_back(NextBucket(agent.lstTimeLine.back(), dtMinute));
    }
    if (!m_lstTimeRec.empty()) {
      TimeRec row = m_lstTimeRec.back();
      row.dtDate = dtMinute;
      m_lstTimeRec.push_back(row);
    }
  }
  m_dtLastDate = f;
  return nFirst < std::ssize(m_lstTimeRec) ? nFirst : -1;
}

void TAgentAssetTimeLineCalc::AvgPrice(TAgentTimeLineRec& b) const {
  if (b.nQtdTotal <= 0) {
    b.sAvgPrice = 0;
    return;
  }
  b.sAvgPrice = b.curVolTotal / static_cast<double>(b.nQtdTotal);
  if (m_dContractMult != 0) b.sAvgPrice /= m_dContractMult;
}

void TAgentAssetTimeLineCalc::Vwap(TimeRec& r) const {
  if (r.nQtd <= 0) {
    r.sVWAP = 0;
    return;
  }
  r.sVWAP = r.sVol / static_cast<double>(r.nQtd);
  if (m_dContractMult != 0) r.sVWAP /= m_dContractMult;
}

void TAgentAssetTimeLineCalc::ApplyToTimeline(AgentAssetTimelineRec& Buyer, AgentAssetTimelineRec& Seller,
                                              bool bContinued, const IntraSignal& Trade, std::int32_t nBuyerIndex,
                                              std::int32_t nSellerIndex, std::int32_t nSign, bool bCarry) {
  const std::int64_t q = nSign * static_cast<std::int64_t>(Trade.nQtd);
  const double v = nSign * Volume(Trade);
  const TTradeType type = Trade.TradeType;
  const bool bAdding = nSign > 0;
  const auto valid = [](const AgentAssetTimelineRec& a, std::int32_t i) {
    return i >= 0 && i < std::ssize(a.lstTimeLine);
  };
  if (bAdding || valid(Buyer, nBuyerIndex)) Buyer.nNetQtd += q;
  if (valid(Buyer, nBuyerIndex)) {
    const auto nEnd = bCarry ? std::ssize(Buyer.lstTimeLine) : nBuyerIndex + 1;
    for (auto k = nBuyerIndex; k < nEnd; ++k) {
      TAgentTimeLineRec& b = Buyer.lstTimeLine[static_cast<std::size_t>(k)];
      b.nQtdAcum += q;
      if (type == TTradeType::ttBuyer) b.nNetAgressionAcum += q;
      if (type == TTradeType::ttSeller) b.nNetPassiveAcum += q;
      b.curBuyVolAcum += v;
      b.nQtdTotal += q;
      b.curVolTotal += v;
      if (k == nBuyerIndex) {
        if (type == TTradeType::ttBuyer) {
          b.nQtdAgression += q;
          b.nAgrBuyQtd += q;
          if (bContinued && bAdding) b.nActBuyQtd += q;
        } else if (type == TTradeType::ttSeller) {
          b.nQtdPassive += q;
          b.nPasBuyQtd += q;
        }
        b.nQtd += q;
        b.curBuyVol += v;
      }
      AvgPrice(b);
    }
  }
  if (bAdding || valid(Seller, nSellerIndex)) Seller.nNetQtd -= q;
  if (valid(Seller, nSellerIndex)) {
    const auto nEnd = bCarry ? std::ssize(Seller.lstTimeLine) : nSellerIndex + 1;
    for (auto k = nSellerIndex; k < nEnd; ++k) {
      TAgentTimeLineRec& b = Seller.lstTimeLine[static_cast<std::size_t>(k)];
      b.nQtdAcum -= q;
      if (type == TTradeType::ttSeller) b.nNetAgressionAcum -= q;
      if (type == TTradeType::ttBuyer) b.nNetPassiveAcum -= q;
      b.curSellVolAcum += v;
      b.nQtdTotal += q;
      b.curVolTotal += v;
      if (k == nSellerIndex) {
        if (type == TTradeType::ttSeller) {
          b.nQtdAgression += q;
          b.nAgrSellQtd += q;
          if (bContinued && bAdding) b.nActSellQtd += q;
        } else if (type == TTradeType::ttBuyer) {
          b.nQtdPassive += q;
          b.nPasSellQtd += q;
        }
        b.nQtd -= q;
        b.curSellVol += v;
      }
      AvgPrice(b);
    }
  }
}

void TAgentAssetTimeLineCalc::ApplyToTimeRec(std::int32_t nIndex, const IntraSignal& Trade, std::int32_t nSign,
                                             bool bCarry) {
  if (nIndex < 0 || nIndex >= std::ssize(m_lstTimeRec)) return;
  if (nSign > 0) m_lstTimeRec[static_cast<std::size_t>(nIndex)].dPrice = Trade.dPrice;
  const auto nEnd = bCarry ? std::ssize(m_lstTimeRec) : nIndex + 1;
  for (auto k = nIndex; k < nEnd; ++k) {
    TimeRec& row = m_lstTimeRec[static_cast<std::size_t>(k)];
    row.sVol += nSign * Volume(Trade);
    row.nQtd += nSign * static_cast<std::int64_t>(Trade.nQtd);
    if (nSign > 0 || row.nQtd != 0) Vwap(row);
  }
}

std::int32_t TAgentAssetTimeLineCalc::FindAgentBucket(const AgentAssetTimelineRec& Agent, TDateTime dtDate) const {
  const TDateTime dtMinute = WholeMinute(dtDate);
  if (CompareDateTimeMS(dtMinute, m_dtFirstDate) < 0) return -1;
  for (auto i = std::ssize(Agent.lstTimeLine) - 1; i >= 0; --i) {
    const int c = CompareDateTimeMS(Agent.lstTimeLine[static_cast<std::size_t>(i)].dtDate, dtMinute);
    if (c < 0) break;
    if (c == 0) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t TAgentAssetTimeLineCalc::FindTimeRec(TDateTime dtDate) const {
  const TDateTime dtMinute = WholeMinute(dtDate);
  for (auto i = std::ssize(m_lstTimeRec) - 1; i >= 0; --i) {
    const int c = CompareDateTimeMS(m_lstTimeRec[static_cast<std::size_t>(i)].dtDate, dtMinute);
    if (c < 0) break;
    if (c == 0) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool TAgentAssetTimeLineCalc::DropBucketsBefore(TDateTime W) {
  if (CompareDateTimeMS(W, m_dtFirstDate) <= 0) return false;
  for (auto& [nCode, agent] : m_dicAgents) {
    auto& line = agent.lstTimeLine;
    std::size_t nDrop = 0;
    while (nDrop < line.size() && CompareDateTimeMS(line[nDrop].dtDate, W) < 0) {
      const TAgentTimeLineRec first = line[nDrop];
      for (std::size_t k = nDrop + 1; k < line.size(); ++k) {
        TAgentTimeLineRec& b = line[k];
        b.nQtdAcum -= first.nQtdAcum;
        b.nNetAgressionAcum -= first.nNetAgressionAcum;
        b.nNetPassiveAcum -= first.nNetPassiveAcum;
        b.curBuyVolAcum -= first.curBuyVolAcum;
        b.curSellVolAcum -= first.curSellVolAcum;
        b.nQtdTotal -= first.nQtdTotal;
        b.curVolTotal -= first.curVolTotal;
        AvgPrice(b);
      }
      agent.nNetQtd -= first.nQtdAcum;
      ++nDrop;
    }
    line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(nDrop));
  }
  const auto it =
      std::ranges::find_if(m_lstTimeRec, [&](const TimeRec& r) { return CompareDateTimeMS(r.dtDate, W) >= 0; });
  const bool bDropped = it != m_lstTimeRec.begin();
  m_lstTimeRec.erase(m_lstTimeRec.begin(), it);
  m_dtFirstDate = W;
  return bDropped;
}

// Trades.

double TAgentAssetTimeLineCalc::Volume(const IntraSignal& Trade) const {
  return m_Asset ? m_Asset->NormalizeVolume(Trade.sVol) : Trade.sVol;
}

// Full calculation.

void TAgentAssetTimeLineCalc::CreateIndicatorValues() {
  if (ContinueCalc() && m_bPendingFullRecalc) {
    AppendLogCalc("TAgentAssetTimeLineCalc.CreateIndicatorValues: [PendingFullRecalc] AssetID={} ID={}",
                  AssetID().strTicker, ID());
    m_bPendingFullRecalc = false;
    m_atAddedType = TDataChangeAction::caFull;
    SetContinueCalc(false);
  }
  const bool bResume = ContinueCalc();
  if (!bResume) ClearAgents();
  if (m_pdbTrade) m_dContractMult = m_pdbTrade->ContractMult();
  const std::int32_t nSize = m_pdbTrade ? m_pdbTrade->GetSize() : 0;
  if (nSize > 0) {
    const bool bWindow = m_nMinutesInterval >= 1;
    std::int32_t i = 0;
    if (bResume) {
      i = CalcToIndex();
      SetCalcToIndex(0);
    } else if (!bWindow) {
      i = IndexOfQuote(m_pdbTrade, m_qidStart);
      m_nStartIndex = i;
    } else {
      const std::optional<IntraSignal> last = TradeAt(m_pdbTrade, nSize - 1);
      const TDateTime W = IncMinute(WholeMinute(last ? last->dtDate : 0), -m_nMinutesInterval);
      i = IndexOfDate(m_pdbTrade, W);
      m_qidStart = {W, 0};
      m_nStartIndex = i;
    }
    TAggressorRun preceding;
    if (const std::optional<IntraSignal> first = TradeAt(m_pdbTrade, i)) preceding.dPrice = first->dPrice;
    if (bResume) {
      if (const std::optional<IntraSignal> before = TradeAt(m_pdbTrade, i - 1)) preceding = TAggressorRun::Of(*before);
    }
    std::vector<AgentAssetTimelineRec*> lstBuyers(c_nCacheSize, nullptr);
    std::vector<AgentAssetTimelineRec*> lstSellers(c_nCacheSize, nullptr);
    const bool bEnd = m_qidEnd.dtDate > 0;
    const bool bStopAtEnd = !bWindow && !IsZeroQuote(m_qidEnd);
    TFlowSlice slice;
    const auto onTrade = [&](const IntraSignal& trade) {
      if ((bEnd || bStopAtEnd) && trade.QuoteID() > m_qidEnd) return false;
      try {
        AgentAssetTimelineRec& buyer = CachedTimeline(lstBuyers, trade.nBuyAgent);
        AgentAssetTimelineRec& seller = CachedTimeline(lstSellers, trade.nSellAgent);
        AdvanceTimeBuckets(trade.dtDate);
        ApplyToTimeline(buyer, seller, preceding.ContinuedBy(trade), trade,
                        static_cast<std::int32_t>(buyer.lstTimeLine.size()) - 1,
                        static_cast<std::int32_t>(seller.lstTimeLine.size()) - 1, 1, false);
        ApplyToTimeRec(static_cast<std::int32_t>(m_lstTimeRec.size()) - 1, trade, 1, false);
      } catch (const std::exception&) {
        TExceptionObject::SilentException(
            this,
            fmt::format("TAgentAssetTimeLineCalc.CreateIndicatorValues Invalid Agent {} {} {}", AssetID().ToString(),
                        static_cast<std::int32_t>(trade.nBuyAgent), static_cast<std::int32_t>(trade.nSellAgent)));
      }
      preceding = TAggressorRun::Of(trade);
      return true;
    };
    const auto onPage = [&] {
      if (nSize > m_nStartIndex) {
        const auto nProgress = static_cast<std::int32_t>(
            std::lround(static_cast<double>(i - m_nStartIndex) / static_cast<double>(nSize - m_nStartIndex) * 100));
        if (nProgress > Progress()) NotificaProgress(nProgress);
      }
    };
    if (WalkTradePages(*m_pdbTrade, i, slice, onTrade, onPage) == TTradeWalk::twSpent) return ContinueAt(i);
  }
  SetContinueCalc(false);
  NotificaProgress(100);
  NotificaNewDataFull();
}

// Real-time update.

std::int32_t TAgentAssetTimeLineCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (ContinueCalc() || !m_pdbTrade) return -1;
  const std::int32_t nSize = m_pdbTrade->GetSize();
  std::int32_t i = std::max(nStart, 0);
  const std::optional<IntraSignal> atStart = TradeAt(m_pdbTrade, i);
  if (!atStart) return -1;
  TAggressorRun preceding =
      TAggressorRun::Of(nStart >= 1 ? TradeAt(m_pdbTrade, nStart - 1).value_or(*atStart) : *atStart);
  std::int32_t nFirst = -1;
  bool bAdded = false;
  if (m_ptPeriodType == TTradesPeriodType::ptToday && m_dtNextSession != 0 && !IsZeroQuote(m_qidStart) &&
      CompareDateTimeMS(atStart->dtDate, m_dtNextSession) >= 0) {
    m_qidStart = {m_dtNextSession, 0};
    m_dtNextSession = SessionAfter(atStart->dtDate);
    if (!(TQuoteIdentifier{m_dtNextSession, 0} > m_qidStart)) m_dtNextSession = 0;
    AppendLogCalc(
        "TAgentAssetTimeLineCalc.CreateIndicatorValuesRT | calc reset day | AssetID={} NextSession={} Date={}",
        AssetID().strTicker, DateTimeToStr(m_dtNextSession), DateTimeToStr(atStart->dtDate));
    OnNewData(nullptr, 0, TDataChangeAction::caFull, 0);
  } else if (m_ptPeriodType == TTradesPeriodType::ptHour && !m_bAuctionRecalcDone &&
             atStart->TradeType != TTradeType::ttAuction) {
    m_qidStart = atStart->QuoteID();
    m_bAuctionRecalcDone = true;
    AppendLogCalc("TAgentAssetTimeLineCalc.CreateIndicatorValuesRT | calc reset fim de leilão | AssetID={} Date={}",
                  AssetID().strTicker, DateTimeToStr(atStart->dtDate));
    OnNewData(nullptr, 0, TDataChangeAction::caFull, 0);
    return -1;
  } else if (IsZeroQuote(m_qidStart) || !(atStart->QuoteID() < m_qidStart)) {
    const bool bStopAtEnd = m_nMinutesInterval <= 0 && !IsZeroQuote(m_qidEnd);
    for (; i < nSize; ++i) {
      const std::optional<IntraSignal> trade = TradeAt(m_pdbTrade, i);
      if (!trade || (bStopAtEnd && trade->QuoteID() > m_qidEnd)) break;
      bool bNewBuyer = false;
      bool bNewSeller = false;
      AgentAssetTimelineRec& buyer = GetAgentTimeline(trade->nBuyAgent, bNewBuyer);
      AgentAssetTimelineRec& seller = GetAgentTimeline(trade->nSellAgent, bNewSeller);
      const std::int32_t b = AdvanceTimeBuckets(trade->dtDate);
      const auto nBuyerLast = static_cast<std::int32_t>(buyer.lstTimeLine.size()) - 1;
      if (b >= 0 && (nFirst < 0 || b < nFirst)) {
        nFirst = b;
      } else if (nFirst < 0) {
        nFirst = nBuyerLast;
      } else {
        nFirst = std::min(nFirst, nBuyerLast);
      }
      if (bNewBuyer || bNewSeller) nFirst = 0;
      ApplyToTimeline(buyer, seller, preceding.ContinuedBy(*trade), *trade, nBuyerLast,
                      static_cast<std::int32_t>(seller.lstTimeLine.size()) - 1, 1, false);
      ApplyToTimeRec(static_cast<std::int32_t>(m_lstTimeRec.size()) - 1, *trade, 1, false);
      preceding = TAggressorRun::Of(*trade);
      bAdded = true;
    }
  }
  if (m_nMinutesInterval > 0) {
    const std::optional<IntraSignal> last = TradeAt(m_pdbTrade, nSize - 1);
    if (DropBucketsBefore(IncMinute(WholeMinute(last ? last->dtDate : 0), -m_nMinutesInterval))) nFirst = 0;
  }
  if (bAdded) {
    if (nFirst > 0) {
      NotificaNewDataPartial(nFirst);
    } else {
      NotificaNewDataFull();
    }
  }
  return -1;
}

// Single-trade changes. A change in an older minute goes on into the cumulative fields of every later bucket and of
// the asset's line.

bool TAgentAssetTimeLineCalc::CountsInUpdate(const IntraSignal& Trade, TDateTime dtWindow) const {
  if (!IsZeroQuote(m_qidEnd) && !(Trade.QuoteID() < m_qidEnd)) return false;
  if (m_nMinutesInterval > 0) return CompareDateTimeMS(Trade.dtDate, dtWindow) >= 0;
  return !(Trade.QuoteID() < m_qidStart);
}

void TAgentAssetTimeLineCalc::SingleQuoteIndicatorUpdate(std::int32_t nIndex, TDataChangeAction a_atKind,
                                                         const IntraSignal* OldTrade) {
  if (!m_pdbTrade || m_pdbTrade->GetSize() == 0) return;
  const std::optional<IntraSignal> last = TradeAt(m_pdbTrade, m_pdbTrade->GetSize() - 1);
  const TDateTime dtWindow = IncMinute(RecodeMilliSecond(last ? last->dtDate : 0, 0), -m_nMinutesInterval);
  const std::optional<IntraSignal> current = TradeAt(m_pdbTrade, nIndex);
  std::int32_t nFirst = -1;
  bool bCounted = false;
  if ((a_atKind == TDataChangeAction::caEdited || a_atKind == TDataChangeAction::caInserted) && current &&
      CountsInUpdate(*current, dtWindow)) {
    bool bNewBuyer = false;
    bool bNewSeller = false;
    AgentAssetTimelineRec& buyer = GetAgentTimeline(current->nBuyAgent, bNewBuyer);
    AgentAssetTimelineRec& seller = GetAgentTimeline(current->nSellAgent, bNewSeller);
    AdvanceTimeBuckets(current->dtDate);
    const std::int32_t nBuyer = FindAgentBucket(buyer, current->dtDate);
    const std::int32_t nSeller = FindAgentBucket(seller, current->dtDate);
    ApplyToTimeline(buyer, seller, false, *current, nBuyer, nSeller, 1, true);
    ApplyToTimeRec(FindTimeRec(current->dtDate), *current, 1, true);
    nFirst = bNewBuyer || bNewSeller || nBuyer < 1 || nSeller < 1 ? 0 : std::min(nBuyer, nSeller);
    bCounted = true;
  }
  if ((a_atKind == TDataChangeAction::caEdited || a_atKind == TDataChangeAction::caDeleted) && OldTrade &&
      CountsInUpdate(*OldTrade, dtWindow)) {
    bool bNew = false;
    AgentAssetTimelineRec& buyer = GetAgentTimeline(OldTrade->nBuyAgent, bNew);
    AgentAssetTimelineRec& seller = GetAgentTimeline(OldTrade->nSellAgent, bNew);
    const std::int32_t nBuyer = FindAgentBucket(buyer, OldTrade->dtDate);
    const std::int32_t nSeller = FindAgentBucket(seller, OldTrade->dtDate);
    const std::int32_t nTime = FindTimeRec(OldTrade->dtDate);
    if (nBuyer >= 0 || nSeller >= 0 || nTime >= 0) {
      ApplyToTimeline(buyer, seller, false, *OldTrade, nBuyer, nSeller, -1, true);
      ApplyToTimeRec(nTime, *OldTrade, -1, true);
      nFirst = 0;
      bCounted = true;
      if (a_atKind == TDataChangeAction::caDeleted) {
        AppendLogError(
            "TAgentAssetTimeLineCalc.SingleQuoteIndicatorUpdate Deleted( {} ) : Trade: {} ( {} ) Qtd: {} "
            "Vol: {} TradeType : {}",
            AssetID().strTicker, DateTimeToStr(OldTrade->dtDate), static_cast<std::uint32_t>(OldTrade->nTradeNumber),
            static_cast<std::int64_t>(OldTrade->nQtd), FloatToStr(OldTrade->sVol), TradeTypeToStr(OldTrade->TradeType));
      }
    }
  }
  if (!bCounted) return;
  if (nFirst > 0) {
    NotificaNewDataPartial(nFirst);
  } else {
    NotificaNewDataFull();
  }
}

// Hand-over: sent also without a main-side counterpart.

void TAgentAssetTimeLineCalc::NotificaNewDataFull() {
  std::vector<AgentAssetTimelineRec> lstAgents;
  lstAgents.reserve(m_dicAgents.size());
  for (const auto& [nCode, agent] : m_dicAgents) lstAgents.push_back(agent);
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->AddAgentAssetTimelineFullSafe(AssetID(), MainID(), m_lstTimeRec, std::move(lstAgents));
  }
}

void TAgentAssetTimeLineCalc::NotificaNewDataPartial(std::int32_t nIndex) {
  std::vector<AgentAssetTimelineRec> lstAgents;
  lstAgents.reserve(m_dicAgents.size());
  for (const auto& [nCode, agent] : m_dicAgents) {
    AgentAssetTimelineRec copy{.nAgentID = agent.nAgentID, .strAgent = agent.strAgent, .nNetQtd = agent.nNetQtd};
    if (nIndex < std::ssize(agent.lstTimeLine)) {
      copy.lstTimeLine.assign(agent.lstTimeLine.begin() + nIndex, agent.lstTimeLine.end());
    }
    lstAgents.push_back(std::move(copy));
  }
  std::vector<TimeRec> lstTime;
  if (nIndex < std::ssize(m_lstTimeRec)) lstTime.assign(m_lstTimeRec.begin() + nIndex, m_lstTimeRec.end());
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->AddAgentAssetTimelinePartialSafe(AssetID(), MainID(), nIndex, std::move(lstTime), std::move(lstAgents));
  }
}

}  // namespace velmar

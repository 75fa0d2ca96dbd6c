/*
 * Folds the trade series into runs of aggressions and keeps that list in step with later changes.
 * A full calculation clears the list and scans from the start quote; appended trades resume the
 * same scan behind the last run, while an edited, deleted or inserted trade patches the run it
 * falls into. The last run may still fail the quantity filter because later trades can grow it, so
 * it stays in the list, is held back from sending to the main side and is dropped when the next
 * run opens. A full scan can stop between trades and go on from a stored index, and until it ends
 * partial changes are ignored.
 */
#include "indicators/flow/boletada_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "calc/calc_daemon.h"
#include "indicators/flow/flow_slices.h"
#include "indicators/flow/flow_trades.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

// Other trade types neither extend nor end a run: ScanTrade returns on them before it touches the
// growing run.
bool IsAggression(TTradeType type) { return type == TTradeType::ttBuyer || type == TTradeType::ttSeller; }

// Any type but ttBuyer yields the sell agent, so the result has a meaning only once the type is
// known to be an aggression.
std::int32_t AggressorOf(const IntraSignal& trade) {
  return trade.TradeType == TTradeType::ttBuyer ? trade.nBuyAgent : trade.nSellAgent;
}

// Whole seconds since the epoch of TDateTime, to the millisecond.
std::int64_t WholeSecondOf(TDateTime dtDate) { return std::llround(dtDate * 86'400'000.0) / 1000; }

}  // namespace

// A series of another kind leaves m_TradeSGDB null. The entry points test for that; CloseAt does
// not and relies on them.
TBoletadaCalc::TBoletadaCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    // The framework computes at once after the parameters when nothing is loading, and waits for the series
    // otherwise.
    : TCalcIndicatorData(nID, IndicatorType::itBoletada, a_pdbData, std::move(lstParams), 0, 0, false),
      m_TradeSGDB(dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData)) {}

TBoletadaCalc::~TBoletadaCalc() {
  AppendLogPerformance(fmt::format("TBoletadaCalc.Destroy : Asset={} Qtd={} Start={} End={}", AssetText(), m_nQtdFilter,
                                   DateTimeToStr(m_qidStart.dtDate), DateTimeToStr(m_qidEnd.dtDate)),
                       PerformanceLogType::pltCalc, 0);
}

std::string TBoletadaCalc::AssetText() const { return AssetID().ToString(); }

void TBoletadaCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("BoletadaStartDate")) m_qidStart.dtDate = p->AsDouble();
  if (const ParamRec* p = FindParam("BoletadaEndDate")) m_qidEnd.dtDate = p->AsDouble();
  if (const ParamRec* p = FindParam("BoletadaStartQuoteNumber")) {
    m_qidStart.nQuoteNumber = static_cast<std::uint32_t>(p->Value);
  }
  if (const ParamRec* p = FindParam("BoletadaEndQuoteNumber")) {
    m_qidEnd.nQuoteNumber = static_cast<std::uint32_t>(p->Value);
  }
  if (const ParamRec* p = FindParam("BoletadaTradeType")) m_nTradeType = p->AsInteger();
  if (const ParamRec* p = FindParam("BoletadaQtdFilter")) m_nQtdFilter = p->Value;
  if (const ParamRec* p = FindParam("BoletadaQtdFilterType")) m_nQtdFilterType = p->AsInteger();
  AppendLogPerformance(fmt::format("TBoletadaCalc.LoadParams : Asset={} Qtd={} Start={} End={}", AssetText(),
                                   m_nQtdFilter, DateTimeToStr(m_qidStart.dtDate), DateTimeToStr(m_qidEnd.dtDate)),
                       PerformanceLogType::pltCalc, 0);
  // Null and an empty list both mean every agent.
  if (const ParamRec* p = FindParam("BoletadaAgentFilter"); p && !p->List().empty()) {
    m_lstAgentFilter.emplace(p->List().begin(), p->List().end());
  }
  // A start asks the series for the trades from there on; the calculation follows when they arrive.
  if (m_TradeSGDB && !IsZeroQuote(m_qidStart)) m_TradeSGDB->RequestSerieValues(m_qidStart, {}, "TBoletadaCalc", 0);
}

// A filter of zero or less lets every total through. The comparison code then picks how the total
// is held against the threshold.
bool TBoletadaCalc::PassesQtdFilter(std::int64_t nTotal) {
  if (m_nQtdFilter <= 0) return true;
  std::int64_t nThreshold = m_nQtdFilter;
  // Outside crypto the filter counts lots: a filter of 5 with a lot of 100 compares the total with
  // 500. On a crypto series the 5 is compared as it is.
  if (m_TradeSGDB && !m_TradeSGDB->IsCripto()) nThreshold = m_nQtdFilter * m_TradeSGDB->Lote();
  switch (m_nQtdFilterType) {
    case 0: return nTotal == nThreshold;
    case 1: return nTotal < nThreshold;
    case 2: return nTotal <= nThreshold;
    case 3: return nTotal > nThreshold;
    case 4: return nTotal >= nThreshold;
    // An unlisted code, the member's default of -1 included, rejects every total once a positive
    // filter is set.
    default: return false;
  }
}

bool TBoletadaCalc::PassesAgentFilter(std::int32_t nCode) const {
  return !m_lstAgentFilter || std::ranges::find(*m_lstAgentFilter, nCode) != m_lstAgentFilter->end();
}

// Both ends belong to the range, and a zero end quote leaves it open.
bool TBoletadaCalc::InRange(const TQuoteIdentifier& qid) const {
  return !(qid < m_qidStart) && (IsZeroQuote(m_qidEnd) || !(qid > m_qidEnd));
}

// 0 admits both sides, 1 buyers and -1 sellers; any other value admits nothing.
bool TBoletadaCalc::SideAllowed(TTradeType type) const {
  return m_nTradeType == 0 || (m_nTradeType == 1 && type == TTradeType::ttBuyer) ||
         (m_nTradeType == -1 && type == TTradeType::ttSeller);
}

// Notifications.

void TBoletadaCalc::OnNewData(TCustomCalcSGDB*, std::int32_t a_nStart, TDataChangeAction a_atType, std::int32_t) {
  // Clearing the continue flag first makes CreateIndicatorValues start from an empty list. With
  // the flag still set it would take the call for the next slice of the old scan.
  if (a_nStart == 0 || a_atType == TDataChangeAction::caFull) {
    m_atAddedType = TDataChangeAction::caFull;
    // From here on OnNewProgress stays silent, as it reports only during the first download.
    m_bDownloading = false;
    SetContinueCalc(false);
    CreateIndicatorValues();
    return;
  }
  // A sliced scan is pending. It asks for the series' size again when it resumes, so trades
  // appended in the meantime are read then.
  if (ContinueCalc()) return;
  // Without this flag YieldAt refuses to cut the scan, so an incremental update runs to the end in
  // one go and its runs can be sent right after it.
  m_bFullRequest = false;
  m_atAddedType = a_atType;
  switch (a_atType) {
    case TDataChangeAction::caAdded: {
      const std::int32_t nFirst = CreateIndicatorValuesRT(a_nStart);
      SendBoletadaPartial(nFirst, static_cast<std::int32_t>(m_lstValues.size()) - 1);
      break;
    }
    case TDataChangeAction::caEdited:
    case TDataChangeAction::caDeleted:
    case TDataChangeAction::caInserted:
      if (const std::optional<IntraSignal> old = m_TradeSGDB ? NotifiedOldTrade(*m_TradeSGDB) : std::nullopt) {
        SingleQuoteIndicatorUpdate(a_nStart, a_atType, &*old);
      } else {
        SingleQuoteIndicatorUpdate(a_nStart, a_atType, nullptr);
      }
      break;
    case TDataChangeAction::caNothing:
      AppendLogError("TBoletadaCalc.OnNewData ( {} ) : AddedType = atNothing - Start: {} Size: {}", AssetID().strTicker,
                     a_nStart, m_TradeSGDB ? m_TradeSGDB->GetSize() : 0);
      break;
    default: break;
  }
}

void TBoletadaCalc::OnNewProgress(std::int32_t) {
  if (!m_TradeSGDB) return;
  const std::int32_t nLoading = m_TradeSGDB->GetLoadingProgress();
  // The loading percentage only gates the call; what goes out is the calculator's own Progress().
  if (nLoading > 0 && nLoading < 100 && m_bDownloading) NotificaProgress(Progress());
}

void TBoletadaCalc::FullProgress() {
  if (m_atAddedType == TDataChangeAction::caFull && Progress() < 100) NotificaProgress(100);
}

void TBoletadaCalc::ContinueCreateIndicatorValues() {
  TCalcIndicatorData::ContinueCreateIndicatorValues();
  CreateIndicatorValues();
}

void TBoletadaCalc::IndicatorReleaseMemory() {
  TCalcIndicatorData::IndicatorReleaseMemory();
  if (m_TradeSGDB) m_TradeSGDB->ReleaseMemory();
}

void TBoletadaCalc::RefreshIndicator() {
  // A pending scan sends the full list itself when it ends; a refresh now would hand over a list
  // that is half built.
  if (ContinueCalc()) return;
  NotificaProgress(100);
  SendBoletadaFull();
}

// Reading the series.

double TBoletadaCalc::CloseAt(std::int32_t nIndex) {
  // This moves the series cursor, and callers use that: a GetQuoteID() right after CloseAt(n)
  // belongs to trade n.
  m_TradeSGDB->SetCurrIndex(nIndex);
  return m_TradeSGDB->Close();
}

std::int32_t TBoletadaCalc::IndexOfQuote(const TQuoteIdentifier& qid) {
  if (!m_TradeSGDB || m_TradeSGDB->GetSize() == 0) return -1;
  const std::int32_t nIndex = velmar::IndexOfQuote(m_TradeSGDB, qid);
  // An empty series and a quote past the end both come out as -1, so callers have one value to
  // test.
  return nIndex < m_TradeSGDB->GetSize() ? nIndex : -1;
}

// The scan.

std::int32_t TBoletadaCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!m_TradeSGDB) return -1;
  TScan scan;
  scan.nStart = std::max(nStart, 0);
  // Progress is reported only for a scan that began with an empty list; small updates stay quiet.
  scan.bWasEmpty = m_lstValues.empty();
  if (nStart > 0 && !m_lstValues.empty()) {
    const std::optional<IntraSignal> before = TradeAt(m_TradeSGDB, nStart - 1);
    const TTradeType type = before ? before->TradeType : TTradeType{};
    // The last run may go on growing unless an aggression of the filtered-out side came just
    // before nStart. Such a trade ends a run without leaving one of its own: with buyers only, a
    // buy, a sell and then a new buy in the same second must give two runs, not one.
    if (!(m_nTradeType == 1 && type == TTradeType::ttSeller) && !(m_nTradeType == -1 && type == TTradeType::ttBuyer)) {
      scan.nCandidate = static_cast<std::int32_t>(m_lstValues.size()) - 1;
    }
  }
  const std::int32_t nSize = m_TradeSGDB->GetSize();
  // Both walks return where they stopped. A value below the size means a yield, in which case the
  // continue flag must stay as it is.
  const std::int32_t nEnd = m_TradeSGDB->IsIndexed() ? ScanTradesByCursor(scan) : ScanTradesByPage(scan);
  if (nEnd < nSize) return scan.nFirst;  // yielded
  SetContinueCalc(false);
  if (scan.bWasEmpty) NotificaProgress(100);
  return scan.nFirst;
}

bool TBoletadaCalc::YieldAt(TFlowSlice& Slice, std::int64_t nWalked, std::int32_t nIndex) {
  // A slice that has walked nothing does not yield, so each continuation moves on by at least one
  // trade or page.
  if (!m_bFullRequest || nWalked == 0 || !Slice.ItemsDone(nWalked)) return false;
  ContinueAt(nIndex);
  return true;
}

void TBoletadaCalc::NotifyScanProgress(TScan& Scan, std::int32_t nIndex, std::int32_t nSize) {
  if (!Scan.bWasEmpty || nSize <= Scan.nStart) return;
  const auto nProgress = static_cast<std::int32_t>(
      std::lround(static_cast<double>(nIndex - Scan.nStart) / static_cast<double>(nSize - Scan.nStart) * 100));
  // Only a higher percentage is sent. With a start of 100 and a size of 300, index 150 gives 25,
  // and the following trades stay silent until the rounded value reaches 26.
  if (nProgress <= Scan.nProgress) return;
  Scan.nProgress = nProgress;
  NotificaProgress(nProgress);
}

// The result is the index where the walk stopped: the size when it reached the end.
std::int32_t TBoletadaCalc::ScanTradesByCursor(TScan& Scan) {
  TFlowSlice slice;
  const std::int32_t nSize = m_TradeSGDB->GetSize();
  for (std::int32_t i = Scan.nStart; i < nSize; ++i) {
    if (YieldAt(slice, i > Scan.nStart ? 1 : 0, i)) return i;
    const std::optional<IntraSignal> trade = TradeAt(m_TradeSGDB, i);
    if (!trade) continue;
    ScanTrade(Scan, *trade, CloseAt(i));
    if (IsAggression(trade->TradeType)) NotifyScanProgress(Scan, i, nSize);
  }
  return nSize;
}

std::int32_t TBoletadaCalc::ScanTradesByPage(TScan& Scan) {
  TFlowSlice slice;
  const std::int32_t nSize = m_TradeSGDB->GetSize();
  const bool bAdjust = m_TradeSGDB->HasAjuste();
  std::int64_t nWalked = 0;
  std::int32_t i = Scan.nStart;
  while (i < nSize) {
    // The trades of the last page are reported in one lump, so a yield falls between pages and not
    // inside one.
    if (YieldAt(slice, std::exchange(nWalked, 0), i)) return i;
    m_TradeSGDB->SetCurrIndex(i);
    std::int32_t nPos = 0;
    std::int32_t nCount = 0;
    const TByteSpan frame = m_TradeSGDB->GetQuoteFrame(nPos, nCount);
    if (nCount <= 0 || nPos >= nCount) break;
    // The stride comes from the page itself, because a stored item may be longer than IntraSignal;
    // then only its head is copied. A shorter item cannot hold a trade and ends the walk.
    const std::size_t nItemSize = frame.size() / static_cast<std::size_t>(nCount);
    if (nItemSize < sizeof(IntraSignal)) break;
    for (; nPos < nCount && i < nSize; ++nPos, ++i, ++nWalked) {
      IntraSignal trade;
      std::memcpy(&trade, frame.data() + static_cast<std::size_t>(nPos) * nItemSize, sizeof(IntraSignal));
      const double dPrice = trade.dPrice;
      ScanTrade(Scan, trade, bAdjust ? m_TradeSGDB->AjustaDado(dPrice, trade.dtDate, true) : dPrice);
    }
    NotifyScanProgress(Scan, i, nSize);
  }
  // A page that cannot be read also counts as the end. A smaller result would be taken for a
  // yield, and the caller would leave the scan open with no continuation queued.
  return std::max(i, nSize);
}

void TBoletadaCalc::ScanTrade(TScan& Scan, const IntraSignal& Trade, double P) {
  const TTradeType type = Trade.TradeType;
  const TQuoteIdentifier qid = Trade.QuoteID();
  // Once one aggression has passed the start, the start is not compared again, since the trades
  // come in order. The end is tested on each trade.
  const bool bInRange = (Scan.bMetInRange || !(qid < m_qidStart)) && (IsZeroQuote(m_qidEnd) || !(qid > m_qidEnd));
  if (!bInRange || !IsAggression(type)) return;
  Scan.bMetInRange = true;
  const bool bBuy = type == TTradeType::ttBuyer;
  const std::int32_t nAggressor = AggressorOf(Trade);
  const std::int64_t nQtd = Trade.nQtd;
  if (Scan.nCandidate >= 0) {
    BoletadaRec& run = m_lstValues[static_cast<std::size_t>(Scan.nCandidate)];
    // The second is that of the run's first trade, so 10:00:00.900 and 10:00:01.100 never share a
    // run. The price is held against the last one joined: buys at 10.00 and 10.05 form a run, and
    // a further buy at 10.00 breaks it.
    if (run.Trade == type && WholeSecondOf(Trade.dtDate) == WholeSecondOf(run.qidFirst.dtDate) &&
        nAggressor == run.nAgent && PassesAgentFilter(nAggressor) && (bBuy ? P >= run.dPrice : P <= run.dPrice)) {
      run.nQtd += nQtd;
      run.dPrice = P;
      run.qidLast = qid;
      if (Scan.nFirst == -1) Scan.nFirst = Scan.nCandidate;
      return;
    }
  }
  // Any aggression that does not join ends the run, even one that the side or agent filter drops
  // just below.
  Scan.nCandidate = -1;
  if (PassesAgentFilter(nAggressor) && SideAllowed(type)) {
    // The previous run can no longer grow, so its total is final and it is removed if it fails the
    // filter. The new run then takes over its index: if run 4 is dropped, the new one becomes run
    // 4.
    if (!m_lstValues.empty() && !PassesQtdFilter(m_lstValues.back().nQtd)) m_lstValues.pop_back();
    m_lstValues.push_back({.qidFirst = qid,
                           .qidLast = qid,
                           .dPrice = P,
                           .sFirstPrice = P,
                           .nAgent = nAggressor,
                           .nQtd = nQtd,
                           .Trade = type});
    Scan.nCandidate = static_cast<std::int32_t>(m_lstValues.size()) - 1;
  }
  if (Scan.nFirst == -1 && !m_lstValues.empty()) Scan.nFirst = static_cast<std::int32_t>(m_lstValues.size()) - 1;
}

// Full calculation.

void TBoletadaCalc::CreateIndicatorValues() {
  if (!ContinueCalc()) {
    m_lstValues.clear();
    // A start quote past the end gives -1 and thus index 0; ScanTrade still skips what lies before
    // the start.
    SetCalcToIndex(std::max(IndexOfQuote(m_qidStart), 0));
  }
  // Only a full calculation may be cut into slices.
  m_bFullRequest = true;
  CreateIndicatorValuesRT(CalcToIndex());
  // The scan yielded. Nothing is sent until the last slice has finished.
  if (ContinueCalc()) return;
  NotificaProgress(100);
  SendBoletadaFull();
}

// Sending.

void TBoletadaCalc::SendBoletadaFull() {
  // Without a main counterpart the list is not copied out; listeners are told to read lstValues()
  // again.
  if (HasNoMain()) return NotifyNewValues(0, 0, 0, TDataChangeAction::caFull);
  std::vector<BoletadaRec> lstCopy(m_lstValues);
  // Only the copy loses an unfinished last run. The calculator keeps it, since the next trade may
  // lift it over the filter.
  if (!lstCopy.empty() && !PassesQtdFilter(lstCopy.back().nQtd)) lstCopy.pop_back();
  // An empty list goes too, so that the holders drop runs that are gone.
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddBoletadaFullSafe(AssetID(), MainID(), std::move(lstCopy));
}

void TBoletadaCalc::SendBoletadaPartial(std::int32_t nFrom, std::int32_t nTo) {
  // -1 means that the scan touched no run.
  if (nFrom < 0) return;
  if (HasNoMain()) return NotificaNewData(nFrom, 0, TDataChangeAction::caNothing, 0);
  TBaseDataLoader* loader = g_DataLoader;
  if (!loader) return;
  const auto nLast = static_cast<std::int32_t>(m_lstValues.size()) - 1;
  for (std::int32_t i = nFrom; i <= std::min(nTo, nLast); ++i) {
    const BoletadaRec& run = m_lstValues[static_cast<std::size_t>(i)];
    // The last run is held back while its total fails the filter, and goes out under the same
    // index once a later trade lifts it.
    if (i == nLast && !PassesQtdFilter(run.nQtd)) continue;
    loader->AddBoletadaPartialSafe(AssetID(), MainID(), i, run);
  }
}

// Single-trade changes.

void TBoletadaCalc::SingleQuoteIndicatorUpdate(std::int32_t nIndex, TDataChangeAction a_atKind,
                                               const IntraSignal* OldTrade) {
  // Index 0 does not come from OnNewData, which treats it as a full change.
  if (!m_TradeSGDB || m_TradeSGDB->GetSize() == 0 || nIndex <= 0) return;
  // On an edit the new version goes in before the old one comes out. With no quantity filter, a
  // one-trade run edited from 500 to 600 passes through 1,100 to 600; the other order would bring
  // it to 0 and erase it.
  if (a_atKind == TDataChangeAction::caEdited || a_atKind == TDataChangeAction::caInserted) AddQuoteToIndicator(nIndex);
  if ((a_atKind == TDataChangeAction::caEdited || a_atKind == TDataChangeAction::caDeleted) && OldTrade) {
    DeleteQuoteFromIndicator(*OldTrade);
  }
  AppendLogPerformance(fmt::format("TBoletadaCalc.SingleQuoteIndicatorUpdate ( {} ) : AddedType ={} Index={} Size: {}",
                                   AssetID().strTicker, ChangeActionToStr(a_atKind), nIndex, m_TradeSGDB->GetSize()),
                       PerformanceLogType::pltCalc, 0);
}

bool TBoletadaCalc::FindBoletada(const TQuoteIdentifier& qid, std::int32_t& nIndex) const {
  // Runs are in trade order, so going back from the newest, the first one that ends before qid is
  // its predecessor. With runs over quotes 10-12 and 20-25, quote 22 gives index 1 and true, 15
  // gives 0 and false, and 5 gives -1 and false.
  for (auto i = static_cast<std::int32_t>(m_lstValues.size()) - 1; i >= 0; --i) {
    const BoletadaRec& run = m_lstValues[static_cast<std::size_t>(i)];
    if (!(qid < run.qidFirst) && !(qid > run.qidLast)) {
      nIndex = i;
      return true;
    }
    if (run.qidLast < qid) {
      nIndex = i;
      return false;
    }
  }
  nIndex = -1;
  return false;
}

void TBoletadaCalc::DeleteQuoteFromIndicator(const IntraSignal& Old) {
  try {
    const TQuoteIdentifier qid = Old.QuoteID();
    if (!InRange(qid) || !IsAggression(Old.TradeType) || !PassesAgentFilter(AggressorOf(Old))) return;
    std::int32_t i = -1;
    FindBoletada(qid, i);
    if (i < 0) return;
    BoletadaRec& run = m_lstValues[static_cast<std::size_t>(i)];
    // FindBoletada may have returned a mere predecessor. A run of another side, second or agent
    // never counted this trade, so nothing is taken from it.
    if (run.Trade != Old.TradeType || WholeSecondOf(run.qidFirst.dtDate) != WholeSecondOf(Old.dtDate) ||
        run.nAgent != AggressorOf(Old)) {
      return;
    }
    run.nQtd -= Old.nQtd;
    // A run that is used up or no longer passes the filter falls through to the erase below.
    if (run.nQtd > 0 && PassesQtdFilter(run.nQtd)) {
      const std::int32_t nAt = IndexOfQuote(qid);
      if (run.qidFirst == qid && nAt >= 0) {
        run.sFirstPrice = CloseAt(nAt);
        run.qidFirst = m_TradeSGDB->GetQuoteID();
      } else if (run.qidLast == qid) {
        // The trade itself when it was edited, else the one before the gap it left.
        std::int32_t nLast = nAt < 0 ? m_TradeSGDB->GetSize() - 1 : nAt;
        if (const std::optional<IntraSignal> at = TradeAt(m_TradeSGDB, nLast); at && at->QuoteID() != qid) --nLast;
        if (nLast >= 0) {
          run.dPrice = CloseAt(nLast);
          run.qidLast = m_TradeSGDB->GetQuoteID();
        }
      }
      return SendBoletadaPartial(i, i);
    }
    m_lstValues.erase(m_lstValues.begin() + i);
    // Erasing moves each later run down by one index, so all of them are sent again from there.
    // The minimum covers the case where the erased run was the last.
    const auto nLast = static_cast<std::int32_t>(m_lstValues.size()) - 1;
    SendBoletadaPartial(std::min(i, nLast), nLast);
  } catch (const std::exception& e) {
    TExceptionObject::SilentException(
        this, fmt::format("TBoletadaCalc.DeleteQuoteFromIndicator  {} Error={}", AssetText(), e.what()));
  }
}

std::optional<BoletadaRec> TBoletadaCalc::RunOf(std::int32_t nFrom, std::int32_t nTo, TTradeType type,
                                                std::int32_t nAgent) {
  std::optional<BoletadaRec> run;
  // Price and second are not tested again, because callers pass a stretch of a run already built.
  // An empty stretch, with nTo before nFrom, gives no run.
  for (std::int32_t i = nFrom; i <= nTo; ++i) {
    const std::optional<IntraSignal> trade = TradeAt(m_TradeSGDB, i);
    if (!trade || trade->TradeType != type || AggressorOf(*trade) != nAgent) continue;
    const double dClose = CloseAt(i);
    if (!run) {
      run = BoletadaRec{.qidFirst = trade->QuoteID(),
                        .qidLast = trade->QuoteID(),
                        .dPrice = dClose,
                        .sFirstPrice = dClose,
                        .nAgent = nAgent,
                        .nQtd = trade->nQtd,
                        .Trade = type};
      continue;
    }
    run->nQtd += trade->nQtd;
    run->dPrice = dClose;
    run->qidLast = trade->QuoteID();
  }
  return run;
}

void TBoletadaCalc::AddQuoteToIndicator(std::int32_t nIndex) {
  try {
    if (m_lstValues.empty()) return;
    const std::optional<IntraSignal> found = TradeAt(m_TradeSGDB, nIndex);
    if (!found) return;
    const IntraSignal& T = *found;
    const TQuoteIdentifier qid = T.QuoteID();
    const TTradeType type = T.TradeType;
    const std::int32_t nAggressor = AggressorOf(T);
    if (!InRange(qid) || !IsAggression(type) || !PassesAgentFilter(nAggressor) || !SideAllowed(type)) return;
    const bool bBuy = type == TTradeType::ttBuyer;
    const double P = T.dPrice;
    std::int32_t i = -1;
    const bool bInside = FindBoletada(qid, i);
    if (i < 0) return;
    const auto nLastBefore = static_cast<std::int32_t>(m_lstValues.size()) - 1;
    const auto sameRun = [&](const BoletadaRec& run) {
      return run.Trade == type && WholeSecondOf(T.dtDate) == WholeSecondOf(run.qidFirst.dtDate) &&
             run.nAgent == nAggressor;
    };
    // Joins run x; the result is the run sent last.
    const auto join = [&](std::int32_t x) {
      BoletadaRec& run = m_lstValues[static_cast<std::size_t>(x)];
      run.nQtd += T.nQtd;
      if (PassesQtdFilter(run.nQtd)) {
        // A trade added at either edge widens the run's quote range, by which FindBoletada finds
        // it later.
        if (qid < run.qidFirst) run.qidFirst = qid;
        if (qid > run.qidLast) run.qidLast = qid;
        SendBoletadaPartial(std::max(x - 1, 0), x);
        return;
      }
      // A larger total can also fail: with a "less than 500" filter, a run of 450 that gains 100
      // has to go.
      m_lstValues.erase(m_lstValues.begin() + x);
      const auto nLast = static_cast<std::int32_t>(m_lstValues.size()) - 1;
      SendBoletadaPartial(std::min(std::max(x - 1, 0), nLast), nLast);
    };
    const BoletadaRec R = m_lstValues[static_cast<std::size_t>(i)];
    if (sameRun(R) && (!bBuy || bInside || P >= R.dPrice)) return join(i);
    // In the gap between two runs the trade may also belong to the front of the following one.
    if (!bInside && i < nLastBefore) {
      const BoletadaRec& N = m_lstValues[static_cast<std::size_t>(i) + 1];
      if (sameRun(N) && (bBuy ? P >= N.dPrice : P <= N.sFirstPrice)) return join(i + 1);
    }
    const BoletadaRec alone{.qidFirst = qid,
                            .qidLast = qid,
                            .dPrice = P,
                            .sFirstPrice = P,
                            .nAgent = nAggressor,
                            .nQtd = T.nQtd,
                            .Trade = type};
    if (!bInside) {
      if (!PassesQtdFilter(T.nQtd)) return;
      // The new run goes right after its predecessor, which keeps the list in trade order for
      // FindBoletada.
      m_lstValues.insert(m_lstValues.begin() + i + 1, alone);
      return SendBoletadaPartial(i, static_cast<std::int32_t>(m_lstValues.size()) - 1);
    }
    // T splits R: R up to the trade before T, T alone, and the rest of R after it.
    const std::int32_t nFirst = IndexOfQuote(R.qidFirst);
    const std::int32_t nLastOfR = IndexOfQuote(R.qidLast);
    std::vector<BoletadaRec> lstParts;
    if (const std::optional<BoletadaRec> head = RunOf(nFirst, nIndex - 1, R.Trade, R.nAgent);
        head && PassesQtdFilter(head->nQtd)) {
      lstParts.push_back(*head);
    }
    if (PassesQtdFilter(T.nQtd)) lstParts.push_back(alone);
    if (nLastOfR > nIndex) {
      const std::optional<IntraSignal> next = TradeAt(m_TradeSGDB, nIndex + 1);
      const std::int32_t nNextAgent = next ? AggressorOf(*next) : R.nAgent;
      // The remainder is judged on its total, as every other run.
      if (const std::optional<BoletadaRec> tail = RunOf(nIndex + 1, nLastOfR, R.Trade, nNextAgent);
          tail && PassesQtdFilter(tail->nQtd)) {
        lstParts.push_back(*tail);
      }
    }
    m_lstValues.erase(m_lstValues.begin() + i);
    // R gives way to between zero and three parts at the same place. The indexes behind it may
    // shift, so the runs are sent again up to the end.
    m_lstValues.insert(m_lstValues.begin() + i, lstParts.begin(), lstParts.end());
    SendBoletadaPartial(std::max(i - 1, 0), static_cast<std::int32_t>(m_lstValues.size()) - 1);
  } catch (const std::exception& e) {
    TExceptionObject::SilentException(
        this, fmt::format("TBoletadaCalc.AddQuoteToIndicator  {} Start:{} Error={}", AssetText(), nIndex, e.what()));
  }
}

}  // namespace velmar

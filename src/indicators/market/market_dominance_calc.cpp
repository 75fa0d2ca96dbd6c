/*
 * Computes, for the drawn assets, the percentage that a daily close holds of the summed closes of
 * the named assets. LoadParams opens the daily series and notes which assets are drawn. A full run
 * then prunes dead series, adds the closes per chart bar into m_arCandleSums and divides by those
 * sums, so the sums must be ready before the lines. OnNewData turns a notification from the chart
 * or from one of the series into a chart index and recalculates from there. These passes move the
 * cursors of the chart and the series, so a position does not survive a call.
 */
#include "indicators/market/market_dominance_calc.h"

#include <algorithm>
#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "loaders/calc_data_loader.h"
#include "model/calendar/time_zone_manager.h"

namespace velmar {
namespace {

// Counts every named asset, drawn or not, and gives at least one line, because the real-time path
// reads Lines()[0] directly. Three named assets give 3, none gives 1.
std::int32_t LineCount(const ParamArray& Params) {
  const auto n = std::ranges::count_if(Params, [](const ParamRec& p) { return NamesAsset(p.Name); });
  return n < 2 ? 1 : static_cast<std::int32_t>(n);
}

constexpr std::int64_t c_nNotDrawn = -1;

}  // namespace

TMarketDominanceCalc::TMarketDominanceCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itCriptoMarketDominance, a_pdbData, lstParams, LineCount(lstParams), 0,
                         false) {}

TMarketDominanceCalc::~TMarketDominanceCalc() { m_lstSGDBs.clear(); }

void TMarketDominanceCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_lstCriptos.clear();
  m_lstSGDBs.clear();
  for (const ParamRec& param : Params()) {
    if (!NamesAsset(param.Name)) continue;
    const TAssetIdentifier AssetID = TAssetIdentifier::FromString(param.Name);
    // An asset that is not found or has no data gets no series and adds nothing to the sums. It
    // can still be listed as drawn below, and its line then stays at 0.
    if (TCalcAsset* asset = GetOtherAsset(AssetID); asset && asset->CalcData()) {
      m_lstSGDBs.push_back(
          OpenSerie(*asset, m_pdbData, {.Level = TSerieLevel::lvDay, .nOffset = 1, .nFactor = 1}, this));
    }
    // A value of -1 leaves the asset in the sums but without a line. Line p belongs to
    // m_lstCriptos[p], not to series p, so the two lists may differ in length.
    if (param.Value != c_nNotDrawn) m_lstCriptos.push_back(AssetID);
  }
}

// A series whose asset went or lost its data leaves the list, and is freed.
void TMarketDominanceCalc::Prune() {
  TCalcDaemon* daemon = g_CalcDaemon;
  // Runs backwards, so that an erase shifts only entries already visited.
  for (auto i = std::ssize(m_lstSGDBs) - 1; i >= 0; --i) {
    TCustomCalcPriceSGDB& serie = *m_lstSGDBs[static_cast<std::size_t>(i)];
    TCalcAsset* asset = daemon ? daemon->AssetManager().GetAsset(serie.AssetID()) : nullptr;
    if (!asset || !asset->CalcData()) m_lstSGDBs.erase(m_lstSGDBs.begin() + i);
  }
}

// Without a time-zone manager no date moves.
TDateTime TMarketDominanceCalc::SerieDate(TCustomCalcPriceSGDB& Serie) const {
  const TCalcDaemon* daemon = g_CalcDaemon;
  TRuvTimeZoneManager* zones = daemon ? daemon->TimeZoneManager() : nullptr;
  const std::uint8_t nFrom = Serie.AssetID().nBolsa;
  const std::uint8_t nTo = m_pdbData->AssetID().nBolsa;
  return zones && nFrom != nTo ? zones->AdjustTimeZone(Serie.Date(), nFrom, nTo) : Serie.Date();
}

// Exactly the base date, taken in the series' own zone.
bool TMarketDominanceCalc::SerieGoTo(TCustomCalcPriceSGDB& Serie, TDateTime dtBase) const {
  const TCalcDaemon* daemon = g_CalcDaemon;
  TRuvTimeZoneManager* zones = daemon ? daemon->TimeZoneManager() : nullptr;
  const std::uint8_t nFrom = m_pdbData->AssetID().nBolsa;
  const std::uint8_t nTo = Serie.AssetID().nBolsa;
  return Serie.GoToDate(zones && nFrom != nTo ? zones->AdjustTimeZone(dtBase, nFrom, nTo) : dtBase);
}

void TMarketDominanceCalc::SizeLines() {
  const auto nSize = static_cast<std::size_t>(std::max(m_pdbData->GetValidSize(), 0));
  // Stored values survive the resize, which lets the real-time pass compare against them; added
  // bars start at 0.
  for (std::size_t p = 0; p < m_lstCriptos.size() && p < Lines().size(); ++p) Lines()[p].resize(nSize, 0);
}

void TMarketDominanceCalc::ComputeSums(std::int32_t nStart) {
  TCustomCalcSGDB& B = *m_pdbData;
  m_arCandleSums.resize(static_cast<std::size_t>(std::max(B.GetValidSize(), 0)), 0);
  // Every sum that is summed again starts from 0.
  const std::ptrdiff_t nFrom =
      nStart == c_nNoStart ? 0 : std::clamp<std::ptrdiff_t>(nStart - 1, 0, std::ssize(m_arCandleSums));
  std::fill(m_arCandleSums.begin() + nFrom, m_arCandleSums.end(), 0);
  for (const TListenedSerie& entry : m_lstSGDBs) {
    TCustomCalcPriceSGDB& S = *entry;
    if (S.GetSize() <= 0) continue;
    S.PriorAll();
    TDateTime d = SerieDate(S);
    if (nStart != c_nNoStart) {
      MoveTo(B, nStart);
      B.Prior();
      // A series that begins after the start is entered at its own first bar, as it has nothing to
      // add before that.
      if (B.GetDate() > d) d = B.GetDate();
    }
    if (!B.GoToDate(d)) continue;
    for (;;) {
      const auto k = static_cast<std::size_t>(B.GetActualIndex());
      // Both cursors normally step together, and the search runs only when the dates part. If the
      // series has no bar that day, the chart alone moves on.
      if (SerieDate(S) != B.GetDate() && !SerieGoTo(S, B.GetDate())) {
        if (!B.Next()) break;
        continue;
      }
      if (k < m_arCandleSums.size()) m_arCandleSums[k] += S.Close();
      S.Next();
      if (!B.Next()) break;
    }
  }
}

void TMarketDominanceCalc::ComputeLines(std::int32_t nStart, bool bOnlyChanges, std::int32_t& nFirst) {
  TCustomCalcSGDB& B = *m_pdbData;
  const bool bDaily = B.GetLevel() == TSerieLevel::lvDay;
  for (std::size_t p = 0; p < m_lstCriptos.size() && p < Lines().size(); ++p) {
    const TAssetIdentifier& AssetID = m_lstCriptos[p];
    const auto found = std::ranges::find_if(m_lstSGDBs, [&](const TListenedSerie& serie) {
      const TAssetIdentifier& id = serie->AssetID();
      return id.strTicker == AssetID.strTicker && id.nBolsa == AssetID.nBolsa && id.ftFeed == AssetID.ftFeed;
    });
    if (found == m_lstSGDBs.end() || (*found)->GetSize() <= 0) continue;
    TCustomCalcPriceSGDB& S = **found;
    std::vector<double>& line = Lines()[p];
    // nFirst carries over from line to line, so it ends as the lowest index that changed in any of
    // them.
    const auto store = [&](std::size_t k, double value) {
      if (k >= line.size()) return;
      if (!bOnlyChanges) {
        line[k] = value;
      } else if (line[k] != value || std::isnan(line[k]) || std::isnan(value)) {
        line[k] = value;
        if (nFirst < 0 || static_cast<std::int32_t>(k) < nFirst) nFirst = static_cast<std::int32_t>(k);
      }
    };
    S.PriorAll();
    TDateTime d = SerieDate(S);
    if (nStart != c_nNoStart) {
      MoveTo(B, nStart);
      if (B.GetDate() > d) d = B.GetDate();
    }
    if (!B.GoToDate(d)) continue;
    do {
      const auto k = static_cast<std::size_t>(B.GetActualIndex());
      if (SerieDate(S) != B.GetDate() && !SerieGoTo(S, B.GetDate())) {
        // A day without a bar of the asset repeats its dominance.
        if (k >= 1 && k < line.size()) store(k, line[k - 1]);
        // In a do-while, continue still evaluates B.Next(), so the loop moves on to the next day.
        continue;
      }
      const double close = S.Close();
      const double sum = k < m_arCandleSums.size() ? m_arCandleSums[k] : 0;
      // Closes of 60, 30 and 10 sum to 100 and store 60 for the first asset. When the test fails
      // nothing is stored: the slot keeps its 0 in a full run and its former value in real time.
      if (bDaily && sum > 0 && close <= sum) store(k, close / sum * 100);
      S.Next();
    } while (B.Next());
  }
}

void TMarketDominanceCalc::CreateIndicatorValues() {
  if (m_pdbData && !Lines().empty() && !m_lstCriptos.empty() && !m_lstSGDBs.empty()) {
    Prune();
    const auto nSize = static_cast<std::size_t>(std::max(m_pdbData->GetValidSize(), 0));
    for (std::size_t p = 0; p < m_lstCriptos.size() && p < Lines().size(); ++p) Lines()[p].assign(nSize, 0);
    m_arCandleSums.clear();
    ComputeSums(c_nNoStart);
    std::int32_t nUnused = -1;
    ComputeLines(c_nNoStart, false, nUnused);
  }
  NotificaProgress(100);
}

std::int32_t TMarketDominanceCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!m_pdbData) return -1;
  if (Lines()[0].empty() || nStart == 0) {
    CreateIndicatorValues();
    return 0;
  }
  Prune();
  const auto nFormer = static_cast<std::int32_t>(Lines()[0].size());
  SizeLines();
  // The bar before the start is summed again too, and the values of both divided by their new sums.
  const std::int32_t nFrom = std::max(nStart - 1, 0);
  // Both calls begin at the same bar. For an nStart of 10, nFrom is 9: ComputeSums gets 10 and
  // steps back one itself, ComputeLines gets 9.
  ComputeSums(nFrom == 0 ? c_nNoStart : nFrom + 1);
  std::int32_t nFirst = -1;
  ComputeLines(nFrom == 0 ? c_nNoStart : nFrom, true, nFirst);
  // Added bars count as changed even when their value equals the 0 they were filled with. Growing
  // from 100 to 101 bars gives 100 if nothing else differs, and 99 if bar 99 changed too.
  if (std::ssize(Lines()[0]) > nFormer) nFirst = nFirst < 0 ? nFormer : std::min(nFirst, nFormer);
  return nFirst;
}

void TMarketDominanceCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                     std::int32_t) {
  if (!m_pdbData) return;
  std::int32_t r = 0;
  if (a_nStart == 0 || Lines()[0].empty() || a_atType == TDataChangeAction::caFull) {
    CreateIndicatorValues();
  } else if (IsOneOfSeries(m_lstSGDBs, Sender)) {
    // Here a_nStart counts the sender's bars, so it becomes a chart index by way of the date, in
    // the chart's zone. The cast holds because the sender was just found among the price series.
    auto& S = static_cast<TCustomCalcPriceSGDB&>(*Sender);
    MoveTo(S, a_nStart);
    m_pdbData->GoToDate(SerieDate(S));
    r = CreateIndicatorValuesRT(m_pdbData->GetActualIndex());
  } else {
    r = CreateIndicatorValuesRT(a_nStart);
  }
  // A negative result means that no value changed, and nobody is notified.
  if (r < 0) return;
  if (const std::int32_t nMapped = MapCustomValues(r, r); nMapped >= 0) NotifyNewValues(r, nMapped, r, a_atType);
}

}  // namespace velmar

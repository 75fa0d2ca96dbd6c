/*
 * Copies the closes of a combined price series onto the chart's bars, matching them by date.
 * LoadParams chooses the two assets, opens the combined series with this calculator as its
 * listener and hands it the index asset and multipliers. A full calculation walks all the chart's
 * bars; OnNewData rewrites only the tail when it can. Both move the cursors of the two series, so
 * the chart's is guarded by a keeper.
 */
#include "indicators/market/index_pair_calc.h"

#include <algorithm>
#include <cmath>

#include "calc/calc_asset.h"
#include "core/enum_names.h"
#include "indicators/framework/serie_cursor.h"
#include "logging/log.h"

namespace velmar {

TIndexPairCalc::TIndexPairCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itIndexPair, a_pdbData, std::move(lstParams), 1, 0, false) {}

// Given up in the destructor's body, while the other members and the base class still exist.
TIndexPairCalc::~TIndexPairCalc() { pSGBD.reset(); }

void TIndexPairCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Back to the defaults first, so that a parameter missing from the new list does not keep the
  // value of an earlier load.
  m_nAssetMult = 1;
  m_nShortMult = 1;
  m_itIndexingType = TIndexingType::itSubtraction;
  for (const ParamRec& param : Params()) {
    // An asset is given by the parameter's name, not its value: a value of 0 makes it the main
    // asset, any other the index asset.
    if (NamesAsset(param.Name)) {
      (param.Value != 0 ? m_ShortAssetID : m_AssetID) = TAssetIdentifier::FromString(param.Name);
    } else if (param.Name == "itIndexingType") {
      m_itIndexingType = static_cast<TIndexingType>(static_cast<std::uint8_t>(param.Value));
    } else if (param.Name == "nAssetMult") {
      m_nAssetMult = param.AsInteger();
    } else if (param.Name == "nShortMult") {
      m_nShortMult = param.AsInteger();
    }
  }
  // Dropped before the early returns below, so a refused or unavailable pair leaves no series of
  // the earlier parameters.
  pSGBD.reset();
  // A kind of combination beyond the four known ones would combine nothing: it is refused, and the line stays empty.
  if (!IsKnownEnum(m_itIndexingType)) {
    AppendLogError("TIndexPairCalc.LoadParams Unknown itIndexingType={} AssetID={} ShortAssetID={}",
                   static_cast<int>(m_itIndexingType), m_AssetID.ToString(), m_ShortAssetID.ToString());
    return;
  }
  TCalcAsset* main = GetOtherAsset(m_AssetID);
  // The result is not used: only the main asset decides whether a series is opened.
  GetOtherAsset(m_ShortAssetID);
  // A main asset that cannot be had (a replay exchange yields none) leaves the line empty.
  if (!main || !main->CalcData()) return;
  pSGBD = OpenSerie(*main, m_pdbData, ShapeOf(m_pdbData), this);
  pSGBD->SetIndex(m_ShortAssetID, true, m_itIndexingType, m_nAssetMult, m_nShortMult);
}

void TIndexPairCalc::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  if (pSGBD && m_pdbData) {
    TCustomCalcSGDB& B = *m_pdbData;
    const TSerieCursorKeeper keeper(B);
    // Both cursors start from the beginning; the chart's then advances one bar per position of the
    // line, and the pair's follows by date.
    B.PriorAll();
    pSGBD->PriorAll();
    line.assign(static_cast<std::size_t>(std::max(B.GetSize(), 0)), 0);
    std::int32_t nSent = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      pSGBD->GoToDate(B.GetDate());
      line[i] = pSGBD->Close();
      B.Next();
      // The walk fills the first half of the progress: bar 100 of 200 gives 25. It is sent only
      // when the whole number grows, not for each bar.
      const auto p = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(i) / line.size() * 50));
      if (p > nSent) {
        nSent = p;
        NotificaProgress(p);
      }
    }
  }
  // Sent even when there is no series, so whoever waits for the end gets it.
  NotificaProgress(100);
}

void TIndexPairCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                               std::int32_t) {
  if (!m_pdbData) return;
  std::vector<double>& line = Lines()[0];
  std::int32_t a = 0;
  // The tail alone can be rewritten only over a line already built; otherwise everything is
  // calculated and a stays 0.
  if (a_nStart > 0 && !line.empty() && a_atType != TDataChangeAction::caFull && pSGBD) {
    TCustomCalcSGDB& B = *m_pdbData;
    const TSerieCursorKeeper keeper(B);
    // The start counts bars of the sender. When the pair's series sent it, it is turned into a
    // position on the chart through the bar's date, as the two series may have different numbers
    // of bars.
    a = a_nStart;
    if (Sender == pSGBD.get()) {
      // A bar of the pair series: the chart's bar of its date.
      MoveTo(*pSGBD, a_nStart);
      B.GoToDate(pSGBD->Date());
      a = B.GetActualIndex();
    } else {
      MoveTo(B, a_nStart);
      pSGBD->GoToDate(B.GetDate());
    }
    line.resize(static_cast<std::size_t>(std::max(B.GetSize(), 0)), 0);
    // Every bar from the start to the end is written again, not just the one that changed.
    for (auto i = static_cast<std::size_t>(a); i < line.size(); ++i) {
      pSGBD->GoToDate(B.GetDate());
      line[i] = pSGBD->Close();
      B.Next();
    }
  } else {
    CreateIndicatorValues();
  }
  // A negative mapped position means there is nothing to announce.
  if (const std::int32_t nMapped = MapCustomValues(a, a); nMapped >= 0) NotifyNewValues(a, nMapped, a, a_atType);
}

}  // namespace velmar

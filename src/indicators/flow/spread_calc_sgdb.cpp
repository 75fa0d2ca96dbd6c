/*
 * Subtracts a reference asset's close from the base close, bar by bar. LoadParams builds and
 * subscribes the reference series; the full pass then walks the base series forward, while the
 * realtime pass restarts near a given index and returns the first bar whose value changed. Both
 * move the cursors of the two series, so a subtraction is valid only after AlignReference has run
 * for the current base bar.
 */
#include "indicators/flow/spread_calc_sgdb.h"

#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_asset_quote.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "indicators/classic/classic_bars.h"
#include "loaders/calc_data_loader.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nReferenceValue = 999;

TCalcAsset* ReferenceAsset(const TAssetIdentifier& AssetID) {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (!daemon) return nullptr;
  return daemon->AssetManager().GetAsset(AssetID, {.bCreateAsset = true, .bCreateData = true});
}

}  // namespace

TSpreadCalcSGDB::TSpreadCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itSpread, a_pdbData, std::move(lstParams), 1, 0, false) {}

TSpreadCalcSGDB::~TSpreadCalcSGDB() { ReleaseReference(); }

// Undoes what LoadParams registered. The asset is found again through the series' own identifier,
// so the series has to be reset last. A second call finds a null pointer and does nothing.
void TSpreadCalcSGDB::ReleaseReference() {
  if (!m_pdbRef) return;
  m_pdbRef->RemoveNotifiable(this, true);
  if (TCalcAsset* asset = ReferenceAsset(m_pdbRef->AssetID())) asset->Quote().RemoveCotationSubscriber(this);
  m_pdbRef.reset();
}

void TSpreadCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  auto* base = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  for (const ParamRec& param : Params()) {
    if (param.Value != c_nReferenceValue) continue;
    TCalcAsset* asset = ReferenceAsset(TAssetIdentifier::FromString(param.Name));
    if (!asset || !asset->CalcData()) continue;
    // The old reference goes only once the new asset is known to have data, so a parameter that
    // leads to none leaves the earlier reference in place.
    ReleaseReference();
    m_pdbRef = std::make_unique<TCustomCalcPriceSGDB>(
        *asset->CalcData(), false, m_pdbData ? m_pdbData->CurrentFrequency() : TFrequencySerieUpdate::fsuUnknown,
        base ? base->AssetIndexer() : nullptr, 1, m_pdbData ? m_pdbData->GetOffset() : 1,
        m_pdbData ? m_pdbData->GetLevel() : TSerieLevel::lvMinute);
    m_pdbRef->AddNotifiable(this, 0);
    asset->Quote().AddCotationSubscriber(this);
  }
}

double TSpreadCalcSGDB::BaseClose() {
  auto* base = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  return base ? base->Close() : m_pdbData->GetValueByType(bar::Close);
}

// The delta is signed and counted from the reference cursor's present bar: 2 moves it two bars
// forward, -2 two bars back. Requires both series.
void TSpreadCalcSGDB::AlignReference() {
  const TQuoteIdentifier qid = m_pdbData->GetQuoteID();
  std::int32_t nDelta = 0;
  m_pdbRef->DeltaBetweenActualData(qid.dtDate, qid.nQuoteNumber, nDelta);
  if (nDelta > 0) {
    m_pdbRef->NextN(nDelta);
  } else if (nDelta < 0) {
    m_pdbRef->PriorN(-nDelta);
  }
}

void TSpreadCalcSGDB::CreateIndicatorValues() {
  if (!m_pdbRef || !m_pdbRef->Data() || !m_pdbData) return;
  std::vector<double>& line = Lines()[0];
  line.assign(static_cast<std::size_t>(std::max(m_pdbData->GetSize(), 0)), 0);
  if (!line.empty()) {
    m_pdbData->PriorAll();
    std::int32_t nSent = 0;
    const auto nLength = static_cast<std::int32_t>(line.size());
    for (std::int32_t i = 0; i < nLength; ++i) {
      AlignReference();
      line[static_cast<std::size_t>(i)] = BaseClose() - m_pdbRef->Close();
      // Progress goes out only when the rounded percentage grows: with 1,000 bars, i = 6 gives
      // 0.6, which rounds to 1 and is the first one sent.
      const auto p = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(i) / nLength * 100));
      if (p > nSent) {
        nSent = p;
        NotificaProgress(p);
      }
      m_pdbData->Next();
    }
  }
  NotificaProgress(100);
}

std::int32_t TSpreadCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::int32_t r = -1;
  if (!m_pdbData) return r;
  std::vector<double>& line = Lines()[0];
  // The line takes the base's length even while there is no reference to subtract.
  if (std::ssize(line) != m_pdbData->GetSize())
    line.resize(static_cast<std::size_t>(std::max(m_pdbData->GetSize(), 0)), 0);
  if (line.empty() || !m_pdbRef || !m_pdbRef->Data()) return r;
  std::int32_t s = nStart;
  m_pdbData->PriorAll();
  m_pdbData->NextN(s);
  m_pdbRef->PriorAll();
  m_pdbRef->NextN(s);
  const TQuoteIdentifier qidBase = m_pdbData->GetQuoteID();
  const TQuoteIdentifier qidRef = m_pdbRef->GetQuoteID();
  // The same index can stand for different times in the two series, so the pass starts at the
  // earlier of the two bars. If that takes the base cursor back 3 bars from index 50, s becomes 47
  // and stays in step with the cursor.
  const TQuoteIdentifier qidStart = qidRef < qidBase ? qidRef : qidBase;
  std::int32_t nDelta = 0;
  m_pdbData->DeltaBetweenActualData(qidStart.dtDate, qidStart.nQuoteNumber, nDelta);
  if (nDelta > 0) {
    m_pdbData->NextN(nDelta);
  } else if (nDelta < 0) {
    m_pdbData->PriorN(-nDelta);
  }
  s += nDelta;
  if (s >= std::ssize(line)) return -1;
  s = std::max(s, 0);
  for (std::int32_t k = s; k < std::ssize(line); ++k) {
    AlignReference();
    const double dValue = BaseClose() - m_pdbRef->Close();
    double& entry = line[static_cast<std::size_t>(k)];
    // A NaN on either side counts as a change, so a bar that stays NaN is reported on each pass.
    if (dValue != entry || std::isnan(dValue) || std::isnan(entry)) {
      entry = dValue;
      if (r < 0) r = k;
    }
    m_pdbData->Next();
  }
  return r;
}

bool TSpreadCalcSGDB::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  return GetValue(Sender, a_sValue);
}

}  // namespace velmar

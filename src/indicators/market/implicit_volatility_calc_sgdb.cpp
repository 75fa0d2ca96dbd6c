/*
 * Keeps one line of zeros as long as an option's series and follows the data a model would draw
 * on. Loading the parameters reads the option's data from its asset and opens a price series of
 * the underlying. From then on bars arrive through OnNewData from the chart's series and from the
 * underlying's, while the rate asset's quote triggers a complete rebuild. Both subscriptions hold
 * a pointer to this object, so they must be undone before it goes.
 */
#include "indicators/market/implicit_volatility_calc_sgdb.h"

#include "assets/custom_asset.h"
#include "calc/calc_asset.h"
#include "calc/calc_asset_quote.h"
#include "calc/calc_daemon.h"
#include "indicators/classic/classic_bars.h"
#include "loaders/calc_data_loader.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// The underlying asset is heard after the calculators of the chart's own series.
constexpr std::int32_t c_nStockPriority = 10;

// Null without a calculation daemon, so each caller has to test the result. With bCreate false the
// manager is asked not to create the asset.
TCalcAsset* CalcAssetOf(const TAssetIdentifier& AssetID, bool bCreate) {
  TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->AssetManager().GetAsset(AssetID, {.bCreateAsset = bCreate}) : nullptr;
}

}  // namespace

TImplicitVolatilityCalcSGDB::TImplicitVolatilityCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                         ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itImplicitVolatility, a_pdbData, std::move(lstParams), 1, 0, false) {
  // The rate asset is asked for with creation, unlike the option and its underlying, and is
  // subscribed to once here; the destructor undoes that.
  m_SelicAsset = CalcAssetOf({"RTDI1", 'F'}, true);
  if (m_SelicAsset) m_SelicAsset->Quote().AddCotationSubscriber(this);
}

TImplicitVolatilityCalcSGDB::~TImplicitVolatilityCalcSGDB() {
  ReleaseStockSerie();
  if (m_SelicAsset) m_SelicAsset->Quote().RemoveCotationSubscriber(this);
}

void TImplicitVolatilityCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("tmTheoreticalModel")) {
    m_tmTheoreticalModel = static_cast<TOptionTheoreticalModel>(p->AsInteger());
  }
  if (const ParamRec* p = FindParam("otOptionType")) m_otOptionType = static_cast<std::uint8_t>(p->AsInteger());
  if (const ParamRec* p = FindParam("nBinomialDepth")) m_nBinomialDepth = static_cast<std::uint16_t>(p->AsInteger());
  ReadOptionData();
}

// The listener is taken off before the series is destroyed. A second call finds a null pointer and
// does nothing, so every path may call this freely.
void TImplicitVolatilityCalcSGDB::ReleaseStockSerie() {
  if (m_pdbStockSGDB) m_pdbStockSGDB->RemoveNotifiable(this, true);
  m_pdbStockSGDB.reset();
}

void TImplicitVolatilityCalcSGDB::ReadOptionData() {
  TCalcAsset* asset = m_pdbData ? CalcAssetOf(m_pdbData->AssetID(), false) : nullptr;
  if (!asset) return;
  // These three are copied before the option test, so they are filled for an asset of another kind
  // too.
  m_atTipoAtivo = asset->TipoAtivo();
  m_nStrike = asset->StrikePrice();
  m_dtVencimentoDaOpcao = asset->Validity();
  if (!asset->IsOption()) return;
  const TAssetIdentifier& option = asset->AssetID();
  TCalcAsset* stock = CalcAssetOf({asset->TickerObj(), option.nBolsa, option.ftFeed}, false);
  if (!stock || !stock->CalcData()) return ReleaseStockSerie();
  // The base series may be of a kind that is not a price series; the cast then gives null and the
  // underlying's series is opened without an indexer.
  auto* base = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  // Assigning over the old series would destroy it with this calculator still on its list of
  // listeners.
  ReleaseStockSerie();
  m_pdbStockSGDB = std::make_unique<TCustomCalcPriceSGDB>(*stock->CalcData(), false, m_pdbData->CurrentFrequency(),
                                                          base ? base->AssetIndexer() : nullptr, m_pdbData->GetFactor(),
                                                          m_pdbData->GetOffset(), m_pdbData->GetLevel());
  m_pdbStockSGDB->AddNotifiable(this, c_nStockPriority);
}

// The underlying's data must still be there; a series over data that went is given up.
bool TImplicitVolatilityCalcSGDB::CalculationPossible() {
  if (m_atTipoAtivo != TAtivoType::atOpcao || !m_pdbStockSGDB) return false;
  TCalcAsset* stock = CalcAssetOf(m_pdbStockSGDB->AssetID(), false);
  if (!stock || !stock->CalcData()) {
    ReleaseStockSerie();
    return false;
  }
  return true;
}

// The values do not depend on nIndex: resize keeps what is there and appends zeros, so a line of
// 100 over a series of 103 bars gains three, and a shorter series cuts the line. The series'
// cursor is put back at the end because others read through it.
void TImplicitVolatilityCalcSGDB::FillFrom(std::int32_t nIndex) {
  if (!m_pdbData) return;
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  m_pdbData->GoToIndex(nIndex);
  const std::int32_t S = m_pdbData->GetSize();
  Lines()[0].resize(static_cast<std::size_t>(std::max(S, 0)), 0);
  // Progress is reported only for a build from the first bar, not for a real-time extension.
  if (nIndex == 0) {
    TPercentProgress progress(this);
    for (std::int32_t i = 0; i < S; ++i) progress.Report(i, S);
  }
  m_pdbData->GoToIndex(nBack);
}

void TImplicitVolatilityCalcSGDB::CreateIndicatorValues() {
  // Cleared before the test, so that a series on which calculation is impossible ends with an
  // empty line.
  Lines()[0].clear();
  m_bJaCalculouAlgumValor = false;
  if (CalculationPossible()) FillFrom(0);
}

std::int32_t TImplicitVolatilityCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (CalculationPossible()) FillFrom(nStart);
  return -1;
}

void TImplicitVolatilityCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                            std::int32_t) {
  // A start of 0 or a full change means a rebuild; anything else only extends the line.
  const bool bPartial = a_nStart != 0 && a_atType != TDataChangeAction::caFull;
  std::int32_t nResult = -1;
  if (bPartial) {
    const bool bStock = Sender && Sender == m_pdbStockSGDB.get();
    // A start sent by the underlying's series counts that series' bars, not the chart's, so the
    // chart's last bar is used instead.
    nResult = CreateIndicatorValuesRT(bStock && m_pdbData ? m_pdbData->GetSize() - 1 : a_nStart);
    if (Lines()[0].empty()) nResult = -1;
  } else if (Sender == this || Sender == m_pdbData || (Sender && Sender == m_pdbStockSGDB.get())) {
    // A rebuild answers only to this object, the base series or the underlying's; another sender
    // leaves nResult at -1 and nobody is notified.
    CreateIndicatorValues();
    nResult = 0;
  }
  // The extension returns -1, so a bar at position 57, say, lengthens the line silently; only a
  // rebuild gives 0 and is passed on.
  if (nResult >= 0) NotifyNewValues(nResult, nResult, bPartial ? a_nStart : 0, a_atType);
  if (a_atType == TDataChangeAction::caFull) NotificaProgress(100);
}

// A new rate concerns every bar, hence the rebuild and the notice from position 0.
void TImplicitVolatilityCalcSGDB::CalcAssetCotationChange(TCalcAssetQuote&) {
  CreateIndicatorValues();
  NotifyNewValues(0, 0, 0, TDataChangeAction::caNothing);
}

}  // namespace velmar

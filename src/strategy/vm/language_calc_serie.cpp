// The calculators' view of a program's series.
#include "strategy/vm/language_calc_serie.h"

#include <algorithm>
#include <variant>

#include "indicators/framework/custom_price_sgdb.h"

namespace velmar {

// Remembers the count and the first and last bars as the baseline that Synchronize compares with.
// If the series is backed by a chart, it also subscribes to it, which the destructor undoes.
TLanguageCalcSerie::TLanguageCalcSerie(ILanguageDataSerie& Serie) : m_Serie(Serie) {
  SetAssetID(Serie.GetAssetID());
  m_nLoadingProgress = 100;
  m_bConsistent = true;
  m_nSeen = m_Serie.Count();
  if (m_nSeen > 0) {
    m_First = PrintOf(0);
    m_Last = PrintOf(m_nSeen - 1);
  }
  const TLanguageSerieObject object = Serie.GetObject();
  if (TCustomPriceSGDB* const* chart = std::get_if<TCustomPriceSGDB*>(&object); chart && *chart) {
    m_Chart = *chart;
    m_Chart->AddNotifiable(this, 0);
  }
}

TLanguageCalcSerie::~TLanguageCalcSerie() {
  if (m_Chart) m_Chart->RemoveNotifiable(this, false);
}

// Only notes the earliest changed bar, with negative starts taken as 0; listeners hear of it at
// the next Synchronize. Changes from 7 and then 4 leave 4.
void TLanguageCalcSerie::OnNewData(TCustomSGDB&, std::int32_t a_nStart, TDataChangeAction) {
  const std::int32_t start = std::max(a_nStart, 0);
  m_nChangedFrom = m_nChangedFrom < 0 ? start : std::min(m_nChangedFrom, start);
}

// A snapshot for comparing a bar with its earlier state; a changed price, volume or trade count
// shows up as a difference.
TLanguageCalcSerie::TBarPrint TLanguageCalcSerie::PrintOf(std::int32_t nPos) {
  TBarPrint print;
  m_Serie.GetBasicQuoteID(nPos, print.QuoteID);
  m_Serie.GetBasicItem(nPos, print.dClose, 0);
  m_Serie.GetBasicItem(nPos, print.dVolume, 1);
  m_Serie.GetBasicItem(nPos, print.dQuantity, 2);
  m_Serie.GetBasicItem(nPos, print.dOpen, 3);
  m_Serie.GetBasicItem(nPos, print.dHigh, 4);
  m_Serie.GetBasicItem(nPos, print.dLow, 5);
  m_Serie.GetNeg(nPos, print.nTrades);
  return print;
}

// Compares the series with the remembered state and sends at most one notification. With 10 bars
// seen and 12 now, it reports additions from 10, or from 9 if the old last bar changed too.
void TLanguageCalcSerie::Synchronize() {
  const std::int32_t n = m_Serie.Count();
  // A bar before the last that the chart view said had changed.
  const std::int32_t told = m_nChangedFrom >= 0 && m_nChangedFrom < std::min(n, m_nSeen) - 1 ? m_nChangedFrom : -1;
  m_nChangedFrom = -1;
  const bool bFirstSame = n == 0 || PrintOf(0) == m_First;
  // Nothing moved, so listeners are spared a recalculation.
  if (told < 0 && n == m_nSeen && bFirstSame && (n == 0 || PrintOf(n - 1) == m_Last)) return;
  const std::int32_t seen = m_nSeen;
  // Fewer bars, no earlier bars, or a different first bar make the old positions meaningless, so
  // everything is reported anew.
  const bool bWhole = n < seen || seen == 0 || !bFirstSame || told == 0;
  const bool bLastChanged = !bWhole && PrintOf(seen - 1) != m_Last;
  // The new state is stored before listeners are told, so a nested call sees an up-to-date
  // baseline.
  m_nSeen = n;
  m_First = n > 0 ? PrintOf(0) : TBarPrint{};
  m_Last = n > 0 ? PrintOf(n - 1) : TBarPrint{};
  SetIndex(Index());
  if (bWhole) {
    NotificaNewData(0, 0, TDataChangeAction::caFull, 0);
  } else if (told > 0) {
    NotificaNewData(told, 0, TDataChangeAction::caEdited, 0);
  } else if (n == seen) {
    NotificaNewData(n - 1, 0, TDataChangeAction::caEdited, 0);
  } else {
    NotificaNewData(bLastChanged ? seen - 1 : seen, 0, TDataChangeAction::caAdded, 0);
  }
}

double TLanguageCalcSerie::Item(std::int64_t nItem) {
  double value = 0;
  return m_Serie.GetBasicItem(Index(), value, nItem) ? value : 0;
}

TDateTime TLanguageCalcSerie::GetDate() {
  TDateTime date = 0;
  return m_Serie.GetBasicDate(Index(), date, false, false) ? date : 0;
}

TQuoteIdentifier TLanguageCalcSerie::GetQuoteID() {
  TQuoteIdentifier qid{0, 0};
  return m_Serie.GetBasicQuoteID(Index(), qid) ? qid : TQuoteIdentifier{0, 0};
}

// Valid whenever the series has bars; an item that cannot be read yields 0 and still counts as
// valid.
bool TLanguageCalcSerie::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = Item(0);
  return GetSize() > 0;
}

bool TLanguageCalcSerie::GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) {
  const bool bValid = GetValue(Sender, a_sValue1);
  a_sValue2 = a_sValue1;
  return bValid;
}

bool TLanguageCalcSerie::GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) {
  a_arValues.assign(1, 0);
  return GetValue(Sender, a_arValues[0]);
}

// The index moves to the position GetIndex left even when the quote was not found; the result
// tells the two cases apart.
bool TLanguageCalcSerie::GoToQuoteID(const TQuoteIdentifier& a_QuoteID) {
  std::int32_t nPos = 0;
  const bool bFound = m_Serie.GetIndex(a_QuoteID, nPos);
  SetIndex(nPos);
  return bFound;
}

double TLanguageCalcSerie::GetValueByType(TSerieValueType a_ValueType) {
  double value = 0;
  return m_Serie.GetBasicValue(Index(), value, a_ValueType) ? value : 0;
}

}  // namespace velmar

/*
 * Sends the reads and cursor moves of a calculator straight to its data series, so the calculator
 * has no cursor here: moving it moves the series for everyone who shares it. Without a data series
 * an operation answers with a default. News from the base series enters through the listening
 * operations at the end and leaves as a notification to the calculator's own listeners, which
 * carries a change up a chain of calculators. ReleaseBaseSerie ends the link: it stops listening
 * first, then gives back what was taken to the manager that ManagerOf finds.
 */
#include "indicators/framework/calc_indicator_sgdb.h"

#include <algorithm>

#include "indicators/framework/calc_indicator_manager.h"

namespace velmar {

// Both pointers start on the same series. ReleaseBaseSerie compares them to know whether the data
// series goes away together with the base.
TCalcIndicatorSGDB::TCalcIndicatorSGDB(TCustomCalcSGDB* a_pdbData) : m_pdbData(a_pdbData), m_pdbBase(a_pdbData) {
  SetCalcMaxMin(false);
  if (a_pdbData) SetAssetID(a_pdbData->AssetID());
}

TCalcIndicatorSGDB::~TCalcIndicatorSGDB() = default;

bool TCalcIndicatorSGDB::MadeByProgram() const { return m_Maker && !m_Maker->Asset(); }

// For a calculator of an asset the manager is looked up at each call and not remembered, so
// callers must expect null.
TCalcIndicatorManager* TCalcIndicatorSGDB::ManagerOf(const TAssetIdentifier& AssetID) const {
  return MadeByProgram() ? m_Maker : FindCalcIndicatorManager(AssetID);
}

namespace {

// One slot for the process: a later registration replaces the earlier one.
TPriceViewConstructor g_PriceViewConstructor = nullptr;

}  // namespace

void RegisterPriceViewConstructor(TPriceViewConstructor a_Constructor) { g_PriceViewConstructor = a_Constructor; }

// Null has two causes that the caller cannot tell apart: no constructor was entered, or this
// calculator is not shown as bars.
std::unique_ptr<TCustomCalcSGDB> MakePriceView(TCalcIndicatorData& Base) {
  return g_PriceViewConstructor ? g_PriceViewConstructor(Base) : nullptr;
}

void TCalcIndicatorSGDB::ReleaseBaseSerie() {
  if (!m_pdbBase) return;
  // Must come before the subscriber count is read below, or this calculator would count itself and
  // the view would never be freed.
  m_pdbBase->RemoveNotifiable(this, true);
  // Clearing the member makes a second call return at the first line, so a reference cannot be
  // given back twice.
  TCustomCalcSGDB* base = std::exchange(m_pdbBase, nullptr);
  // A price view over a calculator belongs to its subscribers: the last one frees it, and gives the calculator it
  // showed back to the manager while the asset is there.
  if (auto* view = dynamic_cast<ICalculatorPriceView*>(base)) {
    m_BaseReference = TBaseSerieReference::bsrNone;
    if (m_pdbData == base) m_pdbData = nullptr;
    // With two subscribers the first to leave finds one remaining and stops here; the second finds
    // none and frees the view.
    if (base->GetNotifiableCount() > 0) return;
    // The calculator and the asset are read now, because the view that knows them is deleted next.
    const TCalcIndicatorData* calculator = view->pdbData();
    const TAssetIdentifier AssetID = base->AssetID();
    // The view goes before its calculator is released: that release may free the calculator, and
    // the view still points to it.
    std::unique_ptr<TCustomCalcSGDB>{base}.reset();
    if (TCalcIndicatorManager* manager = ManagerOf(AssetID)) {
      manager->UnrequestIndicatorDataSerie(calculator);
    }
    return;
  }
  // Only what was taken for this calculator goes back.
  const TBaseSerieReference reference = std::exchange(m_BaseReference, TBaseSerieReference::bsrNone);
  if (reference == TBaseSerieReference::bsrNone) return;
  // The asset is read from the series while it surely exists; the release below may free it.
  TCalcIndicatorManager* manager = ManagerOf(base->AssetID());
  if (!manager) return;
  if (reference == TBaseSerieReference::bsrPriceSerie) {
    // The last reference frees the series, which the calculator must not read afterwards.
    if (m_pdbData == base) m_pdbData = nullptr;
    return manager->UnrequestPriceSGDB(base);
  }
  // A base calculator goes back by its ID. A main-side ID in this field stands for no reference
  // and is skipped.
  if (IsCalculatorID(m_nBaseIndicatorID)) manager->UnrequestIndicatorDataSerie(m_nBaseIndicatorID);
}

// Passed to the data series.

TDateTime TCalcIndicatorSGDB::GetDate() { return m_pdbData ? m_pdbData->GetDate() : 0; }
TQuoteIdentifier TCalcIndicatorSGDB::GetQuoteID() { return m_pdbData ? m_pdbData->GetQuoteID() : TQuoteIdentifier{}; }
std::int32_t TCalcIndicatorSGDB::GetSize() { return m_pdbData ? m_pdbData->GetSize() : 0; }
std::int32_t TCalcIndicatorSGDB::GetValidSize() { return m_pdbData ? m_pdbData->GetSize() : 0; }

// Changes the range of the shared data series itself, so its other users see the new range too.
void TCalcIndicatorSGDB::SetRange(std::int32_t Value) {
  if (m_pdbData) m_pdbData->SetRange(Value);
}

std::int32_t TCalcIndicatorSGDB::GetRange() { return m_pdbData ? m_pdbData->GetRange() : 0; }

void TCalcIndicatorSGDB::SetFirstIndex(std::int32_t Value) {
  if (m_pdbData) m_pdbData->SetFirstIndex(Value);
}

std::int32_t TCalcIndicatorSGDB::GetFirstIndex() { return m_pdbData ? m_pdbData->GetFirstIndex() : 0; }
std::int32_t TCalcIndicatorSGDB::GetActualIndex() { return m_pdbData ? m_pdbData->GetActualIndex() : 0; }
// Never fewer than two digits: a series with 0 digits gives 2, one with 5 gives 5.
std::int32_t TCalcIndicatorSGDB::GetFloatDigits() { return m_pdbData ? std::max(m_pdbData->GetFloatDigits(), 2) : 2; }
TSerieLevel TCalcIndicatorSGDB::GetLevel() { return m_pdbData ? m_pdbData->GetLevel() : TSerieLevel::lvDay; }
std::int32_t TCalcIndicatorSGDB::GetOffset() { return m_pdbData ? m_pdbData->GetOffset() : 0; }
std::int32_t TCalcIndicatorSGDB::GetFactor() { return m_pdbData ? m_pdbData->GetFactor() : 0; }

TDataSerieIdentifier TCalcIndicatorSGDB::GetDataSerieID() {
  return m_pdbData ? m_pdbData->GetDataSerieID() : TCustomCalcSGDB::GetDataSerieID();
}

// Progress told to a calculator stops here and does not reach the shared data series.
void TCalcIndicatorSGDB::OnNewProgress(std::int32_t) {}
void TCalcIndicatorSGDB::FullProgress() {}

void TCalcIndicatorSGDB::RefreshFrequency() {
  if (m_pdbData) m_pdbData->RefreshFrequency();
}

void TCalcIndicatorSGDB::NextAll() {
  if (m_pdbData) m_pdbData->NextAll();
}

void TCalcIndicatorSGDB::PriorAll() {
  if (m_pdbData) m_pdbData->PriorAll();
}

void TCalcIndicatorSGDB::First() {
  if (m_pdbData) m_pdbData->First();
}

bool TCalcIndicatorSGDB::HasNext() { return m_pdbData && m_pdbData->HasNext(); }
bool TCalcIndicatorSGDB::Next() { return m_pdbData && m_pdbData->Next(); }
bool TCalcIndicatorSGDB::Prior() { return m_pdbData && m_pdbData->Prior(); }
std::int32_t TCalcIndicatorSGDB::PriorN(std::int32_t offset) { return m_pdbData ? m_pdbData->PriorN(offset) : 0; }
std::int32_t TCalcIndicatorSGDB::NextN(std::int32_t offset) { return m_pdbData ? m_pdbData->NextN(offset) : 0; }
bool TCalcIndicatorSGDB::GoToIndex(std::int32_t nIndex) { return m_pdbData && m_pdbData->GoToIndex(nIndex); }

bool TCalcIndicatorSGDB::GoToQuoteID(const TQuoteIdentifier& a_QuoteID) {
  const TQuoteIdentifier copy = a_QuoteID;  // the identifier may live in the series that moves
  return m_pdbData && m_pdbData->GoToQuoteID(copy);
}

// Without a data series delta keeps the caller's value, so only the returned false may be relied
// on. The three operations below treat their output in the same way.
bool TCalcIndicatorSGDB::DeltaBetweenFirstData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) {
  return m_pdbData && m_pdbData->DeltaBetweenFirstData(Data, nTradeNumber, delta);
}

bool TCalcIndicatorSGDB::DeltaBetweenActualData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) {
  return m_pdbData && m_pdbData->DeltaBetweenActualData(Data, nTradeNumber, delta);
}

bool TCalcIndicatorSGDB::GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) {
  return m_pdbData && m_pdbData->GetBasicDate(nPos, dtDate, bExchangeTime, bRawValue);
}

bool TCalcIndicatorSGDB::GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) {
  return m_pdbData && m_pdbData->GetBasicQuoteID(nPos, qidPos);
}

// Not passed to the data series: a price of the bar must not be taken for a result of the
// calculator.
double TCalcIndicatorSGDB::GetValueByType(TSerieValueType) { return -1; }

// Listening.

void TCalcIndicatorSGDB::OnIntervalChange(TDateTime) {}

// Only the start index travels on. Whatever the action was, news from index 120 reaches the
// listeners as 120 with caNothing, and they have to work out the rest from there.
void TCalcIndicatorSGDB::OnNewData(TCustomCalcSGDB*, std::int32_t a_nStart, TDataChangeAction, std::int32_t) {
  NotificaNewData(a_nStart, 0, TDataChangeAction::caNothing, 0);
}

void TCalcIndicatorSGDB::OnNewDataSmoothArray(TCustomCalcSGDB*, std::int32_t a_nStart, TDataChangeAction,
                                              std::int32_t) {
  NotificaNewData(a_nStart, 0, TDataChangeAction::caNothing, 0);
}

void TCalcIndicatorSGDB::OnDataConsistent(TCustomCalcSGDB*, bool) { NotificaDataConsistent(); }

}  // namespace velmar

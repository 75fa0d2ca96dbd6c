/*
 * Keeps an indicator view tied to its base view's events: the constructor registers it as a
 * listener and the destructor takes it off again. What the base view reports goes on to the
 * indicator's own listeners, without the sender and without details such as the new extremes. With
 * a null base view nothing is registered, the getters for digits, level and identifier fall back
 * on fixed answers, and Base throws.
 */
#include "series/indicator_sgdb.h"

#include "platform/exceptions.h"

namespace velmar {
namespace {

// The indicator registers after the views that compute what it shows.
constexpr std::int32_t c_nIndicatorPriority = 10;

}  // namespace

TIndicatorSGDB::TIndicatorSGDB(TCustomSGDB* a_pdbData) : m_pdbData(a_pdbData) {
  if (m_pdbData) m_pdbData->AddNotifiable(this, c_nIndicatorPriority);
}

TIndicatorSGDB::~TIndicatorSGDB() {
  if (m_pdbData) m_pdbData->RemoveNotifiable(this, true);
}

// The null check sits here once, so the methods that forward through Base need none of their own.
TCustomSGDB& TIndicatorSGDB::Base() const {
  if (!m_pdbData) throw Exception("TIndicatorSGDB: no base view");
  return *m_pdbData;
}

std::int32_t TIndicatorSGDB::GetFloatDigits() {
  const std::int32_t digits = m_pdbData ? m_pdbData->GetFloatDigits() : 0;
  // At least two digits: a base view with 0 gives 2, one with 4 keeps 4.
  return digits > 2 ? digits : 2;
}

TSerieLevel TIndicatorSGDB::GetLevel() { return m_pdbData ? m_pdbData->GetLevel() : TSerieLevel::lvDay; }

TDataSerieIdentifier TIndicatorSGDB::GetDataSerieID() {
  if (m_pdbData) return m_pdbData->GetDataSerieID();
  return TDataSerieIdentifier(TAssetIdentifier{}, TSerieLevel::lvNone, 0, 0);
}

bool TIndicatorSGDB::GetValue(const TCustomSGDB*, double&) {
  throw Exception("TIndicatorSGDB.GetValue: abstract method");
}

bool TIndicatorSGDB::GetBasicItem(std::int32_t, double& dValue, std::int64_t) {
  dValue = 0;
  return false;
}

void TIndicatorSGDB::OnDataChange(TCustomSGDB&, double, double, bool a_bUserChange) {
  NotificaDataChange(a_bUserChange);
}

void TIndicatorSGDB::OnRangeChange(TCustomSGDB&, std::int32_t, RangeChangeType a_RangeChangeType) {
  NotificaRange(a_RangeChangeType);
}

// Those who read the indicator recompute it whatever the base view's change was.
void TIndicatorSGDB::OnNewData(TCustomSGDB&, std::int32_t a_nStart, TDataChangeAction) {
  NotificaNewData(a_nStart, TDataChangeAction::caNothing);
}

void TIndicatorSGDB::BeforePaperChange(TCustomSGDB&) { NotificaPaperBefore(); }
void TIndicatorSGDB::AfterPaperChange(TCustomSGDB&) { NotificaPaperAfter(); }

}  // namespace velmar

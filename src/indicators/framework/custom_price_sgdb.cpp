// Creation and destruction of a price view, its cursor, its distances and the studies it forwards to the data.
#include "indicators/framework/custom_price_sgdb.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "core/guarded.h"
#include "loaders/asset.h"
#include "loaders/asset_data.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "series/serie_listeners.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nBookMapQuotes = 700;
// Farther distances are reported as this, with their sign.
constexpr std::int32_t c_nMostDelta = 90'000'000;

// Zero, negative values and 1 all give 1, so a request with offset 0 and one with offset 1 mean
// the same series.
std::int32_t AtLeastOne(std::int32_t value) { return value >= 2 ? value : 1; }

}  // namespace

// The order of the body matters: the registration makes the count available, the count limits the
// range, and the cursor and the notification come once the window stands.
TCustomPriceSGDB::TCustomPriceSGDB(TData* a_Data, TSerieLevel a_nLevel, std::int32_t a_nOffset, std::int32_t a_nFactor,
                                   std::uint32_t a_nPriority, TFrequencySerieUpdate a_fsuFrequency)
    : TCustomSGDB(a_fsuFrequency),
      m_Dados(a_Data),
      m_nLevel(a_nLevel),
      m_nOffset(AtLeastOne(a_nOffset)),
      m_nFactor(AtLeastOne(a_nFactor)),
      m_nMaxCandles(GetMaxSerieRequestCount()) {
  m_nRequestPriority = a_nPriority;
  if (m_Dados) {
    m_AssetID = m_Dados->AssetID();
    m_Ticker = m_AssetID.strTicker;
    // The data receives this pointer while only this class's part exists; a virtual call made back
    // from here would not reach an override in a derived class.
    m_RegID = m_Dados->Registrate(m_nLevel, m_nOffset, m_nFactor, this, 0);
  }
  const std::int32_t nCount = GetSize();
  // The window is never wider than the series: a default of 300 over 120 bars gives 120, and no
  // data gives 0.
  m_nRange = QuotesDef() < nCount ? QuotesDef() : nCount;
  m_nMaxPriceIndex = m_nMinPriceIndex = -1;
  m_nLastRange = 0;
  ShowLastBars();
  // Puts the cursor on m_nFirst, so it has to follow the placing of the window.
  First();
  NotifyRangeAndDataChange(RangeChangeType::rcIntervalChange, true);
}

TCustomPriceSGDB::~TCustomPriceSGDB() {
  // An exception that left a destructor would end the program, so it is caught here and logged.
  Guarded(
      [&] {
        m_lstBeforeRefreshData.reset();
        TBaseDataLoader* loader = g_DataLoader;
        if (m_Dados) {
          // Asked for before Unreg, because the identifier is read from the data through the
          // registration that Unreg ends.
          if (loader) loader->RefreshDataSerieFrequencyDelayed(GetDataSerieID());
          m_Dados->Unreg(m_RegID);
          // From here on the object counts as one without data: GetSize gives 0 and the study
          // calls do nothing.
          m_Dados = nullptr;
        }
        ReleaseIndexSource();
        m_dctStrategyCalcs.Release();
        m_dctCachedSessions.clear();
      },
      [&](const std::string& error) {
        // The pointers show how far the destruction came: a null m_Dados means that the failure
        // came after Unreg or that there was no data.
        AppendLogError(
            "TCustomPriceSGDB.Destroy m_Dados Pointer={} m_DataSerieIndexer Pointer={} m_dctStrategyCalcs Pointer={} "
            "Error={}",
            reinterpret_cast<std::uintptr_t>(m_Dados), reinterpret_cast<std::uintptr_t>(m_DataSerieIndexer),
            m_dctStrategyCalcs.Address(), error);
      });
}

std::int32_t TCustomPriceSGDB::QuotesDef() const {
  return m_nLevel == TSerieLevel::lvBookMap ? c_nBookMapQuotes : m_nQuotesDefault;
}

void TCustomPriceSGDB::SetMaxCandles(std::int32_t Value) { m_nMaxCandles = std::min(Value, GetMaxSerieRequestCount()); }

// A negative registration number means not registered and counts as an empty series.
std::int32_t TCustomPriceSGDB::GetSize() { return m_Dados && m_RegID >= 0 ? m_Dados->GetCount(m_RegID) : 0; }

// Without data the identifier is built from the values already raised to at least 1, not from
// those passed in.
TDataSerieIdentifier TCustomPriceSGDB::GetDataSerieID() {
  return m_Dados ? m_Dados->GetDataSerieID(m_RegID) : TDataSerieIdentifier{m_AssetID, m_nLevel, m_nOffset, m_nFactor};
}

// Cursor.

bool TCustomPriceSGDB::NextAll() {
  // An empty series puts the cursor on -1 and the result is false. Without data the cursor stays
  // where it was.
  if (m_Dados) m_nIndex = GetSize() - 1;
  AtualizaIndexIndex();
  return m_nIndex >= 0;
}

bool TCustomPriceSGDB::PriorAll() {
  // Goes to the start of the whole series, while First goes to the start of the window. The cursor
  // becomes 0 even when the series is empty; only the result tells.
  m_nIndex = 0;
  AtualizaIndexIndex();
  return GetSize() > 0;
}

void TCustomPriceSGDB::First() {
  m_nIndex = m_nFirst;
  AtualizaIndexIndex();
}

void TCustomPriceSGDB::Last() {
  // With the window starting at 200 and a range of 100 the cursor goes to 299.
  m_nIndex = m_nFirst + m_nRange - 1;
  AtualizaIndexIndex();
}

bool TCustomPriceSGDB::Next() {
  // On the last bar the cursor stays put. An empty series gives false as well, since its last
  // index is -1.
  if (m_nIndex >= GetSize() - 1) return false;
  ++m_nIndex;
  AtualizaIndexIndex();
  return true;
}

bool TCustomPriceSGDB::Prior() {
  if (m_nIndex < 1) return false;
  --m_nIndex;
  AtualizaIndexIndex();
  return true;
}

bool TCustomPriceSGDB::HasNext() { return m_nIndex < GetSize() - 1; }
bool TCustomPriceSGDB::HasPrior() { return m_nIndex >= 1 && GetSize() >= 1; }
bool TCustomPriceSGDB::HasNextFromIndex(std::int32_t a_nIndex) { return m_Dados && a_nIndex < GetSize() - 1; }

// Moves to the bar just left of the window. When the window starts at 0 there is none: the result
// is false and the cursor stays on 0.
bool TCustomPriceSGDB::FirstBefore() {
  First();
  return Prior();
}

std::int32_t TCustomPriceSGDB::NextN(std::int32_t offset) {
  if (offset <= 0 || !m_Dados) return 0;
  // Takes only the steps that are left: 100 bars, cursor on 95 and offset 10 give 4, and the
  // cursor ends on 99. The caller must use the returned count, not its offset.
  const std::int32_t n = std::min(offset, GetSize() - m_nIndex - 1);
  if (n <= 0) return 0;
  SetnIndice(m_nIndex + n);
  AtualizaIndexIndex();
  return n;
}

std::int32_t TCustomPriceSGDB::PriorN(std::int32_t offset) {
  if (offset <= 0) return 0;
  std::int32_t n = offset;
  // Stops at the start in the same manner: from 3 an offset of 5 moves to 0 and returns 3.
  if (m_nIndex - offset < 0) {
    n = m_nIndex;
    m_nIndex = 0;
  } else {
    m_nIndex -= offset;
  }
  AtualizaIndexIndex();
  return n;
}

bool TCustomPriceSGDB::GoToIndex(std::int32_t nIndex) {
  // A refused index leaves the cursor untouched, unlike a quote that is not found below.
  if (nIndex < 0 || nIndex >= GetSize()) return false;
  m_nIndex = nIndex;
  AtualizaIndexIndex();
  return true;
}

// Converts the date to the time of the series first; GoToExchangeQuoteID expects a date that is
// already in it.
bool TCustomPriceSGDB::GoToQuoteID(const TQuoteIdentifier& a_QuoteID) {
  return GoToExchangeQuoteID({ToSeriesTime(a_QuoteID.dtDate), a_QuoteID.nQuoteNumber});
}

bool TCustomPriceSGDB::GoToExchangeQuoteID(const TQuoteIdentifier& a_QuoteID) {
  if (!m_Dados) return false;
  std::int32_t index = -1;
  const bool found = m_Dados->IndexOf(m_RegID, a_QuoteID, index);
  // The cursor moves even when the quote is missing: to the index that the search left, or to 0
  // when that is negative. A caller that needs the old position must save it.
  m_nIndex = found ? index : std::max(index, 0);
  AtualizaIndexIndex();
  return found;
}

// Distances.

bool TCustomPriceSGDB::DeltaBetweenFirstData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) {
  return DeltaBetweenFirstDataE(ToSeriesTime(Data), nTradeNumber, delta);
}

bool TCustomPriceSGDB::DeltaBetweenFirstDataE(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) {
  std::int32_t index = 0;
  const bool found = m_Dados && m_Dados->IndexOf(m_RegID, nTradeNumber, Data, index);
  // Counted from the start of the window: index 250 with the window at 200 gives 50, and a bar
  // left of the window gives a negative distance. A missing bar still gets a distance, from the
  // index that the search left.
  delta = (found ? index : std::max(index, 0)) - m_nFirst;
  return found;
}

bool TCustomPriceSGDB::DeltaBetweenActualData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) {
  const bool found = DeltaBetweenFirstData(Data, nTradeNumber, delta);
  // Turns the distance from the window's start into one from the cursor, also when nothing was
  // found.
  delta = FromCursor(delta);
  return found;
}

bool TCustomPriceSGDB::DeltaBetweenActualDataE(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) {
  const bool found = DeltaBetweenFirstDataE(Data, nTradeNumber, delta);
  delta = FromCursor(delta);
  return found;
}

std::int32_t TCustomPriceSGDB::FromCursor(std::int32_t nFromFirst) const {
  // Adding m_nFirst restores the index in the series: 50 + 200 - 260 gives -10, ten bars before
  // the cursor. The 64-bit sum cannot overflow before it is limited.
  const std::int64_t distance = static_cast<std::int64_t>(nFromFirst) + m_nFirst - m_nIndex;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(distance, -c_nMostDelta, c_nMostDelta));
}

// Studies, kept by the data.

void TCustomPriceSGDB::SaveStudies() {
  if (m_Dados) m_Dados->SaveStudies(true);
}

std::int32_t TCustomPriceSGDB::AddStudy(TByteSpan a_ByteStream) {
  // Without data nothing is stored, and -1 takes the place of a study's ID.
  return m_Dados ? m_Dados->AddStudy(a_ByteStream, true) : -1;
}

void TCustomPriceSGDB::RemoveStudy(std::int32_t ID, bool bShouldSave) {
  if (m_Dados) m_Dados->Remove(ID, bShouldSave);
}

void TCustomPriceSGDB::ModifiedStudy(std::int32_t ID, TByteSpan a_ByteStream, bool bShouldSave) {
  if (m_Dados) m_Dados->Modified(ID, a_ByteStream, bShouldSave);
}

void TCustomPriceSGDB::EndOfModification(std::int32_t ID) {
  if (m_Dados) m_Dados->EndOfModification(ID);
}

const RecStudy* TCustomPriceSGDB::GetStudy(std::int32_t Index) { return m_Dados ? m_Dados->GetStudy(Index) : nullptr; }
std::int32_t TCustomPriceSGDB::GetStudyCount() { return m_Dados ? m_Dados->GetStudyCount() : 0; }
bool TCustomPriceSGDB::HasStudy(std::int32_t ID) { return m_Dados && m_Dados->HasStudy(ID); }

}  // namespace velmar

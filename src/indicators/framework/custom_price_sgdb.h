// The connector thread's view of one price series of an asset: a registration in the asset's data with a cursor, a
// visible window, readers of the bar at the cursor (adjusted for corporate events, and optionally combined with a
// second asset's series), the asset's trading parameters, strategy values per bar and requests for older history.
// Charts, price holders, the currency converter and strategies create and free their views; the asset's data, which
// must outlive the view, calls it back on the same thread. Only the connector thread touches one.
//
// The bodies: custom_price_sgdb.cpp (creation, cursor, distances), _values.cpp (readers, index transform, names,
// strategy values) and _window.cpp (window, refreshes, extremes, level and index changes, history requests).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/asset_keys.h"
#include "model/market/calc_records.h"
#include "model/market/market_session.h"
#include "platform/numbers.h"
#include "series/custom_sgdb.h"
#include "series/language_data_serie.h"
#include "series/view_values.h"

namespace velmar {

class TCustomAsset;
class TCustomPriceSGDB;
class TData;
class TRuvTimeZoneManager;

// Told before a view takes in a refresh of all its data.
class ISGDBBeforeRefreshData {
 public:
  virtual void BeforeRefreshData(TCustomPriceSGDB& Sender) = 0;

 protected:
  ~ISGDBBeforeRefreshData() = default;
};

class TCustomPriceSGDB : public TCustomSGDB, public ILanguageDataSerie {
 public:
  // Callers pass the priority 5 and fsuUnknown. An offset or factor below 2 counts as 1. a_Data may be null; else it
  // must outlive the view.
  TCustomPriceSGDB(TData* a_Data, TSerieLevel a_nLevel, std::int32_t a_nOffset, std::int32_t a_nFactor,
                   std::uint32_t a_nPriority, TFrequencySerieUpdate a_fsuFrequency);
  ~TCustomPriceSGDB() override;

  TData* Data() const { return m_Dados; }
  std::int32_t RegID() const { return m_RegID; }
  // The most bars that a history request may reach; a write is clamped to the series request limit.
  std::int32_t MaxCandles() const { return m_nMaxCandles; }
  void SetMaxCandles(std::int32_t Value);
  bool AllowRequestFurther() const { return m_bAllowRequestFurther; }
  void SetAllowRequestFurther(bool Value) { m_bAllowRequestFurther = Value; }
  bool FurtherSeriesRequested() const { return m_isFurtherSeriesRequested; }
  bool FromRangeChange() const { return m_bFromRangeChange; }
  bool ConsistentData() const { return m_bConsistent; }
  std::int32_t LastAPIResult() const { return m_nLastAPIResult; }
  std::int32_t QuotesDef() const;
  std::int32_t nFirst() const { return m_nFirst; }
  std::int32_t nRange() const { return m_nRange; }
  void SetnRange(std::int32_t Value) { m_nRange = Value; }
  const TQuoteIdentifier& UserFirst() const { return m_qidUserFirst; }
  const TQuoteIdentifier& UserLast() const { return m_qidUserLast; }
  double IndexMultiply() const { return m_dIndexMultiply; }

  // Kept for the chart; the view does not use them.
  std::int32_t FallbackRange() const { return m_nFallbackRange; }
  void SetFallbackRange(std::int32_t Value) { m_nFallbackRange = Value; }
  std::int32_t LastRange() const { return m_nLastRange; }
  void SetLastRange(std::int32_t Value) { m_nLastRange = Value; }
  std::int32_t nRegRange() const { return m_nRangeFromReg; }
  void SetnRegRange(std::int32_t Value) { m_nRangeFromReg = Value; }
  const std::string& CandleClock() const { return m_strCandleClock; }
  void SetCandleClock(std::string Value) { m_strCandleClock = std::move(Value); }
  const TMarketSession& CandleSession() const { return m_CandleSession; }
  void SetCandleSession(const TMarketSession& Value) { m_CandleSession = Value; }
  std::int32_t CandleOffset() const { return m_nCandleOffset; }
  void SetCandleOffset(std::int32_t Value) { m_nCandleOffset = Value; }
  bool bDolCheck() const { return m_bDolar; }
  void SetDolCheck(bool Value) { m_bDolar = Value; }

  // Indexing.

  bool Indexed() const { return m_bIndexed; }
  TIndexingType IndexingType() const { return m_itIndexingType; }
  // Null unless indexed by a series.
  TData* IndexedData() const { return m_DataSerieIndexer; }
  TAssetIdentifier IndexAssetID() const;
  std::int32_t nAssetMultiplier() const { return m_nAssetMultiplier; }
  std::int32_t nIndexerMultiplier() const { return m_nIndexerMultiplier; }
  // The price combined with the index source at the cursor.
  double ApplyIndex(double x);
  void AtualizaIndexIndex();
  void UpdateIndexMultiply();

  // Dates as shown and as stored.

  TDateTime ToDisplayTime(TDateTime dtDate);
  TDateTime ToSeriesTime(TDateTime dtDate);

  // Cursor.

  std::int32_t CurrIndex() const override { return m_nIndex; }
  void SetCurrIndex(std::int32_t nIndex) override { m_nIndex = nIndex; }
  bool GoToNext() override { return Next(); }
  bool GoToPrior() override { return Prior(); }
  bool HasNextFromIndex(std::int32_t a_nIndex);
  bool IsSingleTradeBase() const { return m_nLevel == TSerieLevel::lvTrade && m_nOffset == 1; }
  bool DateChanged();

  // Readers of the bar at the cursor.

  TDateTime Date() { return GetDate(); }
  TQuoteIdentifier QuoteID() { return GetQuoteID(); }
  TDateTime LastDate();
  TQuoteIdentifier LastQuoteID();
  TQuoteIdentifier GetQuoteIDFromIndex(std::int32_t a_nIndex);
  TCandleInfo Price();
  double Open();
  double Max();
  double Min();
  double Close();
  double OpenRaw();
  double CloseRaw();
  double Volume();
  double VolBuy();
  double VolSell();
  std::int64_t QtdBuy();
  std::int64_t QtdSell();
  std::uint32_t NegBuy();
  std::uint32_t NegSell();
  std::int64_t Quantidade();
  Extended QuantidadeExtended();
  double QuantidadeConverted();
  // The financial volume over the quantity, a DI1 contract's as its rate; the typical price without a quantity.
  double FinancialAverage();
  std::int32_t BuyAgent();
  std::int32_t SellAgent();
  std::uint32_t Negocios();
  double Ajuste();
  std::int64_t ContratosAbertos();
  TQuoteType QuoteType();
  TTradeType GetTradeType();
  TTradeType GetTradeTypeFromIndex(std::int32_t a_nIndex);
  // Valid until the series changes; null without such an item.
  const BMCotacao* BookMapCote();
  const QuoteRec* LastCotation();
  TExtHoursInfo ExtendedHoursInfo();

  // The asset's trading parameters, or neutral values without data.

  std::int64_t Lote();
  double QtdIncrement();
  double ContractMult();
  bool IsCripto();
  std::string Setor();
  TCustomAsset* GetAssetObject();
  bool HasAjuste();

  // ILanguageDataSerie

  TLanguageSerieObject GetObject() override { return this; }
  std::string GetName() override;
  const TAssetIdentifier& GetAssetID() const override { return m_AssetID; }
  TCustomAsset* GetCustomAsset() override;
  std::int32_t Period() override { return m_nOffset; }
  TSerieLevel GetInterval() override { return m_nLevel; }
  std::string Description() override { return {}; }
  std::int64_t GetRotLote() override;
  std::int64_t GetMinRotOrderQtd() override;
  std::int64_t GetMaxRotOrderQtd() override;
  double GetRotIncrement() override;
  double PriceIncrement();
  double GetPriceIncrement() override { return PriceIncrement(); }
  std::uint64_t GetUniqueHash() override;
  std::int64_t GetMinOrderQty() override;
  double GetQtdIncrement() override { return QtdIncrement(); }
  double GetMinOrderIncrement() override;
  std::int32_t Count() override { return GetSize(); }
  bool GetBidPrice(double& dValue) override;
  bool GetBidSize(double& dValue) override;
  bool GetAskPrice(double& dValue) override;
  bool GetAskSize(double& dValue) override;
  bool GetBookSpread(double& dValue) override;
  TDateTime IncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) override;
  TDateTime CachedIncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) override;
  TDateTime DateOfMarket(TDateTime dtDate) override;
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;
  bool GetBasicValue(std::int32_t nPos, double& dValue, TSerieValueType a_ValueType) override;
  bool GetNeg(std::int32_t nPos, std::int64_t& nValue) override;
  bool GetIndex(TDateTime dtDate, std::int32_t& nPos) override;
  bool GetIndex(const TQuoteIdentifier& qidPos, std::int32_t& nPos) override;
  void SetBasicItem(std::int32_t nPos, const SeriesRec& Item, std::int64_t nItemIndex) override;
  void AddValue(double, std::int32_t) override {}
  void Reset() override;
  bool GetCustom() const override { return m_bCustomSerie; }
  void SetCustom(bool Value) override { m_bCustomSerie = Value; }

  // Window and refreshes.

  void UpdateUserFirstAndLast(std::int32_t nFirst);
  // The data object changed its series: new bars from a_nStart on.
  void RefreshData(bool bGoToEnd, std::int32_t a_nStart, TDataChangeAction a_atType);
  void RefreshConsistency(bool bConsistent);
  void GetMaxMinInfo(TMaxMinInfo& info);
  void GetMaxMinInfoOfRange(std::int32_t nIndexStart, std::int32_t nIndexEnd, bool bAdjusted,
                            TMaxMinCompleteInfo& info);
  // Listeners are not owned and must leave before they go.
  void AddRefreshDataNotifiable(ISGDBBeforeRefreshData* a_Notifiable);
  void RemoveRefreshDataNotifiable(const ISGDBBeforeRefreshData* a_Notifiable);
  void NotifyBeforeRefreshData();

  // History. Sender names the asking object in the log and may be null.

  bool RequestSerieFurther(const TCustomSGDB* Sender);
  bool RequestSerieValues(const TCustomSGDB* Sender, const TQuoteIdentifier& a_qidStart,
                          const TQuoteIdentifier& a_qidEnd);
  bool CanRequestFurther();

  // The virtual operations that this class adds, in the order of its table.

  virtual double GetOpen() { return Open(); }
  virtual double GetMax() { return Max(); }
  virtual double GetMin() { return Min(); }
  virtual double GetClose() { return Close(); }
  virtual void SetnIndice(std::int32_t Value) { m_nIndex = Value; }
  virtual void CalcMaxMin(std::int32_t start);
  virtual std::int32_t GetnIndice() { return m_nIndex; }
  virtual void SetIndex(const TAssetIdentifier& AssetID, bool bChangeType, TIndexingType itIndexingType,
                        std::int32_t a_nAssetMultiplier, std::int32_t a_nIndexerMultiplier);
  virtual void SetLevelOffset(TSerieLevel level, std::int32_t offset, std::int32_t factor);
  // The data object refreshed every registration.
  virtual void RefreshData();
  virtual void RefreshData(TSerieLevel a_nOldLevel, std::int32_t a_nOldOffset, std::int32_t a_nOldFactor,
                           TDateTime a_dtFirst, TDateTime a_dtLast, TSerieLevel a_nNewLevel);
  virtual void RefreshProgress();

  // TCustomSGDB

  TDateTime GetDate() override;
  TQuoteIdentifier GetQuoteID() override;
  std::int32_t GetQuoteNumber() override;
  std::int32_t GetSize() override;
  std::int32_t GetValidSize() override { return GetSize(); }
  std::int32_t GetActualIndex() override { return m_nIndex; }
  std::int32_t GetMaxPriceIndex() override { return m_nMaxPriceIndex; }
  std::int32_t GetMinPriceIndex() override { return m_nMinPriceIndex; }
  TDateTime GetExchangeDate() override;
  TQuoteIdentifier GetExchangeQuoteID() override;
  void SetRange(std::int32_t Value) override;
  std::int32_t GetRange() override { return m_nRange; }
  void SetFirstIndex(std::int32_t Value) override;
  std::int32_t GetFirstIndex() override { return m_nFirst; }
  std::int32_t GetFloatDigits() override;
  std::int32_t GetLoadingProgress() override;
  TSerieLevel GetLevel() override { return m_nLevel; }
  std::int32_t GetOffset() override { return m_nOffset; }
  std::int32_t GetFactor() override { return m_nFactor; }
  TDataSerieIdentifier GetDataSerieID() override;
  void SetCurrentFrequency(TFrequencySerieUpdate Value) override;
  bool GetValue(const TCustomSGDB* Sender, double& a_sValue) override;
  bool NextAll() override;
  bool PriorAll() override;
  void First() override;
  void Last() override;
  bool Next() override;
  bool Prior() override;
  bool HasNext() override;
  bool HasPrior() override;
  bool FirstBefore() override;
  std::int32_t PriorN(std::int32_t offset) override;
  std::int32_t NextN(std::int32_t offset) override;
  bool GoToIndex(std::int32_t nIndex) override;
  void MoveBy(std::int32_t a_nCount) override;
  bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) override;
  bool GoToExchangeQuoteID(const TQuoteIdentifier& a_QuoteID) override;
  using TCustomSGDB::DeltaBetweenActualData;
  bool DeltaBetweenFirstData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override;
  bool DeltaBetweenFirstDataE(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override;
  bool DeltaBetweenActualData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override;
  bool DeltaBetweenActualDataE(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override;
  void SaveStudies() override;
  std::int32_t AddStudy(TByteSpan a_ByteStream) override;
  void RemoveStudy(std::int32_t ID, bool bShouldSave) override;
  void ModifiedStudy(std::int32_t ID, TByteSpan a_ByteStream, bool bShouldSave) override;
  void EndOfModification(std::int32_t ID) override;
  const RecStudy* GetStudy(std::int32_t Index) override;
  std::int32_t GetStudyCount() override;
  bool HasStudy(std::int32_t ID) override;
  std::int64_t AjustaQuantidade(std::int64_t nQtd, TDateTime dtData) override;
  std::int64_t DesajustaQuantidade(std::int64_t nQtd, TDateTime dtData) override;
  double AjustaDado(double fValue, TDateTime dtData, bool bAllowedNegativeValues) override;
  double DesajustaDado(double fValue, TDateTime dtData) override;
  bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) override;
  bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) override;

 private:
  struct TBeforeRefreshEntry {
    ISGDBBeforeRefreshData* Listener = nullptr;
    std::string strName;
  };

  // custom_price_sgdb.cpp
  // A distance from the first visible bar, as one from the cursor.
  std::int32_t FromCursor(std::int32_t nFromFirst) const;

  // custom_price_sgdb_values.cpp
  // Corporate events apply to intraday series and to daily series of offset 1.
  bool Adjusted();
  std::string SerieText();
  // The time zones that convert the date, or null when it is shown as stored.
  TRuvTimeZoneManager* LocalTimeZones(TDateTime dtDate);
  // Reads at another bar: the cursor and the index source's bar move there and back.
  template <class Read>
  auto ReadAt(std::int32_t nPos, Read&& read);

  // custom_price_sgdb_window.cpp
  void ShowLastBars();
  void FitRangeToCount();
  void SaveUserPosition();
  void ResetMaxMinIndex();
  void NotifyRangeAndDataChange(RangeChangeType a_Type, bool bUserChange);
  void ResetRangeAfterLevelChange(TSerieLevel a_nOldLevel, std::int32_t a_nOldOffset, std::int32_t a_nOldFactor);
  void ReleaseIndexSource();
  std::int32_t RegistrateIn(TData& a_Data, std::int32_t a_nNewRegID);

  TData* m_Dados = nullptr;
  std::int32_t m_RegID = -1;
  TSerieLevel m_nLevel{};
  std::int32_t m_nOffset = 1;
  std::int32_t m_nFactor = 1;
  std::int32_t m_nIndex = 0;
  std::int32_t m_nFirst = 0;
  std::int32_t m_nRange = 0;
  std::int32_t m_nQuotesDefault = 0;
  bool m_bIndexed = false;
  TIndexingType m_itIndexingType = TIndexingType::itSubtraction;
  TData* m_DataSerieIndexer = nullptr;
  std::int32_t m_IndexerRegID = -1;
  std::int32_t m_nIndexIndex = 0;
  double m_dIndexMultiply = 1.0;
  std::int32_t m_nAssetMultiplier = 0;
  std::int32_t m_nIndexerMultiplier = 0;
  std::int32_t m_nMaxPriceIndex = -1;
  std::int32_t m_nMinPriceIndex = -1;
  TQuoteIdentifier m_qidUserID = TQuoteIdentifier::Invalid();
  TQuoteIdentifier m_qidUserFirst = TQuoteIdentifier::Invalid();
  TQuoteIdentifier m_qidUserLast = TQuoteIdentifier::Invalid();
  TQuoteIdentifier m_qidBeforeRequest = TQuoteIdentifier::Invalid();
  TStrategyValues m_dctStrategyCalcs;
  std::map<std::string, TDateTime> m_dctCachedSessions;
  std::int32_t m_nMaxCandles;
  bool m_isFurtherSeriesRequested = false;
  bool m_bAllowRequestFurther = false;
  std::uint64_t m_nUniqueHash = 0;  // 0 until computed
  std::optional<std::vector<TBeforeRefreshEntry>> m_lstBeforeRefreshData;
  bool m_bCustomSerie = false;
  std::int32_t m_nRangeTemp = 0;
  bool m_bFromRangeChange = false;
  std::int32_t m_nFallbackRange = -1;
  std::int32_t m_nLastRange = 0;
  std::int32_t m_nRangeFromReg = 0;
  std::string m_strCandleClock;
  TMarketSession m_CandleSession;
  std::int32_t m_nCandleOffset = 0;
  bool m_bDolar = false;
};

// A chart's or a price holder's view; it adds nothing of its own.
class TPriceSGDB final : public TCustomPriceSGDB {
 public:
  using TCustomPriceSGDB::TCustomPriceSGDB;
};

}  // namespace velmar

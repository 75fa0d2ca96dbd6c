// The window through which a calculation on the calculation thread reads one price series of an asset: a cursor and
// a visible window over the series, the prices, volumes and trade figures of the item at the cursor, optionally
// indexed by a second asset, and the history requests that a calculation needs. The indicator manager or the
// calculation that creates a view owns it; the view registers with its series through the asset's calculation data
// and leaves it when it goes. Only the calculation thread touches one.
//
// The bodies: custom_calc_price_sgdb.cpp (creation, cursor, window, refreshes), _values.cpp (values at the cursor,
// indexing, names, strategy values) and _requests.cpp (history requests, sessions, frequency).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/asset_keys.h"
#include "model/market/serie_items.h"
#include "platform/numbers.h"
#include "series/custom_calc_sgdb.h"
#include "series/language_data_serie.h"
#include "series/serie_listeners.h"
#include "series/view_values.h"

namespace velmar {

class TCalcData;
class TCalcIndicatorData;
class TCustomDataSerie;

class TCustomCalcPriceSGDB : public TCustomCalcSGDB, public IPriceSerieView, public ILanguageDataSerie {
 public:
  // a_Data must outlive the view, or leave it through RefreshFrequency once its asset is gone. An offset or factor
  // below 2 counts as 1; the series' own limits apply on top.
  TCustomCalcPriceSGDB(TCalcData& a_Data, bool a_bMain, TFrequencySerieUpdate a_fsuFrequency, TDateTime a_dtEnd,
                       TDateTime a_dtStart, const TAssetIndexer* a_Indexer, std::int32_t a_nFactor,
                       std::int32_t a_nOffset, TSerieLevel a_nLevel);
  TCustomCalcPriceSGDB(TCalcData& a_Data, bool a_bMain, TFrequencySerieUpdate a_fsuFrequency,
                       const TAssetIndexer* a_Indexer, std::int32_t a_nFactor, std::int32_t a_nOffset,
                       TSerieLevel a_nLevel)
      : TCustomCalcPriceSGDB(a_Data, a_bMain, a_fsuFrequency, 0, 0, a_Indexer, a_nFactor, a_nOffset, a_nLevel) {}
  ~TCustomCalcPriceSGDB() override;

  // Null once the asset left the calculation thread.
  TCalcData* Data() const { return m_Dados; }
  TCustomDataSerie* DataSerie() const { return m_DataSerie; }
  bool IsIndexed() const { return m_bIndexed; }
  // The indexer that the view was created with; null without one.
  const TAssetIndexer* AssetIndexer() const { return m_AssetIndexer ? &*m_AssetIndexer : nullptr; }
  bool Historic() const { return m_bHistoric; }
  bool bDolCheck() const { return m_bDolar; }
  void SetDolCheck(bool Value) { m_bDolar = Value; }
  double IndexMultiply() const { return m_sIndexMultiply; }
  // The accumulated percent of an inflation or interest index that deflates the view; null otherwise.
  TCalcIndicatorData* PercentIndex() const;

  // Cursor. It never leaves 0 .. size - 1.

  std::int32_t CurrIndex() const override { return m_nIndex; }
  // Moves the cursor and nothing else.
  void SetCurrIndex(std::int32_t nIndex) override { m_nIndex = nIndex; }
  bool GoToNext() override { return Next(); }
  bool GoToPrior() override { return Prior(); }
  std::int32_t Count() override { return GetSize(); }

  // Window.

  // Dates stand for identifiers with trade number 0.
  void SetViewInterval(const TQuoteIdentifier& a_qidFirst, const TQuoteIdentifier& a_qidLast, bool bCalcAll);
  void SetViewInterval(TDateTime a_dtFirst, TDateTime a_dtLast, bool bCalcAll) {
    SetViewInterval({a_dtFirst, 0}, {a_dtLast, 0}, bCalcAll);
  }
  // Frees the memory pages of the series' storage.
  void ReleaseMemory();

  // Values at the cursor. Prices and aggressor volumes are indexed.

  TDateTime Date() { return GetDate(); }
  TQuoteIdentifier QuoteID() { return GetQuoteID(); }
  double Open() { return GetOpen(); }
  double Max() { return GetMax(); }
  double Min() { return GetMin(); }
  double Close() { return GetClose(); }
  // Neither indexed nor adjusted.
  double CloseRaw();
  double Mean() { return (GetOpen() + GetMax() + GetMin() + GetClose()) / 4; }
  double Volume();
  double VolBuy();
  double VolSell();
  std::int64_t QtdBuy();
  std::int64_t QtdSell();
  std::int64_t NegBuy();
  std::int64_t NegSell();
  std::int64_t Quantidade();
  Extended QuantidadeExtended();
  std::int32_t BuyAgent();
  std::int32_t SellAgent();
  std::uint32_t Negocios();
  double Ajuste();
  std::int64_t ContratosAbertos();
  // Valid until the next change of the series; null outside it.
  const BMCotacao* BookMapCote();
  const QuoteRec* Quote();
  TQuoteType QuoteType();
  // Quantities times the asset's quantity increment.
  double QuantidadeConverted();
  // The financial volume over the quantity at the cursor, a DI1 contract's as its rate; the typical price without a
  // quantity, which the calculation log hears of once.
  double FinancialAverage();
  double QtdBuyConverted();
  double QtdSellConverted();
  // The calendar day differs from the item's before.
  bool DateChanged();
  // Seconds that the bar at the cursor lasts, at least 1; 0 outside the series.
  std::int64_t Duration();
  TQuoteIdentifier LastTrade() { return GetLastTrade(); }
  TTradeType GetTradeType();
  // The page that holds the item at the cursor, for reading a whole page at once; valid until the next change.
  TByteSpan GetQuoteFrame(std::int32_t& nPosWithinFrame, std::int32_t& nFrameItemCount);

  // The asset's trading parameters, or the neutral value without calculation data.

  std::int32_t FloatDigits() { return GetFloatDigits(); }
  double PriceIncrement();
  double GetPriceIncrement() override { return PriceIncrement(); }
  double ContractMult();
  TDateTime MaturityDate();
  bool IsCripto();
  std::string Setor();
  std::int64_t Lote();
  std::int64_t GetRotLote() override;
  std::int64_t GetMinRotOrderQtd() override;
  std::int64_t GetMaxRotOrderQtd() override;
  double QtdIncrement();
  double GetQtdIncrement() override { return QtdIncrement(); }
  double GetRotIncrement() override;
  double GetMinOrderIncrement() override;
  std::int64_t GetMinOrderQty() override;
  TCustomAsset* GetCustomAsset() override { return GetAsset(); }
  const TAssetIdentifier& GetAssetID() const override { return m_AssetID; }
  // Valid until the next change of the series; null without one.
  const QuoteRec* LastCotation();
  bool HasData();
  TAssetIdentifier IndexAssetID() const;
  bool HasAjuste();

  // Sessions of the view's exchange and ticker.

  TDateTime DateOfMarket(TDateTime dtDate) override;
  TDateTime IncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) override;
  // Kept per day and count: a day's first answer serves the whole day.
  TDateTime CachedIncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) override;

  // The strategy engine.

  TLanguageSerieObject GetObject() override { return this; }
  std::string GetName() override;
  std::int32_t Period() override { return m_nOffset; }
  TSerieLevel GetInterval() override { return m_nLevel; }
  std::string Description() override { return {}; }
  std::uint64_t GetUniqueHash() override;
  // Items 0 to 5 are close, volume, converted quantity, open, high and low; keys 6 to 13 the values kept below.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;
  bool GetBasicValue(std::int32_t nPos, double& dValue, TSerieValueType a_ValueType) override;
  void SetBasicItem(std::int32_t nPos, const SeriesRec& Item, std::int64_t nItemIndex) override;
  bool GetNeg(std::int32_t nPos, std::int64_t& nValue) override;
  bool GetIndex(TDateTime dtDate, std::int32_t& nPos) override;
  bool GetIndex(const TQuoteIdentifier& qidPos, std::int32_t& nPos) override;
  void AddValue(double, std::int32_t) override {}
  void Reset() override;
  bool GetCustom() const override { return m_bCustomSerie; }
  void SetCustom(bool Value) override { m_bCustomSerie = Value; }
  // The best offers of the asset's quote; true when the value is not 0.
  bool GetBidPrice(double& dValue) override;
  bool GetBidSize(double& dValue) override;
  bool GetAskPrice(double& dValue) override;
  bool GetAskSize(double& dValue) override;
  bool GetBookSpread(double& dValue) override;

  // History.

  // Sender names the class that asks, for the log. True when the series was asked for more.
  bool RequestSerieValues(const TQuoteIdentifier& a_qidBegin, const TQuoteIdentifier& a_qidEnd, std::string_view Sender,
                          std::int32_t a_nRequestCandles);
  void SetCandlesNeeded(std::int32_t a_nValue, std::string_view a_Sender);
  bool EarliestAssetQuoteIsLoaded();
  bool IsSingleTradeBase() const { return m_nLevel == TSerieLevel::lvTrade && m_nOffset == 1; }

  // The virtual operations that this class adds, in the order of its table.

  virtual double GetOpen();
  virtual double GetMax();
  virtual double GetMin();
  virtual double GetClose();
  virtual void SetnIndice(std::int32_t Value);
  virtual std::int32_t GetnIndice() { return m_nIndex; }
  virtual TQuoteIdentifier GetLastTrade();
  virtual void SetIndex(const TAssetIdentifier& AssetID, bool bChangeType, TIndexingType itIndexingType,
                        std::int32_t a_nAssetMultiplier, std::int32_t a_nIndexerMultiplier);
  // IPriceSerieView: everything may have changed.
  void RefreshData() override;
  virtual void RefreshData(TSerieLevel a_nLevel, std::int32_t a_nOffset, std::int32_t a_nFactor);

  // IPriceSerieView.

  const TAssetIdentifier& AssetID() const override { return m_AssetID; }
  TFrequencySerieUpdate GetCurrentFrequency() const override { return CurrentFrequency(); }
  void RefreshData(bool bForce, std::int32_t nStart, TDataChangeAction a_atType, std::int32_t a_nExtra) override;
  void RefreshData(bool bForce, const TQuoteIdentifier& a_qidStart, TDataChangeAction a_atType,
                   std::int32_t a_nExtra) override;
  void NotifyCandleClose(std::int32_t nIndexClosed) override { TCustomCalcSGDB::NotifyCandleClose(nIndexClosed); }
  void NotifyEmptyData(bool bNotifyCSV) override { TCustomCalcSGDB::NotifyEmptyData(bNotifyCSV); }

  // TCustomCalcSGDB.

  TDateTime GetDate() override;
  TQuoteIdentifier GetQuoteID() override;
  std::int32_t GetSize() override;
  std::int32_t GetValidSize() override { return GetSize(); }
  void SetRange(std::int32_t Value) override;
  std::int32_t GetRange() override { return m_nRange; }
  void SetFirstIndex(std::int32_t Value) override;
  std::int32_t GetFirstIndex() override { return m_nFirst; }
  std::int32_t GetActualIndex() override { return m_nIndex; }
  std::int32_t GetFloatDigits() override;
  TSerieLevel GetLevel() override { return m_nLevel; }
  std::int32_t GetOffset() override { return m_nOffset; }
  std::int32_t GetFactor() override { return m_nFactor; }
  TDataSerieIdentifier GetDataSerieID() override;
  void AddCandleCloseNotifiable(ICandleCloseNotifiable* a_Notifiable) override;
  void RemoveCandleCloseNotifiable(const ICandleCloseNotifiable* a_Notifiable) override;
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) override;
  bool GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) override;
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void OnNewProgress(std::int32_t nProgress) override { TCustomCalcSGDB::OnNewProgress(nProgress); }
  void RefreshConsistency(bool bConsistent) override;
  void RefreshFrequency() override;
  void NextAll() override;
  void PriorAll() override;
  void First() override;
  bool HasNext() override;
  bool Next() override;
  bool Prior() override;
  std::int32_t PriorN(std::int32_t a_nOffset) override;
  std::int32_t NextN(std::int32_t a_nOffset) override;
  bool GoToIndex(std::int32_t nIndex) override;
  bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) override;
  using TCustomCalcSGDB::DeltaBetweenActualData;
  bool DeltaBetweenFirstData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& nDelta) override;
  bool DeltaBetweenActualData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& nDelta) override;
  std::int64_t AjustaQuantidade(std::int64_t nQtd, TDateTime dtDate) override;
  std::int64_t DesajustaQuantidade(std::int64_t nQtd, TDateTime dtDate) override;
  double AjustaDado(double dValue, TDateTime dtDate, bool bAllowedNegativeValues) override;
  double DesajustaDado(double dValue, TDateTime dtDate) override;
  bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) override;
  bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) override;
  TCustomAsset* GetAsset() override;
  double GetValueByType(TSerieValueType a_ValueType) override;

 private:
  // Window.
  void AlignToEnd(std::int32_t nMargin);
  void ShrinkWindow();
  std::int32_t EndMargin() const;

  // Indexing.
  double IndexValue(double x);
  void RefreshIndexMultiply();
  // After every cursor move.
  void AtualizaIndexIndex();
  void ReleaseIndex();
  // The indexed getters at another position: the cursor and the indexer's position move there and back.
  template <class Read>
  auto ReadAt(std::int32_t nPos, Read&& read);

  // History.
  void RequestCandlesNeeded();
  TDateTime ServerClock() const;
  bool IsReplayAsset() const;

  // An inflation or interest index: the accumulated-percent calculator over a daily view of the index, both owned.
  struct TPercentIndex;
  struct TPercentIndexDeleter {
    void operator()(TPercentIndex* Index) const noexcept;
  };

  TCalcData* m_DadosIndexador = nullptr;
  std::unique_ptr<TPercentIndex, TPercentIndexDeleter> m_PercentIndex;
  TCustomDataSerie* m_DataSerieIndexer = nullptr;
  std::int32_t m_nIndexIndex = 0;
  bool m_bIndexed = false;
  TIndexingType m_itIndexingType = TIndexingType::itSubtraction;
  double m_sIndexMultiply = 1.0;
  std::optional<TAssetIndexer> m_AssetIndexer;
  double m_sMaxVolume = 0;
  std::int64_t m_sMaxQuantidade = 0;
  std::int32_t m_nMaxPriceIndex = -1;
  std::int32_t m_nMinPriceIndex = -1;
  std::int32_t m_nMaxVolumeIndex = -1;
  std::int32_t m_nMaxQuantidadeIndex = -1;
  std::int32_t m_nRange = 0;
  std::int32_t m_nIndex = 0;
  std::int32_t m_nFirst = 0;
  TSerieLevel m_nLevel{};
  std::int32_t m_nOffset = 1;
  std::int32_t m_nFactor = 1;
  std::int32_t m_nQuotesDefault = 10'000;
  bool m_bDolar = false;
  std::int32_t m_nAssetMultiplier = 0;
  std::int32_t m_nIndexerMultiplier = 0;
  bool m_bHistoric = false;
  TStrategyValues m_dctStrategyCalcs;
  std::int32_t m_nMinCandlesNeeded = 0;
  bool m_bRequestedCandleNeeded = false;
  bool m_bCustomSerie = false;
  std::uint64_t m_nUniqueHash = 0;  // 0 until computed
  bool m_bIsDI1Contract = false;
  bool m_bLoggedFinancialAverageFallback = false;
  std::map<std::string, TDateTime> m_dctCachedSessions;

 protected:
  TCalcData* m_Dados = nullptr;
  TCustomDataSerie* m_DataSerie = nullptr;
};

}  // namespace velmar

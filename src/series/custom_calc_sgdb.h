// The base of every series that calculations read on the calculation thread: the price view of a series and the
// indicator series. It keeps the cursor's market session and the calculations that registered on it, ordered by
// priority, and tells them of new items, progress and consistency; a second list hears of closed bars. Its owner
// (the asset's calculation data or the indicator manager) creates and frees it; listeners are not owned and must
// leave before they go. Only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/market/market_session.h"
#include "model/market/serie_identifier.h"
#include "series/serie_listeners.h"
#include "series/serie_value_type.h"

namespace velmar {

class TCustomAsset;

class TCustomCalcSGDB {
 public:
  TCustomCalcSGDB();
  virtual ~TCustomCalcSGDB();
  TCustomCalcSGDB(const TCustomCalcSGDB&) = delete;
  TCustomCalcSGDB& operator=(const TCustomCalcSGDB&) = delete;

  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  void SetAssetID(const TAssetIdentifier& Value) { m_AssetID = Value; }
  const std::string& Ticker() const { return m_Ticker; }
  bool CalcMaxMin() const { return m_bCalcMaxMin; }
  bool Loading() const { return GetLoadingProgress() < 100; }
  bool ConsistentData() const { return m_bConsistent; }
  TFrequencySerieUpdate CurrentFrequency() const { return TFrequencySerieUpdate::fsuRealTime; }
  void SetCurrentFrequency(TFrequencySerieUpdate Value);
  // The session of the cursor's date, kept until the cursor leaves it.
  TMarketSession GetMarketSession();

  // Calculations. A lower priority number is told first; the same listener may be added twice.
  void AddNotifiable(ICalcSGDBNotifiable* a_Notifiable, std::int32_t a_nPriority);
  void RemoveNotifiable(const ICalcSGDBNotifiable* a_Notifiable, bool a_bUpdateRemoveList);
  // For a listener that leaves while it is being told: it goes when the running walk is over.
  void ScheduleNotifiableRemoval(ICalcSGDBNotifiable* a_Notifiable);
  std::int32_t GetNotifiableCount() const { return static_cast<std::int32_t>(m_lstNotifiable.size()); }

  // A request ended without new items. With bNotifyCSV a CSV export hears it too.
  void NotifyEmptyData(bool bNotifyCSV);
  void NotificaNewProgress();
  void NotificaDataConsistent();
  void NotifyCandleClose(std::int32_t nClosedIndex);
  bool HasCandleCloseNotifiables() const { return m_lstCandleCloseNotifiable.has_value(); }

  bool GoToDate(TDateTime a_Date) { return GoToQuoteID({a_Date, 0}); }
  bool DeltaBetweenActualData(TDateTime Data, std::int32_t& delta) { return DeltaBetweenActualData(Data, 0, delta); }
  bool DeltaBetweenActualData(const TQuoteIdentifier& QuoteID, std::int32_t& delta) {
    return DeltaBetweenActualData(QuoteID.dtDate, QuoteID.nQuoteNumber, delta);
  }

  // The virtual operations, in the order of the class's table.

  // The second argument is not used.
  virtual void NotificaNewData(std::int32_t a_nStart, std::int32_t a_nUnused, TDataChangeAction a_atType,
                               std::int32_t a_nExtra);
  virtual TDateTime GetDate() = 0;
  virtual TQuoteIdentifier GetQuoteID() = 0;
  virtual std::int32_t GetSize() = 0;
  virtual std::int32_t GetValidSize() = 0;
  virtual void SetRange(std::int32_t Value) = 0;
  virtual std::int32_t GetRange() = 0;
  virtual void SetFirstIndex(std::int32_t Value) = 0;
  virtual std::int32_t GetFirstIndex() = 0;
  virtual std::int32_t GetActualIndex() = 0;
  virtual void SetCalcMaxMin(bool Value) { m_bCalcMaxMin = Value; }
  virtual std::int32_t GetFloatDigits() { return 2; }
  virtual std::int32_t GetLoadingProgress() const { return m_nLoadingProgress; }
  virtual TSerieLevel GetLevel() = 0;
  virtual std::int32_t GetOffset() = 0;
  virtual std::int32_t GetFactor() = 0;
  virtual TDataSerieIdentifier GetDataSerieID();
  virtual void AddCandleCloseNotifiable(ICandleCloseNotifiable* a_Notifiable);
  virtual void RemoveCandleCloseNotifiable(const ICandleCloseNotifiable* a_Notifiable);
  // Sender is the calculation that asks.
  virtual bool GetValue(const TCustomCalcSGDB* Sender, double& a_sValue) = 0;
  virtual bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) = 0;
  virtual bool GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) = 0;
  virtual bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) = 0;
  virtual void OnNewProgress(std::int32_t nProgress);
  virtual void RefreshConsistency(bool bConsistent);
  virtual void FullProgress();
  // Recomputes the update frequency that the series needs, which its listeners decide.
  virtual void RefreshFrequency() = 0;
  virtual void NextAll() = 0;
  virtual void PriorAll() = 0;
  virtual void First() = 0;
  virtual bool HasNext() = 0;
  virtual bool Next() = 0;
  virtual bool Prior() = 0;
  virtual std::int32_t PriorN(std::int32_t offset) = 0;
  virtual std::int32_t NextN(std::int32_t offset) = 0;
  virtual bool GoToIndex(std::int32_t nIndex) = 0;
  virtual bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) = 0;
  virtual bool DeltaBetweenFirstData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) = 0;
  virtual bool DeltaBetweenActualData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) = 0;
  // Corporate events: the base has none.
  virtual std::int64_t AjustaQuantidade(std::int64_t nQtd, TDateTime) { return nQtd; }
  virtual std::int64_t DesajustaQuantidade(std::int64_t nQtd, TDateTime) { return nQtd; }
  virtual double AjustaDado(double dValue, TDateTime, bool) { return dValue; }
  virtual double DesajustaDado(double dValue, TDateTime) { return dValue; }
  virtual bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) = 0;
  virtual bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) = 0;
  // Null when the series has no asset.
  virtual TCustomAsset* GetAsset() = 0;
  virtual double GetValueByType(TSerieValueType a_ValueType) = 0;

 protected:
  TAssetIdentifier m_AssetID;
  std::string m_Ticker;
  bool m_bCalcMaxMin = false;
  std::int32_t m_nLoadingProgress = 0;
  bool m_bConsistent = false;
  TMarketSession m_MarketSession;

 private:
  struct TSGDBNotifiable {
    ICalcSGDBNotifiable* Notifiable = nullptr;
    std::int32_t nPriority = 0;
    std::string strName;  // for log lines
  };

  // Walks the listeners, dropping one that raises, and then carries out the removals that were scheduled.
  template <class Call, class Failed>
  void ForEachNotifiable(std::string_view strName, Call&& call, Failed&& failed);
  void RemoveScheduled(std::string_view strName);
  bool HearsNewData(const ICalcSGDBNotifiable& a_Notifiable, std::int32_t a_nStart, TDataChangeAction a_atType);

  std::vector<TSGDBNotifiable> m_lstNotifiable;  // ascending by priority number
  std::vector<ICalcSGDBNotifiable*> m_lstRemoveNotifiable;
  std::optional<std::vector<ICandleCloseNotifiable*>> m_lstCandleCloseNotifiable;  // while it has listeners
  TFrequencySerieUpdate m_fsuCurrentFrequency = TFrequencySerieUpdate::fsuRealTime;
};

}  // namespace velmar

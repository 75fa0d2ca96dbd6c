// The base of every series view of the connector thread: the price view of charts and strategies and the indicator
// view. It keeps the asset, the displayed price bounds, the loading and consistency state, the cursor's market
// session and the listeners, ordered by priority, to which the view tells its events. Its owner creates and frees
// it; listeners are not owned and must leave before they go. Only the connector thread touches one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/calc_requests.h"
#include "model/market/market_session.h"
#include "model/market/serie_identifier.h"
#include "platform/bytes.h"
#include "series/serie_rules.h"

namespace velmar {

class TCustomSGDB;

// What a view tells those that show or read it.
class ISGDBNotifiable {
 public:
  virtual void OnDataChange(TCustomSGDB& Sender, double a_curMax, double a_curMin, bool a_bUserChange) = 0;
  virtual void OnRangeChange(TCustomSGDB& Sender, std::int32_t a_nRange, RangeChangeType a_RangeChangeType) = 0;
  virtual void OnNewData(TCustomSGDB& Sender, std::int32_t a_nStart, TDataChangeAction a_atType) = 0;
  // The view changes its asset.
  virtual void BeforePaperChange(TCustomSGDB& Sender) = 0;
  virtual void AfterPaperChange(TCustomSGDB& Sender) = 0;
  virtual void OnLoadingProgress(TCustomSGDB& Sender) = 0;
  virtual void OnDataConsistent(TCustomSGDB& Sender, bool bConsistent) = 0;

 protected:
  ~ISGDBNotifiable() = default;
};

class IFrequencyChangedSubscriber {
 public:
  virtual void OnFrequencyChanged(TCustomSGDB& Sender) = 0;

 protected:
  ~IFrequencyChangedSubscriber() = default;
};

class TCustomSGDB {
 public:
  // The frequency is not kept: a new view starts in real time.
  explicit TCustomSGDB(TFrequencySerieUpdate a_fsuFrequency = TFrequencySerieUpdate::fsuRealTime);
  virtual ~TCustomSGDB();
  TCustomSGDB(const TCustomSGDB&) = delete;
  TCustomSGDB& operator=(const TCustomSGDB&) = delete;

  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  const std::string& Ticker() const { return m_Ticker; }
  bool HasMaxMin() const { return m_bHasMaxMin; }
  void SetHasMaxMin(bool Value) { m_bHasMaxMin = Value; }
  bool CalcMaxMin() const { return m_bHasMaxMin && m_bCalcMaxMin; }
  bool FoundMaxMin() const { return m_bFoundMaxMin; }
  void SetFoundMaxMin(bool Value) { m_bFoundMaxMin = Value; }
  // 0 while the view has no price bounds.
  double MaxPrice() const { return m_bHasMaxMin ? m_sMaxPrice : 0; }
  double MinPrice() const { return m_bHasMaxMin ? m_sMinPrice : 0; }
  bool Loading() { return GetLoadingProgress() < 100; }
  std::uint32_t RequestPriority() const { return m_nRequestPriority; }
  void SetRequestPriority(std::uint32_t Value) { m_nRequestPriority = Value; }
  TFrequencySerieUpdate CurrentFrequency() const { return TFrequencySerieUpdate::fsuRealTime; }

  // Listeners. A lower priority number is told first; one already registered before the place of a new entry is not
  // added again.
  void AddNotifiable(ISGDBNotifiable* a_Notifiable, std::int32_t a_nPriority);
  void RemoveNotifiable(const ISGDBNotifiable* a_Notifiable, bool bUpdateRemoveList);
  // For a listener that leaves while it is being told: it goes when the running fan-out is over.
  void ScheduleNotifiableRemoval(ISGDBNotifiable* a_Notifiable);
  // Of two listeners of one priority, a_MorePriority is told first.
  void AssureNotifiablePriorityOrder(const ISGDBNotifiable* a_LessPriority, const ISGDBNotifiable* a_MorePriority);
  std::int32_t NotifiableCount() const { return static_cast<std::int32_t>(m_lstNotifiable.size()); }
  void AddFrequencySubscriber(IFrequencyChangedSubscriber* a_Notifiable);
  void RemoveFrequencySubscriber(const IFrequencyChangedSubscriber* a_Notifiable);

  // The fan-outs, for the derived views.
  void NotificaNewData(std::int32_t a_nStart, TDataChangeAction a_atType);
  void NotificaDataChange(bool a_bUserChange);
  void NotificaRange(RangeChangeType a_RangeChangeType);
  void NotificaPaperBefore();
  void NotificaPaperAfter();
  void NotificaLoadingProgress();
  void NotificaDataConsistent();

  bool GoToDate(TDateTime a_dtDate) { return GoToQuoteID({a_dtDate, 0}); }
  bool DeltaBetweenActualData(const TQuoteIdentifier& QuoteID, std::int32_t& delta) {
    return DeltaBetweenActualData(QuoteID.dtDate, QuoteID.nQuoteNumber, delta);
  }

  // The cursor's session, in displayed and in exchange time; each is reloaded only when the cursor leaves it.
  TMarketSession GetMarketSession();
  TMarketSession GetExchangeMarketSession();
  TDateTime GetDateOfSession();
  TDateTime GetExchangeDateOfSession();

  // The virtual operations, in the order of the class's table.

  virtual TDateTime GetDate() = 0;
  virtual TQuoteIdentifier GetQuoteID() = 0;
  virtual std::int32_t GetQuoteNumber() = 0;
  virtual std::int32_t GetSize() = 0;
  virtual std::int32_t GetValidSize() = 0;
  virtual std::int32_t GetActualIndex() = 0;
  virtual std::int32_t GetMaxPriceIndex() = 0;
  virtual std::int32_t GetMinPriceIndex() = 0;
  virtual TDateTime GetExchangeDate() = 0;
  virtual TQuoteIdentifier GetExchangeQuoteID() = 0;
  virtual void SetRange(std::int32_t Value) = 0;
  virtual std::int32_t GetRange() = 0;
  virtual void SetFirstIndex(std::int32_t Value) = 0;
  virtual std::int32_t GetFirstIndex() = 0;
  virtual void SetCalcMaxMin(bool Value) { m_bCalcMaxMin = Value && m_bHasMaxMin; }
  virtual void SetMaxPrice(double Value) { m_sMaxPrice = Value; }
  virtual void SetMinPrice(double Value) { m_sMinPrice = Value; }
  virtual std::int32_t GetFloatDigits() { return 2; }
  virtual std::int32_t GetLoadingProgress() { return m_nLoadingProgress; }
  virtual TSerieLevel GetLevel() = 0;
  virtual std::int32_t GetOffset() = 0;
  virtual std::int32_t GetFactor() = 0;
  virtual TDataSerieIdentifier GetDataSerieID() = 0;
  // Logs, and tells the frequency subscribers, every request for a frequency other than real time.
  virtual void SetCurrentFrequency(TFrequencySerieUpdate Value);
  // Sender is the object that asks.
  virtual bool GetValue(const TCustomSGDB* Sender, double& a_sValue) = 0;
  virtual void ResetMarketSession();
  virtual bool IsIndicator() { return false; }
  virtual bool NextAll() = 0;
  virtual bool PriorAll() = 0;
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual bool Next() = 0;
  virtual bool Prior() = 0;
  virtual bool HasNext() = 0;
  virtual bool HasPrior() = 0;
  virtual bool FirstBefore() = 0;
  virtual std::int32_t PriorN(std::int32_t offset) = 0;
  virtual std::int32_t NextN(std::int32_t offset) = 0;
  virtual bool GoToIndex(std::int32_t nIndex) = 0;
  virtual void MoveBy(std::int32_t a_nCount) = 0;
  virtual bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) = 0;
  virtual bool GoToExchangeQuoteID(const TQuoteIdentifier& a_QuoteID) = 0;
  virtual bool DeltaBetweenFirstData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) = 0;
  virtual bool DeltaBetweenFirstDataE(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) = 0;
  virtual bool DeltaBetweenActualData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) = 0;
  virtual bool DeltaBetweenActualDataE(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) = 0;
  virtual void SaveStudies() = 0;
  virtual std::int32_t AddStudy(TByteSpan a_ByteStream) = 0;
  virtual void RemoveStudy(std::int32_t ID, bool bShouldSave) = 0;
  virtual void ModifiedStudy(std::int32_t ID, TByteSpan a_ByteStream, bool bShouldSave) = 0;
  virtual void EndOfModification(std::int32_t ID) = 0;
  // Valid until the view's studies change; null for an index outside them.
  virtual const RecStudy* GetStudy(std::int32_t Index) = 0;
  virtual std::int32_t GetStudyCount() = 0;
  virtual bool HasStudy(std::int32_t ID) = 0;
  // Corporate events: the base view has none.
  virtual std::int64_t AjustaQuantidade(std::int64_t nQtd, TDateTime) { return nQtd; }
  virtual std::int64_t DesajustaQuantidade(std::int64_t nQtd, TDateTime) { return nQtd; }
  virtual double AjustaDado(double fValue, TDateTime, bool) { return fValue; }
  virtual double DesajustaDado(double fValue, TDateTime) { return fValue; }
  virtual bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) = 0;
  virtual bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) = 0;

 protected:
  double m_sMaxPrice = 100.0;
  double m_sMinPrice = 0.0;
  TAssetIdentifier m_AssetID;
  std::string m_Ticker;
  bool m_bHasMaxMin = true;
  bool m_bCalcMaxMin = false;
  bool m_bFoundMaxMin = true;
  bool m_bConsistent = false;
  std::int32_t m_nLoadingProgress = 100;
  TMarketSession m_MarketSession;
  TMarketSession m_ExchangeMarketSession;
  std::uint32_t m_nRequestPriority = 5;
  TFrequencySerieUpdate m_fsuCurrentFrequency = TFrequencySerieUpdate::fsuRealTime;
  std::int32_t m_nLastAPIResult = -1;

  void NotifyFrequencyChanged();

 private:
  struct TSGDBNotifiable {
    ISGDBNotifiable* iNotifiable = nullptr;
    std::int32_t nPriority = 0;
    std::string strName;  // for log lines
  };
  struct TFrequencySubscriber {
    IFrequencyChangedSubscriber* Subscriber = nullptr;
    std::string strName;
  };

  // Hands each listener to the event, timing it; a listener that raises is dropped.
  template <class Event>
  void ForEachSGDBNotifiable(std::string_view Name, std::int64_t nThresholdNs, Event&& event);
  bool IsDailyOrLongerView() { return IsDailyOrLongerLevel(GetLevel()); }
  void ReloadSession(TMarketSession& session, TDateTime date);

  std::vector<TSGDBNotifiable> m_lstNotifiable;  // ascending by priority number
  std::vector<const ISGDBNotifiable*> m_lstRemoveNotifiable;
  std::vector<TFrequencySubscriber> m_lstFrequencyNotifiable;
};

}  // namespace velmar

// The base of every price series of the calculation thread: the trades of an asset, every bar series built from them
// or from the daily bars, and the volume-profile, book-map and price-action series. A series keeps its items in a
// paged storage, asks the server for the history it lacks, takes history and real-time items in, keeps the
// extended-hours copies of itself, and tells the series and views built on it and the connector thread of every
// change. The asset's calculation data creates, owns and frees its series; only the calculation thread touches one.
//
// The bodies are split by concern: custom_data_serie.cpp (creation, reading, bar merging), _requests.cpp (history
// requests, subscription, frequency, consistency), _intake.cpp (history answers and real-time items), _files.cpp
// (files, checksums, rebuilds, replay), _extended.cpp (extended-hours copies) and _notify.cpp (change reports and
// candle closes).
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/calc_daemon.h"
#include "core/globals.h"
#include "core/timer.h"
#include "loaders/calc_data_loader.h"
#include "model/market/adjustments.h"
#include "model/market/asset_listeners.h"
#include "model/market/calc_records.h"
#include "model/market/market_session.h"
#include "model/market/page_data_serie.h"
#include "model/market/replay_records.h"
#include "model/market/serie_requests.h"
#include "series/serie_listeners.h"

namespace velmar {

class TLogCategory;

// Why a series is (re)subscribing to real-time data.
VELMAR_ENUM(TSubscribeReason, std::uint8_t, srNone, srCreate, srDisconnect, srSwitch);

std::string SubscribeReasonToStr(TSubscribeReason reason);

class TCustomDataSerie : public IAssetStateNotifiable,
                         public ISubscribeTimeoutNotifiable,
                         public IPageDataSerieNotibiable,
                         public IDataSerieNotifiable,
                         public IReplaySyncNotifiable,
                         public IReloadableSerie {
 public:
  // Constructs a series and then runs the steps of its creation in which its own kind takes part. A series is only
  // ever made this way.
  template <std::derived_from<TCustomDataSerie> TSerie, class... Args>
  static std::unique_ptr<TSerie> Create(Args&&... args) {
    auto serie = std::make_unique<TSerie>(std::forward<Args>(args)...);
    serie->Initialize();
    return serie;
  }

  // a_BasicDataSerie is null for a series that subscribes to real-time data itself; it must outlive this one. The
  // main frequency is not used: the series starts in real time until UpdateMainFrequency.
  TCustomDataSerie(IPriceSerieData& a_Data, TCustomDataSerie* a_BasicDataSerie, TSerieLevel a_nLevel,
                   std::int32_t a_nOffset, std::int32_t a_nFactor, TFrequencySerieUpdate a_fsuMainFrequency);
  virtual ~TCustomDataSerie();
  TCustomDataSerie(const TCustomDataSerie&) = delete;
  TCustomDataSerie& operator=(const TCustomDataSerie&) = delete;

  // Series alive in the process, and checksum repairs applied since the start.
  static std::int64_t LiveCount();
  static std::int64_t ChecksumRepairCount();

  // Identity.

  std::string ToString() const override { return m_DataSerieID.ToString(); }
  const TDataSerieIdentifier& DataSerieID() const override { return m_DataSerieID; }
  // The folder of every series' files, in the user data folder.
  static std::string GetFilePath();
  bool IsBaseTradeSerie() const { return m_DataSerieID.IsTradeSerie(); }
  bool IsBaseDailySerie() const { return m_DataSerieID.IsDailySerie(); }
  bool IsBaseVolumeSerie() const { return m_DataSerieID.IsVolumeSerie(); }
  // The trade series or the plain daily series.
  bool GetIsBaseSerie() const { return IsBaseTradeSerie() || IsBaseDailySerie(); }
  bool IsBaseSerie() const { return GetIsBaseSerie(); }
  bool ShouldAdjustLocally() const { return m_DataSerieID.IsIntradayOrDaily(); }
  TDataserieAdjustType GetAdjustFactor() const;
  bool IsLocal() const override { return m_bCreatedLocal; }
  // The asset's information changed.
  void UpdateAssetInfo();

  IPriceSerieData& Data() const { return m_Data; }
  TCustomAsset& Asset() const { return m_Asset; }
  TCustomDataSerie* BaseDataSerie() const { return m_BaseDataSerie; }
  bool IsReplay() const { return m_Data.IsReplay(); }
  bool IsIndex() const { return m_bIsIndex; }
  bool Updating() const { return m_bUpdating; }
  bool HasData() const { return m_bHasData; }
  bool Consistent() const { return m_bConsistent; }
  std::int32_t DownloadProgress() const { return m_nDownloadProgress; }
  void SetDownloadProgress(std::int32_t nValue) { m_nDownloadProgress = nValue; }
  std::int32_t LoadingProgress() const { return m_nLoadingProgress; }
  TDateTime ReleaseTime() const { return m_dtRelease; }
  bool InUseByMain() const { return m_bInUseByMain; }
  bool ClonedToMain() const { return m_bClonedToMain; }
  void SetClonedToMain(bool bValue) { m_bClonedToMain = bValue; }
  std::int64_t RequestTime() const { return m_nRequestTime; }
  void SetRequestTime(std::int64_t nValue) { m_nRequestTime = nValue; }
  std::uint32_t RequestPriority() const { return m_nRequestPriority; }
  TFrequencySerieUpdate CurrentFrequency() const { return m_fsuCurrentFrequency; }
  TQuoteIdentifier LastTrade() const { return m_qidLastTrade; }
  TExtendedHoursType ExtendedHours() const { return m_ehExtendedHours; }
  TExtendedDailyHoursType ExtendedDailyHours() const { return m_edExtendedDailyHours; }
  TElectronicHoursType ElectronicHours() const { return m_ehElectronicHours; }

  // Reading. Items are valid until the next change of the series.

  // The storage in use: an extended-hours copy when one is shown, else the series' own. Null only when a rebuild
  // failed.
  TPageDataSerie* GetSerie() const;
  TPageDataSerie* Serie() const { return GetSerie(); }
  // The storage in use of the base series, or null.
  TPageDataSerie* GetBaseSerie() const;
  TPageDataSerie* BaseSerie() const { return GetBaseSerie(); }
  // Replaces the series' own storage; the old one goes.
  void SetSerie(std::shared_ptr<TPageDataSerie> Value);
  std::int32_t GetSize() const;
  std::int32_t Size() const { return GetSize(); }
  std::int32_t Count() const { return GetSize(); }
  // All items of the frame that holds the item, or none.
  TByteSpan GetDataFrame(std::int32_t nIndex, std::int32_t& nPosWithinFrame, std::int32_t& nFrameItemCount);
  // While the views hear of an edited or deleted item, its earlier version; empty at any other time.
  TByteSpan NotifiedOldItem() const { return m_pNotifiedOldItem; }
  // True with the index of the item that has exactly this key; else false with the one before it.
  bool IndexOf(const TQuoteIdentifier& QuoteID, std::int32_t& nIndex) const;
  bool IndexOf(TDateTime dtDate, std::uint32_t nTradeNumber, std::int32_t& nIndex) const {
    return IndexOf(TQuoteIdentifier{dtDate, nTradeNumber}, nIndex);
  }
  // Of the series' own storage, not a copy; the cleared identifier when it is empty.
  TQuoteIdentifier GetFirstQuoteID() const;
  TQuoteIdentifier GetLastQuoteID() const;
  TQuoteIdentifier FirstQuoteID() const { return GetFirstQuoteID(); }
  TQuoteIdentifier LastQuoteID() const { return GetLastQuoteID(); }
  void ResetLastAccessedQuote() override;
  void GetSerieMarketSession(TMarketSession& session, TDateTime dtDate) { session = m_Data.GetMarketSession(dtDate); }

  // Requests.

  void RequestSerieValues(const TQuoteIdentifier& a_qidBegin, const TQuoteIdentifier& a_qidEnd,
                          std::int32_t a_nRequestCandles);
  void RequestQuoteSerieFromServer(DataSerieRequest request);
  bool IsHistoryExpected(const DataSerieRequest& a_Request) const;
  bool IsRequestToday(const DataSerieRequest& a_Request) const;
  TQuoteIdentifier GetDailyUpdateLimit();
  bool NeedDailyUpdate();
  void IncreaseRequestPriority(std::uint32_t a_nRequestPriority);
  // Only moves the start earlier. The sender's name is for the log.
  void SetQuoteStart(std::string_view strSender, const TQuoteIdentifier& a_qidStart);

  // Subscription.

  void AddSubscribeTimeout();
  // True when the series no longer waits.
  bool SubscribeTimeout() override;
  // The server refused the subscription.
  void SubscribeFail();
  // The market-data connection is back; the calculation data subscribes again.
  void Connect();

  // Frequency.

  void UpdateMainFrequency(TFrequencySerieUpdate a_fsuFrequency);
  void RefreshFrequency();

  // Consistency bookkeeping.

  void UpdateLastConsistent(std::string_view reason, const TQuoteIdentifier& qid);
  void ClearLastConsistent(std::string_view reason);

  // Intake.

  void DeleteQuote(const TQuoteIdentifier& qidQuoteID, bool bAtualiza);
  void DeleteQuote(std::int32_t nIndex, bool bAtualiza);

  // Files, checksums, rebuilds.

  // Deletes the files of this series that have the extension, before the storage opens.
  void DeleteLocalFiles(std::string_view ext) const;
  bool Save(bool bForce);
  void RequestCheckSum();
  TDateTime GetChecksumDate() const;
  TDateTime ChecksumDate() const { return GetChecksumDate(); }
  // The server's items of some periods, with a date inside each period.
  void AddSerieChecksum(std::vector<std::shared_ptr<TPageDataSerie>> lstQuotes, std::vector<TQuoteIdentifier> lstDates);
  void ReloadSerie() override;
  void CreateSerieValuesLocally();
  void RecreateSerie(bool a_bUseRT);
  void RecomputeIndicators(bool bFull);

  // Extended-hours copies.

  TExtendedHoursType GetSerieExtendedHours(TExtendedHoursType a_ehExtendedHours) const;
  TElectronicHoursType GetSerieElectronicHours(TElectronicHoursType a_ehElectronicHours) const;
  bool UsesModifiedSerie() const;
  // These take the first changed index of the own storage and give the first changed index of the copy.
  std::int32_t BuildModifiedSerie(std::int32_t nIndex, TDataChangeAction action);
  std::int32_t BuildElectronicSerie(std::int32_t nIndex, TDataChangeAction action);
  std::int32_t ProcessExtendedHoursDailyQuotes(std::int32_t nIndex, TDataChangeAction action);
  void RefreshExtendedHours(TExtendedHoursType a_ehExtendedHours);
  void RefreshElectronicHours(TElectronicHoursType a_ehElectronicHours);
  void RefreshExtendedDailyHours(TExtendedDailyHoursType a_edExtendedDailyHours);
  // The parts of a daily bar that its type covers.
  static double AccumulatePreAfterValues(TQuoteType qtQuoteType, double dRegularValue, double dPreValue,
                                         double dAfterValue);
  static std::int64_t AccumulatePreAfterValues(TQuoteType qtQuoteType, std::int64_t nRegularValue,
                                               std::uint32_t nPreValue, std::uint32_t nAfterValue);
  static std::uint32_t AccumulatePreAfterValues(TQuoteType qtQuoteType, std::uint32_t nRegularValue,
                                                std::uint32_t nPreValue, std::uint32_t nAfterValue);
  static double GetPreAfterOpen(const DailyQuoteRec& pDaily);
  static double GetPreAfterHigh(const DailyQuoteRec& pDaily);
  static double GetPreAfterLow(const DailyQuoteRec& pDaily);
  static double GetPreAfterClose(const DailyQuoteRec& pDaily);
  static bool HasRegularClose(const DailyQuoteRec& pDaily);

  // Change reports.

  void OnNewData(TCustomDataSerie& Sender, std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem) override;
  bool WaitingBaseSerie() const override;
  void BaseSerieReceived() override;
  void NotifyMain(TPageDataSerie& serie, std::int32_t nIndex, TDataChangeAction action);
  void NotificaDataSeries(TPageDataSerie& serie, std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem = {},
                          bool bBaseNotify = false);
  void NotifyClosedCandles();
  void NotificaCandleClose(std::int32_t nIndexClosed);
  void NotificaProgress(std::int32_t nProgress);
  void NotificaDataConsistent();
  void NotifyNeedRefresh();
  void RefreshData();

  // Listeners and views. None is owned; each must leave before it goes.

  void AddNotifiable(IDataSerieNotifiable* a_Notifiable);
  void RemoveNotifiable(const IDataSerieNotifiable* a_Notifiable);
  void AddSGDB(IPriceSerieView* SGDB);
  void RemoveSGDB(const IPriceSerieView* SGDB);
  void AddCandleCloseSGDB(IPriceSerieView* SGDB);
  void RemoveCandleCloseSGDB(const IPriceSerieView* SGDB);
  std::int32_t GetSerieSubscriberCount() const { return static_cast<std::int32_t>(m_lstNotifiable.size()); }
  std::int32_t GetSGDBSubscriberCount() const;
  std::int32_t GetTotalSubscriberCount() const { return GetSerieSubscriberCount() + GetSGDBSubscriberCount(); }
  std::int32_t SerieSubscriberCount() const { return GetSerieSubscriberCount(); }
  std::int32_t SGDBSubscriberCount() const { return GetSGDBSubscriberCount(); }
  std::int32_t TotalSubscriberCount() const { return GetTotalSubscriberCount(); }

  // The connector thread's use.

  // The connector thread starts reading the series: it gets a full copy.
  void AddQuotesMainSafe(std::string_view a_strSource);
  void SetInUseByMain(bool a_bValue);
  void EndUpdate();

  // Candle closes of the time-based levels.

  void StartCandleCloseTimer();
  void OnCandleCloseTimer();
  void UpdateCandleCloseInterval(bool bRecompute);
  void ResetCandleCloseTimerInterval();
  void OnReplaySync(TDateTime dtReplayClock, bool bPlaying, double dReplaySpeed) override;
  void AssetStateChange(TCustomAssetQuote& Sender, TTickerState a_tsPrevious) override;

  // The virtual operations, in the order of the class's table.

  // Builds the bars from base item nStart to the end; the first changed own index, or -1.
  virtual std::int32_t CreateSerieValuesFrom(std::int32_t nStart);
  // Takes base item nIndex into the bars.
  virtual std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan pOldItem,
                                                 TDataserieAdjustType a_datType);
  virtual std::int32_t EditSerieValues(std::int32_t nIndex, TByteSpan pOldItem, TDataserieAdjustType a_datType);
  virtual std::int32_t InsertSerieValues(std::int32_t nIndex, TByteSpan pOldItem);
  virtual std::int32_t DeleteSerieValues(std::int32_t nIndex, TByteSpan pOldItem);
  // Rebuilds the tail from base item nIndex.
  virtual std::int32_t RebuildSerie(std::int32_t nIndex);
  virtual void AddTradeToCandle(QuoteRec& pCandle, const IntraSignal& pTrade);
  // The earliest date at which a request may start.
  virtual TDateTime GetMinRequestDate();
  // Rebuilds the bar-builder state from the stored bars.
  virtual void RebuildConfig();
  // The series itself changed from nIndex on.
  virtual void NotificaNewData(std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem = {});
  // Deletes the series' files before the storage opens.
  virtual void DeleteSerieFiles();
  // Asks for the history that the series lacks.
  virtual void CreateSerieValues(bool bUpdateFromReplay);
  // The first real-time item is known: asks for the history before it.
  virtual void CreateSerieValues(const TQuoteIdentifier& a_qidEnd);
  virtual void PrepareReplayAction(const ReplayActionRec& a_repActionRec);
  virtual void ResetDataSerieState();
  // The market-data connection was lost.
  virtual void Disconnect();
  // Merges a history answer; the series takes the batch.
  virtual void AddHistory(std::shared_ptr<TPageDataSerie> lstList, const DataSerieRequest& a_Request);
  // One real-time item: the index written, or -1 when nothing changed.
  virtual std::int32_t AddQuote(TByteSpan a_pQuote, bool a_bNotify);
  virtual void Release();
  virtual void Unrelease();
  // Where the next request begins.
  virtual TQuoteIdentifier GetSerieRequestBeginDate();
  // The item through a one-item cache. An index past an end reads the item at that end.
  virtual bool GetData(std::int32_t nIndex, TByteSpan& Data);
  // These give 0, or null, when there is no item.
  virtual TDateTime GetDate(std::int32_t nIndex);
  virtual TQuoteIdentifier GetQuoteID(std::int32_t nIndex);
  virtual double GetOpen(std::int32_t nIndex);
  virtual double GetMax(std::int32_t nIndex);
  virtual double GetMin(std::int32_t nIndex);
  virtual double GetClose(std::int32_t nIndex);
  virtual double GetCloseRaw(std::int32_t nIndex);
  virtual double GetVolume(std::int32_t nIndex);
  virtual std::int64_t GetQuantidade(std::int32_t nIndex);
  virtual Extended GetQuantidadeExtended(std::int32_t nIndex);
  virtual std::uint32_t GetNegocios(std::int32_t nIndex);
  virtual double GetAjuste(std::int32_t nIndex);
  virtual std::int64_t GetContratosOpen(std::int32_t nIndex);
  virtual std::int32_t GetBuyAgent(std::int32_t nIndex);
  virtual std::int32_t GetSellAgent(std::int32_t nIndex);
  virtual TTradeType GetTradeType(std::int32_t nIndex);
  // Valid until the next change of the series.
  virtual const QuoteRec* GetLastQuote();
  virtual double GetVolBuy(std::int32_t nIndex);
  virtual double GetVolSell(std::int32_t nIndex);
  virtual std::int64_t GetQtdBuy(std::int32_t nIndex);
  virtual std::int64_t GetQtdSell(std::int32_t nIndex);
  virtual std::int64_t GetNegBuy(std::int32_t nIndex);
  virtual std::int64_t GetNegSell(std::int32_t nIndex);
  virtual const BMCotacao* GetBookMapCote(std::int32_t nIndex);
  virtual TQuoteType GetQuoteType(std::int32_t nIndex);

 protected:
  // Tells each view subscribed when the walk begins, newest first or oldest first. A view may take itself or another
  // off the series while it is told: the others are still told once each, and one taken off is not told any more.
  template <class Tell>
  void ForEachView(Tell&& tell, bool bOldestFirst = false) {
    std::vector<IPriceSerieView*> views = m_lstSGDB;
    if (bOldestFirst) std::ranges::reverse(views);
    for (std::size_t i = 0; i < views.size(); ++i) {
      if (std::ranges::find(m_lstSGDB, views[i]) != m_lstSGDB.end()) tell(*views[i], i);
    }
  }

  // Bar building, for the bar series.

  // Whether base item nIndex lies at or before the last base item that the bars hold: an addition told there is an
  // item that came late or one told again after a burst, which the bars are built again from rather than take in a
  // second time. Only a builder that keeps that mark knows; any other takes every addition in.
  virtual bool HasTakenIn(std::int32_t) { return false; }

  // Merges a daily bar into a longer one.
  void AddDailyToCandle(DailyQuoteRec& pCandle, const DailyQuoteRec& pDaily) const;
  DailyQuoteRec AdjustDailyQuote(const DailyQuoteRec& pDaily);
  void ResetConfig() { m_Config = {}; }

  // The item at an index, as GetData reads it, as a record of the series' kind; null when there is none.
  template <SerieItemRecord T>
  const T* ItemAt(std::int32_t nIndex) {
    TByteSpan item;
    if (!GetData(nIndex, item)) return nullptr;
    if (item.size() < sizeof(T)) ThrowInvalidCast();
    return reinterpret_cast<const T*>(item.data());
  }

  std::string FirstLastQuoteText() const;
  // A price rounded to the series' price digits.
  double RoundPrc(double value) const;
  // The calculation thread's now, the replay's for a replay series.
  TDateTime ServerClock() const;

  std::unique_ptr<TPageDataSerie> m_DataSerieModified;       // intraday extended-hours copy, or null
  std::unique_ptr<TPageDataSerie> m_DataSerieModifiedDaily;  // daily-or-longer extended-hours copy, or null
  std::int32_t m_nLastClosedIndex = 0;                       // the last bar reported closed
  TVelmarTimer m_tmrClose;
  std::int64_t m_nRequestTime = 0;
  std::uint32_t m_nRequestPriority = 5;  // smaller is sooner
  bool m_bFirstNotifyProgress = true;
  TMarketSession m_MarketSession;  // of the last daily bar
  IPriceSerieData& m_Data;
  TCustomAsset& m_Asset;
  TDataSerieIdentifier m_DataSerieID;
  bool m_bIsTemporalSerie = false;
  TDateTime m_dtCreated = 0;  // local time
  bool m_bHasData = true;     // false after an empty daily history
  TCustomDataSerie* m_BaseDataSerie;
  std::shared_ptr<TPageDataSerie> m_DataSerie;
  std::vector<IDataSerieNotifiable*> m_lstNotifiable;           // the series built on this one
  std::vector<IPriceSerieView*> m_lstSGDB;                      // newest first
  std::optional<std::vector<IPriceSerieView*>> m_lstCloseSGDB;  // from the first view that wants closes
  CompositeConfigRec m_Config;
  TDateTime m_dtRelease = 0;  // since when nobody uses the series; 0 while in use
  std::int32_t m_nFloatDigits = 0;
  std::int32_t m_bPriceBookDigits = 0;
  double m_dPrcDigits = 1;  // 10 to the price digits
  double m_dVolDigits = 1;  // 10 to the larger of the price digits and 4
  std::int32_t m_nLoadingProgress = 0;
  std::int32_t m_nDownloadProgress = 0;
  double m_sPriceIncrement = 0;  // the price step of the bars
  bool m_bInUseByMain = false;
  bool m_bClonedToMain = false;  // the connector thread holds a full copy
  bool m_bUpdating = false;      // history is loading; nothing goes to the connector thread
  bool m_bCreatedLocal = false;  // built here from the base, not downloaded
  bool m_bConsistent = false;
  bool m_bIsIndex = false;
  TExtendedHoursType m_ehExtendedHours{};
  TExtendedDailyHoursType m_edExtendedDailyHours{};
  TElectronicHoursType m_ehElectronicHours{};
  bool m_bIsCMEGroup = false;
  bool m_bRequesting = false;
  bool m_bMaxCandleRequested = false;    // the last answer stopped at the largest request size
  bool m_bModifiedSerieRefresh = false;  // the next hand-over to the connector thread is a full copy
  TSerieItem m_pLastServerQuote;         // the latest real-time item
  bool m_bDoingChecksum = false;
  std::int32_t m_nNeedRefresh = -1;      // the lowest index changed without a report
  TQuoteIdentifier m_qidLastConsistent;  // the series is known complete up to here
  TQuoteIdentifier m_qidLastTrade;       // the base's last trade that this series was built from
  bool m_bWaitForBaseSerie = false;
  bool m_bIsSerieSubscribe = false;
  std::int32_t m_nLastAccessedIndex = -1;
  TByteSpan m_pLastAccessedQuote;
  TQuoteIdentifier m_dtLastUpdateDate;  // the latest end of a history answer
  bool m_bRequestFromReplayAction = false;
  bool m_bFirstQuoteReceived = false;
  TQuoteIdentifier m_qidFirstQuote;
  TQuoteIdentifier m_qidQuoteStart;  // the earliest begin that a view asked for
  TSubscribeReason m_srSubscribeReason = TSubscribeReason::srNone;
  std::int32_t m_nLastNotifiedIndex = -1;  // the last index handed to the connector thread
  TQuoteIdentifier m_qidLastNotified;
  std::int64_t m_dtSubscribe = 0;  // nanosecond clock; 0 while no time-out runs
  std::int32_t m_nSubscribeRetryCount = 0;
  TFrequencySerieUpdate m_fsuMainFrequency = TFrequencySerieUpdate::fsuRealTime;
  TFrequencySerieUpdate m_fsuCurrentFrequency = TFrequencySerieUpdate::fsuRealTime;
  std::int64_t m_nQuoteDelayCnt = 0;
  bool m_bLogEditFail = true;
  TByteSpan m_pNotifiedOldItem;

 private:
  // The steps of creation that call the virtual operations.
  void Initialize();
  void CheckStoredDates();
  void CreateModifiedCopies();
  std::unique_ptr<TPageDataSerie> NewCopyStorage(bool bPreventInitialize) const;
  TDataSerieIdentifier CopyIdentifier() const;
  double PriceStepOf(bool bCreation);

  // History answers.
  void AddEmptyHistory(const DataSerieRequest& a_Request, bool bFullHistory);
  bool AddNonEmptyHistory(std::shared_ptr<TPageDataSerie>& lstList, const DataSerieRequest& a_Request,
                          bool bFullHistory, std::int32_t nCountBefore);
  bool IsCutAtRequestedCount(const DataSerieRequest& a_Request, std::int32_t nBatchCount,
                             const TQuoteIdentifier& qidBatchFirst) const;
  void DropStoredOverlap(const TQuoteIdentifier& qidBatchFirst, const TQuoteIdentifier& qidBatchLast,
                         std::int32_t nCountBefore, const std::string& strPrefix);
  // Whether the batch takes the place of the stored items rather than joining them.
  bool BatchReplacesStorage(bool bFull, std::int32_t nBatchCount, const TQuoteIdentifier& qidBatchFirst) const;
  void ReplaceStorage(std::shared_ptr<TPageDataSerie>& lstList, bool bFull, const std::string& strPrefix);
  void MergeBatch(std::shared_ptr<TPageDataSerie>& lstList, const TQuoteIdentifier& qidBatchFirst,
                  const TQuoteIdentifier& qidBatchLast, const std::string& strPrefix);
  void AdoptStorage(std::shared_ptr<TPageDataSerie> lstList);
  void CatchUpWithBase(const DataSerieRequest& a_Request, const TQuoteIdentifier& qidBatchLast);
  void EndHistory(const DataSerieRequest& a_Request);

  // Real-time items.
  struct TStoredQuote;
  void EndSubscribeWait(TByteSpan a_pQuote, const TQuoteIdentifier& qid);
  TStoredQuote StoreQuote(TByteSpan a_pQuote, const TQuoteIdentifier& qid);
  void LogQuoteDelay(const TQuoteIdentifier& qid);
  TStoredQuote ReplaceQuote(std::int32_t nIndex, TByteSpan a_pQuote, const TQuoteIdentifier& qid,
                            const TLogCategory& lossLog);

  // Extended-hours copies.
  std::int32_t BuildIntradayCopy(std::int32_t nIndex, TDataChangeAction action, bool bElectronic);
  bool KeepsBar(const QuoteRec& bar, bool bElectronic) const;
  void AddToIntradayCopy(TPageDataSerie& copy, const QuoteRec& bar, bool bElectronic) const;
  void CombineDaily(TPageDataSerie& copy, std::int32_t nIndex) const;
  // A daily bar with its pre-market and after-market parts combined by its type.
  static DailyQuoteRec Combined(DailyQuoteRec bar);
  TSerieItem OldItemAsShown(TByteSpan pOldItem) const;
  void DropTrailingPreMarket(TPageDataSerie& copy) const;
  void LogDailySession(bool bFull) const;
  void RefreshIntradayMode(bool bModeChanged, bool bHides);

  // Change reports.
  void RefreshViews(std::int32_t c, TDataChangeAction action);
  void ReportClosedUpTo(std::int32_t nLast);
  // Marks the connector thread as holding a full copy.
  std::shared_ptr<TPageDataSerie> CloneForMain(TPageDataSerie& serie);
  void SendFullCopy(TPageDataSerie& serie, std::string_view strEmptyTag);
  void SetCloseTimerEnabled(bool bEnabled);

  template <class Read>
  TByteSpan ReadReported(std::string_view strMethod, TPageDataSerie& serie, std::int32_t nIndex, bool bCached,
                         Read&& read);
  // A stored value through the asset's corporate events, when this series is adjusted here.
  template <class Value, class Method>
  Value AdjustedValue(const QuoteRec* item, Value QuoteRec::*field, Method method) const;

  bool m_bCloseIntervalCapped = false;  // the close is further away than the timer can wait
};

}  // namespace velmar

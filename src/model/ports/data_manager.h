// The facade through which every other thread hands market data and requests to the calculation thread. TDataManager
// implements it. Any thread may call it, and no call waits; a record passed by value is taken over.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/service_codes.h"
#include "model/market/adjustments.h"
#include "model/market/book_records.h"
#include "model/market/exchange_info.h"
#include "model/market/iv_rank.h"
#include "model/market/market_signals.h"
#include "model/market/replay_records.h"
#include "model/market/serie_requests.h"
#include "model/market/ticker_info.h"
#include "model/session/connection_types.h"

namespace velmar {

class ICalcDaemon;
class TExchangeManager;

class IDataManager {
 public:
  // Null without a calculation thread; otherwise it lives as long as this object.
  virtual ICalcDaemon* GetCalcDaemon() = 0;

  // Series and indicators.

  virtual void RequestDataSerie(const TDataSerieIdentifier& a_DataSerieID, TQuoteIdentifier a_qidStart,
                                TQuoteIdentifier a_qidEnd, std::uint32_t a_nPriority,
                                TFrequencySerieUpdate a_fsuFrequency) = 0;
  virtual void RefreshDataSerie(const TDataSerieIdentifier& a_DataSerieID) = 0;
  virtual void UnrequestDataSerie(const TDataSerieIdentifier& a_DataSerieID) = 0;
  virtual bool ClearRequestsDataSerie(const TDataSerieIdentifier& a_DataSerieID) = 0;
  virtual void RefreshDataSerieFrequency(const TDataSerieIdentifier& a_DataSerieID,
                                         TFrequencySerieUpdate a_fsuFrequency) = 0;
  virtual void RefreshExtendedHours() = 0;
  virtual void RefreshExtendedDailyHours() = 0;
  virtual void RefreshElectronicHours() = 0;
  virtual void NotifyTimeZoneChange() = 0;
  virtual void NotifyResetCandleCloseTimer(std::vector<TDataSerieIdentifier> a_lstDataSerieID) = 0;
  virtual bool TryUnrequestIndicatorDataSerie(const TAssetIdentifier& AssetID, std::int32_t nID) = 0;
  virtual void RefreshIndicator(const TAssetIdentifier& a_AssetID, std::int32_t a_nID) = 0;

  // Assets and their subscriptions.

  virtual void AddAsset(const TAssetIdentifier& AssetID, TFrequencySerieUpdate a_fsuFrequency, bool bCreateData,
                        bool a_bManualTinyBookSubs) = 0;
  virtual void RemoveAsset(const TAssetIdentifier& AssetID) = 0;
  virtual void SetAssetInvalid(const TAssetIdentifier& a_AssetID) = 0;
  virtual void RefreshAssetFrequency(const TAssetIdentifier& a_AssetID, TFrequencySerieUpdate a_fsufrequency) = 0;
  virtual void SubscribeOfferBook(const TAssetIdentifier& a_AssetID) = 0;
  virtual void UnsubscribeOfferBook(const TAssetIdentifier& a_AssetID) = 0;
  virtual void SubscribePriceBook(const TAssetIdentifier& a_AssetID) = 0;
  virtual void UnsubscribePriceBook(const TAssetIdentifier& a_AssetID) = 0;
  virtual void SubscribeTinyBook(const TAssetIdentifier& a_AssetID) = 0;
  virtual void RequestIVRankSubscription(const TAssetIdentifier& AssetID, bool bSubscribe,
                                         TIVRankSubscribeType a_stType, TDateTime dtMaturity) = 0;

  // Settlement previews and corporate events.

  virtual void RequestAdjustmentData(const TAssetIdentifier& AssetID) = 0;
  virtual void UnrequestAdjustmentData(const TAssetIdentifier& AssetID) = 0;
  virtual void RequestAdjusts(const TAssetIdentifier& AssetID) = 0;
  virtual void ChangeAdjustState(bool bAdjusts, bool bSplits) = 0;

  // Replay.

  virtual void AddReplayAsset(const TAssetIdentifier& AssetID, const TAssetIdentifier& RefAssetID,
                              TDateTime dtReplay) = 0;
  virtual void RequestAllDataSeries(const TAssetIdentifier& a_AssetID, TDateTime a_dtStart, TDateTime a_dtEnd) = 0;
  virtual void PrepareReplayAction(const TAssetIdentifier& a_AssetID, const ReplayActionRec& a_repActionRec) = 0;
  virtual void UpdateAllDataSeries(const TAssetIdentifier& a_AssetID) = 0;

  // What the market-data clients receive. nArrival is in nanoseconds of the monotonic clock, or 0 when unknown.

  virtual void AddTradeSignalSafe(const TAssetIdentifier& AssetID, const IntraSignal& Trade, std::int64_t nArrival) = 0;
  // a_Quote: the item's bytes, copied before the call returns. nNow: the caller's reading of the same clock, from
  // which an untraced item's wait for the pending store is timed (a client passes the reading of its frame).
  virtual void AddQuoteSignalSafe(const TDataSerieIdentifier& a_DataSerieID, TByteSpan a_Quote,
                                  TDataSerieDataType a_DataType, std::int64_t nArrival, std::int64_t nNow) = 0;
  virtual void AddTradeCancelSafe(TradeCancel Cancel) = 0;
  virtual void AddQuoteCancelSafe(const TDataSerieIdentifier& DataSerieID, TQuoteIdentifier pQuoteID) = 0;
  virtual void AddTinyBookMessageSafe(NewTinyBookSignal TinyBook) = 0;
  virtual void AddBookMessageSafe(BookOfferUpdateSignal BookUpdate) = 0;
  virtual void AddIcebergBookMessageSafe(TIcebergOrder BookIceberg) = 0;
  virtual void AddPriceBookMessageSafe(BookPriceDepthUpdateSignal PriceBookUpdate) = 0;
  virtual void AddAssetCloseSignalSafe(AssetCloseRec AssetClose) = 0;
  virtual void AddNewAssetStateSafe(TickState State) = 0;
  virtual void AddNewTheoreticalPriceSafe(TheoreticalPrice Theoretical) = 0;
  virtual void AddIVRankMessageSafe(TIVRankSignal Signal) = 0;
  virtual void AddTunnelSignalSafe(TTunnelSignal a_Signal) = 0;
  virtual void AddQuoteSerieProgressSafe(const TDataSerieIdentifier& DataSerieID, std::int32_t nProgress) = 0;
  virtual void AddDataSerieHistorySafe(DataSerieRequest Request, std::shared_ptr<TPageDataSerie> lstData,
                                       bool bPartial) = 0;
  virtual void AddAdjustSafe(std::vector<TAdjustmentRec> lstAdjusts, const TAssetIdentifier& AssetID,
                             std::uint32_t nChecksum) = 0;
  virtual void AddTickerInfoListSafe(std::vector<TInfoHistoryItem> lstNewInfo) = 0;

  // Connections and their exchanges.

  virtual void AddConnectionStateSafe(const ConnectionStateRec& a_State) = 0;
  virtual void AddExchangeInfo(ExchangeInfoRec Info) = 0;
  virtual void ClearExchangeManager(std::uint8_t nExchange) = 0;
  // Drops the pending quotes of the replay assets for the replay service, and of all others for any other.
  virtual void ClearCalcPendingQuotes(const TExchangeManager& a_ExchangeManager, BrivantoServiceType nstService) = 0;

  // Checksums of the local series cache.

  virtual void ClearChecksum(TServerExchanges a_arZephelExchanges) = 0;
  virtual void ChecksumDataSerieFixSafe(const TDataSerieIdentifier& DataSerieID, ChecksumResult CheckResult) = 0;
  virtual void SaveDataSerieQuotesBeforeChecksumCheck(DataSerieChecksumRequest Request,
                                                      DataSerieChecksumAssetRec Result) = 0;
  virtual void DoOutdatedChecksum(const TDataSerieIdentifier& a_DataSerieID) = 0;

  // Hooks that damage or invent data, to exercise the repair paths.

  virtual void FakeAssetAction(std::uint8_t nAction) = 0;
  virtual void DeleteRandomQuote(const TDataSerieIdentifier& a_DataSerieID) = 0;
  virtual void CreateFakeDay(const TDataSerieIdentifier& a_DataSerieID) = 0;

 protected:
  ~IDataManager() = default;
};

// Not owned: null until the manager exists, and cleared before it goes.
inline std::atomic<IDataManager*> g_DataManager = nullptr;

}  // namespace velmar

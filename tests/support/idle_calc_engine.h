// A data manager and a calculation thread that ignore every request. Derive from one, override what the test watches,
// and it is the process-wide one for as long as it lives.
#pragma once

#include "model/ports/calc_daemon.h"
#include "model/ports/data_manager.h"

namespace velmar::test {

class TIdleDataManager : public IDataManager {
 public:
  TIdleDataManager() { g_DataManager = this; }
  virtual ~TIdleDataManager() { g_DataManager = nullptr; }

  ICalcDaemon* GetCalcDaemon() override { return {}; }
  void RequestDataSerie(const TDataSerieIdentifier&, TQuoteIdentifier, TQuoteIdentifier, std::uint32_t,
                        TFrequencySerieUpdate) override {}
  void RefreshDataSerie(const TDataSerieIdentifier&) override {}
  void UnrequestDataSerie(const TDataSerieIdentifier&) override {}
  bool ClearRequestsDataSerie(const TDataSerieIdentifier&) override { return {}; }
  void RefreshDataSerieFrequency(const TDataSerieIdentifier&, TFrequencySerieUpdate) override {}
  void RefreshExtendedHours() override {}
  void RefreshExtendedDailyHours() override {}
  void RefreshElectronicHours() override {}
  void NotifyTimeZoneChange() override {}
  void NotifyResetCandleCloseTimer(std::vector<TDataSerieIdentifier>) override {}
  bool TryUnrequestIndicatorDataSerie(const TAssetIdentifier&, std::int32_t) override { return {}; }
  void RefreshIndicator(const TAssetIdentifier&, std::int32_t) override {}
  void AddAsset(const TAssetIdentifier&, TFrequencySerieUpdate, bool, bool) override {}
  void RemoveAsset(const TAssetIdentifier&) override {}
  void SetAssetInvalid(const TAssetIdentifier&) override {}
  void RefreshAssetFrequency(const TAssetIdentifier&, TFrequencySerieUpdate) override {}
  void SubscribeOfferBook(const TAssetIdentifier&) override {}
  void UnsubscribeOfferBook(const TAssetIdentifier&) override {}
  void SubscribePriceBook(const TAssetIdentifier&) override {}
  void UnsubscribePriceBook(const TAssetIdentifier&) override {}
  void SubscribeTinyBook(const TAssetIdentifier&) override {}
  void RequestIVRankSubscription(const TAssetIdentifier&, bool, TIVRankSubscribeType, TDateTime) override {}
  void RequestAdjustmentData(const TAssetIdentifier&) override {}
  void UnrequestAdjustmentData(const TAssetIdentifier&) override {}
  void RequestAdjusts(const TAssetIdentifier&) override {}
  void ChangeAdjustState(bool, bool) override {}
  void AddReplayAsset(const TAssetIdentifier&, const TAssetIdentifier&, TDateTime) override {}
  void RequestAllDataSeries(const TAssetIdentifier&, TDateTime, TDateTime) override {}
  void PrepareReplayAction(const TAssetIdentifier&, const ReplayActionRec&) override {}
  void UpdateAllDataSeries(const TAssetIdentifier&) override {}
  void AddTradeSignalSafe(const TAssetIdentifier&, const IntraSignal&, std::int64_t) override {}
  void AddQuoteSignalSafe(const TDataSerieIdentifier&, TByteSpan, TDataSerieDataType, std::int64_t,
                          std::int64_t) override {}
  void AddTradeCancelSafe(TradeCancel) override {}
  void AddQuoteCancelSafe(const TDataSerieIdentifier&, TQuoteIdentifier) override {}
  void AddTinyBookMessageSafe(NewTinyBookSignal) override {}
  void AddBookMessageSafe(BookOfferUpdateSignal) override {}
  void AddIcebergBookMessageSafe(TIcebergOrder) override {}
  void AddPriceBookMessageSafe(BookPriceDepthUpdateSignal) override {}
  void AddAssetCloseSignalSafe(AssetCloseRec) override {}
  void AddNewAssetStateSafe(TickState) override {}
  void AddNewTheoreticalPriceSafe(TheoreticalPrice) override {}
  void AddIVRankMessageSafe(TIVRankSignal) override {}
  void AddTunnelSignalSafe(TTunnelSignal) override {}
  void AddQuoteSerieProgressSafe(const TDataSerieIdentifier&, std::int32_t) override {}
  void AddDataSerieHistorySafe(DataSerieRequest, std::shared_ptr<TPageDataSerie>, bool) override {}
  void AddAdjustSafe(std::vector<TAdjustmentRec>, const TAssetIdentifier&, std::uint32_t) override {}
  void AddTickerInfoListSafe(std::vector<TInfoHistoryItem>) override {}
  void AddConnectionStateSafe(const ConnectionStateRec&) override {}
  void AddExchangeInfo(ExchangeInfoRec) override {}
  void ClearExchangeManager(std::uint8_t) override {}
  void ClearCalcPendingQuotes(const TExchangeManager&, BrivantoServiceType) override {}
  void ClearChecksum(TServerExchanges) override {}
  void ChecksumDataSerieFixSafe(const TDataSerieIdentifier&, ChecksumResult) override {}
  void SaveDataSerieQuotesBeforeChecksumCheck(DataSerieChecksumRequest, DataSerieChecksumAssetRec) override {}
  void DoOutdatedChecksum(const TDataSerieIdentifier&) override {}
  void FakeAssetAction(std::uint8_t) override {}
  void DeleteRandomQuote(const TDataSerieIdentifier&) override {}
  void CreateFakeDay(const TDataSerieIdentifier&) override {}
};

class TIdleCalcDaemon : public ICalcDaemon {
 public:
  TIdleCalcDaemon() { GlobalCalcDaemon = this; }
  virtual ~TIdleCalcDaemon() { GlobalCalcDaemon = nullptr; }

  IPlayerTradeManager* GetPlayerTradeManager() override { return {}; }
  void StartDataRequest(BrivantoServiceType, TServerExchanges, bool) override {}
  void CreateSerieLocally(const TDataSerieIdentifier&) override {}
  void UpdateOfferBookDeletion(const TAssetIdentifier&, bool) override {}
  bool IsOfferBookAllowedToUnsubscribe(const TAssetIdentifier&) override { return {}; }
  void RemoveFromOfferBookDeletionList(const TAssetIdentifier&) override {}
  void UpdatePriceBookDeletion(const TAssetIdentifier&, bool) override {}
  bool IsPriceBookAllowedToUnsubscribe(const TAssetIdentifier&) override { return {}; }
  void RemoveFromPriceBookDeletionList(const TAssetIdentifier&) override {}
  void AddToUnsubscribeCandidates(const TAssetIdentifier&, bool) override {}
  void RemoveFromUnsubscribeCandidates(const TAssetIdentifier&) override {}
  void ProcessCalcUnsubcandidates() override {}
  TMessageID GetMsgProcessing() const override { return {}; }
  std::int64_t GetStartProcessing() const override { return {}; }
  void SetStartProcessing(std::int64_t) override {}
};

}  // namespace velmar::test

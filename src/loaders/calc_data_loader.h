// The calculation thread's intake of market data, and its register of assets. That thread owns it. The members under
// "Producers" are for any thread and never wait for it; all others are the thread's own.
//
// Its window takes the stores' wake-ups, which have no payload, and
//   WM_THEORETICAL_PRICE        TheoreticalPrice
//   WM_INVALIDATE_ASSET         TAssetIdentifier, bool (the server said so)
//   WM_REFRESH_SERIE_FREQUENCY  TDataSerieIdentifier, TFrequencySerieUpdate
//   WM_REFRESH_ASSET_FREQUENCY  TAssetIdentifier, TFrequencySerieUpdate
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "calc/calc_asset.h"
#include "core/pending_store.h"
#include "loaders/blank_exchange.h"
#include "loaders/polled_list.h"
#include "loaders/take_pace.h"
#include "model/market/serie_requests.h"
#include "model/market/ticker_info.h"
#include "model/session/connection_types.h"

namespace velmar {

class TCalcTickerInfoManager;
struct TDataRequest;
struct TMarketHoursData;

// A series that waits for the answer to its subscription.
class ISubscribeTimeoutNotifiable {
 public:
  // True when it waits no longer.
  virtual bool SubscribeTimeout() = 0;

 protected:
  ~ISubscribeTimeoutNotifiable() = default;
};

struct TCalcAssetParams {
  bool bCreateAsset = false;
  bool bCreateData = false;
  bool bManualTinyBookSubs = false;  // the best offers will be asked for later
  TDateTime dtReplay = 0;
};

class TCalcDataLoader {
 public:
  // On any thread. The window is on the calculation thread's loop from the start, so nothing handed in early is lost.
  explicit TCalcDataLoader(TCalcDaemon& a_Daemon);
  ~TCalcDataLoader();

  // At the start of the thread, and at its end: they load, and save and free, what only that thread may touch.
  void Initialize();
  void Finalize();

  TWindowHandle Handle() const { return m_Window->Handle(); }
  // Any thread. The message being handled (0 when idle), and when the latest one started (GetNanoTickCount).
  TMessageID MsgProcessing() const { return m_nProcessingMsg; }
  std::int64_t StartProcessing() const { return m_nStartProcessing; }

  // Producers. nArrival is in nanoseconds of the monotonic clock, or 0 when unknown.

  void AddTradeSignalSafe(const TAssetIdentifier& AssetID, const IntraSignal& Trade, std::int64_t nArrival);
  void AddTradeCancelSafe(TradeCancel Cancel);
  // A quote or a cancellation takes the place of a waiting one for the same bar. A quote is copied into the place of
  // the one that it replaces, so that a bar that waits costs no allocation.
  void AddQuoteSignalSafe(const TDataSerieIdentifier& a_DataSerieID, TByteSpan a_Quote, TDataSerieDataType a_DataType,
                          std::int64_t nArrival, std::int64_t nNow);
  void AddQuoteCancelSafe(const TDataSerieIdentifier& DataSerieID, TQuoteIdentifier pQuoteID);
  void ClearCalcPendingQuotes(const TExchangeManager& a_ExchangeManager, BrivantoServiceType nstService);
  // A full book drops the asset's waiting updates.
  void AddBookMessageSafe(BookOfferUpdateSignal BookUpdate);
  void AddPriceBookMessageSafe(BookPriceDepthUpdateSignal PriceBookUpdate);
  void AddPriceBookIcebergMessageSafe(TIcebergOrder BookIceberg) {
    m_lstPendingIcebergSignal.Send(std::move(BookIceberg));
  }
  void AddTinyBookMessageSafe(const NewTinyBookSignal& TinyBook);
  void AddIVRankMessageSafe(TIVRankSignal Signal);
  void AddTunnelSignalSafe(TTunnelSignal a_Signal) {
    m_lstPendingTunnelSignal.Send(a_Signal.AssetID, std::move(a_Signal));
  }
  void AddDataSerieHistorySafe(DataSerieRequest Request, std::shared_ptr<TPageDataSerie> lstData);
  void AddQuoteSerieProgressSafe(const TDataSerieIdentifier& a_DataSerieID, std::int32_t nProgress);
  void AddChecksumDataSerieFixSafe(ChecksumResult Check);
  void DoOutdatedChecksum(const TDataSerieIdentifier& a_DataSerieID) { m_mhOutdatedChecksum.TrySend(a_DataSerieID); }
  void AddAssetCloseSignalSafe(AssetCloseRec AssetClose) { m_mhLastClose.Send(std::move(AssetClose)); }
  void AddNewAssetStateSafe(TickState State) { m_mhTickerState.Send(std::move(State)); }
  void AddNewTheoreticalPriceSafe(TheoreticalPrice Theoretical);
  void SetAssetInvalid(const TAssetIdentifier& AssetID);
  void AddTickerInfoListSafe(std::vector<TInfoHistoryItem> lstNewInfo);
  void RefreshAssetFrequency(const TAssetIdentifier& AssetID, TFrequencySerieUpdate fsuFrequency);
  void RefreshDataSerieFrequency(const TDataSerieIdentifier& DataSerieID, TFrequencySerieUpdate fsuFrequency);

  // The assets. One is valid until it is removed. This library keeps no calculation data: asking for it throws, and
  // changes nothing.

  // A replay asset is never created here.
  TCalcAsset* GetAsset(const TAssetIdentifier& AssetID, const TCalcAssetParams& params = {});
  // Has the asset's quote sent again, even for one that is held already. Null for a malformed identifier.
  TCalcAsset* AddNewAsset(const TAssetIdentifier& AssetID, const TCalcAssetParams& params = {});
  void CreateData(TCalcAsset& Asset, TDateTime dtReplay = 0);
  void RemovePaper(const TAssetIdentifier& AssetID);
  const TAssetRegister<TCalcAsset>& AssetList() const { return m_lstAssets; }
  std::size_t Count() const { return m_lstAssets.size(); }

  TCalcAfterDateManager& AfterManager() { return m_AfterDateManager; }
  void ReloadAfterFile(const TMarketHoursData& File);
  // After new market hours: the data of each asset whose session holds the present takes that session again.
  void RefreshAssetsAfterData();
  // The program-wide extended-hours, electronic-hours and extended-daily-hours settings changed: each asset's data
  // applies the new one to its series. Only assets of the CME group have electronic hours.
  void RefreshExtendedHours();
  void RefreshElectronicHours();
  void RefreshExtendedDailyHours();
  // Null outside Initialize and Finalize.
  TCalcTickerInfoManager* TickerInfoManager() const { return m_TickerInfoManager.get(); }
  void UpdateInfo(TNewTickerInfo& Info);
  double RiskInterest() const { return m_sRiskInterest; }
  void SetRiskInterest(double Value) { m_sRiskInterest = Value; }

  void StartDataRequest(const TDataRequest& Request);
  void UpdateConnectionStateZephel(const ConnectionStateRec& a_State);
  void RequestIVRankSubscription(const TIVRankRequest& Request);
  void RequestTunnelSubscription(const TAssetIdentifier& a_AssetID, bool a_bSubscribe);

  // Subscribers are not owned. They are asked at intervals until they say that they are done, or throw.
  void AddReleaseSubscriber(IAssetReleasable* a_Subscriber, const TAssetIdentifier& a_AssetID);
  void RemoveReleaseSubscriber(const IAssetReleasable* a_Subscriber) { m_lstReleaseSubscribers.Remove(a_Subscriber); }
  void AddSubscribeTimeoutNotifiable(ISubscribeTimeoutNotifiable* a_Subscriber);
  void RemoveSubscribeTimeoutNotifiable(const ISubscribeTimeoutNotifiable* a_Subscriber) {
    m_lstSubscribeTimeout.Remove(a_Subscriber);
  }

 private:
  using TSignals = std::vector<QuoteAssetSignal>;
  template <class Item>
  using TAssetStore = TPendingStore<TAssetIdentifier, Item>;
  template <class Item>
  using TSerieStore = TPendingStore<TDataSerieIdentifier, Item>;

  struct DataSerieHistorySignal {
    DataSerieRequest Request;  // its nProgress counts the items forwarded so far
    std::shared_ptr<TPageDataSerie> DataSerie;
  };

  struct TIVRankSlot {
    TAssetIdentifier AssetID;
    TIVRankSubscribeType stType{};
    std::int64_t nMaturityDay = 0;  // whole days, saturated: a maturity that is no number still equals itself

    bool operator==(const TIVRankSlot&) const = default;

    struct Hash {
      std::size_t operator()(const TIVRankSlot& slot) const { return std::hash<TAssetIdentifier>{}(slot.AssetID); }
    };
  };

  // calc_data_loader.cpp
  std::unique_ptr<TMessageWindow> CreateWindow();
  TCalcAsset* FindHeldAsset(const TAssetIdentifier& AssetID) const;
  TCalcAsset& CreateAsset(const TAssetIdentifier& AssetID, const TCalcAssetParams& params);
  void DeleteAsset(const TAssetIdentifier& AssetID);
  void OpenTickerInfoManager();
  void LoadDescriptionFile();
  void LoadDescriptionAsset(TCalcAsset& Asset);
  // Tells the quote and the data of each asset of the connection's kind; the asset texts, each with a blank.
  std::string ForEachAssetOf(const ConnectionStateRec& Connection, void (TCalcAssetQuote::*notify)(),
                             void (TCalcData::*service)(std::int32_t));

  // calc_data_loader_intake.cpp
  void ProcessMessage(TMessage& Message);
  void Dispatch(TMessage& Message);
  void ProcessTradeSignal();
  void ProcessDataSerieSignal();
  void DeliverQuotes(const TSignals& lstQuotes);
  void ProcessBookUpdate();
  void ProcessPriceBookUpdate();
  void ProcessTinyBook();
  void ProcessIcebergUpdate();
  void ProcessIVRankUpdate();
  void ProcessTunnelSignalUpdate();
  void ProcessLastClose();
  void ProcessTickerState();
  void ProcessTheoreticalPrice(TheoreticalPrice Theoretical);
  void ProcessInvalidateAsset(const TAssetIdentifier& AssetID, bool bFromServer);
  void ProcessSerieFrequency(const TDataSerieIdentifier& DataSerieID, TFrequencySerieUpdate fsuFrequency);
  void ProcessAssetFrequency(const TAssetIdentifier& AssetID, TFrequencySerieUpdate fsuFrequency);
  void HandleDataSerieHistory();
  void TakeHistory(DataSerieHistorySignal Answer);
  void ProcessQuoteSerieProgress();
  void ProcessChecksumSignal();
  void ProcessOutdatedChecksum();
  // The calculation data of a held asset, or null.
  TCalcData* DataOf(const TAssetIdentifier& AssetID);

  TCalcDaemon& m_Daemon;
  const std::unique_ptr<TMessageWindow> m_Window = CreateWindow();
  std::atomic<TMessageID> m_nProcessingMsg = 0;
  std::atomic<std::int64_t> m_nStartProcessing = 0;

  TAssetStore<TSignals> m_lstPendingCotationSignal{Handle(), WM_INTRA_SIGNAL};
  TSerieStore<TSignals> m_dctPendingQuoteSignal{Handle(), WM_DATASERIE_QUOTE_SIGNAL};
  // A flood's bars of one series are taken a gap apart, one a message, merged as they wait.
  TMergingTakePace<> m_QuoteTakes;
  TAssetStore<std::vector<BookOfferUpdateSignal>> m_lstPendingBookSignal{Handle(), WM_BOOK_UPDATE};
  TAssetStore<std::vector<BookPriceDepthUpdateSignal>> m_lstPendingPriceBookSignal{Handle(), WM_PRICE_BOOK_UPDATE};
  TAssetStore<TinyBookAggregatedData> m_lstPendingTinyBookSignal{Handle(), WM_TINY_BOOK};
  TAssetStore<TTunnelSignal> m_lstPendingTunnelSignal{Handle(), WM_TUNNEL_UPDATE};
  TPendingStore<TIVRankSlot, TIVRankSignal, TIVRankSlot::Hash> m_lstPendingIVRankSignal{Handle(), WM_IVRANK_UPDATE};
  TSerieStore<QuoteSerieProgressRec> m_lstPendingQuoteSerieProgress{Handle(), WM_QUOTE_SERIE_PROGRESS};
  TSerieStore<ChecksumResult> m_lstPendingChecksum{Handle(), WM_DATA_SERIE_CHECKSUM_FIX};
  TMessageQueueHandler<TIcebergOrder> m_lstPendingIcebergSignal{Handle(), WM_PRICE_BOOK_ICEBERG};
  TMessageQueueHandler<AssetCloseRec> m_mhLastClose{Handle(), WM_ASSET_LASTCLOSE};
  TMessageQueueHandler<TickState> m_mhTickerState{Handle(), WM_TICKER_STATE};
  TMessageQueueHandler<TDataSerieIdentifier> m_mhOutdatedChecksum{Handle(), WM_OUTDATED_CHECKSUM};
  TMessageQueueHandler<DataSerieHistorySignal> m_lstPendingHistory{Handle(), WM_DATA_SERIE_HISTORY};
  std::optional<DataSerieHistorySignal> m_UnfinishedHistory;  // goes before all that wait

  // Only the calculation thread changes the store's pointer, so its own reads need no lock.
  std::mutex m_csTickerInfo;
  std::unique_ptr<TCalcTickerInfoManager> m_TickerInfoManager;
  std::vector<std::vector<TInfoHistoryItem>> m_lstNewInfoBackup;  // until the store exists

  TCalcAfterDateManager m_AfterDateManager{m_Daemon};
  TAssetRegister<TCalcAsset> m_lstAssets;
  std::unordered_set<TAssetIdentifier> m_lstNilAssets;  // imported in an earlier run, and not asked for in this one
  TPolledList m_lstReleaseSubscribers;
  TPolledList m_lstSubscribeTimeout;
  const std::string m_strBaseDir;
  double m_sRiskInterest = 0.1365;
};

}  // namespace velmar

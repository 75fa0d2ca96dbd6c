// The session of one market-data connection, live or replay: its login and clock, what it has subscribed, and the
// requests that it has under way. Its client owns it, and everything here runs on the client thread.
//
// The server forgets everything when the connection drops, so what is wanted is kept here and asked for again after
// each login. Identifiers arrive as the library knows them and are translated back for a replay server.
//
// Besides what it hands to the ports, it posts:
//
//   WM_CLOCK                 TServerTimeMarker, to the clock manager and the calculation thread
//   WM_TIMEZONE_SERVER       std::int32_t minutes, to the clock manager
//   WM_SUBSCRIBE_FAIL        TAssetIdentifier, std::optional<TDataSerieIdentifier>, to the calculation thread
//   WM_AGENT_SUMMARY         TAgentSummary, to the agent-summary manager
//   WM_TICKER_LIST           TTickerListReq, the results of a ticker search, to the hub
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/list_map.h"
#include "marketdata/request_frames.h"
#include "marketdata/serie_request_queue.h"
#include "marketdata/server_request_handler.h"
#include "marketdata/zephel_messages.h"
#include "model/market/agent_records.h"
#include "model/market/agent_summary.h"
#include "model/market/field_decoder.h"
#include "model/market/market_session.h"
#include "model/market/ticker_info.h"
#include "model/market/ticker_register.h"
#include "net/custom_client_processor.h"

namespace velmar {

class TTrevaneExport;

// Messages of one kind since the last clock signal, by market, for its log line.
struct TZephelMarketCounts {
  std::uint32_t nBMF = 0;
  std::uint32_t nBovespa = 0;
  std::uint32_t nCripto = 0;
  std::uint32_t nMarlow = 0;
};

// The counts of a clock signal's log line, held by value so that the log writer makes their text: the books and
// trades, then the quotes, or in their place the quotes of each replay series, by its text as of the signal.
class TZephelAliveCounts {
 public:
  using TLogByValue = void;
  using TLogPlainText = void;  // its formatter writes its text as a string

  TZephelMarketCounts Book;
  TZephelMarketCounts Trades;
  TZephelMarketCounts Quotes;
  std::vector<std::pair<std::string, std::uint32_t>> lstReplayQuotes;

  std::string Text() const;
};
class TZephelClient;
class TZephelManager;

class TZephelClientProcessor : public TCustomClientProcessor {
 public:
  using TChecksumRequest = velmar::DataSerieChecksumRequest;

  ~TZephelClientProcessor() override;

  // The connection: zephel_processor.cpp.

  std::int32_t GetMessageSize(TByteSpan data, std::uint8_t id) override;
  std::int64_t ProcessMessage(TByteSpan frame, std::uint8_t id) override;
  std::string GetMessageName(std::uint8_t id) const override;
  void SendImAlive(const std::string& status, TDateTime now) override;
  void SendAckRequest() override;
  void SendCloseReason(TCloseReasonType reason, const std::string& text) override;
  void Connected() override;
  void Disconnect() override;
  void ExecuteDestroy() override;
  // Asks again for all that is wanted. It follows a login, by way of the calculation thread and the hub.
  virtual void StartDataRequest() = 0;

  void UpdateHandles();
  // Null until UpdateHandles or the first login.
  TTrevaneExport* TrevaneExport() const { return m_TrevaneExport.get(); }
  void BovespaMarketSessionChange(const TMarketSession& session);

  // The login: zephel_processor_login.cpp.

  void StartLogin(std::string_view sender) override;
  void DoLogIn(std::string_view sender) override;

  // Series and renewal: zephel_processor_series.cpp.

  void SubscribeDataSerie(const TDataSerieIdentifier& a_DataSerieID, TFrequencySerieUpdate a_fsuFrequency);
  void UnSubscribeDataSerie(const TDataSerieIdentifier& serie);
  void UnSubscribeAllDataSeries(const TAssetIdentifier& asset);
  // Sends nothing: it marks every subscription for renewal.
  void UnsubscribeAll();

  // Books and the other streams: zephel_processor_streams.cpp. With bForce a book is asked for although it is listed.

  virtual void SubscribeOfferBook(const TAssetIdentifier& asset, bool bForce);
  virtual void UnsubscribeOfferBook(const TAssetIdentifier& asset);
  void RefreshSubscribeOfferBook(const TAssetIdentifier& asset);
  void SubscribePriceBook(const TAssetIdentifier& asset, bool bForce);
  void UnsubscribePriceBook(const TAssetIdentifier& asset);
  void RefreshSubscribePriceBook(const TAssetIdentifier& asset);
  void SubscribeTinyBook(const TAssetIdentifier& asset);
  void UnSubscribeTinyBook(const TAssetIdentifier& asset);
  void SubscribeIVRank(TIVRankRequest request);
  void UnsubscribeAllIVRanks(const TAssetIdentifier& asset);
  void SubscribeTunnel(const TAssetIdentifier& asset);
  void UnSubscribeTunnel(const TAssetIdentifier& asset);
  void SubscribeIcebergInfo(const TAssetIdentifier& asset);
  void UnSubscribeIcebergInfo(const TAssetIdentifier& asset);
  void SubscribeMarketTotals(std::uint8_t nExchange);
  void UnsubscribeMarketTotals(std::uint8_t nExchange);
  void RequestAssetStateListSubscription(const TAssetStateListRequest& request);

  // Ticker information and searches: zephel_processor_tickers.cpp.

  void RequestNewInfoTickerDynamic(const TAssetIdentifier& asset);
  void RequestTickerList(const TReqTickerMsgRec& request);

  // Histories and checksums, one of each at a time: zephel_processor_history.cpp.

  void RequestDataSerie(DataSerieRequest request);
  void RemoveRequestsFromQueue(const TDataSerieIdentifier& serie);
  virtual void DataSerieChecksumRequest(TChecksumRequest request);
  void RequestHistoryIVRank(const TIVRankRequest& request);

 protected:
  // Messages since the last clock signal, for its log line.
  using TMarketCounts = TZephelMarketCounts;
  struct TSubscriberCounts {
    std::int32_t nDataSerie = 0;
    std::int32_t nTinyBook = 0;
    std::int32_t nTrevaneRankAsset = 0;
  };
  // A request that waits for its answer: ticker information, with what has arrived of it, or an IV-rank history.
  using TRequestRec = std::variant<std::optional<TInfoHistoryItem>, TIVRankRequest>;

  TZephelClientProcessor(TZephelClient& parent, BrivantoServiceType service);

  // Drops the answers that were arriving in parts.
  virtual void FreeHistoricLists();
  virtual void ResetProtocolAssets() = 0;
  virtual void SendRequestDataSerieCheckSum();

  // Throws while the process has none.
  static TZephelManager& ZephelManager();
  bool IsLiveService() const { return m_nstService == BrivantoServiceType::nstZephel; }
  bool IsReplay(const TAssetIdentifier& asset) const;
  // The server's identifier of an asset, and the library's.
  static TAssetIdentifier DeTranslate(const TAssetIdentifier& asset);
  static TAssetIdentifier Translate(const TAssetIdentifier& asset);

  // False when the socket did not take the request, or it is too long to be sent, which is logged.
  bool SendRequest(const TRequestFrame& frame);
  // Points m_Decoder at what follows the header, end byte included.
  TProtocolFieldDecoder& DecodeFrom(TByteSpan frame, std::size_t header) {
    m_Decoder.Reset(PayloadAndEnd(frame, header));
    return m_Decoder;
  }
  // Reports a handler that was too slow, and gives `elapsed` back. The test is in line, as every frame makes it.
  std::int64_t NoteHandlingTime(std::string_view className, std::uint8_t id, std::int64_t elapsed) const {
    if (elapsed > c_nSlowHandlerTime) ReportSlowHandler(className, id, elapsed);
    return elapsed;
  }
  static constexpr std::int64_t c_nSlowHandlerTime = 500 * NanosPerMilli;
  void ReportSlowHandler(std::string_view className, std::uint8_t id, std::int64_t elapsed) const;
  // Logs a failure of `body` on the connection, and reports it, as `context`, "ERROR=", its class and its text.
  void GuardAndReport(std::string_view context, const std::function<void()>& body) const;
  void CountSubscription(std::int32_t TSubscriberCounts::*kind);

  void SubscribeAll();
  void DoAssetRemove(const TAssetIdentifier& asset);
  void SendRequestDataSerie();
  void ReportDataSerieProgress(std::int64_t total, std::int64_t received);
  void ResetDataSerieProgress() { m_nLastProgress = -1; }

  TZephelClient& m_Client;
  TProtocolFieldDecoder m_Decoder;
  std::unique_ptr<TTrevaneExport> m_TrevaneExport;

  // Keyed by, and listing, the server's identifiers.
  TListMap<TAssetIdentifier, std::shared_ptr<TTickerRegister>> m_dctSubcridedAssets;
  TAssetIDList m_lstPriceBook;
  TAssetIDList m_lstOfferBook;

  TStackServerRequestHandler<TAssetIdentifier, TAssetIdentifier> m_ssrTinyBook;
  TStackServerRequestHandler<TDataSerieIdentifier, TDataSerieSubscribeRequest> m_ssrDataSerie;
  TStackServerRequestHandler<TAssetIdentifier, TAssetIdentifier> m_ssrInfoTicker;
  std::unordered_map<std::int64_t, TRequestRec> m_dctPendingRequests;

  TSerieRequestQueue m_History;
  std::int64_t m_nDownloadStartTime = 0;
  std::int64_t m_nDeletedCotations = 0;  // items of this download that came out of order
  std::int64_t m_nEmptyPackages = 0;
  std::optional<TChecksumRequest> m_RequestChecksum;  // in flight
  std::vector<DataSerieCheckDay> m_lstRcvdDataSerieChecksum;
  std::vector<PlayerHistory> m_lstPlayersHistory;
  TVelmarTimer m_tmrHistoricTimer;
  TVelmarTimer m_tmrDataSerieTimer;
  TVelmarTimer m_tmrChecksumTimer;

  TMarketCounts m_CountBook;
  TMarketCounts m_CountTrade;
  TMarketCounts m_CountQuote;
  std::unordered_map<TDataSerieIdentifier, std::uint32_t> m_dctCountQuote;  // of replay series

 private:
  struct TBookKind;
  struct TStreamKind;

  // zephel_processor.cpp
  bool DispatchSessionMessage(TByteSpan frame, std::uint8_t id);
  void ProcessImAlive(TByteSpan frame);
  TZephelAliveCounts TakeMessageCounts();
  void PublishServerClock();
  bool PostTimeZone();
  void ProcessTimeZoneServer(TByteSpan frame);
  void ReportDisconnection();
  void StartSubscriberStats();
  void OnSubscriberStatsTimer();

  // zephel_processor_login.cpp
  bool HasLogin() const;
  void RequestServerKey();
  void SendZephelRSAKeyRequest();
  bool SendLoginMessage();
  bool PrepareCredentials();
  std::string LoginSecret() const;
  bool SendLoginFrame(TByteSpan plainFrame);
  TRequestFrame BuildEncryptedLogin(TByteSpan plainFrame) const;
  void ProcessExchangeCertificate(TByteSpan frame);
  void ProcessLoginResult(TByteSpan frame);
  void AcceptLogin();
  void RefuseLogin(TLoginResultCode result);
  void LogLoginResult(std::string_view stage, TLoginResultCode result) const;
  void ProcessHardlogout(TByteSpan frame);

  // zephel_processor_series.cpp. A register is null for an empty ticker, and is not kept for an invalid asset.
  std::shared_ptr<TTickerRegister> GetAssetRegister(const TAssetIdentifier& asset);
  TTickerRegister* FindAssetRegister(const TAssetIdentifier& asset) const;
  void RemoveAssetRegisterIfUnused(const TAssetIdentifier& asset);
  bool IsAssetSubscribed(const TAssetIdentifier& asset) const;
  bool CanSubscribeByRules(const TAssetIdentifier& asset) const;
  bool IsUntranslatedReplay(const TAssetIdentifier& asset, const TAssetIdentifier& serverAsset) const;
  bool IsOfThisService(const TAssetIdentifier& asset) const;
  bool ServesExchange(std::uint8_t nExchange) const;
  TSendOutcome OnSubscribeDataSerie(const TDataSerieSubscribeRequest& request, std::int64_t nRequestID);
  TSendOutcome SendSerieSubscription(TTickerRegister& ticker, const TDataSerieSubscribeRequest& request,
                                     std::int64_t nRequestID);
  void SendSerieUnsubscription(const TDataSerieIdentifier& serie, const TAssetIdentifier& serverAsset);
  void ProcessSubscribeResponse(TByteSpan frame);
  static void NotifySubscribeFailed(const TDataSerieIdentifier& serie);
  std::vector<TSubscribeActionRec> GetSubscribeAllList() const;
  void GatherRenewals(const TTickerRegister& ticker, std::vector<TSubscribeActionRec>& list) const;
  void Renew(const TSubscribeActionRec& entry);

  // zephel_processor_streams.cpp
  void SubscribeBook(const TBookKind& kind, TAssetIDList& list, const TAssetIdentifier& asset, bool bForce);
  void UnsubscribeBook(const TBookKind& kind, TAssetIDList& list, const TAssetIdentifier& asset);
  bool IsBookToRefresh(const TAssetIDList& list, const TAssetIdentifier& asset) const;
  TSendOutcome OnSendTinyBookRequest(const TAssetIdentifier& asset, std::int64_t nRequestID);
  void SubscribeStream(const TStreamKind& kind, const TAssetIdentifier& asset);
  void UnsubscribeStream(const TStreamKind& kind, const TAssetIdentifier& asset);
  void SendIfPossible(std::string_view operation, const TRequestFrame& frame);

  // zephel_processor_tickers.cpp
  TSendOutcome OnSendInfoTickerRequest(const TAssetIdentifier& asset, std::int64_t nRequestID);
  void ProcessNewInfoTickerDynamic(TByteSpan frame);
  void MergeNewInfo(TInfoHistoryItem item);
  void ProcessTickerListSignal(TByteSpan frame);
  void ReadTickerListItem(TByteReader& in);
  void ProcessAgentsSummary(TByteSpan frame);

  // zephel_processor_history.cpp
  void SendNextHistoryRequest();
  void OnDataSerieTimerProc();
  void HandleHistoryTimeout(DataSerieRequest request);
  void SettleHistoryRequests();
  void RequestOnDisconect(DataSerieRequest request);
  bool MergeChecksumRequest(const TChecksumRequest& request);
  void AbandonChecksumRequest();
  void OnChecksumTimerProc();
  void OnHistoricTimerProc();

  std::int32_t m_nTimeZone = -180;  // the server's, in minutes
  bool m_bSentTimezone = false;
  const std::int32_t m_nLastAdjustID;
  TMarketSession m_msBovespaMarketSession = TMarketSession::Create('B');

  std::deque<TChecksumRequest> m_lstRequestCheckSum;
  std::int32_t m_nLastProgress = -1;

  std::map<std::uint8_t, TAgentSummary> m_lstAgentsSummaries;
  std::string m_strLastSearchWord;  // empty unless a search is outstanding
  TReqTickerMsgRec m_LastRquestTickerList;
  std::int64_t m_nRequestTickerList = 0;
  std::vector<TickerListItem> m_lstTickerList;

  TSubscriberCounts m_SubscriberCounts;
  TVelmarTimer m_tmrSubscriberCountStats;
};

}  // namespace velmar

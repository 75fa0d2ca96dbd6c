// A real market-data client against a scripted server, with everything above it replaced by a recorder. The clock
// stands still, so no timer fires unless the test moves it.
#pragma once

#include <gmock/gmock.h>

#include <any>
#include <atomic>
#include <mutex>

#include "core/mailboxes.h"
#include "marketdata/zephel_client.h"
#include "model/ports/connector_sender.h"
#include "model/ports/data_loader.h"
#include "model/session/login_rec.h"
#include "net/ping_manager.h"
#include "sandbox/scripted_server.h"
#include "sandbox/zephel/framing.h"
#include "sandbox/zephel/key_exchange.h"
#include "support/idle_calc_engine.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/zephel_frames.h"

namespace velmar::test {

using sandbox::FromHex;
using sandbox::ReadZephelRequest;
using sandbox::TFields;
using sandbox::ZephelReply;
using testing::ElementsAre;
using testing::IsEmpty;
using namespace std::chrono_literals;
using namespace zephel;

inline const TAssetIdentifier PETR4{"PETR4", 'B'};
inline const TAssetIdentifier VALE3{"VALE3", 'B'};
// The fixture's present, and its date code.
inline const TDateTime c_dtNow = EncodeDateTime(2024, 1, 31, 10, 0, 0, 0);
inline constexpr std::int64_t c_nNowCode = 31'01'2024'10'00'00'000;

struct TRecordedHistory {
  DataSerieRequest Request;
  std::shared_ptr<TPageDataSerie> Items;
  bool bPartial;
};
struct TRecordedQuote {
  TDataSerieIdentifier DataSerieID;
  TSerieItem Item;
};
struct TInvalidTicker {
  TAssetIdentifier AssetID;
};
struct TBuiltLocally {
  TDataSerieIdentifier DataSerieID;
};
struct TOutdated {
  TDataSerieIdentifier DataSerieID;
};
// The data manager was told to forget the checksums of these exchanges.
struct TChecksumsCleared {
  TServerExchanges Exchanges;
};
// The calculation thread was told to drop the quotes that it holds for this service.
struct TPendingQuotesCleared {
  BrivantoServiceType nstService;
};
// An offer-book change that went to the data manager, as it does while the host's queue does not exist.
struct TBookToDataManager {
  BookOfferUpdateSignal Book;
};

// Stands in for the host's queues and the calculation side.
class TRecorder final : public IConnectorSender, public IPlayerTradeManager, TIdleDataManager, TIdleCalcDaemon {
 public:
  // Follows agents until told otherwise.
  TRecorder() {
    CountFollowing(1);
    g_ConnectorSender = this;
  }
  ~TRecorder() override { g_ConnectorSender = nullptr; }

  // The records of one type so far, which are then forgotten.
  template <class T>
  std::vector<T> Take() {
    const std::lock_guard lock(m_Lock);
    std::vector<T> found;
    std::erase_if(m_lstRecords, [&](const std::any& record) {
      const auto* wanted = std::any_cast<T>(&record);
      if (wanted) found.push_back(*wanted);
      return wanted != nullptr;
    });
    return found;
  }

  template <class T>
  T TakeOne() {
    auto found = Take<T>();
    EXPECT_EQ(found.size(), 1U);
    return found.at(0);
  }

  // The hand-overs to the host's queues of live items and offer books so far, in their order: each live one as the
  // number of items it brought, each book's as 0.
  std::vector<std::size_t> HandOvers() {
    const std::lock_guard lock(m_Lock);
    return m_lstHandOvers;
  }

  // Whether the agents' trade manager says that it follows an agent.
  void SetFollowsAgents(bool follows) {
    if (follows != FollowsAgents()) CountFollowing(follows ? 1 : -1);
  }

  // From now on, handing over a tiny book takes this long on the library's clock.
  void SetTinyBookTime(std::chrono::nanoseconds duration) { m_nTinyBookNanos = duration.count(); }

 private:
  void Keep(std::any record) {
    const std::lock_guard lock(m_Lock);
    m_lstRecords.push_back(std::move(record));
  }
  void NoteHandOver(std::size_t items) {
    const std::lock_guard lock(m_Lock);
    m_lstHandOvers.push_back(items);
  }

  void AddQuoteRTSafe(TDataSerieQuote quote) override {
    Keep(quote);
    NoteHandOver(1);
  }
  void AddQuotesRTSafe(std::span<TDataSerieQuote> quotes) override {
    for (const TDataSerieQuote& quote : quotes) Keep(quote);
    NoteHandOver(quotes.size());
  }
  void AddQuoteHistorySafe(TDataSerieQuote) override {}
  void AddProgressSafe(const TDataSerieProgress& progress) override { Keep(progress); }
  void AddOfferBookSafe(BookOfferUpdateSignal book) override {
    Keep(book);
    NoteHandOver(0);
  }
  void AddAdjustment(const TAdjustmentRec& adjustment) override { Keep(adjustment); }
  void AddInvalidTicker(const TAssetIdentifier& asset) override { Keep(TInvalidTicker{asset}); }

  ICalcDaemon* GetCalcDaemon() override { return this; }
  IPlayerTradeManager* GetPlayerTradeManager() override { return this; }
  void AddNewPlayerTrade(TPlayerTrade trade) override { Keep(std::move(trade)); }
  void AddPlayerTradeCancel(const TPlayerTradeCancel& cancel) override { Keep(cancel); }
  void StartDataRequest(BrivantoServiceType service, TServerExchanges, bool) override { Keep(service); }
  void CreateSerieLocally(const TDataSerieIdentifier& serie) override { Keep(TBuiltLocally{serie}); }

  void AddBookMessageSafe(BookOfferUpdateSignal book) override { Keep(TBookToDataManager{book}); }
  void AddTinyBookMessageSafe(NewTinyBookSignal tinyBook) override {
    if (const auto nanos = m_nTinyBookNanos.load()) clock_control::Advance(std::chrono::nanoseconds(nanos));
    Keep(tinyBook);
  }
  void AddAssetCloseSignalSafe(AssetCloseRec close) override { Keep(close); }
  void AddIcebergBookMessageSafe(TIcebergOrder order) override { Keep(order); }
  void AddIVRankMessageSafe(TIVRankSignal signal) override { Keep(signal); }
  void AddTunnelSignalSafe(TTunnelSignal tunnel) override { Keep(tunnel); }
  void AddPriceBookMessageSafe(BookPriceDepthUpdateSignal book) override { Keep(book); }
  void AddTradeCancelSafe(TradeCancel cancel) override { Keep(cancel); }
  void AddNewAssetStateSafe(TickState state) override { Keep(state); }
  void AddNewTheoreticalPriceSafe(TheoreticalPrice price) override { Keep(price); }
  void AddQuoteCancelSafe(const TDataSerieIdentifier&, TQuoteIdentifier id) override { Keep(id); }
  void AddExchangeInfo(ExchangeInfoRec info) override { Keep(info); }
  void AddConnectionStateSafe(const ConnectionStateRec& state) override { Keep(state); }
  void ClearCalcPendingQuotes(const TExchangeManager&, BrivantoServiceType service) override {
    Keep(TPendingQuotesCleared{service});
  }
  void ClearChecksum(TServerExchanges exchanges) override { Keep(TChecksumsCleared{std::move(exchanges)}); }
  void DoOutdatedChecksum(const TDataSerieIdentifier& serie) override { Keep(TOutdated{serie}); }
  void AddTickerInfoListSafe(std::vector<TInfoHistoryItem> list) override { Keep(list.at(0)); }
  void AddQuoteSignalSafe(const TDataSerieIdentifier& serie, TByteSpan item, TDataSerieDataType, std::int64_t,
                          std::int64_t) override {
    Keep(TRecordedQuote{serie, TSerieItem(TBytes(item.begin(), item.end()))});
  }
  void AddDataSerieHistorySafe(DataSerieRequest request, std::shared_ptr<TPageDataSerie> items, bool partial) override {
    Keep(TRecordedHistory{request, items, partial});
  }
  void AddAdjustSafe(std::vector<TAdjustmentRec> list, const TAssetIdentifier& asset, std::uint32_t checksum) override {
    Keep(AdjustMessageResultRec{list, asset, checksum});
  }
  void SaveDataSerieQuotesBeforeChecksumCheck(DataSerieChecksumRequest, DataSerieChecksumAssetRec result) override {
    Keep(result);
  }

  std::mutex m_Lock;
  std::vector<std::any> m_lstRecords;
  std::vector<std::size_t> m_lstHandOvers;
  std::atomic<std::int64_t> m_nTinyBookNanos = 0;
};

// Publishes a window that keeps what is posted to it.
class TInbox : public TRecordingWindow {
 public:
  explicit TInbox(TWindowMailbox& mailbox) : m_Mailbox(mailbox) { m_Mailbox = Handle(); }
  ~TInbox() { m_Mailbox = NoWindow; }

  // The last message of that number; throws when none came.
  TMessage& Last(TMessageID id);

 private:
  TWindowMailbox& m_Mailbox;
};

// Keeps the progress that the server reports of the history it prepares.
class TProgressLoader final : public IDataLoader {
 public:
  TProgressLoader() { g_DataLoaderDS = this; }
  ~TProgressLoader() { g_DataLoaderDS = nullptr; }

  std::vector<std::pair<TDataSerieIdentifier, std::int32_t>> Take() {
    const std::lock_guard lock(m_Lock);
    return std::exchange(m_lstProgress, {});
  }

 private:
  ITickerInfoManager* GetTickerInfoManager() override { return nullptr; }
  void AddQuoteSerieProgressSafe(const TDataSerieIdentifier& serie, std::int32_t nProgress) override {
    const std::lock_guard lock(m_Lock);
    m_lstProgress.emplace_back(serie, nProgress);
  }
  void AddAssetSSRInfo(const std::string&, TRegSHOAction) override {}
  void UpdateMarketTotals(const TMarketTotals&) override {}
  void UpdateAssetStateList(TAssetStateListResponse) override {}
  void SubscribeTinyBook(const TAssetIdentifier&) override {}
  void RequestIVRankSubscription(const TAssetIdentifier&, bool, TIVRankSubscribeType, TDateTime) override {}
  void UpdateInfo(TNewTickerInfo&) override {}
  std::vector<TAssetIdentifier> GetAssetIDsOfTicker(const std::string&) override { return {}; }

  std::mutex m_Lock;
  std::vector<std::pair<TDataSerieIdentifier, std::int32_t>> m_lstProgress;
};

// The flag of the last part, then the zlib stream.
TBytes CompressedReply(TReply id, bool isLast, const TFields& block);
std::vector<int> IdsOf(const std::vector<TBytes>& frames);

class TZephelFixture : public testing::Test {
 protected:
  TZephelFixture();
  ~TZephelFixture() override;

  static std::string ServerLine(int port, std::string_view exchanges);
  static void StoreServers(const std::vector<std::string>& lines);
  static TLoginRec UserLogin(std::string_view password = "secret");
  // The client, with its thread not started.
  TZephelClient& CreateClient(TServerExchangeRec filter = {'B', c_nFeedRealTime},
                              TConnectionMode mode = TConnectionMode::cmDefault);
  // Up to the client's key request, which it returns.
  TBytes Connect(const TLoginRec& login = UserLogin());
  void LogIn();
  // Drops the connection, or sees the client close it, and waits until the client has noticed.
  void DropConnection();
  TCloseReasonType AwaitCloseReason();
  // Lets the client connect and log in again, and ask for what it wants.
  void LogInAgain();

  // Returns once the client has handled the frames.
  void Push(std::initializer_list<TBytes> frames);
  // What the client has sent since the last call, once it has handled its requests. Heartbeats are left out.
  std::vector<TBytes> Sent();
  // Keeps the connection alive meanwhile.
  void Pass(std::chrono::milliseconds duration);
  void Announce(const TAssetIdentifier& asset, int number = 7, int multiplier = 1, int digits = 2);

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TStatisticCapture m_Statistics;
  TTestClock m_Clock{c_dtNow};
  TRecorder m_Recorder;
  TRecordingWindow m_Parent;
  TInbox m_LoginManager{g_LoginManagerHandle};
  TPingManager m_Ping;
  sandbox::TKeyExchange m_Keys;
  sandbox::TScriptedServer m_Server{sandbox::ZephelRequestLength};
  std::optional<sandbox::TScriptedPeer> m_Peer;
  std::unique_ptr<TZephelClient> m_Client;

 private:
  TBytes AcceptKeyRequest();
  void CompleteLogin();
  void AwaitDisconnection();

  int m_nAckReplies = 0;
  int m_nDisconnections = 0;
};

}  // namespace velmar::test

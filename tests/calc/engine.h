// A calculation thread with a data loader on the test's thread, and a hub that records what it is asked.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "calc/data_manager.h"
#include "loaders/calc_data_loader.h"
#include "series/adjust_manager.h"
#include "support/idle_market_data_feed.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {

using testing::ElementsAre;
using testing::IsEmpty;

inline const TAssetIdentifier c_Petr{"PETR4", 'B'};
inline const TAssetIdentifier c_Vale{"VALE3", 'B'};

// A day of June 2026. The 10th is a Wednesday.
inline TDateTime June(int day, int hour = 0, int minute = 0) {
  // Seconds and milliseconds are zero, so June(10, 11, 5) is exactly 11:05 on the 10th.
  return EncodeDateTime(2026, 6, day, hour, minute, 0, 0);
}

// Each subscription or request becomes one short text such as "+depth PETR4". Nothing is sent
// back, so a test sees only what was asked of the feed, in order.
class TRecordingFeed : public TIdleMarketDataFeed {
 public:
  std::vector<std::string> Take() {
    const std::lock_guard lock(m_Lock);
    // The exchange leaves an empty list behind, so the next Take returns only the calls made since
    // this one.
    return std::exchange(m_lstCalls, {});
  }

 private:
  using TSerie = const TDataSerieIdentifier&;
  using TAsset = const TAssetIdentifier&;

  TServerExchanges GetExchanges() const override { return {{'B', c_nFeedRealTime}, {'F', c_nFeedRealTime}}; }
  void SubscribeDataSerie(TSerie serie, TFrequencySerieUpdate) override { Note("+daily", serie.AssetID); }
  void UnSubscribeDataSerie(TSerie serie) override { Note("-daily", serie.AssetID); }
  void SubscribeTinyBook(TAsset asset) override { Note("+tiny", asset); }
  void UnsubscribeTinyBook(TAsset asset) override { Note("-tiny", asset); }
  void SubscribePriceBook(TAsset asset) override { Note("+depth", asset); }
  void UnsubscribePriceBook(TAsset asset) override { Note("-depth", asset); }
  void SubscribeOfferBook(TAsset asset) override { Note("+book", asset); }
  void UnsubscribeOfferBook(TAsset asset) override { Note("-book", asset); }
  void RequestQuoteSerie(const DataSerieRequest& request) override { Note("history", request.DataSerieID.AssetID); }
  void SubscribeAdjustHistory(TAsset asset, bool reload, TDateTime) override {
    Note(reload ? "reload" : "events", asset);
  }

  void UnsubscribeAllZephel(std::int32_t nClientIndex) override { Note("-all " + std::to_string(nClientIndex)); }
  void UnsubscribePlayer(std::uint8_t nBolsa, std::int32_t nAgent) override {
    Note(fmt::format("-player {}_{}", nAgent, static_cast<char>(nBolsa)));
  }

  void Note(const std::string& what, TAsset asset) { Note(what + " " + asset.strTicker); }
  void Note(std::string call) {
    // Calls may be noted on another thread than the one that takes them, hence the lock here and
    // in Take.
    const std::lock_guard lock(m_Lock);
    m_lstCalls.push_back(std::move(call));
  }

  std::mutex m_Lock;
  std::vector<std::string> m_lstCalls;
};

class TEngineTest : public testing::Test {
 protected:
  TEngineTest() {
    CreateAdjustManager();
    CreateDataManager();
    Flush();
    // What start-up asked of the feed is dropped, so a test begins with an empty list.
    m_Feed.Take();
  }
  ~TEngineTest() override {
    DestroyDataManager();
    DestroyAdjustManager();
  }

  static TDataManager& Data() { return *DataManager(); }
  static TCalcDaemon& Daemon() { return Data().CalcDaemon(); }
  static TCalcDataLoader& Loader() { return Daemon().AssetManager(); }
  // What `task` hands in waits as one burst, since the thread is busy with it.
  static void OnCalc(const std::function<void()>& task) { RunOn(Daemon().ThreadID(), task); }

  // Until neither thread has anything left, paced work of the data loader included.
  void Flush() {
    // Work on one side may hand work to the other, so draining and moving the clock take turns.
    // Three rounds of 100 ms move the clock by 300 ms per Flush.
    for (int round = 0; round < 3; ++round) {
      // The count is read by a task on the calculation thread itself, which is repeated until it
      // finds nothing queued behind it.
      for (bool idle = false; !idle;) OnCalc([&] { idle = TMessageLoop::Current().PendingCount() == 0; });
      m_Clock.RunFor(std::chrono::milliseconds(100), std::chrono::milliseconds(25));
    }
  }

  // Only the data manager is replaced. The folder, the clock, the feed and the adjust manager live
  // on.
  void Restart() {
    Flush();
    DestroyDataManager();
    CreateDataManager();
    Flush();
  }

  // On both sides.
  velmar::TAsset& AddStock(const TAssetIdentifier& id) {
    // The returned asset is the one of the test's thread. It shows calculated values only after a
    // Flush has carried them over.
    velmar::TAsset& asset = m_Main.AddStock(id.strTicker);
    Data().AddAsset(id, TFrequencySerieUpdate::fsuRealTime, false, false);
    Flush();
    return asset;
  }

  // Members exist before the constructor's body starts the managers and outlive the destructor's
  // body, which ends them.
  TTempDataFolder m_Folder;
  TTestClock m_Clock{June(10, 11)};
  TLogCapture m_Log;
  TRecordingFeed m_Feed;
  TTestLoader m_Main;
};

}  // namespace velmar::test

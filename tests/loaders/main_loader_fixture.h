// A data loader on the test's thread, on a Wednesday in the trading session, with the clock stopped.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "model/ports/replay_manager.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {

class TMainLoaderTest : public testing::Test {
 protected:
  static TDateTime Day(int day, int hour = 0) { return EncodeDateTime(2024, 1, day, hour, 0, 0, 0); }

  // Handles the thread's next message; false when there is none.
  static bool RunOneMessage() {
    auto message = TMessageLoop::Current().TryGet();
    if (message) TMessageLoop::Dispatch(*message);
    return message.has_value();
  }

  // What `count` grew by with each message that changed it.
  static std::vector<int> Batches(const std::function<int()>& count) {
    std::vector<int> batches;
    for (int before = count(); RunOneMessage(); before = count()) {
      if (count() != before) batches.push_back(count() - before);
    }
    return batches;
  }

  std::vector<TAsset*> AddStocks(int count) {
    std::vector<TAsset*> assets;
    for (int index = 0; index < count; ++index) assets.push_back(&market.AddStock("STK" + std::to_string(index)));
    PumpMessages();
    return assets;
  }

  static void AddReplayExchange(std::uint8_t replay, std::uint8_t live) {
    g_ExchangeManager.load()->AddExchangeInfo({.nExchange = replay, .bReplay = true, .nReplayOriginalExchange = live});
  }

  TLeftoversDropped leftovers;
  TTempDataFolder folder;
  TTestClock clock{Day(17, 12)};
  TLogCapture log;
  TTestLoader market;
};

// A replay that runs for every asset while it lives. Its clock refuses the quotes of one day.
struct TActiveReplay final : IReplayManager {
  TActiveReplay() { g_ReplayManager = this; }
  ~TActiveReplay() { g_ReplayManager = nullptr; }

  bool HasActiveReplay() override { return true; }
  bool HasActiveReplay(const TAssetIdentifier&, bool) override { return true; }
  bool GetReplayDate(const TAssetIdentifier&, TDateTime&) override { return false; }
  void NewReplaySignal(TDateTime dtDate, bool) override {
    if (dtDate == refused) throw Exception("clock refused");
  }
  void UpdateCurrentClock(TDateTime) override {}

  TDateTime refused = -1;
};

// Counts a quote's notifications while it lives.
struct TQuoteWatcher : IAssetCotationNotifiable {
  explicit TQuoteWatcher(TAsset& watched) : asset(watched) { asset.Quote().AddCotationSubscriber(this); }
  virtual ~TQuoteWatcher() { asset.Quote().RemoveCotationSubscriber(this); }

  void AssetTinyBookChange(TAssetQuote&) override { ++nTinyBooks; }
  void AssetCotationChange(TAssetQuote&) override { ++nQuotes; }
  void AssetTheoreticalChange(TAssetQuote&) override { ++nTheoretical; }

  TAsset& asset;
  int nTinyBooks = 0;
  int nQuotes = 0;
  int nTheoretical = 0;
};

}  // namespace velmar::test

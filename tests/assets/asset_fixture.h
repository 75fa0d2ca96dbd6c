// An asset with a quote, and stand-ins that write down what it asks of the hub and of the calculation thread.
#pragma once

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_quote.h"
#include "assets/custom_asset.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/holiday_manager.h"
#include "model/market/exchange_manager.h"
#include "support/idle_calc_engine.h"
#include "support/idle_market_data_feed.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {

using TLines = std::vector<std::string>;

// The start date comes back as the date asked about, so no session rule shifts a date in the tests
// that use these assets.
class TTestSessions : public TCustomAfterDateManager {
 public:
  using TCustomAfterDateManager::TCustomAfterDateManager;
  TDateTime GetStartDateForTrades(const TAssetIdentifier&, TDateTime date, double) override { return date; }
};

class TTestAsset : public TCustomAsset {
 public:
  using TCustomAsset::TCustomAsset;
  // BeginDestroy runs in this body because Quote is still alive here and the virtual GetAssetQuote
  // still resolves to this class. Once the body ends, the quote is destroyed before the
  // TCustomAsset part.
  ~TTestAsset() override { BeginDestroy(); }
  TAssetQuote* GetAssetQuote() const override { return &Quote; }

  // Mutable because GetAssetQuote is const yet hands out a pointer through which the quote can be
  // changed. It is built from *this after the TCustomAsset part is complete.
  mutable TAssetQuote Quote{*this};
};

// Requests made through three interfaces land in one list, so a check also covers their order
// relative to each other. The bases are private: a test reaches nothing but Take and
// bMayUnsubscribe.
class TRecordedRequests : TIdleMarketDataFeed, TIdleDataManager, TIdleCalcDaemon {
 public:
  // Hands over the calls and leaves an empty list, so each check sees what was asked since the
  // previous Take.
  TLines Take() { return std::exchange(m_lstCalls, {}); }

  // The answer to both questions about unsubscribing, for offers and for prices.
  bool bMayUnsubscribe = true;

 private:
  using Asset = const TAssetIdentifier&;

  void Note(std::string call) { m_lstCalls.push_back(std::move(call)); }
  void RequestInfoTicker(Asset asset) override { Note("info " + asset.ToString()); }
  void RefreshSubscribeOfferBook(Asset) override { Note("refresh offers"); }
  void RefreshSubscribePriceBook(Asset) override { Note("refresh prices"); }
  void RequestSecurityList(const std::string& key, std::uint8_t, TSecurityListType type, TBrivantoType) override {
    Note(fmt::format("list {} {}", Ord(type), key));
  }
  void SubscribeOfferBook(Asset) override { Note("subscribe offers"); }
  void UnsubscribeOfferBook(Asset) override { Note("unsubscribe offers"); }
  void SubscribePriceBook(Asset) override { Note("subscribe prices"); }
  void UnsubscribePriceBook(Asset) override { Note("unsubscribe prices"); }
  void UnrequestAdjustmentData(Asset) override { Note("release settlement"); }
  // A bid of 5 at 10 that came from a price book is written as "tiny Buy 5x10 from prices".
  void AddTinyBookMessageSafe(NewTinyBookSignal tiny) override {
    Note(fmt::format("tiny {} {}x{}{}", BookSideToStr(tiny.Side), tiny.nQtd, tiny.dPrice,
                     tiny.bPriceBook ? " from prices" : ""));
  }
  void UpdateOfferBookDeletion(Asset, bool allowed) override { Note(allowed ? "may delete" : "keep"); }
  void UpdatePriceBookDeletion(Asset, bool allowed) override { Note(allowed ? "may delete prices" : "keep prices"); }
  bool IsOfferBookAllowedToUnsubscribe(Asset) override { return bMayUnsubscribe; }
  bool IsPriceBookAllowedToUnsubscribe(Asset) override { return bMayUnsubscribe; }
  void AddToUnsubscribeCandidates(Asset, bool) override { Note("candidate"); }

  TLines m_lstCalls;
};

class TBookRecorder : public IAssetBookNotifiable {
 public:
  TLines Take() { return std::exchange(m_lstChanges, {}); }

  // Runs after the change has been written down, so a recorder that throws here still shows the
  // change it was told of.
  std::function<void()> OnChange = [] {};

 private:
  void PriceBookChange(IPriceBook&, TBookSide side, std::int32_t index, TBookChangeKind kind) override {
    m_lstChanges.push_back(fmt::format("{} {} {}", BookActionToStr(kind), BookSideToStr(side), index));
    OnChange();
  }
  void OfferBookChange(IOfferBook&, TBookSide side, TBookChangeRange range, TBookChangeKind kind) override {
    std::string text = BookActionToStr(kind) + " " + BookSideToStr(side);
    // An empty range adds nothing, a single index adds its number, and a longer range adds its
    // start and two dots, as in "DeleteFrom Buy 2..".
    if (range != c_EmptyBookRange) text += fmt::format(" {}{}", range.nFrom, range.nTo == range.nFrom ? "" : "..");
    m_lstChanges.push_back(text);
    OnChange();
  }

  TLines m_lstChanges;
};

// It is Monday, 10 June 2024, at noon.
class TAssetFixture : public ::testing::Test {
 protected:
  // The sessions keep to this order because they are built from both managers, which must exist
  // first.
  TAssetFixture() {
    CreateExchangeManager();
    CreateHolidayManager();
    m_Sessions.emplace(*g_ExchangeManager, *g_HolidayManager);
  }
  // Assets go first, while the managers and sessions they were built with still exist.
  ~TAssetFixture() override {
    m_lstAssets.clear();
    DestroyHolidayManager();
    DestroyExchangeManager();
  }

  // The fixture owns the asset. Each sits behind its own pointer, so the returned reference stays
  // valid when the list grows. Asking twice with the same identifier gives two separate assets.
  TTestAsset& NewAsset(const TAssetIdentifier& id = {"PETR4", 'B'}, TAssetThread thread = TAssetThread::Main) {
    return *m_lstAssets.emplace_back(std::make_unique<TTestAsset>(id, *g_ExchangeManager, *m_Sessions, thread));
  }
  TTestAsset& NewCalcAsset() { return NewAsset({"PETR4", 'B'}, TAssetThread::Calc); }

  const TDateTime m_dtMonday = EncodeDate(2024, 6, 10);
  TTempDataFolder m_Folder;
  // Half a day after midnight is noon. The member must stay below m_dtMonday, from which it is
  // initialised.
  TTestClock m_Clock{m_dtMonday + 0.5};
  TLogCapture m_Log;
  TRecordedRequests m_Requests;
  // Optional because it can be built only in the constructor's body, after the managers.
  std::optional<TTestSessions> m_Sessions;
  std::vector<std::unique_ptr<TTestAsset>> m_lstAssets;
};

}  // namespace velmar::test

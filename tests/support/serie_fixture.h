// A price series of a test asset, made from a list of trades or bars on the test's own thread. It stands in for the
// asset's calculation data, so a series and what is built on it run for real without servers or threads.
//
//   TSerieFixture fixture;
//   auto minutes = fixture.MakeSerie(TSerieLevel::lvMinute, 1, std::vector{TSerieFixture::Bar(date, 10, 11, 9, 10.5)});
//   EXPECT_EQ(minutes->GetClose(0), 10.5);
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_quote.h"
#include "assets/custom_asset.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/holiday_manager.h"
#include "model/market/exchange_manager.h"
#include "series/custom_data_serie.h"
#include "support/temp_data_folder.h"

namespace velmar::test {

// What the fixture's asset says of itself.
struct TSerieAssetInfo {
  std::int32_t nDigits = 2;
  double dPriceBookInc = 0.01;
  std::string strSetor;
  TDateTime dtFirstTrade = 0;
  TDateTime dtFirstDaily = 0;
  std::int64_t nLote = 1;
};

class TSerieFixture : public IPriceSerieData {
 public:
  explicit TSerieFixture(const TAssetIdentifier& asset = {"PETR4", 'B'}, const TSerieAssetInfo& info = {});
  ~TSerieFixture();
  TSerieFixture(const TSerieFixture&) = delete;
  TSerieFixture& operator=(const TSerieFixture&) = delete;

  // Items. A trade's volume is its price times its quantity.
  static IntraSignal Trade(TDateTime date, std::uint32_t number, double price, std::int64_t quantity = 100,
                           TTradeType type = TTradeType::ttNone);
  static QuoteRec Bar(TDateTime date, double open, double high, double low, double close, double volume = 0,
                      TQuoteType type = TQuoteType::qtRegular);
  // A day without pre-market or after-market values.
  static DailyQuoteRec Day(TDateTime date, double open, double high, double low, double close, double volume = 0);
  // The bar takes in the trades: their quantities and count, and the aggressor split of the buyers and sellers.
  static void AddTrades(QuoteRec& bar, std::span<const IntraSignal> trades);

  // A storage of the items, in the given order, for a series of that identifier.
  template <SerieItemRecord T>
  static std::shared_ptr<TPageDataSerie> Batch(const TDataSerieIdentifier& id, std::span<const T> items) {
    auto batch = std::make_shared<TPageDataSerie>("", id, nullptr, TPageDataSerieOptions{.bPreventInitialize = true});
    for (const T& item : items) batch->Add(item);
    return batch;
  }
  // The items arrive as the whole answer to a request of everything.
  template <SerieItemRecord T>
  static void Load(TCustomDataSerie& serie, std::span<const T> items) {
    const auto nCandles = std::max<std::int32_t>(static_cast<std::int32_t>(items.size()), 10'000);
    DataSerieRequest request{.DataSerieID = serie.DataSerieID(), .nCandles = nCandles};
    serie.AddHistory(Batch(serie.DataSerieID(), items), request);
  }

  // Any kind of series of the asset, created as its calculation data creates it.
  template <class TSerie = TCustomDataSerie, class... Args>
  std::unique_ptr<TSerie> Create(Args&&... args) {
    return TCustomDataSerie::Create<TSerie>(*this, std::forward<Args>(args)...);
  }
  // A series of the level that holds the items.
  template <SerieItemRecord T>
  std::unique_ptr<TCustomDataSerie> MakeSerie(TSerieLevel level, std::int32_t offset, const std::vector<T>& items,
                                              std::int32_t factor = 1) {
    auto serie = Create(nullptr, level, offset, factor, TFrequencySerieUpdate::fsuRealTime);
    Load<T>(*serie, items);
    return serie;
  }

  TCustomAsset& Asset() const { return *m_Asset; }
  TCustomAfterDateManager& Sessions() { return m_Sessions; }

  // What the tests may change. The session of a date is, by default, its day from 10:00 to 18:00.
  std::function<TMarketSession(TDateTime)> SessionOf;
  bool bReplay = false;
  bool bIsIndex = false;
  TCalcAdjustAsset* pAdjust = nullptr;
  bool bIPO = false;
  bool bHistoryReceived = false;

  // IPriceSerieData
  const TAssetIdentifier& AssetID() const override { return m_Asset->AssetID(); }
  TCustomAsset& ParentAsset() const override { return *m_Asset; }
  TCalcAssetQuote* ParentQuote() const override { return nullptr; }
  bool IsIndexAsset() const override { return bIsIndex; }
  TCalcAdjustAsset* AdjustAsset() const override { return pAdjust; }
  bool IsReplay() const override { return bReplay; }
  TMarketSession GetMarketSession(TDateTime dtDate) override { return SessionOf(dtDate); }
  TCustomAfterDateManager& SessionManager() const override { return m_Sessions; }
  bool GetIsIPO() const override { return bIPO; }
  void SetIsIPO(bool bValue) override { bIPO = bValue; }
  void SetHistoryReceived() override { bHistoryReceived = true; }

 private:
  class TSessions : public TCustomAfterDateManager {
   public:
    using TCustomAfterDateManager::TCustomAfterDateManager;
    TDateTime GetStartDateForTrades(const TAssetIdentifier&, TDateTime date, double) override { return date; }
  };
  class TAssetOfSeries;

  TTempDataFolder m_Folder;
  TExchangeManager m_ExchangeManager;
  THolidayManager m_HolidayManager;
  mutable TSessions m_Sessions{m_ExchangeManager, m_HolidayManager};
  // Published as the calculation thread's, unless a calculation thread publishes its own; the connector thread's are
  // made when missing.
  bool m_bPublishedManagers = false;
  bool m_bCreatedMainManagers = false;
  std::unique_ptr<TCustomAsset> m_Asset;
};

}  // namespace velmar::test

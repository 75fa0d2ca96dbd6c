// An asset with data on the connector side, on a Wednesday in the trading session, with the clock stopped and the
// calculation side replaced by a recorder of what is asked of it:
//
//   TAssetDataTest::Deliver(daily, Days(50));      // the calculation thread sent 50 daily bars
//   TPriceSGDB view(&data, TSerieLevel::lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/asset.h"
#include "loaders/asset_data.h"
#include "loaders/serie_result.h"
#include "model/market/page_data_serie.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "support/idle_calc_engine.h"
#include "support/log_capture.h"
#include "support/serie_fixture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {

// What the connector side asks of the calculation side.
struct TRecordingDataManager final : TIdleDataManager {
  struct TRequest {
    TDataSerieIdentifier DataSerieID;
    TQuoteIdentifier qidStart;
    TQuoteIdentifier qidEnd;
  };

  void RequestDataSerie(const TDataSerieIdentifier& id, TQuoteIdentifier start, TQuoteIdentifier end, std::uint32_t,
                        TFrequencySerieUpdate) override {
    requests.push_back({id, start, end});
  }
  void RefreshDataSerie(const TDataSerieIdentifier& id) override { refreshed.push_back(id); }
  void UnrequestDataSerie(const TDataSerieIdentifier& id) override { unrequested.push_back(id); }
  bool ClearRequestsDataSerie(const TDataSerieIdentifier& id) override {
    cleared.push_back(id);
    return true;
  }

  std::vector<TRequest> requests;
  std::vector<TDataSerieIdentifier> refreshed;
  std::vector<TDataSerieIdentifier> unrequested;
  std::vector<TDataSerieIdentifier> cleared;
};

// What a view tells its listeners.
struct TViewEvents final : ISGDBNotifiable {
  explicit TViewEvents(TCustomSGDB& a_View) : view(a_View) { view.AddNotifiable(this, 0); }
  ~TViewEvents() { view.RemoveNotifiable(this, false); }

  void OnDataChange(TCustomSGDB&, double, double, bool) override { ++nDataChanges; }
  void OnRangeChange(TCustomSGDB&, std::int32_t, RangeChangeType a_Type) override { ranges.push_back(a_Type); }
  void OnNewData(TCustomSGDB&, std::int32_t a_nStart, TDataChangeAction a_atType) override {
    newData.push_back({a_nStart, a_atType});
  }
  void BeforePaperChange(TCustomSGDB&) override {}
  void AfterPaperChange(TCustomSGDB&) override {}
  void OnLoadingProgress(TCustomSGDB&) override { ++nProgress; }
  void OnDataConsistent(TCustomSGDB&, bool bConsistent) override { consistent.push_back(bConsistent); }

  struct TNewData {
    std::int32_t nStart = 0;
    TDataChangeAction atType{};
    bool operator==(const TNewData&) const = default;
  };

  TCustomSGDB& view;
  int nDataChanges = 0;
  int nProgress = 0;
  std::vector<RangeChangeType> ranges;
  std::vector<TNewData> newData;
  std::vector<bool> consistent;
};

class TAssetDataTest : public testing::Test {
 protected:
  static TDateTime Day(int day) { return EncodeDate(2023, 1, 1) + day; }

  // Bars on consecutive days: the close of bar i is 10 + i, its high one more and its low one less.
  static std::vector<DailyQuoteRec> Days(int count, int firstDay = 0) {
    std::vector<DailyQuoteRec> bars;
    for (int i = 0; i < count; ++i) {
      const double close = 10 + i;
      bars.push_back(TSerieFixture::Day(Day(firstDay + i), close, close + 1, close - 1, close, 1000 + i));
    }
    return bars;
  }

  TDataSerieIdentifier Daily() const { return TDataSerieIdentifier::CreateDailySerie(asset.AssetID()); }

  // The calculation thread sends the whole series.
  template <SerieItemRecord T>
  void Deliver(const TDataSerieIdentifier& id, const std::vector<T>& items) {
    data.AddQuoteSerie({.DataSerieID = id,
                        .Serie = TSerieFixture::Batch(id, std::span<const T>(items)),
                        .dtDelay = GetNanoTickCount()},
                       false);
  }
  // It sends items that replace all from nStart on.
  template <SerieItemRecord T>
  void DeliverItems(const TDataSerieIdentifier& id, std::int32_t nStart, const std::vector<T>& items,
                    bool bDuringChecksum = false) {
    SerieResultRec result{.DataSerieID = id, .nStartQuote = nStart, .DuringChecksum = bDuringChecksum};
    for (const T& item : items) result.lstQuotes.emplace_back(item);
    data.AddQuoteSerie(std::move(result), false);
  }

  TTempDataFolder folder;
  TTestClock clock{EncodeDateTime(2024, 1, 17, 12, 0, 0, 0)};
  TLogCapture log;
  TTestLoader market;
  TAssetDataRefusalLifted lifted;
  TRecordingDataManager calc;
  TAsset& asset = market.AddStock("PETR4");
  TData& data = *market->GetData(asset.AssetID(), true);
};

}  // namespace velmar::test

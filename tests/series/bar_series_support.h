// What the tests of the bar series share: an asset whose sessions have an after-market, a trade series to build
// over, and builders whose bars and state the tests read.
#pragma once

#include <optional>
#include <vector>

#include "series/trade_data_serie.h"
#include "series_test_support.h"

namespace velmar::test {

// A builder that shows its own bars and its bar-building state.
template <class TSerie>
class TOpen : public TSerie {
 public:
  using TSerie::m_bConsistent;
  using TSerie::m_Config;
  using TSerie::m_DataSerie;
  using TSerie::TSerie;

  template <SerieItemRecord T = QuoteRec>
  std::vector<T> Bars() const {
    std::vector<T> bars;
    for (int i = 0; i < m_DataSerie->Count(); ++i) bars.push_back(ItemAs<T>(m_DataSerie->GetItem(i)));
    return bars;
  }
};

// 09:00 to 17:55, and an after-market from 18:00 to 18:30.
inline TMarketSession SessionWithAfterMarket(TDateTime date) {
  const TDateTime day = DateOf(date);
  TMarketSession session = TMarketSession::Create('B');
  session.dtStartRegular = day + EncodeTime(9, 0, 0, 0);
  session.dtEndRegular = day + EncodeTime(17, 55, 0, 0);
  session.dtStartAfter = day + EncodeTime(18, 0, 0, 0);
  session.dtEndAfter = day + EncodeTime(18, 30, 0, 0);
  session.dtMarket = day;
  return session;
}

class TBarSerieTest : public testing::Test {
 protected:
  TBarSerieTest() {
    g_ExtendedHours = TExtendedHoursType::ehShow;
    g_ExtendedDailyHours = TExtendedDailyHoursType::edShow;
    g_ElectronicHours = TElectronicHoursType::ehElectronicShow;
  }
  ~TBarSerieTest() override {
    m_Trades.reset();
    m_Fixture.reset();
    g_ExtendedHours = m_Saved.eh;
    g_ExtendedDailyHours = m_Saved.ed;
    g_ElectronicHours = m_Saved.el;
  }

  // The asset, and its trade series holding the trades.
  // The series of an earlier start must be gone already, but for its trade series.
  TTradeDataSerie& Start(const std::vector<IntraSignal>& trades, const TSerieAssetInfo& info = {}) {
    m_Trades.reset();
    m_Fixture.emplace(TAssetIdentifier{"PETR4", 'B'}, info);
    m_Fixture->SessionOf = SessionWithAfterMarket;
    m_Trades = TTradeDataSerie::Create(*m_Fixture);
    if (!trades.empty()) TSerieFixture::Load<IntraSignal>(*m_Trades, trades);
    return *m_Trades;
  }
  // A builder over the trade series, built from what it holds.
  template <class TSerie>
  std::unique_ptr<TOpen<TSerie>> Build(std::int32_t offset, std::int32_t factor = 1) {
    auto serie = m_Fixture->Create<TOpen<TSerie>>(TFrequencySerieUpdate::fsuRealTime, factor, offset, m_Trades.get());
    serie->CreateSerieValuesLocally();
    return serie;
  }
  void Feed(const IntraSignal& trade) { m_Trades->AddQuote(RecordBytes(trade), true); }

  // Trades a second apart from 10:00, numbered from 1.
  static std::vector<IntraSignal> Prices(std::initializer_list<double> prices, TTradeType type = TTradeType::ttNone) {
    std::vector<IntraSignal> trades;
    std::uint32_t number = 0;
    for (const double price : prices) {
      trades.push_back(TSerieFixture::Trade(InJune(10, 10, 0, static_cast<int>(number)), number + 1, price, 100, type));
      ++number;
    }
    return trades;
  }

  TTestClock m_Clock{InJune(10, 12)};
  TLogCapture m_Log;
  std::optional<TSerieFixture> m_Fixture;
  std::unique_ptr<TTradeDataSerie> m_Trades;

 private:
  struct {
    TExtendedHoursType eh = g_ExtendedHours;
    TExtendedDailyHoursType ed = g_ExtendedDailyHours;
    TElectronicHoursType el = g_ElectronicHours;
  } m_Saved;
};

}  // namespace velmar::test

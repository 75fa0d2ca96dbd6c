// What the tests of the trade-flow calculators share: an asset on the real calculation thread with its calculation
// data and the data refusal lifted, its trade series filled as one history answer or trade by trade, calculators
// requested from its manager with no main-side counterpart, and a slice budget small enough that every full walk
// is cut into many slices.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/flow/flow_calculators.h"
#include "indicators/flow/flow_slices.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "platform/bytes.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/serie_fixture.h"

namespace velmar::test {

// A budget that yields at every check, which comes after every page or thousand items.
inline constexpr TFlowSliceBudget c_SmallSlices{.nNanos = 0, .nPages = 1, .nTrades = 1'000, .nItems = 1'000};

// n trades from `first`, one every `dSecondsApart`, at prices that wander over a few dozen increments of `dIncrement`
// around `dBase`, of quantities 1 to 50, the aggressor side and the agents changing from trade to trade.
inline std::vector<IntraSignal> TradeSeries(std::size_t n, TDateTime first, double dBase = 100,
                                            double dIncrement = 0.01, double dSecondsApart = 1) {
  std::vector<IntraSignal> trades;
  trades.reserve(n);
  std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
  std::int64_t nSteps = 0;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto r = static_cast<std::int64_t>(seed >> 33);
    nSteps = std::clamp<std::int64_t>(nSteps + r % 3 - 1, -40, 40);
    const double dPrice = dBase + static_cast<double>(nSteps) * dIncrement;
    const std::int64_t nQtd = 1 + r % 50;
    static constexpr TTradeType arTypes[] = {TTradeType::ttBuyer, TTradeType::ttSeller, TTradeType::ttNone};
    IntraSignal trade = TSerieFixture::Trade(first + static_cast<double>(i) * dSecondsApart / 86'400.0,
                                             static_cast<std::uint32_t>(i + 1), dPrice, nQtd, arTypes[(r >> 7) % 3]);
    trade.nBuyAgent = static_cast<std::int32_t>(1 + (r >> 9) % 7);
    trade.nSellAgent = static_cast<std::int32_t>(1 + (r >> 12) % 7);
    trades.push_back(trade);
  }
  return trades;
}

class TFlowTest : public TEngineTest {
 protected:
  explicit TFlowTest(const TAssetIdentifier& AssetID = c_Petr) : m_AssetID(AssetID) {
    AddStock(m_AssetID);
    OnCalc([&] {
      Loader().CreateData(*Loader().GetAsset(m_AssetID));
      RegisterClassicCalculators();
      RegisterFlowCalculators();
    });
    Flush();
  }
  ~TFlowTest() override {
    OnCalc([&] {
      Loader().GetAsset(m_AssetID)->DestroyIndicators();
      m_Trades.reset();
      SetFlowSliceBudget({});
    });
  }

  TCalcAsset& Asset() const { return *Loader().GetAsset(m_AssetID); }
  TCalcData& DataOf() const { return *Asset().CalcData(); }
  TCalcIndicatorManager& Manager() const { return *Asset().IndicatorManager(); }

  // The asset's trade series, as the calculators see it. On the calculation thread.
  TCustomCalcPriceSGDB& Trades() {
    if (!m_Trades) {
      m_Trades = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                        1, TSerieLevel::lvTrade);
    }
    return *m_Trades;
  }
  // The trades arrive as the whole answer to a history request. On the calculation thread.
  void LoadTrades(const std::vector<IntraSignal>& trades) {
    TSerieFixture::Load<IntraSignal>(*Trades().DataSerie(), trades);
    Trades().RefreshData();
  }
  // One trade arrives in real time and is told to the listeners. On the calculation thread.
  void AppendTrade(const IntraSignal& trade) { Trades().DataSerie()->AddQuote(RecordBytes(trade), true); }

  // A calculator over the asset's minute bars, with no main-side indicator. On the calculation thread.
  TCalcIndicatorData* Request(IndicatorType type, ParamArray params, TSerieLevel level = TSerieLevel::lvMinute) {
    return Manager().RequestIndicatorDataSerie(-1, level, 1, 1, type, std::move(params), nullptr);
  }

  // Every full walk from now on yields at each check. From the test's thread.
  void UseSmallSlices() {
    OnCalc([] { SetFlowSliceBudget(c_SmallSlices); });
  }
  // Lets the calculation thread run the continuations of a stepped calculation until it ends. From the test's
  // thread; a calculator that is still computing (ContinueCalc) right after its request was cut into slices.
  void FinishSlices(const TCalcIndicatorData* calc) {
    for (bool bRunning = true; bRunning;) {
      OnCalc([&] { bRunning = calc->ContinueCalc(); });
      if (bRunning) m_Clock.RunFor(std::chrono::milliseconds(50), std::chrono::milliseconds(5));
    }
    Flush();
  }

  TCalcDataRefusalLifted m_Lifted;
  TAssetIdentifier m_AssetID;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Trades;
};

}  // namespace velmar::test

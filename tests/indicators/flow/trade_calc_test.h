// What the tests of the calculators over an asset's trades share here: the asset on the real calculation thread with
// its calculation data and the data refusal lifted, its trade series filled as one history answer, calculators made
// over it with or without a main-side holder, and trades with their agents.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/asset.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/serie_fixture.h"

namespace velmar::test {

// 10 June 2026 at 10 h, plus minutes, seconds and milliseconds.
inline TDateTime At(int minute, int second, int milli) {
  return EncodeDateTime(2026, 6, 10, 10, minute, second, milli);
}

inline IntraSignal Deal(TDateTime date, std::uint32_t number, double price, std::int64_t qtd, TTradeType type,
                        std::int32_t buyer, std::int32_t seller) {
  IntraSignal trade = TSerieFixture::Trade(date, number, price, qtd, type);
  trade.nBuyAgent = buyer;
  trade.nSellAgent = seller;
  return trade;
}

inline ParamRec IntParam(std::string name, std::int64_t value) {
  return {.Name = std::move(name), .ParamType = TLanguageDataType::dtInteger, .Value = value};
}
inline ParamRec DateParam(std::string name, TDateTime value) {
  return {
      .Name = std::move(name), .ParamType = TLanguageDataType::dtFloat, .Value = std::bit_cast<std::int64_t>(value)};
}

class TTradeCalcTest : public TEngineTest {
 protected:
  TTradeCalcTest() : m_Stock(AddStock(c_Petr)) {
    OnCalc([] { Loader().CreateData(*Loader().GetAsset(c_Petr)); });
    Flush();
  }
  ~TTradeCalcTest() override {
    if (m_Holder) m_Stock.IndicatorManager().ReleaseIndicatorDataSerie(m_Holder, nullptr, true);
    OnCalc([&] {
      m_lstCalcs.clear();
      m_Trades.reset();
    });
  }

  static TCalcData& DataOf() { return *Loader().GetAsset(c_Petr)->CalcData(); }

  // On the calculation thread.
  void LoadTrades(const std::vector<IntraSignal>& trades) {
    if (!m_Trades) {
      m_Trades = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                        1, TSerieLevel::lvTrade);
    }
    TSerieFixture::Load<IntraSignal>(*m_Trades->DataSerie(), trades);
    m_Trades->RefreshData();
  }
  // A calculator over the trade series; with a main ID it delivers to that holder. On the calculation thread.
  template <class TCalc>
  TCalc& Make(ParamArray params, std::int32_t nMainID = -1) {
    auto calc = MakeCalculator<TCalc>(TCalcIndicatorManager::NewIndicatorID(), m_Trades.get(), std::move(params));
    if (nMainID >= 0) calc->SetMainID(nMainID);
    calc->Initialize();
    m_lstCalcs.push_back(std::move(calc));
    return dynamic_cast<TCalc&>(*m_lstCalcs.back());
  }
  // A holder of that type on the main side. On the test's thread.
  template <class THolder>
  THolder& Holder(IndicatorType type) {
    m_Holder = m_Stock.IndicatorManager().GetIndicatorDataSerie(
        {.Level = TSerieLevel::lvMinute, .nOffset = 1, .nFactor = 1, .itpIndicator = type}, nullptr);
    return dynamic_cast<THolder&>(*m_Holder);
  }

  TCalcDataRefusalLifted m_Lifted;
  velmar::TAsset& m_Stock;
  TIndicatorData* m_Holder = nullptr;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Trades;
  std::vector<TCalcIndicatorPtr> m_lstCalcs;
};

}  // namespace velmar::test

namespace velmar::test {

// n trades from `first`, 10 ms apart, at prices that wander over a few increments of 0.01 around 100, quantities 1
// to 50, aggressor sides and agents changing from trade to trade.
inline std::vector<IntraSignal> ManyTrades(std::size_t n, TDateTime first) {
  std::vector<IntraSignal> trades;
  trades.reserve(n);
  std::uint64_t seed = 0x2545F4914F6CDD1DULL;
  std::int64_t nSteps = 0;
  constexpr std::array<TTradeType, 4> c_Types{TTradeType::ttBuyer, TTradeType::ttSeller, TTradeType::ttBuyer,
                                              TTradeType::ttCrossTrade};
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto r = static_cast<std::int64_t>(seed >> 33);
    nSteps = std::clamp<std::int64_t>(nSteps + r % 3 - 1, -20, 20);
    IntraSignal trade = TSerieFixture::Trade(
        first + static_cast<double>(i) / 8'640'000.0, static_cast<std::uint32_t>(i + 1),
        100 + static_cast<double>(nSteps) * 0.01, 1 + r % 50, c_Types[static_cast<std::size_t>((r >> 7) % 4)]);
    trade.nBuyAgent = static_cast<std::int32_t>(1 + (r >> 9) % 9);
    trade.nSellAgent = static_cast<std::int32_t>(1 + (r >> 13) % 9);
    trades.push_back(trade);
  }
  return trades;
}

}  // namespace velmar::test

// velmar-bench-indicators: how the indicator calculators scale with the history. For every type that the factory
// builds with output lines it times ticks on the last bar and full calculations over series of 1,000, 10,000 and
// 100,000 bars, and adds the ratios to the figures of velmar-bench in OUTPUT.json. A tick must cost the same whatever
// the history (an update works on the changed bars and their windows), and a full calculation must grow with the
// history alone, whatever the period. The classic calculators are made by the factory alone; the market and partner
// ones are requested from an asset's indicator manager on a running calculation thread, with the sub-calculators
// and the series of their own that they take, and a second asset for those that read another. The trade-flow
// calculators read the asset's trades: they are timed over 20,000 and 2,000,000 trades, one appended trade and the
// full pass in its slices.
//
// Usage: velmar-bench-indicators OUTPUT.json [--brief]
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/data_manager.h"
#include "figures.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/flow/flow_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/indicator_catalogue.h"
#include "indicators/market/market_calculators.h"
#include "indicators/partner/partner_calculators.h"
#include "indicators/partner/zorvik_calc_sgdb.h"
#include "loaders/calc_data_loader.h"
#include "model/session/server_exchange.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "series/adjust_manager.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"
#include "support/bar_calc_serie.h"
#include "support/idle_market_data_feed.h"
#include "support/loops.h"
#include "support/serie_fixture.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace {

using namespace velmar;
using test::TBarCalcSerie;
using test::TTestBar;
using TClock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Microseconds(TClock::duration elapsed) { return std::chrono::duration<double, std::micro>(elapsed).count(); }

// A random walk of minute bars with ranges and volumes, the same on every run.
TTestBar Bar(std::size_t i, double close) {
  const double swing = 0.4 + 0.3 * std::sin(static_cast<double>(i) * 0.37);
  const double volume = 10'000 + 3'000 * std::cos(static_cast<double>(i) * 0.11);
  return {.dtDate = TBarCalcSerie::MinuteDate(i),
          .dOpen = close - swing / 2,
          .dHigh = close + swing,
          .dLow = close - swing,
          .dClose = close,
          .dVolume = volume * close,
          .dQuantity = volume,
          .dTrades = 50,
          .dAggressorVolume = volume * close * 0.7,
          .dAggressorQuantity = volume * 0.7};
}

std::vector<TTestBar> Bars(std::size_t nCount) {
  std::vector<TTestBar> bars;
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  double close = 100;
  for (std::size_t i = 0; i < nCount; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    close = std::max(1.0, close + (static_cast<double>(state >> 40) / (1 << 24) - 0.5));
    bars.push_back(Bar(i, close));
  }
  return bars;
}

// The keys that the calculators read for their periods, at values that give every one of them lines.
ParamArray Params(IndicatorType type) {
  const auto integer = [](std::string name, std::int64_t value) { return test::IntParam(std::move(name), value); };
  return {integer("nPeriod", 14),
          integer("nDays", 14),
          integer("Periodo", 14),
          integer("nSmoothPeriod", 3),
          integer("kaType", 1),
          integer("nShortPeriod", 2),
          integer("nTrendPeriod", 20),
          integer("nShortTrendPeriod", 5),
          integer("nIFRPeriod", 2),
          integer("nFastPeriod", 5),
          integer("nSlowPeriod", 20),
          integer("nTriggerPeriod", 5),
          integer("Period", 14),
          integer("PeriodRSI", 14),
          integer("PeriodoStoch", 14),
          integer("itType", Ord(type)),
          integer("c_strPeriodoDeCalculoDaMediaMovel", 3)};
}

TCalcIndicatorPtr Create(IndicatorType type, TBarCalcSerie& serie) {
  return TCalcIndicatorManager::CreateIndicatorByType(TCalcIndicatorManager::NewIndicatorID(), &serie, type,
                                                      Params(type), TBaseSerieReference::bsrNone);
}

struct TTypeFigures {
  double dTickUs = 0;  // median tick
  double dFullMs = 0;  // median full calculation
};

// Every fifth tick opens a new bar.
bool OpensBar(int k) { return k % 5 == 4; }
// What tick k makes of the last bar: the next bar at that close, or the last one closing there, its range widened and
// its volume grown.
TTestBar TickBar(const TTestBar& last, std::size_t nNext, int k, double close) {
  if (OpensBar(k)) return Bar(nNext, close);
  TTestBar bar = last;
  bar.dClose = close;
  bar.dHigh = std::max(bar.dHigh, close);
  bar.dLow = std::min(bar.dLow, close);
  bar.dVolume += 1'000;
  return bar;
}
double NextClose(double close, int k) { return close + (k % 3 == 0 ? 0.05 : -0.03); }

// A tick on the series' last bar, timed.
double TimedTick(TBarCalcSerie& serie, int k, double close) {
  const TTestBar bar = TickBar(serie.Bars().back(), serie.Bars().size(), k, close);
  const auto start = TClock::now();
  if (OpensBar(k)) {
    serie.AddBar(bar);
  } else {
    serie.ChangeBar(serie.Bars().size() - 1, bar);
  }
  return Microseconds(TClock::now() - start);
}

TTypeFigures Measure(IndicatorType type, const std::vector<TTestBar>& bars, int nTicks, int nFulls) {
  TBarCalcSerie serie(bars, TSerieLevel::lvMinute);
  TCalcIndicatorPtr calculator = Create(type, serie);
  std::vector<double> ticks;
  double close = bars.back().dClose;
  for (int k = 0; k < nTicks; ++k) {
    close = NextClose(close, k);
    ticks.push_back(TimedTick(serie, k, close));
  }
  // The calculation alone, without the delivery that follows it.
  serie.Reload(bars);
  std::vector<double> fulls;
  for (int r = 0; r < nFulls; ++r) {
    const auto start = TClock::now();
    calculator->CreateIndicatorValues();
    fulls.push_back(Microseconds(TClock::now() - start) / 1000);
  }
  return {Median(ticks), Median(fulls)};
}

// Prints one type's figures: its median ticks over 1,000 and 100,000 bars, its full calculations over 10,000 and
// 100,000.
void PrintType(IndicatorType type, const TTypeFigures& small, const TTypeFigures& middle, const TTypeFigures& large,
               std::string_view strNote = {}) {
  fmt::print("{:<26} tick {:>9.2f} / {:>9.2f} us   full {:>8.2f} / {:>8.2f} ms{}\n", IndicatorTypeToStr(type),
             small.dTickUs, large.dTickUs, middle.dFullMs, large.dFullMs, strNote);
}

// The figures of a family: the median of its types' ticks, the sum of their full calculations.
class TFamilyFigures {
 public:
  void Add(const TTypeFigures& small, const TTypeFigures& middle, const TTypeFigures& large) {
    ++m_nTypes;
    m_lstTicks1k.push_back(small.dTickUs);
    m_lstTicks100k.push_back(large.dTickUs);
    m_dFull10k += middle.dFullMs;
    m_dFull100k += large.dFullMs;
  }
  // Under the family's prefix.
  void Write(const std::string& strPrefix, std::map<std::string, double>& figures) const {
    figures[strPrefix + "_types_measured"] = m_nTypes;
    figures[strPrefix + "_tick_1k_us"] = Median(m_lstTicks1k);
    figures[strPrefix + "_tick_100k_us"] = Median(m_lstTicks100k);
    figures[strPrefix + "_full_10k_ms"] = m_dFull10k;
    figures[strPrefix + "_full_100k_ms"] = m_dFull100k;
    figures[strPrefix + "_tick_100k_vs_1k"] = Median(m_lstTicks100k) / Median(m_lstTicks1k);
    figures[strPrefix + "_full_100k_vs_10k"] = m_dFull100k / m_dFull10k;
  }

 private:
  std::vector<double> m_lstTicks1k;
  std::vector<double> m_lstTicks100k;
  double m_dFull10k = 0;
  double m_dFull100k = 0;
  int m_nTypes = 0;
};

// The figures of the classic family, under its prefix.
void MeasureFamily(const std::string& strPrefix, const std::vector<IndicatorType>& types, int nTicks, int nFulls,
                   bool bBrief, std::map<std::string, double>& figures) {
  const std::vector<TTestBar> b1k = Bars(1'000);
  const std::vector<TTestBar> b10k = Bars(10'000);
  const std::vector<TTestBar> b100k = Bars(100'000);
  TFamilyFigures family;
  for (const IndicatorType type : types) {
    const TTypeFigures small = Measure(type, b1k, nTicks, 0);
    const TTypeFigures middle = Measure(type, b10k, 0, nFulls);
    const TTypeFigures large = Measure(type, b100k, nTicks, nFulls);
    family.Add(small, middle, large);
    if (!bBrief) PrintType(type, small, middle, large);
  }
  family.Write(strPrefix, figures);
}

// Whether some line holds a value that is not the empty value, nor 0 unless zeros count.
bool HasValues(const TDoubleListArray& lines, bool bZeros = false) {
  return std::ranges::any_of(lines, [&](const std::vector<double>& line) {
    return std::ranges::any_of(
        line, [&](double value) { return std::isfinite(value) && (bZeros || value != 0) && value != NoValue; });
  });
}

// A feed that grants the exchange of the assets here and ignores every request.
class TBenchFeed final : public test::TIdleMarketDataFeed {
  TServerExchanges GetExchanges() const override { return {{'B', c_nFeedRealTime}}; }
};

const TAssetIdentifier c_Chart{"PETR4", 'B'};
const TAssetIdentifier c_Other{"VALE3", 'B'};
// The assets whose own minute series hold 1,000, 10,000 and 100,000 bars, for the calculators that read them.
const TAssetIdentifier c_Own1k{"BBAS3", 'B'};
const TAssetIdentifier c_Own10k{"ITUB4", 'B'};
const TAssetIdentifier c_Own100k{"BBDC4", 'B'};

const TAssetIdentifier& OwnAsset(std::size_t nBars) {
  return nBars <= 1'000 ? c_Own1k : nBars <= 10'000 ? c_Own10k : c_Own100k;
}

// The calculation thread with its data loader, and the main side's loader on this thread, as the library runs them;
// the data refusal is lifted, so that the assets' series run for real without servers. The wall clock stands on the
// afternoon of the trades' day and runs on from there, so that the calculators of the current session find them.
class TEngine {
 public:
  TEngine() {
    clock_control::SetUtc(LocalToUtc(EncodeDateTime(2026, 6, 10, 16, 0, 0, 0)));
    CreateAdjustManager();
    CreateDataManager();
    Flush();
  }
  ~TEngine() {
    OnCalc([&] {
      for (const TAssetIdentifier& AssetID : m_lstAssets) {
        if (TCalcAsset* asset = Loader().GetAsset(AssetID)) asset->DestroyIndicators();
      }
      m_lstViews.clear();
    });
    Flush();
    DestroyDataManager();
    DestroyAdjustManager();
    clock_control::ResetWallClock();
  }
  TEngine(const TEngine&) = delete;
  TEngine& operator=(const TEngine&) = delete;

  static TCalcDaemon& Daemon() { return DataManager()->CalcDaemon(); }
  static TCalcDataLoader& Loader() { return Daemon().AssetManager(); }
  static TCalcIndicatorManager& Manager(const TAssetIdentifier& AssetID) {
    return *Loader().GetAsset(AssetID)->IndicatorManager();
  }
  static void OnCalc(const std::function<void()>& task) { test::RunOn(Daemon().ThreadID(), task); }

  // Until neither thread has anything waiting; what the calculators handed to the main side is taken here.
  static void Flush() {
    for (int round = 0; round < 3; ++round) {
      for (bool bIdle = false; !bIdle;) {
        test::PumpMessages();
        OnCalc([&] { bIdle = TMessageLoop::Current().PendingCount() == 0; });
      }
      test::PumpMessages();
    }
  }

  // A stock on both sides, with its calculation data. Once each: new calculation data would free the series that the
  // views of the old still hold.
  void AddStock(const TAssetIdentifier& AssetID) {
    if (std::ranges::find(m_lstAssets, AssetID) != m_lstAssets.end()) {
      throw std::runtime_error(AssetID.ToString() + " added twice");
    }
    m_Main.AddStock(AssetID.strTicker);
    DataManager()->AddAsset(AssetID, TFrequencySerieUpdate::fsuRealTime, false, false);
    Flush();
    OnCalc([&] { Loader().CreateData(*Loader().GetAsset(AssetID)); });
    Flush();
    m_lstAssets.push_back(AssetID);
  }

  // The asset's series of that level holds these items, as the whole answer to a request. On the calculation thread.
  template <class T>
  TCustomCalcPriceSGDB& Load(const TAssetIdentifier& AssetID, TSerieLevel level, const std::vector<T>& items) {
    auto view = std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(AssetID)->CalcData(), false,
                                                       TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1, level);
    test::TSerieFixture::Load<T>(*view->DataSerie(), items);
    view->RefreshData();
    return *m_lstViews.emplace_back(std::move(view));
  }
  // The view of that level that Load made last. On the calculation thread.
  TCustomCalcPriceSGDB& View(const TAssetIdentifier& AssetID, TSerieLevel level) {
    for (auto view = m_lstViews.rbegin(); view != m_lstViews.rend(); ++view) {
      if ((*view)->AssetID() == AssetID && (*view)->GetLevel() == level) return **view;
    }
    throw std::runtime_error("no series of " + AssetID.ToString());
  }
  // Gives back the asset's calculators and views. On the calculation thread.
  void Release(const TAssetIdentifier& AssetID) {
    Loader().GetAsset(AssetID)->DestroyIndicators();
    std::erase_if(m_lstViews, [&](const auto& view) { return view->AssetID() == AssetID; });
  }

 private:
  TTempDataFolder m_Folder;
  TCalcDataRefusalLifted m_Lifted;
  TBenchFeed m_Feed;
  test::TTestLoader m_Main;
  std::vector<TAssetIdentifier> m_lstAssets;
  std::vector<std::unique_ptr<TCustomCalcPriceSGDB>> m_lstViews;
};

QuoteRec MinuteRec(const TTestBar& bar) {
  QuoteRec rec = test::TSerieFixture::Bar(bar.dtDate, bar.dOpen, bar.dHigh, bar.dLow, bar.dClose, bar.dVolume);
  rec.nQtd = static_cast<std::int64_t>(bar.dQuantity);
  rec.nNegocios = static_cast<std::uint32_t>(bar.dTrades);
  return rec;
}

// The series that the calculators of the market and partner families read besides their chart: the minutes and days
// of a second asset, and the days, with their settlements, of the chart asset and of those whose own minutes are
// read, over the dates of the longest chart; the minutes of those assets are the chart's bars.
void LoadReferenceSeries(TEngine& engine) {
  const std::vector<TTestBar> other = Bars(100'100);
  TEngine::OnCalc([&] {
    std::vector<QuoteRec> minutes;
    minutes.reserve(other.size());
    for (const TTestBar& bar : other) {
      TTestBar moved = bar;
      moved.dClose = bar.dClose * 0.6 + 20 * std::sin(static_cast<double>(minutes.size()) * 0.01);
      moved.dOpen = moved.dClose - (bar.dClose - bar.dOpen);
      moved.dHigh = moved.dClose + (bar.dHigh - bar.dClose);
      moved.dLow = moved.dClose - (bar.dClose - bar.dLow);
      minutes.push_back(MinuteRec(moved));
    }
    engine.Load(c_Other, TSerieLevel::lvMinute, minutes);
    for (const TAssetIdentifier& AssetID : {c_Chart, c_Other, c_Own1k, c_Own10k, c_Own100k}) {
      std::vector<DailyQuoteRec> days;
      const double dFirst = std::floor(TBarCalcSerie::MinuteDate(0)) - 40;
      const double dLast = TBarCalcSerie::MinuteDate(100'100) + 2;
      for (double day = dFirst; day <= dLast; ++day) {
        const double close = (AssetID == c_Other ? 60 : 100) + 5 * std::sin(day * 0.3);
        DailyQuoteRec rec = test::TSerieFixture::Day(day, close - 1, close + 2, close - 2, close, 1'000'000);
        rec.sAjuste = close - 0.5;
        days.push_back(rec);
      }
      engine.Load(AssetID, TSerieLevel::lvDay, days);
    }
    for (const std::size_t nBars : {1'000U, 10'000U, 100'000U}) {
      std::vector<QuoteRec> own;
      for (const TTestBar& bar : Bars(nBars)) own.push_back(MinuteRec(bar));
      engine.Load(OwnAsset(nBars), TSerieLevel::lvMinute, own);
    }
  });
  TEngine::Flush();
}

// Ticks and full calculations of a calculator requested from the chart asset's manager over the bars: its
// sub-calculators hear every tick as it does, and the full calculation is the series loaded again, which each of them
// computes from scratch.
TTypeFigures MeasureOnEngine(IndicatorType type, const ParamArray& params, const std::vector<TTestBar>& bars,
                             int nTicks, int nFulls) {
  static std::int32_t s_nMainID = 0;
  const std::int32_t nMainID = ++s_nMainID;
  std::vector<double> ticks;
  std::vector<double> fulls;
  TEngine::OnCalc([&] {
    TBarCalcSerie serie(bars, TSerieLevel::lvMinute);
    TCalcIndicatorManager& manager = TEngine::Manager(c_Chart);
    if (!manager.RequestIndicatorDataSerie(nMainID, serie, type, params, nullptr)) return;
    double close = bars.back().dClose;
    for (int k = 0; k < nTicks; ++k) {
      close = NextClose(close, k);
      ticks.push_back(TimedTick(serie, k, close));
    }
    for (int r = 0; r < nFulls; ++r) {
      const auto start = TClock::now();
      serie.Reload(bars);
      fulls.push_back(Microseconds(TClock::now() - start) / 1000);
    }
    manager.UnrequestIndicatorDataSerie(nMainID);
  });
  // What the calculators handed to the main side.
  test::PumpMessages();
  return {Median(ticks), Median(fulls)};
}

// Ticks and full calculations of a calculator that reads its asset's own minute series: requested from the manager of
// the asset whose minutes hold the bars, it hears each tick as that series' own item.
TTypeFigures MeasureOnOwnMinutes(TEngine& engine, IndicatorType type, const ParamArray& params, std::size_t nBars,
                                 int nTicks, int nFulls) {
  static std::int32_t s_nMainID = 0;
  const std::int32_t nMainID = ++s_nMainID;
  const TAssetIdentifier& AssetID = OwnAsset(nBars);
  std::vector<double> ticks;
  std::vector<double> fulls;
  TEngine::OnCalc([&] {
    TCalcIndicatorManager& manager = TEngine::Manager(AssetID);
    TCalcIndicatorData* calculator =
        manager.RequestIndicatorDataSerie(nMainID, TSerieLevel::lvMinute, 1, 1, type, params, nullptr);
    if (!calculator) return;
    TCustomCalcPriceSGDB& minutes = engine.View(AssetID, TSerieLevel::lvMinute);
    TCustomDataSerie& serie = *minutes.DataSerie();
    double close = serie.GetClose(serie.Count() - 1);
    for (int k = 0; k < nTicks; ++k) {
      const std::int32_t nLast = serie.Count() - 1;
      const TTestBar last{.dtDate = serie.GetDate(nLast),
                          .dOpen = serie.GetOpen(nLast),
                          .dHigh = serie.GetMax(nLast),
                          .dLow = serie.GetMin(nLast),
                          .dClose = serie.GetClose(nLast),
                          .dVolume = serie.GetVolume(nLast),
                          .dQuantity = static_cast<double>(serie.GetQuantidade(nLast)),
                          .dTrades = 50};
      close = NextClose(close, k);
      const QuoteRec rec = MinuteRec(TickBar(last, static_cast<std::size_t>(nLast + 1), k, close));
      const auto start = TClock::now();
      serie.AddQuote(RecordBytes(rec), true);
      ticks.push_back(Microseconds(TClock::now() - start));
    }
    for (int r = 0; r < nFulls; ++r) {
      const auto start = TClock::now();
      calculator->CreateIndicatorValues();
      fulls.push_back(Microseconds(TClock::now() - start) / 1000);
    }
    manager.UnrequestIndicatorDataSerie(nMainID);
  });
  test::PumpMessages();
  return {Median(ticks), Median(fulls)};
}

// Where a type computes on the engine, and under which parameters.
struct TEngineType {
  IndicatorType type;
  ParamArray params;
  bool bOwnMinutes = false;  // over its asset's own minute series, not over a chart's bars
  std::string strClass;      // the calculator's class
};

// Whether the calculator computed: some line holds a value, or it has no lines and hands a record instead.
bool Computed(const TCalcIndicatorData* calculator, bool bZeros) {
  return calculator && (calculator->Values().empty() || HasValues(calculator->Values(), bZeros));
}

// The keys of the market and partner calculators' periods, beside those of every type.
ParamArray EngineParams(IndicatorType type) {
  ParamArray params = Params(type);
  for (const auto& [name, value] : {std::pair<const char*, std::int64_t>{"nFast", 3},
                                    {"nSlow", 7},
                                    {"nTrigger", 4},
                                    {"nPeriod1", 3},
                                    {"nPeriod2", 8},
                                    {"nPeriodRef", 5},
                                    {"SwingLength", 5},
                                    {"Length", 20}}) {
    params.push_back(test::IntParam(name, value));
  }
  return params;
}
// Those keys with the second asset, named twice as a compared series (a pair of the asset with itself) and as the
// asset of an overlay.
ParamArray WithOtherAsset(ParamArray params) {
  for (int n = 0; n < 2; ++n) params.push_back(test::IntParam(c_Other.ToString(), 0));
  params.push_back(test::TextParam("AssetName", c_Other.ToString()));
  for (const char* name : {"Interval", "Offset", "Factor"}) params.push_back(test::IntParam(name, 1));
  return params;
}

// How a type computes on the engine: over a chart's bars, then with the second asset, then over its asset's own
// minutes with either. The first of these that gives values other than 0 wins; else the first that gives values,
// zeros included (a calculator that computes 0 as it should); none when none gives any.
std::optional<TEngineType> EngineType(IndicatorType type, const std::vector<TTestBar>& probe) {
  const ParamArray plain = EngineParams(type);
  const ParamArray other = WithOtherAsset(plain);
  const TEngineType attempts[] = {{type, plain, false}, {type, other, false}, {type, plain, true}, {type, other, true}};
  for (const bool bZeros : {false, true}) {
    for (const TEngineType& attempt : attempts) {
      std::optional<TEngineType> found;
      TEngine::OnCalc([&] {
        const auto check = [&](TCalcIndicatorManager& manager, const TCalcIndicatorData* calculator) {
          if (Computed(calculator, bZeros)) {
            found = TEngineType{type, attempt.params, attempt.bOwnMinutes, typeid(*calculator).name()};
          }
          manager.UnrequestIndicatorDataSerie(-7);
        };
        if (attempt.bOwnMinutes) {
          TCalcIndicatorManager& manager = TEngine::Manager(OwnAsset(probe.size()));
          check(manager,
                manager.RequestIndicatorDataSerie(-7, TSerieLevel::lvMinute, 1, 1, type, attempt.params, nullptr));
        } else {
          TBarCalcSerie serie(probe, TSerieLevel::lvMinute);
          TCalcIndicatorManager& manager = TEngine::Manager(c_Chart);
          check(manager, manager.RequestIndicatorDataSerie(-7, serie, type, attempt.params, nullptr));
        }
      });
      test::PumpMessages();
      if (found) return found;
    }
  }
  return std::nullopt;
}

// The figures of a family of types on the engine, under its prefix; `apart` is measured alone, under its own name,
// and stays out of the family's median. A brief run measures one type of each class.
void MeasureEngineFamily(TEngine& engine, const std::string& strPrefix, const std::vector<IndicatorType>& types,
                         IndicatorType apart, const std::string& strApart, int nTicks, int nFulls, bool bBrief,
                         std::map<std::string, double>& figures) {
  const std::vector<TTestBar> b1k = Bars(1'000);
  const std::vector<TTestBar> b10k = Bars(10'000);
  const std::vector<TTestBar> b100k = Bars(100'000);
  TFamilyFigures family;
  std::vector<std::string> lstSkipped;
  std::vector<std::string> lstClasses;
  for (const IndicatorType type : types) {
    const std::optional<TEngineType> found = EngineType(type, b1k);
    if (!found) {
      lstSkipped.push_back(IndicatorTypeToStr(type));
      continue;
    }
    if (bBrief && std::ranges::find(lstClasses, found->strClass) != lstClasses.end()) continue;
    lstClasses.push_back(found->strClass);
    const auto measure = [&](const std::vector<TTestBar>& bars, int nTypeTicks, int nTypeFulls) {
      return found->bOwnMinutes ? MeasureOnOwnMinutes(engine, type, found->params, bars.size(), nTypeTicks, nTypeFulls)
                                : MeasureOnEngine(type, found->params, bars, nTypeTicks, nTypeFulls);
    };
    const TTypeFigures small = measure(b1k, nTicks, 0);
    const TTypeFigures middle = measure(b10k, 0, nFulls);
    const TTypeFigures large = measure(b100k, nTicks, nFulls);
    if (!bBrief) PrintType(type, small, middle, large, found->bOwnMinutes ? "   (own minutes)" : "");
    if (type == apart) {
      figures[strApart + "_tick_100k_vs_1k"] = large.dTickUs / small.dTickUs;
    } else {
      family.Add(small, middle, large);
    }
  }
  if (!lstSkipped.empty()) {
    fmt::print("{}: no values over a chart's bars nor its asset's minutes, not measured: {}\n", strPrefix,
               fmt::join(lstSkipped, ", "));
  }
  family.Write(strPrefix, figures);
  figures[strPrefix + "_types_skipped"] = static_cast<double>(lstSkipped.size());
}

// n trades 10 ms apart from `first`, at prices that wander over a few dozen increments of 0.01 around 100, of
// quantities 1 to 50, aggressors and agents changing from trade to trade.
std::vector<IntraSignal> Trades(std::size_t n, TDateTime first) {
  std::vector<IntraSignal> trades;
  trades.reserve(n);
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::int64_t nSteps = 0;
  static constexpr TTradeType arTypes[] = {TTradeType::ttBuyer, TTradeType::ttSeller, TTradeType::ttBuyer,
                                           TTradeType::ttCrossTrade};
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto r = static_cast<std::int64_t>(state >> 33);
    nSteps = std::clamp<std::int64_t>(nSteps + r % 3 - 1, -30, 30);
    IntraSignal trade = test::TSerieFixture::Trade(
        first + static_cast<double>(i) / 8'640'000.0, static_cast<std::uint32_t>(i + 1),
        100 + static_cast<double>(nSteps) * 0.01, 1 + r % 50, arTypes[static_cast<std::size_t>((r >> 7) % 4)]);
    trade.nBuyAgent = static_cast<std::int32_t>(1 + (r >> 9) % 40);
    trade.nSellAgent = static_cast<std::int32_t>(1 + (r >> 15) % 40);
    trades.push_back(trade);
  }
  return trades;
}

struct TFlowFigures {
  double dTradeUs = 0;         // median appended trade, told to the three calculators
  double dFullNsPerTrade = 0;  // the three full passes, per trade of the history
  double dLongestSliceMs = 0;  // the longest slice of those passes
};

// Whether a calculator counted the asset's trades: the Zorvik window keeps totals, the others lines or records.
bool CountedTrades(const TCalcIndicatorData* calculator) {
  if (const auto* window = dynamic_cast<const TZorvikCalcSGDB*>(calculator)) {
    return window->AgressorBuy() + window->AgressorSell() > 0;
  }
  return Computed(calculator, false);
}

// Calculators of the asset over n trades and the minute bars that hold them: their full passes in slices, each
// continued as the calculation thread would, then appended trades, each timed to the end of every update it causes.
TFlowFigures MeasureFlow(TEngine& engine, const TAssetIdentifier& AssetID, std::size_t nTrades, int nAppends,
                         std::initializer_list<IndicatorType> types) {
  const TDateTime first = EncodeDateTime(2026, 6, 10, 10, 0, 0, 0);
  std::vector<IntraSignal> trades = Trades(nTrades + static_cast<std::size_t>(nAppends), first);
  const std::vector<IntraSignal> appended(trades.end() - nAppends, trades.end());
  trades.resize(nTrades);
  std::vector<QuoteRec> minutes;
  for (TDateTime minute = first; minute <= appended.back().dtDate + 1.0 / 1440; minute += 1.0 / 1440) {
    QuoteRec bar = test::TSerieFixture::Bar(minute, 100, 100.30, 99.70, 100.05, 1'000'000);
    bar.nNegocios = 6'000;
    minutes.push_back(bar);
  }
  engine.AddStock(AssetID);
  TCustomCalcPriceSGDB* pTrades = nullptr;
  TEngine::OnCalc([&] {
    engine.Load(AssetID, TSerieLevel::lvMinute, minutes);
    pTrades = &engine.Load(AssetID, TSerieLevel::lvTrade, trades);
  });
  trades = {};
  TEngine::Flush();

  TFlowFigures figures;
  double dFullNs = 0;
  std::int32_t nMainID = 0;
  std::vector<TCalcIndicatorData*> calculators;
  for (const IndicatorType type : types) {
    TCalcIndicatorData* calculator = nullptr;
    const auto slice = [&](const std::function<void()>& step) {
      const auto start = TClock::now();
      step();
      const double dNs = std::chrono::duration<double, std::nano>(TClock::now() - start).count();
      dFullNs += dNs;
      figures.dLongestSliceMs = std::max(figures.dLongestSliceMs, dNs / 1e6);
    };
    // The agent table walks the series that it is given as trades; the others find the asset's trades themselves.
    const TSerieLevel level = type == IndicatorType::itAgentAsset ? TSerieLevel::lvTrade : TSerieLevel::lvMinute;
    TEngine::OnCalc([&] {
      slice([&] {
        calculator = TEngine::Manager(AssetID).RequestIndicatorDataSerie(++nMainID, level, 1, 1, type, {}, nullptr);
      });
    });
    if (!calculator) throw std::runtime_error("no calculator of type " + IndicatorTypeToStr(type));
    calculators.push_back(calculator);
    for (bool bRunning = true; bRunning;) {
      TEngine::OnCalc([&] {
        bRunning = calculator->ContinueCalc();
        if (bRunning) slice([&] { calculator->ContinueCreateIndicatorValues(); });
      });
      test::PumpMessages();
    }
  }
  figures.dFullNsPerTrade = dFullNs / static_cast<double>(nTrades);
  TEngine::Flush();

  std::vector<double> ticks;
  for (const IntraSignal& trade : appended) {
    TEngine::OnCalc([&] {
      const auto start = TClock::now();
      pTrades->DataSerie()->AddQuote(RecordBytes(trade), true);
      ticks.push_back(Microseconds(TClock::now() - start));
    });
    test::PumpMessages();
  }
  figures.dTradeUs = Median(ticks);
  std::string strIdle;
  TEngine::OnCalc([&] {
    for (const TCalcIndicatorData* calculator : calculators) {
      if (!CountedTrades(calculator)) strIdle = IndicatorTypeToStr(calculator->IndType());
    }
  });
  if (!strIdle.empty()) throw std::runtime_error("nothing counted by " + strIdle);
  TEngine::OnCalc([&] { engine.Release(AssetID); });
  TEngine::Flush();
  return figures;
}

// A volume profile, a candle aggressor and an agent table together; then the Zorvik window alone on assets of its own,
// whose output is what it counts of the asset's trades, so that a trade is its tick.
void MeasureFlowFamily(TEngine& engine, bool bBrief, std::map<std::string, double>& figures) {
  const int nAppends = bBrief ? 15 : 200;
  static constexpr auto flow = {IndicatorType::itVolumeProfile, IndicatorType::itCandleAgressor,
                                IndicatorType::itAgentAsset};
  const TFlowFigures small = MeasureFlow(engine, {"ABEV3", 'B'}, 20'000, nAppends, flow);
  const TFlowFigures large = MeasureFlow(engine, {"ITSA4", 'B'}, 2'000'000, nAppends, flow);
  if (!bBrief) {
    fmt::print("{:<26} trade {:>8.2f} / {:>8.2f} us   full {:>7.1f} / {:>7.1f} ns a trade   slice {:.1f} ms\n",
               "flow (20,000 / 2,000,000)", small.dTradeUs, large.dTradeUs, small.dFullNsPerTrade,
               large.dFullNsPerTrade, large.dLongestSliceMs);
  }
  figures["flow_trade_20k_us"] = small.dTradeUs;
  figures["flow_trade_2m_us"] = large.dTradeUs;
  figures["flow_full_20k_ns_per_trade"] = small.dFullNsPerTrade;
  figures["flow_full_2m_ns_per_trade"] = large.dFullNsPerTrade;
  figures["flow_trade_2m_vs_20k"] = large.dTradeUs / small.dTradeUs;
  figures["flow_full_2m_vs_20k"] = large.dFullNsPerTrade / small.dFullNsPerTrade;
  figures["flow_longest_slice_ms"] = std::max(small.dLongestSliceMs, large.dLongestSliceMs);

  const TFlowFigures window = MeasureFlow(engine, {"WEGE3", 'B'}, 20'000, nAppends, {IndicatorType::itZorvik});
  const TFlowFigures longer = MeasureFlow(engine, {"RENT3", 'B'}, 2'000'000, nAppends, {IndicatorType::itZorvik});
  if (!bBrief) {
    fmt::print("{:<26} trade {:>8.2f} / {:>8.2f} us   full {:>7.1f} / {:>7.1f} ns a trade\n",
               "Zorvik (20,000 / 2,000,000)", window.dTradeUs, longer.dTradeUs, window.dFullNsPerTrade,
               longer.dFullNsPerTrade);
  }
  figures["partner_zorvik_trade_20k_us"] = window.dTradeUs;
  figures["partner_zorvik_trade_2m_us"] = longer.dTradeUs;
  figures["partner_zorvik_trade_2m_vs_20k"] = longer.dTradeUs / window.dTradeUs;
}

// The types that a family's registration adds to those registered before it.
std::vector<IndicatorType> Registered(const std::function<void()>& registration) {
  std::vector<bool> before(c_nIndicatorTypeCount);
  for (int t = 0; t < c_nIndicatorTypeCount; ++t) before[t] = HasIndicatorCalculator(static_cast<IndicatorType>(t));
  registration();
  std::vector<IndicatorType> added;
  for (int t = 0; t < c_nIndicatorTypeCount; ++t) {
    const auto type = static_cast<IndicatorType>(t);
    if (!before[t] && HasIndicatorCalculator(type)) added.push_back(type);
  }
  return added;
}

int Run(const std::string& strOutput, bool bBrief) {
  const int nTicks = bBrief ? 15 : 200;
  const int nFulls = bBrief ? 1 : 5;
  const std::vector<TTestBar> probe = Bars(1'000);
  std::map<std::string, double> figures;
  {
    // The classic types are made by the factory alone, as a chart's are.
    RegisterClassicCalculators();
    std::vector<IndicatorType> classic;
    for (int t = 0; t < c_nIndicatorTypeCount; ++t) {
      const auto type = static_cast<IndicatorType>(t);
      if (!HasIndicatorCalculator(type)) continue;
      TBarCalcSerie serie(probe, TSerieLevel::lvMinute);
      if (TCalcIndicatorPtr calculator = Create(type, serie); calculator && !calculator->Values().empty()) {
        classic.push_back(type);
      }
    }
    MeasureFamily("classic", classic, nTicks, nFulls, bBrief, figures);
  }
  {
    TEngine engine;
    engine.AddStock(c_Chart);
    engine.AddStock(c_Other);
    std::vector<IndicatorType> market;
    std::vector<IndicatorType> partner;
    TEngine::OnCalc([&] {
      Registered(RegisterFlowCalculators);
      market = Registered(RegisterMarketCalculators);
      partner = Registered(RegisterPartnerCalculators);
    });
    // The Zorvik window counts the asset's trades and draws no line over bars: it is measured with the trades.
    std::erase(partner, IndicatorType::itZorvik);
    for (const TAssetIdentifier& AssetID : {c_Own1k, c_Own10k, c_Own100k}) engine.AddStock(AssetID);
    LoadReferenceSeries(engine);
    MeasureEngineFamily(engine, "market", market, IndicatorType::itSMC, "market_smc", nTicks, nFulls, bBrief, figures);
    MeasureEngineFamily(engine, "partner", partner, IndicatorType::itNeravBand, "partner_nerav_band", nTicks, nFulls,
                        bBrief, figures);
    MeasureFlowFamily(engine, bBrief, figures);
  }

  const velmar::bench::TFigureTable table(26, {{"classic_tick_100k_vs_1k", 2},
                                               {"classic_full_100k_vs_10k", 12},
                                               {"market_tick_100k_vs_1k", 2},
                                               {"market_full_100k_vs_10k", 12},
                                               {"partner_tick_100k_vs_1k", 2},
                                               {"partner_full_100k_vs_10k", 12},
                                               {"flow_trade_2m_vs_20k", 2},
                                               {"flow_full_2m_vs_20k", 1.5},
                                               {"flow_longest_slice_ms", 60},
                                               {"partner_zorvik_trade_2m_vs_20k", 2}});
  fmt::print("\n{:<26} {:>12}  {:<12} {}\n", "figure", "measured", "target", "");
  table.Print(figures);
  for (const auto& [key, value] : figures) table.PrintFigure(key, value);
  velmar::bench::AddFigures(strOutput, figures, velmar::bench::TFigureDigits::AsMeasured);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return velmar::bench::RunProgram(argc, argv, "velmar-bench-indicators", Run); }

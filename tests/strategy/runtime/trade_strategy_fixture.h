// A trading strategy over bars in memory: minute or daily bars delivered to the asset-data fixture and viewed through a
// TCustomPriceSGDB, driven bar by bar as the machine drives it (the start of the bar, the program's verbs, the end of
// the bar, and the second run when the strategy asks for one).
//
//   Minutes({{10, 10, 10, 10}, {9.8, 10.3, 9.7, 10}, {10, 10, 10, 10}});
//   Bar(0, [&] { strategy->BuyLimit(Q(0), 0, 10.0, 1, false, false); });
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "indicators/framework/custom_price_sgdb.h"
#include "strategy/runtime/language_trade_strategy.h"
#include "support/asset_data_fixture.h"
#include "support/strix_fixture.h"
#include "support/strix_language.h"

namespace velmar::test {

struct TOHLC {
  double o, h, l, c;
};

class TTradeStrategyTest : public TAssetDataTest, private TEnglishLanguage {
 protected:
  static TDateTime Morning(int nDay = 0) { return EncodeDateTime(2024, 1, 17 + nDay, 10, 0, 0, 0); }

  // Minute bars from 10:00 of 17 January 2024, or at the dates given.
  TLanguageTradeStrategy& Minutes(const std::vector<TOHLC>& bars, std::vector<TDateTime> dates = {}) {
    return Minutes(data, bars, std::move(dates));
  }
  TLanguageTradeStrategy& Minutes(TData& target, const std::vector<TOHLC>& bars, std::vector<TDateTime> dates = {}) {
    // A strategy goes before its series.
    strategy.reset();
    view =
        std::make_unique<TCustomPriceSGDB>(&target, TSerieLevel::lvMinute, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
    std::vector<QuoteRec> items;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const TDateTime date = i < dates.size() ? dates[i] : Morning() + static_cast<double>(i) * OneMinute;
      items.push_back(TSerieFixture::Bar(date, bars[i].o, bars[i].h, bars[i].l, bars[i].c, 1000));
    }
    const TDataSerieIdentifier id{target.AssetID(), TSerieLevel::lvMinute, 1, 1};
    target.AddQuoteSerie({.DataSerieID = id,
                          .Serie = TSerieFixture::Batch(id, std::span<const QuoteRec>(items)),
                          .dtDelay = GetNanoTickCount()},
                         false);
    return Make();
  }

  // Daily bars on consecutive days from 2 January 2023.
  TLanguageTradeStrategy& Dailies(const std::vector<TOHLC>& bars) {
    strategy.reset();
    view = std::make_unique<TCustomPriceSGDB>(&data, TSerieLevel::lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
    std::vector<DailyQuoteRec> items;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      items.push_back(
          TSerieFixture::Day(Day(1 + static_cast<int>(i)), bars[i].o, bars[i].h, bars[i].l, bars[i].c, 1000));
    }
    Deliver(Daily(), items);
    return Make();
  }

  TLanguageTradeStrategy& Make(std::string_view text = "BEGIN END") {
    auto compiled = CompileStrix(text);
    strategy = TLanguageTradeStrategy::Create(view.get(), std::move(compiled.Description), false, 1, routingSettings);
    return *strategy;
  }

  TQuoteIdentifier Q(int i) const {
    TQuoteIdentifier qid;
    view->GetBasicQuoteID(i, qid);
    return qid;
  }

  // One bar as the machine runs it.
  void Bar(int i, const std::function<void()>& verbs = {}) {
    if (TLanguageVirtualMachine* vm = strategy->VirtualMachine()) vm->SetCurrentPos(i);
    strategy->OnBeginLooping(Q(i), i);
    if (verbs) verbs();
    strategy->OnEndLooping(Q(i), i);
    if (!strategy->RevaluateCovers()) return;
    strategy->OnBeginLooping(Q(i), i);
    if (verbs) verbs();
    strategy->OnEndLooping(Q(i), i);
  }

  std::unique_ptr<TCustomPriceSGDB> view;
  // The routing settings that the strategies are given: none unless a test points it at some.
  TRotConfigManager* routingSettings = nullptr;
  std::unique_ptr<TLanguageTradeStrategy> strategy;
};

}  // namespace velmar::test

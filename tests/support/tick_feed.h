// The feed of the tick-by-tick tables: a series grows bar by bar with several ticks a bar, and trades are cancelled and
// edited behind the last bar; after each step the table checks its calculator against a full calculation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "support/bar_calc_serie.h"

namespace velmar::test {

struct TTickFeed {
  int nBars = 60;
  int nTicks = 3;
  bool bLowCancels = true;  // also a cancelled trade that takes the low of a bar three back up
};

// Bar(i, k) is bar i after tick k, whose tick 0 is already the series' first bar; Check(where) runs after each step,
// `where` naming it.
template <class TBar, class TCheck>
void FeedTickByTick(TBarCalcSerie& Serie, const TTickFeed& Feed, TBar&& Bar, TCheck&& Check) {
  for (int i = 0; i < Feed.nBars; ++i) {
    for (int k = 0; k < Feed.nTicks; ++k) {
      const std::string where = "bar " + std::to_string(i) + " tick " + std::to_string(k);
      if (k == 0 && i > 0) {
        Serie.AddBar(Bar(i, k));
      } else if (k > 0) {
        Serie.ChangeBar(static_cast<std::size_t>(i), Bar(i, k));
      }
      Check(where);
      // A cancelled trade takes the last bar's high back; an edited one changes a bar two back.
      if (k == 1 && i % 4 == 2) {
        TTestBar bar = Bar(i, k);
        bar.dHigh = std::max(bar.dOpen, bar.dClose);
        bar.dVolume -= 100;
        Serie.ChangeBar(static_cast<std::size_t>(i), bar, TDataChangeAction::caDeleted);
        Check(where + " cancelled");
      }
      if (k == 2 && i % 5 == 3) {
        TTestBar bar = Serie.Bars()[static_cast<std::size_t>(i - 2)];
        bar.dClose += 0.4;
        bar.dLow -= 1;
        bar.dVolume += 500;
        Serie.ChangeBar(static_cast<std::size_t>(i - 2), bar);
        Check(where + " edited");
      }
      if (Feed.bLowCancels && k == 2 && i % 6 == 5) {
        TTestBar bar = Serie.Bars()[static_cast<std::size_t>(i - 3)];
        bar.dLow = std::min(bar.dLow + 0.3, std::min(bar.dOpen, bar.dClose));
        bar.dVolume -= 50;
        Serie.ChangeBar(static_cast<std::size_t>(i - 3), bar, TDataChangeAction::caDeleted);
        Check(where + " low cancelled");
      }
    }
  }
}

}  // namespace velmar::test

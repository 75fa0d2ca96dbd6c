// Plays a market: each asset's price walks at random, with a short book around it. One seed gives one sequence of
// prices and quantities. For use by one thread.
#pragma once

#include <deque>
#include <random>

#include "sandbox/zephel/zephel_server.h"

namespace velmar::sandbox {

class TMarketPlayer {
 public:
  // It fills the books, and gives each asset some trades of the day before `now`.
  TMarketPlayer(TZephelServer& market, const std::vector<TInstrument>& instruments, TServerTime now,
                std::uint32_t seed = 1);

  // One trade in each asset, at the best bid or ask, which may then move by a tick.
  void Step();

 private:
  struct TWalk {
    TInstrument Instrument;
    std::int64_t nBidTicks = 0;                      // the best bid; the best ask is a tick above
    std::array<std::deque<std::int64_t>, 2> Offers;  // the ids by side, best first
  };

  std::int64_t Draw(std::int64_t count) { return static_cast<std::int64_t>(m_Random() % count); }
  TSide DrawSide() { return Draw(2) == 0 ? TSide::sdBuy : TSide::sdSell; }
  std::int32_t DrawAgent();
  std::int64_t DrawQuantity(const TWalk& walk) { return (1 + Draw(10)) * walk.Instrument.nLot; }

  void Trade(const TWalk& walk, TSide aggressor, TServerTime time = {});
  std::int64_t Offer(const TWalk& walk, TSide side, int depth);
  void Move(TWalk& walk, TSide aggressor);

  TZephelServer& m_Market;
  std::mt19937 m_Random;
  std::vector<TWalk> m_lstWalks;
};

}  // namespace velmar::sandbox

#include "sandbox/market_player.h"

#include <cmath>

#include "sandbox/info/reference_files.h"

namespace velmar::sandbox {
namespace {

using namespace std::chrono_literals;

constexpr int kDepth = 5;
constexpr int kPastTrades = 200;

double PriceAt(const TInstrument& instrument, std::int64_t bidTicks, TSide side, int depth) {
  return static_cast<double>(side == TSide::sdBuy ? bidTicks - depth : bidTicks + 1 + depth) * instrument.dTick;
}

}  // namespace

TMarketPlayer::TMarketPlayer(TZephelServer& market, const std::vector<TInstrument>& instruments, TServerTime now,
                             std::uint32_t seed)
    : m_Market(market), m_Random(seed) {
  const TServerTime yesterdayMorning = StartOfDay(now) - 14h;
  for (const TInstrument& instrument : instruments) {
    TWalk& walk = m_lstWalks.emplace_back(instrument, std::llround(instrument.dPreviousClose / instrument.dTick));
    for (int i = 0; i < kPastTrades; ++i) Trade(walk, DrawSide(), yesterdayMorning + i * 1min);
    for (int depth = 0; depth < kDepth; ++depth) {
      for (const TSide side : {TSide::sdBuy, TSide::sdSell})
        walk.Offers[static_cast<int>(side)].push_back(Offer(walk, side, depth));
    }
  }
}

void TMarketPlayer::Step() {
  for (TWalk& walk : m_lstWalks) {
    const TSide aggressor = DrawSide();
    Trade(walk, aggressor);
    const bool canMove = aggressor == TSide::sdBuy || walk.nBidTicks > kDepth;  // prices stay above zero
    if (Draw(3) == 0 && canMove) Move(walk, aggressor);
  }
}

std::int32_t TMarketPlayer::DrawAgent() { return kAgents[Draw(std::size(kAgents))].nID; }

void TMarketPlayer::Trade(const TWalk& walk, TSide aggressor, TServerTime time) {
  const double price = PriceAt(walk.Instrument, walk.nBidTicks, Opposite(aggressor), 0);
  m_Market.AddTrade(walk.Instrument.strTicker, {price, DrawQuantity(walk), aggressor, DrawAgent(), DrawAgent(), time});
}

std::int64_t TMarketPlayer::Offer(const TWalk& walk, TSide side, int depth) {
  const double price = PriceAt(walk.Instrument, walk.nBidTicks, side, depth);
  return m_Market.AddOffer(walk.Instrument.strTicker, {side, price, DrawQuantity(walk), DrawAgent()});
}

// The aggressors use up the best offer against them and take its price; both sides keep their depth.
void TMarketPlayer::Move(TWalk& walk, TSide aggressor) {
  auto& advancing = walk.Offers[static_cast<int>(aggressor)];
  auto& retreating = walk.Offers[static_cast<int>(Opposite(aggressor))];
  m_Market.RemoveOffer(walk.Instrument.strTicker, retreating.front());
  m_Market.RemoveOffer(walk.Instrument.strTicker, advancing.back());
  retreating.pop_front();
  advancing.pop_back();
  walk.nBidTicks += aggressor == TSide::sdBuy ? 1 : -1;
  advancing.push_front(Offer(walk, aggressor, 0));
  retreating.push_back(Offer(walk, Opposite(aggressor), kDepth - 1));
}

}  // namespace velmar::sandbox

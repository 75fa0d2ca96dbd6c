/*
 * Keeps one asset's trades, daily bars and book in step. A trade updates the bar of its day before
 * it joins the list, and an offer goes straight to its sorted place, so Levels and PreviousClose
 * can rely on the order they find. Nothing here takes a lock; that is left to the caller.
 */
#include "sandbox/zephel/listing.h"

#include <algorithm>

namespace velmar::sandbox {
namespace {

TDailyBar FlatBar(TServerTime time, double price) { return {time, price, price, price, price}; }

}  // namespace

std::vector<TInstrument> DefaultInstruments() {
  return {{.strTicker = "PETR4", .strName = "Sandbox Oil", .dPreviousClose = 30},
          {.strTicker = "VALE3", .strName = "Sandbox Mining", .dPreviousClose = 60},
          {"WINZ30", 'F', "Sandbox Mini Index", true, 0, 5, 1, 0.2, 120'000}};
}

const TTrade& TListing::AddTrade(TTrade trade) {
  // Equal times pass. The check precedes any change, so a refused trade leaves the listing as it
  // was.
  if (!m_lstTrades.empty() && trade.Time < m_lstTrades.back().Time) {
    throw std::invalid_argument("A trade of " + m_Instrument.strTicker + " is older than the one before it");
  }
  if (m_lstDays.empty() || StartOfDay(m_lstDays.back().Time) != StartOfDay(trade.Time)) {
    m_lstDays.push_back(FlatBar(trade.Time, trade.dPrice));
  }
  TDailyBar& day = m_lstDays.back();
  day.Time = trade.Time;
  day.dHigh = std::max(day.dHigh, trade.dPrice);
  day.dLow = std::min(day.dLow, trade.dPrice);
  day.dClose = trade.dPrice;
  // A trade counts in All and in one of the two sides: 2 WINZ30 at 120000 add 120000 * 2 * 0.2 =
  // 48000 to both volumes.
  for (TTotals* totals : {&day.All, trade.Aggressor == TSide::sdBuy ? &day.Bought : &day.Sold}) {
    totals->dVolume += trade.Volume(m_Instrument);
    totals->nQuantity += trade.nQuantity;
    ++totals->nTrades;
  }
  trade.nNumber = m_lstTrades.size() + 1;
  return m_lstTrades.emplace_back(trade);
}

TDailyBar TListing::Today(TServerTime now) const {
  if (!m_lstDays.empty() && m_lstDays.back().Time >= StartOfDay(now)) return m_lstDays.back();
  return FlatBar(StartOfDay(now), LastPrice());
}

double TListing::PreviousClose(TServerTime now) const {
  // Finds the first bar of today or later; the one before it has the close. With bars of Monday
  // and Tuesday, Tuesday gets Monday's.
  const auto today = std::ranges::lower_bound(m_lstDays, StartOfDay(now), {}, &TDailyBar::Time);
  return today == m_lstDays.begin() ? m_Instrument.dPreviousClose : std::prev(today)->dClose;
}

std::size_t TListing::AddOffer(const TOffer& offer) {
  std::vector<TOffer>& offers = m_arOffers[static_cast<int>(offer.Side)];
  // Stops at the first worse price: a bid of 30 among 30, 30 and 29.9 gets position 2, behind its
  // equals.
  const auto place = std::ranges::find_if(offers, [&](const TOffer& other) {
    return offer.Side == TSide::sdBuy ? other.dPrice < offer.dPrice : other.dPrice > offer.dPrice;
  });
  // Taken before the insert, which may invalidate the iterator.
  const std::size_t position = place - offers.begin();
  offers.insert(place, offer);
  return position;
}

void TListing::SetOfferQuantity(TSide side, std::size_t position, std::int64_t quantity) {
  std::vector<TOffer>& offers = m_arOffers[static_cast<int>(side)];
  offers.at(position).nQuantity = quantity;
  if (quantity == 0) offers.erase(offers.begin() + static_cast<std::ptrdiff_t>(position));
}

std::vector<TPriceLevel> TListing::Levels(TSide side) const {
  std::vector<TPriceLevel> levels;
  for (const TOffer& offer : Offers(side)) {
    // Equal prices are neighbours in the sorted book, so comparing with the last level is enough.
    if (levels.empty() || levels.back().dPrice != offer.dPrice) levels.push_back({offer.dPrice});
    levels.back().nQuantity += offer.nQuantity;
    ++levels.back().nOffers;
  }
  return levels;
}

TPriceLevel TListing::Best(TSide side) const { return Offers(side).empty() ? TPriceLevel{} : Levels(side).front(); }

}  // namespace velmar::sandbox

// All that the market-data server knows of one asset.
#pragma once

#include <array>

#include "sandbox/venue.h"

namespace velmar::sandbox {

struct TInstrument {
  std::string strTicker;  // unique in a sandbox, whatever the exchange
  char cExchange = 'B';
  std::string strName;
  bool bFuture = false;  // else a share
  int nDigits = 2;       // decimals of its prices
  double dTick = 0.01;
  std::int64_t nLot = 100;
  double dMultiplier = 1;  // money per point
  double dPreviousClose = 10;
};

// PETR4 and VALE3 on 'B', WINZ30 on 'F'.
std::vector<TInstrument> DefaultInstruments();

struct TTrade {
  double dPrice = 0;
  std::int64_t nQuantity = 0;
  TSide Aggressor = TSide::sdBuy;
  std::int32_t nBuyAgent = 3;
  std::int32_t nSellAgent = 8;
  TServerTime Time{};         // the present, if left out
  std::uint32_t nNumber = 0;  // given by the server, from 1

  double Volume(const TInstrument& instrument) const { return dPrice * nQuantity * instrument.dMultiplier; }
};

struct TOffer {
  TSide Side = TSide::sdBuy;
  double dPrice = 0;
  std::int64_t nQuantity = 0;
  std::int32_t nAgent = 3;
  TServerTime Time{};    // given by the server
  std::int64_t nID = 0;  // given by the server, from 1
};

struct TPriceLevel {
  double dPrice = 0;
  std::int64_t nQuantity = 0;
  std::int64_t nOffers = 0;

  bool operator==(const TPriceLevel&) const = default;
};

struct TAdjustment {
  std::uint8_t nKind = 3;  // a dividend
  double dValue = 0;
  std::string strNote;
  TServerTime ExDate{};
  TServerTime ApprovalDate{};
  TServerTime PaymentDate{};
  bool bAffectsPrice = true;
  bool bAdditive = true;
};

struct TTotals {
  double dVolume = 0;
  std::int64_t nQuantity = 0;
  std::int64_t nTrades = 0;
};

struct TDailyBar {
  TServerTime Time{};  // of its last trade
  double dOpen = 0;
  double dHigh = 0;
  double dLow = 0;
  double dClose = 0;
  TTotals All;
  TTotals Bought;  // by the side of the aggressor
  TTotals Sold;
};

class TListing {
 public:
  TListing(TInstrument instrument, std::int64_t number) : m_Instrument(std::move(instrument)), m_nNumber(number) {}

  const TInstrument& Instrument() const { return m_Instrument; }
  // What messages call the asset once it has been announced.
  std::int64_t Number() const { return m_nNumber; }

  // Trades come in order of time.
  const TTrade& AddTrade(TTrade trade);
  const std::vector<TTrade>& Trades() const { return m_lstTrades; }
  const std::vector<TDailyBar>& Days() const { return m_lstDays; }
  // Before the day's first trade, a bar that stands at the previous close.
  TDailyBar Today(TServerTime now) const;
  double PreviousClose(TServerTime now) const;
  double LastPrice() const { return m_lstTrades.empty() ? m_Instrument.dPreviousClose : m_lstTrades.back().dPrice; }

  // Best first. An offer goes behind those of its price; its position is returned.
  const std::vector<TOffer>& Offers(TSide side) const { return m_arOffers[static_cast<int>(side)]; }
  std::size_t AddOffer(const TOffer& offer);
  // A quantity of 0 removes the offer.
  void SetOfferQuantity(TSide side, std::size_t position, std::int64_t quantity);
  std::vector<TPriceLevel> Levels(TSide side) const;
  // All zero when that side is empty.
  TPriceLevel Best(TSide side) const;

  void AddAdjustment(const TAdjustment& adjustment) { m_lstAdjustments.push_back(adjustment); }
  const std::vector<TAdjustment>& Adjustments() const { return m_lstAdjustments; }

 private:
  const TInstrument m_Instrument;
  const std::int64_t m_nNumber;
  std::vector<TTrade> m_lstTrades;
  std::vector<TDailyBar> m_lstDays;
  std::array<std::vector<TOffer>, 2> m_arOffers;
  std::vector<TAdjustment> m_lstAdjustments;
};

}  // namespace velmar::sandbox

/*
 * Turns trades and the current price book into a row of time slots. CreateSerieValues builds the
 * row from the base series and starts the timer. Afterwards OnNewData joins a new trade to the
 * last slot or appends slots up to it, and OnSlotTimer appends slots between trades. Both continue
 * from the date of the last stored item, so that item decides where the map goes on. Each change
 * to the stored items is followed by ResetLastAccessedQuote.
 */
#include "series/book_map_data_serie.h"

#include <array>
#include <cmath>
#include <vector>

#include "assets/book.h"
#include "assets/custom_asset.h"
#include "calc/calc_asset_quote.h"
#include "calc/calc_daemon.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

// A slot as a fraction of a day. Adding it over and over gathers rounding errors, so slot times
// are compared with CompareDateTimeMS and not with plain operators.
constexpr TDateTime c_dtSlot = TBookMapDataSerie::c_nSlotMs * OneMillisecond;
constexpr std::int64_t c_nStatisticsLifeNs = 60 * NanosPerSecond;
constexpr std::int32_t c_nHistorySeconds = 600;
// Outside the session the map shows its last four minutes, and trades there count two minutes back.
constexpr std::int32_t c_nClosedSpanMs = 240'000;
constexpr std::int32_t c_nClosedTradeMs = 120'000;
constexpr std::array<std::uint8_t, 10> c_arHeat{0, 20, 40, 70, 90, 120, 150, 180, 210, 255};

// The trade type names the side that struck the deal. Other types belong to neither side, so buys
// and sells together can be less than the slot's totals.
bool IsAggressorBuy(const IntraSignal& trade) { return trade.TradeType == TTradeType::ttBuyer; }
bool IsAggressorSell(const IntraSignal& trade) { return trade.TradeType == TTradeType::ttSeller; }

}  // namespace

TBookMapDataSerie::TBookMapDataSerie(IPriceSerieData& a_Data, TCustomDataSerie* BasicDataSerie, std::int32_t a_nOffset,
                                     std::int32_t a_nFactor, TFrequencySerieUpdate a_fsuMainFrequency)
    : TCustomDataSerie(a_Data, BasicDataSerie, TSerieLevel::lvBookMap, a_nOffset, a_nFactor, a_fsuMainFrequency),
      m_tmrBookMap(TVelmarTimer::Disabled("TBookMapDataSerie.m_tmrBookMap", c_nSlotMs, [this] { OnSlotTimer(); })),
      m_nQtdLevels(a_nOffset) {
  // The timer starts disabled, so no slot is added before CreateSerieValues has built the map and
  // enabled it.
  Book().AddBookSubscriber(this);
}

// The book must not call a map that is gone.
TBookMapDataSerie::~TBookMapDataSerie() {
  // Its callback holds this object, so it is stopped first. A map destroyed after Release goes
  // through both calls a second time.
  m_tmrBookMap.SetEnabled(false);
  Book().RemoveBookSubscriber(this);
}

IPriceBook& TBookMapDataSerie::Book() const { return m_Asset.PriceBook(); }

TDateTime TBookMapDataSerie::ExchangeNow() const {
  const TDateTime now = ServerClock();
  const TCalcDaemon* daemon = g_CalcDaemon;
  TRuvTimeZoneManager* zones = daemon ? daemon->TimeZoneManager() : nullptr;
  // Without a daemon or a zone manager the server's time is used as it is.
  return zones ? zones->ToExchangeTime(m_DataSerieID.AssetID.nBolsa, now) : now;
}

const IntraSignal* TBookMapDataSerie::BaseTrade(std::int32_t nIndex) const {
  TPageDataSerie* base = GetBaseSerie();
  // An index outside the base gives null. CreateSerieValuesFrom reads the result unchecked,
  // because it has clamped its index to a base that is not empty.
  if (!base || nIndex < 0 || nIndex >= base->Count()) return nullptr;
  return base->GetItem<IntraSignal>(nIndex);
}

// Items.

BMCotacao TBookMapDataSerie::SlotItem(TDateTime dtDate, double dReference) const {
  BMCotacao item;
  item.dtDate = dtDate;
  // With a reference of 100, steps of 0.5 and 10 levels the window runs from 95 to 105. The offers
  // of the past are not known, so they are set one step to each side, at 99.5 and 100.5.
  item.dMax = dReference + m_nQtdLevels * m_sPriceIncrement;
  item.dMin = dReference - m_nQtdLevels * m_sPriceIncrement;
  item.sBuyPrice = dReference - m_sPriceIncrement;
  item.sSellPrice = dReference + m_sPriceIncrement;
  return item;
}

BMCotacao TBookMapDataSerie::LiveItem(TDateTime dtDate) {
  const TCalcAssetQuote* quote = m_Data.ParentQuote();
  // Without a quote both offers count as 0, and the window then lies around zero. Here it spans
  // from below the bid to above the ask, so it is wider than a SlotItem window by the spread.
  const double dBid = quote ? quote->BuyOfferPrice() : 0;
  const double dAsk = quote ? quote->SellOfferPrice() : 0;
  BMCotacao item;
  item.dtDate = dtDate;
  item.dMax = dAsk + m_nQtdLevels * m_sPriceIncrement;
  item.dMin = dBid - m_nQtdLevels * m_sPriceIncrement;
  item.sBuyPrice = dBid;
  item.sSellPrice = dAsk;
  FillHeatMaps(item.arBuyHeat, item.arSellHeat, item.arBuyPrice, item.arSellPrice, false);
  return item;
}

void TBookMapDataSerie::AddTrade(BMCotacao& item, const IntraSignal& trade) const {
  // The open is left to the caller, because only the caller knows whether this is the slot's first
  // trade.
  item.dClose = trade.dPrice;
  item.sVolume += trade.sVol;
  item.nQtd += trade.nQtd;
  ++item.nNegocios;
  if (IsAggressorBuy(trade)) {
    item.sAgrVolBuy += trade.sVol;
    item.nAgrQtdBuy += trade.nQtd;
    ++item.nAgrNegBuy;
  } else if (IsAggressorSell(trade)) {
    item.sAgrVolSell += trade.sVol;
    item.nAgrQtdSell += trade.nQtd;
    ++item.nAgrNegSell;
  }
}

// The heat of the book.

void TBookMapDataSerie::UpdateBookStatistics() {
  const IPriceBook& book = Book();
  const std::int64_t now = GetNanoTickCount();
  // Kept for a minute, unless the book shrank below them; a new map has none yet.
  const bool bFresh = m_nLastTriggered != 0 && now - m_nLastTriggered < c_nStatisticsLifeNs;
  if (bFresh && !(m_dMean > static_cast<double>(book.GetMaxBMQtd()))) return;
  // Both sides go into one sample, so a level's heat can be compared across the book. Levels
  // without data are left out, not counted as 0, which would pull the mean down.
  std::vector<double> quantities;
  for (std::int32_t level = 0; level < static_cast<std::int32_t>(c_nBookMapSteps); ++level) {
    if (const auto buy = book.GetBuyGroupData(level)) quantities.push_back(static_cast<double>(buy->nQtd));
    if (const auto sell = book.GetSellGroupData(level)) quantities.push_back(static_cast<double>(sell->nQtd));
  }
  // An empty book keeps the old figures and their time stamp, so the next call tries again instead
  // of waiting a minute.
  if (quantities.empty()) return;
  double sum = 0;
  for (const double q : quantities) sum += q;
  m_dMean = sum / static_cast<double>(quantities.size());
  double squares = 0;
  for (const double q : quantities) squares += (q - m_dMean) * (q - m_dMean);
  m_dStandardDeviation = std::sqrt(squares / static_cast<double>(quantities.size()));
  m_nLastTriggered = now;
}

std::uint8_t TBookMapDataSerie::HeatOf(std::int64_t nQtd) const {
  if (nQtd <= 0) return 0;
  // The distance from the mean, in standard deviations, from -3 to +3 is spread over ten steps.
  // With mean 100 and deviation 50, a quantity of 100 gives step 5 and heat 90, and 200 gives z =
  // 2, 8.33, step 8 and heat 180. A deviation of 0 means equal quantities, which all get the
  // middle step; it must not be divided by.
  const double z = m_dStandardDeviation == 0 ? 0 : (static_cast<double>(nQtd) - m_dMean) / m_dStandardDeviation;
  const std::int64_t b = std::clamp<std::int64_t>(Round((z + 3) / 6 * 10), 1, 10);
  return c_arHeat[static_cast<std::size_t>(b - 1)];
}

void TBookMapDataSerie::FillHeatMaps(THeatMapArray& arBuyHeat, THeatMapArray& arSellHeat, TPriceMapArray& arBuyPrice,
                                     TPriceMapArray& arSellPrice, bool bEmpty) {
  // Cleared first, because the loop below skips levels that the book does not have, and these must
  // read as price 0 and heat 0.
  arBuyHeat.fill(0);
  arSellHeat.fill(0);
  arBuyPrice.fill(0);
  arSellPrice.fill(0);
  if (bEmpty) return;
  // Must come before the loop, since HeatOf measures against these figures.
  UpdateBookStatistics();
  const IPriceBook& book = Book();
  for (std::size_t level = 0; level < c_nBookMapSteps; ++level) {
    if (const auto buy = book.GetBuyGroupData(static_cast<std::int32_t>(level))) {
      arBuyPrice[level] = buy->dPrice;
      arBuyHeat[level] = HeatOf(buy->nQtd);
    }
    if (const auto sell = book.GetSellGroupData(static_cast<std::int32_t>(level))) {
      arSellPrice[level] = sell->dPrice;
      arSellHeat[level] = HeatOf(sell->nQtd);
    }
  }
}

// Building from the trades of the last ten minutes. Items of history carry no heat: the book of then is unknown.
std::int32_t TBookMapDataSerie::CreateSerieValuesFrom(std::int32_t nStart) {
  TPageDataSerie* base = GetBaseSerie();
  const std::int32_t nBaseSize = base ? base->Count() : 0;
  if (nBaseSize == 0) {
    NotificaProgress(100);
    return -1;
  }
  const TDateTime now = ExchangeNow();
  std::int32_t nFrom = nStart;
  // Only a start of 0 looks for the trade of ten minutes ago; another start is taken as given. The
  // clamp below keeps the index inside the base, so at least one trade is always read.
  if (nFrom == 0 && !base->Find(TQuoteIdentifier{now - c_nHistorySeconds / 86'400.0, 0}, nFrom)) ++nFrom;
  nFrom = std::max(std::min(nFrom, nBaseSize - 1), 0);
  TMarketSession session;
  GetSerieMarketSession(session, now);
  TDateTime p = BaseTrade(nFrom)->dtDate;
  if (!session.IsInSession(p)) {
    const double dReference = BaseTrade(nFrom)->dPrice;
    // 240,000 ms in steps of 50 give about 4,800 slots, all around the price of the first trade
    // read.
    TDateTime slot = now - c_nClosedSpanMs * OneMillisecond;
    for (; CompareDateTimeMS(slot, now) <= 0; slot += c_dtSlot) m_DataSerie->Add(SlotItem(slot, dReference));
    // The trades that follow go after these slots, so that the map stays in time order.
    p = slot - c_dtSlot;
  }
  // A slot built here is dated at its end: the first one lies 50 ms after the first trade and
  // gathers the trades before that time.
  p += c_dtSlot;
  bool bOpen = false;
  BMCotacao item;
  std::int32_t nProgress = 0;
  // An open slot is stored with its first trade, but later trades change only the local copy,
  // which is written back when the slot closes.
  for (std::int32_t i = nFrom; i < nBaseSize; ++i) {
    const IntraSignal& trade = *BaseTrade(i);
    const TDateTime q = session.IsInSession(trade.dtDate) ? trade.dtDate : now - c_nClosedTradeMs * OneMillisecond;
    if (bOpen) {
      // The window follows the latest trade, while the open stays that of the first.
      item.dMax = trade.dPrice + m_nQtdLevels * m_sPriceIncrement;
      item.dMin = trade.dPrice - m_nQtdLevels * m_sPriceIncrement;
      item.sBuyPrice = trade.dPrice - m_sPriceIncrement;
      item.sSellPrice = trade.dPrice + m_sPriceIncrement;
      AddTrade(item, trade);
    } else {
      // Fills the quiet time up to the trade with empty slots, so that the map has no gaps in
      // time. They already take the price of the coming trade as their reference.
      for (; CompareDateTimeMS(p, q) < 0; p += c_dtSlot) m_DataSerie->Add(SlotItem(p, trade.dPrice));
      item = SlotItem(p, trade.dPrice);
      item.dOpen = trade.dPrice;
      AddTrade(item, trade);
      m_DataSerie->Add(item);
      bOpen = true;
    }
    if (CompareDateTimeMS(q, p) >= 0) {
      m_DataSerie->PutItem(m_DataSerie->Count() - 1, item);
      p += c_dtSlot;
      bOpen = false;
    }
    // The share is taken of the whole base, not of the trades read. From index 900 of 1,000 it
    // reaches only 10, and the final 100 comes from CreateSerieValues.
    const auto nNow = static_cast<std::int32_t>(Round(static_cast<double>(i - nFrom) / nBaseSize * 100));
    if (nNow > nProgress && nNow < 100) NotificaProgress(nProgress = nNow);
  }
  // The last slot rarely closes by itself; without this write, all its trades but the first would
  // be lost.
  if (bOpen) m_DataSerie->PutItem(m_DataSerie->Count() - 1, item);
  ResetLastAccessedQuote();
  return 0;
}

std::int32_t TBookMapDataSerie::CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  const IntraSignal* trade = BaseTrade(nIndex);
  const std::int32_t nLast = m_DataSerie->Count() - 1;
  if (!trade || nLast < 0) return 0;
  const BMCotacao* last = m_DataSerie->GetItem<BMCotacao>(nLast);
  TDateTime x = last->dtDate + c_dtSlot;
  // A trade before the next slot's time belongs to the last stored item. The -1 returned for it
  // keeps OnNewData from announcing new items.
  if (CompareDateTimeMS(trade->dtDate, x) < 0) {
    BMCotacao joined = *last;
    AddTrade(joined, *trade);
    m_DataSerie->PutItem(nLast, joined);
    ResetLastAccessedQuote();
    return -1;
  }
  BMCotacao item = LiveItem(x);
  item.dOpen = item.dClose = trade->dPrice;
  // With the last item at .000 and a trade at .170, this adds .050, .100 and .150, all with the
  // trade's price and the present book. It runs at least once, as the trade is not before x. The
  // step back below returns to .150, the only slot that counts the trade.
  for (; CompareDateTimeMS(x, trade->dtDate) <= 0; x += c_dtSlot) {
    item.dtDate = x;
    m_DataSerie->Add(item);
  }
  item.dtDate = x - c_dtSlot;
  AddTrade(item, *trade);
  m_DataSerie->PutItem(m_DataSerie->Count() - 1, item);
  ResetLastAccessedQuote();
  // The index of the last item before the new ones, from which listeners have to read again.
  return nLast;
}

// Between trades the map moves on by itself while the market trades.
void TBookMapDataSerie::OnSlotTimer() {
  const std::int32_t nLast = m_DataSerie ? m_DataSerie->Count() - 1 : -1;
  // The timer only continues a map: with no item there is no time to go on from.
  if (!m_BaseDataSerie || nLast < 0) return;
  const TCalcAssetQuote* quote = m_Data.ParentQuote();
  using enum TTickerState;
  if (!quote || !IsOneOf(quote->TickerState(), tsOpened, tsAuctioned, tsPreOpening, tsAfterMarket)) return;
  const TDateTime now = ServerClock();
  bool bAdded = false;
  // A late tick catches up: with the last item at .000 and the clock at .120 it adds .050 and
  // .100. All of them show the book as it is now. Listeners are told once, after the loop.
  for (TDateTime x = m_DataSerie->GetItem<BMCotacao>(nLast)->dtDate + c_dtSlot; CompareDateTimeMS(x, now) <= 0;
       x += c_dtSlot) {
    m_DataSerie->Add(LiveItem(x));
    bAdded = true;
  }
  if (!bAdded) return;
  ResetLastAccessedQuote();
  NotificaNewData(nLast, TDataChangeAction::caNothing);
}

void TBookMapDataSerie::OnNewData(TCustomDataSerie&, std::int32_t nIndex, TDataChangeAction, TByteSpan pOldItem) {
  // Changes during an update are dropped, because the build that ends it reads the base itself.
  if (m_bUpdating || !m_DataSerie) return;
  // A change at index 0 means that the base starts anew, so nothing in the map can be kept.
  if (nIndex == 0) {
    m_DataSerie->Clear();
    ResetLastAccessedQuote();
    CreateSerieValues(false);
    return;
  }
  const std::int32_t result = m_DataSerie->Count() == 0
                                  ? CreateSerieValuesFrom(nIndex)
                                  : CreateSerieValuesAddTrade(nIndex, pOldItem, TDataserieAdjustType::datNone);
  if (result >= 0) NotificaNewData(result, TDataChangeAction::caNothing);
}

void TBookMapDataSerie::CreateSerieValues(bool) { CreateSerieValues(TQuoteIdentifier{}); }

void TBookMapDataSerie::CreateSerieValues(const TQuoteIdentifier&) {
  // The requested end plays no part. The build comes before the flag is cleared and the timer
  // started, so that neither adds to a half-built map. The timer is enabled even when the base is
  // empty, and its handler then does nothing.
  CreateSerieValuesFrom(0);
  m_bUpdating = false;
  m_tmrBookMap.SetEnabled(true);
  NotificaProgress(100);
}

void TBookMapDataSerie::Release() {
  Book().RemoveBookSubscriber(this);
  m_tmrBookMap.SetEnabled(false);
  TCustomDataSerie::Release();
}

void TBookMapDataSerie::Unrelease() {
  Book().AddBookSubscriber(this);
  // If the items were kept, the first tick in an active market fills the whole pause: a minute
  // takes 1,200 slots, all with the present book.
  m_tmrBookMap.SetEnabled(true);
  TCustomDataSerie::Unrelease();
}

// The item's own fields.

template <class Value>
Value TBookMapDataSerie::Field(std::int32_t nIndex, Value BMCotacao::*field) {
  const BMCotacao* item = GetBookMapCote(nIndex);
  // A missing item reads as zero, so the getters below need no check of their own.
  return item ? item->*field : Value{};
}

double TBookMapDataSerie::GetOpen(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::dOpen); }
// The edges of the price window, not the highest and lowest trades of the slot.
double TBookMapDataSerie::GetMax(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::dMax); }
double TBookMapDataSerie::GetMin(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::dMin); }
double TBookMapDataSerie::GetClose(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::dClose); }
double TBookMapDataSerie::GetVolume(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::sVolume); }
std::int64_t TBookMapDataSerie::GetQuantidade(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::nQtd); }
std::uint32_t TBookMapDataSerie::GetNegocios(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::nNegocios); }
double TBookMapDataSerie::GetVolBuy(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::sAgrVolBuy); }
double TBookMapDataSerie::GetVolSell(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::sAgrVolSell); }
std::int64_t TBookMapDataSerie::GetQtdBuy(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::nAgrQtdBuy); }
std::int64_t TBookMapDataSerie::GetQtdSell(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::nAgrQtdSell); }
std::int64_t TBookMapDataSerie::GetNegBuy(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::nAgrNegBuy); }
std::int64_t TBookMapDataSerie::GetNegSell(std::int32_t nIndex) { return Field(nIndex, &BMCotacao::nAgrNegSell); }

}  // namespace velmar

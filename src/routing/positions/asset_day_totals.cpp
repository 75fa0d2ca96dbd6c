/*
 * Keeps the bought and sold figures the server reports for a position asset's day, answers for
 * quantities and average prices by position type, and derives trade statistics. A record
 * overwrites the figures through TakeDayTotals, and SameDayTotals tells beforehand whether it
 * would change them. The statistics hang on one running open position that AddToStatistics moves
 * trade by trade, so the order of the trades matters. RecalcStatistics rebuilds them from zero out
 * of the stored totals and the owner's trade list, so both have to be up to date before it runs.
 */
#include "routing/positions/asset_day_totals.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "core/globals.h"
#include "logging/log.h"
#include "model/routing/live_counts.h"
#include "platform/number_text.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// Without settings the result is drIntraDaily, which makes DailyAvgPrice read the totals taken
// from the record and not the Vosk averages.
TDailyResultType DailyResultType(const TRotConfigManager* settings) {
  return settings ? settings->OrderEntry().DailyResultType() : TDailyResultType::drIntraDaily;
}

}  // namespace

// Averages are compared exactly, so the smallest difference counts as a change. The fields are the
// ones TakeDayTotals copies; the two lists have to stay alike, or a change in a stored field would
// go unnoticed.
bool TAssetDayTotals::SameDayTotals(const AccountTotalPositionRec& PPosition) const {
  return m_nBuyQtdIntraday == PPosition.nIntradayBuyQtd && m_nSellQtdIntraday == PPosition.nIntradaySellQtd &&
         m_dBuyAvgPriceIntraday == PPosition.dIntradayBuyAvgPrice &&
         m_dSellAvgPriceIntraday == PPosition.dIntradaySellAvgPrice && m_psPriceStatus == PPosition.tpPriceStatus &&
         m_sqsQtdStatus == PPosition.sqsQtdStatus && m_nBuyQtdTotal == PPosition.nConsolBuyQtd &&
         m_nSellQtdTotal == PPosition.nConsolSellQtd && m_dBuyAvgPriceTotal == PPosition.dConsolBuyAvgPrice &&
         m_dSellAvgPriceTotal == PPosition.dConsolSellAvgPrice && m_dtLastTrade == PPosition.dtLastTrade;
}

// The Vosk averages are not taken from the record: they keep their values until their setters or
// Clear change them.
void TAssetDayTotals::TakeDayTotals(const AccountTotalPositionRec& PPosition) {
  m_nBuyQtdIntraday = PPosition.nIntradayBuyQtd;
  m_nSellQtdIntraday = PPosition.nIntradaySellQtd;
  m_dBuyAvgPriceIntraday = PPosition.dIntradayBuyAvgPrice;
  m_dSellAvgPriceIntraday = PPosition.dIntradaySellAvgPrice;
  m_psPriceStatus = PPosition.tpPriceStatus;
  m_sqsQtdStatus = PPosition.sqsQtdStatus;
  m_nBuyQtdTotal = PPosition.nConsolBuyQtd;
  m_nSellQtdTotal = PPosition.nConsolSellQtd;
  m_dBuyAvgPriceTotal = PPosition.dConsolBuyAvgPrice;
  m_dSellAvgPriceTotal = PPosition.dConsolSellAvgPrice;
  m_dtLastTrade = PPosition.dtLastTrade;
}

// The statistics counters and the open position behind them are left as they are.
void TAssetDayTotals::Clear() {
  m_nBuyQtdIntraday = m_nSellQtdIntraday = 0;
  m_dBuyAvgPriceIntraday = m_dSellAvgPriceIntraday = 0;
  m_psPriceStatus = TPriceStatus::psUnknown;
  m_sqsQtdStatus = TSwingQtdStatus::sqsUnknown;
  m_nBuyQtdTotal = m_nSellQtdTotal = 0;
  m_dBuyAvgPriceTotal = m_dSellAvgPriceTotal = 0;
  m_dtLastTrade = 0;
  m_dAvgBuyPriceTotalVosk = m_dAvgSellPriceTotalVosk = 0;
}

std::int64_t TAssetDayTotals::GetBuyQtdDaily(TPositionType ptPositionType) const {
  switch (m_Asset.ResolvePositionType(ptPositionType)) {
    case TPositionType::ptIntraday: return m_nBuyQtdIntraday;
    case TPositionType::ptConsolidated: return m_nBuyQtdTotal;
    case TPositionType::ptCustody:
      // Custody has a single signed quantity, so its sign decides: a long 300 gives 300 bought, a
      // short 300 gives 0.
      return std::max<std::int64_t>(m_Asset.GetQtdOpenPosition(TPositionType::ptCustody), 0);
    default: return 0;
  }
}

std::int64_t TAssetDayTotals::GetSellQtdDaily(TPositionType ptPositionType) const {
  switch (m_Asset.ResolvePositionType(ptPositionType)) {
    case TPositionType::ptIntraday: return m_nSellQtdIntraday;
    case TPositionType::ptConsolidated: return m_nSellQtdTotal;
    case TPositionType::ptCustody:
      // The sign is kept here: a short custody of 300 gives -300, a long one gives 0.
      return std::min<std::int64_t>(m_Asset.GetQtdOpenPosition(TPositionType::ptCustody), 0);
    default: return 0;
  }
}

// The day's average buy or sell price, in strDest when it is given.
double TAssetDayTotals::DailyAvgPrice(bool bBuy, const std::string& strDest, TPositionType ptPositionType) {
  double dPrice = 0;
  switch (m_Asset.ResolvePositionType(ptPositionType)) {
    case TPositionType::ptCustody: {
      // Only the side that custody is on has a price: with 200 held long the buy average is the
      // open position's and the sell average stays 0. The average is asked for with no destination
      // currency, as the conversion comes once, at the end.
      const std::int64_t nCustody = m_Asset.GetQtdOpenPosition(TPositionType::ptCustody);
      if (bBuy ? nCustody > 0 : nCustody < 0)
        dPrice = m_Asset.AvgPrices().GetAvgPriceOpenPosition(std::string(), TPositionType::ptCustody);
      break;
    }
    case TPositionType::ptIntraday: dPrice = bBuy ? m_dBuyAvgPriceIntraday : m_dSellAvgPriceIntraday; break;
    case TPositionType::ptConsolidated:
      // The configured result type picks the averaging convention for the consolidated position;
      // the intraday and custody averages do not depend on it.
      if (DailyResultType(m_Asset.Settings()) == TDailyResultType::drIntraDaily) {
        dPrice = bBuy ? m_dBuyAvgPriceTotal : m_dSellAvgPriceTotal;
      } else {
        dPrice = bBuy ? m_dAvgBuyPriceTotalVosk : m_dAvgSellPriceTotalVosk;
      }
      break;
    default: break;
  }
  if (strDest.empty()) return dPrice;
  // A position of an earlier day is converted at the rate of that day's end.
  const TDateTime dtAvg = m_Asset.AvgPrices().GetAvgDate();
  // Only the dates are compared, so an average from earlier today keeps its own moment for the
  // rate.
  const TDateTime dtDate = DateOf(GetServerDateTime()) > DateOf(dtAvg) ? TAssetAvgPrices::GetPreviousDayEnd() : dtAvg;
  return m_Asset.Conversions().GetRateToVisual(strDest, dPrice, dtDate);
}

double TAssetDayTotals::GetBuyAvgPriceDaily(const std::string& strDest, TPositionType ptPositionType) {
  return DailyAvgPrice(true, strDest, ptPositionType);
}

double TAssetDayTotals::GetSellAvgPriceDaily(const std::string& strDest, TPositionType ptPositionType) {
  return DailyAvgPrice(false, strDest, ptPositionType);
}

// Trade statistics.

void TAssetDayTotals::ClearStatistics() {
  m_nCurrentConsecutiveGain = m_nCurrentConsecutiveLoss = m_nTotalNumberTrades = 0;
}

// Moves the running position by one trade. A trade counts as closed when the position is flattened
// or turned round; opening, adding and partly closing leave the three counters alone.
void TAssetDayTotals::AddToStatistics(const PositionTradeRec& Trade, bool bLog) {
  // The direction comes from Side alone, so the quantity is used without its sign.
  const std::int64_t q = std::abs(Trade.nQtd);
  const double p = Trade.dPrice;
  bool bCounted = false;
  bool bLoss = false;
  bool bGain = false;
  if (!m_tcfFinancialControl) {
    m_tcfFinancialControl = std::make_unique<TypeFinancialControl>(TypeFinancialControl{q, Trade.Side, p});
  } else {
    TypeFinancialControl& fc = *m_tcfFinancialControl;
    const bool bLong = fc.Side == TOrderSide::bosBuy;
    // Gain and loss are judged against the position's price before this trade changes it. They are
    // worked out for an adding trade too, but have an effect only when bCounted is set.
    bLoss = bLong ? p < fc.dPrice : p > fc.dPrice;
    bGain = bLong ? p > fc.dPrice : p < fc.dPrice;
    if (Trade.Side == fc.Side) {
      const std::int64_t total = fc.nQtd + q;
      // Adding to the position weights the two prices by quantity: 100 at 10 and 100 at 12 give
      // 200 at 11. The test for zero keeps two empty quantities from dividing by zero.
      fc.dPrice = total == 0 ? 0
                             : (static_cast<double>(fc.nQtd) * fc.dPrice + static_cast<double>(q) * p) /
                                   static_cast<double>(total);
      fc.nQtd = total;
    } else if (q == fc.nQtd) {
      m_tcfFinancialControl.reset();
      bCounted = true;
    } else if (q > fc.nQtd) {
      // A larger opposite trade closes the position and opens the rest on its own side: long 100
      // and 150 sold leave 50 short at the sale price, with one closed trade counted.
      fc = {q - fc.nQtd, Trade.Side, p};
      bCounted = true;
    } else {
      // A partial close moves the price of what is left by the realised result.
      fc.dPrice =
          (static_cast<double>(fc.nQtd) * fc.dPrice - static_cast<double>(q) * p) / static_cast<double>(fc.nQtd - q);
      // The quantity drops last because the price above needs the old one. With 300 bought at 10
      // and 100 sold at 12, the 200 left stand at (3000 - 1200) / 200 = 9, so selling them at 9.5
      // ends in a gain, as the whole run did.
      fc.nQtd -= q;
    }
  }
  if (bCounted) {
    // A close at exactly the position's price is neither gain nor loss and ends both runs.
    m_nCurrentConsecutiveLoss = bLoss ? m_nCurrentConsecutiveLoss + 1 : 0;
    m_nCurrentConsecutiveGain = bGain ? m_nCurrentConsecutiveGain + 1 : 0;
    ++m_nTotalNumberTrades;
  }
  if (!bLog || !g_bDetailedAccountLog || !AppendLogRoteamento.Enabled()) return;
  std::string text = fmt::format("TRoteamentoBasicAsset.AddToStatistics{} Price={} Qtd={} Side={}", m_Asset.ToString(),
                                 FloatToStr(p), Trade.nQtd, velmar::ToString(Trade.Side));
  if (const TypeFinancialControl* fc = m_tcfFinancialControl.get()) {
    text +=
        fmt::format(" PosQtd={} PosPrice={} PosSide={}", fc->nQtd, FloatToStr(fc->dPrice), velmar::ToString(fc->Side));
  }
  text += fmt::format(" ConscutiveGain={} ConscutiveLoss={} NumberOfTrades={} Close={}", m_nCurrentConsecutiveGain,
                      m_nCurrentConsecutiveLoss, m_nTotalNumberTrades, BoolToLogText(bCounted));
  AppendLogRoteamento(text);
}

void TAssetDayTotals::RecalcStatistics() {
  // Moving the position out leaves the member null, so the replay starts flat; the old one is kept
  // only to see whether the result differs.
  const std::unique_ptr<TypeFinancialControl> kept = std::move(m_tcfFinancialControl);
  const std::int32_t nGain = m_nCurrentConsecutiveGain;
  const std::int32_t nLoss = m_nCurrentConsecutiveLoss;
  const std::int32_t nTrades = m_nTotalNumberTrades;
  m_nCurrentConsecutiveGain = m_nCurrentConsecutiveLoss = m_nTotalNumberTrades = 0;
  std::int32_t nAdded = 0;
  const bool bCarried = m_nBuyQtdTotal > m_nBuyQtdIntraday || m_nSellQtdTotal > m_nSellQtdIntraday;
  if (bCarried && m_Asset.ResolvePositionType(TPositionType::ptUndefined) == TPositionType::ptConsolidated &&
      !IsReplayExchange(m_Asset.AssetID().nBolsa)) {
    // What was carried from earlier days enters first, as one trade at the price that leaves today's average.
    PositionTradeRec carried;
    carried.strAccID = m_Asset.GetAccountDesc().strAccountID;
    carried.AssetID = m_Asset.AssetID();
    carried.dtDate = DateOf(GetServerDateTime());
    // The buy side is looked at first. If it carries nothing, the test above means the sell side
    // does, so the carried quantity is above zero and the division below is defined.
    const bool bBought = m_nBuyQtdTotal > m_nBuyQtdIntraday;
    const std::int64_t total = bBought ? m_nBuyQtdTotal : m_nSellQtdTotal;
    const std::int64_t today = bBought ? m_nBuyQtdIntraday : m_nSellQtdIntraday;
    const double dTotalAvg = bBought ? m_dBuyAvgPriceTotal : m_dSellAvgPriceTotal;
    const double dTodayAvg = bBought ? m_dBuyAvgPriceIntraday : m_dSellAvgPriceIntraday;
    carried.nQtd = total - today;
    carried.Side = bBought ? TOrderSide::bosBuy : TOrderSide::bosSell;
    // Takes today's value out of the total value: 300 at 11 in total with 100 at 13 today leaves
    // (3300 - 1300) / 200 = 10 for the 200 carried.
    carried.dPrice = (static_cast<double>(total) * dTotalAvg - static_cast<double>(today) * dTodayAvg) /
                     static_cast<double>(carried.nQtd);
    AddToStatistics(carried, true);
    nAdded = 1;
  }
  // From 100 trades on, the replay no longer logs each trade; the carried one is logged regardless
  // of this limit.
  const bool bLogTrades = m_Asset.Trades().TodayTrades().size() < 100;
  for (const auto& trade : m_Asset.Trades().TodayTrades()) AddToStatistics(*trade, bLogTrades);

  const TypeFinancialControl* fc = m_tcfFinancialControl.get();
  // Both flat, or both open with the same quantity, side and price; the first test ensures kept is
  // not null when fc is set.
  const bool bSameFc = (fc == nullptr) == (kept == nullptr) &&
                       (!fc || (fc->nQtd == kept->nQtd && fc->Side == kept->Side && fc->dPrice == kept->dPrice));
  const bool bChanged = nGain != m_nCurrentConsecutiveGain || nLoss != m_nCurrentConsecutiveLoss ||
                        nTrades != m_nTotalNumberTrades || !bSameFc;
  if (!bChanged || g_nLiveOrderCount > 1000 || !AppendLogRotOptional.Enabled()) return;
  std::string text = fmt::format(
      "TRoteamentoBasicAsset.RecalcStatistics: Changes on AddToStatistics{} "
      "ConscutiveGain={} ConscutiveLoss={} NumberOfTrades={} CustodyTradesAdded={}",
      m_Asset.ToString(), m_nCurrentConsecutiveGain, m_nCurrentConsecutiveLoss, m_nTotalNumberTrades, nAdded);
  if (fc) {
    text += fmt::format(" FinancialControlQtd={} FinancialControlSide={} FinancialControlPrice={}", fc->nQtd,
                        velmar::ToString(fc->Side), FloatToStr(fc->dPrice));
  }
  AppendLogRotOptional(text);
}

}  // namespace velmar

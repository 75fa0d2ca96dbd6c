// What a calculation view asks of others: more history from its series, the market calendar of its exchange, and
// the frequency at which its series must update.
#include <fmt/format.h>

#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"
#include "series/volume_profile_data_serie.h"

namespace velmar {

// Decides when a view's series must be asked for more history, and carries the session arithmetic
// and the update frequency of the view. SetCandlesNeeded raises the wanted bar count and runs
// RequestCandlesNeeded, which goes through RequestSerieValues, where the request is either refused
// or handed to the series. RequestCandlesNeeded and EarliestAssetQuoteIsLoaded call PriorAll to
// read the first date and do not move the cursor back, so a caller that needs its position must
// keep it. Times come from the daemon's clock for replay or live assets, or from the local clock
// without a daemon.
TDateTime TCustomCalcPriceSGDB::ServerClock() const {
  const TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->ServerClock(IsReplayAsset()) : Now();
}

bool TCustomCalcPriceSGDB::IsReplayAsset() const { return m_Dados && m_Dados->IsReplay(); }

// History.

bool TCustomCalcPriceSGDB::RequestSerieValues(const TQuoteIdentifier& a_qidBegin, const TQuoteIdentifier& a_qidEnd,
                                              std::string_view Sender, std::int32_t a_nRequestCandles) {
  if (!m_DataSerie || !m_Dados) return false;
  TCustomDataSerie& serie = *m_DataSerie;
  const bool bOnTrades = serie.IsBaseTradeSerie();
  const std::string strSerie = serie.DataSerieID().ToString();
  // A trade series needs a real start, because the start is turned into a session opening below; a
  // null one is only logged.
  if (bOnTrades && a_qidBegin.IsNull()) {
    LogCalcPerformance(fmt::format("TCustomCalcPriceSGDB.RequestSerieValues [CACHED]: {} | Sender={} Start={} End={}",
                                   strSerie, Sender, a_qidBegin.ToString(), a_qidEnd.ToString()));
    return false;
  }
  const TDateTime now = ServerClock();
  const TMarketSession today = m_Dados->GetMarketSession(now);
  const TMarketSession begin = m_Dados->GetMarketSession(a_qidBegin.dtDate);
  TQuoteIdentifier qidStart = a_qidBegin;
  // Trades are asked for from the start of a session. A start at 14:30 goes back to the electronic
  // start of its session, or to dtMarket when the session has no electronic hours.
  if (bOnTrades) qidStart = {begin.HasElectronicHours() ? begin.dtStartElectronic : begin.dtMarket, 0};

  const std::int32_t nSize = serie.GetSize();
  bool bRequest = true;
  if (const auto* profile = dynamic_cast<const TVolumeProfileDataSerie*>(&serie)) {
    // A volume profile is asked only for exactly its own interval, and only while it is still
    // empty.
    bRequest = a_qidBegin.dtDate == profile->StartDate() && a_qidEnd.dtDate == profile->EndDate() && nSize == 0;
  } else if (a_qidBegin.IsNull()) {
    // A null start means so many bars further back, which is refused while the data is
    // inconsistent or once the series holds the maximum count.
    bRequest = ConsistentData() && nSize < GetMaxSerieRequestCount();
  } else if (nSize > 0 && std::floor(serie.GetDate(0)) <= std::floor(qidStart.dtDate)) {
    // The loaded items already reach the day of the start. Whole days are compared, so a first
    // item at 10:05 covers a start at 09:00 of the same day.
    bRequest = false;
  } else if (CompareDateTimeMS(today.GetOpenTime(), begin.GetOpenTime()) <= 0) {
    // A start inside the current session: only a series that has data lacks its beginning.
    bRequest = serie.HasData();
  }
  if (!bRequest) return false;

  TQuoteIdentifier qidEnd = a_qidEnd;
  // An open end becomes the identifier just before the oldest loaded item, so that the request
  // does not overlap what is there.
  if (qidEnd.IsNull() && nSize > 0) qidEnd = serie.GetQuoteID(0).Prior();
  // The end is still open here, so a live trade series gets a new starting point instead of a
  // closed interval.
  if (qidEnd.IsNull() && bOnTrades && !IsReplayAsset()) {
    serie.SetQuoteStart(Sender, qidStart);
  } else {
    serie.RequestSerieValues(qidStart, qidEnd, a_nRequestCandles);
  }
  AppendLogCalc("TCustomCalcPriceSGDB.RequestSerieValues: {} | Sender={} Start={} End={}", strSerie, Sender,
                qidStart.ToString(), qidEnd.ToString());
  return true;
}

void TCustomCalcPriceSGDB::SetCandlesNeeded(std::int32_t a_nValue, std::string_view a_Sender) {
  // The need only grows: after 200, a call with 50 leaves it at 200.
  m_nMinCandlesNeeded = std::max(m_nMinCandlesNeeded, a_nValue);
  AppendLogCalc("TCustomCalcPriceSGDB.SetCandlesNeeded: {} | CandlesNeeded={} Sender={}", GetDataSerieID().ToString(),
                a_nValue, a_Sender);
  RequestCandlesNeeded();
}

// Asks once for the bars that the calculations need, unless the series already reaches the asset's first bar.
void TCustomCalcPriceSGDB::RequestCandlesNeeded() {
  if (!m_DataSerie || !m_Dados || !ConsistentData() || m_bRequestedCandleNeeded || m_nMinCandlesNeeded <= 0) return;
  const std::int32_t nSize = GetSize();
  if (nSize >= m_nMinCandlesNeeded || m_DataSerie->IsBaseTradeSerie()) return;
  PriorAll();
  const TCustomAsset& asset = m_Dados->ParentAsset();
  const TDateTime dtReference = IsDailyOrLongerLevel(m_nLevel) ? asset.FirstDaily() : asset.FirstTrade();
  const TDateTime dtFirst = GetDate();
  const std::string figures = fmt::format("{} {}/{} Date={}/{}", GetDataSerieID().ToString(), m_nMinCandlesNeeded,
                                          nSize, DateTimeToStr(dtReference), DateTimeToStr(dtFirst));
  // The once-only flag stays unset on this path, so a later call checks again.
  if (dtReference > 0 && nSize > 0 && dtFirst <= dtReference) {
    LogCalcPerformance("TCustomCalcPriceSGDB.RequestCandlesNeeded : Serie is complete : " + figures);
    return;
  }
  m_bRequestedCandleNeeded = true;
  // PriorAll has put the cursor on the first bar, so the range ends just before it, and the bar
  // count stands in for the null start.
  RequestSerieValues(TQuoteIdentifier{0, 0}, GetQuoteID().Prior(), "TCustomCalcPriceSGDB", m_nMinCandlesNeeded);
  LogCalcPerformance("TCustomCalcPriceSGDB.RequestCandlesNeeded : Request : " + figures);
}

bool TCustomCalcPriceSGDB::EarliestAssetQuoteIsLoaded() {
  PriorAll();
  const auto* asset = m_Dados ? dynamic_cast<const TCalcAsset*>(&m_Dados->ParentAsset()) : nullptr;
  if (!asset) return false;
  const TDateTime dtFirst = GetDate();
  return IsDailyOrLongerLevel(m_nLevel) ? dtFirst <= asset->FirstDaily() : dtFirst <= asset->FirstTrade();
}

// Frequency: the series decides it from its views while the asset is alive; afterwards the view lets go of it.
void TCustomCalcPriceSGDB::RefreshFrequency() {
  const TCalcDaemon* daemon = g_CalcDaemon;
  if (daemon && m_Dados && daemon->AssetManager().GetAsset(m_AssetID)) {
    if (m_DataSerie) m_DataSerie->RefreshFrequency();
    return;
  }
  // Both pointers go together. The value getters test them and answer neutral values from then on.
  m_DataSerie = nullptr;
  m_Dados = nullptr;
}

// Sessions.

TDateTime TCustomCalcPriceSGDB::DateOfMarket(TDateTime dtDate) {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (!daemon) return dtDate;
  return daemon->AssetManager().AfterManager().DateOfMarket(m_AssetID.nBolsa, m_Ticker, dtDate);
}

TDateTime TCustomCalcPriceSGDB::IncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (!daemon) return dtDate;
  return daemon->AssetManager().AfterManager().IncSessions(m_AssetID.nBolsa, nCount, bAllMarketDays, m_Ticker, dtDate);
}

// The last moment of a day is kept apart from the day, since a day's close asks about the next session.
TDateTime TCustomCalcPriceSGDB::CachedIncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) {
  const bool bDayEnd = MilliSecondOfTheDay(dtDate) == MSecsPerDay - 1;
  const std::string key =
      (bDayEnd ? FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dtDate) : FormatDateTime("yyyy-mm-dd", dtDate)) + "_" +
      std::to_string(nCount);
  if (const auto it = m_dctCachedSessions.find(key); it != m_dctCachedSessions.end()) return it->second;
  const TDateTime result = IncSessions(dtDate, nCount, bAllMarketDays);
  m_dctCachedSessions.emplace(key, result);
  return result;
}

}  // namespace velmar

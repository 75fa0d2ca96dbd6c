/*
 * Sorts trades into periods and, inside each period, into evenly spaced price levels that carry
 * quantity, volume and counts per aggressor side. LoadParams settles the date range and decides
 * whether a volume series, a trade series or both feed the profile, and on its first run it has
 * CreateSeries build and request them. The remaining methods are the steps for one trade: filter
 * it, find the bounds of its period, find or create its price level, and add it or take it back.
 * They rely on the price increment and the number of digits set by ComputeIncrement, which define
 * the grid of levels.
 */
#include "indicators/flow/volume_profile_calc.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "assets/custom_asset.h"
#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/number_utils.h"
#include "core/translator.h"
#include "indicators/flow/flow_trades.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/market_session.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {

const std::string& VolumeProfileIndexSectorText() { return Translate("VolumeAtPriceDataU", "Index", false); }

namespace {

// Limits how far a price may lie from the known levels before FindVolumePrice refuses it. Since
// every level in between is created, one stray price could otherwise add a huge number of them.
// With a step of 0.01 the limit is 150 in price.
constexpr std::int32_t c_nFarSteps = 15'000;

// "Days" is held to what the server keeps of trades for the ticker.
std::int32_t ClampDays(std::int32_t nDays, const std::string& ticker) {
  const auto starts = [&](std::string_view prefix) { return ticker.starts_with(prefix); };
  std::int32_t nMax = 360;
  if (starts("WIN") || starts("BTC/USDT")) {
    nMax = 8;
  } else if (starts("WDO")) {
    nMax = 30;
  } else if (starts("DOL") || starts("IND")) {
    nMax = 180;
  }
  return std::min(nDays, nMax);
}

// RLP trades count as crosses here, so switching crosses off hides both kinds.
bool IsCrossType(TTradeType type) { return IsOneOf(type, TTradeType::ttCrossTrade, TTradeType::ttRLP); }

}  // namespace

TVolumeProfileCalc::TVolumeProfileCalc(std::int32_t a_nID, TCustomCalcSGDB* a_pdbData, ParamArray a_lstParams)
    // It computes when its own series say so, not when the chart's bars arrive.
    : TCalcIndicatorData(a_nID, IndicatorType::itVolumeProfile, a_pdbData, std::move(a_lstParams), 0, 0, true) {
  // m_Asset stays null when the base is no price series or its parent is of another class, which
  // is why the methods below test it before use.
  if (auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData); price && price->Data()) {
    m_Asset = dynamic_cast<TCalcAsset*>(&price->Data()->ParentAsset());
    m_dContractMult = price->ContractMult();
  }
  ComputeIncrement(false);
  // A zero increment would leave the levels without a grid, so 0.01 stands in for it and the case
  // is logged.
  if (m_sMinIncrement == 0) {
    m_sMinIncrement = 0.01;
    AppendLogError("TVolumeProfileCalc.Create Increment=0 Asset={}", AssetText());
  }
}

TVolumeProfileCalc::~TVolumeProfileCalc() {
  // Each series holds this object as a listener, so it is detached before the series is destroyed.
  if (m_pdbTrade) m_pdbTrade->RemoveNotifiable(this, true);
  if (m_pdbVolume) m_pdbVolume->RemoveNotifiable(this, true);
  m_pdbTrade.reset();
  m_pdbVolume.reset();
  // The base series is already given back by now: the interval listener is taken off the data it joined.
  if (m_IntervalData) std::exchange(m_IntervalData, nullptr)->RemoveNotifiable(this);
}

std::string TVolumeProfileCalc::AssetText() const { return m_Asset ? m_Asset->AssetID().ToString() : std::string(); }

// Gives the levels of the newest period, or null when there is none. The pointer goes stale as
// soon as the list of periods changes.
const std::vector<VolumePriceRec>* TVolumeProfileCalc::LstVolume() const {
  return m_lstVolume.empty() ? nullptr : &m_lstVolume.back().lstPrices;
}

// Offsets count back from the newest period: with 5 periods, offset 0 is index 4 and offset 1 is
// index 3. Outside the list the result is null.
const VolumeProfileRec* TVolumeProfileCalc::GetVolume(std::int32_t nOffset) const {
  const auto nCount = static_cast<std::int32_t>(m_lstVolume.size());
  if (nOffset < 0 || nOffset >= nCount) return nullptr;
  return &m_lstVolume[static_cast<std::size_t>(nCount - 1 - nOffset)];
}

// Without a daemon the local clock is used.
TDateTime TVolumeProfileCalc::ServerClock() const {
  const TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->ServerClock(false) : Now();
}

TMarketSession TVolumeProfileCalc::SessionAt(TDateTime dtDate) const {
  TMarketSession session;
  if (m_Asset) m_Asset->AfterDateManager().GetSession(m_Asset->Bolsa(), session, m_Asset->Ticker(), dtDate);
  return session;
}

bool TVolumeProfileCalc::IsIndexLike() const {
  if (!m_Asset) return false;
  const std::string& sector = VolumeProfileIndexSectorText();
  // The test for an empty text matters: without it, an asset with no sector would match an empty
  // translation and be treated as an index.
  return m_Asset->IsIndex() || (!sector.empty() && m_Asset->Setor() == sector) || m_Asset->Ticker() == "IBOV" ||
         m_Asset->Ticker() == "DJI";
}

// Creation reads them as they are; a full calculation rounds them.
void TVolumeProfileCalc::ComputeIncrement(bool bFull) {
  if (!m_Asset) return;
  const double dBookInc = m_Asset->PriceBookIncrement();
  if (!IsIndexLike()) {
    m_nFloatDigits = m_Asset->DisplayDigits();
    m_sMinIncrement = bFull ? RoundTo(dBookInc, -m_nFloatDigits) : dBookInc;
    // For crypto futures the step is capped at two decimal places above the finest digit. With 4
    // digits the cap is 0.01, so a book increment of 0.05 becomes 0.01, while 0.005 stays as it
    // is.
    const double dCriptoStep = IntPower(10, 2 - m_nFloatDigits);
    if (m_Asset->IsCriptoFuture() && dBookInc > dCriptoStep) m_sMinIncrement = RoundTo(dCriptoStep, -m_nFloatDigits);
  } else {
    m_nFloatDigits = 0;
    // Index levels are whole points: an increment of 0.05 becomes 1 and one of 5 stays 5. A full
    // calculation also rounds fractions above 1.
    m_sMinIncrement = dBookInc <= 1 ? 1 : dBookInc;
    if (bFull) m_sMinIncrement = std::rint(m_sMinIncrement);
  }
}

void TVolumeProfileCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Takes only the low byte of the stored value, so higher bits cannot spill into the enums and
  // small counters read with it.
  const auto byte = [](const ParamRec& p) { return static_cast<std::uint8_t>(p.Value & 0xFF); };
  for (const ParamRec& p : Params()) {
    const std::string& n = p.Name;
    if (n == "Interval") {
      m_Interval = byte(p);
    } else if (n == "Offset") {
      m_nOffset = byte(p);
    } else if (n == "VolumeType") {
      m_VolumeType = static_cast<TVolumeType>(byte(p));
    } else if (n == "ShowCross") {
      m_bShowCross = p.AsBoolean();
    } else if (n == "ShowComposite") {
      m_bShowComposite = p.AsBoolean();
    } else if (n == "ShowAuction") {
      m_bShowAuction = p.AsBoolean();
    } else if (n == "StartDate") {
      m_dtStartDate = p.AsDouble();
    } else if (n == "EndDate") {
      m_dtEndDate = p.AsDouble();
    } else if (n == "MinutesInterval") {
      m_nMinutesInterval = p.AsInteger();
    } else if (n == "ShowStandard") {
      m_bShowStandard = p.AsBoolean();
    } else if (n == "AgentFilter") {
      m_nAgentFilter = p.AsInteger();
    } else if (n == "TradeType") {
      m_nTradeType = p.AsInteger();
    } else if (n == "Accumulate") {
      m_bAccumulate = p.AsBoolean();
    } else if (n == "Days") {
      // The limit depends on the ticker. Without an asset the ticker is empty and the general
      // limit of 360 applies.
      m_nDays = ClampDays(p.AsInteger(), m_Asset ? m_Asset->Ticker() : std::string());
    } else if (n == "MonitoredAgents") {
      const auto codes = p.List();
      m_lstMonitoredAgents.assign(codes.begin(), codes.end());
      m_dctMonitoredAgents = {codes.begin(), codes.end()};
    } else if (n == "ReturnType") {
      m_artReturnValue = static_cast<TAgentReturnType>(byte(p));
    } else if (n == "PeriodType") {
      m_ptPeriodType = static_cast<TTradesPeriodType>(byte(p));
    } else if (n == "VolumeAtPrice") {
      m_bVolumeAtPrice = p.AsBoolean();
    }
  }

  const TDateTime dtClock = ServerClock();
  // Must be read before the branch below fills in a default start date, which would otherwise look
  // like one chosen by the user.
  m_bCustomInterval = m_dtStartDate != 0;
  // An end date counts only together with a start date.
  m_bNoLastDate = !(m_dtEndDate != 0 && m_dtStartDate != 0);
  if (m_dtStartDate != 0) {
    const bool bWholeMinutes = SecondOf(m_dtStartDate) == 0 && MilliSecondOf(m_dtStartDate) == 0 &&
                               SecondOf(m_dtEndDate) == 0 && MilliSecondOf(m_dtEndDate) == 0;
    // The volume series is used only without an agent filter or a minutes interval, and when the
    // range began more than a minute ago. Bounds with seconds or milliseconds rule it out if the
    // range starts today: at 15:00, a start of 10:00:00 today qualifies and 10:00:30 does not,
    // while 10:00:30 yesterday does.
    const bool bUse = m_nAgentFilter == -1 && CompareDateTimeMS(IncSecond(m_dtStartDate, 60), dtClock) < 0 &&
                      m_nMinutesInterval <= 0 && !(!bWholeMinutes && m_dtStartDate >= DateOf(dtClock));
    UseVolumeSerie(bUse);
  } else if (m_pdbData) {
    TDateTime dtDay = DateOf(dtClock);
    // Without a valid asset, the date of the last bar takes the place of the clock's day. Reading
    // it leaves the base cursor at the end.
    if (m_pdbData->GetSize() > 0 && !(m_Asset && m_Asset->IsValid())) {
      m_pdbData->NextAll();
      dtDay = DateOf(m_pdbData->GetDate());
    }
    if (m_Asset) {
      const TDateTime dtTrades = m_Asset->AfterDateManager().GetStartDateForTrades(m_Asset->AssetID(), dtDay, 1.0);
      // The current day is one of the days counted: Days = 1 moves back 0 working days and Days =
      // 5 moves back 4.
      const TDateTime dtDays =
          m_Asset->AfterDateManager().IncWorkingDays(m_Asset->Bolsa(), 1 - m_nDays, m_Asset->Ticker(), dtDay);
      // The later date wins, so the day count cannot reach back beyond the start date given for
      // trades.
      m_dtStartDate = std::max(dtTrades, dtDays);
    }
  }
  if (m_bVolumeAtPrice && m_ptPeriodType == TTradesPeriodType::ptToday && m_Asset) {
    const TMarketSession today = m_Asset->GetMarketSession(DateOf(dtClock), false);
    m_dtNextSession = m_Asset->AfterDateManager().GetNextSession(today).GetOpenTime();
    // A start at or after the next session's opening contradicts a profile of today, so the next
    // session is cleared to 0 and the case is logged.
    if (m_dtStartDate >= m_dtNextSession) {
      AppendLogError("TVolumeProfileCalc.LoadParams  | wrong session | {} {}", DateTimeToStr(m_dtNextSession),
                     DateTimeToStr(m_dtStartDate));
      m_dtNextSession = 0;
    }
  }
  // The trade series can be left out only when the volume series is in use and the range has
  // already ended. With an end of yesterday the volume series is enough; with no end, or one still
  // to come, both are used.
  m_bMustUseTradeSerie = !m_bMustUseVolumeSerie || m_dtEndDate == 0 || CompareDateTimeMS(m_dtEndDate, dtClock) >= 0;
  AppendLogPerformance(fmt::format("TVolumeProfileCalc.LoadParams AssetID={} StartDate={} EndDate={} UseVolumeSerie={} "
                                   "Increment={} PeriodType={} NextSession={}",
                                   AssetText(), DateTimeToStr(m_dtStartDate), DateTimeToStr(m_dtEndDate),
                                   BoolToLogText(m_bMustUseVolumeSerie), m_sMinIncrement,
                                   static_cast<int>(m_ptPeriodType), DateTimeToStr(m_dtNextSession)),
                       PerformanceLogType::pltCalc, 0);
  // The series are created on the first load only; later loads just refresh the settings and
  // switch the volume series on or off.
  if (!m_bCreated) {
    m_bCreated = true;
    CreateSeries();
  }
}

// Returns null unless the base is a price series with data. The new series already has this object
// as a listener, so whoever drops it must first call RemoveNotifiable, as UseVolumeSerie and the
// destructor do.
std::unique_ptr<TCustomCalcPriceSGDB> TVolumeProfileCalc::NewVolumeSerie(std::int32_t nFactor) {
  auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  if (!price || !price->Data()) return nullptr;
  auto serie =
      std::make_unique<TCustomCalcPriceSGDB>(*price->Data(), false, TFrequencySerieUpdate::fsuUnknown, m_dtEndDate,
                                             m_dtStartDate, price->AssetIndexer(), nFactor, 1, TSerieLevel::lvVolume);
  serie->AddNotifiable(this, 0);
  return serie;
}

void TVolumeProfileCalc::UseVolumeSerie(bool bUse) {
  if (!bUse) {
    m_bMustUseVolumeSerie = false;
    if (m_pdbVolume) m_pdbVolume->RemoveNotifiable(this, true);
    m_pdbVolume.reset();
    return;
  }
  m_bMustUseVolumeSerie = true;
  // Nothing has been received yet for the choice just made, even if the series object is kept from
  // before.
  m_bVolumeSerieRcv = false;
  std::int32_t nFactor = 1;
  const TCalcDaemon* daemon = g_CalcDaemon;
  // The adjustment factor stays 1 when the daemon, its adjustment manager or the asset is absent.
  if (daemon && daemon->AdjustManager() && m_Asset) {
    nFactor = daemon->AdjustManager()->GetAdjustFactor({m_Asset->AssetID(), TSerieLevel::lvVolume, 1});
  }
  if (!m_pdbVolume) m_pdbVolume = NewVolumeSerie(nFactor);
}

// The rest of creation, once the parameters are known.
void TVolumeProfileCalc::CreateSeries() {
  auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  if (!price || !price->Data()) return;
  if (m_bMustUseTradeSerie) {
    AppendLogVelmar("TVolumeProfileCalc.Create MustUseTradeSerie=True. MustUseVolumeSerie={} Asset={}",
                    BoolToLogText(m_bMustUseVolumeSerie), AssetText());
    m_pdbTrade = std::make_unique<TCustomCalcPriceSGDB>(*price->Data(), false, TFrequencySerieUpdate::fsuUnknown,
                                                        price->AssetIndexer(), 1, 1, TSerieLevel::lvTrade);
    // The series may come back at another level than the one asked for. It is then not listened
    // to, as its items would not be single trades.
    if (m_pdbTrade->GetDataSerieID().Level != TSerieLevel::lvTrade) {
      AppendLogError("TVolumeProfileCalc.Create could not create TradeSerie, maybe Delayed: {}", AssetText());
    } else {
      m_pdbTrade->AddNotifiable(this, 0);
    }
    // When the volume series covers the past, or a minutes interval is set, trades are needed only
    // from the start of today; otherwise they are requested from the start date.
    const TDateTime dtRequest = m_nMinutesInterval > 0 || m_bMustUseVolumeSerie ? DateOf(ServerClock()) : m_dtStartDate;
    auto* self = static_cast<TCustomCalcSGDB*>(this);
    if (m_bCustomInterval || m_Interval == 2 || m_Interval == 3 || !m_pdbTrade->Data()) {
      // A false result means that no answer will follow, so the calculation is started here by
      // hand. Without this the profile would wait for a notification that never comes.
      if (!m_pdbTrade->RequestSerieValues({dtRequest, 0}, {0, 0}, "TVolumeProfileCalc", 0)) {
        OnNewData(self, 0, TDataChangeAction::caFull, 0);
      }
    } else if (m_Interval <= 1) {
      // Intervals 0 and 1 without a custom range make no request of their own and compute at once
      // from what the series holds.
      OnNewData(self, 0, TDataChangeAction::caFull, 0);
    }
  }
  if (m_nMinutesInterval > 0) {
    // The pointer is kept apart from the base series because the destructor needs it to remove
    // this listener.
    m_IntervalData = price->Data();
    m_IntervalData->AddNotifiable(this, 0);
  }
  if (m_bMustUseVolumeSerie && m_pdbVolume) {
    if (!m_pdbVolume->RequestSerieValues({m_dtStartDate, 0}, {m_dtEndDate, 0}, "TVolumeProfileCalc", 0)) {
      AppendLogVelmar("TVolumeProfileCalc.Create VolumeSerie cache hit, OnNewData imediato. VolumeSize={} Asset={}",
                      m_pdbVolume->GetSize(), AssetText());
      OnNewData(m_pdbVolume.get(), 0, TDataChangeAction::caFull, 0);
    }
  }
}

// Tells whether this calculator already answers a request: same base level, offset, factor,
// indicator type and asset indexer, and the same parameters.
bool TVolumeProfileCalc::Equals(TSerieLevel a_Level, std::int32_t a_nOffset, std::int32_t a_nFactor,
                                IndicatorType a_itType, const ParamArray& a_lstParams,
                                const TAssetIndexer* a_AssetIndexer) {
  if (!IsPriceSerie(m_pdbData) || a_itType != IndType()) return false;
  if (m_pdbData->GetLevel() != a_Level || m_pdbData->GetOffset() != a_nOffset || m_pdbData->GetFactor() != a_nFactor) {
    return false;
  }
  // Indexers match if they are the same object, both null, or both present with equal contents.
  if (AssetIndexerOf(m_pdbData) != a_AssetIndexer &&
      !(AssetIndexerOf(m_pdbData) && a_AssetIndexer && *AssetIndexerOf(m_pdbData) == *a_AssetIndexer)) {
    return false;
  }
  if (Params().size() != a_lstParams.size()) return false;
  // Parameters are matched by name, so their order does not matter: Days=5, Offset=1 equals
  // Offset=1, Days=5. The agent list is compared by its contents, since its plain value does not
  // stand for the list.
  return std::ranges::all_of(Params(), [&](const ParamRec& p) {
    return std::ranges::any_of(a_lstParams, [&](const ParamRec& q) {
      if (q.Name != p.Name) return false;
      return p.Name == "MonitoredAgents" ? p.SameList(q) : p.Value == q.Value;
    });
  });
}

// The filter.

bool TVolumeProfileCalc::AcceptTrade(const IntraSignal& Trade) const {
  if (m_nAgentFilter != -1) {
    const bool bAll = m_nAgentFilter == -2;
    bool bPass = false;
    switch (m_nTradeType) {
      case -1: bPass = Trade.nSellAgent == m_nAgentFilter || (bAll && IsMonitored(Trade.nSellAgent)); break;
      case 0:
        bPass = Trade.nBuyAgent == m_nAgentFilter || Trade.nSellAgent == m_nAgentFilter ||
                (bAll && (IsMonitored(Trade.nBuyAgent) || IsMonitored(Trade.nSellAgent)));
        break;
      case 1: bPass = Trade.nBuyAgent == m_nAgentFilter || (bAll && IsMonitored(Trade.nBuyAgent)); break;
      default: bPass = false;
    }
    if (!bPass) return false;
  }
  const TTradeType type = Trade.TradeType;
  // With standard trades switched off, only crosses, auctions and RLP pass this test; the next two
  // can still refuse them.
  if (!m_bShowStandard && !IsOneOf(type, TTradeType::ttCrossTrade, TTradeType::ttAuction, TTradeType::ttRLP)) {
    return false;
  }
  if (!m_bShowCross && IsCrossType(type)) return false;
  if (!m_bShowAuction && type == TTradeType::ttAuction) return false;
  if (Trade.dtDate < m_dtStartDate) return false;
  // A price that is no number is refused with the infinite ones.
  if (!std::isfinite(Trade.dPrice)) return false;
  return !IsOffExchangeTradeType(type);
}

// Periods.

bool TVolumeProfileCalc::GetAssetCandleTimes(TDateTime dtCursor, TDateTime& dtStart, TDateTime& dtEnd) const {
  if (!m_Asset) return dtCursor != 0;
  try {
    const TMarketSession session = SessionAt(dtCursor);
    // A missing end, or one outside the session of the trade, restarts the count at that session's
    // opening, so periods do not drift from one session to the next.
    if (dtEnd == 0 || !session.IsInSession(dtEnd)) dtEnd = session.GetOpenTime();
    // The end moves on until the period holds the trade, or stops moving.
    while (dtEnd <= dtCursor) {
      const TDateTime dtBefore = dtEnd;
      dtStart = dtEnd;
      switch (m_Interval) {
        case 0:
          if (m_dtEndDate == 0) {
            dtEnd = m_Asset->AfterDateManager().GetNextSession(SessionAt(ServerClock())).GetOpenTime();
          } else {
            dtEnd = m_dtEndDate;
          }
          break;
        case 1: dtEnd = IncMinute(dtEnd, m_nOffset); break;
        case 2: {
          auto& sessions = m_Asset->AfterDateManager();
          dtEnd = SessionAt(sessions.IncSessions(m_Asset->Bolsa(), m_nOffset, false, m_Asset->Ticker(), dtStart))
                      .GetOpenTime();
          // Counting sessions from the opening can give the same session again when it has
          // electronic hours, as it may open on the day before its market date. The count is then
          // repeated from the market date.
          if (dtEnd <= dtStart) {
            const TMarketSession next = SessionAt(dtEnd);
            if (next.HasElectronicHours()) {
              dtEnd = SessionAt(sessions.IncSessions(m_Asset->Bolsa(), m_nOffset, false, m_Asset->Ticker(),
                                                     DateOf(next.dtMarket)))
                          .GetOpenTime();
            }
          }
          // The last resort is one calendar day, since dates count in days; the end must move for
          // the loop to go on.
          if (dtEnd <= dtStart) dtEnd = dtStart + 1;
          break;
        }
        case 3: {
          // To the next Saturday at the same time; from a Saturday, a week on.
          static constexpr int c_arDays[] = {6, 5, 4, 3, 2, 1, 7};  // Sunday first
          // A Wednesday is day 4, which picks the entry 3 and leads to Saturday.
          dtEnd += c_arDays[DayOfWeek(dtEnd) - 1];
          break;
        }
        default: break;
      }
      // An end that did not move would never pass the trade. This happens with an offset of 0
      // minutes, an end date already reached or an unknown interval, and the loop must stop there.
      if (dtEnd == dtBefore) break;
    }
  } catch (const std::exception&) {
    // The failure is only logged. The bounds keep whatever they had reached, and the result still
    // depends on dtCursor alone.
    TExceptionObject::SilentException(this, fmt::format("TVolumeProfileCalc.GetAssetCandleTimes - Ticker:{} Bolsa:{}",
                                                        m_Asset->Ticker(), static_cast<int>(m_Asset->Bolsa())));
  }
  return dtCursor != 0;
}

VolumeProfileRec TVolumeProfileCalc::InitPeriod(TDateTime dtDate) const {
  VolumeProfileRec period;
  period.dtDate = dtDate;
  period.dtFirstTrade = m_dtStartDate;
  // When trades alone feed the profile, the period begins at the date under the trade cursor
  // rather than at the start date. FindPeriodByDate uses this value as the lower bound.
  if (m_pdbTrade && !m_bMustUseVolumeSerie && m_pdbTrade->GetSize() > 0) period.dtFirstTrade = m_pdbTrade->GetDate();
  return period;
}

// Every level price goes through this, so that repeated additions of the step do not pile up
// floating-point error.
double TVolumeProfileCalc::RoundLevelPrice(double dPrice) const { return RoundTo(dPrice, -m_nFloatDigits); }

// Returns the index of the price's level and creates levels as needed, or -1 if the price is too
// far away. Levels are ascending, evenly spaced and without gaps, which lets the index be computed
// by division instead of searched. Any change to this must keep those three properties.
std::int32_t TVolumeProfileCalc::FindVolumePrice(VolumeProfileRec& Period, double dPrice) const {
  if (m_sMinIncrement != 0) {
    const double q = dPrice / m_sMinIncrement;
    // Crypto prices are cut down to the grid, others go to the nearest step: 10.09 with an
    // increment of 0.05 becomes 10.05 for crypto and 10.10 otherwise.
    dPrice = (m_Asset && m_Asset->IsCripto() ? std::trunc(q) : std::rint(q)) * m_sMinIncrement;
  }
  dPrice = RoundLevelPrice(dPrice);
  auto& levels = Period.lstPrices;
  const auto newLevel = [](double dAt) {
    VolumePriceRec level;
    level.curPrice = dAt;
    level.nRank = -1;
    return level;
  };
  if (levels.empty()) {
    levels.push_back(newLevel(dPrice));
    return 0;
  }
  // Once two levels exist, their distance sets the step, so a later change of the increment cannot
  // mix two spacings in one period.
  double dStep = levels.size() >= 2 ? RoundLevelPrice(levels[1].curPrice - levels[0].curPrice) : 0;
  if (levels.size() < 2 || dStep <= 0) {
    dStep = m_sMinIncrement;
    if (m_Asset && !m_Asset->HasNewInfoData() && dStep <= 0.001) dStep = 0.001;
  }
  if (dStep == 0) dStep = 1;
  const double dPos = std::rint((dPrice - levels[0].curPrice) / dStep);
  const auto nCount = static_cast<double>(levels.size());
  // Written as a negation so that a position that is not a number is refused as well.
  if (!(dPos >= -c_nFarSteps && dPos <= nCount + c_nFarSteps)) {
    if (!IsIndexLike() && !IsOneOf(m_artReturnValue, TAgentReturnType::artHighestVolumePrice,
                                   TAgentReturnType::artHighestVolume, TAgentReturnType::artVolumeAtPrice)) {
      TExceptionObject::SilentException(
          this,
          fmt::format("TVolumeProfileCalc.FindVolumePrice  {} Interval:{} Offset:{} dMin:{} nPos:{} Price:{} Inc:{}",
                      AssetText(), m_pdbData ? LevelToStr(m_pdbData->GetLevel()) : std::string(), OffSet(),
                      levels[0].curPrice, dPos, dPrice, dStep),
          TExceptionType::etInfo);
    }
    return -1;
  }
  const auto nPos = static_cast<std::int64_t>(dPos);
  // Levels are added below down to the price, which becomes index 0: with a first level of 10.00
  // and a step of 0.05, 9.90 inserts 9.90 and 9.95. All existing indexes shift, so one kept from
  // an earlier call is no longer valid.
  if (nPos < 0) {
    std::vector<VolumePriceRec> below;
    for (double dAt = levels[0].curPrice; dAt > dPrice;) {
      dAt = RoundLevelPrice(dAt - dStep);
      below.push_back(newLevel(dAt));
    }
    std::reverse(below.begin(), below.end());
    levels.insert(levels.begin(), below.begin(), below.end());
    return 0;
  }
  if (nPos < static_cast<std::int64_t>(levels.size())) return static_cast<std::int32_t>(nPos);
  while (levels.back().curPrice < dPrice) levels.push_back(newLevel(RoundLevelPrice(levels.back().curPrice + dStep)));
  return static_cast<std::int32_t>(levels.size()) - 1;
}

void TVolumeProfileCalc::UpdateAgentTotals(VolumeProfileRec& Period) const {
  Period.dAgentBalance = Period.dAgentBuyVol - Period.dAgentSellVol;
  Period.dAgentVolume = Period.dAgentBuyVol + Period.dAgentSellVol;
  const std::int64_t nQtd = SafeAdd(Period.nAgentBuyQtd, Period.nAgentSellQtd);
  // With no quantity the average is left alone, which avoids a division by zero. Bought 1,000 for
  // 100 units and sold 400 for 40, the balance is 600, the volume 1,400 and the average 10.
  if (nQtd != 0) Period.dAgentAvgPrice = Period.dAgentVolume / static_cast<double>(nQtd);
}

// Adds one trade to its period and its level; both must be the ones found for that trade. A trade
// that is neither buyer nor seller counts only in the totals, so the buy and sell counts of a
// level can add up to less than its trade count.
void TVolumeProfileCalc::AddTradeToLevel(VolumeProfileRec& Period, VolumePriceRec& Level,
                                         const IntraSignal& Trade) const {
  const double dVol = m_Asset ? m_Asset->NormalizeVolume(Trade.sVol) : Trade.sVol;
  Period.nTrades += 1;
  Period.nQuantidade = SafeAdd(Period.nQuantidade, Trade.nQtd);
  Period.sVolume += dVol;
  Level.nQtd = SafeAdd(Level.nQtd, Trade.nQtd);
  Level.sVol += dVol;
  Level.nTrades += 1;
  // Agent totals are kept only for one specific agent, not for the monitored group (-2) or without
  // a filter (-1).
  if (m_nAgentFilter >= 0) {
    if (m_nAgentFilter == Trade.nBuyAgent) {
      Period.dAgentBuyVol += dVol;
      Period.nAgentBuyQtd = SafeAdd(Period.nAgentBuyQtd, Trade.nQtd);
    }
    // A separate test rather than an else: an agent on both sides of a trade adds to both its buys
    // and its sells.
    if (m_nAgentFilter == Trade.nSellAgent) {
      Period.dAgentSellVol += dVol;
      Period.nAgentSellQtd = SafeAdd(Period.nAgentSellQtd, Trade.nQtd);
    }
    UpdateAgentTotals(Period);
  }
  if (Trade.TradeType == TTradeType::ttBuyer) {
    Level.nBuyTrades += 1;
    Level.sBuyVol += dVol;
    Level.nAgrBuy = SafeAdd(Level.nAgrBuy, Trade.nQtd);
  } else if (Trade.TradeType == TTradeType::ttSeller) {
    Level.nSellTrades += 1;
    Level.sSellVol += dVol;
    Level.nAgrSell = SafeAdd(Level.nAgrSell, Trade.nQtd);
  }
}

// Undoes AddTradeToLevel field by field, so a field added there needs its counterpart here. The
// volume must be normalized in the same way, or the sums would not cancel out.
void TVolumeProfileCalc::RemoveTradeFromLevel(VolumeProfileRec& Period, VolumePriceRec& Level,
                                              const IntraSignal& Trade) const {
  const double dVol = m_Asset ? m_Asset->NormalizeVolume(Trade.sVol) : Trade.sVol;
  // Results stop at zero, so taking 8 from 5 gives 0 and rounding remains in the volumes cannot
  // turn them negative.
  const auto less = [](auto value, auto amount) { return std::max<decltype(value)>(value - amount, 0); };
  Period.nTrades = less(Period.nTrades, 1);
  Period.nQuantidade = less(Period.nQuantidade, Trade.nQtd);
  Period.sVolume = less(Period.sVolume, dVol);
  Level.nQtd = less(Level.nQtd, Trade.nQtd);
  Level.sVol = less(Level.sVol, dVol);
  Level.nTrades = less(Level.nTrades, 1);
  if (m_nAgentFilter >= 0) {
    if (m_nAgentFilter == Trade.nBuyAgent) {
      Period.dAgentBuyVol = less(Period.dAgentBuyVol, dVol);
      Period.nAgentBuyQtd = less(Period.nAgentBuyQtd, Trade.nQtd);
    }
    if (m_nAgentFilter == Trade.nSellAgent) {
      Period.dAgentSellVol = less(Period.dAgentSellVol, dVol);
      Period.nAgentSellQtd = less(Period.nAgentSellQtd, Trade.nQtd);
    }
    UpdateAgentTotals(Period);
  }
  if (Trade.TradeType == TTradeType::ttBuyer) {
    Level.nBuyTrades = Level.nBuyTrades > 0 ? Level.nBuyTrades - 1 : 0;
    Level.sBuyVol = less(Level.sBuyVol, dVol);
    Level.nAgrBuy = less(Level.nAgrBuy, Trade.nQtd);
  } else if (Trade.TradeType == TTradeType::ttSeller) {
    Level.nSellTrades = Level.nSellTrades > 0 ? Level.nSellTrades - 1 : 0;
    Level.sSellVol = less(Level.sSellVol, dVol);
    Level.nAgrSell = less(Level.nAgrSell, Trade.nQtd);
  }
}

// Searches from the newest period back, so recent dates are found quickly and the newest one wins
// where two periods touch. Both ends are included, compared to the millisecond. If nothing
// matches, the result is null and nIndex is -1. The pointer is valid only until the list of
// periods changes.
VolumeProfileRec* TVolumeProfileCalc::FindPeriodByDate(TDateTime dtDate, std::int32_t& nIndex) {
  for (auto i = static_cast<std::int32_t>(m_lstVolume.size()) - 1; i >= 0; --i) {
    VolumeProfileRec& period = m_lstVolume[static_cast<std::size_t>(i)];
    if (CompareDateTimeMS(period.dtFirstTrade, dtDate) <= 0 && CompareDateTimeMS(dtDate, period.dtLastTrade) <= 0) {
      nIndex = i;
      return &period;
    }
  }
  nIndex = -1;
  return nullptr;
}

}  // namespace velmar

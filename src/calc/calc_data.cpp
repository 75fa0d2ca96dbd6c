/*
 * Owns the data series of one asset: it creates them on demand, feeds them quotes, hands them to
 * the main side and frees them after a delay. Views enter through Registrate and leave through
 * Unreg, while RequestQuoteSerie and UnRequestQuoteSerie serve the main side; both ways search
 * m_lstDataSeries before creating anything. The daily and trade members are bare pointers into
 * that list. CreateDataSeries must run before the daily getters have data, since it makes the base
 * daily series. After a disconnection m_bReSubscribe stays set until StartDataRequest has
 * subscribed everything again.
 */
#include "calc/calc_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>

#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/build_profile.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/base_data_loader.h"
#include "loaders/calc_data_loader.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/time_zone_manager.h"
#include "model/ports/market_data_feed.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "series/activity_data_serie.h"
#include "series/book_map_data_serie.h"
#include "series/calc_adjust_asset.h"
#include "series/kagi_data_serie.h"
#include "series/minute_data_serie.h"
#include "series/period_data_serie.h"
#include "series/price_action_data_serie.h"
#include "series/renko_data_serie.h"
#include "series/serie_rules.h"
#include "series/trade_data_serie.h"
#include "series/variation_data_serie.h"
#include "series/volume_profile_data_serie.h"

namespace velmar {

namespace {

// This is a count and not a flag, so that lifts can overlap: with two TCalcDataRefusalLifted
// objects alive, the end of one leaves 1 and creation stays permitted. It is shared by the whole
// process, so a lift on one thread holds for the others too.
std::atomic<int> g_nRefusalLifted = 0;

// A series unused this long is freed, so that a returning user still finds it.
constexpr std::int64_t c_nReleaseDelayMs = 60'000;
// StartDataRequest, ClientConnection and ClientDisconnection compare their ServiceType with this
// value to pick either the replay series or the live ones.
constexpr std::int32_t c_nReplayService = 13;
constexpr int c_nGoBackAction = 9;

// Factor is passed before Offset here, while the price action, volume and book map series take
// Offset first. Both are integers, so a swapped pair would compile without a warning.
template <class TSerie>
std::unique_ptr<TCustomDataSerie> Make(TCalcData& data, TFrequencySerieUpdate fsu, const TDataSerieIdentifier& id,
                                       TCustomDataSerie* base = nullptr) {
  return TCustomDataSerie::Create<TSerie>(data, fsu, id.Factor, id.Offset, base);
}

}  // namespace

bool CalcDataRefused() { return ZaDideverOZO() && g_nRefusalLifted.load() == 0; }
TCalcDataRefusalLifted::TCalcDataRefusalLifted() { ++g_nRefusalLifted; }
TCalcDataRefusalLifted::~TCalcDataRefusalLifted() { --g_nRefusalLifted; }

// Brings an id into the range its level permits, so that requests which differ only beyond the
// limits find the same series. The offset is clamped first because the daily rule below tests the
// clamped value: a daily id with Offset 1 and Factor 5 becomes Factor 1.
TDataSerieIdentifier TCalcData::Normalize(TDataSerieIdentifier id) {
  std::int32_t nMin = 0;
  std::int32_t nMax = 0;
  GetSerieOffsetLimits(static_cast<std::uint8_t>(id.Level), nMin, nMax);
  // If the limits ever crossed, this form would give nMax, where std::clamp would be undefined.
  id.Offset = std::min(std::max(id.Offset, nMin), nMax);
  if (id.Level == TSerieLevel::lvDay && id.Offset == 1) id.Factor = 1;
  GetSerieFactorLimits(static_cast<std::uint8_t>(id.Level), nMin, nMax);
  id.Factor = std::min(std::max(id.Factor, nMin), nMax);
  return id;
}

bool TCalcData::CheckDataSerieID(const TDataSerieIdentifier& id) {
  return id.Level != TSerieLevel::lvNone &&
         IsValidSerieConfig(static_cast<std::uint8_t>(id.Level), id.Offset, id.Factor);
}

// The refusal is thrown from within the initializer list, so a refused object never reaches the
// body: it registers nowhere, and its destructor does not run. The path is joined as plain text,
// so strPathToFile must already end with a separator.
TCalcData::TCalcData(const std::string& strPathToFile, TCalcAsset& a_ParentAsset, TCalcDataLoader& DataLoader,
                     TDateTime a_dtReplay)
    : m_ParentAsset(
          (CalcDataRefused() ? throw Exception("AssetData is not supposed to be created") : 0, a_ParentAsset)),
      m_DataLoader(DataLoader),
      m_AssetID(a_ParentAsset.AssetID()),
      m_strPathToFile(strPathToFile + "assets/" + m_AssetID.ToFileName() + "/"),
      m_dtReplay(a_dtReplay) {
  m_bIsReplay = a_ParentAsset.Daemon().ExchangeManager().IsReplay(m_AssetID);
  // Crypto assets get no adjustment record. For them m_AdjustAsset stays null, and AjustaDado and
  // GetDailyBar return the stored values unchanged.
  if (!m_AssetID.IsCripto()) {
    if (TCalcAdjustManager* manager = a_ParentAsset.Daemon().AdjustManager()) {
      m_AdjustAsset = manager->GetAdjustAsset(m_AssetID);
    }
  }
  if (m_AdjustAsset) {
    m_AdjustAsset->SetData(this);
    m_AdjustAsset->AddAdjustListSubscriber(this);
  }
  m_MarketSession = TMarketSession::Create(m_AssetID.nBolsa);
}

TCalcData::~TCalcData() {
  // The outside callers are cut off first: after these lines neither the loader's release list nor
  // the interval timer should reach an object whose series are being destroyed.
  m_DataLoader.RemoveReleaseSubscriber(this);
  m_tmrIntervalChange.SetEnabled(false);
  m_bIsRemoving = true;
  if (m_AdjustAsset) {
    m_AdjustAsset->RemoveAdjustListSubscriber(this);
    // The adjustment record outlives this data and must not read it once its series are gone.
    m_AdjustAsset->SetData(nullptr);
  }
  // Series built on others go first, the newest first: the series they are built on outlive them. A daily series
  // made in place of a level without a series of its own is built on the base daily series, whose name it shares.
  for (auto it = m_lstDataSeries.rbegin(); it != m_lstDataSeries.rend(); ++it) {
    // The slot is reset and not erased, which keeps the reverse walk valid. It leaves null entries
    // behind until the clear below, which then destroys the remaining base series.
    if (*it && (!(*it)->IsBaseSerie() || (*it)->BaseDataSerie())) it->reset();
  }
  m_lstDataSeries.clear();
  m_DailyDataSerie = nullptr;
  m_TradeDataSerie = nullptr;
}

TCustomAsset& TCalcData::ParentAsset() const { return m_ParentAsset; }
TCalcAssetQuote* TCalcData::ParentQuote() const { return &m_ParentAsset.Quote(); }
bool TCalcData::IsIndexAsset() const { return m_ParentAsset.IsIndex(); }
TCustomAfterDateManager& TCalcData::SessionManager() const { return m_DataLoader.AfterManager(); }
bool TCalcData::IsCMEGroup() const { return m_ParentAsset.Daemon().ExchangeManager().IsCMEGroup(m_AssetID.nBolsa); }

// The trade series, created first when missing.
TCustomDataSerie& TCalcData::BaseTradeSerie() {
  if (!m_TradeDataSerie) {
    auto trades = TTradeDataSerie::Create(*this);
    // The bare pointer is taken before ownership moves into the list. It stays valid there, since
    // moving a unique_ptr does not move the series.
    m_TradeDataSerie = trades.get();
    Append(std::move(trades));
  }
  return *m_TradeDataSerie;
}

// The returned reference survives later growth of the list, because the vector relocates only the
// owning pointers and not the series behind them.
TCustomDataSerie& TCalcData::Append(std::unique_ptr<TCustomDataSerie> serie) {
  return *m_lstDataSeries.emplace_back(std::move(serie));
}

// Volume profiles with Offset 1 and book maps have their values created at once. For other series
// this does nothing, so callers can apply it to a series of any level.
void TCalcData::ApplyCreationRule(TCustomDataSerie& serie) {
  const TDataSerieIdentifier& id = serie.DataSerieID();
  if ((id.Level == TSerieLevel::lvVolume && id.Offset == 1) || id.IsBookMapSerie()) serie.CreateSerieValues(false);
}

void TCalcData::SendToMain(TCustomDataSerie& serie, std::string_view strSource) const {
  serie.AddQuotesMainSafe(strSource);
}

// May be called again: the daily block runs only while there is no base daily series, whereas the
// tiny book subscription and the removal of files are repeated on each call.
void TCalcData::CreateDataSeries() {
  if (!m_bIsReplay) ForceDirectories(m_strPathToFile);
  if (!m_DailyDataSerie) {
    auto daily = TCustomDataSerie::Create<TDailyDataSerie>(*this, m_ParentAsset.Frequency(), 1, 1, nullptr);
    m_DailyDataSerie = daily.get();
    Append(std::move(daily));
    if (IMarketDataFeed* feed = g_MarketDataFeed) {
      feed->SubscribeDataSerie(m_DailyDataSerie->DataSerieID(), m_DailyDataSerie->CurrentFrequency());
    }
    const TCalcAssetQuote& quote = m_ParentAsset.Quote();
    // A replay asks for daily history only up to the day before its start, so the replayed day is
    // not known in advance: a dtReplay of 45000.6 gives 45000 after truncation and a request that
    // ends at 44999.
    if (m_bIsReplay && m_dtReplay > 0) {
      m_DailyDataSerie->RequestSerieValues(TQuoteIdentifier{}, TQuoteIdentifier{std::trunc(m_dtReplay) - 1, 0},
                                           GetMaxSerieRequestCount());
    } else if (quote.LastQuoteID() == TQuoteIdentifier{}) {
      // The asset has no quote yet, so there is no day to compare with. A live series sets a
      // subscription timeout instead.
      if (!m_bIsReplay) m_DailyDataSerie->AddSubscribeTimeout();
    } else {
      const TDateTime day = std::trunc(quote.LastQuoteID().dtDate);
      // If the last quote is from a later day than the daily series holds, values are created up
      // to that quote. Otherwise the series already covers the day, so the quote's daily figures
      // are reset and a checksum is requested.
      if (CompareDateTimeMS(day, m_DailyDataSerie->LastQuoteID().dtDate) > 0) {
        m_DailyDataSerie->CreateSerieValues(quote.LastQuoteID());
      } else {
        m_ParentAsset.Quote().ResetDaily();
        m_DailyDataSerie->RequestCheckSum();
      }
    }
  }
  if (!m_ParentAsset.ManualTinyBookSubs()) {
    if (IMarketDataFeed* feed = g_MarketDataFeed) feed->SubscribeTinyBook(m_AssetID);
  }
  // The error code overload is used so that a file which is not there, the usual case, raises no
  // exception.
  std::error_code ignored;
  for (const std::string& name : {m_AssetID.ToFileName() + ".pac", m_AssetID.strTicker + ".mn2",
                                  m_AssetID.strTicker + ".mn3", m_AssetID.strTicker + ".mnt"}) {
    std::filesystem::remove(std::filesystem::path(m_strPathToFile) / name, ignored);
  }
  // The subscriptions were just made above, so the next StartDataRequest need not repeat them.
  m_bReSubscribe = false;
}

// Creates the series but does not add it to the list; that is left to the caller. Returns null for
// an invalid id or a level without a case, and both are counted as a wrong series in the
// statistics.
std::unique_ptr<TCustomDataSerie> TCalcData::CreateSerieByLevel(const TDataSerieIdentifier& id,
                                                                TFrequencySerieUpdate fsu) {
  std::unique_ptr<TCustomDataSerie> serie;
  if (CheckDataSerieID(id)) {
    switch (id.Level) {
      case TSerieLevel::lvTrade:
        if (id.Offset == 1) {
          auto trades = TTradeDataSerie::Create(*this);
          // The member is set before the caller owns the series in the list. A caller that dropped
          // the result would leave this pointer dangling.
          m_TradeDataSerie = trades.get();
          serie = std::move(trades);
        } else {
          serie = Make<TTradeQuoteDataSerie>(*this, fsu, id);
        }
        break;
      case TSerieLevel::lvMinute: serie = Make<TMinuteDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvDay: serie = Make<TDailyDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvWeek: serie = Make<TWeeklyDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvMonth: serie = Make<TMonthlyDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvYear: serie = Make<TYearlyDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvAggressor: serie = Make<TAgressorDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvLot: serie = Make<TLoteDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvTick: serie = Make<TVariationDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvInversion: serie = Make<TInversionDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvQtd: serie = Make<TQtdDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvRenko: serie = Make<TRenkoDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvRange: serie = Make<TRangeDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvPointFigure: serie = Make<TPointFigureDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvKagi: serie = Make<TKagiChartDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvPriceAction:
        serie = TCustomDataSerie::Create<TPriceActionDataSerie>(*this, nullptr, id.Offset, id.Factor, fsu);
        break;
      case TSerieLevel::lvVarInv: serie = Make<TVariationInversionDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvSecond: serie = Make<TSecondDataSerie>(*this, fsu, id); break;
      case TSerieLevel::lvVolume:
        serie = TCustomDataSerie::Create<TVolumeProfileDataSerie>(*this, nullptr, id.Offset, id.Factor, fsu);
        break;
      case TSerieLevel::lvBookMap:
        // A book map is built on the trade series, so BaseTradeSerie creates and appends that one
        // first if needed. It thus stands earlier in the list, and walks from the back reach the
        // book map before its base.
        serie = TCustomDataSerie::Create<TBookMapDataSerie>(*this, &BaseTradeSerie(), id.Offset, id.Factor, fsu);
        break;
      default: break;
    }
  }
  if (!serie) SendStatistic(TVelmarStatisticType::stWrongSerie, id.ToString());
  return serie;
}

// Compares level, offset and factor but not the asset, since the whole list belongs to one asset.
// The id is taken as given, so callers that accept unchecked values run Normalize first.
TCustomDataSerie* TCalcData::FindDataSerie(const TDataSerieIdentifier& id, TDateTime a_dtStart,
                                           TDateTime a_dtEnd) const {
  for (const auto& serie : m_lstDataSeries) {
    const TDataSerieIdentifier& own = serie->DataSerieID();
    if (own.Level != id.Level || own.Offset != id.Offset || own.Factor != id.Factor) continue;
    // Volume profiles with the same id but different date ranges are separate series, so both
    // dates must match exactly as well.
    if (id.Level == TSerieLevel::lvVolume) {
      const auto* profile = dynamic_cast<const TVolumeProfileDataSerie*>(serie.get());
      if (!profile || profile->StartDate() != a_dtStart || profile->EndDate() != a_dtEnd) continue;
    }
    return serie.get();
  }
  return nullptr;
}

// Finds or creates the series for a view and attaches the view to it. The attachment has to be
// ended with Unreg, which also starts the release once no subscriber is left.
TCustomDataSerie* TCalcData::Registrate(TSerieLevel Level, std::int32_t Offset, std::int32_t nFactor,
                                        IPriceSerieView* PriceSGDB, TDateTime a_dtStart, TDateTime a_dtEnd,
                                        TFrequencySerieUpdate fsuMainFrequency, bool bSendToMain) {
  const TDataSerieIdentifier id = Normalize({m_AssetID, Level, Offset, nFactor});
  const auto sendToMain = [&](TCustomDataSerie& serie) {
    // A series the main side already uses is not sent again, and the base trade series is not sent
    // from here at all.
    if (!bSendToMain || serie.InUseByMain() || serie.IsBaseTradeSerie()) return;
    SendToMain(serie, "TCalcData.Registrate");
    serie.SetInUseByMain(false);
  };
  TCustomDataSerie* serie = FindDataSerie(id, a_dtStart, a_dtEnd);
  if (!serie) {
    std::unique_ptr<TCustomDataSerie> created = CreateSerieByLevel(id, fsuMainFrequency);
    // A level without a series of its own falls back to a daily series built on the base daily
    // one, so that the view still gets something to attach to.
    if (!created) {
      created = TCustomDataSerie::Create<TDailyDataSerie>(*this, fsuMainFrequency, nFactor, Offset, m_DailyDataSerie);
    }
    sendToMain(*created);
    // The dates must be set before ApplyCreationRule, which creates the values of a profile with
    // Offset 1. FindDataSerie also relies on them to recognise this profile later.
    if (auto* profile = dynamic_cast<TVolumeProfileDataSerie*>(created.get())) {
      profile->SetStartDate(a_dtStart);
      profile->SetEndDate(a_dtEnd);
    }
    ApplyCreationRule(*created);
    serie = &Append(std::move(created));
  } else {
    sendToMain(*serie);
  }
  serie->AddSGDB(PriceSGDB);
  return serie;
}

void TCalcData::Unreg(TCustomDataSerie* DataSerie, const IPriceSerieView* PriceSGDB) {
  if (!DataSerie) return;
  try {
    // The view has to go first, because ReleaseDataSerie decides by the subscribers that remain.
    DataSerie->RemoveSGDB(PriceSGDB);
    ReleaseDataSerie(DataSerie);
  } catch (...) {
    // A view that leaves must never fail its owner.
  }
}

// Starts a release but destroys nothing. A series without subscribers is marked and this object is
// registered with the loader; ReleaseObjects erases the series once the delay has passed.
void TCalcData::ReleaseDataSerie(TCustomDataSerie* DataSerie) {
  if (!DataSerie) return;
  // The base daily series is kept for as long as this object lives, since the daily getters and
  // fallback series depend on it. Only the memory of its page is given back.
  if (DataSerie == m_DailyDataSerie) {
    if (TPageDataSerie* page = DataSerie->Serie()) page->ReleaseMemory();
  } else if (DataSerie->TotalSubscriberCount() <= 0) {
    DataSerie->Release();
    m_DataLoader.AddReleaseSubscriber(this, m_AssetID);
    return;
  }
  if (!DataSerie->InUseByMain()) DataSerie->UpdateMainFrequency(TFrequencySerieUpdate::fsuRealTime);
}

// Erases series whose release delay is over. Returns false while at least one is still waiting,
// which tells the caller that another pass is needed.
bool TCalcData::ReleaseObjects() {
  const TDateTime now = Now();
  bool result = true;
  // Walking from the back means an erase shifts only entries that were already visited. The index
  // is signed so that the loop can end at -1, even with an empty list.
  for (auto i = static_cast<std::ptrdiff_t>(m_lstDataSeries.size()) - 1; i >= 0; --i) {
    TCustomDataSerie& serie = *m_lstDataSeries[i];
    // A series that found a subscriber during the delay has its release cancelled here. A later
    // release then starts the full delay afresh.
    if (serie.ReleaseTime() <= 0 || serie.TotalSubscriberCount() > 0) {
      serie.Unrelease();
      continue;
    }
    // A series released at 10:00:00.000 is still kept at 10:00:59.999, with 59,999 ms elapsed, and
    // goes at 10:01:00.000. The first test keeps a series waiting if the clock was set back to
    // before its release time.
    if (serie.ReleaseTime() < now &&
        DateTimeToMilliseconds(now) - DateTimeToMilliseconds(serie.ReleaseTime()) >= c_nReleaseDelayMs) {
      // The bare pointer has to be cleared before the erase, as the trade getters test it for null
      // and would otherwise read a destroyed series.
      if (&serie == m_TradeDataSerie) m_TradeDataSerie = nullptr;
      // The trade series may have been kept just for this book map, so it is now put up for
      // release too. It starts its own release only if it has no subscribers.
      if (serie.DataSerieID().IsBookMapSerie()) ReleaseDataSerie(m_TradeDataSerie);
      m_lstDataSeries.erase(m_lstDataSeries.begin() + i);
    } else {
      result = false;
    }
  }
  // With a single unwatched series left, the asset as a whole is idle. It goes on the daemon's
  // waiting list, from which a later sweep can end its daily subscription.
  if (m_lstDataSeries.size() == 1 && m_lstDataSeries.front()->TotalSubscriberCount() == 0) {
    AppendLogVelmar("TCalcData.ReleaseObjects: AddToUnsubscribeCandidates AssetID={}", m_AssetID.ToString());
    m_ParentAsset.Daemon().AddToUnsubscribeCandidates(m_AssetID, true);
  }
  return result;
}

// Compares the series with the global hours setting that applies to its level and exchange. If
// they differ, it refreshes every series under that setting, not just this one, and returns true;
// false means there was nothing to do.
bool TCalcData::RefreshHoursOf(TCustomDataSerie& serie) {
  if (IsDailyOrLongerLevel(serie.DataSerieID().Level)) {
    if (serie.ExtendedDailyHours() == g_ExtendedDailyHours) return false;
    RefreshExtendedDailyHours();
  } else if (IsCMEGroup()) {
    if (serie.ElectronicHours() == g_ElectronicHours) return false;
    RefreshElectronicHours();
  } else {
    if (serie.ExtendedHours() == g_ExtendedHours) return false;
    RefreshExtendedHours();
  }
  return true;
}

// Serves a request from the main side: an existing series is extended or filled, a missing one is
// created. Returns null only when the id names no series that can be created, since there is no
// daily fallback here as in Registrate.
TCustomDataSerie* TCalcData::RequestQuoteSerie(const TDataSerieIdentifier& a_DataSerieID,
                                               const TQuoteIdentifier& a_qidStart, const TQuoteIdentifier& a_qidEnd,
                                               std::int64_t a_nTimeStamp, std::uint32_t a_nPriority,
                                               TFrequencySerieUpdate a_fsuFrequency) {
  const TDataSerieIdentifier id = Normalize(a_DataSerieID);
  const bool startGiven = a_qidStart.IsValid() && a_qidStart != TQuoteIdentifier{};
  const auto beforeFirst = [&](TCustomDataSerie& serie) {
    return CompareQuoteID(a_qidStart, serie.FirstQuoteID()) < 0;
  };
  const auto request = [](TCustomDataSerie& serie, const TQuoteIdentifier& from, const TQuoteIdentifier& to) {
    serie.RequestSerieValues(from, to, GetMaxSerieRequestCount());
  };
  TCustomDataSerie* serie = FindDataSerie(id);
  if (serie) {
    serie->IncreaseRequestPriority(a_nPriority);
    serie->UpdateMainFrequency(a_fsuFrequency);
    if (serie->Size() > 0 || serie->Updating()) {
      // Progress is reported as complete at once, unless a change of hours has just set off a
      // refresh of the series.
      if (!serie->DataSerieID().HasModifiedSerie || !RefreshHoursOf(*serie)) serie->NotificaProgress(100);
      // Only the missing part in front is requested. If the series begins at day 100 and the
      // caller wants day 90, the request runs from day 90 to the identifier just before the first
      // one held.
      if (startGiven && (beforeFirst(*serie) || serie->FirstQuoteID() == TQuoteIdentifier{})) {
        request(*serie, a_qidStart, serie->FirstQuoteID().Prior());
      } else if (a_qidEnd.IsValid() && a_qidEnd != TQuoteIdentifier{} && a_qidStart.IsValid()) {
        request(*serie, a_qidStart, a_qidEnd);
      }
      serie->NotificaDataConsistent();
    } else {
      AppendLogCalc("TCalcData.RequestQuoteSerie: {} | Request Serie Fallback", serie->ToString());
      // The series exists but is empty and not loading. Without a start it creates its values by
      // its own rule; with one, it requests from there with an open end.
      if (a_qidStart == TQuoteIdentifier{}) {
        serie->CreateSerieValues(false);
      } else {
        request(*serie, a_qidStart, {});
      }
    }
  } else if (std::unique_ptr<TCustomDataSerie> created = CreateSerieByLevel(id, a_fsuFrequency)) {
    created->IncreaseRequestPriority(a_nPriority);
    created->NotificaProgress(0);
    serie = &Append(std::move(created));
    // The base trade series gets no request for values here; other new series are filled by the
    // creation rule or from the given start.
    if (!serie->IsBaseTradeSerie()) {
      if (serie->Size() > 0) {
        ApplyCreationRule(*serie);
        if (startGiven && beforeFirst(*serie)) request(*serie, a_qidStart, serie->FirstQuoteID().Prior());
      } else if (a_qidStart == TQuoteIdentifier{}) {
        ApplyCreationRule(*serie);
      } else {
        request(*serie, a_qidStart, {});
      }
    }
  }
  if (!serie) return nullptr;
  // The stamp is what UnRequestQuoteSerie compares with, so it must be set on each request, also
  // for a series that already existed.
  serie->SetRequestTime(a_nTimeStamp);
  if (!serie->ClonedToMain() || !serie->InUseByMain()) SendToMain(*serie, "TCalcData.RequestQuoteSerie");
  const TCalcAssetQuote& quote = m_ParentAsset.Quote();
  // An empty series of an asset without quotes has nothing to wait for. Reporting 100 keeps the
  // progress from staying at the 0 sent when the series was created.
  if (serie->Size() == 0 && (quote.QuoteID() == TQuoteIdentifier{} || quote.UpdateDailyCount() == 0)) {
    serie->NotificaProgress(100);
  }
  return serie;
}

// Ends the main side's use of a series, unless a newer request has overtaken the call: with a
// request stamped 200, a withdrawal stamped 150 leaves the series in use.
void TCalcData::UnRequestQuoteSerie(const TDataSerieIdentifier& a_DataSerieID, std::int64_t a_nTimeStamp) {
  const auto found =
      std::ranges::find_if(m_lstDataSeries, [&](const auto& serie) { return serie->DataSerieID() == a_DataSerieID; });
  if (found == m_lstDataSeries.end()) return;
  TCustomDataSerie& serie = **found;
  // This comes before the time check on purpose of order: even when the withdrawal is outdated,
  // the next RequestQuoteSerie sends the series to the main side again.
  serie.SetClonedToMain(false);
  if (serie.RequestTime() >= a_nTimeStamp) return;
  serie.SetInUseByMain(false);
  AppendLogCalc("TCalcData.UnRequestQuoteSerie: {}", serie.ToString());
  if (serie.IsBaseTradeSerie() && serie.SGDBSubscriberCount() == 0) ReleaseDataSerie(&serie);
}

void TCalcData::RefreshQuoteSerie(const TDataSerieIdentifier& a_DataSerieID) {
  TCustomDataSerie* serie = FindDataSerie(a_DataSerieID);
  // If the hours have changed, RefreshHoursOf has already refreshed the series, and a clone of the
  // page is not sent.
  if (!serie || RefreshHoursOf(*serie)) return;
  TPageDataSerie* page = serie->Serie();
  std::unique_ptr<TPageDataSerie> clone;
  if (!page || !page->Clone("", serie->DataSerieID(), clone) || !clone) return;
  const TQuoteIdentifier from = serie->IsBaseTradeSerie() ? m_ParentAsset.Quote().LastQuoteID() : TQuoteIdentifier{};
  m_ParentAsset.Daemon().SendRebuildRequest(serie->DataSerieID(), from);
  // The loader takes ownership of a clone and not of the live page, so the series can go on
  // changing its own page meanwhile.
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddQuoteSerieSafe(serie->DataSerieID(), std::move(clone));
}

void TCalcData::RequestDataSeries(const TQuoteIdentifier& a_qidStart, const TQuoteIdentifier& a_qidEnd) {
  for (const auto& serie : m_lstDataSeries) serie->RequestSerieValues(a_qidStart, a_qidEnd, GetMaxSerieRequestCount());
}

// Restarts the series that belong to the given service. With bOnlyDailyUpdate the restart is
// limited to series that report they need a daily update.
void TCalcData::StartDataRequest(std::int32_t ServiceType, bool bOnlyDailyUpdate) {
  const TStopwatch watch;
  IMarketDataFeed* feed = g_MarketDataFeed;
  if (m_bReSubscribe && !m_ParentAsset.ManualTinyBookSubs() && feed) feed->SubscribeTinyBook(m_AssetID);
  const bool replay = ServiceType == c_nReplayService;
  for (const auto& serie : m_lstDataSeries) {
    const TSerieLevel level = serie->DataSerieID().Level;
    // Subscribing again comes before the two filters below, so a series that is not restarted now
    // still gets its subscription back. Volume and book map series are not subscribed at the feed.
    if (m_bReSubscribe && feed && !IsOneOf(level, TSerieLevel::lvVolume, TSerieLevel::lvBookMap, TSerieLevel::lvNone)) {
      feed->SubscribeDataSerie(serie->DataSerieID(), serie->CurrentFrequency());
    }
    if (bOnlyDailyUpdate && !serie->NeedDailyUpdate()) continue;
    if (serie->Asset().Replay() != replay) continue;
    serie->ResetDataSerieState();
    serie->SetDownloadProgress(0);
    serie->NotificaProgress(0);
    ApplyCreationRule(*serie);
  }
  AppendLogPerformance(fmt::format("TCalcData.StartDataRequest: {} | Count:{} | ReSubscribe: {} | IsRTSubscribe: {}",
                                   m_AssetID.ToString(), m_lstDataSeries.size(), BoolToLogText(m_bReSubscribe),
                                   BoolToLogText(!GetIsTradeSeries())),
                       PerformanceLogType::pltCalc, watch.ElapsedNanos());
  m_bReSubscribe = false;
}

void TCalcData::ReSendAllSeries() {
  // Setting the flag makes StartDataRequest renew the feed subscriptions as well, as it does after
  // a lost connection.
  m_bReSubscribe = true;
  StartDataRequest(m_bIsReplay ? c_nReplayService : 0, false);
}

// The series is looked up once, from the first signal, so a span must hold quotes of a single
// series.
void TCalcData::AddQuotes(std::span<const QuoteAssetSignal> lstQuotes) {
  if (lstQuotes.empty()) return;
  if (lstQuotes.size() > 1'000) AppendLogError("TCalcData.AddQuotes: Flood Quotes : {}", lstQuotes.size());
  // Up to three quotes are notified one by one. From four on, the single notifications are
  // suppressed and one refresh at the end stands for them all.
  const bool batch = lstQuotes.size() > 3;
  TCustomDataSerie* serie = FindDataSerie(lstQuotes.front().DataSerieID);
  if (!serie) return;
  for (const QuoteAssetSignal& quote : lstQuotes) {
    const bool item = IsOneOf(quote.QuoteType, TQuoteSignalKind::qskQuote, TQuoteSignalKind::qskDailyQuote);
    // The kind and the stored type must agree. A signal whose kind does not fit its content falls
    // through to the last branch, where it is logged and dropped.
    if (const auto* bytes = std::get_if<TSerieItem>(&quote.Signal); item && bytes) {
      serie->AddQuote(bytes->Bytes(), !batch);
    } else if (const auto* deleted = std::get_if<TQuoteIdentifier>(&quote.Signal);
               quote.QuoteType == TQuoteSignalKind::qskQuoteCancel && deleted) {
      serie->DeleteQuote(*deleted, !batch);
    } else {
      AppendLogError("TCalcData.AddQuotes: {} | Discarded {}", quote.DataSerieID.ToString(),
                     TradeSignalTypeToStr(quote.QuoteType));
    }
  }
  if (batch) serie->NotifyNeedRefresh();
}

// Keeps the list sorted by rising priority, with equals in order of arrival: adding priority 3 to
// 1, 3, 5 puts it after the existing 3. Null and repeated listeners are ignored.
void TCalcData::AddNotifiable(ICalcSGDBIntervalNotifiable* a_Notifiable, std::int32_t Priority) {
  if (!a_Notifiable) return;
  const bool wasEmpty = m_lstNotifiable.empty();
  if (std::ranges::any_of(m_lstNotifiable, [&](const auto& entry) { return entry.Notif == a_Notifiable; })) return;
  const auto later =
      std::ranges::find_if(m_lstNotifiable, [&](const auto& entry) { return entry.Priority > Priority; });
  m_lstNotifiable.insert(later, {a_Notifiable, Priority});
  // Only the first listener starts the timer. Later ones find it running, or a round in progress
  // that starts it again at its end.
  if (wasEmpty && m_lstNotifiable.size() == 1) m_tmrIntervalChange.SetEnabled(true);
}

// Does not stop the timer; the next round finds the list empty and leaves it off.
void TCalcData::RemoveNotifiable(const ICalcSGDBIntervalNotifiable* a_Notifiable) {
  std::erase_if(m_lstNotifiable, [&](const auto& entry) { return entry.Notif == a_Notifiable || !entry.Notif; });
}

void TCalcData::NotificaIntervalChange() {
  // The timer is off during the round, so a slow listener cannot make rounds pile up.
  m_tmrIntervalChange.SetEnabled(false);
  const TStopwatch round;
  TDateTime moment = m_ParentAsset.Daemon().ServerClock(m_bIsReplay);
  if (TRuvTimeZoneManager* zones = m_ParentAsset.Daemon().TimeZoneManager(); zones && m_AssetID.IsInternational()) {
    moment = zones->ServerToExchangeTime(m_AssetID.nBolsa, moment);
  }
  const std::int64_t ms = DateTimeToMilliseconds(moment);
  // Rounds down to a multiple of five seconds: 10:00:07.300 becomes 10:00:05, so a timer that
  // fires a little late still reports the even interval.
  const std::int64_t seconds = ms / 1'000 - (ms / 1'000) % 5;
  const TDateTime interval = MillisecondsToDateTime(seconds * 1'000);
  // A listener may leave while it is told: walk a copy and skip those that went.
  for (const NotifiableInterval entry : std::vector(m_lstNotifiable)) {
    if (std::ranges::none_of(m_lstNotifiable, [&](const auto& each) { return each.Notif == entry.Notif; })) continue;
    const TStopwatch call;
    try {
      entry.Notif->OnIntervalChange(interval);
    } catch (const std::exception& error) {
      // A listener that throws is removed and not told again, while the others still get this
      // interval.
      RemoveNotifiable(entry.Notif);
      TExceptionObject::SilentException(this,
                                        fmt::format("TCustomCalcSGDB.NotificaIntervalChange : ERROR={}", error.what()));
      continue;
    }
    if (call.ElapsedNanos() > 1'000'000'000) {
      LogCalcPerformance(fmt::format("TCalcData.NotificaIntervalChange: {}", fmt::ptr(entry.Notif)),
                         call.ElapsedNanos());
    }
  }
  if (!m_lstNotifiable.empty()) m_tmrIntervalChange.SetEnabled(true);
  if (round.ElapsedNanos() > 100'000'000) LogCalcPerformance("TCalcData.OnIntervalTimerProc : ", round.ElapsedNanos());
}

void TCalcData::UpdateDataSeries() {
  for (const auto& serie : m_lstDataSeries) {
    // The trade series is left out, so its values are not created anew here.
    if (serie.get() == m_TradeDataSerie) continue;
    serie->CreateSerieValues(true);
    AppendLogCalc("TCalcDaemon.UpdateDataSeries : {}", serie->ToString());
  }
}

void TCalcData::UpdateAssetInfo() {
  for (const auto& serie : m_lstDataSeries) serie->UpdateAssetInfo();
}

void TCalcData::SaveSerie(const TDataSerieIdentifier& DataSerieID) {
  if (TCustomDataSerie* serie = FindDataSerie(DataSerieID)) serie->Save(true);
}

TFrequencySerieUpdate TCalcData::GetCurrentFrequency(const TDataSerieIdentifier& a_DataSerieID) const {
  const TCustomDataSerie* serie = FindDataSerie(a_DataSerieID);
  return serie ? serie->CurrentFrequency() : TFrequencySerieUpdate{};
}

// Returns false as long as CreateDataSeries has not made the base daily series.
bool TCalcData::UpdateAssetFrequency(TFrequencySerieUpdate a_fsuFrequency) {
  if (!m_DailyDataSerie) return false;
  m_DailyDataSerie->UpdateMainFrequency(a_fsuFrequency);
  return true;
}

bool TCalcData::GetIsTradeSeries() const {
  return std::ranges::any_of(m_lstDataSeries, [](const auto& serie) { return serie->IsBaseTradeSerie(); });
}

// Volume and book map series do not count against the answer, and an empty list gives true.
bool TCalcData::IsBaseDailyOnly() const {
  return std::ranges::all_of(m_lstDataSeries, [](const auto& serie) {
    const TSerieLevel level = serie->DataSerieID().Level;
    return IsOneOf(level, TSerieLevel::lvVolume, TSerieLevel::lvBookMap, TSerieLevel::lvNone) ||
           serie->IsBaseDailySerie();
  });
}

// Acts only outside the CME group, and RefreshElectronicHours only within it, so for a given asset
// just one of the two has an effect.
void TCalcData::RefreshExtendedHours() {
  if (IsCMEGroup()) return;
  const TExtendedHoursType global = g_ExtendedHours;
  for (const auto& serie : m_lstDataSeries) {
    const TSerieLevel level = serie->DataSerieID().Level;
    if (IsDailyOrLongerLevel(level) || level == TSerieLevel::lvNone) continue;
    // The global setting is first translated by the series into the value it would use itself, so
    // a series already at that value is not refreshed for nothing.
    if (serie->ExtendedHours() != serie->GetSerieExtendedHours(global)) serie->RefreshExtendedHours(global);
  }
}

void TCalcData::RefreshElectronicHours() {
  if (!IsCMEGroup()) return;
  const TElectronicHoursType global = g_ElectronicHours;
  for (const auto& serie : m_lstDataSeries) {
    const TSerieLevel level = serie->DataSerieID().Level;
    if (IsDailyOrLongerLevel(level) || level == TSerieLevel::lvNone) continue;
    if (serie->ElectronicHours() != serie->GetSerieElectronicHours(global)) serie->RefreshElectronicHours(global);
  }
}

// Daily and longer levels follow this setting on all exchanges, so there is no test for the CME
// group.
void TCalcData::RefreshExtendedDailyHours() {
  const TExtendedDailyHoursType global = g_ExtendedDailyHours;
  for (const auto& serie : m_lstDataSeries) {
    if (!IsDailyOrLongerLevel(serie->DataSerieID().Level)) continue;
    if (serie->ExtendedDailyHours() != global) serie->RefreshExtendedDailyHours(global);
  }
}

void TCalcData::RefreshMarketTime(TDateTime dtDate) {
  m_DataLoader.AfterManager().GetSession(m_AssetID.nBolsa, m_MarketSession, m_AssetID.strTicker, dtDate);
  LogCalcPerformance(fmt::format("TCalcData.RefreshMarketTime : Session Change : {} {}", m_AssetID.ToString(),
                                 m_MarketSession.ToString()));
}

TMarketSession TCalcData::GetMarketSession(TDateTime dtDate) {
  // The session is cached and looked up again only when the date falls outside it, so calls that
  // alternate between distant dates repeat the lookup each time.
  if (!m_MarketSession.IsInSession(dtDate)) RefreshMarketTime(dtDate);
  return m_MarketSession;
}

void TCalcData::ClientConnection(std::int32_t ServiceType) {
  const bool replay = ServiceType == c_nReplayService;
  for (const auto& serie : m_lstDataSeries) {
    if (serie->Asset().Replay() == replay) serie->Connect();
  }
}

void TCalcData::ClientDisconnection(std::int32_t ServiceType) {
  const bool replay = ServiceType == c_nReplayService;
  // The flag is set only if the lost service is the one this object works with, so a dropped
  // replay connection does not make live data subscribe again.
  if (replay == m_bIsReplay) m_bReSubscribe = true;
  for (const auto& serie : m_lstDataSeries) {
    if (serie->Asset().Replay() == replay) serie->Disconnect();
  }
}

void TCalcData::PrepareReplayAction(const ReplayActionRec& a_repActionRec) {
  for (const auto& serie : m_lstDataSeries) serie->PrepareReplayAction(a_repActionRec);
  // Going back also resets the asset's quote and the start of its indicators to the target date;
  // without that they would stand later than the replay itself.
  if (m_bIsReplay && static_cast<int>(a_repActionRec.repAction) == c_nGoBackAction && a_repActionRec.bCanGoBack) {
    m_ParentAsset.Quote().SetQuoteIDFromGoBack({a_repActionRec.dtDate, 0});
    if (TCalcIndicatorManager* indicators = m_ParentAsset.IndicatorManager()) {
      indicators->SetStartFromGoBack(a_repActionRec);
    }
  }
}

// Series that adjust their own prices are refreshed. For the others the change needs no work here,
// so they only report their progress as complete.
void TCalcData::AdjustListChange(TCustomAdjustAsset&) {
  for (const auto& serie : m_lstDataSeries) {
    if (serie->ShouldAdjustLocally()) {
      serie->RefreshData();
      continue;
    }
    serie->NotificaProgress(100);
    AppendLogCalc(
        "TCalcData.AdjustListChange: NotificaProgress(100) {} | ShouldAdjustLocally={} | Serie.DataSerieID.Level={} | "
        "Serie.DataSerieID.Factor={}",
        serie->ToString(), BoolToLogText(false), LevelToStr(serie->DataSerieID().Level), serie->DataSerieID().Factor);
  }
}

// Returns null for a missing series, a missing page or an index out of range. The daily getters
// rely on this and turn it into their own value for no data.
const DailyQuoteRec* TCalcData::DailyAt(std::int32_t nIndex) {
  TPageDataSerie* page = m_DailyDataSerie ? m_DailyDataSerie->Serie() : nullptr;
  if (!page || nIndex < 0 || nIndex >= page->Count()) return nullptr;
  return page->GetItem<DailyQuoteRec>(nIndex);
}

double TCalcData::GetDailyAjuste(std::int32_t nIndex) {
  // An index of -2 stands for the last bar but one: with 100 bars it becomes 98. With a single bar
  // it becomes -1, which DailyAt rejects, so the result is 0.
  if (nIndex == -2) nIndex = GetAbsoluteDailyCount() - 2;
  const DailyQuoteRec* bar = DailyAt(nIndex);
  return bar ? bar->sAjuste : 0;
}

double TCalcData::GetDailyClose(std::int32_t nIndex, bool bAdjusted) {
  const DailyQuoteRec* bar = DailyAt(nIndex);
  if (!bar) return 0;
  return bAdjusted ? AjustaDado(bar->dClose, bar->dtDate, false, true) : bar->dClose;
}

double TCalcData::GetDailyOpen(std::int32_t nIndex, bool bAdjusted) {
  const DailyQuoteRec* bar = DailyAt(nIndex);
  if (!bar) return 0;
  return bAdjusted ? AjustaDado(bar->dOpen, bar->dtDate, false, true) : bar->dOpen;
}

double TCalcData::GetDailyAfterClose(std::int32_t nIndex, bool bAdjusted) {
  const DailyQuoteRec* bar = DailyAt(nIndex);
  // A missing bar gives negative infinity and not 0 as in the other getters, so it can be told
  // apart from a stored value of 0.
  if (!bar) return -std::numeric_limits<double>::infinity();
  return bAdjusted ? AjustaDado(bar->dCloseAfter, bar->dtDate, false, true) : bar->dCloseAfter;
}

TDateTime TCalcData::GetDailyDate(std::int32_t nIndex) {
  const DailyQuoteRec* bar = DailyAt(nIndex);
  return bar ? bar->dtDate : 0;
}

std::int32_t TCalcData::GetAbsoluteIntraCount() {
  TPageDataSerie* page = m_TradeDataSerie ? m_TradeDataSerie->Serie() : nullptr;
  return page ? page->Count() : 0;
}

const IntraSignal* TCalcData::GetTrade(std::int32_t nIndex) {
  TPageDataSerie* page = m_TradeDataSerie ? m_TradeDataSerie->Serie() : nullptr;
  if (!page || nIndex < 0 || nIndex >= page->Count()) return nullptr;
  return page->GetItem<IntraSignal>(nIndex);
}

// The third argument is ignored. Without an adjustment record the value comes back as it went in.
double TCalcData::AjustaDado(double dValue, TDateTime dtData, bool, bool bForce) {
  return m_AdjustAsset ? m_AdjustAsset->AjustaPreco(bForce, dtData, dValue) : dValue;
}

std::int32_t TCalcData::GetAbsoluteDailyCount() {
  TPageDataSerie* page = m_DailyDataSerie ? m_DailyDataSerie->Serie() : nullptr;
  return page ? page->Count() : 0;
}

// Unlike the other daily getters, this one throws on a bad index, as a whole record has no value
// that could stand for no data.
DailyQuoteRec TCalcData::GetDailyBar(std::int32_t nIndex, TBarPrices prices) {
  TPageDataSerie* page = m_DailyDataSerie ? m_DailyDataSerie->Serie() : nullptr;
  if (!page || nIndex < 0 || nIndex >= page->Count()) {
    throw EDataUException(fmt::format("Index overflow or underflow for TCalcData.GetDailyQuotes({},{})...",
                                      m_AssetID.ToString(), nIndex));
  }
  // The record is copied, so the adjustments below do not touch the values stored in the page.
  DailyQuoteRec bar = *page->GetItem<DailyQuoteRec>(nIndex);
  if (prices == TBarPrices::Raw || !m_AdjustAsset) return bar;
  const TAdjustMultiplier multiplier = m_AdjustAsset->FindAdjustMultiplierForDate(bar.dtDate);
  const TShownAdjustments shown = m_AdjustAsset->Shown();
  for (double* price : {&bar.dOpen, &bar.dMax, &bar.dMin, &bar.dClose}) *price = multiplier.ApplyTo(*price, shown);
  // Quantities change only when splits are shown, and are rounded to whole numbers with halves
  // away from zero: 125 at a dQtdMult of 0.5 gives 62.5 and becomes 63.
  if (shown.bShowSplits) {
    for (std::int64_t* qtd : {&bar.nQtd, &bar.nAgrQtdBuy, &bar.nAgrQtdSell}) {
      *qtd = static_cast<std::int64_t>(std::round(static_cast<double>(*qtd) * multiplier.dQtdMult));
    }
  }
  for (double* volume : {&bar.sVolume, &bar.sAgrVolBuy, &bar.sAgrVolSell}) {
    *volume = multiplier.ApplyToVolume(*volume, shown);
  }
  return bar;
}

std::optional<IntraSignal> TCalcData::GetLastTrade() {
  TPageDataSerie* page = m_TradeDataSerie ? m_TradeDataSerie->Serie() : nullptr;
  if (!page || page->Count() == 0) return std::nullopt;
  return *page->GetItem<IntraSignal>(page->Count() - 1);
}

// Returns the index AddQuote reports, or -1 if there is no base daily series or the call failed.
std::int32_t TCalcData::AddQuoteDaily(const DailyQuoteRec& Quote, TDateTime dtMarket) {
  if (!m_DailyDataSerie) return -1;
  DailyQuoteRec copy = Quote;
  // Daily bars are keyed by whole days, so a time part is cut off: 45000.75 becomes 45000. This is
  // reported once per object, which keeps a repeating sender from flooding the log.
  if (std::trunc(dtMarket) != dtMarket) {
    if (!m_bInvalidDailyQuoteLog) {
      TExceptionObject::SilentException(this,
                                        fmt::format("TCalcData.AddQuoteDaily: {} | {} : Server sending Date with hours",
                                                    m_DailyDataSerie->ToString(), DateTimeToStr(dtMarket)));
      m_bInvalidDailyQuoteLog = true;
    }
    dtMarket = std::trunc(dtMarket);
  }
  // Each update for a day carries the same date and the number 0, whatever the incoming record
  // held, in the form used for daily identifiers elsewhere in this class.
  copy.dtDate = dtMarket;
  copy.nQuoteNumber = 0;
  // While history loads, a value is reported only once the series holds more than the day and the one before.
  const bool notify = !m_DailyDataSerie->Updating() || m_DailyDataSerie->Size() > 2;
  // The start value remains if AddQuote throws, since GuardedSilent keeps the exception from the
  // caller.
  std::int32_t index = -1;
  GuardedSilent(this, "TCalcDaemon.AddQuoteDaily : ERROR=", [&] {
    index = m_DailyDataSerie->AddQuote(RecordBytes(copy), notify);
  });
  return index;
}

}  // namespace velmar

// The entries of the replays, the results of the replay connection, and the questions of the trading side.

#include "periphery/replay/replay_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "core/guarded.h"
#include "core/log_text.h"
#include "core/safe_post.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/ports/data_manager.h"
#include "model/ports/market_data_feed.h"
#include "model/ports/routing_feed.h"
#include "net/login/login_manager.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {
namespace {

using enum TReplayAction;
using enum TReplayStatus;

// Dispatch logs an unhandled message only up to this id and ignores higher ones: 2274 still gets a
// log line, 2275 none.
constexpr TMessageID c_nLastNamedMessage = 2274;
constexpr std::int64_t c_nSlowMessage = NanosPerMilli;
// Compared word for word with the text of a failed action in ReplayActionResult. It is not
// translated, unlike the "ReplayEnded" text tested beside it, so it must stay equal to what the
// replay connection sends.
constexpr std::string_view c_strNextOfferMissing = "Unable to find the next offer";

const std::string& ReplayText(std::string_view key) { return Translate("ReplayManagerU", key); }

// An action past repNextOfferSell, unless it is repUnknown, is logged as its number.
std::string ActionName(TReplayAction action) {
  return Ord(action) <= Ord(repNextOfferSell) || action == repUnknown ? ReplayActionToStr(action)
                                                                      : std::to_string(Ord(action));
}

bool SameAsset(const TAssetIdentifier& a, const TAssetIdentifier& b) { return a == b; }

}  // namespace

// Members are built in the order in which the class declares them, so the controller receives
// *this before the members declared after it, m_Routing among them, are set up. Its constructor
// must not use those.
TReplayManager::TReplayManager(TRoteamentoManager* const& Routing)
    : m_Window(g_ReplayManagerHandle, [this](TMessage& message) { ProcessMessage(message); }),
      m_Controller(std::make_unique<TReplayController>(*this)),
      m_Routing(Routing) {
  LoadRecentAgents();
  if (g_LoginManager) {
    g_LoginManager->AddServerConnectionSubscriber(this);
    // Remembers that the subscription was really made, so the destructor does not unsubscribe from
    // a login manager that appeared only after this constructor ran.
    m_bSubscribedToLogin = true;
  }
}

TReplayManager::~TReplayManager() {
  if (m_bSubscribedToLogin && g_LoginManager) g_LoginManager->RemoveServerConnectionSubscriber(this);
  // The controller stops its replays through the entries, so it goes first.
  m_Controller.reset();
  m_lstAssets.clear();
}

// An exception from a handler ends here as a silent report with the message's name. The time is
// checked after that, so a handler that failed is measured too.
void TReplayManager::ProcessMessage(TMessage& message) {
  const auto id = message.ID();
  const TStopwatch watch;
  Guarded([&] { Dispatch(message); },
          [&](const std::string& error) {
            TExceptionObject::SilentException(this, fmt::format("TReplayManager.ProcessMessage : Message={} ERROR={}",
                                                                GetWindowMessageName(id), error));
          });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowMessage) {
    AppendLogPerformance(fmt::format("TReplayManager.ProcessMessage : Message={}", GetWindowMessageName(id)),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TReplayManager::Dispatch(TMessage& message) {
  // The type in each Get or Take must match what the sender posted under that id. The three room
  // lists use Take because their handlers receive the vector by value.
  switch (message.ID()) {
    case WM_DOWNLOADED_INTRA_REPLAY_PROGRESS: {
      // The payload holds the percent first and the asset second; ReplayIntraProgress takes them
      // the other way round.
      const auto& [progress, asset] = message.Get<std::int32_t, TAssetIdentifier>();
      return ReplayIntraProgress(asset, progress);
    }
    case WM_REPLAY_REQUEST_RESULT: return ReplayRequestResult(message.Get<ReplayRequestResultRec>());
    case WM_REPLAY_ACTION_RESULT: return ReplayActionResult(message.Get<TReplayActionRequestResultRec>());
    case WM_REPLAY_STATUS_RESULT: return ReplayStatusResult(message.Get<ReplayStatusResultRec>());
    case WM_REPLAY_AVAILABLE_RESULT:
      return m_Controller->ReplayDaysAvailableResult(message.Get<DaysRequestResultRec>());
    case WM_REPLAY_ROOM_REQUEST_RESULT: return ReplayRoomRequestResult(message.Get<ReplayRoomRequestResultRec>());
    case WM_REPLAY_ROOM_ACTION_RESULT: return ReplayRoomActionResult(message.Get<ReplayRoomActionResultRec>());
    case WM_REPLAY_ROOM_STATUS_RESULT: return ReplayRoomStatusResult(message.Get<ReplayRoomStatusResultRec>());
    case WM_REPLAY_ROOM_LIST_RESULT: return ReplayRoomListResult(message.Take<std::vector<ReplayRoomListItem>>());
    case WM_REPLAY_ROOM_CLIENT_LIST_RESULT:
      return ReplayRoomClientListResult(message.Take<std::vector<ReplayRoomClientItem>>());
    case WM_REPLAY_ROOM_ASSET_LIST_RESULT:
      return ReplayRoomAssetListResult(message.Take<std::vector<ReplayRoomAssetItem>>());
    case WM_REPLAY_REQUEST_TIMER: return ChangeStatusRequestTimer();
    case WM_REPLAY_OFFERBOOK_NOTIFICATION: return ApplyPendingBookTime();
    default:
      if (message.ID() > c_nLastNamedMessage) return;
      AppendLogVelmar("TReplayManager.ProcessMessage: MessageID={} MessageName={}", message.ID(),
                      GetWindowMessageName(message.ID()));
  }
}

// Returns the first match. Entries still waiting for an answer all share the id -1, so an id
// identifies one entry only after the request has been answered. The pointer leads to a record
// held on the heap: it survives growth of the list but not the removal of that entry. Without a
// match, pIndex receives -1.
ActiveReplayRec* TReplayManager::FindEntry(std::int32_t nReplayID, int* pIndex) const {
  for (std::size_t i = 0; i < m_lstAssets.size(); ++i) {
    if (m_lstAssets[i]->nReplayID != nReplayID) continue;
    if (pIndex) *pIndex = static_cast<int>(i);
    return m_lstAssets[i].get();
  }
  if (pIndex) *pIndex = -1;
  return nullptr;
}

ActiveReplayRec* TReplayManager::GetReplay(std::int32_t nReplayID) const { return FindEntry(nReplayID); }

// An entry marked bHasToDelete is still in the list but no longer counts, so a replay stops being
// active when its stop is requested, not when the answer arrives. bActive is set by the first
// resOk status.
bool TReplayManager::HasActiveReplay() {
  return std::ranges::any_of(m_lstAssets, [](const auto& entry) { return entry->bActive && !entry->bHasToDelete; });
}

bool TReplayManager::HasActiveReplay(const TAssetIdentifier& AssetID, bool bFromRef) {
  return std::ranges::any_of(m_lstAssets, [&](const auto& entry) {
    return entry->bActive && !entry->bHasToDelete &&
           SameAsset(bFromRef ? entry->RefAssetID : entry->TranslatedAssetID, AssetID);
  });
}

// Looks at neither bActive nor bHasToDelete, so an entry that is still waiting or already being
// stopped also gives its date. dtDate is left untouched when the result is false.
bool TReplayManager::GetReplayDate(const TAssetIdentifier& AssetID, TDateTime& dtDate) {
  const auto entry = std::ranges::find(m_lstAssets, AssetID, [](const auto& e) { return e->TranslatedAssetID; });
  if (entry == m_lstAssets.end()) return false;
  dtDate = (*entry)->dtReplayDate;
  return true;
}

double TReplayManager::CalcRealSpeed(std::int32_t nSpeed) {
  // Negative codes are tenths counted up from -10: -9 gives 0.1 and -1 gives 0.9. Codes from 0 up
  // are the factor itself. The divisor is 10.0 to keep the fraction, which integer division would
  // drop.
  return nSpeed < 0 ? (nSpeed + 10) / 10.0 : static_cast<double>(nSpeed);
}

// The asset's last quote time when it has a time of day, else the day of the replay; none without the asset.
std::optional<TDateTime> TReplayManager::AssetPosition(const ActiveReplayRec& entry) const {
  TBaseDataLoader* loader = g_DataLoader;
  TAsset* asset = loader ? loader->GetAsset(entry.TranslatedAssetID) : nullptr;
  if (!asset) return std::nullopt;
  const auto last = asset->Quote().Date();
  if (last == 0) return std::nullopt;
  // A quote time at midnight carries only a day. A last quote at 10:30 is returned as it is, while
  // one at 00:00 gives dtReplayDate, which may hold the start time reported by the connection.
  return CompareDateTimeMS(last, DateOf(last)) != 0 ? last : entry.dtReplayDate;
}

// The refusals come first, so a refused action changes no entry and sends nothing. After that the
// local side is prepared, and the request goes out last. True means that the action was accepted
// here; its outcome arrives later in ReplayActionResult.
bool TReplayManager::ReplayAction(std::int32_t nReplayID, TReplayAction Action, std::int32_t nSpeed, TDateTime dtDate,
                                  std::string& strMessage, std::int32_t nAgentID) {
  ActiveReplayRec* entry = nullptr;
  if (nReplayID >= 0) {
    if (m_bCancelReplay && Action == repPlay) m_bCancelReplay = false;
    entry = FindEntry(nReplayID);
  }
  if (!entry) {
    strMessage = ReplayText("InvalidReplay");
    return false;
  }
  // Open orders block only repGoTo, and only while a routing manager exists. A jump back depends
  // on the entry's own bCanGoBack instead.
  if (TRoteamentoManager* routing = m_Routing;
      Action == repGoTo && routing && routing->PositionWalks().HasOpenOrders(true)) {
    strMessage = ReplayText("CantGoToWithOpenOrders");
    return false;
  }
  if (Action == repGoBack && !entry->bCanGoBack) {
    strMessage = ReplayText("CantGoBackWithOrders");
    return false;
  }

  if (Action == repStop) {
    // The asset leaves the platform before the connection answers. The entry itself must stay in
    // the list: its OriginalAssetID is needed for the request below, and ReplayActionResult looks
    // it up again to finish the stop.
    RemoveReplayFromVelmar(*entry);
  } else {
    // Keeps the position from before the action, which ApplyJumpResult compares with the landing
    // point. Without a known position the previous value stays.
    if (const auto position = AssetPosition(*entry)) entry->dtGoToStart = *position;
    if (Action == repGoTo || Action == repGoBack) {
      TBaseDataLoader* loader = g_DataLoader;
      TAsset* asset = loader ? loader->GetAsset(entry->TranslatedAssetID) : nullptr;
      IDataManager* data = g_DataManager;
      if (data && asset) {
        const ReplayActionRec jump{Action, dtDate, entry->bCanGoBack};
        data->PrepareReplayAction(asset->AssetID(), jump);
        // Subscribers hear only of jumps back that carry a date; a repGoTo or a zero date is not
        // announced.
        if (Action == repGoBack && dtDate != 0) NotifyReplayAction(jump);
        AppendLogVelmar("TReplayManager.ReplayAction : Asset={} Action={} Date={} CanGoBack={}",
                        asset->AssetID().ToString(), ActionName(Action), DateTimeToLogStr(dtDate),
                        BoolToStr(entry->bCanGoBack));
      } else {
        AppendLogError("TReplayManager.ReplayAction : g_DataManager = nil or Asset = nil");
      }
    }
  }
  if (auto* hub = g_MarketDataFeed.load()) {
    hub->ReplayAction(entry->OriginalAssetID.nBolsa, nReplayID, Action, nSpeed, dtDate, nAgentID);
  }
  return true;
}

void TReplayManager::ReplayStatus(std::uint8_t nBolsa, std::int32_t nReplayID) {
  // An entry that has no replay id yet (-1) is not asked about, though the log line is written in
  // either case.
  if (auto* hub = g_MarketDataFeed.load(); hub && nReplayID >= 0) hub->ReplayStatus(nBolsa, nReplayID);
  AppendLogVelmar("TReplayManager.ReplayStatus: Exchange={} ReplayID={}", BolsaToStr(nBolsa), nReplayID);
}

void TReplayManager::ReplayRequestResult(const ReplayRequestResultRec& R) {
  // Drops everything from the first '+' on, to compare with the ticker of the waiting entry:
  // "ABCD+1" becomes "ABCD". Without a '+', find gives npos and substr keeps the whole ticker.
  const auto ticker = R.AssetID.strTicker.substr(0, R.AssetID.strTicker.find('+'));
  const auto pending = std::ranges::find_if(m_lstAssets, [&](const auto& entry) {
    return !entry->bActive && entry->nReplayID == -1 && entry->TranslatedAssetID.strTicker == ticker;
  });
  if (pending != m_lstAssets.end()) {
    if (R.bResult) {
      (*pending)->OriginalAssetID = R.AssetID;
      (*pending)->nReplayID = R.nReplayID;
      // ConfigureReplayStartDate refuses to work while a start is set, so it is zeroed here for
      // the replay that was just granted.
      m_dtReplayStart = 0;
    } else {
      // A refused request leaves nothing to follow, so its waiting entry goes. The controller is
      // told of the result in any case, even when no entry matched.
      m_lstAssets.erase(pending);
    }
  }
  m_Controller->ReplayRequestResult(R);
  PublishReplayClock();
}

// Settles a jump once its answer is known. A zero dtGoToStart means that no jump is under way, so
// a failed jump resets it.
void TReplayManager::ApplyJumpResult(ActiveReplayRec& entry, const TReplayActionRequestResultRec& R, bool bBack) {
  if (!R.bResult) {
    entry.dtGoToStart = 0;
    return;
  }
  TBaseDataLoader* loader = g_DataLoader;
  TAsset* asset = loader ? loader->GetAsset(entry.TranslatedAssetID) : nullptr;
  if (asset && entry.dtGoToStart > 0) {
    // An answer at midnight of the quote's day stands for the start of the replay. If dtReplayDate
    // holds 09:00 of that day, an answer of 00:00 gives an end of 09:00.
    const bool toDayStart = CompareDateTimeMS(R.dtDate, DateOf(asset->Quote().Date())) == 0;
    entry.dtGoToEnd = toDayStart ? entry.dtReplayDate : R.dtDate;
    AppendLogVelmar("TReplayManager.ReplayActionResult {} dtGoToEnd={} dtGoToStart={}", bBack ? "repGoBack" : "repGoTo",
                    DateTimeToLogStr(entry.dtGoToEnd), DateTimeToLogStr(entry.dtGoToStart));
    const int order = CompareDateTimeMS(entry.dtGoToEnd, entry.dtGoToStart);
    // The series are updated only when the jump moved in its own direction. A repGoTo from 10:00
    // to 11:00 qualifies; one from 10:00 to 09:30, or to 10:00 itself, clears both marks and
    // reports 100 percent at once, since no update is requested that could report progress.
    if (bBack ? order < 0 : order > 0) {
      if (IDataManager* data = g_DataManager) data->UpdateAllDataSeries(entry.TranslatedAssetID);
    } else {
      entry.dtGoToStart = 0;
      entry.dtGoToEnd = 0;
      m_Controller->ReplayIntraProgress(entry.nReplayID, 100);
    }
  }
  NewReplaySignal(R.dtDate, bBack);
}

void TReplayManager::ReplayActionResult(const TReplayActionRequestResultRec& R) {
  ActiveReplayRec* entry = FindEntry(R.nReplayID);
  if (!entry) return;
  // An answer cancels the mark that ReplayAction set for a stop, so after a failed stop the entry
  // counts as active again if it was active before.
  entry->bHasToDelete = false;
  // Read before a stopped entry goes.
  const auto status = entry->Status;

  if (R.Action == repStop && R.bResult) {
    // The survivor and both identifiers are read from the entry, so all of this must happen before
    // RemoveEntry destroys it.
    const auto survivor = SurvivorAsset(*entry);
    if (TBaseDataLoader* loader = g_DataLoader) loader->RemoveAsset(entry->TranslatedAssetID, survivor, true);
    if (auto* hub = g_MarketDataFeed.load())
      hub->RemoveAssetIDTranslation(entry->OriginalAssetID, entry->TranslatedAssetID);
    RemoveEntry(*entry);
    entry = nullptr;
  } else if (R.Action == repGoTo) {
    // Jumps are handled before bResult is tested, because ApplyJumpResult must also see failures
    // to reset the entry. The message texts compared further down therefore never apply to a jump.
    ApplyJumpResult(*entry, R, false);
  } else if (R.Action == repGoBack) {
    ApplyJumpResult(*entry, R, true);
  } else if (R.bResult) {
    if (R.Action == repPause) {
      // Reads the running clock before the status changes and makes that time the new base.
      m_dtReplaySignal = ReplayClock();
      entry->Status = resPaused;
    } else if (R.Action == repPlay) {
      // Only the local time is renewed. The replay time stays where the pause left it, so the
      // length of the pause is not counted.
      m_dtReplaySignalRcvd = Now();
      entry->Status = resPlaying;
    } else if (R.Action == repForward) {
      // Time already played is added to the base at the old speed before the new one is stored.
      // With a base of 10:00:00 taken 20 seconds ago at speed 2, the new base is 10:00:40; storing
      // the speed first would apply it to those 20 seconds too.
      m_dtReplaySignal = ReplayClock();
      m_dtReplaySignalRcvd = Now();
      entry->nSpeed = R.nSpeed;
    }
  } else if (R.strMsg == c_strNextOfferMissing) {
    m_dtReplaySignal = m_Controller->EndDate();
    m_dtReplaySignalRcvd = Now();
  } else if (R.strMsg == ReplayText("ReplayEnded")) {
    StopReplay();
  }
  m_rsReplayStatus = entry ? entry->Status : status;
  m_Controller->ReplayActionResult(R);
  PublishReplayClock();
}

// R is a copy because bCanGoBack is overwritten before the record goes on to the controller.
void TReplayManager::ReplayStatusResult(ReplayStatusResultRec R) {
  int index = -1;
  ActiveReplayRec* entry = FindEntry(R.nReplayID, &index);
  // Built before the branches, since they may change or destroy the entry. The log line thus shows
  // the state held before this answer.
  std::string suffix;
  if (entry)
    suffix = fmt::format(" R.Active={} R.Status={}", BoolToStr(entry->bActive), ReplayResultToStr(entry->Status));
  bool tookStart = false;

  if (entry && R.Status == resNotAvailable) {
    if (auto* hub = g_MarketDataFeed.load())
      hub->RemoveAssetIDTranslation(entry->OriginalAssetID, entry->TranslatedAssetID);
    // A marked entry has already been through this removal when its stop was requested.
    if (!entry->bHasToDelete) RemoveReplayFromVelmar(*entry);
    RemoveEntry(*entry);
    entry = nullptr;
    ClearReplayClock();
    // Told to the controller below as a status of a known replay.
    m_rsReplayStatus = R.Status;
    m_Controller->ReplayStatusResult(R, false);
    PublishReplayClock();
  } else if (entry) {
    if (!entry->bActive && R.Status == resOk) {
      entry->bActive = true;
      // Must come before the next two calls: it may replace dtReplayDate with the start that the
      // connection reported, and both calls pass that date on.
      ConfigureReplayStartDate(entry, &R);
      AddAssetToDB(*entry);
      SendKrovanRequestReplay(entry->OriginalAssetID, entry->dtReplayDate);
    }
    if (R.Status == resPaused) {
      if (R.dtStart != 0) {
        m_dtReplaySignal = entry->dtReplayDate = R.dtStart;
        m_dtReplaySignalRcvd = Now();
        tookStart = true;
      } else if (entry->Status == resPlaying) {
        // Only a change from playing to paused fixes the clock here. This and the next branch
        // compare the old status, so entry->Status may be overwritten only after them.
        m_dtReplaySignal = ReplayClock();
      }
    } else if (R.Status == resPlaying && entry->Status == resPaused) {
      m_dtReplaySignalRcvd = Now();
    }
    entry->Status = R.Status;
    entry->nSpeed = R.nSpeed;
    // Once true it stays true: a later status with false neither clears it nor reaches the
    // controller as false.
    entry->bCanGoBack = entry->bCanGoBack || R.bCanGoBack;
    R.bCanGoBack = entry->bCanGoBack;

    m_rsReplayStatus = R.Status;
    m_Controller->ReplayStatusResult(R, false);
    PublishReplayClock();
    if (tookStart) m_Controller->UpdateClock(true);
  }
  AppendLogVelmar("TReplayManager.ReplayStatusResult : ReplayID={} Pos={} Status={} Controller={}{}", R.nReplayID,
                  index, ReplayResultToStr(R.Status), BoolToStr(m_Controller != nullptr), suffix);
}

TDateTime TReplayManager::SessionStartOf(const ActiveReplayRec& entry) const {
  TMarketSession session = TMarketSession::Create(entry.RefAssetID.nBolsa);
  if (TBaseDataLoader* loader = g_DataLoader) {
    // Replaces the exchange's default session with the one for this ticker and day. If the session
    // then has no market day, the day of the replay is filled in, so the result falls on a real
    // date.
    loader->AfterManager().GetSessionForDay(entry.RefAssetID.nBolsa, session, entry.RefAssetID.strTicker,
                                            entry.dtReplayDate);
  }
  if (session.dtMarket == 0) session.dtMarket = DateOf(entry.dtReplayDate);
  return MarketSessionDate(session);
}

void TReplayManager::ConfigureReplayStartDate(ActiveReplayRec* entry, const ReplayStatusResultRec* R) {
  // The start is set once and kept until it is zeroed again, as ReplayRequestResult does. Until
  // then a further entry that becomes active only produces this log line and keeps its own date.
  if (m_dtReplayStart != 0 || !entry || !R) {
    AppendLogError(
        "TReplayManager.ConfigureReplayStartDate : a_ActiveReplay nil={} a_ReplayStatus nil={} "
        "m_dtReplayStart={}",
        BoolToStr(!entry), BoolToStr(!R), DateTimeToLogStr(m_dtReplayStart));
    return;
  }
  if (R->Status == resOk && R->dtStart != 0) {
    m_dtReplaySignal = entry->dtReplayDate = R->dtStart;
  } else {
    // Without a reported start only the clock moves to the session's start; the entry's
    // dtReplayDate stays as it was.
    m_dtReplaySignal = SessionStartOf(*entry);
  }
  m_dtReplayStart = m_dtReplaySignal;
  m_dtReplaySignalRcvd = Now();
  AppendLogVelmar("TReplayManager.ConfigureReplayStartDate : ReplayID={} ReplayStartDate={}", R->nReplayID,
                  DateTimeToLogStr(m_dtReplayStart));
}

// The main side keeps no series of its own, so the asset is added without them; the calculation side has the data.
void TReplayManager::AddAssetToDB(const ActiveReplayRec& entry) {
  AppendLogPerformance("TReplayManager.AddAssetToDB (AddNewAsset): " + entry.TranslatedAssetID.ToString(),
                       PerformanceLogType::pltVelmar, 0);
  if (IDataManager* data = g_DataManager)
    data->AddReplayAsset(entry.TranslatedAssetID, entry.RefAssetID, entry.dtReplayDate);
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->AddNewAsset(entry.TranslatedAssetID, {.bCreateData = false, .strFromClass = "AddAssetToDB"});
  }
}

void TReplayManager::SendKrovanRequestReplay(const TAssetIdentifier& AssetID, TDateTime dtDate) {
  AppendLogRoteamento("TReplayManager.SendKrovanRequestReplay: Start {} | {}", AssetID.ToString(),
                      DateTimeToLogStr(dtDate));
  TRoteamentoManager* routing = m_Routing;
  if (!routing) return;
  for (const auto& broker : routing->Brokers().CorretoraItems().Values()) {
    // Only the first test broker gets the request: the return at the end of the loop body stops
    // the search.
    if (!broker->IsTest()) continue;
    const auto messageID = broker->OrderSupport().GetNewMessageID("", 0);
    if (auto* feed = g_RoutingFeed.load()) feed->KrovanRequestReplay(broker->CorretoraID(), messageID, AssetID, dtDate);
    AppendLogRoteamento("TReplayManager.SendKrovanRequestReplay: Sent {} | {}", broker->CorretoraID(), messageID);
    return;
  }
}

// Picks the first listed asset that is neither the given one nor a replay. Without an exchange
// manager no asset can be recognised as a replay, so the first other asset is taken.
TAssetIdentifier TReplayManager::SurvivorAsset(const ActiveReplayRec& entry) const {
  TBaseDataLoader* loader = g_DataLoader;
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (loader) {
    for (const auto& asset : std::views::keys(loader->AssetList())) {
      if (asset != entry.TranslatedAssetID && !(exchanges && exchanges->IsReplay(asset))) return asset;
    }
  }
  return {"", ' '};
}

void TReplayManager::RemoveReplayFromVelmar(ActiveReplayRec& entry) {
  // Marked before anything can fail, so the entry stops counting as active even if a step below
  // throws. The entry stays in m_lstAssets; removing it is up to the caller.
  entry.bHasToDelete = true;
  const auto survivor = SurvivorAsset(entry);
  AppendLogVelmar("TReplayManager.RemoveReplayFromVelmar : Removing from forms with survivor={} ReplayAssetID={}",
                  survivor.ToString(), entry.TranslatedAssetID.ToString());
  // A failed step is reported and the removal goes on.
  if (TBaseDataLoader* loader = g_DataLoader) {
    // The two steps are guarded separately, so ReleasePending runs even when RemoveAsset fails.
    GuardedSilent("TReplayManager.RemoveReplayFromVelmar [RemoveAsset] : ",
                  [&] { loader->RemoveAsset(entry.TranslatedAssetID, survivor, true); });
    GuardedSilent("TReplayManager.RemoveReplayFromVelmar [ReleasePending] : ", [&] { loader->ReleasePending(); });
  }
  m_LastTimeLogged = 0;
  AppendLogVelmar("TReplayManager.RemoveReplayFromVelmar : Removed");
}

void TReplayManager::RemoveEntry(const ActiveReplayRec& entry) {
  // Compares addresses, not replay ids, since waiting entries share the id -1. The record is
  // destroyed here, so the caller's reference is invalid afterwards.
  std::erase_if(m_lstAssets, [&](const auto& held) { return held.get() == &entry; });
}

void TReplayManager::ClearlstAssets() {
  m_bCrossOrderFail = false;
  while (!m_lstAssets.empty()) {
    // Taken out of the list before its removal, so code called meanwhile no longer finds it and a
    // failing entry cannot be tried again. A failure ends the loop, and the entries not yet
    // reached stay in the list.
    auto entry = std::move(m_lstAssets.back());
    m_lstAssets.pop_back();
    const bool bRemoved =
        Guarded([&] { RemoveReplayFromVelmar(*entry); },
                [](const std::string& error) { AppendLogError("TReplayManager.ClearlstAssets : Error= {}", error); });
    if (!bRemoved) return;
  }
}

void TReplayManager::ChangeStatusRequestTimer() {
  // With requests still counted, the end is left to the view; otherwise the entries are cleared
  // directly. The controller gets resNotAvailable in both cases.
  m_Controller->CountRequests() > 0 ? StopReplay() : ClearlstAssets();
  m_Controller->ReplayStatusResult(resNotAvailable);
}

void TReplayManager::ReplayIntraProgress(const TAssetIdentifier& AssetID, std::int32_t nProgress) {
  for (const auto& entry : m_lstAssets) {
    // The list is being walked, so the controller must not add or remove entries during this call.
    // More than one entry can match.
    if (entry->TranslatedAssetID == AssetID) m_Controller->ReplayIntraProgress(entry->nReplayID, nProgress);
  }
}

void TReplayManager::StopReplay() {
  // Without an attached view this does nothing, and the entries stay as they are.
  if (m_View) m_View->StopReplay(true);
}

void TReplayManager::ServerConnectionChange(TConnectionState state, std::int32_t clientIndex,
                                            BrivantoServiceType service) {
  if (service != BrivantoServiceType::nstZephelReplay) return;
  if (state == TConnectionState::csConnectedLogged) {
    for (const auto& entry : m_lstAssets) {
      // Asks again for each replay after a login, since the answers replace the resUnknown that a
      // disconnect leaves behind. The entries are kept through the disconnect for this reason.
      if (entry->OriginalAssetID.nBolsa != 0) ReplayStatus(entry->OriginalAssetID.nBolsa, entry->nReplayID);
    }
  } else if (state == TConnectionState::csDisconnected) {
    for (const auto& entry : m_lstAssets) entry->Status = resUnknown;
    m_rsReplayStatus = resUnknown;
  }
  AppendLogConnection(fmt::format("TReplayManager.ServerConnectionChange: State={}", ConnectionStateToString(state)),
                      service, clientIndex);
}

void TReplayManager::AddReplaySubscriber(IReplayNotifiable* a_Notifiable) {
  if (!a_Notifiable) return AppendLogError("TReplayManager.AddReplaySubscriber : Tried adding nil subscriber");
  m_lstReplaySubscribers.Add(a_Notifiable);
}

void TReplayManager::RemoveReplaySubscriber(IReplayNotifiable* a_Notifiable) {
  if (!a_Notifiable) return AppendLogError("TReplayManager.RemoveReplaySubscriber : Tried removing nil subscriber");
  m_lstReplaySubscribers.Remove(a_Notifiable);
}

// ReplayAction calls this before the request is sent, so a listener hears of a jump that the
// connection may still refuse.
void TReplayManager::NotifyReplayAction(const ReplayActionRec& action) {
  m_lstReplaySubscribers.ForEachSubscriber(
      "TReplayManager.NotifyReplayAction", TWalkOrder::Reverse,
      [&](IReplayNotifiable& listener) { listener.ReplayActionChange(*this, action); });
}

// The manager keeps a reference to the pointer variable itself, so that variable must outlive it,
// even while it holds null.
void CreateReplayManager(TRoteamentoManager* const& Routing) {
  if (g_ReplayManagerObject) return;
  GuardedSilent("CreateReplayManager Failed | ", [&Routing] {
    // The object is published only after its constructor has finished. If that throws, both
    // globals keep their values and a later call can try again.
    g_ReplayManagerObject = std::make_unique<TReplayManager>(Routing).release();
    g_ReplayManager = g_ReplayManagerObject;
  });
}

void DestroyReplayManager() {
  // The shared pointer is cleared first, and the owning one before the destructor runs at the end
  // of the function, so nothing called during destruction finds the manager through either global.
  // A second call does nothing.
  g_ReplayManager = nullptr;
  const std::unique_ptr<TReplayManager> manager(std::exchange(g_ReplayManagerObject, nullptr));
}

}  // namespace velmar

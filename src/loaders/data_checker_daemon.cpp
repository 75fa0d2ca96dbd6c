// The checker's life, its loop, and the checks: asking the server, comparing, and deciding.
#include "loaders/data_checker_daemon.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "core/guarded.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/market/page_data_serie.h"
#include "model/ports/market_data_feed.h"
#include "model/session/login_types.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "series/serie_listeners.h"

namespace velmar {
namespace {

// Runs the checks as a chain of messages that the thread posts to itself: a queued request is
// asked of the server, its answer takes it off the queue and is compared with the checksums of the
// local files, and the series is found sound, rebuilt or queued for repair. Nothing polls the
// queues, so each ending must post the next step or leave that to a repair under way. The pending
// lists and the mark of the series now asked are shared with callers of CheckDataSerie under one
// mutex, which is released before file reading, feed requests and posts.
constexpr std::int64_t c_nSlowMessageNs = 1'000'000'000;
constexpr std::int32_t c_nMinRebuildCount = 10'000;
constexpr std::uint32_t c_nRebuildPriority = 10;
// Beyond these the series is loaded again instead of being repaired period by period.
constexpr std::size_t c_nMaxMissingPeriods = 50;
// Ten differing days are still repaired one by one; the eleventh turns the check into a rebuild.
// For yearly periods the third does.
constexpr std::size_t c_nMaxDailyFixes = 10;
constexpr std::size_t c_nMaxYearlyFixes = 2;

void LogChecksum(std::string_view text, std::int64_t ns = 0) {
  AppendLogPerformance(text, PerformanceLogType::pltChecksum, ns);
}

std::string ChecksumText(std::uint32_t value) { return FloatToStrF(value, TFloatFormat::ffNumber, 18, 0); }

std::string PeriodText(TDateTime dtDate, bool bYearly) {
  return bYearly ? std::to_string(YearOf(dtDate)) : DateToStr(dtDate);
}

// Yearly periods ignore the day, so 2 January 2023 and 29 December 2023 are one period; the others
// ignore the time of day.
bool SamePeriod(TDateTime a, TDateTime b, bool bYearly) {
  return bYearly ? YearOf(a) == YearOf(b) : DateOf(a) == DateOf(b);
}

// Sets aside each period whose local file differs from the server's checksum, or that only one side has, and logs
// why.
void ComparePeriods(const DataSerieChecksumRequest& Request, const DataSerieChecksumAssetRec& Answer, bool bYearly,
                    AssetCheckResult& check) {
  const auto& server = Answer.lstChecksum;
  const auto& local = check.lstChecksum;
  const bool bTrades = Request.DataSerieID.IsTradeSerie();
  // Daily bar series start at the second period on both sides, so their first is not compared;
  // yearly and trade series start at the first. When a single local period faces several of the
  // server, a start at 1 would pass over it, so the start is 0: local 1 and server 3 give 0, local
  // 4 and server 5 give 1.
  const std::size_t s0 = bYearly || bTrades || (local.size() == 1 && server.size() > 1) ? 0 : 1;
  std::size_t i = s0;
  std::size_t j = s0;
  if (server.empty()) {
    // HandleDataSerieFix reads this flag and then posts itself a newly created series instead of
    // asking the server for items.
    check.bServerEmpty = true;
    for (; j < local.size(); ++j) {
      LogChecksum(fmt::format("   Erro 4 : [Local] {} <> Server Empty", DateToStr(local[j].dtDate)));
      check.lstFix.push_back(local[j]);
    }
  } else {
    // The walk is a merge and needs both lists in ascending date order. With server days 3, 4, 5
    // and local days 3, 5, starting at 0, the 3s match, the 4 meets the local 5 and is set aside,
    // then the 5s match.
    for (; i < server.size(); ++i, ++j) {
      if (j >= local.size()) continue;
      const DataSerieCheckDay& S = server[i];
      const DataSerieCheckDay& L = local[j];
      if (!SamePeriod(S.dtDate, L.dtDate, bYearly)) {
        if (S.dtDate < L.dtDate) {
          LogChecksum(fmt::format("   Erro 0 : [Serv]{} < {}[Local] Local file missing. ChecksumLocal: {}",
                                  PeriodText(S.dtDate, bYearly), PeriodText(L.dtDate, bYearly),
                                  ChecksumText(L.nChecksum)));
          // The entry borrows the fields of the next local period and changes the date alone, so
          // its qidLastLocal is that of a later period. KeepForRepair notices this and dates the
          // repair by the period itself.
          DataSerieCheckDay missing = L;
          missing.dtDate = S.dtDate;
          check.lstFix.push_back(missing);
          // Cancels the loop's ++j, so that the same local period meets the next server one. At j
          // = 0 the unsigned value wraps and the increment brings it back to 0.
          --j;
        } else {
          LogChecksum(bYearly ? fmt::format("   Erro 0 : [Serv]{} > {}[Local] Local file not found in server. "
                                            "ChecksumLocal: {}",
                                            YearOf(S.dtDate), YearOf(L.dtDate), ChecksumText(L.nChecksum))
                              : fmt::format("   Erro 0 : [Serv]{} > Local:{}[Local] Local file not found in server. "
                                            "ChecksumLocal: {}",
                                            DateToStr(S.dtDate), DateToStr(L.dtDate), ChecksumText(L.nChecksum)));
          DataSerieCheckDay extra = L;
          // For a period before the first known date HandleDataSerieFix skips the request to the
          // server. Yearly periods are measured against dtFirstDaily, the others against
          // dtFirstTrade.
          extra.bPriorToFirstTrade = L.dtDate < (bYearly ? Request.dtFirstDaily : Request.dtFirstTrade);
          check.lstFix.push_back(extra);
          --i;
        }
      } else if (S.nChecksum == 0 || S.nSize == 0) {
        // Comes before the two comparisons below, since a zero from the server would otherwise
        // count as a difference. The period is logged and left as it is.
        LogChecksum(
            fmt::format("   Erro 3 : [Servidor não calculou checksum ou não temos itens nesse dia] : [Serv] "
                        "{} : {} <?> {} | {} <?> {} [Local]",
                        DateToStr(S.dtDate), ChecksumText(S.nChecksum), ChecksumText(L.nChecksum), S.nSize, L.nSize));
      } else if (S.nSize != L.nSize) {
        LogChecksum(fmt::format("   Erro 1 : [Serv] {} <> {} [Local]  Date: {}  Diff: {} ChecksumLocal: {}", S.nSize,
                                L.nSize, DateToStr(S.dtDate), std::llabs(S.nSize - L.nSize),
                                ChecksumText(L.nChecksum)));
        check.lstFix.push_back(L);
      } else if (S.nChecksum != L.nChecksum) {
        LogChecksum(fmt::format("   Erro 2 : {} [Serv]:{} : {} <> {} {} [Local] Count OK:{}", DateToStr(S.dtDate),
                                Answer.qidLastServ.ToString(), ChecksumText(S.nChecksum), ChecksumText(L.nChecksum),
                                L.qidLastLocal.ToString(), S.nSize));
        check.lstFix.push_back(L);
      } else if (i == s0 || i == server.size() - 1) {
        LogChecksum(fmt::format("{} : [Serv] {} : {} = {} | {} = {} [Local]", i == s0 ? " First OK" : "  Last OK",
                                DateToStr(S.dtDate), ChecksumText(S.nChecksum), ChecksumText(L.nChecksum), S.nSize,
                                L.nSize));
      }
    }
  }
}

// A file that lies wholly before the check's start still gives a period, of no item. Such periods have no counterpart
// on the server, and left in they would shift every local period against the server's.
void DropPeriodsBeforeTheFirstItem(std::vector<DataSerieCheckDay>& local) {
  // When no period holds an item the whole list goes. Empty periods after the first filled one
  // stay: sizes 0, 0, 5, 0, 7 become 5, 0, 7.
  const auto first = std::ranges::find_if(local, [](const DataSerieCheckDay& period) { return period.nSize != 0; });
  local.erase(local.begin(), first);
}

void LogWrongSerie(const TDataSerieIdentifier& Asked, const TDataSerieIdentifier& Answered) {
  LogChecksum("TDataCheckerDaemon.HandleDataSerieChecksumResult: WRONG DATASERIE");
  LogChecksum(Asked.ToString());
  LogChecksum(Answered.ToString());
}

}  // namespace

TDataCheckerDaemon::TDataCheckerDaemon(TThreadID ParentThreadID)
    : m_ParentThreadID(ParentThreadID), m_strBaseDir(GetCheckedSerieFilePath()) {
  AppendLogMessages("TDataCheckerDaemon     Thread:{0} (#{0:08x})", ThreadID());
  m_Thread.SetPriority(TThreadPriority::tpLowest);
  // Without a feed the list stays empty until HandleLoginResult fills it. It has no lock: it is
  // written here before the thread is started, and afterwards on the checker's own thread.
  if (const IMarketDataFeed* feed = g_MarketDataFeed) m_arServerExchanges = feed->GetExchanges();
  SetCriticalErrorHandle(MainWindowHandle, WM_CRITICAL_ERROR);
  AppendLogMessages("TDataCheckerDaemon     Creation Completed");
}

TDataCheckerDaemon::~TDataCheckerDaemon() { m_Thread.Stop(); }

void TDataCheckerDaemon::Release() { m_Thread.Terminate(); }

void TDataCheckerDaemon::Post(TMessageID id) const { SafePostThreadMessage(ThreadID(), id); }

std::size_t TDataCheckerDaemon::PendingChecksumCount() const {
  const std::scoped_lock lock(m_csPendingCheckAssets);
  return m_lstPendingChecksum.size();
}

std::size_t TDataCheckerDaemon::PendingFixCount() const {
  const std::scoped_lock lock(m_csPendingCheckAssets);
  return m_lstPendingFix.size();
}

void TDataCheckerDaemon::CheckDataSerie(DataSerieChecksumRequest Request) {
  bool bStart = false;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    // The series being asked is still at the front of the pending list and the one under repair at
    // the front of the fix list, so the two searches also cover work in progress.
    const auto same = [&](const auto& entry) { return entry.DataSerieID == Request.DataSerieID; };
    if (std::ranges::any_of(m_lstPendingChecksum, same) || std::ranges::any_of(m_lstPendingFix, same)) return;
    m_lstPendingChecksum.push_back(std::move(Request));
    // The first request into an idle list starts the chain; later ones are reached when the check
    // before them ends. Two quick calls give sizes 1 and 2, so one message is posted.
    bStart = m_lstPendingChecksum.size() == 1 && !m_DataSerieChecksum;
  }
  if (bStart) Post(WM_CHECK_ASSET_CHECKSUM);
}

void TDataCheckerDaemon::Execute() {
  auto& loop = m_Thread.Loop();
  GuardedSilent(this, "TDataCheckerDaemon.Execute : ", [&] {
    while (!m_Thread.Terminated()) {
      auto message = loop.Get();
      if (!message) break;
      ProcessMessage(*message);
      TMessageLoop::Dispatch(*message);
    }
  });
  ExecuteDestroy();
}

// The lists themselves stay until the object goes: another thread may still call CheckDataSerie.
void TDataCheckerDaemon::ExecuteDestroy() {
  AppendLogVelmar("TDataCheckerDaemon.ExecuteDestroy ThreadID={}", ThreadID());
  const std::scoped_lock lock(m_csPendingCheckAssets);
  m_lstPendingFix.clear();
  m_lstChecksumResult.clear();
  m_lstPendingChecksum.clear();
}

void TDataCheckerDaemon::ProcessMessage(TMessage& Message) {
  if (!Message.IsThreadMessage()) return;
  const TMessageID id = Message.ID();
  const TStopwatch watch;
  bool bHandled = true;
  Guarded(
      [&] {
        switch (id) {
          case WM_DATA_SERIE_CHECKSUM_RESULT: {
            auto [reply, answer] = Message.Take<DataSerieChecksumReplyRec, DataSerieChecksumAssetRec>();
            HandleDataSerieChecksumResult(reply, std::move(answer));
            break;
          }
          case WM_DATA_SERIE_CHECKSUM_TIMEOUT:
            // A time-out without a payload names no series; HandleChecksumTimeout then applies it
            // to the check being asked.
            HandleChecksumTimeout(Message.HasPayload() ? std::optional(Message.Get<TDataSerieIdentifier>())
                                                       : std::nullopt);
            break;
          case WM_LOGIN_RESULT: HandleLoginResult(Message.Get<LoginInfoType>()); break;
          case WM_CHECK_ASSET_CHECKSUM: HandleDataSerieChecksum(); break;
          case WM_CHECK_ASSET_FIX: HandleDataSerieFix(); break;
          case WM_CHECK_ASSET_FIX_RESULT:
            HandleDataSerieFixResult(Message.Take<std::shared_ptr<TPageDataSerie>>());
            break;
          case WM_CLEAR_CHECKSUM: HandleClearChecksum(Message.Get<TServerExchangeListRec>()); break;
          default: bHandled = false;
        }
      },
      [&](const std::string& error) {
        // An error ends the handling of this one message; the loop goes on with the next.
        TExceptionObject::SilentException(
            this, fmt::format("TDataCheckerDaemon.ProcessMessage : {} {}", GetWindowMessageName(id), error));
      });
  const std::int64_t took = watch.ElapsedNanos();
  if (bHandled && took > c_nSlowMessageNs) {
    LogChecksum(fmt::format("TDataCheckerDaemon.ProcessMessage({}): ", GetWindowMessageName(id)), took);
  }
}

// Asks the server about the front of the list without removing it: the entry stays until its
// answer, time-out or clearing, so that CheckDataSerie keeps refusing the same series meanwhile.
void TDataCheckerDaemon::HandleDataSerieChecksum() {
  std::optional<DataSerieChecksumRequest> request;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    // One check is asked at a time, so a surplus message does nothing. Other methods rely on this
    // and post without testing.
    if (m_DataSerieChecksum) return;
    if (!m_lstPendingChecksum.empty()) {
      request = m_lstPendingChecksum.front();
      m_DataSerieChecksum = request->DataSerieID;
    }
  }
  if (!request) return LogChecksum("TDataCheckerDaemon.HandleDataSerieChecksum:  Empty");
  if (IMarketDataFeed* feed = g_MarketDataFeed) {
    feed->RequestDataSerieChecksum(request->DataSerieID, ThreadID(), request->nRebuildCount, request->dtStart);
  }
}

void TDataCheckerDaemon::HandleDataSerieChecksumResult(const DataSerieChecksumReplyRec& Reply,
                                                       DataSerieChecksumAssetRec Answer) {
  std::optional<DataSerieChecksumRequest> request;
  std::optional<TDataSerieIdentifier> asked;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    // A late answer, of a check that timed out or was cleared, must not take the check that is now asked.
    if (m_lstPendingChecksum.empty()) {
      // With nothing waiting, for instance after a clear, no answer is expected, and a leftover
      // mark would block the next check.
      m_DataSerieChecksum.reset();
    } else if (m_DataSerieChecksum && *m_DataSerieChecksum == Answer.DataSerieID) {
      request = std::move(m_lstPendingChecksum.front());
      m_lstPendingChecksum.pop_front();
      m_DataSerieChecksum.reset();
    } else {
      asked = m_DataSerieChecksum.value_or(m_lstPendingChecksum.front().DataSerieID);
    }
  }
  if (asked) {
    LogWrongSerie(*asked, Answer.DataSerieID);
    // Restarts a chain that stands idle. If a check is still being asked, HandleDataSerieChecksum
    // returns at once and that check goes on waiting for its own answer.
    return Post(WM_CHECK_ASSET_CHECKSUM);
  }
  if (!request) return LogChecksum("TDataCheckerDaemon.HandleDataSerieChecksumResult: Empty");
  // Runs after the lock is released, because it reads page files and itself takes the lock to
  // queue a repair; the mutex is not recursive.
  Guarded([&] { CompareChecksums(*request, Reply, Answer); },
          [this](const std::string& error) {
            TExceptionObject::SilentException(this, "TDataCheckerDaemon.HandleDataSerieChecksumResult Error=" + error);
            // The check is over either way; without this post the checker would wait for ever.
            Post(WM_CHECK_ASSET_CHECKSUM);
          });
}

void TDataCheckerDaemon::CompareChecksums(const DataSerieChecksumRequest& Request,
                                          const DataSerieChecksumReplyRec& Reply,
                                          const DataSerieChecksumAssetRec& Answer) {
  const TDataSerieIdentifier& serie = Request.DataSerieID;
  AssetCheckResult check{.DataSerieID = serie};
  const bool bInvalid =
      !ComputeDataSerieChecksum(serie, check.lstChecksum, Reply.bIsIndex, Answer.qidLastServ, Reply.dtStart);
  // A single local period with checksum 0 counts as no local data, so the size test below sees an
  // empty list.
  if (check.lstChecksum.size() == 1 && check.lstChecksum.front().nChecksum == 0) check.lstChecksum.clear();
  DropPeriodsBeforeTheFirstItem(check.lstChecksum);
  const auto& server = Answer.lstChecksum;
  const auto& local = check.lstChecksum;
  const bool bTrades = serie.IsTradeSerie();

  // Judged by count before any period is compared: 300 server periods against 249 local ones
  // exceed 249 + 50 and lead to a rebuild, against 250 they do not. Trade series are spared the
  // count test, but an invalid local date sends them to a rebuild too.
  if (bInvalid || (!bTrades && server.size() > local.size() + c_nMaxMissingPeriods)) {
    std::string text =
        fmt::format("  Rebuild : {} | [Server] {} <> {} [Local]", serie.ToString(), server.size(), local.size());
    if (!server.empty() && !local.empty()) {
      text +=
          fmt::format(" | Server: {} to {} | Local: {} to {}", DateToStr(server.front().dtDate),
                      DateToStr(server.back().dtDate), DateToStr(local.front().dtDate), DateToStr(local.back().dtDate));
    }
    LogChecksum(text + fmt::format(" | InvalidDate: {} | qidLastServ: {}", BoolToLogText(bInvalid),
                                   Answer.qidLastServ.ToString()));
    ++g_nDataserieChecksumFAIL;
    return SendRebuildRequest(serie, Reply.nRebuildCount);
  }

  const bool bYearly = !UsesDailyChecksum(Answer.DataSerieID);
  ComparePeriods(Request, Answer, bYearly, check);
  if (check.lstFix.empty()) {
    LogChecksum(
        fmt::format(" Check OK : {} Size Serv: {} Size Local {}", serie.ToString(), server.size(), local.size()));
    ++g_nDataserieChecksumOK;
    return Post(WM_CHECK_ASSET_CHECKSUM);
  }
  ++g_nDataserieChecksumFAIL;
  const std::size_t nMaxFixes = bYearly ? c_nMaxYearlyFixes : c_nMaxDailyFixes;
  // Trade series, and those for which the server sent no period, go on to repair however many
  // periods differ.
  if (!server.empty() && !bTrades && check.lstFix.size() > nMaxFixes) {
    LogChecksum(fmt::format("  Rebuild : {} | Fixing {} files from {} to {}", serie.ToString(), check.lstFix.size(),
                            DateToStr(check.lstFix.front().dtDate), DateToStr(check.lstFix.back().dtDate)));
    return SendRebuildRequest(serie, Reply.nRebuildCount);
  }

  std::size_t nPosition = 0;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    // The size before the push tells whether repairs are already running: at 0 this entry must
    // start them, otherwise PostNextAfterFix reaches it in turn. In neither case is the next check
    // posted here; PostNextAfterFix does that once the fix list is empty.
    nPosition = m_lstPendingFix.size();
    m_lstPendingFix.push_back(std::move(check));
  }
  if (nPosition == 0) return Post(WM_CHECK_ASSET_FIX);
  LogChecksum(fmt::format(" m_lstPendingFix busy : Size: {}", nPosition));
}

void TDataCheckerDaemon::SendRebuildRequest(const TDataSerieIdentifier& DataSerieID, std::int32_t nRebuildCount) const {
  // The upper bound is applied last and therefore wins. A count of 500 is raised to 10,000 and one
  // of 25,000 stays, each as far as GetMaxSerieRequestCount() allows.
  const DataSerieRequest request{
      .DataSerieID = DataSerieID,
      .nCandles = std::min(std::max(nRebuildCount, c_nMinRebuildCount), GetMaxSerieRequestCount()),
      .bFromChecksum = true,
      .nPriority = c_nRebuildPriority};
  AppendLogVelmar("TDataCheckerDaemon.SendRebuildRequest:{}", DataSerieID.ToString());
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->RequestQuoteSerie(request);
  SendStatistic(TVelmarStatisticType::stChecksum, DataSerieID.ToString(), "Rebuild");
  // The next check does not wait for the rebuilt series to arrive.
  Post(WM_CHECK_ASSET_CHECKSUM);
}

// The market-data client names the series whose request timed out: a late time-out of a check or repair that has
// already ended must not drop the one that now waits.
void TDataCheckerDaemon::HandleChecksumTimeout(const std::optional<TDataSerieIdentifier>& DataSerieID) {
  std::optional<DataSerieChecksumRequest> dropped;
  bool bRepair = false;
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    const bool bAsking = m_DataSerieChecksum && (!DataSerieID || *m_DataSerieChecksum == *DataSerieID);
    if (bAsking && !m_lstPendingChecksum.empty()) {
      dropped = std::move(m_lstPendingChecksum.front());
      m_lstPendingChecksum.pop_front();
    }
    if (bAsking) m_DataSerieChecksum.reset();
    // A time-out without a series never ends a repair; one that names the front of the fix list
    // does, unless that series is also the check being asked.
    bRepair =
        !bAsking && DataSerieID && !m_lstPendingFix.empty() && m_lstPendingFix.front().DataSerieID == *DataSerieID;
  }
  // AbandonFix locks the same non-recursive mutex, so the call stands outside the block above.
  if (bRepair) return AbandonFix(*DataSerieID, "Server timeout");
  if (!dropped) {
    LogChecksum("TDataCheckerDaemon.HandleChecksumTimeout: [ERROR] Server timeout:" +
                (DataSerieID ? " " + DataSerieID->ToString() : std::string()));
    return;
  }
  LogChecksum("TDataCheckerDaemon.HandleChecksumTimeout: [ERROR] Server timeout: " + dropped->DataSerieID.ToString());
  SendStatistic(TVelmarStatisticType::stChecksumTimeout, dropped->DataSerieID.ToString());
  Post(WM_CHECK_ASSET_CHECKSUM);
}

bool TDataCheckerDaemon::BelongsTo(const TDataSerieIdentifier& DataSerieID, TServerExchangeSpan Cleared) const {
  // The series' nBolsa is looked up among the exchanges that the feed or the last login result
  // gave, so the match depends on that list being current.
  return ContainsServerExchange(Cleared, FindServerExchange(m_arServerExchanges, DataSerieID.AssetID.nBolsa));
}

void TDataCheckerDaemon::HandleClearChecksum(const TServerExchangeListRec& Cleared) {
  const TServerExchangeSpan exchanges = Cleared.arExchanges;
  const auto matches = [&](const auto& entry) { return BelongsTo(entry.DataSerieID, exchanges); };
  std::string strNote;
  bool bRestart = false;
  bool bFixCleared = false;
  std::size_t arBefore[3];
  std::size_t arAfter[3];
  {
    const std::scoped_lock lock(m_csPendingCheckAssets);
    arBefore[0] = m_lstPendingChecksum.size();
    arBefore[1] = m_lstPendingFix.size();
    arBefore[2] = m_lstChecksumResult.size();
    std::erase_if(m_lstPendingChecksum, matches);
    // Must be read before the erase: afterwards front() is already another series, or the list is
    // empty.
    bFixCleared = !m_lstPendingFix.empty() && matches(m_lstPendingFix.front());
    std::erase_if(m_lstPendingFix, matches);
    std::erase_if(m_lstChecksumResult, matches);
    arAfter[0] = m_lstPendingChecksum.size();
    arAfter[1] = m_lstPendingFix.size();
    arAfter[2] = m_lstChecksumResult.size();
    if (m_DataSerieChecksum) {
      bRestart = BelongsTo(*m_DataSerieChecksum, exchanges);
      strNote = fmt::format("[Current] Cleared={} Serie={}", BoolToLogText(bRestart), m_DataSerieChecksum->ToString());
      // Without the reset HandleDataSerieChecksum would take the cleared check for one still being
      // asked and start nothing.
      if (bRestart) m_DataSerieChecksum.reset();
    }
  }
  // When a check of another exchange is being asked, its own answer carries the chain on. If the
  // repair was cleared as well, two messages may start a check, and the second finds one already
  // asked.
  if (bRestart) Post(WM_CHECK_ASSET_CHECKSUM);
  // The repair under way went with its exchange: the queue behind it moves on.
  if (bFixCleared) PostNextAfterFix();
  LogChecksum(
      fmt::format("TDataCheckerDaemon.HandleClearChecksum: {}\r\n[PendingChecksum] Before={} After={}\r\n"
                  "[PendingFix] Before={} After={}\r\n[ChecksumResult] Before={} After={}\r\n{}",
                  ServerExchangeNamesToString(exchanges), arBefore[0], arAfter[0], arBefore[1], arAfter[1], arBefore[2],
                  arAfter[2], strNote));
}

void TDataCheckerDaemon::HandleLoginResult(const LoginInfoType& Info) {
  m_arServerExchanges = Info.arExchanges;
  LogChecksum("TDataCheckerDaemon.HandleLoginResult: " + ServerExchangeNamesToString(m_arServerExchanges));
}

}  // namespace velmar

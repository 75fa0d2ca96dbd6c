// velmar-bench: measures the library through its public header against the loopback servers of
// velmar-bench-server, which runs in a second process, and beside it two references: a bare blocking socket on
// loopback and velmar-bench-quickfix. Prints a table and writes the figures as JSON.
//
// Usage: velmar-bench BIN_DIR OUTPUT.json [--brief | --flood COUNT | --assets COUNT | --orders COUNT |
//                                          --acceptances COUNT | --spaced-orders COUNT | --closed CLOSED |
//                                          --closed-assets CLOSED | --ticks COUNT | --book LEVELS | --tick-waits COUNT
//                                          |
//                                          --spaced-ticks COUNT | --burst SECONDS]
//
// --flood logs in, subscribes PETR4 and measures one flood of COUNT trades alone. Under callgrind, started with
// --instr-atstart=no, only that flood is counted, so that the instructions of a trade are the total over COUNT.
// --assets measures a flood of COUNT trades of PETR4 alone, then subscribes the 999 more assets and measures another,
// as the full run does for assets_1000_vs_1; under callgrind only the second is run and counted.
// --orders does the same for COUNT orders, each cancelled once accepted, after five that are not counted, and also
// prints how often each thread went to sleep meanwhile and how much processor time it had. --acceptances runs as
// --orders, but callgrind counts each order only from SendOrder to the callback that brings its acceptance: the way
// that sets its latency. --spaced-orders runs as --orders, but sends each order kOrderQuiet after the callback of the
// last one's cancellation, when the threads on an order's way have long gone to sleep, as a host that trades now and
// then finds them. --closed runs as --orders, for 20 orders, once the account holds CLOSED closed orders, which
// the broker's desk makes up as for the full run's order costs; --closed-assets the same with the 999 more assets
// subscribed first, as the full run's round of 50,000 closed orders has them. Before each the library is let settle
// (see SettleLibrary), so that what the last cancellation left to do, its log lines above all, is not counted against
// the order, and the host waits for the acceptance asleep, so that its own waiting is not counted either; the servers
// keep a heartbeat that falls due meanwhile until the acceptance has come. --book grows the price book of VALE3 to
// LEVELS levels and measures 2,000 changes at its second-best level, which callgrind alone counts. --ticks logs in,
// subscribes PETR4 and measures COUNT ticks, one at a time, from the server's write to the trade callback;
// --spaced-ticks the same with each tick written 5 ms after the last.
// --burst runs one round of the burst figures alone: eight host threads send market orders for SECONDS, then the host
// waits for every order's final callback; the same burst with DLLFinalize called as soon as it ends; and one order
// with DLLFinalize called once it has ended.
// --tick-waits measures in five rounds, COUNT of each, ticks back to back and 5 ms apart beside the bare socket read
// by a reader that spins and by one that blocks 5 ms apart, and the library's processor time while 1,000 ticks a
// second come for 5 s, as the full run does.
//
// --orders and --ticks also write, to OUTPUT.json.windows, the ids of this process and the server's, then the
// monotonic times of each measured order (sent, back from SendOrder, accepted) or tick (written, seen), in
// nanoseconds, one a line: scripts/order-stages lays a trace of the threads' sleeps and wake-ups over them.
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "velmar/velmar.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define RUNNING_ON_VALGRIND 0
#endif

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

std::int64_t Nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count();
}

std::u16string Wide(std::string_view text) { return {text.begin(), text.end()}; }

bool Equals(const char16_t* text, std::u16string_view expected) {
  return text && std::u16string_view(text) == expected;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// Waits, without taking the processor from the threads that are measured, until the condition holds. Under valgrind,
// which runs the threads one at a time and far slower, it waits ten times as long.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = TClock::now() + limit * (RUNNING_ON_VALGRIND ? 10 : 1);
  while (!condition()) {
    if (TClock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

// Asleep until the monotonic clock reads `time`, in nanoseconds.
void SleepUntilNanoseconds(std::int64_t time) {
  std::this_thread::sleep_until(TClock::time_point(std::chrono::nanoseconds(time)));
}

// A child process that answers a command line with one line.
class TChild {
 public:
  explicit TChild(const std::vector<std::string>& command) {
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<char*> arguments;
    for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    if (posix_spawn(&m_nPid, arguments[0], &actions, nullptr, arguments.data(), environ) != 0)
      throw std::runtime_error("cannot start " + command[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    m_pIn = fdopen(input[1], "w");
    m_pOut = fdopen(output[0], "r");
  }
  ~TChild() {
    Send("quit");
    std::fclose(m_pIn);
    std::fclose(m_pOut);
    waitpid(m_nPid, nullptr, 0);
  }

  pid_t Pid() const { return m_nPid; }

  void Send(std::string_view line) {
    fmt::print(m_pIn, "{}\n", line);
    std::fflush(m_pIn);
  }
  std::string Line() {
    std::string line;
    for (int c; (c = std::fgetc(m_pOut)) != EOF && c != '\n';) line += static_cast<char>(c);
    if (line.empty() && std::feof(m_pOut)) throw std::runtime_error("the server stopped");
    return line;
  }
  std::string Ask(std::string_view line) {
    Send(line);
    return Line();
  }
  // The same, for a command that must succeed.
  std::string Must(std::string_view line) {
    std::string answer = Ask(line);
    if (answer.starts_with("error")) throw std::runtime_error(fmt::format("{}: {}", line, answer));
    return answer;
  }

 private:
  pid_t m_nPid = 0;
  FILE* m_pIn = nullptr;
  FILE* m_pOut = nullptr;
};

// What the callbacks saw. They run on the library's threads.
struct TSeen {
  std::atomic<bool> bAccounts = false;
  std::atomic<std::uint64_t> nTrades = 0;
  std::atomic<std::int64_t> nLastTradeAt = 0;
  std::atomic<std::uint64_t> nBookChanges = 0;
  std::atomic<std::uint64_t> nCanceled = 0;  // callbacks that bring a cancellation, of any order
  // Of each order by its local id: when the server's acceptance and its cancellation reached the host, and its last
  // status with its text. The acceptance may come before SendOrder has returned the id.
  std::mutex csOrders;
  std::map<std::int64_t, std::int64_t> dctAcceptedAt;
  std::map<std::int64_t, std::int64_t> dctCanceledAt;
  std::map<std::int64_t, std::string> dctStatus;
  // Of each order, when the first callback that brought a final status reached the host; and the last such time.
  std::map<std::int64_t, std::int64_t> dctFinalAt;
  std::atomic<std::int64_t> nLastFinalAt = 0;
  // --acceptances: callgrind counts until the next acceptance reaches the host, which waits for it asleep, so that
  // its waiting is not counted.
  std::atomic<bool> bCountingToAcceptance = false;
  std::condition_variable cvAccepted;
} g_Seen;

std::optional<std::int64_t> AcceptedAt(std::int64_t id) {
  const std::lock_guard lock(g_Seen.csOrders);
  const auto found = g_Seen.dctAcceptedAt.find(id);
  return found == g_Seen.dctAcceptedAt.end() ? std::nullopt : std::optional(found->second);
}

// For --acceptances: asleep until the order's acceptance has reached the host, for at most five minutes.
bool SleepUntilAccepted(std::int64_t id) {
  std::unique_lock lock(g_Seen.csOrders);
  return g_Seen.cvAccepted.wait_for(lock, std::chrono::minutes(5), [&] { return g_Seen.dctAcceptedAt.contains(id); });
}

bool Canceled(std::int64_t id) {
  const std::lock_guard lock(g_Seen.csOrders);
  return g_Seen.dctCanceledAt.contains(id);
}

// When the callback that brought the order's cancellation ran, on the benchmark's clock.
TClock::time_point CanceledAt(std::int64_t id) {
  const std::lock_guard lock(g_Seen.csOrders);
  return TClock::time_point(std::chrono::nanoseconds(g_Seen.dctCanceledAt.at(id)));
}

// The statuses after which an order changes no more.
bool IsFinalStatus(const char16_t* status) {
  for (const std::u16string_view final : {u"Filled", u"Canceled", u"Rejected", u"Expired", u"PartiallyFilledCanceled",
                                          u"PartiallyFilledExpired", u"OrderNotCreated", u"CanceledByAdmin"}) {
    if (Equals(status, final)) return true;
  }
  return false;
}

// Each session starts the library on a data folder of its own, where local order ids begin again.
void ForgetOrders() {
  const std::lock_guard lock(g_Seen.csOrders);
  g_Seen.dctAcceptedAt.clear();
  g_Seen.dctCanceledAt.clear();
  g_Seen.dctStatus.clear();
  g_Seen.dctFinalAt.clear();
  g_Seen.nLastFinalAt = 0;
}

std::size_t FinalCount() {
  const std::lock_guard lock(g_Seen.csOrders);
  return g_Seen.dctFinalAt.size();
}

void OnState(int32_t, int32_t) {}

void OnAccounts(int32_t, int32_t changed) {
  if (changed == -1) g_Seen.bAccounts = true;
}

void OnInitialized() { SetBrokerAccountListChangedCallback(OnAccounts); }

void OnTrade(const TConnectorAssetIdentifier*, const void*, uint32_t) {
  g_Seen.nLastTradeAt.store(Nanoseconds(), std::memory_order_relaxed);
  g_Seen.nTrades.fetch_add(1, std::memory_order_release);
}

void OnOrderChange(TAssetIDRec, int32_t, int32_t, int32_t, int32_t, int32_t, double, double, double, int64_t id,
                   const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t* status,
                   const char16_t*, const char16_t* message) {
  const std::int64_t now = Nanoseconds();
  const std::lock_guard lock(g_Seen.csOrders);
  std::string& text = g_Seen.dctStatus[id];
  text.clear();
  for (const char16_t* part : {status, message})
    for (; part && *part; ++part) text += *part < 128 ? static_cast<char>(*part) : '?';
  if (Equals(status, u"New") && g_Seen.dctAcceptedAt.try_emplace(id, now).second &&
      g_Seen.bCountingToAcceptance.exchange(false)) {
    CALLGRIND_STOP_INSTRUMENTATION;
    g_Seen.cvAccepted.notify_all();
  }
  if (Equals(status, u"Canceled")) {
    g_Seen.dctCanceledAt.try_emplace(id, now);
    g_Seen.nCanceled.fetch_add(1, std::memory_order_release);
  }
  if (IsFinalStatus(status) && g_Seen.dctFinalAt.try_emplace(id, now).second) g_Seen.nLastFinalAt = now;
}

void OnPriceBook(TAssetIDRec, int32_t, int32_t, int32_t, int64_t, int64_t, double, void* sells, void* buys) {
  if (sells) FreePointer(sells, 0);
  if (buys) FreePointer(buys, 0);
  g_Seen.nBookChanges.fetch_add(1, std::memory_order_release);
}

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double ProcessorSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec time{};
  clock_gettime(clock, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// Processor time of the library's own threads: that of the process but for the thread that runs the benchmark, which
// polls while it waits. What this thread spends inside the library's exports is added with Inside.
class TLibraryTime {
 public:
  TLibraryTime() : m_dStart(Now()) {}
  double Seconds() const { return Now() - m_dStart + m_dInside; }
  template <class Call>
  auto Inside(Call call) {
    const double before = ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID);
    auto result = call();
    m_dInside += ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
    return result;
  }

 private:
  static double Now() { return ProcessorSeconds() - ProcessorSeconds(CLOCK_THREAD_CPUTIME_ID); }
  double m_dStart;
  double m_dInside = 0;
};

// Waits, for at most five seconds, until the library's threads have used under a fiftieth of a processor over 20 ms:
// what a flood or an order left them to do (the calculation thread's bars, the log writers' lines) would otherwise be
// counted against the next cost.
void SettleLibrary() {
  const auto deadline = TClock::now() + std::chrono::seconds(5);
  while (TClock::now() < deadline) {
    const TLibraryTime time;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (time.Seconds() < 0.02 * 0.02) return;
  }
}

struct TSettings {
  std::string strBin;
  bool bBrief = false;
  std::size_t nFlood = 0;         // --flood: this many trades, and nothing else
  std::size_t nAssetsFlood = 0;   // --assets: this many trades, alone and then with the extra assets subscribed
  std::size_t nOrders = 0;        // --orders: this many orders with their cancellations, and nothing else
  std::size_t nClosed = 0;        // --closed: the orders go once the account holds this many closed ones
  bool bMoreAssets = false;       // --closed-assets: and with the extra assets subscribed
  bool bToAcceptance = false;     // --acceptances: the same, counted by callgrind only until each is accepted
  bool bSpaced = false;           // --spaced-orders: the same, each order kOrderQuiet after the last cancellation
  std::size_t nTicks = 0;         // --ticks: this many ticks, one at a time, and nothing else
  bool bSpacedTicks = false;      // --spaced-ticks: the same, each 5 ms after the last
  std::size_t nTickWaits = 0;     // --tick-waits: this many ticks of each kind a round, and nothing else
  std::size_t nBookLevels = 0;    // --book: changes at the top of a book this deep, and nothing else
  std::size_t nBurstSeconds = 0;  // --burst: one round of the burst figures, with bursts this long, and nothing else
  int Rounds() const { return bBrief ? 1 : 5; }
};

// Their price books are measured: VALE3's at 50 levels, and BNC0001's, one of the extra assets below, at 5,000. Neither
// has trades in the benchmark; two books let the two depths be measured in turn, round by round, in the same state of
// the machine, where a book that only grows would have its deep rounds all after the shallow ones.
constexpr const char* kBookTicker = "VALE3";
constexpr const char* kDeepBookTicker = "BNC0001";

// How long the library is left quiet before each spaced order, from the callback of the last one's cancellation: long
// enough for every loop on an order's way to have given up waiting awake and gone to sleep.
constexpr std::chrono::milliseconds kOrderQuiet{20};
// How far apart the spaced ticks come: the loops on their way have gone to sleep by then.
constexpr std::chrono::microseconds kTickSpacing(5000);

// The host threads that send the orders of a burst, and how long the host waits, once a burst has ended, for the last
// of its orders to reach a final status.
constexpr int kBurstThreads = 8;
constexpr std::chrono::seconds kBurstPatience{600};

// Listed by the server beside PETR4, to measure a trade with this many more assets subscribed.
constexpr int kExtraAssets = 999;

class TBench {
 public:
  TBench(const TSettings& settings)
      : m_Settings(settings), m_Server({settings.strBin + "/velmar-bench-server", std::to_string(kExtraAssets)}) {
    for (std::string line; (line = m_Server.Line()) != "ready";) {
      const std::size_t blank = line.find(' ');
      const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
      if (key == "env") {
        const std::size_t split = value.find(' ');
        setenv(value.substr(0, split).c_str(), value.substr(split + 1).c_str(), 1);
      } else {
        m_dctLogin[key] = value;
      }
    }
    m_strAccount = Wide(m_dctLogin.at("account"));
    m_strRoutingPassword = Wide(m_dctLogin.at("routing"));
    ForgetOrders();
  }

  ~TBench() { DLLFinalize(); }

  void LogIn() {
    g_Seen.bAccounts = false;  // an earlier session's accounts
    SetInitializedCallback(OnInitialized);
    const std::u16string user = Wide(m_dctLogin.at("user")), password = Wide(m_dctLogin.at("password"));
    if (DLLInitializeLogin(user.c_str(), password.c_str(), OnState, nullptr, OnOrderChange, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr) != BV_OK)
      throw std::runtime_error("the library did not start");
    if (!WaitUntil([] { return g_Seen.bAccounts.load(); })) throw std::runtime_error("no login in time");
  }

  // Resident memory and processor use once logged in, before any subscription.
  void Idle(std::map<std::string, double>& figures) {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let the after-login requests settle
    figures["rss_login_mb"] = ResidentMegabytes();
    const double seconds = m_Settings.bBrief ? 1 : 10;
    const double before = ProcessorSeconds();
    const auto begin = TClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(TClock::now() - begin).count();
    figures["idle_cpu_percent"] = 100 * (ProcessorSeconds() - before) / wall;
  }

  void Subscribe() {
    SetTradeCallbackV2(OnTrade);
    if (SubscribeTicker(u"PETR4", u"B") != BV_OK) throw std::runtime_error("PETR4 could not be subscribed");
    // The server can write a trade only once the client follows the asset.
    const bool followed = WaitUntil([&] { return !m_Server.Ask("tick PETR4").starts_with("error"); });
    if (!followed || !WaitUntil([] { return g_Seen.nTrades > 0; })) throw std::runtime_error("no trade arrived");
    // The library follows the day's bar of a subscribed asset as well, a moment later; a flood prepared before that
    // would carry no daily bars, and measure less than a trade costs.
    m_Server.Must("waitdaily PETR4");
  }

  // The extra assets too, until the server sees that the client follows the trades and the daily bars of each, and
  // the library has settled: what is measured after is a trade among them, not their subscriptions.
  void SubscribeMore() {
    for (int i = 1; i <= kExtraAssets; ++i) {
      const std::u16string ticker = Wide(fmt::format("BNC{:04}", i));
      if (SubscribeTicker(ticker.c_str(), u"B") != BV_OK) throw std::runtime_error("an asset could not be subscribed");
    }
    for (int i = 1; i <= kExtraAssets; ++i) {
      m_Server.Must(fmt::format("wait BNC{:04}", i));
      m_Server.Must(fmt::format("waitdaily BNC{:04}", i));
    }
    SettleLibrary();
  }

  // From the server's write to the trade callback, a tick at a time: each as soon as the last has been seen, or
  // `spacing` after the last one's write, the host asleep meanwhile, as a tick of a quiet asset comes.
  double TickLatency(int count, std::chrono::microseconds spacing = {}) {
    std::vector<double> latencies;
    std::int64_t last = 0;
    for (int i = 0; i < count; ++i) {
      if (spacing.count() > 0 && last != 0) SleepUntilNanoseconds(last + spacing.count() * 1000);
      const std::uint64_t seen = g_Seen.nTrades.load(std::memory_order_acquire);
      const std::int64_t written = std::stoll(m_Server.Must("tick PETR4"));
      last = written;
      if (!WaitUntil([&] { return g_Seen.nTrades.load(std::memory_order_acquire) > seen; }))
        throw std::runtime_error("a tick was lost");
      latencies.push_back(static_cast<double>(g_Seen.nLastTradeAt.load() - written) / 1000);
      if (m_bKeepWindows) m_lstWindows.push_back(fmt::format("tick {} {}", written, g_Seen.nLastTradeAt.load()));
    }
    return Median(latencies);
  }

  // The library's processor time, as a share of one processor in percent, while the server writes `rate` trades a
  // second, evenly spaced, for `seconds`; the host sleeps meanwhile.
  double ProcessorUnderTicks(double rate, double seconds) {
    const std::uint64_t before = g_Seen.nTrades.load();
    const auto count = static_cast<std::size_t>(rate * seconds);
    Stream(count, rate);
    const TLibraryTime time;
    const auto begin = TClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double used = time.Seconds();
    const double wall = std::chrono::duration<double>(TClock::now() - begin).count();
    const std::uint64_t paced = std::stoull(m_Server.Must("stop"));
    if (!WaitUntil([&] { return g_Seen.nTrades.load() >= before + paced; }))
      throw std::runtime_error("paced ticks were lost");
    return 100 * used / wall;
  }

  // Trades a second that reach the callback, all of them, from a flood of pre-encoded ones.
  double Throughput(std::size_t count) {
    m_Server.Must(fmt::format("prepare PETR4 {}", count));
    const std::uint64_t before = g_Seen.nTrades.load(std::memory_order_acquire);
    CALLGRIND_START_INSTRUMENTATION;
    const std::int64_t start = std::stoll(m_Server.Must("flood"));
    const bool arrived = WaitUntil([&] { return g_Seen.nTrades.load(std::memory_order_acquire) >= before + count; },
                                   std::chrono::seconds(m_Settings.nFlood + m_Settings.nAssetsFlood > 0 ? 3600 : 120));
    CALLGRIND_STOP_INSTRUMENTATION;
    if (!arrived) throw std::runtime_error(fmt::format("{} of {} trades arrived", g_Seen.nTrades - before, count));
    return static_cast<double>(count) * 1e9 / static_cast<double>(g_Seen.nLastTradeAt.load() - start);
  }

  // From SendOrder to the callback that brings the server's acceptance, in microseconds. Each order rests below the
  // market and is cancelled before the next; with a quiet time, each is sent that long after the callback that
  // brought the last one's cancellation (or after the call, for the first).
  std::vector<double> OrderLatencies(int count, TLibraryTime* time = nullptr,
                                     std::chrono::milliseconds quiet = std::chrono::milliseconds::zero()) {
    const TConnectorAccountIdentifier account{
        .Version = 0, .BrokerID = std::stoi(m_dctLogin.at("broker")), .AccountID = m_strAccount.c_str()};
    std::vector<double> latencies;
    const bool toAcceptance = m_bCountOrders && m_Settings.bToAcceptance;
    if (m_bCountOrders && !toAcceptance) CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < count; ++i) {
      TConnectorSendOrder order{.Version = 2,
                                .AccountID = account,
                                .AssetID = {.Ticker = u"PETR4", .Exchange = u"B"},
                                .Password = m_strRoutingPassword.c_str(),
                                .OrderType = 2,
                                .OrderSide = 1,
                                .Price = 20,
                                .Quantity = 100};
      if (toAcceptance) {
        // A heartbeat that fell due in the window would be counted against the order: the servers keep it until the
        // acceptance has come. Held before the library settles, which then takes in one that went out just before.
        m_Server.Must("hold");
        SettleLibrary();  // else this window would take in the log lines of the last cancellation
        g_Seen.bCountingToAcceptance = true;
        CALLGRIND_START_INSTRUMENTATION;
      }
      if (quiet > quiet.zero()) std::this_thread::sleep_until(m_tmLastCanceled + quiet);
      const std::int64_t sent = Nanoseconds();
      const std::int64_t id = time ? time->Inside([&] { return SendOrder(&order); }) : SendOrder(&order);
      const std::int64_t returned = Nanoseconds();
      if (id < 0) throw std::runtime_error(fmt::format("SendOrder answered {}", id));
      if (!(toAcceptance ? SleepUntilAccepted(id) : WaitUntil([&] { return AcceptedAt(id).has_value(); })))
        throw std::runtime_error(LastStatus(id, "report"));
      if (toAcceptance) m_Server.Must("release");
      latencies.push_back(static_cast<double>(*AcceptedAt(id) - sent) / 1000);
      if (m_bKeepWindows) m_lstWindows.push_back(fmt::format("order {} {} {}", sent, returned, *AcceptedAt(id)));
      TConnectorCancelOrder cancel{.Version = 1, .AccountID = account, .Password = m_strRoutingPassword.c_str()};
      cancel.OrderID.LocalOrderID = id;
      const int32_t canceled =
          time ? time->Inside([&] { return SendCancelOrderV2(&cancel); }) : SendCancelOrderV2(&cancel);
      if (canceled != BV_OK) throw std::runtime_error("the cancel was refused");
      if (!WaitUntil([&] { return Canceled(id); })) throw std::runtime_error(LastStatus(id, "cancel"));
      m_tmLastCanceled = CanceledAt(id);
    }
    if (m_bCountOrders && !toAcceptance) CALLGRIND_STOP_INSTRUMENTATION;
    m_nClosedOrders += count;
    return latencies;
  }

  // For --orders: callgrind counts the orders that are sent from now on.
  void CountOrders() { m_bCountOrders = true; }

  // For --orders and --ticks: the times of the orders and ticks measured from now on are kept.
  void KeepWindows() { m_bKeepWindows = true; }

  // The times of the orders and ticks measured so far, for OUTPUT.json.windows.
  void WriteWindows(const std::string& path) const {
    std::ofstream file(path);
    file << "processes " << getpid() << ' ' << m_Server.Pid() << '\n';
    for (const std::string& line : m_lstWindows) file << line << '\n';
  }

  // Processor time of the library for an order and its cancellation, in microseconds, once the account holds at
  // least `closed` closed orders.
  double OrderCost(std::size_t closed, int count) {
    MakeClosed(closed);
    TLibraryTime time;
    OrderLatencies(count, &time);
    return time.Seconds() * 1e6 / count;
  }

  // The broker's desk makes up the closed orders that the account lacks to hold at least `closed`.
  void MakeClosed(std::size_t closed) {
    if (m_nClosedOrders < closed) {
      const std::size_t missing = closed - m_nClosedOrders;
      const std::uint64_t before = g_Seen.nCanceled.load(std::memory_order_acquire);
      m_Server.Must(fmt::format("closed {}", missing));
      if (!WaitUntil([&] { return g_Seen.nCanceled.load(std::memory_order_acquire) >= before + missing; },
                     std::chrono::seconds(600)))
        throw std::runtime_error(fmt::format("{} of {} closed orders arrived", g_Seen.nCanceled - before, missing));
      m_nClosedOrders = closed;
    }
  }

  // Subscribes the price book of an asset that has no trades in this benchmark.
  void SubscribeBook(const std::string& ticker) {
    SetPriceBookCallbackV2(OnPriceBook);
    if (SubscribePriceBook(Wide(ticker).c_str(), u"B") != BV_OK) {
      throw std::runtime_error("the book of " + ticker + " could not be subscribed");
    }
    m_Server.Must("waitbook " + ticker);
  }

  // Processor time of the library for a change of quantity at the second-best level of the book of `ticker`, in
  // microseconds, once it has `levels` levels on its buy side.
  double BookCost(const std::string& ticker, std::size_t levels, int count) {
    const auto arrived = [](std::uint64_t from, std::uint64_t more) {
      return WaitUntil([&] { return g_Seen.nBookChanges.load(std::memory_order_acquire) >= from + more; },
                       std::chrono::seconds(120));
    };
    std::size_t& had = m_dctBookLevels[ticker];
    if (had < levels) {
      const std::size_t missing = levels - had;
      const std::uint64_t before = g_Seen.nBookChanges.load(std::memory_order_acquire);
      m_Server.Must(fmt::format("book {} {}", ticker, missing));
      if (!arrived(before, missing)) throw std::runtime_error("the book of " + ticker + " did not grow");
      had = levels;
    }
    const std::uint64_t before = g_Seen.nBookChanges.load(std::memory_order_acquire);
    SettleLibrary();
    TLibraryTime time;
    if (m_Settings.nBookLevels > 0) CALLGRIND_START_INSTRUMENTATION;
    m_Server.Must(fmt::format("stir {} {}", ticker, count));
    const bool complete = arrived(before, count);
    if (m_Settings.nBookLevels > 0) CALLGRIND_STOP_INSTRUMENTATION;
    if (!complete) throw std::runtime_error("a book change was lost");
    return time.Seconds() * 1e6 / count;
  }

  // Growth of resident memory, in megabytes, over the second half of `count` trades written at `rate` a second.
  double MemoryGrowth(std::size_t count, double rate) {
    const std::uint64_t before = g_Seen.nTrades.load(std::memory_order_acquire);
    const auto arrived = [&](std::size_t trades) {
      return WaitUntil([&] { return g_Seen.nTrades.load(std::memory_order_acquire) >= before + trades; },
                       std::chrono::seconds(60 + static_cast<long>(3 * static_cast<double>(count) / rate)));
    };
    Stream(count, rate);
    if (!arrived(count / 2)) throw std::runtime_error("the first half of the trades did not arrive");
    const double half = ResidentMegabytes();
    if (!arrived(count)) throw std::runtime_error("the second half of the trades did not arrive");
    const double end = ResidentMegabytes();
    m_Server.Must("stop");
    return end - half;
  }

  // Should the market-data connection have been made again since the last stage, the stream waits until the library
  // follows PETR4 on the new one: what the server writes before that is lost.
  void Stream(std::size_t count, double rate) {
    m_Server.Must("wait PETR4");
    m_Server.Must(fmt::format("stream PETR4 {} {}", count, rate));
  }

  static std::string LastStatus(std::int64_t id, std::string_view awaited) {
    const std::lock_guard lock(g_Seen.csOrders);
    const auto status = g_Seen.dctStatus.find(id);
    return fmt::format("no {} for order {}; its last status: {}", awaited, id,
                       status == g_Seen.dctStatus.end() ? "none" : status->second);
  }

  // The same under a paced flood of trades.
  std::vector<double> OrderLatenciesUnder(double rate, int count) {
    const double seconds = m_Settings.bBrief ? 1 : 3;
    const std::uint64_t before = g_Seen.nTrades.load();
    Stream(static_cast<std::size_t>(rate * seconds), rate);
    std::vector<double> latencies;
    const auto end = TClock::now() + std::chrono::duration<double>(seconds * 0.9);
    while (TClock::now() < end && static_cast<int>(latencies.size()) < count) {
      for (const double latency : OrderLatencies(1)) latencies.push_back(latency);
    }
    const std::uint64_t paced = std::stoull(m_Server.Must("stop"));
    WaitUntil([&] { return g_Seen.nTrades.load() >= before + paced; });
    return latencies;
  }

  // A market order on PETR4, which the server fills at once: each ends with a final status.
  TConnectorSendOrder MarketOrder(std::uint8_t side) const {
    return {
        .Version = 2,
        .AccountID = {.Version = 0, .BrokerID = std::stoi(m_dctLogin.at("broker")), .AccountID = m_strAccount.c_str()},
        .AssetID = {.Ticker = u"PETR4", .Exchange = u"B"},
        .Password = m_strRoutingPassword.c_str(),
        .OrderType = 1,
        .OrderSide = side,
        .Price = -1,
        .StopPrice = -1,
        .Quantity = 100};
  }

  // kBurstThreads host threads send market orders, each buying and selling in turn, as fast as SendOrder returns, for
  // `length`. Returns how many the library took.
  std::size_t Burst(std::chrono::duration<double> length) {
    std::atomic<std::size_t> sent = 0;
    const auto end = TClock::now() + std::chrono::duration_cast<TClock::duration>(length);
    {
      std::vector<std::jthread> senders;
      for (int thread = 0; thread < kBurstThreads; ++thread) {
        senders.emplace_back([&, thread] {
          for (int index = 0; TClock::now() < end; ++index) {
            TConnectorSendOrder order = MarketOrder(static_cast<std::uint8_t>(1 + (thread + index) % 2));
            if (SendOrder(&order) > 0) sent.fetch_add(1, std::memory_order_relaxed);
          }
        });
      }
    }
    return sent;
  }

  // After a burst of `orders` orders that lasted `length`: waits until each has reached a final status at the host,
  // for at most kBurstPatience, and answers the time from the server's last report to the host's last final callback
  // over the burst's length; when not all came in time, the time until the wait gave up.
  double ToldLag(std::size_t orders, std::chrono::duration<double> length) {
    const bool all = WaitUntil([&] { return FinalCount() >= m_nFinalBefore + orders; }, kBurstPatience);
    const std::int64_t lastFinal = all ? g_Seen.nLastFinalAt.load() : Nanoseconds();
    const std::int64_t lastReport = std::stoll(m_Server.Must("lastreport"));
    if (!all) {
      fmt::print(stderr, "velmar-bench: {} of {} orders of the burst reached a final status within {} s\n",
                 FinalCount() - m_nFinalBefore, orders, kBurstPatience.count());
    }
    return static_cast<double>(std::max<std::int64_t>(lastFinal - lastReport, 0)) / 1e9 / length.count();
  }

  // The orders that have reached a final status so far count no more for ToldLag.
  void ForgetFinals() { m_nFinalBefore = FinalCount(); }

  // How long DLLFinalize takes, in milliseconds; the benchmark's own end finalises nothing more.
  static double FinalizeMilliseconds() {
    const auto start = TClock::now();
    DLLFinalize();
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
  }

  // One market order, sent once the library has settled, until its final status has reached the host.
  void OneOrder() {
    SettleLibrary();
    ForgetFinals();
    TConnectorSendOrder order = MarketOrder(1);
    if (SendOrder(&order) <= 0) throw std::runtime_error("the order was refused");
    if (!WaitUntil([&] { return FinalCount() > m_nFinalBefore; })) throw std::runtime_error("the order did not end");
    // The order's asset is the first that the session trades, and its market data connects behind it (the key made for
    // its login alone takes some 100 ms): the quiet DLLFinalize is that of a library with nothing left to do, as the
    // bursts' is of one whose connections have long been up.
    SettleLibrary();
  }

 private:
  TSettings m_Settings;
  TChild m_Server;
  std::map<std::string, std::string> m_dctLogin;
  std::u16string m_strAccount, m_strRoutingPassword;
  std::size_t m_nClosedOrders = 0;                     // in the account, whoever closed them
  std::map<std::string, std::size_t> m_dctBookLevels;  // by ticker
  bool m_bCountOrders = false;
  bool m_bKeepWindows = false;
  std::vector<std::string> m_lstWindows;
  TClock::time_point m_tmLastCanceled = TClock::now();  // when the last order's cancellation reached the host
  std::size_t m_nFinalBefore = 0;                       // orders that had a final status before the burst
};

// How the bare reference's reader waits for its bytes.
enum class TReader { Blocking, Spinning };

// The bare reference: one 64-byte write on loopback to a read on another thread, a blocking read or one that polls
// its socket without sleeping; each write as soon as the last was read, or `spacing` after the last write, the writer
// asleep meanwhile.
double SocketOneWay(int count, TReader reader = TReader::Blocking, std::chrono::microseconds spacing = {}) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no loopback socket");
  const int writer = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(writer, reinterpret_cast<sockaddr*>(&address), length) != 0) throw std::runtime_error("no connect");
  const int readEnd = accept(listener, nullptr, nullptr);
  const int one = 1;
  setsockopt(writer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::atomic<std::int64_t> readAt = 0;
  std::atomic<int> reads = 0;
  const int flags = reader == TReader::Spinning ? MSG_DONTWAIT : 0;
  std::thread reading([&] {
    char buffer[64];
    for (int i = 0; i < count; ++i) {
      for (std::size_t got = 0; got < sizeof buffer;) {
        const ssize_t n = recv(readEnd, buffer + got, sizeof buffer - got, flags);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return;
        got += static_cast<std::size_t>(n);
      }
      readAt = Nanoseconds();
      reads.fetch_add(1, std::memory_order_release);
    }
  });
  std::vector<double> latencies;
  const char message[64] = {};
  std::int64_t last = 0;
  for (int i = 0; i < count; ++i) {
    if (spacing.count() > 0 && last != 0) SleepUntilNanoseconds(last + spacing.count() * 1000);
    const std::int64_t written = Nanoseconds();
    last = written;
    if (write(writer, message, sizeof message) != static_cast<ssize_t>(sizeof message)) break;
    WaitUntil([&] { return reads.load(std::memory_order_acquire) > i; });
    latencies.push_back(static_cast<double>(readAt.load() - written) / 1000);
  }
  // A reader left waiting, had a write failed, sees the end of the stream.
  shutdown(writer, SHUT_WR);
  reading.join();
  close(writer);
  close(readEnd);
  close(listener);
  return Median(latencies);
}

// Runs velmar-bench-quickfix and reads its "name value" lines.
std::map<std::string, double> QuickFix(const TSettings& settings) {
  const std::string command =
      fmt::format("{}/velmar-bench-quickfix {} {} {} {}", settings.strBin, settings.bBrief ? 200 : 1000,
                  settings.bBrief ? 100000 : 500000, settings.bBrief ? 20 : 100, kOrderQuiet.count());
  std::map<std::string, double> figures;
  FILE* output = popen(command.c_str(), "r");
  if (!output) throw std::runtime_error("cannot run velmar-bench-quickfix");
  char name[64];
  double value = 0;
  while (std::fscanf(output, "%63s %lf", name, &value) == 2) figures[name] = value;
  if (pclose(output) != 0 || !figures.contains("order_p50_us") || !figures.contains("ticks_per_second") ||
      !figures.contains("order_p50_spaced_us"))
    throw std::runtime_error("velmar-bench-quickfix failed");
  return figures;
}

std::string Json(const std::map<std::string, std::optional<double>>& figures) {
  std::string text = "{\n";
  std::string separator;
  for (const auto& [key, value] : figures) {
    text += fmt::format("{}  \"{}\": {}", separator, key, value ? fmt::format("{:.4g}", *value) : "null");
    separator = ",\n";
  }
  return text + "\n}\n";
}

// One flood alone, for a profiler.
int Flood(const TSettings& settings, const std::string& outputPath) {
  std::map<std::string, std::optional<double>> figures;
  {
    TBench bench(settings);
    bench.LogIn();
    bench.Subscribe();
    figures["trades_per_second"] = bench.Throughput(settings.nFlood);
  }
  fmt::print("{:<26} {:>12.4g}\n", "trades_per_second", *figures["trades_per_second"]);
  std::ofstream(outputPath) << Json(figures);
  return 0;
}

// A flood with one asset subscribed and with a thousand, for a profiler and for their ratio.
int Assets(const TSettings& settings, const std::string& outputPath) {
  std::map<std::string, std::optional<double>> figures;
  {
    TBench bench(settings);
    bench.LogIn();
    bench.Subscribe();
    if (!RUNNING_ON_VALGRIND) figures["trades_per_second"] = bench.Throughput(settings.nAssetsFlood);
    bench.SubscribeMore();
    figures["trades_per_second_1000_assets"] = bench.Throughput(settings.nAssetsFlood);
  }
  if (figures.contains("trades_per_second"))
    figures["assets_1000_vs_1"] = *figures["trades_per_second"] / *figures["trades_per_second_1000_assets"];
  for (const auto& [key, value] : figures) fmt::print("{:<30} {:>12.4g}\n", key, *value);
  std::ofstream(outputPath) << Json(figures);
  return 0;
}

// Ticks alone, one at a time, for a profiler.
int Ticks(const TSettings& settings, const std::string& outputPath) {
  std::map<std::string, std::optional<double>> figures;
  {
    TBench bench(settings);
    bench.LogIn();
    bench.Subscribe();
    bench.TickLatency(20);
    bench.KeepWindows();
    figures["tick_p50_us"] = bench.TickLatency(static_cast<int>(settings.nTicks),
                                               settings.bSpacedTicks ? kTickSpacing : std::chrono::microseconds{});
    bench.WriteWindows(outputPath + ".windows");
  }
  fmt::print("{:<26} {:>12.4g}\n", "tick_p50_us", *figures["tick_p50_us"]);
  std::ofstream(outputPath) << Json(figures);
  return 0;
}

// The figures of the waits on a tick's way alone, side by side as the full run takes them, COUNT ticks of each kind
// in five rounds: back to back and 5 ms apart, the bare socket read by a spinning reader and 5 ms apart, and the
// library's processor time under 1,000 ticks a second for 5 s.
int TickWaits(const TSettings& settings, const std::string& outputPath) {
  std::map<std::string, std::vector<double>> rounds;
  const int count = static_cast<int>(settings.nTickWaits);
  {
    TBench bench(settings);
    bench.LogIn();
    bench.Subscribe();
    bench.TickLatency(20);
    for (int round = 0; round < 5; ++round) {
      rounds["tick_p50_us"].push_back(bench.TickLatency(count));
      rounds["socket_one_way_spinning_us"].push_back(SocketOneWay(count, TReader::Spinning));
      rounds["tick_p50_spaced_us"].push_back(bench.TickLatency(count, kTickSpacing));
      rounds["socket_one_way_spaced_us"].push_back(SocketOneWay(count, TReader::Blocking, kTickSpacing));
      rounds["cpu_percent_1000_ticks"].push_back(bench.ProcessorUnderTicks(1000, 5));
    }
  }
  std::map<std::string, std::optional<double>> figures;
  for (const auto& [key, values] : rounds) figures[key] = Median(values);
  figures["tick_p50_spaced_vs_socket"] = *figures["tick_p50_spaced_us"] / *figures["socket_one_way_spaced_us"];
  figures["tick_p50_vs_spinning_socket"] = *figures["tick_p50_us"] / *figures["socket_one_way_spinning_us"];
  for (const auto& [key, value] : figures) {
    std::string each;
    if (const auto found = rounds.find(key); found != rounds.end())
      for (const double value : found->second) each += fmt::format(" {:.4g}", value);
    fmt::print("{:<30} {:>12.4g}  {}\n", key, *value, each);
  }
  std::ofstream(outputPath) << Json(figures);
  return 0;
}

// Changes at the top of a book alone, for a profiler.
int Book(const TSettings& settings, const std::string& outputPath) {
  std::map<std::string, std::optional<double>> figures;
  {
    TBench bench(settings);
    bench.LogIn();
    bench.SubscribeBook(kBookTicker);
    figures["book_us"] = bench.BookCost(kBookTicker, settings.nBookLevels, 2000);
  }
  fmt::print("{:<26} {:>12.4g}\n", "book_us", *figures["book_us"]);
  std::ofstream(outputPath) << Json(figures);
  return 0;
}

// How often each thread of the process has gone to sleep, by thread name: each sleep costs a wake-up.
std::map<std::string, long> SleepsByThread() {
  std::map<std::string, long> sleeps;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    std::string name;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("Name:")) name = line.substr(line.find_first_not_of(" \t", 5));
      if (line.starts_with("voluntary_ctxt_switches:")) sleeps[name] += std::stol(line.substr(24));
    }
  }
  return sleeps;
}

// The processor time that each thread of the process has had, in nanoseconds, by thread name.
std::map<std::string, long> ProcessorTimeByThread() {
  std::map<std::string, long> times;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    long nanoseconds = 0;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (std::ifstream(task.path() / "schedstat") >> nanoseconds) times[name] += nanoseconds;
  }
  return times;
}

// What each thread gained between two readings, for each order.
template <class Count>
std::map<std::string, double> PerOrder(const std::map<std::string, Count>& before,
                                       const std::map<std::string, Count>& after, std::size_t orders, double unit) {
  std::map<std::string, double> gains;
  for (const auto& [name, count] : after) {
    const auto earlier = before.find(name);
    const Count more = count - (earlier == before.end() ? 0 : earlier->second);
    if (more > 0) gains[name] = static_cast<double>(more) * unit / static_cast<double>(orders);
  }
  return gains;
}

// How many threads the process runs.
std::size_t ThreadCount() {
  return static_cast<std::size_t>(std::ranges::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                        std::filesystem::directory_iterator()));
}

// How long a session's threads may take to end once DLLFinalize has returned.
constexpr std::chrono::seconds kThreadsPatience{60};

// Runs `body` on a session of its own, and then clears what the session leaves behind, so that what is measured
// next meets the machine as a host's start does: waits until every thread that the session started has ended, for
// at most kThreadsPatience, and empties the library's data folder, whose logs of a burst (near a gigabyte a round)
// would stay in memory to be written out while the next figures are taken.
template <class Body>
void ClearedSession(const TSettings& settings, Body body) {
  const std::size_t threads = ThreadCount();
  {
    TBench bench(settings);
    body(bench);
  }
  if (!WaitUntil([&] { return ThreadCount() <= threads; }, kThreadsPatience)) {
    fmt::print(stderr, "velmar-bench: {} threads of the session were still running {} s after it ended\n",
               ThreadCount() - threads, kThreadsPatience.count());
  }
  // Set by the session's server, which starts every session on an empty folder: the next has no use for this one's.
  if (const char* folder = std::getenv("VELMAR_DATA_DIR")) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!error) std::filesystem::create_directories(folder, error);
    if (error) fmt::print(stderr, "velmar-bench: the data folder {} was not emptied: {}\n", folder, error.message());
  }
}

// One round of the burst figures, each from a session of its own, added to `rounds`: the burst whose orders the host
// waits to hear the end of, the same burst with DLLFinalize called as soon as it ends, and DLLFinalize after one order.
void BurstRound(const TSettings& settings, std::chrono::duration<double> length,
                std::map<std::string, std::vector<double>>& rounds) {
  ClearedSession(settings, [&](TBench& bench) {
    bench.LogIn();
    SettleLibrary();
    bench.ForgetFinals();
    const std::size_t orders = bench.Burst(length);
    rounds["orders_burst_count"].push_back(static_cast<double>(orders));
    rounds["orders_burst_told_lag_ratio"].push_back(bench.ToldLag(orders, length));
  });
  ClearedSession(settings, [&](TBench& bench) {
    bench.LogIn();
    SettleLibrary();
    bench.Burst(length);
    rounds["finalize_after_burst_ms"].push_back(TBench::FinalizeMilliseconds());
  });
  ClearedSession(settings, [&](TBench& bench) {
    bench.LogIn();
    bench.OneOrder();
    rounds["finalize_quiet_ms"].push_back(TBench::FinalizeMilliseconds());
  });
}

// The burst figures of one round alone.
int Bursts(const TSettings& settings, const std::string& outputPath) {
  std::map<std::string, std::vector<double>> rounds;
  BurstRound(settings, std::chrono::seconds(settings.nBurstSeconds), rounds);
  std::map<std::string, std::optional<double>> figures;
  for (const auto& [key, values] : rounds) figures[key] = values.front();
  figures["finalize_after_burst_vs_quiet"] = *figures["finalize_after_burst_ms"] / *figures["finalize_quiet_ms"];
  for (const auto& [key, value] : figures) fmt::print("{:<30} {:>12.4g}\n", key, *value);
  std::ofstream(outputPath) << Json(figures);
  return 0;
}

// Orders alone, for a profiler: the latencies, the library's processor time of each, and the sleeps and processor
// time of each thread.
int Orders(const TSettings& settings, const std::string& outputPath) {
  std::map<std::string, std::optional<double>> figures;
  std::map<std::string, double> sleeps;
  std::map<std::string, double> times;
  {
    TBench bench(settings);
    bench.LogIn();
    bench.Subscribe();
    bench.OrderLatencies(5);
    if (settings.bMoreAssets) bench.SubscribeMore();
    bench.MakeClosed(settings.nClosed);
    SettleLibrary();
    bench.CountOrders();
    bench.KeepWindows();
    const std::map<std::string, long> sleepsBefore = SleepsByThread();
    const std::map<std::string, long> timesBefore = ProcessorTimeByThread();
    TLibraryTime time;
    const std::vector<double> latencies = bench.OrderLatencies(
        static_cast<int>(settings.nOrders), &time, settings.bSpaced ? kOrderQuiet : std::chrono::milliseconds::zero());
    sleeps = PerOrder(sleepsBefore, SleepsByThread(), settings.nOrders, 1);
    times = PerOrder(timesBefore, ProcessorTimeByThread(), settings.nOrders, 1e-3);
    figures["order_cost_us"] = time.Seconds() * 1e6 / static_cast<double>(settings.nOrders);
    figures["order_p50_us"] = Median(latencies);
    figures["order_p99_us"] = Percentile(latencies, 0.99);
    bench.WriteWindows(outputPath + ".windows");
  }
  for (const auto& [key, value] : figures) fmt::print("{:<26} {:>12.4g}\n", key, *value);
  fmt::print("\nsleeps an order, by thread (the benchmark's own polls the most)\n");
  for (const auto& [name, count] : sleeps) fmt::print("{:<26} {:>12.3g}\n", name, count);
  fmt::print("\nprocessor time an order (us), by thread\n");
  for (const auto& [name, us] : times) fmt::print("{:<26} {:>12.4g}\n", name, us);
  std::ofstream(outputPath) << Json(figures);
  return 0;
}

int Run(const TSettings& settings, const std::string& outputPath) {
  std::map<std::string, std::vector<double>> rounds;  // each figure, once a round
  const int ticks = settings.bBrief ? 50 : 1000, orders = settings.bBrief ? 20 : 300;
  const int spacedOrders = settings.bBrief ? 20 : 100;
  const int spacedTicks = settings.bBrief ? 100 : 400;
  const std::size_t flood = settings.bBrief ? 100000 : 500000;
  const int orderCosts = settings.bBrief ? 10 : 20, bookChanges = settings.bBrief ? 2000 : 20000;
  std::map<std::string, double> once;
  {
    TBench bench(settings);
    bench.LogIn();
    bench.Idle(once);
    bench.Subscribe();
    bench.SubscribeBook(kBookTicker);
    bench.SubscribeBook(kDeepBookTicker);
    bench.OrderLatencies(5);  // the first orders of a session set up what later ones reuse
    for (int round = 0; round < settings.Rounds(); ++round) {
      rounds["order_cost_100_us"].push_back(bench.OrderCost(100, orderCosts));
      rounds["book_50_us"].push_back(bench.BookCost(kBookTicker, 50, bookChanges));
      rounds["book_5000_us"].push_back(bench.BookCost(kDeepBookTicker, 5000, bookChanges));
    }
    for (int round = 0; round < settings.Rounds(); ++round) {
      // Ticks back to back and 5 ms apart, each beside the bare socket read the same way, and the processor time
      // of a steady 1,000 ticks a second.
      rounds["tick_p50_us"].push_back(bench.TickLatency(ticks));
      rounds["socket_one_way_spinning_us"].push_back(SocketOneWay(ticks, TReader::Spinning));
      rounds["tick_p50_spaced_us"].push_back(bench.TickLatency(spacedTicks, kTickSpacing));
      rounds["socket_one_way_spaced_us"].push_back(SocketOneWay(spacedTicks, TReader::Blocking, kTickSpacing));
      rounds["cpu_percent_1000_ticks"].push_back(bench.ProcessorUnderTicks(1000, settings.bBrief ? 5 : 6));
      rounds["trades_per_second"].push_back(bench.Throughput(flood));
      const std::vector<double> quiet = bench.OrderLatencies(orders);
      rounds["order_p50_us"].push_back(Median(quiet));
      rounds["order_p99_quiet_us"].push_back(Percentile(quiet, 0.99));
      rounds["order_p50_spaced_us"].push_back(Median(bench.OrderLatencies(spacedOrders, nullptr, kOrderQuiet)));
      rounds["order_p99_flood_us"].push_back(Percentile(bench.OrderLatenciesUnder(200000, orders), 0.99));
    }
    bench.SubscribeMore();
    for (int round = 0; round < settings.Rounds(); ++round)
      rounds["trades_per_second_1000_assets"].push_back(bench.Throughput(flood));
    for (int round = 0; round < settings.Rounds(); ++round)
      rounds["order_cost_50000_us"].push_back(bench.OrderCost(settings.bBrief ? 2000 : 50000, orderCosts));
    // Paced below what the library takes, so that what grows is not trades that wait to be read.
    const double pace = std::min(200'000.0, Median(rounds["trades_per_second_1000_assets"]) / 2);
    once["rss_growth_pace"] = pace;
    once["rss_growth_mb"] = bench.MemoryGrowth(settings.bBrief ? 400'000 : 20'000'000, pace);
  }
  for (int round = 0; round < settings.Rounds(); ++round) {
    rounds["socket_one_way_us"].push_back(SocketOneWay(settings.bBrief ? 200 : 5000));
    const std::map<std::string, double> reference = QuickFix(settings);
    rounds["quickfix_order_p50_us"].push_back(reference.at("order_p50_us"));
    rounds["quickfix_order_p50_spaced_us"].push_back(reference.at("order_p50_spaced_us"));
    rounds["quickfix_ticks_per_second"].push_back(reference.at("ticks_per_second"));
  }
  // Last, three rounds of the bursts, whose sessions take a minute or more each (one of a second with --brief): no
  // other figure is taken in what they leave behind.
  for (int round = 0; round < (settings.bBrief ? 1 : 3); ++round)
    BurstRound(settings, std::chrono::seconds(settings.bBrief ? 1 : 10), rounds);
  std::map<std::string, double> m = once;
  for (const auto& [key, values] : rounds) m[key] = Median(values);

  std::map<std::string, std::optional<double>> figures;
  for (const auto& [key, value] : m) figures[key] = value;
  figures["trades_vs_quickfix"] = m["trades_per_second"] / m["quickfix_ticks_per_second"];
  figures["order_p50_vs_quickfix"] = m["order_p50_us"] / m["quickfix_order_p50_us"];
  figures["order_p50_spaced_vs_quickfix"] = m["order_p50_spaced_us"] / m["quickfix_order_p50_spaced_us"];
  figures["order_p99_flood_vs_quiet"] = m["order_p99_flood_us"] / m["order_p99_quiet_us"];
  figures["tick_p50_vs_socket"] = m["tick_p50_us"] / m["socket_one_way_us"];
  figures["tick_p50_spaced_vs_socket"] = m["tick_p50_spaced_us"] / m["socket_one_way_spaced_us"];
  figures["tick_p50_vs_spinning_socket"] = m["tick_p50_us"] / m["socket_one_way_spinning_us"];
  figures["assets_1000_vs_1"] = m["trades_per_second"] / m["trades_per_second_1000_assets"];
  figures["book_5000_vs_50"] = m["book_5000_us"] / m["book_50_us"];
  figures["orders_50000_vs_100"] = m["order_cost_50000_us"] / m["order_cost_100_us"];
  figures["finalize_after_burst_vs_quiet"] = m["finalize_after_burst_ms"] / m["finalize_quiet_ms"];

  struct TRow {
    const char* strKey;
    const char* strTarget;
    bool bAtMost;
    double dTarget;
  };
  static const TRow rows[] = {{"trades_vs_quickfix", "at least 10", false, 10},
                              {"order_p50_vs_quickfix", "at most 1", true, 1},
                              {"order_p50_spaced_vs_quickfix", "at most 1", true, 1},
                              {"order_p99_flood_vs_quiet", "at most 2", true, 2},
                              {"tick_p50_vs_socket", "at most 2", true, 2},
                              {"book_5000_vs_50", "at most 2", true, 2},
                              {"assets_1000_vs_1", "at most 2", true, 2},
                              {"orders_50000_vs_100", "at most 2", true, 2},
                              {"orders_burst_told_lag_ratio", "at most 0.05", true, 0.05},
                              {"finalize_after_burst_vs_quiet", "at most 2", true, 2},
                              {"rss_login_mb", "at most 50", true, 50},
                              {"rss_growth_mb", "at most 10", true, 10},
                              {"idle_cpu_percent", "at most 0.5", true, 0.5},
                              {"tick_p50_spaced_vs_socket", "at most 1.5", true, 1.5},
                              {"tick_p50_vs_spinning_socket", "at most 2", true, 2},
                              {"cpu_percent_1000_ticks", "at most 10", true, 10}};
  fmt::print("{:<30} {:>12}  {:<12} {}\n", "figure", "measured", "target", "");
  for (const TRow& row : rows) {
    const std::optional<double> value = figures[row.strKey];
    const char* verdict = !value                                                          ? "not measured"
                          : (row.bAtMost ? *value <= row.dTarget : *value >= row.dTarget) ? "met"
                                                                                          : "missed";
    fmt::print("{:<30} {:>12}  {:<12} {}\n", row.strKey, value ? fmt::format("{:.3g}", *value) : "-", row.strTarget,
               verdict);
  }
  fmt::print("\n");
  for (const auto& [key, value] : m) fmt::print("{:<30} {:>12.4g}\n", key, value);
  std::ofstream(outputPath) << Json(figures);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 3 ? argv[3] : "";
  const bool counted = mode == "--flood" || mode == "--assets" || mode == "--orders" || mode == "--acceptances" ||
                       mode == "--spaced-orders" || mode == "--closed" || mode == "--closed-assets" ||
                       mode == "--ticks" || mode == "--book" || mode == "--tick-waits" || mode == "--spaced-ticks" ||
                       mode == "--burst";
  const std::size_t count = counted && argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 0;
  if (argc < 3 || (counted ? count == 0 : argc > 4 || (argc == 4 && mode != "--brief"))) {
    std::fprintf(
        stderr,
        "Usage: velmar-bench BIN_DIR OUTPUT.json [--brief | --flood COUNT | --assets COUNT | --orders COUNT "
        "| --acceptances COUNT | --spaced-orders COUNT | --closed CLOSED | --closed-assets CLOSED | --ticks COUNT | "
        "--book LEVELS | --tick-waits COUNT | --spaced-ticks COUNT | --burst SECONDS]\n");
    return 2;
  }
  try {
    const TSettings settings{.strBin = argv[1],
                             .bBrief = mode == "--brief",
                             .nFlood = mode == "--flood" ? count : 0,
                             .nAssetsFlood = mode == "--assets" ? count : 0,
                             .nOrders = mode == "--orders" || mode == "--acceptances" || mode == "--spaced-orders"
                                            ? count
                                        : mode.starts_with("--closed") ? 20
                                                                       : 0,
                             .nClosed = mode.starts_with("--closed") ? count : 0,
                             .bMoreAssets = mode == "--closed-assets",
                             .bToAcceptance = mode == "--acceptances",
                             .bSpaced = mode == "--spaced-orders",
                             .nTicks = mode == "--ticks" || mode == "--spaced-ticks" ? count : 0,
                             .bSpacedTicks = mode == "--spaced-ticks",
                             .nTickWaits = mode == "--tick-waits" ? count : 0,
                             .nBookLevels = mode == "--book" ? count : 0,
                             .nBurstSeconds = mode == "--burst" ? count : 0};
    if (settings.nOrders > 0) return Orders(settings, argv[2]);
    if (settings.nTicks > 0) return Ticks(settings, argv[2]);
    if (settings.nTickWaits > 0) return TickWaits(settings, argv[2]);
    if (settings.nBookLevels > 0) return Book(settings, argv[2]);
    if (settings.nBurstSeconds > 0) return Bursts(settings, argv[2]);
    if (settings.nAssetsFlood > 0) return Assets(settings, argv[2]);
    return settings.nFlood > 0 ? Flood(settings, argv[2]) : Run(settings, argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmar-bench: %s\n", error.what());
    return 1;
  }
}

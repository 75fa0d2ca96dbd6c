// The library initialised and finalised again and again, finalised at each stage of a login and while a server says
// nothing, and a host that leaves without finalising. Each time the process must get back its threads, descriptors
// and heap, and DLLFinalize must return within 2 seconds.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "e2e/faults/child_host.h"
#include "e2e/faults/faults.h"
#include "sandbox/host_setup.h"

namespace velmar::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using testing::IsEmpty;

// How long one finalisation may take. The sanitizers slow every thread several times over, and their stages run the
// suite side by side on a loaded machine; the bound stays below the 5 s that finalising waits for the send queue at
// most.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds c_FinalizeLimit{4};
#else
constexpr std::chrono::seconds c_FinalizeLimit{2};
#endif

std::string ReadLine(const fs::path& path) {
  std::string line;
  std::getline(std::ifstream(path), line);
  return line;
}

enum class TSocketEnd : std::uint8_t { Server, Other, Gone };

// Whether a descriptor is a TCP socket whose local port is one of these: a server's end of a connection. The socket
// is asked itself, since one that was reset has already left the kernel's connection tables while the server still
// holds it. A socket that cannot be asked has been closed since it was listed, and its number may name another file
// by now: the servers close their ends of the library's connections while they are counted.
TSocketEnd SocketEnd(int descriptor, const std::set<int>& ports) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return errno == EBADF || errno == ENOTSOCK ? TSocketEnd::Gone : TSocketEnd::Other;
  }
  int port = -1;
  if (address.ss_family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) port = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return ports.contains(port) ? TSocketEnd::Server : TSocketEnd::Other;
}

// What the library holds of the process. Its threads are those that it named; the sandbox's threads keep the name
// of the program. The sandbox's own descriptors go when its connections have wound down, so they are left out.
struct TFootprint {
  int nThreads = 0;
  int nDescriptors = 0;
  std::string strThreads;  // their names and targets, for the message of a failure
  std::string strDescriptors;
  bool operator==(const TFootprint& other) const {
    return nThreads == other.nThreads && nDescriptors == other.nDescriptors;
  }
};

TFootprint Measure(const std::set<int>& serverPorts) {
  TFootprint footprint;
  const std::string program = ReadLine("/proc/self/comm");
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    const std::string name = ReadLine(task.path() / "comm");
    if (name == program || name.empty()) continue;  // empty: the thread ended while it was being looked at
    ++footprint.nThreads;
    footprint.strThreads += " " + name;
  }
  for (const auto& descriptor : fs::directory_iterator("/proc/self/fd")) {
    // The number is looked at again when its socket went between the two looks.
    for (;;) {
      std::error_code error;
      const std::string target = fs::read_symlink(descriptor.path(), error).string();
      if (error) break;  // closed while it was being looked at
      const TSocketEnd end = target.starts_with("socket:[")
                                 ? SocketEnd(std::stoi(descriptor.path().filename()), serverPorts)
                                 : TSocketEnd::Other;
      if (end == TSocketEnd::Gone) continue;
      if (end == TSocketEnd::Other) {
        ++footprint.nDescriptors;
        footprint.strDescriptors += " " + target;
      }
      break;
    }
  }
  return footprint;
}

// The library times every step of its release in its log. What the log gained during a slow DLLFinalize shows which
// step it was: the timed lines of at least `minimum` microseconds.
class TReleaseTimes {
 public:
  explicit TReleaseTimes(fs::path folder) : m_Folder(std::move(folder)) {}

  void Mark() {
    m_Sizes.clear();
    for (const fs::path& file : LogFiles()) m_Sizes[file] = fs::file_size(file);
  }

  std::string SlowLinesSinceMark(long long minimum) const {
    std::string slow;
    for (const fs::path& file : LogFiles()) {
      std::ifstream in(file, std::ios::binary);
      const auto mark = m_Sizes.find(file);
      in.seekg(static_cast<std::streamoff>(mark == m_Sizes.end() ? 0 : mark->second));
      for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();
        const std::size_t at = line.find(" Time=");
        // That one is the time since the start, not a step.
        if (at == std::string::npos || line.find("INITIALIZATIONTIME") != std::string::npos) continue;
        std::string digits;
        // The thousands separator is the library's, "." or ",".
        for (std::size_t i = at + 6; i < line.size() && (std::isdigit(line[i]) || line[i] == '.' || line[i] == ',');
             ++i) {
          if (std::isdigit(line[i])) digits += line[i];
        }
        if (!digits.empty() && std::stoll(digits) >= minimum) slow += "\n  " + line.substr(line.find(" : ") + 3);
      }
    }
    return slow;
  }

 private:
  std::vector<fs::path> LogFiles() const {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_Folder, error)) {
      if (entry.path().filename().string().starts_with("LogDesktop_")) files.push_back(entry.path());
    }
    return files;
  }

  fs::path m_Folder;
  std::map<fs::path, std::uintmax_t> m_Sizes;
};

// A thread that has been joined can still be listed for a moment, while the kernel finishes its exit.
TFootprint MeasureSettled(const std::set<int>& serverPorts, const TFootprint& expected) {
  TFootprint footprint = Measure(serverPorts);
  for (int attempt = 0; attempt < 100 && footprint.nThreads > expected.nThreads; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    footprint = Measure(serverPorts);
  }
  return footprint;
}

std::ostream& operator<<(std::ostream& out, const TFootprint& footprint) {
  return out << footprint.nThreads << " threads (" << footprint.strThreads << " ) and " << footprint.nDescriptors
             << " descriptors (" << footprint.strDescriptors << " )";
}

// Where a cycle finalises: after which callback, and which server has gone silent by then.
struct TStage {
  const char* pszAfter;  // a callback, as THost::WaitFor reads it; null for at once
  enum TSilent { slNone, slInfo, slKrovan } Silent = slNone;
};

constexpr TStage c_Stages[] = {
    {nullptr},
    {"initialized"},
    {"state 0 0"},              // logged in to Info
    {"state 1 4"},              // and to Krovan
    {"account"},                // with the accounts
    {nullptr, TStage::slInfo},  // while Info leaves the login unanswered
    {"state 0 0", TStage::slKrovan},
};

class Cycles : public TTradingHost {
 protected:
  void SetUp() override {}

  std::set<int> ServerPorts() {
    return {m_Sandbox.Info().Port(), m_Sandbox.Zephel().Port(), m_Sandbox.Krovan().Port()};
  }

  // The servers' threads carry on for a moment after the library has gone; the library's must not.
  void SetSilent(TStage::TSilent silent) {
    m_Sandbox.Info().SetStalled(silent == TStage::slInfo);
    m_Sandbox.Krovan().SetStalled(silent == TStage::slKrovan);
  }
};

TEST_F(Cycles, EachStageOfLoginFinalisesQuicklyAndLeavesNothingBehind) {
  const std::set<int> ports = ServerPorts();
  const TFootprint before = Measure(ports);
  std::vector<steady_clock::duration> times;
  std::string slowest;  // the cycle of the longest finalisation, and its steps of 100 ms or more
  TReleaseTimes release(m_Sandbox.Setup().DataFolder() / "Logs");
  const int cycles = FaultRounds(14);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    const std::size_t index = cycle < 7 ? cycle : m_Random() % std::size(c_Stages);
    const TStage& stage = c_Stages[index];
    SetSilent(stage.Silent);
    m_Host.Forget();
    const int infoConnections = m_Sandbox.Info().ConnectionCount();
    ASSERT_EQ(m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword), BV_OK);
    if (stage.Silent == TStage::slInfo) m_Sandbox.Info().WaitForConnections(infoConnections + 1);
    if (stage.pszAfter) {
      ASSERT_TRUE(m_Host.WaitFor(stage.pszAfter)) << cycle << '\n' << m_Host.Text();
    }

    release.Mark();
    const auto start = steady_clock::now();
    ASSERT_EQ(DLLFinalize(), BV_OK);
    const auto took = steady_clock::now() - start;
    if (times.empty() || took > std::ranges::max(times)) {
      slowest = fmt::format("cycle {}, stage {}:{}", cycle, index, release.SlowLinesSinceMark(100'000));
    }
    times.push_back(took);
    EXPECT_LT(took, c_FinalizeLimit) << "cycle " << cycle << ", stage " << index << ", seed " << m_nSeed
                                     << ", steps of 100 ms or more:" << release.SlowLinesSinceMark(100'000);
    EXPECT_EQ(MeasureSettled(ports, before), before) << "cycle " << cycle << ", seed " << m_nSeed;
  }
  SetSilent(TStage::slNone);
  std::ranges::sort(times);
  const auto milliseconds = [](steady_clock::duration time) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time).count());
  };
  RecordProperty("longest_finalize_ms", milliseconds(times.back()));
  RecordProperty("p99_finalize_ms", milliseconds(times[times.size() * 99 / 100]));
  RecordProperty("median_finalize_ms", milliseconds(times[times.size() / 2]));
  RecordProperty("longest_finalize_steps", slowest);
  EXPECT_THAT(m_Sandbox.Faults(), IsEmpty());
}

// Without servers the heap is the library's alone, so what it keeps can be seen.
TEST(CyclesWithoutServers, TheHeapComesBack) {
  sandbox::THostSetup setup{{}, ""};
  THost host;
  const auto cycle = [&] {
    host.Forget();
    ASSERT_EQ(host.Login("user", "secret"), BV_OK);
    ASSERT_TRUE(host.WaitFor("initialized"));
    ASSERT_EQ(DLLFinalize(), BV_OK);
    host.Forget();
  };
  // The first runs fill what the process keeps once: the C library's and the TLS library's tables, and the tables
  // that the library's process-wide services grow to their working size over the first logins.
  for (int i = 0; i < 10; ++i) cycle();
  const std::size_t before = mallinfo2().uordblks;
  const int cycles = FaultRounds(20);
  for (int i = 0; i < cycles; ++i) cycle();
  const std::size_t after = mallinfo2().uordblks;
  RecordProperty("heap_growth_bytes", std::to_string(static_cast<long long>(after) - static_cast<long long>(before)));
  EXPECT_LE(after, before + 16 * 1024) << "bytes in use before " << before << ", after " << cycles << " cycles";
}

TEST(ExitingWithoutFinalising, EndsTheProcess) {
  sandbox::TSandbox servers;
  TChildHost child("exit", servers);
  const auto status = child.Wait(std::chrono::minutes(1));
  ASSERT_TRUE(status) << "the host did not end within a minute";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  servers.Krovan().WaitUntilDisconnected();
  EXPECT_THAT(servers.Faults(), IsEmpty());
}

}  // namespace

// A host that leaves with the library logged in, to the servers of its parent: the child of the test above.
int ExitWithoutFinalising(const std::string& /*mode*/) {
  auto* host = new THost;  // never destroyed, for its destructor would finalise
  host->On("initialized", [](const THostCall&) { SetBrokerAccountListChangedCallback(THost::Record<"accountList">); });
  Require(host->Login(std::getenv("VELMAR_FAULTS_CHILD_LOGIN"), std::getenv("VELMAR_FAULTS_CHILD_PASSWORD")) == BV_OK,
          "login");
  Require(host->WaitFor(fmt::format("accountList {} -1", sandbox::kBrokerID)), "accounts");
  Require(SubscribeTicker(u"PETR4", u"B") == BV_OK, "subscription");
  Require(host->WaitFor("state 2 4"), "market data");
  // The process's own ending still runs, with the library's threads at work.
  std::exit(0);
}

}  // namespace velmar::test

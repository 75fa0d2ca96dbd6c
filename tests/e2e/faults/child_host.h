// A host in a process of its own, logged in to the servers of this one: to end it without finalising, kill it, or
// take away its disk. It is this program once more, started as `--faults-child=NAME`: the program's main runs that
// child's body and leaves before the tests are looked at. The child reads its login from the environment.
#pragma once

#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/sandbox.h"

namespace velmar::test {

inline constexpr std::string_view c_strChildOption = "--faults-child=";

// The children that this program can be, each a body that returns the process's exit status. A failed step throws
// TChildFailure, which main reports on the standard error stream, with status 1.
struct TChildFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
inline void Require(bool condition, std::string_view step) {
  if (!condition) throw TChildFailure(std::string(step));
}
// Defined beside the tests that start them.
int ExitWithoutFinalising(const std::string& mode);
int SaveUntilStopped(const std::string& mode);
int AnswerHostileCalls(const std::string& mode);
int FollowFirstGenerationCallbacksThroughDrops(const std::string& mode);

class TChildHost {
 public:
  // `name` is one of the children that main knows; `mode` reaches its body.
  TChildHost(const std::string& name, const sandbox::TSandbox& servers, const std::string& mode = {}) {
    Start(name, mode,
          {"VELMAR_FAULTS_CHILD_LOGIN=" + servers.User().strLogin,
           "VELMAR_FAULTS_CHILD_PASSWORD=" + servers.User().strPassword,
           "VELMAR_FAULTS_CHILD_ROUTING=" + servers.User().strRoutingPassword},
          {});
  }
  // A child with servers of its own, whose command line also holds `arguments`, which the library reads.
  TChildHost(const std::string& name, const std::string& mode, const std::vector<std::string>& arguments) {
    Start(name, mode, {}, arguments);
  }
  ~TChildHost() {
    if (m_nPid > 0 && !m_Status) {
      kill(m_nPid, SIGKILL);
      Wait(std::chrono::minutes(1));
    }
    if (m_nHandle >= 0) close(m_nHandle);
  }
  TChildHost(const TChildHost&) = delete;
  TChildHost& operator=(const TChildHost&) = delete;

  bool Started() const { return m_nPid > 0 && m_nHandle >= 0; }

  // The status that waitpid gives, or nothing if the child is still running when the time is up.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    if (m_Status || !Started()) return m_Status;
    pollfd ended{.fd = m_nHandle, .events = POLLIN};
    if (poll(&ended, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
    int status = 0;
    waitpid(m_nPid, &status, 0);
    m_Status = status;
    return m_Status;
  }

  std::optional<int> Kill() {
    if (Started() && !m_Status) kill(m_nPid, SIGKILL);
    return Wait(std::chrono::minutes(1));
  }

 private:
  void Start(const std::string& name, const std::string& mode, const std::vector<std::string>& login,
             std::vector<std::string> arguments) {
    // The threads and heap that a killed or exiting host leaves are the point, so the sanitizers are not to count
    // them.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
    Append(environment, "TSAN_OPTIONS", "report_thread_leaks=0");
    Append(environment, "ASAN_OPTIONS", "detect_leaks=0");
    environment.insert(environment.end(), login.begin(), login.end());
    environment.push_back("VELMAR_FAULTS_CHILD_MODE=" + mode);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    arguments.insert(arguments.begin(),
                     {std::filesystem::read_symlink("/proc/self/exe").string(), std::string(c_strChildOption) + name});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    m_nPid = fork();
    if (m_nPid == 0) {
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    if (m_nPid > 0) m_nHandle = static_cast<int>(syscall(SYS_pidfd_open, m_nPid, 0));
  }

  static void Append(std::vector<std::string>& environment, std::string_view name, std::string_view value) {
    const std::string prefix = fmt::format("{}=", name);
    const auto found = std::ranges::find_if(environment, [&](const std::string& v) { return v.starts_with(prefix); });
    if (found == environment.end()) {
      environment.push_back(prefix + std::string(value));
    } else {
      *found += fmt::format(":{}", value);
    }
  }

  pid_t m_nPid = -1;
  int m_nHandle = -1;
  std::optional<int> m_Status;
};

}  // namespace velmar::test

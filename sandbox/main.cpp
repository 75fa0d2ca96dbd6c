// velmar-sandbox DIR: runs the loopback servers, with a market that plays itself, until it is interrupted.
#include <fmt/format.h>
#include <signal.h>

#include "sandbox/market_player.h"
#include "sandbox/sandbox.h"

namespace velmar::sandbox {
namespace {

constexpr timespec kStepInterval{.tv_nsec = 250'000'000};

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// As commands that a shell can run.
void PrintInstructions(const TSandbox& sandbox, const TSandboxOptions& options) {
  const auto print = [](std::string_view name, std::string_view value) {
    fmt::print("export {}={}\n", name, ShellQuoted(value));
  };
  fmt::print("# What the library needs\n");
  for (const auto& [name, value] : sandbox.Setup().Environment()) print(name, value);
  fmt::print("# What a host logs in and trades with\n");
  print("SANDBOX_USER", sandbox.User().strLogin);
  print("SANDBOX_PASSWORD", sandbox.User().strPassword);
  print("SANDBOX_ROUTING_PASSWORD", sandbox.User().strRoutingPassword);
  print("SANDBOX_BROKER", std::to_string(kBrokerID));
  print("SANDBOX_ACCOUNT", kAccountID);
  for (const TInstrument& asset : options.Instruments)
    fmt::print("# Listed: {} on {}\n", asset.strTicker, asset.cExchange);
  fmt::print("# Ready. Press Ctrl+C to stop.\n");
  std::fflush(stdout);
}

void Run(const std::filesystem::path& folder) {
  // Blocked before any thread starts, so that they reach only the wait below.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  const TSandboxOptions options{.Folder = folder,
                                .OnFault = [](const std::string& text) { fmt::print(stderr, "{}\n", text); }};
  TSandbox sandbox(options);
  TMarketPlayer player(sandbox.Zephel(), options.Instruments, sandbox.Now());
  PrintInstructions(sandbox, options);
  while (sigtimedwait(&stop, nullptr, &kStepInterval) < 0) player.Step();
}

}  // namespace
}  // namespace velmar::sandbox

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    fmt::print(stderr, "Usage: velmar-sandbox DIR\n");
    return 2;
  }
  try {
    velmar::sandbox::Run(argv[1]);
  } catch (const std::exception& error) {
    fmt::print(stderr, "velmar-sandbox: {}\n", error.what());
    return 1;
  }
}

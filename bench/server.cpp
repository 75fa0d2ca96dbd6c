// velmar-bench-server [ASSETS]: the loopback servers for scripts/bench, run in a process of their own so that they take
// no processor time from the library that is measured. It reads commands on standard input, one a line, and answers
// each with one line on standard output. Beside the usual assets it lists ASSETS more on exchange B, named
// BNC0001 and up.
//
//   (at start)           env NAME VALUE ... user U, password P, routing R, broker B, account A, then "ready"
//   tick TICKER          writes one trade and answers the monotonic time, in nanoseconds, just before the write
//   prepare TICKER N     encodes N trades now, so that no later write waits for the encoder; answers "ok"
//   flood                writes every prepared trade at once; answers the time before the first write
//   stream TICKER N RATE writes N trades at RATE a second in the background, encoding each millisecond's share as it
//                        goes, so that a long run needs no memory for its frames; answers "ok"
//   stop                 ends the paced writes; answers the number of trades written
//   book TICKER N        adds N buy offers, each at a price level of its own below the best ones so far; answers "ok"
//   stir TICKER N        changes N times the quantity of the offer at the second-best level, that made by book:
//                        encodes the changes first, then writes them at once; answers the time before the first write
//   closed N             places N orders on PETR4 through the broker's desk and cancels them; answers "ok"
//   wait TICKER          answers "ok" once the client follows the trades of TICKER
//   waitbook TICKER      answers "ok" once the client follows the price book of TICKER
//   waitdaily TICKER     answers "ok" once the client follows the daily bars of TICKER
//   lastreport           answers the monotonic time, in nanoseconds, at which the routing server handed its last
//                        order report to the client, 0 before any
//   hold                 keeps the heartbeats of all the servers that fall due from now on; answers "ok"
//   release              sends those kept and lets the heartbeats go out again, on their usual times; answers "ok"
//   quit
//
// A command that fails answers "error" and why.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "sandbox/sandbox.h"

namespace velmar::sandbox {
namespace {

std::int64_t Nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Trades that go up and down a tick about 30.00, so that every frame is of the same size.
std::vector<TTrade> SomeTrades(std::size_t count) {
  std::vector<TTrade> trades(count);
  for (std::size_t i = 0; i < count; ++i) {
    trades[i].dPrice = 30 + 0.01 * static_cast<double>(i % 3);
    trades[i].nQuantity = 100;
  }
  return trades;
}

constexpr std::size_t kEncodeShare = 10'000;

// The paced trades encoded in one turn of the venue's lock: a few microseconds' work.
constexpr std::ptrdiff_t kPacedPiece = 8;

// Frames joined into blocks of about this size, as a busy server writes them.
constexpr std::size_t kBlockBytes = 16 * 1024;

std::string ExtraTicker(int number) { return fmt::format("BNC{:04}", number); }

// The library's settings, data and logs go to the folder that the server is started in, where they outlive the run.
// Those of an earlier run there go first, so that each run starts as the first: over its files the library would load
// the earlier run's orders and take the account from them before the server's list, which then changes nothing and is
// not announced to the host, which waits for that announcement as its sign of the login.
TSandboxOptions Options(int assets) {
  std::filesystem::remove_all(THostSetup::DataFolderIn(std::filesystem::current_path()));
  TSandboxOptions options{.Folder = std::filesystem::current_path(),
                          .OnFault = [](const std::string& text) { fmt::print(stderr, "{}\n", text); }};
  for (int i = 1; i <= assets; ++i)
    options.Instruments.push_back({.strTicker = ExtraTicker(i), .strName = "Sandbox Bench", .dPreviousClose = 30});
  return options;
}

class TBenchServer {
 public:
  explicit TBenchServer(int assets) : m_Sandbox(Options(assets)) {}
  ~TBenchServer() { Stop(); }

  void Run() {
    for (const auto& [name, value] : m_Sandbox.Setup().Environment()) fmt::print("env {} {}\n", name, value);
    fmt::print("user {}\npassword {}\nrouting {}\nbroker {}\naccount {}\nready\n", m_Sandbox.User().strLogin,
               m_Sandbox.User().strPassword, m_Sandbox.User().strRoutingPassword, kBrokerID, kAccountID);
    std::fflush(stdout);
    std::string command;
    while (std::cin >> command && command != "quit") {
      std::string answer;
      try {
        answer = Answer(command);
      } catch (const std::exception& error) {
        answer = fmt::format("error {}", error.what());
      }
      fmt::print("{}\n", answer);
      std::fflush(stdout);
    }
  }

 private:
  std::string Answer(const std::string& command) {
    if (command == "tick") {
      std::string ticker;
      std::cin >> ticker;
      const std::vector<TBytes> frames = m_Sandbox.Zephel().EncodeTrades(ticker, SomeTrades(1));
      const std::int64_t start = Nanoseconds();
      m_Sandbox.Zephel().Broadcast(frames.front());
      return std::to_string(start);
    }
    if (command == "prepare") {
      std::string ticker;
      std::size_t count = 0;
      std::cin >> ticker >> count;
      // A share at a time, so that the server still answers the client's heartbeats meanwhile.
      m_lstFrames.clear();
      m_lstFrames.reserve(count);
      for (std::size_t done = 0; done < count; done += kEncodeShare) {
        std::vector<TBytes> frames =
            m_Sandbox.Zephel().EncodeTrades(ticker, SomeTrades(std::min(kEncodeShare, count - done)));
        std::ranges::move(frames, std::back_inserter(m_lstFrames));
      }
      return "ok";
    }
    if (command == "flood") {
      const std::int64_t start = Nanoseconds();
      WriteAtOnce(m_lstFrames);
      return std::to_string(start);
    }
    if (command == "stream") {
      std::string ticker;
      std::size_t count = 0;
      double rate = 0;
      std::cin >> ticker >> count >> rate;
      Stop();
      m_bStop = false;
      m_Pacer = std::thread([this, ticker, count, rate] { Pace(ticker, count, rate); });
      return "ok";
    }
    if (command == "stop") {
      const std::size_t paced = Stop();
      if (!m_strPaceError.empty()) return "error " + std::exchange(m_strPaceError, {});
      return std::to_string(paced);
    }
    if (command == "book") {
      std::string ticker;
      std::size_t count = 0;
      std::cin >> ticker >> count;
      const TListing& listing = *m_Sandbox.Zephel().FindListing({ticker, 'B'});
      const double tick = listing.Instrument().dTick;
      double price = listing.Instrument().dPreviousClose - tick * static_cast<double>(m_lstOffers[ticker].size() + 1);
      for (std::size_t i = 0; i < count; ++i, price -= tick) {
        const std::int64_t id =
            m_Sandbox.Zephel().AddOffer(ticker, {.Side = TSide::sdBuy, .dPrice = price, .nQuantity = 100});
        m_lstOffers[ticker].push_back(id);
      }
      return "ok";
    }
    if (command == "stir") {
      std::string ticker;
      std::size_t count = 0;
      std::cin >> ticker >> count;
      const std::vector<std::int64_t>& offers = m_lstOffers[ticker];
      if (offers.size() < 2) return "error no book";
      std::vector<std::int64_t> quantities(count);
      for (std::size_t i = 0; i < count; ++i) quantities[i] = i % 2 ? 100 : 200;
      const std::vector<TBytes> frames = m_Sandbox.Zephel().EncodeOfferChanges(ticker, offers[1], quantities);
      const std::int64_t start = Nanoseconds();
      WriteAtOnce(frames);
      return std::to_string(start);
    }
    if (command == "closed") {
      std::size_t count = 0;
      std::cin >> count;
      for (std::size_t i = 0; i < count; ++i) {
        const std::string id = m_Sandbox.Krovan().PlaceOrder(
            {.strTicker = "PETR4", .Terms = {.Side = TSide::sdBuy, .dPrice = 20, .nQuantity = 100}});
        m_Sandbox.Krovan().CancelOrder(id);
      }
      return "ok";
    }
    if (command == "wait" || command == "waitbook" || command == "waitdaily") {
      std::string ticker;
      std::cin >> ticker;
      const TStream stream = command == "wait"       ? TStream::stTrades
                             : command == "waitbook" ? TStream::stPriceBook
                                                     : TStream::stDaily;
      m_Sandbox.Zephel().WaitForSubscription(ticker, stream);
      return "ok";
    }
    if (command == "lastreport") return std::to_string(m_Sandbox.Krovan().LastReportTime());
    if (command == "hold" || command == "release") {
      for (TFrameServer* server :
           std::initializer_list<TFrameServer*>{&m_Sandbox.Info(), &m_Sandbox.Zephel(), &m_Sandbox.Krovan()})
        server->HoldHeartbeats(command == "hold");
      return "ok";
    }
    return "unknown";
  }

  void WriteAtOnce(const std::vector<TBytes>& frames) {
    TBytes block;
    for (const TBytes& frame : frames) {
      block.insert(block.end(), frame.begin(), frame.end());
      if (block.size() >= kBlockBytes) {
        m_Sandbox.Zephel().Broadcast(block);
        block.clear();
      }
    }
    if (!block.empty()) m_Sandbox.Zephel().Broadcast(block);
  }

  // A millisecond's share of the trades at a time, each on the millisecond. A share is encoded just before it is
  // written: an encoded trade moves the base of the next one's differences, so none may be left unwritten. The
  // venue's lock, which the routing server shares, is held for a piece of the share at a time while it is encoded:
  // encoding a whole share took it for most of the millisecond, and an order that reached the routing server
  // meanwhile waited that long for its answer. The share is still written as one block.
  // A failure ends the run and is told by the next "stop", rather than taking the server down.
  void Pace(const std::string& ticker, std::size_t count, double rate) {
    try {
      PaceShares(ticker, count, rate);
    } catch (const std::exception& error) {
      m_strPaceError = error.what();
    }
  }

  void PaceShares(const std::string& ticker, std::size_t count, double rate) {
    const auto begin = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    m_nPaced = 0;
    for (std::int64_t slice = 1; !m_bStop && sent < count; ++slice) {
      const std::size_t due = std::min(count, static_cast<std::size_t>(rate * static_cast<double>(slice) / 1000));
      if (due > sent) {
        const std::vector<TTrade> share = SomeTrades(due - sent);
        TBytes block;
        for (auto piece = share.begin(); piece != share.end();) {
          const auto end = piece + std::min<std::ptrdiff_t>(kPacedPiece, share.end() - piece);
          for (const TBytes& frame : m_Sandbox.Zephel().EncodeTrades(ticker, {piece, end}))
            block.insert(block.end(), frame.begin(), frame.end());
          piece = end;
        }
        m_Sandbox.Zephel().Broadcast(block);
        sent = due;
        m_nPaced = sent;
      }
      std::this_thread::sleep_until(begin + std::chrono::milliseconds(slice));
    }
  }

  std::size_t Stop() {
    m_bStop = true;
    if (m_Pacer.joinable()) m_Pacer.join();
    return m_nPaced;
  }

  TSandbox m_Sandbox;
  std::vector<TBytes> m_lstFrames;
  std::map<std::string, std::vector<std::int64_t>> m_lstOffers;  // by ticker: the offers that book added, best first
  std::thread m_Pacer;
  std::atomic<bool> m_bStop = false;
  std::atomic<std::size_t> m_nPaced = 0;
  std::string m_strPaceError;  // written by the pacer, read after it has been joined
};

}  // namespace
}  // namespace velmar::sandbox

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::atoi(argv[1]) <= 0)) {
    fmt::print(stderr, "Usage: velmar-bench-server [ASSETS]\n");
    return 2;
  }
  try {
    velmar::sandbox::TBenchServer(argc == 2 ? std::atoi(argv[1]) : 0).Run();
  } catch (const std::exception& error) {
    fmt::print(stderr, "velmar-bench-server: {}\n", error.what());
    return 1;
  }
}

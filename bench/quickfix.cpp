// velmar-bench-quickfix: the FIX reference of scripts/bench. An acceptor and an initiator in one process, with
// threaded sockets on loopback and no message store, time an order and its execution report, and a stream of
// market-data ticks; then as many orders as SPACED, each sent QUIET_MS milliseconds after the last one's report came.
// Prints "order_p50_us X", "order_p50_spaced_us Y" and "ticks_per_second Z".
//
// Usage: velmar-bench-quickfix ORDERS TICKS SPACED QUIET_MS
//
// Its headers want C++14, so this program is built on its own and nothing else links it.
#include <netinet/in.h>
#include <quickfix/Application.h>
#include <quickfix/NullStore.h>
#include <quickfix/Session.h>
#include <quickfix/SessionSettings.h>
#include <quickfix/ThreadedSocketAcceptor.h>
#include <quickfix/ThreadedSocketInitiator.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Both sides run in one process and read this same clock, so a time taken on one thread can be
// subtracted from a time taken on another. The count is from the clock's own epoch, which lets
// OrderLatency turn a reading back into a time point.
long long Nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count();
}

// The port in the address is zero, so bind lets the system pick a free one and getsockname reads
// it back. The probe is closed before the return so that the acceptor can listen on that port.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

FIX::SessionSettings Settings(const std::string& role, int port) {
  std::ostringstream text;
  // Equal start and end times keep the session open round the clock. Without a data dictionary the
  // messages are not checked against the full field lists, so the benchmark can send just the
  // fields it needs.
  text << "[DEFAULT]\nConnectionType=" << role
       << "\nHeartBtInt=30\nStartTime=00:00:00\nEndTime=00:00:00\nUseDataDictionary=N\nResetOnLogon=Y\n"
          "SocketNodelay=Y\nReconnectInterval=1\n[SESSION]\nBeginString=FIX.4.4\n";
  // The two sides name the same session from opposite ends: the sender of one is the target of the
  // other, and a logon whose ids did not mirror the acceptor's would be refused.
  if (role == "acceptor") {
    text << "SenderCompID=EXCH\nTargetCompID=CLIENT\nSocketAcceptPort=" << port << "\n";
  } else {
    text << "SenderCompID=CLIENT\nTargetCompID=EXCH\nSocketConnectHost=127.0.0.1\nSocketConnectPort=" << port << "\n";
  }
  std::istringstream stream(text.str());
  return FIX::SessionSettings(stream);
}

// Sets the message type alone; the session adds the ids, sequence number and sending time to the
// header when the message is sent.
FIX::Message Message(const char* type) {
  FIX::Message message;
  message.getHeader().setField(FIX::MsgType(type));
  return message;
}

// The notifications that neither side needs. The library declares what each may throw, and an override must too.
class TQuietApplication : public FIX::Application {
 public:
  void onCreate(const FIX::SessionID&) override {}
  void onLogon(const FIX::SessionID&) override {}
  void onLogout(const FIX::SessionID&) override {}
  void toAdmin(FIX::Message&, const FIX::SessionID&) override {}
  void toApp(FIX::Message&, const FIX::SessionID&) throw(FIX::DoNotSend) override {}
  void fromAdmin(const FIX::Message&, const FIX::SessionID&) throw(FIX::FieldNotFound, FIX::IncorrectDataFormat,
                                                                   FIX::IncorrectTagValue, FIX::RejectLogon) override {}
};

#define FROM_APP_THROWS \
  throw(FIX::FieldNotFound, FIX::IncorrectDataFormat, FIX::IncorrectTagValue, FIX::UnsupportedMessageType)

// Answers an order with its execution report, and a market-data request with as many ticks as it asks for.
class TExchange : public TQuietApplication {
 public:
  // Written on the library's thread that handles the market-data request, and read by Run once the
  // ticks have arrived.
  std::atomic<long long> nStreamStart{0};

 private:
  // The library passes the exchange's own end of the session, so a reply sent to it goes to the
  // client.
  void fromApp(const FIX::Message& message, const FIX::SessionID& session) FROM_APP_THROWS override {
    const std::string type = message.getHeader().getField(FIX::FIELD::MsgType);
    if (type == "D") {
      FIX::Message report = Message("8");
      report.setField(FIX::FIELD::OrderID, "1");
      report.setField(FIX::FIELD::ClOrdID, message.getField(FIX::FIELD::ClOrdID));
      report.setField(FIX::FIELD::ExecID, message.getField(FIX::FIELD::ClOrdID));
      report.setField(FIX::FIELD::ExecType, "0");
      report.setField(FIX::FIELD::OrdStatus, "0");
      report.setField(FIX::FIELD::Symbol, message.getField(FIX::FIELD::Symbol));
      report.setField(FIX::FIELD::Side, message.getField(FIX::FIELD::Side));
      report.setField(FIX::FIELD::LeavesQty, message.getField(FIX::FIELD::OrderQty));
      report.setField(FIX::FIELD::CumQty, "0");
      report.setField(FIX::FIELD::AvgPx, "0");
      FIX::Session::sendToTarget(report, session);
    } else if (type == "V") {
      // The request's market depth carries the number of ticks wanted. The clock is read before
      // the first tick is built, so the rate includes building and encoding the ticks.
      const long count = std::atol(message.getField(FIX::FIELD::MarketDepth).c_str());
      nStreamStart = Nanoseconds();
      for (long i = 0; i < count; ++i) {
        FIX::Message tick = Message("X");
        tick.setField(FIX::FIELD::NoMDEntries, "1");
        tick.setField(FIX::FIELD::MDUpdateAction, "0");
        tick.setField(FIX::FIELD::MDEntryType, "2");
        tick.setField(FIX::FIELD::Symbol, "PETR4");
        // Both prices have the same length as text, so the alternation does not change the size of
        // a tick.
        tick.setField(FIX::FIELD::MDEntryPx, i % 2 ? "30.01" : "30.00");
        tick.setField(FIX::FIELD::MDEntrySize, "100");
        FIX::Session::sendToTarget(tick, session);
      }
    }
  }
};

// The library's threads write these fields while the main thread polls them through WaitUntil,
// hence the atomics.
class TClient : public TQuietApplication {
 public:
  std::atomic<bool> bLogged{false};
  std::atomic<long long> nReportAt{0};
  std::atomic<long> nTicks{0};
  std::atomic<long long> nLastTickAt{0};

 private:
  void onLogon(const FIX::SessionID&) override { bLogged = true; }
  void fromApp(const FIX::Message& message, const FIX::SessionID&) FROM_APP_THROWS override {
    const std::string type = message.getHeader().getField(FIX::FIELD::MsgType);
    if (type == "8") {
      // The time is taken here, on the receiving thread, so the pause between two polls of
      // WaitUntil does not count in the latency.
      nReportAt = Nanoseconds();
    } else if (type == "X") {
      // The time must be stored before the count goes up: the release here pairs with the acquire
      // load in Run, so whoever sees the final count also sees the final tick's time.
      nLastTickAt = Nanoseconds();
      nTicks.fetch_add(1, std::memory_order_release);
    }
  }
};

// Polls about every 50 microseconds and gives up after 60 seconds, returning false. The condition
// is tested first, so one that already holds costs no sleep.
template <class Condition>
bool WaitUntil(Condition condition) {
  const TClock::time_point deadline = TClock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (TClock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

// The median time from each order's sending to its execution report, in microseconds; each order is sent `quiet`
// after the last one's report reached the client (the first, that long after the call). Order ids go on from one call
// to the next.
double OrderLatency(TClient& client, const FIX::SessionID& session, int orders, std::chrono::milliseconds quiet) {
  // Kept between calls: after a first call of 1,000 orders, the next call starts at id 1001.
  static int s_nLastID = 0;
  std::vector<double> latencies;
  TClock::time_point last = TClock::now();
  for (int i = 0; i < orders; ++i) {
    if (quiet.count() > 0) std::this_thread::sleep_until(last + quiet);
    // Zero means that no report has come yet. It must be cleared before the send, or the previous
    // order's time would end the wait at once. This works because one order is under way at a
    // time.
    client.nReportAt = 0;
    // Read before the order is built, so its building and encoding count in the latency.
    const long long sent = Nanoseconds();
    FIX::Message order = Message("D");
    order.setField(FIX::FIELD::ClOrdID, std::to_string(++s_nLastID));
    order.setField(FIX::FIELD::Symbol, "PETR4");
    order.setField(FIX::FIELD::Side, "1");
    order.setField(FIX::FIELD::TransactTime, "20260101-10:00:00");
    order.setField(FIX::FIELD::OrderQty, "100");
    order.setField(FIX::FIELD::OrdType, "2");
    order.setField(FIX::FIELD::Price, "20.00");
    FIX::Session::sendToTarget(order, session);
    if (!WaitUntil([&] { return client.nReportAt.load() != 0; })) throw std::runtime_error("no execution report");
    latencies.push_back(static_cast<double>(client.nReportAt.load() - sent) / 1000);
    last = TClock::time_point(std::chrono::nanoseconds(client.nReportAt.load()));
  }
  std::sort(latencies.begin(), latencies.end());
  // With an even count this is the upper of the two middle values: of four latencies, the third
  // smallest. It needs at least one order, which main ensures for both calls.
  return latencies[latencies.size() / 2];
}

int Run(int orders, long ticks, int spaced, std::chrono::milliseconds quiet) {
  const int port = FreePort();
  TExchange exchange;
  TClient client;
  FIX::NullStoreFactory stores;
  FIX::SessionSettings acceptorSettings = Settings("acceptor", port);
  FIX::SessionSettings initiatorSettings = Settings("initiator", port);
  FIX::ThreadedSocketAcceptor acceptor(exchange, stores, acceptorSettings);
  FIX::ThreadedSocketInitiator initiator(client, stores, initiatorSettings);
  // The acceptor starts first so that the initiator's first attempt finds it listening; a failed
  // attempt is repeated only after the reconnect interval of one second.
  acceptor.start();
  initiator.start();
  if (!WaitUntil([&] { return client.bLogged.load(); })) {
    std::fprintf(stderr, "velmar-bench-quickfix: no logon\n");
    return 1;
  }
  // The client's end of the session: sender first, then target. Both ends live in this process, so
  // the order of the ids decides which side sends.
  const FIX::SessionID session("FIX.4.4", "CLIENT", "EXCH");

  const double order = OrderLatency(client, session, orders, std::chrono::milliseconds::zero());

  FIX::Message request = Message("V");
  request.setField(FIX::FIELD::MDReqID, "1");
  request.setField(FIX::FIELD::SubscriptionRequestType, "1");
  request.setField(FIX::FIELD::MarketDepth, std::to_string(ticks));
  FIX::Session::sendToTarget(request, session);
  if (!WaitUntil([&] { return client.nTicks.load(std::memory_order_acquire) >= ticks; })) return 1;
  // From just before the first tick is built to the arrival of the last: 100,000 ticks in 0.5
  // seconds print as 200000.0.
  const double seconds = static_cast<double>(client.nLastTickAt.load() - exchange.nStreamStart.load()) / 1e9;

  // Runs once all the ticks have arrived, so the stream does not compete with these orders.
  const double spacedOrder = OrderLatency(client, session, spaced, quiet);

  initiator.stop();
  acceptor.stop();
  std::printf("order_p50_us %.3f\norder_p50_spaced_us %.3f\nticks_per_second %.1f\n", order, spacedOrder,
              static_cast<double>(ticks) / seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0, so it is refused here for ORDERS and SPACED. A usage
  // error exits with 2, a failed run with 1.
  if (argc != 5 || std::atoi(argv[1]) < 1 || std::atoi(argv[3]) < 1) {
    std::fprintf(stderr, "Usage: velmar-bench-quickfix ORDERS TICKS SPACED QUIET_MS\n");
    return 2;
  }
  try {
    return Run(std::atoi(argv[1]), std::atol(argv[2]), std::atoi(argv[3]),
               std::chrono::milliseconds(std::atol(argv[4])));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmar-bench-quickfix: %s\n", error.what());
    return 1;
  }
}

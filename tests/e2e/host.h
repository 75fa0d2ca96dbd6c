// A host application for tests: it knows only the public header, and records the callbacks that it gets.
//
//   sandbox::TSandbox sandbox;
//   THost host;  // after the sandbox: it finalises the library when it goes
//   ASSERT_EQ(host.Login(user, password), BV_OK);
//   SetTradeCallbackV2(THost::Record<"trade2">);  // Record fits every callback type
//   ASSERT_TRUE(host.WaitFor("state 2 4")) << host.Text();
//
// A call reads as its name and arguments with blanks between them. The fields of a record are joined by "/".
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "velmar/velmar.h"

namespace velmar::test {

// Both are exact for Latin-1, which is all that the tests use.
inline std::u16string Wide(std::string_view latin1) {
  std::u16string text;
  for (const unsigned char c : latin1) text += c;
  return text;
}

inline std::string Narrow(const char16_t* text) {
  std::string latin1;
  for (; text && *text; ++text) latin1 += *text <= 0xFF ? static_cast<char>(*text) : '?';
  return latin1;
}

// A limit order on PETR4 of the loopback market, with no stop, as the tests send it.
inline TConnectorSendOrder PetrLimitOrder(const TConnectorAccountIdentifier& account, const char16_t* password,
                                          uint8_t side, double price, int64_t quantity) {
  return {.Version = 2,
          .AccountID = account,
          .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B", .FeedType = 0},
          .Password = password,
          .OrderType = 2,
          .OrderSide = side,
          .Price = price,
          .StopPrice = -1,
          .Quantity = quantity};
}

struct THostCall {
  std::string strName;
  std::vector<std::string> lstArguments;
  std::vector<std::string> lstArrays;  // the bytes of the book arrays, sell side first; empty for a null one
  std::thread::id Thread = std::this_thread::get_id();

  std::string Text() const {
    return lstArguments.empty() ? strName : fmt::format("{} {}", strName, fmt::join(lstArguments, " "));
  }

  template <class... Fields>
  void AddFields(const Fields&... fields) {
    const std::vector<std::string> texts{fmt::to_string(fields)...};
    lstArguments.push_back(fmt::format("{}", fmt::join(texts, "/")));
  }

  template <class Number>
  requires std::is_arithmetic_v<Number>
  void Add(Number number) { AddFields(+number); }
  void Add(const char16_t* text) { AddFields(Narrow(text)); }
  void Add(TAssetIDRec asset) { AddFields(Narrow(asset.pchTicker), Narrow(asset.pchBolsa), asset.nFeed); }
  void Add(const TConnectorAssetIdentifier* asset) {
    AddFields(Narrow(asset->Ticker), Narrow(asset->Exchange), asset->FeedType);
  }
  void Add(const TConnectorAccountIdentifier* account) {
    AddFields(account->BrokerID, Narrow(account->AccountID), Narrow(account->SubAccountID));
  }
  void Add(const TConnectorOrderIdentifier* order) { AddFields(order->LocalOrderID, Narrow(order->ClOrderID)); }
  void Add(const TConnectorTradingMessageResult* result) {
    AddFields(result->BrokerID, result->OrderID.LocalOrderID, Narrow(result->OrderID.ClOrderID), result->MessageID,
              result->ResultCode, Narrow(result->Message), result->MessageLength);
  }
  void Add(const TKrovanResult* result) {
    AddFields(result->BrokerID, result->MessageType, result->Severity, Narrow(result->Message));
  }
  // A trade in the library's own form. To read it, give the library a callback of your own.
  void Add(const void* /*item*/) { AddFields("item"); }
  // A book array, which is ours to free. Its second word is its size.
  void Add(void* array) {
    std::int32_t size = 0;
    if (array) std::memcpy(&size, static_cast<const char*>(array) + 4, sizeof size);
    lstArrays.push_back(array ? std::string(static_cast<const char*>(array), size) : std::string());
    AddFields(array ? "array" : "null");
    FreePointer(array, size);
  }
};

template <std::size_t Size>
struct TCallName {
  constexpr TCallName(const char (&name)[Size]) { std::copy_n(name, Size, Text); }
  char Text[Size]{};
};

// Callbacks carry no context, so only one may exist at a time.
class THost {
 public:
  THost() {
    s_pHost = this;
    SetInitializedCallback(Record<"initialized">);
    SetErrorCallback(Record<"error">);
  }
  ~THost() {
    DLLFinalize();
    SetInitializedCallback(nullptr);
    SetErrorCallback(nullptr);
    s_pHost = nullptr;
  }
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  template <TCallName Name, class... Arguments>
  static void Record(Arguments... arguments) {
    THostCall call{Name.Text};
    (call.Add(arguments), ...);
    s_pHost->Add(call);
  }

  // The initialisers, with every callback recorded.
  std::int32_t Login(std::string_view user, std::string_view password) {
    return DLLInitializeLogin(Wide(user).c_str(), Wide(password).c_str(), Record<"state">, Record<"history">,
                              Record<"orderChange">, Record<"account">, Record<"trade">, Record<"daily">,
                              Record<"priceBook">, Record<"offerBook">, Record<"historyTrade">, Record<"progress">,
                              Record<"tinyBook">);
  }
  std::int32_t MarketLogin(std::string_view user, std::string_view password) {
    return DLLInitializeMarketLogin(Wide(user).c_str(), Wide(password).c_str(), Record<"state">, Record<"trade">,
                                    Record<"daily">, Record<"priceBook">, Record<"offerBook">, Record<"historyTrade">,
                                    Record<"progress">, Record<"tinyBook">);
  }

  // Runs inside each later call of that name, once it is recorded: to call the library back, block or throw.
  void On(const std::string& name, std::function<void(const THostCall&)> action) {
    const std::scoped_lock lock(m_Lock);
    m_dctActions[name] = std::move(action);
  }

  // `start` is a call's name, with as many of its first arguments as matter: "state", "state 2" or "state 2 4".
  std::vector<THostCall> Calls(std::string_view start = {}) const {
    const std::scoped_lock lock(m_Lock);
    return Matching(start);
  }
  std::vector<std::string> Texts(std::string_view start = {}) const {
    std::vector<std::string> texts;
    for (const THostCall& call : Calls(start)) texts.push_back(call.Text());
    return texts;
  }
  std::size_t Count(std::string_view start) const { return Calls(start).size(); }
  std::string Text() const { return fmt::format("{}", fmt::join(Texts(), "\n")); }

  // False after 30 seconds without that many such calls.
  [[nodiscard]] bool WaitFor(std::string_view start, std::size_t count = 1) const {
    std::unique_lock lock(m_Lock);
    return m_Recorded.wait_for(lock, std::chrono::seconds(30), [&] { return Matching(start).size() >= count; });
  }

  // True once the condition holds, looked at again after each further call of that name; false when 30 seconds pass
  // without such a call, or 100,000 such calls, and it still does not hold.
  [[nodiscard]] bool WaitUntil(const std::function<bool()>& condition, std::string_view start) const {
    const std::size_t first = Count(start) + 1;
    for (std::size_t calls = first; calls < first + 100'000; ++calls) {
      if (condition()) return true;
      if (!WaitFor(start, calls)) break;
    }
    return condition();
  }

  void Forget() {
    const std::scoped_lock lock(m_Lock);
    m_lstCalls.clear();
  }

 private:
  void Add(const THostCall& call) {
    std::unique_lock lock(m_Lock);
    m_lstCalls.push_back(call);
    const auto action = m_dctActions[call.strName];
    m_Recorded.notify_all();
    lock.unlock();
    if (action) action(call);
  }

  std::vector<THostCall> Matching(std::string_view start) const {
    const std::string prefix = start.empty() ? "" : std::string(start) + ' ';
    std::vector<THostCall> calls;
    for (const THostCall& call : m_lstCalls) {
      if ((call.Text() + ' ').starts_with(prefix)) calls.push_back(call);
    }
    return calls;
  }

  static inline THost* s_pHost = nullptr;
  mutable std::mutex m_Lock;
  mutable std::condition_variable m_Recorded;
  std::vector<THostCall> m_lstCalls;
  std::map<std::string, std::function<void(const THostCall&)>> m_dctActions;
};

}  // namespace velmar::test

// Stands in for the service hub, as g_DataFeeder, for as long as it lives, and writes down what it is asked.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "model/ports/data_feed_manager.h"
#include "model/session/login_rec.h"
#include "model/session/login_types.h"

namespace velmar::test {

class TRecordingHub final : public IDataFeedManager {
 public:
  TRecordingHub() { g_DataFeeder = this; }
  ~TRecordingHub() { g_DataFeeder = nullptr; }

  // The calls so far, which are then forgotten.
  std::vector<std::string> TakeCalls() {
    const std::lock_guard lock(m_Lock);
    return std::exchange(m_lstCalls, {});
  }

  TConnectionState ConnectionStateChanged(const ConnectionStateRec& state) override {
    return std::exchange(m_dctStates[state.nstClient], state.csState);
  }
  void SetExchanges(const TServerExchanges& exchanges) override {
    Note("SetExchanges " + ServerExchangesToString(exchanges));
  }
  void DoFullLogin(const TLoginRec& login, std::string_view) override {
    Note("DoFullLogin " + login.strLogin.GetText());
  }
  void DisconnnectService(BrivantoServiceType service, bool bClearLogin) override {
    Note(fmt::format("Disconnect {} {}", Ord(service), bClearLogin ? "clear" : "keep"));
  }
  void RequestNewToken(TLoginTokenType kind) override { Note(fmt::format("RequestNewToken {}", Ord(kind))); }
  void NewToken(std::string_view token, TLoginTokenType kind) override {
    Note(fmt::format("NewToken {} {}", token, Ord(kind)));
  }
  void ServerFileUpdate(BrivantoServiceType service, std::vector<std::string> lines) override {
    Note(fmt::format("ServerFileUpdate {} {}", Ord(service), fmt::join(lines, "|")));
  }
  // Handed to the sink when one is set, else only written down.
  void SendLogFile(TLogRequest request) override {
    Note("SendLogFile " + request.strFilePath);
    if (m_LogFileSink) m_LogFileSink(std::move(request));
  }
  void SetLogFileSink(std::function<void(TLogRequest)> sink) { m_LogFileSink = std::move(sink); }

 private:
  void Note(std::string call) {
    const std::lock_guard lock(m_Lock);
    m_lstCalls.push_back(std::move(call));
  }

  std::mutex m_Lock;
  std::vector<std::string> m_lstCalls;
  std::function<void(TLogRequest)> m_LogFileSink;
  std::map<BrivantoServiceType, TConnectionState> m_dctStates;
};

}  // namespace velmar::test

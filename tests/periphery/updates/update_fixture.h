// An update manager on the test's thread, with loopback hosts and the host's two windows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/messages.h"
#include "core/translator.h"
#include "periphery/updates/update_manager.h"
#include "support/https_server.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_authority.h"

namespace velmar::test {

// A loopback host whose answers a test sets by path; what it has no answer for gets a 500.
class TUpdateHost {
 public:
  explicit TUpdateHost(TTestAuthority& authority)
      : m_Server(authority.Issue(), [this](const TSeenHttpRequest& request) { return Answer(request); }) {}

  void Serve(std::string path, THttpAnswer answer) {
    const std::scoped_lock lock(m_Lock);
    m_lstAnswers.emplace_back(std::move(path), std::move(answer));
  }
  // "127.0.0.1:port", as the settings name a host.
  std::string Host() const { return "127.0.0.1:" + std::to_string(m_Server.Port()); }
  std::string Url(std::string_view path = "/") const { return m_Server.Url(path); }
  std::vector<TSeenHttpRequest> Requests() const { return m_Server.Requests(); }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const TSeenHttpRequest& request : m_Server.Requests()) paths.push_back(request.strPath);
    return paths;
  }

 private:
  THttpAnswer Answer(const TSeenHttpRequest& request) {
    const std::scoped_lock lock(m_Lock);
    for (const auto& [path, answer] : m_lstAnswers) {
      if (request.strPath.starts_with(path)) return answer;
    }
    return {500, "no"};
  }

  std::mutex m_Lock;
  std::vector<std::pair<std::string, THttpAnswer>> m_lstAnswers;
  THttpsServer m_Server;
};

// The answer of the version service that offers version 2.0.0.0 with these files.
inline std::string OfferedVersion(const std::vector<nlohmann::json>& files, bool bugged = false, bool latest = false,
                                  const nlohmann::json& changes = nlohmann::json::array({"Faster"})) {
  return nlohmann::json{{"major", 2},
                        {"minor", 0},
                        {"release", 0},
                        {"build", 0},
                        {"video", "vid"},
                        {"changes", changes},
                        {"version_type", "beta"},
                        {"bugged", bugged},
                        {"is_latest", latest},
                        {"files", nlohmann::json(files)}}
      .dump();
}

class UpdateManagerTest : public testing::Test {
 protected:
  UpdateManagerTest() {
    m_Authority.Trust();
    UseLanguage(TVelmarLanguage::EN_US);
  }
  ~UpdateManagerTest() override {
    m_Manager.reset();
    ReleaseTranslator();
  }

  TUpdateManagerSetup BaseSetup() {
    return {.UpdateChannel = TVelmarVersionType::putBeta,
            .MainWindow = m_Main.Handle(),
            .SecondWindow = m_Second.Handle(),
            .Hosts = {},
            // Always the last number: the heaviest provider, the last location, minute 59.
            .Random = [](std::int64_t range) { return range - 1; }};
  }
  TNewUpdateManager& Make(TUpdateManagerSetup setup) {
    m_Manager = std::make_unique<TNewUpdateManager>(std::move(setup));
    return *m_Manager;
  }

  void Handle(TMessage message) { m_Manager->ProcessMessage(message); }
  // Until nothing more is waiting, the manager taking the thread messages, the windows the rest.
  void Pump() {
    while (PumpMessages([this](TMessage& message) { m_Manager->ProcessMessage(message); }) > 0) {
    }
  }
  bool PumpUntilMain(TMessageID id) {
    return PumpUntil([&] { return Find(id) != nullptr; },
                     [this](TMessage& message) { m_Manager->ProcessMessage(message); });
  }
  TMessage* Find(TMessageID id) {
    for (TMessage& message : m_lstMain) {
      if (message.ID() == id) return &message;
    }
    return nullptr;
  }
  int CountMain(TMessageID id) const {
    return static_cast<int>(std::ranges::count_if(m_lstMain, [&](const TMessage& m) { return m.ID() == id; }));
  }
  std::tuple<bool, std::string> Answer(TMessageID id) {
    TMessage* message = Find(id);
    if (!message) return {false, "no answer"};
    return message->Get<bool, std::string>();
  }

  // A check that finds version 2.0.0.0 with these files, through the version host.
  void Offer(const std::vector<nlohmann::json>& files) {
    m_Version.Serve("/version/", {200, OfferedVersion(files)});
    Handle(TMessage(WM_VERIFY_UPDATE));
    Pump();
    ASSERT_EQ(m_Manager->UpdateResult(), TUpdateQueryResult::uqAvailable) << m_Log.Text();
  }

  TLeftoversDropped m_Leftovers;
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TStatisticCapture m_Statistics;
  TTestAuthority m_Authority;
  TUpdateHost m_Version{m_Authority};
  std::vector<TMessage> m_lstMain;
  std::vector<TMessage> m_lstSecond;
  TMessageWindow m_Main{[this](TMessage& message) { m_lstMain.push_back(std::move(message)); }};
  TMessageWindow m_Second{[this](TMessage& message) { m_lstSecond.push_back(std::move(message)); }};
  std::unique_ptr<TNewUpdateManager> m_Manager;
};

}  // namespace velmar::test

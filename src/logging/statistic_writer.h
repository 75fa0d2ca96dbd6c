// The thread that posts usage statistics and performance samples in batches. logging/usage_statistics.h owns the one
// of the process and is the way to reach it. The public members are for any thread; the rest is the writer's own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/time_markers.h"
#include "logging/statistic_config.h"
#include "logging/statistic_types.h"
#include "logging/system_info.h"
#include "platform/https.h"
#include "platform/thread.h"

namespace velmar {

class TStatisticWriter {
 public:
  struct TStatisticRec {
    std::string strMessage;
    std::string strValue;
    std::string strValue2;
    TVelmarStatisticType stType;
  };

  explicit TStatisticWriter(std::string fileVersion);
  // Releases the thread and waits for its last send.
  ~TStatisticWriter();

  void Start() { m_Thread.Start(); }
  // Until the thread has read its settings and armed its timer.
  void WaitStart() { m_evStarted.Wait(); }
  void Release() { m_Thread.Terminate(); }
  const TThread& Thread() const { return m_Thread; }
  // Whether a batch is on its way, or its answer still to be handled.
  bool IsPosting() const { return m_Usage.bPosting || m_Performance.bPosting; }

  // Drops a record whose type has reached its limit, and all of them once the thread is terminated.
  void WriterSendStatistic(TStatisticRec record);
  // Whether it may still queue records: false once its thread has ended.
  bool Takes() const { return !m_Thread.Terminated(); }
  // The same from its texts, which are copied only when the writer takes the record.
  void WriterSendStatistic(TVelmarStatisticType type, std::string_view message, std::string_view value,
                           std::string_view value2);
  void WriterRefreshStatisticInfo(std::string_view product, bool bIsDeveloper);
  void SetClock(const TServerTimeMarker& marker);

 private:
  // Queues the record that `make` gives, unless the thread has ended or the type's allowance is spent.
  template <class Make>
  void Queue(TVelmarStatisticType type, const Make& make);

  struct TStatisticInfoRec {
    std::string strProduct;
    bool bIsDeveloper = false;
  };

  // One of the two kinds of data, on its way to its service.
  struct TChannel {
    std::string_view strName;
    std::string_view strCompletionName;
    TStatisticService& Service;
    std::unique_ptr<THttpClient> Client;
    std::string strClientUrl;  // a later configuration does not move an existing client
    std::string strBatch;      // the lines that the service has not accepted yet
    int nSendCount = 0;
    int nErrorCount = 0;
    std::atomic<bool> bPosting = false;
  };

  void Execute();
  void RunLoop();
  void MessageHandler(TMessage& message);
  void OnTimer();

  void GetDefaultConfig();
  void GetRemoteConfig();
  void GetRemoteConfigDone(const THttpResponse& response);
  void CreateClients();
  bool SendsAnything() const { return m_Config.Usage.bEnabled || m_Config.Performance.bEnabled; }

  void SendStatisticsData();
  void SendPerformanceData();
  void PostBatch(TChannel& channel);
  void AfterExecute(TChannel& channel, std::size_t sentSize, const THttpResponse& response);
  void WaitAndRetry(TChannel& channel, std::string_view error);

  std::string TimestampField() const;
  std::string IdentityFields() const;
  std::string UsageDocument(const TStatisticRec& record) const;
  std::string PerformanceDocument(const TPerfData& sample) const;

  std::mutex m_scCritica;
  std::vector<TStatisticRec> m_lstStatistic;
  std::array<std::int32_t, c_nStatisticTypeCount> m_arStatSendLimit{};  // how many more of each type may be queued

  const std::string m_strFileVersion;
  const std::int64_t m_nFileVersion;
  TStatisticInfoRec m_Info;
  TServerTimeMarker m_stmLastServerTime;

  TProxy m_Proxy;
  TStatisticConfig m_Config;
  std::unique_ptr<THttpClient> m_ConfigHttpClient;
  TChannel m_Usage{"Stats", "OnStatAfterExecute", m_Config.Usage};
  TChannel m_Performance{"Performance", "OnPerfAfterExecute", m_Config.Performance};
  std::vector<TPerfData> m_lstPerformance;
  std::string m_strErrorMessage;
  int m_nCount = 0;
  int m_nPerfCollectCount = 0;
  bool m_bLoopEnded = false;

  TEvent m_evStarted;
  TThread m_Thread{"Velmar.TStatisticWriter", [this] { Execute(); }};
};

}  // namespace velmar

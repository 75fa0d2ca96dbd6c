// The series checker: a low-priority thread that compares the page files of local series with the checksums that the
// market-data server computes per day (or per year for the daily and longer series), one series at a time, and then
// declares the series sound, has it rebuilt, or repairs the periods that differ one round trip at a time.
//
// The calculation thread owns it, hands it requests through CheckDataSerie and relays the server's answers to it.
// Everything else runs on the checker's own thread. Repairs reach the files only through the calculation thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/market/serie_requests.h"
#include "model/session/server_exchange.h"
#include "platform/thread.h"

namespace velmar {

class TPageDataSerie;
struct LoginInfoType;

// What the calculation thread adds to the server's checksums when it relays them, after saving the series.
struct DataSerieChecksumReplyRec {
  bool bIsIndex = false;  // an index has no volumes: they take no part in its checksums
  std::int32_t nRebuildCount = 0;
  TDateTime dtStart = 0;
};

// The series checks that passed, for the periodic statistics line.
inline std::atomic<std::int64_t> g_nDataserieChecksumOK = 0;
// Those that found differences, whether they were fixed or rebuilt.
inline std::atomic<std::int64_t> g_nDataserieChecksumFAIL = 0;

// The folder whose page files are checked and repaired: the one that the series use.
std::string GetCheckedSerieFilePath();

// The checksum of one stored item: the byte sum of the fields that the server also sums for this kind of series.
std::uint32_t SerieItemChecksum(const TDataSerieIdentifier& DataSerieID, TByteSpan item, bool bIsIndex);
// One period per day, or per year for the daily and longer series.
bool UsesDailyChecksum(const TDataSerieIdentifier& DataSerieID);
// One file per year, as the bar series keep them; the trade series keep one per day.
bool UsesYearlyFiles(const TDataSerieIdentifier& DataSerieID);

class TDataCheckerDaemon {
 public:
  // Created suspended: Start runs it.
  explicit TDataCheckerDaemon(TThreadID ParentThreadID);
  // Ends the thread and waits for it before any list goes.
  ~TDataCheckerDaemon();
  TDataCheckerDaemon(const TDataCheckerDaemon&) = delete;
  TDataCheckerDaemon& operator=(const TDataCheckerDaemon&) = delete;

  void Start() { m_Thread.Start(); }
  // Asks the thread to end; WaitFor then waits for it.
  void Release();
  void WaitFor() { m_Thread.WaitFor(); }
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }
  bool Finished() const { return m_Thread.Finished(); }

  // From any thread. A request for a series that is waiting or under repair is dropped.
  void CheckDataSerie(DataSerieChecksumRequest Request);

  // What waits, for the diagnostics and the tests. From any thread.
  std::size_t PendingChecksumCount() const;
  std::size_t PendingFixCount() const;
  std::int64_t QuotesChanged() const { return m_QuotesChanged; }

  // Local checksums of a series from its page files. False when a local date is out of range. This thread's work,
  // public for the tests.
  bool ComputeDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, std::vector<DataSerieCheckDay>& lstChecksum,
                                bool bIsIndex, const TQuoteIdentifier& qidLastServ, TDateTime dtStart) const;

 private:
  struct TCheckFileState;

  void Execute();
  void ExecuteDestroy();
  void ProcessMessage(TMessage& Message);
  void Post(TMessageID id) const;

  // The checks: data_checker_daemon.cpp.
  void HandleDataSerieChecksum();
  void HandleDataSerieChecksumResult(const DataSerieChecksumReplyRec& Reply, DataSerieChecksumAssetRec Answer);
  void CompareChecksums(const DataSerieChecksumRequest& Request, const DataSerieChecksumReplyRec& Reply,
                        const DataSerieChecksumAssetRec& Answer);
  void SendRebuildRequest(const TDataSerieIdentifier& DataSerieID, std::int32_t nRebuildCount) const;
  void HandleChecksumTimeout(const std::optional<TDataSerieIdentifier>& DataSerieID);
  void HandleClearChecksum(const TServerExchangeListRec& Cleared);
  void HandleLoginResult(const LoginInfoType& Info);
  bool BelongsTo(const TDataSerieIdentifier& DataSerieID, TServerExchangeSpan Cleared) const;

  // The repairs: data_checker_fix.cpp.
  void HandleDataSerieFix();
  void HandleDataSerieFixResult(std::shared_ptr<TPageDataSerie> Serie);
  void CleanServerItems(TPageDataSerie& Serie, TDateTime dtFix) const;
  void FixDataSerieChecksum(const TDataSerieIdentifier& DataSerieID, const TQuoteIdentifier& Ref,
                            std::shared_ptr<TPageDataSerie> Serie, TDateTime dtFix);
  void FinishFix(const TDataSerieIdentifier& DataSerieID);
  void AbandonFix(const TDataSerieIdentifier& DataSerieID, std::string_view strReason);
  void PostNextAfterFix() const;
  ChecksumResult& ResultFor(const TDataSerieIdentifier& DataSerieID);
  std::optional<ChecksumResult> TakeResult(const TDataSerieIdentifier& DataSerieID);

  const TThreadID m_ParentThreadID;
  const std::string m_strBaseDir;

  // Made here and freed after the thread has ended, because CheckDataSerie may be called at any time.
  mutable std::mutex m_csPendingCheckAssets;
  std::deque<DataSerieChecksumRequest> m_lstPendingChecksum;  // the first is the one being asked
  std::vector<ChecksumResult> m_lstChecksumResult;
  std::deque<AssetCheckResult> m_lstPendingFix;  // the first is being repaired
  std::optional<TDataSerieIdentifier> m_DataSerieChecksum;

  std::atomic<std::int64_t> m_QuotesChanged = 0;
  TServerExchanges m_arServerExchanges;

  // Last, so that it ends before anything that it uses goes.
  TThread m_Thread{"Velmar.Checksum", [this] { Execute(); }};
};

}  // namespace velmar

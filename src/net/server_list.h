// The servers of one service: the text form of a list, the process-wide cache of lists, and one client's view of a
// list by priority level and weight. A client owns its view and uses it on its own thread; the cache serves any
// thread and hands out snapshots that never change.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/session/connection_types.h"
#include "model/session/server_version.h"
#include "net/connection_log.h"

namespace velmar {

struct TServerList {
  std::vector<TServerEntry> lstServers;
  TServerVersion svVersion;
  TServerExchanges arExchanges;  // of all entries together; empty when any entry has none
};

// A snapshot that never changes; never null.
using TServerListReadOnly = std::shared_ptr<const TServerList>;

// [priority:]ip:host:port:h:m:s:h:m:s:zone hours:zone minutes:uptime:weight:exchanges, of which any tail may be
// missing. A time or an exchange that is none is an EConvertError.
TServerEntry ParseServerLine(std::string_view line, const TServerVersion& version, std::int32_t defaultPort);
// The first line is the version header. A bad line is logged, skipped, and clears the version.
TServerList ParseServerList(BrivantoServiceType service, std::span<const std::string> lines);

// Belongs to a client and is used on its thread; the static members serve any thread.
//
// Entries are numbered from 0 through the open priority levels, lowest first. Entry k has two server indexes: 2k for
// its host name and 2k + 1 for its IP address.
class TServerListManager {
 public:
  // Market-data lists keep only the servers that offer `filter`.
  TServerListManager(BrivantoServiceType service, TConnectionMode mode, int clientIndex,
                     TServerExchangeRec filter = {});

  // The cached list, which is read from the service's file at first use; only then does the mode matter.
  static TServerListReadOnly GetServerList(BrivantoServiceType service, TConnectionMode mode);
  static void SetServerList(BrivantoServiceType service, std::span<const std::string> lines);
  // Both empty the cache: the first after a change of connection mode, the second at the end of a run.
  static void ChangeConnectionType();
  static void Finalize();

  // Takes the cached list, or the built-in one when that offers nothing. Both close all levels but the lowest.
  void LoadFromFile();
  void ResetToDefault();
  bool HasDefaultServers() const { return !m_arDefaultServers.empty(); }
  // Opens the next level; false when there is none.
  bool IncreasePriority();

  int Count() const;
  int TotalCount() const { return 2 * Count(); }
  std::int64_t SumWeight() const;
  // The first entry whose cumulative weight reaches the value, which is drawn from 1 to SumWeight.
  int FindIndexByWeight(std::int64_t value) const;

  // By entry number. Without such an entry the texts are empty and the port is "0".
  std::string GetServerAddressByIndex(int entry) const;
  std::string GetServerIPByIndex(int entry) const;
  std::string GetServerPortByIndex(int entry) const;

  // By server index, with the same answers for none.
  std::string GetItemByIndex(int index) const;
  std::string GetItemPortByIndex(int index) const { return GetServerPortByIndex(index / 2); }
  TServerExchanges GetItemExchangesByIndex(int index) const;
  // A time is taken as given; 0 is now, in the entry's zone.
  bool IsServerOnline(int index, TDateTime time = 0) const;

  const TServerVersion& Version() const { return m_svVersion; }
  int CurrentPriority() const { return m_nCurrentPriority; }
  int MinPriority() const;
  bool HostNameOnly() const { return m_bHostnameOnlyParam; }
  TServerExchangeRec FilterExchange() const { return m_seFilterExchange; }
  TConnectionMode ConnectionMode() const { return m_cmMode; }
  void SetConnectionMode(TConnectionMode mode) { m_cmMode = mode; }

 private:
  void AddEntry(const TServerEntry& entry);
  void DoSort();
  std::span<const TServerEntry> OpenEntries() const;
  const TServerEntry* FindEntry(int entry) const;

  const BrivantoServiceType m_nstServiceType;
  const TServerExchangeRec m_seFilterExchange;
  const TConnectionLog m_Log;
  const bool m_bHostnameOnlyParam;
  const std::vector<std::string> m_arDefaultServers;
  TConnectionMode m_cmMode;
  TServerVersion m_svVersion;
  std::vector<TServerEntry> m_lstServers;  // by priority, then by weight
  int m_nCurrentPriority = 0;
};

}  // namespace velmar

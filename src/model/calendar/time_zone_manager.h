// The exchanges' UTC offsets by date, and conversions between server, exchange and local time. The start-up sequencer
// owns the process-wide one and the calculation thread one of its own. Safe on any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "core/subscriber_list.h"
#include "model/market/quote_identifier.h"
#include "platform/locks.h"
#include "platform/numbers.h"

namespace velmar {

struct TMarketSession;

class ITimeZoneNotifiable {
 public:
  virtual void OnChangeLocalTime() = 0;

 protected:
  ~ITimeZoneNotifiable() = default;
};

// The exchange whose time zone a broker follows. No broker has one of its own.
constexpr std::uint8_t GetTimeZoneBolsa(std::int32_t /*nCorretoraID*/) { return 0; }

// Exchange offsets are whole hours, and a given machine offset is in ticks of 100 ns. A null date (day 0 or 1)
// converts to 0, except in ExchangeToServerTime.
class TRuvTimeZoneManager {
 public:
  // In place of either offset: the manager finds it.
  static constexpr std::int32_t c_nLookUp = MaxInt;

  // Loads the table that the last run saved.
  TRuvTimeZoneManager();

  // Replaces the table with the server's text. Never throws.
  void ReloadTimeZones(std::string_view strTimezones, bool bSaveFile);

  // The server's UTC offset in minutes.
  std::int32_t TimeZoneServer() const { return m_nTimeZoneServer; }
  void SetTimeZoneServer(std::int32_t nMinutes) { m_nTimeZoneServer = nMinutes; }

  std::int32_t FindTimeZoneOffset(TDateTime dtDate, std::uint8_t nBolsa);
  // The machine's offset at that date.
  static std::int32_t FindTimeZoneOffset(TDateTime dtDate);
  std::int32_t TimeZoneDif(TDateTime dtDif, std::uint8_t nBolsaOrig, std::uint8_t nBolsaDest);

  // From one exchange's time to another's. bToday takes today's difference instead of that at the quote's date.
  TDateTime AdjustTimeZone(TDateTime dtOrig, std::uint8_t nBolsaOrig, std::uint8_t nBolsaDest);
  TQuoteIdentifier AdjustTimeZone(TQuoteIdentifier qidOrig, std::uint8_t nBolsaOrig, std::uint8_t nBolsaDest,
                                  bool bToday);

  // From local time.
  TDateTime ToExchangeTime(std::uint8_t a_nBolsa, TDateTime a_dtDate, std::int64_t a_nUtcOffset = c_nLookUp,
                           std::int32_t a_nExchangeOffset = c_nLookUp);
  TQuoteIdentifier ToExchangeTime(std::uint8_t a_nBolsa, TQuoteIdentifier a_qidQuote,
                                  std::int64_t a_nUtcOffset = c_nLookUp, std::int32_t a_nExchangeOffset = c_nLookUp);

  // From exchange time. Unlike ExchangeToServerTime, ToServerTime adds the delay of a deferred exchange.
  TDateTime ToLocalTime(std::uint8_t a_nBolsa, TDateTime a_dtDate, std::int64_t a_nUtcOffset = c_nLookUp,
                        std::int32_t a_nExchangeOffset = c_nLookUp);
  TMarketSession ToLocalTime(std::uint8_t a_nBolsa, TMarketSession a_Session);
  TDateTime ToServerTime(std::uint8_t a_nBolsa, TDateTime a_dtDate);
  TDateTime ExchangeToServerTime(std::uint8_t a_nBolsa, TDateTime a_dtDate);

  // From server time. The last asks the process-wide manager, and throws while there is none.
  TDateTime ServerToLocalTime(TDateTime a_dtDate) const;
  TDateTime ServerToExchangeTime(std::uint8_t a_nBolsa, TDateTime a_dtDate);
  static TDateTime ServerToExchangeTimeByCorretoraID(std::int32_t a_nCorretoraID, TDateTime a_dtDateTime);

  // In minutes, at the server's present time. False, and 0, while there is no routing manager.
  bool TimeZoneOffsetBetweenServerAndExchange(std::int32_t& a_nOffset, std::uint8_t nBolsa);
  // The routing server's clock; that of the replay for a replay exchange.
  static TDateTime GetExchangeDate(std::uint8_t a_nBolsa);
  // The library shows exchange and server times only.
  static constexpr bool ShowLocalTime() { return false; }

  // Listeners are not owned. One that throws is dropped.
  void AddSubscribe(ITimeZoneNotifiable* a_Notifiable);
  void RemoveSubscribe(const ITimeZoneNotifiable* a_Notifiable);
  void NotifyChangeLocalTime();

 private:
  struct TOffsetEntry {
    TDateTime dtFirstDay = 0;
    std::int8_t nHours = 0;
  };

  struct alignas(8) TCachedOffset {
    std::int32_t nDay = 0;  // 0 while empty: a null date is never looked up
    std::int32_t nHours = 0;
  };

  void ParseTimeZone(std::string_view text);
  std::int32_t FindAndCacheOffset(TDateTime dtDate, std::int32_t nDay, std::uint8_t nBolsa);
  std::optional<std::int32_t> SearchTable(std::int32_t nDay, std::uint8_t nBolsa) const;
  void RefreshMachineOffsetWhenDue();
  TDateTime ExchangeAheadOfLocal(std::uint8_t nBolsa, TDateTime dtDate, std::int64_t nUtcOffset,
                                 std::int32_t nExchangeOffset);

  std::mutex m_csTable;
  std::map<std::uint8_t, std::vector<TOffsetEntry>> m_lstBolsas;  // each by ascending day
  // The day asked last, per exchange. Written under m_csTable, read without it.
  std::array<std::atomic<TCachedOffset>, 256> m_arOffsetCache;

  std::atomic<std::int32_t> m_nTimeZoneServer = -180;
  std::atomic<std::int32_t> m_TimeZoneOffset;  // the machine's, in minutes
  std::atomic<unsigned> m_nConversions = 0;

  TCriticalSection m_csSubscribers;
  TListSubscriber<ITimeZoneNotifiable> m_lstSubscribers;
};

// Null outside CreateTimeZoneManager and DestroyTimeZoneManager, and when the creation failed.
inline constinit std::atomic<TRuvTimeZoneManager*> g_TimeZoneManager{nullptr};
void CreateTimeZoneManager();
void DestroyTimeZoneManager();

}  // namespace velmar

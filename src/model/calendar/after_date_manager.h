// Which trading session applies to an exchange, a ticker and a date, and the working-day arithmetic on top of that.
// The main side and the calculation side each own one, and use it on their own thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/market/market_session.h"

namespace velmar {

class TExchangeManager;
class THolidayManager;
struct AfterRecord;
struct MkSession;
struct TAssetIdentifier;

// A replay exchange has the hours of the exchange that it replays. The tickers "" and "*" stand for the whole exchange.
class TCustomAfterDateManager {
 public:
  // In place of a market-days mask (see market_hours.h): the ticker's own.
  static constexpr int c_nOwnMarketDays = -1;

  // Both tables must outlive the manager.
  TCustomAfterDateManager(const TExchangeManager& a_ExchangeManager, const THolidayManager& a_HolidayManager);
  virtual ~TCustomAfterDateManager();

  // The date from which the asset's trade history is requested and kept.
  virtual TDateTime GetStartDateForTrades(const TAssetIdentifier& a_AssetID, TDateTime a_dtDate,
                                          double a_nMultiplier) = 0;

  // These replace the exchange's hours. Bad lines are reported and skipped.
  void ParseMarketHoursFile(std::uint8_t nBolsa, std::string_view text);
  void ParseMarketHoursFileV2(std::uint8_t nBolsa, std::string_view text);
  // Forgets the exchange's hours and adds what went to the log text strExchanges. False when it had none.
  bool ClearTreeData(std::uint8_t nBolsa, std::string& strExchanges);

  // These never throw. On false no file defines the session, and it holds the exchange's default hours.

  // The session that contains the moment, or else the one of its day.
  bool GetSession(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker, TDateTime dtMoment);
  // The session that starts on the day.
  bool GetSessionForDay(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker, TDateTime dtDay);
  // The session whose market date is the day.
  bool GetSessionForDateMarket(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker, TDateTime dtDay);

  TDateTime DateOfMarket(std::uint8_t nBolsa, std::string_view ticker, TDateTime dtMoment);
  TMarketSession GetNextSession(const TMarketSession& session);

  // bAllMarketDays joins the masks of all legacy records up to the date, instead of the newest alone.
  std::uint8_t GetMarketDays(std::uint8_t nBolsa, std::string_view ticker, bool bAllMarketDays, TDateTime dtDate) const;
  bool IsWorkingDay(std::uint8_t nBolsa, std::string_view ticker, int nMarketDays, TDateTime dtDate) const;
  // Whether the session's exchange and ticker trade on that date.
  bool HasSession(const TMarketSession& session, TDateTime dtDate) const;
  // The open time of the week's first market day.
  TDateTime StartOfTheWeek(std::uint8_t nBolsa, std::string_view ticker, TDateTime dtDate);

  // The later date comes first, and both are included. The session forms count the special closing date as a session.
  std::int32_t WorkingDaysBetween(std::uint8_t nBolsa, std::string_view ticker, int nMarketDays, TDateTime dtLast,
                                  TDateTime dtFirst) const;
  std::int32_t SessionsBetween(std::uint8_t nBolsa, std::string_view ticker, int nMarketDays, TDateTime dtLast,
                               TDateTime dtFirst) const;
  // These keep the time of day.
  TDateTime IncWorkingDays(std::uint8_t nBolsa, std::int32_t nInc, std::string_view ticker, TDateTime dtLast) const;
  TDateTime IncSessions(std::uint8_t nBolsa, std::int32_t nInc, bool bAllMarketDays, std::string_view ticker,
                        TDateTime dtDate) const;

 protected:
  const TExchangeManager& ExchangeManager() const { return m_ExchangeManager; }
  const THolidayManager& HolidayManager() const { return m_HolidayManager; }

 private:
  struct THours;

  enum class TLookup : std::uint8_t { LegacyDay, LegacyMarketDate, V2Day };

  struct TCachedSession {
    TLookup Lookup{};
    TSessionRequest Request;
  };

  struct TTickerHash : std::hash<std::string_view> {
    using is_transparent = void;
  };

  // From here on nBolsa is a live exchange.
  bool V1_GetSession(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker, TDateTime dtMoment);
  bool V2_GetSession(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker, TDateTime dtMoment);
  bool V1_GetSessionForDay(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker, TDateTime dtDate);
  bool V2_GetSessionForDay(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker, TDateTime dtDate);
  bool V1_GetSessionForDateMarket(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker,
                                  TDateTime dtDate);
  void LogMissingSession(std::uint8_t nBolsa, std::string_view ticker, TDateTime dtDate, bool bHoliday);
  TMarketSession DefaultSession(std::uint8_t nBolsa, std::string_view ticker, TDateTime dtDay) const;

  // The results are null, or valid until the next file is parsed.
  const AfterRecord* FindAfterRecord(std::uint8_t nBolsa, bool& bHoliday, std::string_view ticker,
                                     TDateTime dtDay) const;
  const MkSession* V2_FindSession(std::uint8_t nBolsa, std::string_view ticker, TDateTime dtDay) const;
  std::uint8_t V1_GetMarketDays(std::uint8_t nBolsa, std::string_view ticker, bool bAllMarketDays,
                                TDateTime dtDate) const;
  // The days of the definition whose period holds the day, whether or not the day itself trades.
  std::uint8_t V2_GetMarketDays(std::uint8_t nBolsa, std::string_view ticker, TDateTime dtDay) const;
  bool HasV2Data(std::uint8_t nBolsa) const;
  std::uint8_t ResolveMarketDays(std::uint8_t nBolsa, std::string_view ticker, int nMarketDays, TDateTime dtDate) const;

  // Null, or valid until the cache next changes.
  const TSessionRequest* FindCached(TLookup lookup, std::uint8_t nBolsa, std::string_view ticker,
                                    TDateTime dtDay) const;
  void StoreCached(TLookup lookup, TDateTime dtDay, bool bResult, const TMarketSession& session);

  const TExchangeManager& m_ExchangeManager;
  const THolidayManager& m_HolidayManager;
  std::unique_ptr<THours> m_pHours;
  std::map<std::string, int, std::less<>> m_dictSessionError;  // per ticker, the missing sessions logged so far
  std::unordered_map<std::string, TCachedSession, TTickerHash, std::equal_to<>> m_dctSessions;  // one per ticker
};

}  // namespace velmar

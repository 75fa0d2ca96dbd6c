// The main side's copies of what three kinds of strategy publish: the last alarm of an alarm strategy, whether a
// selection strategy selects the asset, and the trades and diagnostic variables of a trading strategy. The asset
// indicator manager owns each and hands it the results on the connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "indicators/framework/indicator_data.h"
#include "model/market/strategy_records.h"

namespace velmar {

class TAlarmStrategyData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  std::int32_t AlarmID() const { return m_nAlarmID; }
  TDateTime Date() const { return m_dtDate; }
  const std::string& Text() const { return m_strText; }
  const std::string& URL() const { return m_strURL; }
  TColor Color() const { return m_clColor; }
  double Price() const { return m_dPrice; }
  void AddAlarm(const AlarmStrategyResultRec& Result);

 private:
  std::int32_t m_nAlarmID = 0;
  TDateTime m_dtDate = 0;
  std::string m_strText;
  std::string m_strURL;
  TColor m_clColor = 0;
  double m_dPrice = 0;
};

class TSelectStrategyData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  bool Selected() const { return m_bSelected; }
  // Tells every listener that new data starts at 0, also when the flag did not change.
  void SetSelected(bool a_bSelected);

 private:
  void NotifyNewSelection();

  bool m_bSelected = false;
};

// The trades of a strategy in three lists (open, closed, pending orders) and its diagnostic variables.
class TTradeStrategyData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;
  using TTradeList = std::vector<std::shared_ptr<TradeStgRec>>;

  // The list of a record's side, from its Index on (-1 empties it).
  void SetTrades(const IndicatorTradeResultRec& Result);
  void SetXRayVars(const IndicatorXRaysRec& Result);
  // A full load: the listeners hear once all three lists were received.
  void WaitForFullLoad();
  bool WaitingFullLoad() const { return m_bWaitingFullLoad; }

  const TTradeList& Trades(LanguageTradeType Side) const { return m_arLists[ListIndex(Side)]; }
  const std::vector<XRayVar>& XRayVars() const { return m_lstXRayVars; }

 private:
  static std::size_t ListIndex(LanguageTradeType Side) { return static_cast<std::size_t>(Side) % 3; }
  void NotifyNewTrades(std::int32_t nStart);

  TTradeList m_arLists[3];
  bool m_arReceived[3] = {false, false, false};
  bool m_bWaitingFullLoad = false;
  std::vector<XRayVar> m_lstXRayVars;
};

}  // namespace velmar

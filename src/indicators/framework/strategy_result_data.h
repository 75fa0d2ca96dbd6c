// The main side's copies of what two kinds of strategy publish: the last alarm of an alarm strategy, and whether a
// selection strategy selects the asset. The asset indicator manager owns each and hands it the results on the
// connector thread.
#pragma once

#include <cstdint>
#include <string>

#include "indicators/framework/indicator_data.h"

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

}  // namespace velmar

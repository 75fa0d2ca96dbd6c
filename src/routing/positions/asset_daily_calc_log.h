// The log of a position asset's daily calculation: while it is open, the calculation writes its steps into it, and
// the first calculation of a day that succeeds writes its figures there unasked. LogDailyResult opens it, runs the
// calculation and writes the text to the structured and the routing log. Connector thread only; held by value by the
// position asset, built with a reference to it.
#pragma once

#include <string>

namespace velmar {

class TRoteamentoBasicAsset;

class TAssetDailyCalcLog {
 public:
  explicit TAssetDailyCalcLog(TRoteamentoBasicAsset& Asset) : m_PositionAsset(Asset) {}

  void LogDailyResult();

  // The calculation writes its steps only while the log is open.
  bool CanLogCalcDaily() const { return m_bCanLogCalcDaily; }
  std::string& LogCalcDaily() { return m_strLogCalcDaily; }
  const std::string& LogCalcDaily() const { return m_strLogCalcDaily; }
  // Whether the day's first success is still to be written; a new day sets it again.
  bool LogCalcDailySuccess() const { return m_bLogCalcDailySuccess; }
  void SetLogCalcDailySuccess(bool bValue) { m_bLogCalcDailySuccess = bValue; }

 private:
  TRoteamentoBasicAsset& m_PositionAsset;
  std::string m_strLogCalcDaily;
  bool m_bCanLogCalcDaily = false;
  bool m_bLogCalcDailySuccess = true;
};

}  // namespace velmar

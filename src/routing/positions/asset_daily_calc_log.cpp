// The daily calculation of a position asset run with its log open, and the log written out.
#include "routing/positions/asset_daily_calc_log.h"

#include "logging/log.h"
#include "logging/structured_log.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

void TAssetDailyCalcLog::LogDailyResult() {
  m_bCanLogCalcDaily = true;
  TPositionResult result;
  TCurrencyConvertResult ccrRes = TCurrencyConvertResult::ccrOK;
  try {
    m_PositionAsset.CalculateDailyResult(
        result, ccrRes, m_PositionAsset.ResolvePositionType(TPositionType::ptUndefined), nullptr, {}, {});
  } catch (...) {
    m_bCanLogCalcDaily = false;
    throw;
  }
  LogStructured("TRoteamentoBasicAsset.LogDailyResult: %s", {m_strLogCalcDaily});
  AppendLogRoteamento("TRoteamentoBasicAsset.LogDailyResult: {}", m_strLogCalcDaily);
  m_bCanLogCalcDaily = false;
}

}  // namespace velmar

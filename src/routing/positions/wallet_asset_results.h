// A wallet asset's results: of its open position and of the day's trades, and the same for a caller's own price and
// quantity. Every amount is computed in the asset's origin currency and then converted for display. The asset's four
// result slots forward here. Connector thread only; a view that the wallet asset builds on use, holding nothing but
// the asset.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/currency_converter_base.h"
#include "model/routing/position_enums.h"
#include "routing/positions/waiting_position.h"

namespace velmar {

class TAsset;
class TRoteamentoWalletAsset;
struct TAssetIdentifier;
struct TMarketSession;
struct TPositionResult;
struct TResultSettings;

class TWalletAssetResults {
 public:
  explicit TWalletAssetResults(TRoteamentoWalletAsset& WalletAsset) : m_WalletAsset(WalletAsset) {}

  bool CalculateOpenResult(TPositionResult& Result, TPositionType ptPositionType, const TAssetIdentifier* pAssetIDRef,
                           const std::string& strConversionCoin);
  // pLog is the asset's calculation log, or null while that is not kept.
  bool CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TPositionType ptPositionType,
                            const TAssetIdentifier* pAssetIDRef, const std::string& strConversionCoin,
                            const TWaitingPositionEvent& a_WaitingPosition, std::string* pLog);
  // Only dResult, dResultRS, dResultRSGross and the points-or-percent figure in dResultPt.
  bool CalculateCustomOpenResult(TPositionResult& Result, TPositionType ptPositionType, std::int64_t nCustomQtd,
                                 double dCustomClose, bool bUnused, double dCustomAvgPrice);
  bool CalculateCustomDailyResult(TPositionResult& Result, TPositionType ptPositionType, std::int64_t nCustomQtd,
                                  std::int64_t nCustomQtdBuyToday, std::int64_t nCustomQtdSellToday,
                                  double dCustomBuyPrice, double dCustomSellPrice);

 private:
  // The quantities and average prices of the day that a daily result starts from.
  struct TDayFigures {
    std::int64_t nBought = 0;
    std::int64_t nSold = 0;
    double dBuyPrice = 0;
    double dSellPrice = 0;
  };

  TDayFigures DayFigures(TPositionType ptPositionType);
  bool IsExpiredOption(const TAsset* Reference) const;
  // A crypto position trades at any time, any other within today's session of Reference, which Session receives.
  bool IsMarketOpen(TAsset& Reference, TMarketSession& Session) const;
  // The day's figures valued at the close on Reference, with the brokerage and the conversion for display.
  void DailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TAsset& Reference,
                   const TDayFigures& figures, double close, const TResultSettings& settings, const std::string& coin);
  // Writes the calculation log of a daily result to strLog; strNote holds what the calculation found on the way.
  void LogDailyCalculation(const TPositionResult& Result, TCurrencyConvertResult ccrRes, bool bHas,
                           const TDayFigures& figures, const TAsset* Reference, const std::string& strNote,
                           std::string& strLog);
  double DisplayConversion(TCurrencyConvertResult& ccrRes, TAsset* Reference, const std::string& strDest,
                           double dValue);
  // dResultRS and dResultRSGross: the result and dGross in the display currency.
  void ShowInDisplayCurrency(TPositionResult& Result, TAsset* Reference, double dGross);

  TRoteamentoWalletAsset& m_WalletAsset;  // the asset it is built on
};

}  // namespace velmar

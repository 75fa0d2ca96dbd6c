// An account asset's prices and results: the close and the offers it is priced at, converted to the coin asked, the
// open and daily results with the figures of the day they start from, the percent results, the results of a caller's
// own figures and what the position is worth now and at its start. The asset's slots of the position base forward
// here; the daily calculation writes its steps into the asset's daily log, and the open calculation, which logs by a
// flag of the asset's own, stays on the asset. Connector thread only; a view that the account asset builds on use,
// holding nothing but the asset and its daily log.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/currency_converter_base.h"
#include "model/routing/position_enums.h"
#include "routing/positions/waiting_position.h"

namespace velmar {

class TAsset;
class TAssetDailyCalcLog;
class TRoteamentoAccountAsset;
struct TAssetIdentifier;
struct TPositionResult;

class TAccountAssetResults {
 public:
  TAccountAssetResults(TRoteamentoAccountAsset& AccountAsset, TAssetDailyCalcLog& DailyLog)
      : m_AccountAsset(AccountAsset), m_DailyLog(DailyLog) {}

  // The quantities and prices of the day that a daily result starts from.
  struct TDayFigures {
    std::int64_t nBought = 0;
    std::int64_t nSold = 0;
    double dBuyPrice = 0;
    double dSellPrice = 0;
    bool bCustody = false;  // the custody joined the intraday figures
  };

  // The buy and sell values that a daily result reaches.
  struct TDayValues {
    double dBuy = 0;
    double dSell = 0;
  };

  // Prices.
  double GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin);
  double OfferPrice(TAsset* Asset, bool bBuy, bool bConvert, const std::string& strConversionCoin);
  double BuyOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin);
  double SellOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin);
  double GetOppositePrice(const TAssetIdentifier* pAssetIDRef, bool bUseBuyOffer, TPositionType ptPositionType,
                          bool bConvert, const std::string& strConversionCoin);
  double GetLastClose(TAsset* AssetRef, const std::string& strConversionCoin);
  double GetLastClose();
  double GetCurrentClose();
  double AdjustValueCurrency(double dValue);

  // The open and the daily result.
  bool OpenResult(TPositionResult& Result, TAsset& Reference, TPositionType ptPositionType,
                  const TAssetIdentifier* pAssetIDRef, const std::string& coin, double& close, double& avg);
  // bPlainConsolidated leaves the collateral rule out of the consolidated buy price.
  TDayFigures DayFigures(TPositionType ptPositionType, bool bPlainConsolidated);
  // Less today's brokerage, the server's when it sent one, and scaled by the account's leverage where that applies.
  void DailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TAsset& Reference,
                   const TDayFigures& figures, double close, bool convert, const std::string& coin, TDayValues& values);
  // The asset's slot: the daily result of its figures, priced by its reference asset.
  bool CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, TPositionType ptPositionType,
                            const TAssetIdentifier* pAssetIDRef, const std::string& strConversionCoin,
                            const TWaitingPositionEvent& a_WaitingPosition);

  // Percent results.
  bool GetOpenPercentegeResult(double& dResult, TPositionType ptPositionType, const std::string& strConversionCoin);
  bool GetDailyPercentegeResult(double& dResult, TPositionType ptPositionType, const std::string& strConversionCoin);
  bool CalcOpenPercentResult(double& dResult, TPositionType ptPositionType, const std::string& strConversionCoin);
  bool CalcDailyPercentResult(double& dResult, TPositionType ptPositionType, const std::string& strConversionCoin);

  // Results of a caller's own figures.
  bool CalculateCustomOpenResult(TPositionResult& Result, TPositionType ptPositionType, std::int64_t nCustomQtd,
                                 double dCustomClose, bool bUnused, double dCustomAvgPrice);
  bool CalculateCustomDailyResult(TPositionResult& Result, TPositionType ptPositionType, std::int64_t nCustomQtd,
                                  std::int64_t nCustomQtdBuyToday, std::int64_t nCustomQtdSellToday,
                                  double dCustomBuyPrice, double dCustomSellPrice);

  // Values of the position.
  bool GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType, std::int64_t nCustomQtd,
                              const std::string& strConversionCoin);
  // The form that does the work; slot 22 passes no asset id.
  bool GetActualValuePosition(double& dResult, double& dResultRS, const TAssetIdentifier* pAssetIDRef,
                              TPositionType ptPositionType, std::int64_t nCustomQtd,
                              const std::string& strConversionCoin);
  bool StartValue(double& dResult, double& dResultRS, std::int64_t nQtd, double dPrice);
  bool GetStartValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType, std::int64_t nCustomQtd);
  bool GetActualValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                    TPositionType ptPositionType, bool bAllowOpposite);
  bool GetStartValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                   TPositionType ptPositionType);

 private:
  void LogDailyCalculation(const TPositionResult& Result, TCurrencyConvertResult ccrRes, bool bHas,
                           const TDayFigures& figures, const TDayValues& values, const TAsset* Reference);

  TRoteamentoAccountAsset& m_AccountAsset;  // the asset it is built on
  TAssetDailyCalcLog& m_DailyLog;           // the asset's
};

}  // namespace velmar

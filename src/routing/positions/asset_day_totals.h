// A position asset's figures of the day as the server gives them, the quantities and average prices bought and sold
// today and with what was carried from earlier days, their statuses and the last trade, and the trade statistics
// built from them and from the day's trades: consecutive gains and losses, closed trades and the position they left
// open. Connector thread only; the position asset owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "platform/date_time.h"

namespace velmar {

class TRoteamentoBasicAsset;

class TAssetDayTotals {
 public:
  explicit TAssetDayTotals(TRoteamentoBasicAsset& Asset) : m_Asset(Asset) {}
  TAssetDayTotals(const TAssetDayTotals&) = delete;
  TAssetDayTotals& operator=(const TAssetDayTotals&) = delete;

  // The day's quantities, averages, statuses and last trade of a record, as both kinds of position keep them.
  bool SameDayTotals(const AccountTotalPositionRec& PPosition) const;
  void TakeDayTotals(const AccountTotalPositionRec& PPosition);
  // Forgets every figure of the day, the other averaging convention's too.
  void Clear();

  // What was bought and sold in the position type; ptUndefined stands for the configured default.
  std::int64_t GetBuyQtdDaily(TPositionType ptPositionType) const;
  std::int64_t GetSellQtdDaily(TPositionType ptPositionType) const;
  // The day's average prices, in strDest when it is given.
  double GetBuyAvgPriceDaily(const std::string& strDest, TPositionType ptPositionType);
  double GetSellAvgPriceDaily(const std::string& strDest, TPositionType ptPositionType);

  // The figures as they stand.
  std::int64_t BuyQtdIntraday() const { return m_nBuyQtdIntraday; }
  std::int64_t SellQtdIntraday() const { return m_nSellQtdIntraday; }
  double BuyAvgPriceIntraday() const { return m_dBuyAvgPriceIntraday; }
  double SellAvgPriceIntraday() const { return m_dSellAvgPriceIntraday; }
  TPriceStatus PriceStatus() const { return m_psPriceStatus; }
  TSwingQtdStatus SwingQtdStatus() const { return m_sqsQtdStatus; }
  std::int64_t BuyQtdTotal() const { return m_nBuyQtdTotal; }
  std::int64_t SellQtdTotal() const { return m_nSellQtdTotal; }
  double BuyAvgPriceTotal() const { return m_dBuyAvgPriceTotal; }
  void SetBuyAvgPriceTotal(double dPrice) { m_dBuyAvgPriceTotal = dPrice; }
  double SellAvgPriceTotal() const { return m_dSellAvgPriceTotal; }
  TDateTime LastTrade() const { return m_dtLastTrade; }
  double AvgBuyPriceTotalVosk() const { return m_dAvgBuyPriceTotalVosk; }
  void SetAvgBuyPriceTotalVosk(double dPrice) { m_dAvgBuyPriceTotalVosk = dPrice; }
  double AvgSellPriceTotalVosk() const { return m_dAvgSellPriceTotalVosk; }
  void SetAvgSellPriceTotalVosk(double dPrice) { m_dAvgSellPriceTotalVosk = dPrice; }

  // Trade statistics.
  void AddToStatistics(const PositionTradeRec& Trade, bool bLog);
  void RecalcStatistics();
  // The counters start again; the open position they follow stays.
  void ClearStatistics();
  std::int32_t ConsecutiveGain() const { return m_nCurrentConsecutiveGain; }
  std::int32_t ConsecutiveLoss() const { return m_nCurrentConsecutiveLoss; }
  std::int32_t TotalNumberTrades() const { return m_nTotalNumberTrades; }
  const TypeFinancialControl* FinancialControl() const { return m_tcfFinancialControl.get(); }

 private:
  double DailyAvgPrice(bool bBuy, const std::string& strDest, TPositionType ptPositionType);

  TRoteamentoBasicAsset& m_Asset;  // the owner

  std::int64_t m_nBuyQtdIntraday = 0;
  std::int64_t m_nSellQtdIntraday = 0;
  double m_dBuyAvgPriceIntraday = 0;
  double m_dSellAvgPriceIntraday = 0;
  TPriceStatus m_psPriceStatus = TPriceStatus::psUnknown;
  TSwingQtdStatus m_sqsQtdStatus = TSwingQtdStatus::sqsUnknown;
  std::int64_t m_nBuyQtdTotal = 0;  // with what is carried from earlier days
  std::int64_t m_nSellQtdTotal = 0;
  double m_dBuyAvgPriceTotal = 0;
  double m_dSellAvgPriceTotal = 0;
  TDateTime m_dtLastTrade = 0;
  double m_dAvgBuyPriceTotalVosk = 0;  // the other averaging convention
  double m_dAvgSellPriceTotalVosk = 0;

  std::int32_t m_nCurrentConsecutiveGain = 0;
  std::int32_t m_nCurrentConsecutiveLoss = 0;
  std::int32_t m_nTotalNumberTrades = 0;
  std::unique_ptr<TypeFinancialControl> m_tcfFinancialControl;  // null while flat
};

}  // namespace velmar

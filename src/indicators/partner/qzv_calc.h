// The Qzv setups: detectors that follow the run of same-coloured candles within the trading day and arm a contrarian
// setup when the run covers a fixed number of points (a buy after a fall, a sell after a rise), and the Alaska Square,
// which arms a buy 200 points below the close of a rising candle. Each shows, bar by bar, its state code and the
// level of that state beside the bar's prices; the Qzv robot combines them. The indicator manager of the asset owns
// each; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <string_view>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// The lines of every setup.
namespace qzv {
inline constexpr std::size_t Level = 0;
inline constexpr std::size_t State = 1;
inline constexpr std::size_t Direction = 2;
inline constexpr std::size_t SumSequence = 3;
inline constexpr std::size_t Day = 4;
inline constexpr std::size_t Time = 5;
inline constexpr std::size_t Milliseconds = 6;
inline constexpr std::size_t Close = 7;
inline constexpr std::size_t Low = 8;
inline constexpr std::size_t High = 9;
inline constexpr std::size_t Open = 10;
inline constexpr std::int32_t LineCount = 11;
}  // namespace qzv

class TQzvCalc : public TCalcIndicatorData {
 public:
  TQzvCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

  // Works out the state code of bar i, and the level that GetCurrentValue then answers.
  virtual std::int32_t GetPosition(std::int32_t i);
  virtual double GetCurrentValue() { return 0; }
  // The run measure of bar i in price points: positive for a rising candle, zero or negative otherwise.
  virtual double GetSumSequence(std::int32_t i);

  // 2 rising, 1 falling, 0 equal, from the stored open and close; 0 for bar 0 and beyond the lines.
  std::int32_t GetCandleDirection(std::int32_t i) const;

 protected:
  // The stored value of line nLine at bar i.
  double At(std::size_t nLine, std::int32_t i) const { return Values()[nLine][static_cast<std::size_t>(i)]; }
  // The walk of the run; with dLimit above 0, a candle of the run that spans that many points ends it with 0.
  double SumSequenceOf(std::int32_t i, double dLimit) const;
};

// The three threshold setups: a run of the entry threshold enters a setup, one of the hold threshold holds it.
class TQzvThresholdCalc : public TQzvCalc {
 public:
  struct TCodes {
    std::int32_t nEnterBuy;
    std::int32_t nEnterSell;
    std::int32_t nHoldBuy;
    std::int32_t nHoldSell;
  };

  TQzvThresholdCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                    std::string_view a_strClass, double a_dEntry, double a_dHold, TCodes a_Codes, bool a_bSwitchesSide);

  std::int32_t GetPosition(std::int32_t i) override;
  double GetCurrentValue() override { return m_CurrentValue; }

  std::int32_t SetEnterBuyState(std::int32_t i, std::int32_t nCode, double dThreshold);
  std::int32_t SetEnterSellState(std::int32_t i, std::int32_t nCode, double dThreshold);
  std::int32_t SetNoneState(std::int32_t i);

 private:
  // Takes the new level, and logs it once the first calculation is over and it moved.
  void SetLevel(std::string_view strSetter, bool bHigh, double dPrice, double dSum, double dLevel);

  std::string_view m_strClass;
  double m_dEntry;
  double m_dHold;
  TCodes m_Codes;
  bool m_bSwitchesSide;  // an entered or held setup enters the other side directly
  double m_CurrentValue = 0;
  std::uint8_t m_LastPosition = 0;
};

class TQzv0800Calc final : public TQzvThresholdCalc {
 public:
  TQzv0800Calc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
};

// Its entry threshold is 1300 points, and a run holding a candle of 1300 points or more measures 0.
class TQzv1200Calc final : public TQzvThresholdCalc {
 public:
  TQzv1200Calc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  double GetSumSequence(std::int32_t i) override;
};

class TQzv1800Calc final : public TQzvThresholdCalc {
 public:
  TQzv1800Calc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  double GetSumSequence(std::int32_t i) override;
};

// State 20 arms a buy 200 points below the close of a rising candle of the same day; 16 says that the bar reached it.
class TQzvAlaskaSquareCalc final : public TQzvCalc {
 public:
  TQzvAlaskaSquareCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  std::int32_t GetPosition(std::int32_t i) override;
  double GetCurrentValue() override { return m_CurrentValue; }

 private:
  double m_CurrentValue = 0;
  std::uint8_t m_LastPosition = 0;
};

}  // namespace velmar

// The Zorvik force, a robot calculator: for every bar a force score from ten votes of classic sub-calculators, a
// signal state (entry, hold, exit, stop) whose entry rule follows a force mode, up to fourteen filters on fresh
// entries, the bar's date in three parts, a side flag and a close signal. It waits for its Zorvik power, which tells it
// when it has computed and passes on the new data of its averages. The indicator manager of the asset owns it and what
// it requests; only the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/partner/partner_support.h"
#include "indicators/partner/robot_types.h"
#include "model/market/asset_keys.h"
#include "model/market/indicator_data_types.h"

namespace velmar {

class TCustomCalcPriceSGDB;
class TZorvikPowerCalc;

class TZorvikForceCalc final : public TCalcIndicatorData {
 public:
  TZorvikForceCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TZorvikForceCalc() override;

  // The state codes of line 1.
  static constexpr std::int32_t c_nBuy = 0;
  static constexpr std::int32_t c_nSell = 1;
  static constexpr std::int32_t c_nLong = 2;
  static constexpr std::int32_t c_nShort = 3;
  static constexpr std::int32_t c_nLongExit = 4;
  static constexpr std::int32_t c_nShortExit = 5;
  static constexpr std::int32_t c_nNothing = 6;
  static constexpr std::int32_t c_nStopATR = 7;
  static constexpr std::int32_t c_nHiLoTurned = 8;
  static constexpr std::int32_t c_nRefusedVWAP = 9;
  static constexpr std::int32_t c_nRefusedAverage = 10;
  static constexpr std::int32_t c_nRefusedPrior = 11;
  static constexpr std::int32_t c_nRefusedMACD = 12;
  static constexpr std::int32_t c_nRefusedHiLo = 13;
  static constexpr std::int32_t c_nRefusedAgressor = 14;
  static constexpr std::int32_t c_nRefusedTrigger = 15;
  static constexpr std::int32_t c_nRefusedRSI = 16;

  // The trigger keeps a sell only below its reference and a buy only above it.
  static std::int32_t TriggerState(std::int32_t nState, double R, double c0);
  // The oscillation filter refuses a sell below its reference and a buy above it.
  static std::int32_t OscillationState(std::int32_t nState, double R, double c0);
  // A buy needs a force of at least nFilterAlign, a sell one of at most -nFilterAlign.
  static std::int32_t AlignedState(std::int32_t nState, std::int32_t nForce, std::int32_t nFilterAlign);

  // Set by its power once the power has computed; nothing is calculated before.
  void SetForceCalculated(bool Value) { m_bForceCalculated = Value; }
  bool ForceCalculated() const { return m_bForceCalculated; }
  std::int32_t LastAlert() const { return m_nLastAlert; }
  // Its power; null without one.
  TZorvikPowerCalc* Power() const { return m_ZorvikPowerP; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  static constexpr std::size_t c_nLines = 7;
  using TBarValues = std::array<double, c_nLines>;
  // The closes at the bar, one and two bars before.
  struct TCloses {
    double c0 = 0;
    double c1 = 0;
    double c2 = 0;
  };
  // One side of the trigger or the oscillation filter.
  struct TSideReference {
    bool bOn = false;
    bool bBuy = false;
    double dPct = 0;  // a price with the fixed reference
  };

  void ReadParams();
  void RequestFixedCalculators();
  void RequestOptionalCalculators();
  void RequestDailySerie();
  void ReleaseDailySerie();
  TCalcIndicatorData* RequestAverage(std::int32_t nDays, RuvAverageType kaType, std::int32_t nVType);
  bool HasFixedCalculators() const;
  std::vector<TCustomCalcSGDB*> Sources() const;

  TBarValues ComputeBar(std::int32_t i);
  TCloses ClosesAt(std::int32_t i);
  std::int32_t CalcForceValue(double c0);
  std::int32_t AgressorVote();
  std::int32_t CalcSignalState(std::int32_t i, std::int32_t nForce, const TCloses& c);
  std::int32_t PriorState(std::int32_t i) const;
  std::int32_t EntryState(const TCloses& c);
  std::int32_t CloseFilters(std::int32_t nState, double c0);
  std::int32_t ApplyFilters(std::int32_t nState, double c0);
  std::int32_t ApplyTriggerFilter(std::int32_t nState, double c0);
  std::int32_t ApplyOscillationFilter(std::int32_t nState, double c0);
  std::int32_t PowerMeterFilter(std::int32_t nState) const;
  // The reference of one side of the trigger (bTrigger) or the oscillation filter; none where it cannot be had.
  std::optional<double> Reference(bool bTrigger, std::int32_t nKind, const TSideReference& Side);
  double CalcSideFlag();
  double CalcCloseSignal(std::int32_t i, double c0);

  // Reads at the shared cursor, or that many bars before it; 0 without a value.
  double Value(TCalcIndicatorData* Calculator);
  double ValueBack(TCalcIndicatorData* Calculator, std::int32_t nBars);
  // The side flag of an ATR stop or a HiLo at the cursor, or that many bars before it; false when it cannot be read.
  bool IsAbove(TCalcIndicatorData* Calculator, bool& a_bAbove, std::int32_t nBarsBack = 0);

  // Parameters; those marked kept keep an earlier reading when a later list lacks their key.
  TForceMode m_fmCalcMode = TForceMode::fmModerate;  // kept
  std::int32_t m_nFirstPeriod = 2;
  std::int32_t m_nSecondPeriod = 5;
  std::int32_t m_nThirdPeriod = 15;
  std::int32_t m_nAverage = 17;
  std::int32_t m_nVTypeH = 2;
  std::int32_t m_nVTypeL = 3;
  std::int32_t m_nLastAlert = 0;  // kept
  bool m_bUseAvg = false;
  std::int32_t m_nAvgPeriod = 20;
  RuvAverageType m_kaAvgCalcMode = RuvAverageType::kaExponential;
  bool m_bUseAvg2 = false;
  std::int32_t m_nAvgPeriod2 = 0;
  RuvAverageType m_kaAvgCalcMode2 = RuvAverageType::kaExponential;
  bool m_bUsePriorCote = false;
  std::int32_t m_nPriorCoteType = 0;           // kept
  std::int32_t m_nPriorCotePriorInterval = 0;  // kept
  bool m_bUseVWAP = false;
  std::int32_t m_nVWAPInterval = 2;
  std::int32_t m_nVWAPMinutes = 15;
  bool m_bCloseATR = false;
  double m_dDevs = 2.0;
  RuvAverageType m_kaType = RuvAverageType::kaExponential;
  std::int32_t m_nSmoothPeriod = 20;
  bool m_bUseHILO = false;
  std::int32_t m_nHiLoPeriod = 0;
  bool m_bUseCloseHilo = false;
  std::int32_t m_nCloseHilo = 0;  // kept
  bool m_bUseMACD = false;
  std::int32_t m_nFastPeriod = 10;
  std::int32_t m_nSlowPeriod = 0;
  std::int32_t m_nTriggerPeriod = 0;
  std::int32_t m_nDifusorPeriod = 0;
  bool m_bUseAccAgres = false;
  TAgressAccVolType m_avtVolType = TAgressAccVolType::accFinanc;  // kept
  std::int32_t m_nTimeAgress = 0;
  bool m_bUseOscillationBuy = false;
  bool m_bUseOscillationSell = false;
  double m_dPercOscillationBuy = 0;
  double m_dPercOscillationSell = 0;
  TZorvikOscilationType m_zotValueOscillator = TZorvikOscilationType::zotLastClose;
  bool m_bUseTriggerBuy = false;
  bool m_bUseTriggerSell = false;
  double m_dTriggerBuy = 0;
  double m_dTriggerSell = 0;
  TZorvikTriggerType m_zttTriggerType = TZorvikTriggerType::zttLastClose;
  double m_dVolFactorPos = 0.15;  // kept
  double m_dVolFactorNeg = 0.15;  // kept
  bool m_bAlignment = false;      // kept
  std::int32_t m_nFilterAlign = 6;
  bool m_bUseEntryIFR = false;  // kept
  std::int32_t m_nEntryPeriodIFR = 20;
  std::int32_t m_nEntryIFRSup = 70;
  std::int32_t m_nEntryIFRInf = 30;
  bool m_bUseCloseIFR = false;  // kept
  std::int32_t m_nClosePeriodIFR = 20;
  std::int32_t m_nCloseIFRSup = 70;
  std::int32_t m_nCloseIFRInf = 30;

  // State.
  bool m_bForceCalculated = false;
  bool m_bOnRealTime = false;
  TWarmUpWatch m_WarmUps;

  // The manager's, always requested.
  TCalcIndicatorData* m_HiLoP = nullptr;
  TCalcIndicatorData* m_MACD = nullptr;
  TCalcIndicatorData* m_MACD2 = nullptr;
  TCalcIndicatorData* m_MACD3 = nullptr;
  TZorvikPowerCalc* m_ZorvikPowerP = nullptr;
  std::int32_t m_nPowerID = -1;  // found again by its ID when this goes, since the power may have gone first
  TCalcIndicatorData* m_ExpAvg017 = nullptr;
  TCalcIndicatorData* m_ArtAvg055 = nullptr;
  TCalcIndicatorData* m_ArtAvg200 = nullptr;
  TCalcIndicatorData* m_LowAverage13 = nullptr;
  TCalcIndicatorData* m_HighAverage13 = nullptr;
  TCalcIndicatorData* m_LowAverage20 = nullptr;
  TCalcIndicatorData* m_HighAverage20 = nullptr;
  TCalcIndicatorData* m_StopATRP = nullptr;
  TCalcIndicatorData* m_AccAgressSaldo = nullptr;
  TCalcIndicatorData* m_PriorCoteMV = nullptr;
  TCalcIndicatorData* m_VWAPMV = nullptr;
  TCalcIndicatorData* m_VWAPVolatility = nullptr;
  TCalcIndicatorData* m_Trix = nullptr;
  TCalcIndicatorData* m_IFR014 = nullptr;
  // The manager's, requested as the parameters ask.
  TCalcIndicatorData* m_UserHilo = nullptr;
  TCalcIndicatorData* m_IFREntry = nullptr;
  TCalcIndicatorData* m_IFRClose = nullptr;
  TCalcIndicatorData* m_PriorCoteOsc = nullptr;
  TCalcIndicatorData* m_PriorCoteTrigger = nullptr;
  TCalcIndicatorData* m_UserMACD = nullptr;
  TCalcIndicatorData* m_CloseHiLo = nullptr;
  TCalcIndicatorData* m_AverageUserEdit = nullptr;
  TCalcIndicatorData* m_AverageUserEdit2 = nullptr;
  TCalcIndicatorData* m_PriorCote = nullptr;
  TCalcIndicatorData* m_VWAP = nullptr;
  TCalcIndicatorData* m_StopATRClose = nullptr;
  TCalcIndicatorData* m_PowerMeter = nullptr;
  TCalcIndicatorData* m_AccAgressSaldoP = nullptr;
  TCustomCalcPriceSGDB* m_DailyPrice = nullptr;  // the manager's daily series
  TAssetIdentifier m_AssetID;                    // whose manager gave the daily series
};

}  // namespace velmar

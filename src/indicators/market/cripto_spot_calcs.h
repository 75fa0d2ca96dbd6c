// A crypto-currency future of the futures exchange against the spot price of its coin on the crypto spot exchange,
// expressed in the future's currency, where needed through an exchange rate. The spread members draw the future less
// the spot; the price members draw the future, the spot and that difference. Six members share one design and differ
// only in their row of the member table. The chart's own series gives only the moments (on Renko and Range charts the
// quote identifiers) at which the three reference series, the calculator's own, are read. The indicator manager of the
// chart's asset owns them; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <string_view>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/market/cross_asset.h"
#include "model/market/display_types.h"

namespace velmar {

class TCriptoSpotCalc : public TCalcIndicatorData {
 public:
  // One member of the family.
  struct TMember {
    IndicatorType itType;
    std::int32_t nLines;
    std::string_view strFuture;
    std::string_view strSpotBRL;  // with bsBRL: the spot pair, and the rate when one is needed
    std::string_view strRateBRL;
    std::string_view strSpotUSD;
    std::string_view strRateUSD;
  };

  ~TCriptoSpotCalc() override;

  const TMember& Member() const { return m_Member; }
  TCriptoSignal Signal() const { return m_Signal; }
  // Null without such an asset with data.
  TCustomCalcPriceSGDB* FutureSerie() const { return m_PriceFutureSGDB.get(); }
  TCustomCalcPriceSGDB* SpotSerie() const { return m_PriceSignalSGDB.get(); }
  TCustomCalcPriceSGDB* RateSerie() const { return m_PriceConvertSGDB.get(); }
  std::int32_t DifCripto() const { return m_nDifCripto; }
  std::int32_t DifBMF() const { return m_nDifBMF; }
  std::int32_t DifOXR() const { return m_nDifOXR; }

  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  void LoadParams() override;
  // The price members answer the spot price of line 1, whatever line is asked for.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

  static constexpr std::uint8_t c_nFutureExchange = 'F';
  static constexpr std::uint8_t c_nSpotExchange = 16;
  static constexpr std::uint8_t c_nRateExchange = 'O';

 protected:
  TCriptoSpotCalc(const TMember& a_Member, std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

 private:
  // The three moments, or quote identifiers, at which the reference series are read for the chart's bar.
  struct TTargets {
    TQuoteIdentifier qidFuture;
    TQuoteIdentifier qidSpot;
    TQuoteIdentifier qidRate;
  };

  void ReleaseReferences();
  TListenedSerie OpenReference(std::string_view strTicker, std::uint8_t nExchange);
  bool QuoteAligned();
  // A reference without bars counts as missing.
  bool CanCompute() const {
    return m_PriceFutureSGDB && m_PriceSignalSGDB && m_PriceFutureSGDB->GetSize() > 0 &&
           m_PriceSignalSGDB->GetSize() > 0;
  }
  TTargets TargetsOfBar();
  // Sizes the lines to the chart; false, with the bars from nFrom on left empty, when it cannot compute.
  bool PrepareLines(std::int32_t nFrom);
  // The chart and the references back to their first bars.
  void RewindAll();
  void WriteBar(std::int32_t i, double dFuture, double dSpot);
  void WriteEmpty(std::int32_t i);
  double TimeAlignedSpot(const TTargets& Targets);
  void ReportProgress(std::int32_t i, std::int32_t nSize, std::int32_t& nSent);
  void FullByTime();
  std::int32_t UpdateByTime(TCustomCalcSGDB* Sender, std::int32_t s);
  void WriteByQuote(std::int32_t i);
  void FullByQuote();
  std::int32_t UpdateByQuote(TCustomCalcSGDB* Sender, std::int32_t s);

  const TMember& m_Member;
  TCriptoSignal m_Signal = TCriptoSignal::bsBRL;
  TListenedSerie m_PriceFutureSGDB;
  TListenedSerie m_PriceSignalSGDB;
  TListenedSerie m_PriceConvertSGDB;
  std::int32_t m_nDifCripto = 0;
  std::int32_t m_nDifBMF = 0;
  std::int32_t m_nDifOXR = 0;
};

// The member table: every coin and the side on which its rate is needed.
inline constexpr TCriptoSpotCalc::TMember c_BTCSpread{
    IndicatorType::itBTCSpread, 1, "BITFUT", "BTC/BRL", "", "BTC/USD", "USD/BRL"};
inline constexpr TCriptoSpotCalc::TMember c_BTCPrice{
    IndicatorType::itBTCPrice, 3, "BITFUT", "BTC/BRL", "", "BTC/USD", "USD/BRL"};
inline constexpr TCriptoSpotCalc::TMember c_ETHSpread{
    IndicatorType::itETHSpread, 1, "ETRFUT", "ETH/BRL", "BRL/USD", "ETH/USD", ""};
inline constexpr TCriptoSpotCalc::TMember c_ETHPrice{
    IndicatorType::itETHPrice, 3, "ETRFUT", "ETH/BRL", "BRL/USD", "ETH/USD", ""};
inline constexpr TCriptoSpotCalc::TMember c_SOLSpread{
    IndicatorType::itSOLSpread, 1, "SOLFUT", "SOL/BRL", "BRL/USD", "SOL/USD", ""};
inline constexpr TCriptoSpotCalc::TMember c_SOLPrice{
    IndicatorType::itSOLPrice, 3, "SOLFUT", "SOL/BRL", "BRL/USD", "SOL/USD", ""};

template <const TCriptoSpotCalc::TMember& Row>
class TCriptoSpotMember : public TCriptoSpotCalc {
 public:
  TCriptoSpotMember(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
      : TCriptoSpotCalc(Row, nID, a_pdbData, std::move(lstParams)) {}
};

class TBTCSpreadCalc final : public TCriptoSpotMember<c_BTCSpread> {
  using TCriptoSpotMember::TCriptoSpotMember;
};
class TBTCPriceCalc final : public TCriptoSpotMember<c_BTCPrice> {
  using TCriptoSpotMember::TCriptoSpotMember;
};
class TETHSpreadCalc final : public TCriptoSpotMember<c_ETHSpread> {
  using TCriptoSpotMember::TCriptoSpotMember;
};
class TETHPriceCalc final : public TCriptoSpotMember<c_ETHPrice> {
  using TCriptoSpotMember::TCriptoSpotMember;
};
class TSOLSpreadCalc final : public TCriptoSpotMember<c_SOLSpread> {
  using TCriptoSpotMember::TCriptoSpotMember;
};
class TSOLPriceCalc final : public TCriptoSpotMember<c_SOLPrice> {
  using TCriptoSpotMember::TCriptoSpotMember;
};

}  // namespace velmar

// What the market-data clients hand to the calculation thread, and that thread to the connector thread: quotes, closes,
// price bands and totals. Plain values that belong to whoever holds them.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "model/market/serie_identifier.h"
#include "model/market/ticker_state.h"

namespace velmar {

VELMAR_ENUM(TQuoteSignalKind, std::uint8_t, qskTrade, qskDaily, qskCancel, qskQuote, qskQuoteCancel, qskDailyQuote);

// Which end of the price band.
VELMAR_ENUM(TKindBandType, std::uint8_t, kbMin, kbMax);

std::string TradeSignalTypeToStr(TQuoteSignalKind kind);

// A quote's passage through the library, in nanoseconds of the monotonic clock.
struct QuoteTimeStampTrack {
  bool bTracking = false;
  std::int64_t nTimeStampZephelArrive = 0;
  std::int64_t nTimeStampZephelSent = 0;
  std::int64_t nTimeStampCalcArrive = 0;
  std::int64_t nTimeStampCalcSent = 0;
  std::int64_t nTimeStampMainArrive = 0;
  std::int64_t nTimeStampMainDone = 0;
};

struct TradeCancel {
  TDateTime dtDate = 0;
  std::uint32_t nTradeNumber = 0;
  TAssetIdentifier AssetID;
};

// A trade, its cancellation, an item of any other series, or the identifier of a deleted item.
using TQuoteSignalPayload = std::variant<std::monostate, IntraSignal, TradeCancel, TSerieItem, TQuoteIdentifier>;

// One real-time change on its way to a series.
struct QuoteAssetSignal {
  TDataSerieIdentifier DataSerieID;
  TQuoteSignalKind QuoteType{};
  TQuoteSignalPayload Signal;
  bool bPriority = false;
  QuoteTimeStampTrack TimeStamp;

  // Member by member: the three moves of a whole signal cost several times as much. The binding names every member,
  // so a member added later stops this from compiling until it is named here too.
  friend void swap(QuoteAssetSignal& a, QuoteAssetSignal& b) {
    const auto members = [](QuoteAssetSignal& signal) {
      auto& [serie, kind, payload, priority, stamps] = signal;
      return std::tie(serie, kind, payload, priority, stamps);
    };
    auto ofA = members(a);
    auto ofB = members(b);
    ofA.swap(ofB);  // a tuple of references swaps what they refer to
  }
};

// The whole day of an asset.
struct FullQuoteAssetSignal {
  TAssetIdentifier AssetID;
  TDateTime dtDate = 0;
  TQuoteIdentifier qidLastSession;
  double curOpen = 0;
  double curMax = 0;
  double curMin = 0;
  double curClose = 0;
  double curAdjustedClose = 0;
  std::uint32_t nNegocios = 0;
  std::uint32_t nNegociosBuyer = 0;
  std::uint32_t nNegociosSeller = 0;
  std::int64_t nQtd = 0;
  std::int64_t nQtdBuyer = 0;
  std::int64_t nQtdSeller = 0;
  double curVol = 0;
  double curVolBuyer = 0;
  double curVolSeller = 0;
  std::int64_t nContratosOpen = 0;
  double curAjuste = 0;
  double curAjusteAnterior = 0;
  double curVWAP = 0;
  double curVolProjetado = 0;
  std::int64_t nLastQtd = 0;
  double curLastVol = 0;
  TTradeType LastTradeType{};
  TTickerState AssetState{};
  TStateChangeReason ChangeReason{};
  TDateTime dtReinicio = 0;
  QuoteTimeStampTrack TimeStamp;
  double curMarkPrice = 0;
  bool bQuoteToday = false;
  double dBandaMax = 0;
  double dBandaMin = 0;
  double dReferencePrice = 0;
  double dOpenPre = 0;
  double dHighPre = 0;
  double dLowPre = 0;
  double dClosePre = 0;
  double dVolPre = 0;
  std::uint32_t nQtdPre = 0;
  std::uint32_t nNegociosPre = 0;
  double dVolBuyerPre = 0;
  double dVolSellerPre = 0;
  std::uint32_t nQtdBuyerPre = 0;
  std::uint32_t nQtdSellerPre = 0;
  std::uint32_t nNegociosBuyerPre = 0;
  std::uint32_t nNegociosSellerPre = 0;
  double dOpenAfter = 0;
  double dHighAfter = 0;
  double dLowAfter = 0;
  double dCloseAfter = 0;
  double dVolAfter = 0;
  std::uint32_t nQtdAfter = 0;
  std::uint32_t nNegociosAfter = 0;
  double dVolBuyerAfter = 0;
  double dVolSellerAfter = 0;
  std::uint32_t nQtdBuyerAfter = 0;
  std::uint32_t nQtdSellerAfter = 0;
  std::uint32_t nNegociosBuyerAfter = 0;
  std::uint32_t nNegociosSellerAfter = 0;
  TQuoteType qtType{};
};

// One row of a quote board.
struct TickerSignal {
  TAssetIdentifier AssetID;
  std::string strSector;
  TDateTime dtDate = 0;
  double fOpen = 0;
  double fMax = 0;
  double fMin = 0;
  double fClose = 0;
  double fMinBand = 0;
  double fMaxBand = 0;
  double fReferencePrice = 0;
  std::uint32_t nNegocios = 0;
  std::int64_t nQtd = 0;
  std::int64_t nQtdTotal = 0;
  double fVol = 0;
  double sAgrVolBuy = 0;
  double sAgrVolSell = 0;
  std::int64_t nAgrQtdBuy = 0;
  std::int64_t nAgrQtdSell = 0;
  std::uint32_t nAgrNegBuy = 0;
  std::uint32_t nAgrNegSell = 0;
  double fVolTotal = 0;
  std::int32_t nBuyAgent = 0;
  std::int32_t nSellAgent = 0;
  double fAverage = 0;
  double fVariacao = 0;
  double fLastClose = 0;
  double fLastWeek = 0;
  double fLastMonth = 0;
  double fLastYear = 0;
  double fLast12Months = 0;
  double fLast3Months = 0;
  double fLast6Months = 0;
  double fLastTrim = 0;
  double fLastSem = 0;
  double fBuy = 0;
  double fSell = 0;
  std::int64_t nVOV = 0;
  std::int64_t nVOC = 0;
  double sAjuste = 0;
  double sAjusteAnterior = 0;
  std::int64_t nContratosOpen = 0;
  double sTheoreticalPrice = 0;
  std::int64_t nTheoreticalQtd = 0;
  char16_t chOfertSense = 0;
  std::int64_t nQtdNotAttended = 0;
  TTickerState tsTickerState{};
  TStateChangeReason srcChangeReason{};
  TDateTime dtReinicio = 0;
  double fVolProj = 0;
  TTradeType TradeType{};
  double sHistVolat = 0;
  bool bQuoteToday = false;
  bool bReset = false;
};

struct TTunnelSignal {
  TAssetIdentifier AssetID;
  double dMinBand = 0;
  double dMaxBand = 0;
  double dReferencePrice = 0;
};

// The price at which an auction would close now.
struct TheoreticalPrice {
  TAssetIdentifier AssetID;
  double sTheoreticalPrice = 0;
  std::int64_t nTheoreticalQtd = 0;
};

struct AssetCloseRec {
  TAssetIdentifier AssetID;
  TDateTime dtToday = 0;
  double dLastDayClose = 0;
  double dLastWeekClose = 0;
  double dLastMonthClose = 0;
  double dLastYearClose = 0;
  double dLast12MonthsClose = 0;
  double dAdjustedLastDayClose = 0;
  double dAdjustedLastWeekClose = 0;
  double dAdjustedLastMonthClose = 0;
  double dAdjustedLastYearClose = 0;
  double dAdjustedLast12MonthsClose = 0;
  double dLastTriClose = 0;
  double dLastSemClose = 0;
  double dLast3MonthsClose = 0;
  double dLast6MonthsClose = 0;
  double dAdjustedLastTriClose = 0;
  double dAdjustedLastSemClose = 0;
  double dAdjustedLast3MonthsClose = 0;
  double dAdjustedLast6MonthsClose = 0;
  double dLastClose = 0;
  double dAdjustedLastClose = 0;
  TDateTime dtLastTrade = 0;
  double dAfterLastClose = 0;
  double dAdjustedAfterLastClose = 0;
};

struct FullLastCloseAssetSignal {
  TAssetIdentifier AssetID;
  TDateTime dtToday = 0;
  double dLastDayClose = 0;
  double dLastWeekClose = 0;
  double dLastMonthClose = 0;
  double dLastYearClose = 0;
  double dLast12MonthsClose = 0;
  double dAdjustedLastDayClose = 0;
  double dAdjustedLastWeekClose = 0;
  double dAdjustedLastMonthClose = 0;
  double dAdjustedLastYearClose = 0;
  double dAdjustedLast12MonthsClose = 0;
  double dLast3Months = 0;
  double dLast6Months = 0;
  double dLastTrim = 0;
  double dLastSem = 0;
};

struct TMarketTotals {
  TDateTime dtDate = 0;
  std::uint8_t nExchange = 0;
  std::int64_t nCashTrades = 0;
  double dCashVol = 0;
  std::int64_t nOptionsTrades = 0;
  double dOptionsVol = 0;
  std::int64_t nForwardTrades = 0;
  double dForwardVol = 0;
  std::int64_t nTotalTrades = 0;
  double dTotalVol = 0;
};

struct TReqAssetPrice {
  std::string strTicker;
  std::uint8_t nBolsa = 0;
  TDateTime dtDate = 0;
};

struct TAssetMomentPrice {
  std::string strTicker;
  std::uint8_t nBolsa = 0;
  TDateTime dtDate = 0;
  double dPrice = 0;
};

}  // namespace velmar

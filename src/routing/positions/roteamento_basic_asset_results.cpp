// A position asset's average prices and closes that its results start from, the collateral and visibility rules, and
// the trade statistics.
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nAnySide = TConversionRequest::c_nAnySide;

// The routing settings' view currency, as the code that conversions take; currency 1 without routing settings.
std::string ViewCurrencyCode(const TRotConfigManager* settings) {
  return CurrencyToStr(TRotConfigManager::GetCurrencyView(settings));
}

TDailyResultType DailyResultType(const TRotConfigManager* settings) {
  return settings ? settings->OrderEntry().DailyResultType() : TDailyResultType::drIntraDaily;
}

}  // namespace

// Average prices.

double TRoteamentoBasicAsset::GetAvgPriceOpenPosition(ICurrencyConverterNotifiable* Sender, const std::string& strDest,
                                                      TPositionType ptPositionType) {
  try {
    double dPrice = 0;
    switch (ResolvePositionType(ptPositionType)) {
      case TPositionType::ptIntraday: dPrice = m_OpenPosition ? m_OpenPosition->apIntraday.dAvgPrice : 0; break;
      case TPositionType::ptConsolidated: dPrice = m_OpenPosition ? m_OpenPosition->apConsolidated.dAvgPrice : 0; break;
      case TPositionType::ptCustody:
        if (m_nQtd == 0) break;
        // Custody is valued at the previous session.
        dPrice = m_AssetID.nBolsa == 'F' ? GetAjusteAnterior() : GetLastClose();
        if (UpdateUseFracionaryCustody() && m_AssetReferenceFracCustody) {
          dPrice = m_AssetReferenceFracCustody->Quote().LastClose();
        }
        if (dPrice == 0) dPrice = GetLastClose();
        break;
      default: break;
    }
    if (!strDest.empty()) dPrice = m_Conversions.ConvertAvgPrice(Sender, strDest, GetAvgDate(), dPrice);
    return dPrice;
  } catch (const std::exception& error) {
    ReportSilentError(this,
                      fmt::format("TRoteamentoBasicAsset.GetAvgPriceOpenPosition : TodayPosition={} Error={}",
                                  IntToHex(reinterpret_cast<std::uintptr_t>(m_OpenPosition.get()), 16), error.what()));
    return 0;
  }
}

double TRoteamentoBasicAsset::GetAvgPriceOpenPosition(const std::string& strDest, TPositionType ptPositionType) {
  const std::string dest = GetBrokerIsVirtual() ? ViewCurrencyCode(Settings()) : strDest;
  double dPrice = GetAvgPriceOpenPosition(nullptr, dest, ptPositionType);
  if (GetIsFutureCollateral()) {
    if (g_CurrencyConverter) dPrice = g_CurrencyConverter->GetClose(m_AssetID, c_nAnySide, GetAvgDate()).dPrice;
  } else if (GetIsCollateral() && m_AssetReference) {
    const TDateTime dtDate = AdjustDateToExchange(m_AssetReference->AssetID(), GetAvgDate());
    dPrice = TAssetConversions::Rate(m_AssetReference->BaseAsset(), GetCurrencyViewText(Settings()),
                                     m_AssetReference->Bolsa(), dtDate, nullptr)
                 .dRate;
  }
  return dPrice;
}

double TRoteamentoBasicAsset::GetAvgPriceOpenPosition(ICurrencyConverterNotifiable* Sender, const std::string& strDest,
                                                      TDateTime dtDate, double dPrice) {
  return m_Conversions.ConvertAvgPrice(Sender, strDest, dtDate, dPrice);
}

// The day's average buy or sell price, in strDest when it is given.
double TRoteamentoBasicAsset::DailyAvgPrice(bool bBuy, const std::string& strDest, TPositionType ptPositionType) {
  double dPrice = 0;
  switch (ResolvePositionType(ptPositionType)) {
    case TPositionType::ptCustody: {
      const std::int64_t nCustody = GetQtdOpenPosition(TPositionType::ptCustody);
      if (bBuy ? nCustody > 0 : nCustody < 0) dPrice = GetAvgPriceOpenPosition(std::string(), TPositionType::ptCustody);
      break;
    }
    case TPositionType::ptIntraday: dPrice = bBuy ? m_dBuyAvgPriceIntraday : m_dSellAvgPriceIntraday; break;
    case TPositionType::ptConsolidated:
      if (DailyResultType(Settings()) == TDailyResultType::drIntraDaily) {
        dPrice = bBuy ? m_dBuyAvgPriceTotal : m_dSellAvgPriceTotal;
      } else {
        dPrice = bBuy ? m_dAvgBuyPriceTotalVosk : m_dAvgSellPriceTotalVosk;
      }
      break;
    default: break;
  }
  if (strDest.empty()) return dPrice;
  // A position of an earlier day is converted at the rate of that day's end.
  const TDateTime dtAvg = GetAvgDate();
  const TDateTime dtDate = DateOf(GetServerDateTime()) > DateOf(dtAvg) ? GetPreviousDayEnd() : dtAvg;
  return m_Conversions.GetRateToVisual(strDest, dPrice, dtDate);
}

double TRoteamentoBasicAsset::GetBuyAvgPriceDaily(const std::string& strDest, TPositionType ptPositionType) {
  return DailyAvgPrice(true, strDest, ptPositionType);
}

double TRoteamentoBasicAsset::GetSellAvgPriceDaily(const std::string& strDest, TPositionType ptPositionType) {
  return DailyAvgPrice(false, strDest, ptPositionType);
}

TDateTime TRoteamentoBasicAsset::GetAvgDate() const { return m_OpenPosition ? m_OpenPosition->dtPositionDate : 0; }

TDateTime TRoteamentoBasicAsset::GetPreviousDayEnd() { return DateOf(GetServerDateTime()) - 1.0 / 86'400; }

// Prices.

double TRoteamentoBasicAsset::GetClose() {
  TAsset* source = m_AssetReference ? m_AssetReference : m_Asset;
  return source ? GetClose(source, true, {}) : 0;
}

double TRoteamentoBasicAsset::GetClose(TAsset* AssetAux, bool, const std::string&) {
  if (!AssetAux) return 0;
  TAssetQuote& quote = AssetAux->Quote();
  double dPrice = 0;
  const std::uint8_t bolsa = m_AssetID.nBolsa;
  // Where prices vary in decimals, a closed session is valued at the best bid.
  if ((bolsa == 'N' || bolsa == 'Y' || bolsa == 't') && !IsAssetInSession(DataLoaderOf(Roteamento()), m_AssetID))
    dPrice = quote.BuyOfferPrice();
  if (dPrice == 0) {
    if (const double dClose = quote.GetClose(); dClose != 0) {
      dPrice = dClose;
    } else if (quote.Ajuste() > 0) {
      dPrice = quote.Ajuste();
    } else {
      dPrice = quote.LastClose();
    }
  }
  if (AssetAux->IsCriptoSpot() && AssetAux->BaseAsset() != AssetAux->CurrencyAsset() && m_Asset &&
      AssetAux->CurrencyAsset() == m_Asset->BaseAsset()) {
    return dPrice == 0 ? 1 : 1 / dPrice;
  }
  return dPrice;
}

double TRoteamentoBasicAsset::GetLastClose() { return m_AssetReference ? m_AssetReference->Quote().LastClose() : 0; }

double TRoteamentoBasicAsset::GetLastClose(TAsset* AssetRef, const std::string&) {
  return AssetRef ? AssetRef->Quote().LastClose() : 0;
}

double TRoteamentoBasicAsset::GetAjusteAnterior() const {
  return m_AssetReference ? m_AssetReference->Quote().AjusteAnterior() : 0;
}

// Collateral and visibility.

bool TRoteamentoBasicAsset::GetIsCollateral() const {
  if (!m_Asset) return false;
  if (m_Asset->IsHarrowen() || GetIsCriptoFuture()) return m_OpenPosition && m_OpenPosition->bIsCollateral;
  return m_Asset->IsFiat();
}

bool TRoteamentoBasicAsset::GetIsFutureCollateral() const {
  return GetIsCriptoFuture() && m_OpenPosition && m_OpenPosition->bIsCollateral;
}

bool TRoteamentoBasicAsset::GetIsVisible() const {
  try {
    const bool bPair = m_AssetID.IsCripto() && m_AssetID.strTicker.find('/', 1) != std::string::npos;
    if (!GetIsCriptoSpot() || !bPair || IsReplayExchange(m_AssetID.nBolsa)) return true;
    return m_Asset->CurrencyAsset() == GetCurrencyViewText(Settings());
  } catch (const std::exception& error) {
    ReportSilentError(this, fmt::format("TRoteamentoBasicAsset.GetIsVisible AssetID={} Exception={}",
                                        m_AssetID.ToString(), error.what()));
    return false;
  }
}

// Trade statistics.

void TRoteamentoBasicAsset::AddToStatistics(const PositionTradeRec& Trade, bool bLog) {
  const std::int64_t q = std::abs(Trade.nQtd);
  const double p = Trade.dPrice;
  bool bCounted = false;
  bool bLoss = false;
  bool bGain = false;
  if (!m_tcfFinancialControl) {
    m_tcfFinancialControl = std::make_unique<TypeFinancialControl>(TypeFinancialControl{q, Trade.Side, p});
  } else {
    TypeFinancialControl& fc = *m_tcfFinancialControl;
    const bool bLong = fc.Side == TOrderSide::bosBuy;
    bLoss = bLong ? p < fc.dPrice : p > fc.dPrice;
    bGain = bLong ? p > fc.dPrice : p < fc.dPrice;
    if (Trade.Side == fc.Side) {
      const std::int64_t total = fc.nQtd + q;
      fc.dPrice = total == 0 ? 0
                             : (static_cast<double>(fc.nQtd) * fc.dPrice + static_cast<double>(q) * p) /
                                   static_cast<double>(total);
      fc.nQtd = total;
    } else if (q == fc.nQtd) {
      m_tcfFinancialControl.reset();
      bCounted = true;
    } else if (q > fc.nQtd) {
      fc = {q - fc.nQtd, Trade.Side, p};
      bCounted = true;
    } else {
      // A partial close moves the price of what is left by the realised result.
      fc.dPrice =
          (static_cast<double>(fc.nQtd) * fc.dPrice - static_cast<double>(q) * p) / static_cast<double>(fc.nQtd - q);
      fc.nQtd -= q;
    }
  }
  if (bCounted) {
    m_nCurrentConsecutiveLoss = bLoss ? m_nCurrentConsecutiveLoss + 1 : 0;
    m_nCurrentConsecutiveGain = bGain ? m_nCurrentConsecutiveGain + 1 : 0;
    ++m_nTotalNumberTrades;
  }
  if (!bLog || !TRoteamentoAccount::DetailedOrderLogging() || !AppendLogRoteamento.Enabled()) return;
  std::string text = fmt::format("TRoteamentoBasicAsset.AddToStatistics{} Price={} Qtd={} Side={}", ToString(),
                                 FloatToStr(p), Trade.nQtd, velmar::ToString(Trade.Side));
  if (const TypeFinancialControl* fc = m_tcfFinancialControl.get()) {
    text +=
        fmt::format(" PosQtd={} PosPrice={} PosSide={}", fc->nQtd, FloatToStr(fc->dPrice), velmar::ToString(fc->Side));
  }
  text += fmt::format(" ConscutiveGain={} ConscutiveLoss={} NumberOfTrades={} Close={}", m_nCurrentConsecutiveGain,
                      m_nCurrentConsecutiveLoss, m_nTotalNumberTrades, BoolToLogText(bCounted));
  AppendLogRoteamento(text);
}

void TRoteamentoBasicAsset::RecalcStatistics() {
  const std::unique_ptr<TypeFinancialControl> kept = std::move(m_tcfFinancialControl);
  const std::int32_t nGain = m_nCurrentConsecutiveGain;
  const std::int32_t nLoss = m_nCurrentConsecutiveLoss;
  const std::int32_t nTrades = m_nTotalNumberTrades;
  m_nCurrentConsecutiveGain = m_nCurrentConsecutiveLoss = m_nTotalNumberTrades = 0;
  std::int32_t nAdded = 0;
  const bool bCarried = m_nBuyQtdTotal > m_nBuyQtdIntraday || m_nSellQtdTotal > m_nSellQtdIntraday;
  if (bCarried && ResolvePositionType(TPositionType::ptUndefined) == TPositionType::ptConsolidated &&
      !IsReplayExchange(m_AssetID.nBolsa)) {
    // What was carried from earlier days enters first, as one trade at the price that leaves today's average.
    PositionTradeRec carried;
    carried.strAccID = GetAccountDesc().strAccountID;
    carried.AssetID = m_AssetID;
    carried.dtDate = DateOf(GetServerDateTime());
    const bool bBought = m_nBuyQtdTotal > m_nBuyQtdIntraday;
    const std::int64_t total = bBought ? m_nBuyQtdTotal : m_nSellQtdTotal;
    const std::int64_t today = bBought ? m_nBuyQtdIntraday : m_nSellQtdIntraday;
    const double dTotalAvg = bBought ? m_dBuyAvgPriceTotal : m_dSellAvgPriceTotal;
    const double dTodayAvg = bBought ? m_dBuyAvgPriceIntraday : m_dSellAvgPriceIntraday;
    carried.nQtd = total - today;
    carried.Side = bBought ? TOrderSide::bosBuy : TOrderSide::bosSell;
    carried.dPrice = (static_cast<double>(total) * dTotalAvg - static_cast<double>(today) * dTodayAvg) /
                     static_cast<double>(carried.nQtd);
    AddToStatistics(carried, true);
    nAdded = 1;
  }
  const bool bLogTrades = m_Trades.TodayTrades().size() < 100;
  for (const auto& trade : m_Trades.TodayTrades()) AddToStatistics(*trade, bLogTrades);

  const TypeFinancialControl* fc = m_tcfFinancialControl.get();
  const bool bSameFc = (fc == nullptr) == (kept == nullptr) &&
                       (!fc || (fc->nQtd == kept->nQtd && fc->Side == kept->Side && fc->dPrice == kept->dPrice));
  const bool bChanged = nGain != m_nCurrentConsecutiveGain || nLoss != m_nCurrentConsecutiveLoss ||
                        nTrades != m_nTotalNumberTrades || !bSameFc;
  if (!bChanged || TRoteamentoOrder::LiveCount() > 1000 || !AppendLogRotOptional.Enabled()) return;
  std::string text = fmt::format(
      "TRoteamentoBasicAsset.RecalcStatistics: Changes on AddToStatistics{} "
      "ConscutiveGain={} ConscutiveLoss={} NumberOfTrades={} CustodyTradesAdded={}",
      ToString(), m_nCurrentConsecutiveGain, m_nCurrentConsecutiveLoss, m_nTotalNumberTrades, nAdded);
  if (fc) {
    text += fmt::format(" FinancialControlQtd={} FinancialControlSide={} FinancialControlPrice={}", fc->nQtd,
                        velmar::ToString(fc->Side), FloatToStr(fc->dPrice));
  }
  AppendLogRotOptional(text);
}

}  // namespace velmar

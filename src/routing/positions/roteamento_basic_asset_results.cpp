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
  // GetAvgPriceOpenPosition puts this code in place of the caller's currency when the broker is
  // virtual.
  return CurrencyToStr(TRotConfigManager::GetCurrencyView(settings));
}

}  // namespace

// Average prices.

double TRoteamentoBasicAsset::GetAvgPriceOpenPosition(ICurrencyConverterNotifiable* Sender, const std::string& strDest,
                                                      TPositionType ptPositionType) {
  try {
    double dPrice = 0;
    // The price starts at 0 and stays there for a type without a case, for a missing open position
    // and for a custody of quantity 0.
    switch (ResolvePositionType(ptPositionType)) {
      case TPositionType::ptIntraday: dPrice = m_OpenPosition ? m_OpenPosition->apIntraday.dAvgPrice : 0; break;
      case TPositionType::ptConsolidated: dPrice = m_OpenPosition ? m_OpenPosition->apConsolidated.dAvgPrice : 0; break;
      case TPositionType::ptCustody:
        if (m_Custody.Qtd() == 0) break;
        // Custody is valued at the previous session.
        dPrice = m_AssetID.nBolsa == 'F' ? GetAjusteAnterior() : GetLastClose();
        // With fractional custody in use, the last close of its reference replaces the price just
        // read, the previous adjustment of an 'F' asset included.
        if (m_Fracionary.UpdateUseFracionaryCustody() && m_Fracionary.CustodyReference()) {
          dPrice = m_Fracionary.CustodyReference()->Quote().LastClose();
        }
        // A source that answers 0 gives way to the last close of the asset reference: on exchange
        // 'F', an adjustment of 0 and a last close of 12.5 give 12.5.
        if (dPrice == 0) dPrice = GetLastClose();
        break;
      default: break;
    }
    // An empty destination keeps the price unconverted. Otherwise the rate is taken for the date
    // of the open position, for custody too, and that date is 0 when there is no open position.
    if (!strDest.empty()) dPrice = m_Conversions.ConvertAvgPrice(Sender, strDest, GetAvgDate(), dPrice);
    return dPrice;
  } catch (const std::exception& error) {
    ReportSilentError(this,
                      fmt::format("TRoteamentoBasicAsset.GetAvgPriceOpenPosition : TodayPosition={} Error={}",
                                  IntToHex(reinterpret_cast<std::uintptr_t>(m_OpenPosition.get()), 16), error.what()));
    // A failure gives the same 0 as an asset without a position, so only the log tells the two
    // apart.
    return 0;
  }
}

double TRoteamentoBasicAsset::GetAvgPriceOpenPosition(const std::string& strDest, TPositionType ptPositionType) {
  const std::string dest = GetBrokerIsVirtual() ? ViewCurrencyCode(Settings()) : strDest;
  double dPrice = GetAvgPriceOpenPosition(nullptr, dest, ptPositionType);
  // Future collateral has to be tested first, because with m_Asset set GetIsCollateral is true for
  // it as well and would lead to the other branch. Without a converter the average price computed
  // above stands.
  if (GetIsFutureCollateral()) {
    if (g_CurrencyConverter) dPrice = g_CurrencyConverter->GetClose(m_AssetID, c_nAnySide, GetAvgDate()).dPrice;
  } else if (GetIsCollateral() && m_AssetReference) {
    // For other collateral the currency rate itself replaces the average price. The date is first
    // adjusted to the exchange of the reference asset, which is also where the rate is looked up.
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

TDateTime TRoteamentoBasicAsset::GetAvgDate() const { return m_OpenPosition ? m_OpenPosition->dtPositionDate : 0; }

// One second before the server's midnight, as a day counts 1 and has 86,400 seconds: any time on
// the 10th gives the 9th at 23:59:59.
TDateTime TRoteamentoBasicAsset::GetPreviousDayEnd() { return DateOf(GetServerDateTime()) - 1.0 / 86'400; }

// Prices.

double TRoteamentoBasicAsset::GetClose() {
  // The reference asset goes before the asset itself, and the price is 0 when neither is set.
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
  // Reached with 0 when the bid was not wanted or was empty. The close wins if it is not 0, then a
  // positive adjustment, then the last close: close 0 and adjustment 101.5 give 101.5.
  if (dPrice == 0) {
    if (const double dClose = quote.GetClose(); dClose != 0) {
      dPrice = dClose;
    } else if (quote.Ajuste() > 0) {
      dPrice = quote.Ajuste();
    } else {
      dPrice = quote.LastClose();
    }
  }
  // A spot pair quoted in this asset's own base asset prices it the wrong way round, so the price
  // is inverted: 5 becomes 0.2. A price of 0 gives 1, which avoids the division by zero.
  if (AssetAux->IsCriptoSpot() && AssetAux->BaseAsset() != AssetAux->CurrencyAsset() && m_Asset &&
      AssetAux->CurrencyAsset() == m_Asset->BaseAsset()) {
    return dPrice == 0 ? 1 : 1 / dPrice;
  }
  return dPrice;
}

// Unlike GetClose, this does not fall back to m_Asset: without a reference the answer is 0.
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
  // For these kinds the open position carries the collateral flag, so without one they are not
  // collateral. Other assets count as collateral when they are fiat, with or without a position.
  if (m_Asset->IsHarrowen() || GetIsCriptoFuture()) return m_OpenPosition && m_OpenPosition->bIsCollateral;
  return m_Asset->IsFiat();
}

bool TRoteamentoBasicAsset::GetIsFutureCollateral() const {
  return GetIsCriptoFuture() && m_OpenPosition && m_OpenPosition->bIsCollateral;
}

bool TRoteamentoBasicAsset::GetIsVisible() const {
  try {
    // The search starts at index 1, so a slash in first place does not make a pair: "BTC/USD" is
    // one, "/BTC" is not.
    const bool bPair = m_AssetID.IsCripto() && m_AssetID.strTicker.find('/', 1) != std::string::npos;
    if (!GetIsCriptoSpot() || !bPair || IsReplayExchange(m_AssetID.nBolsa)) return true;
    // What remains are spot pairs outside replay, shown only when quoted in the view currency:
    // with USD in view, BTC/USD shows and BTC/EUR does not.
    return m_Asset->CurrencyAsset() == GetCurrencyViewText(Settings());
  } catch (const std::exception& error) {
    ReportSilentError(this, fmt::format("TRoteamentoBasicAsset.GetIsVisible AssetID={} Exception={}",
                                        m_AssetID.ToString(), error.what()));
    return false;
  }
}

}  // namespace velmar

// The average prices that a position asset's results and values start from.
#include "routing/positions/asset_avg_prices.h"

#include <cstdint>
#include <exception>

#include <fmt/format.h>

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/currency_converter.h"
#include "logging/silent_error.h"
#include "model/market/currency.h"
#include "model/routing/position_records.h"
#include "platform/number_text.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// Chooses an average price by the resolved position type, from the server's open-position record
// or, for custody, from the previous session's prices, and converts it through the asset's
// conversions when a destination is named. The two-argument form runs the three-argument one first
// and then, for collaterals, puts a converter price or rate in place of its answer. The server
// record is read again on each call, so a missing record gives a price and a date of 0.
constexpr std::uint8_t c_nAnySide = TConversionRequest::c_nAnySide;

// The routing settings' view currency, as the code that conversions take; currency 1 without routing settings.
std::string ViewCurrencyCode(const TRotConfigManager* settings) {
  return CurrencyToStr(TRotConfigManager::GetCurrencyView(settings));
}

}  // namespace

double TAssetAvgPrices::GetAvgPriceOpenPosition(ICurrencyConverterNotifiable* Sender, const std::string& strDest,
                                                TPositionType ptPositionType) {
  TRoteamentoBasicAsset& asset = m_PositionAsset;
  const AccOpenPositionRec* open = asset.ServerPosition().Record();
  try {
    double dPrice = 0;
    switch (asset.ResolvePositionType(ptPositionType)) {
      case TPositionType::ptIntraday: dPrice = open ? open->apIntraday.dAvgPrice : 0; break;
      case TPositionType::ptConsolidated: dPrice = open ? open->apConsolidated.dAvgPrice : 0; break;
      case TPositionType::ptCustody: {
        // Without custody the price stays 0, and no quote is read.
        if (asset.Custody().Qtd() == 0) break;
        // Custody is valued at the previous session.
        dPrice = asset.AssetID().nBolsa == 'F' ? GetAjusteAnterior() : asset.GetLastClose();
        // The last close of the custody reference replaces the price chosen above, a settlement
        // price included.
        TAssetFracionary& fracionary = asset.Fracionary();
        if (fracionary.UpdateUseFracionaryCustody() && fracionary.CustodyReference()) {
          dPrice = fracionary.CustodyReference()->Quote().LastClose();
        }
        // A zero settlement or reference price falls back on the asset's own last close:
        // settlement 0 and last close 12.5 value the custody at 12.5.
        if (dPrice == 0) dPrice = asset.GetLastClose();
        break;
      }
      default: break;
    }
    // The rate is that of the open position's moment, for custody too. An empty destination leaves
    // the price unconverted.
    if (!strDest.empty()) dPrice = asset.Conversions().ConvertAvgPrice(Sender, strDest, GetAvgDate(), dPrice);
    return dPrice;
  } catch (const std::exception& error) {
    // After an exception the caller gets 0, the same answer as for a position without a price.
    ReportSilentError(&asset, fmt::format("TRoteamentoBasicAsset.GetAvgPriceOpenPosition : TodayPosition={} Error={}",
                                          IntToHex(reinterpret_cast<std::uintptr_t>(open), 16), error.what()));
    return 0;
  }
}

double TAssetAvgPrices::GetAvgPriceOpenPosition(const std::string& strDest, TPositionType ptPositionType) {
  TRoteamentoBasicAsset& asset = m_PositionAsset;
  // For a virtual broker the caller's destination gives way to the view currency.
  const std::string dest = asset.GetBrokerIsVirtual() ? ViewCurrencyCode(asset.Settings()) : strDest;
  double dPrice = GetAvgPriceOpenPosition(nullptr, dest, ptPositionType);
  TAsset* reference = asset.AssetReference();
  // Future collateral is tested first, so it wins when both tests hold. Without a converter the
  // price computed above stands.
  if (asset.Kind().GetIsFutureCollateral()) {
    if (g_CurrencyConverter) dPrice = g_CurrencyConverter->GetClose(asset.AssetID(), c_nAnySide, GetAvgDate()).dPrice;
  } else if (asset.Kind().GetIsCollateral() && reference) {
    // The rate itself becomes the price: one unit of the base asset, in the view currency whatever
    // destination was asked.
    const TDateTime dtDate = AdjustDateToExchange(reference->AssetID(), GetAvgDate());
    dPrice = TAssetConversions::Rate(reference->BaseAsset(), GetCurrencyViewText(asset.Settings()), reference->Bolsa(),
                                     dtDate, nullptr)
                 .dRate;
  }
  return dPrice;
}

double TAssetAvgPrices::GetAvgPriceOpenPosition(ICurrencyConverterNotifiable* Sender, const std::string& strDest,
                                                TDateTime dtDate, double dPrice) {
  return m_PositionAsset.Conversions().ConvertAvgPrice(Sender, strDest, dtDate, dPrice);
}

TDateTime TAssetAvgPrices::GetAvgDate() const {
  const AccOpenPositionRec* open = m_PositionAsset.ServerPosition().Record();
  return open ? open->dtPositionDate : 0;
}

// One day over 86,400 is a second: from 10 March 14:30 the answer is 9 March 23:59:59.
TDateTime TAssetAvgPrices::GetPreviousDayEnd() { return DateOf(GetServerDateTime()) - 1.0 / 86'400; }

double TAssetAvgPrices::GetAjusteAnterior() const {
  const TAsset* reference = m_PositionAsset.AssetReference();
  return reference ? reference->Quote().AjusteAnterior() : 0;
}

}  // namespace velmar

// An order's brokerage: the server's, or one computed from the brokerage rules of its account by the exchange.
#include "routing/orders/order_brokerage.h"

#include <cmath>
#include <optional>
#include <string>

#include "assets/ticker_info_manager.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

// Rules are kept by these kinds; any other kind looks up the rule of atUnknown.
TAtivoType RuleKind(TAtivoType kind, std::initializer_list<TAtivoType> known) {
  for (TAtivoType each : known) {
    if (each == kind) return kind;
  }
  return TAtivoType::atUnknown;
}

TAtivoType KindOfTickerInfo(const TRoteamentoOrder& Order) {
  TBaseDataLoader* loader = Order.DataLoader();
  if (!loader) return TAtivoType::atUnknown;
  const TNewTickerInfo* info = loader->TickerInfoManager().GetTicker(Order.AssetID());
  return info ? info->atAtivoType : TAtivoType::atUnknown;
}

// Ten-thousandths rounded half to even, or none when the value is not finite or no currency amount can hold it: an
// average price or a quantity that came out of all measure.
std::optional<std::int64_t> RoundedUnits(Extended units) {
  const Extended rounded = std::rint(units);
  if (!(rounded >= -0x1p63L && rounded < 0x1p63L)) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

// The service tax is a percent of the brokerage; both steps round half to even in ten-thousandths. A brokerage that no
// amount can hold is none, so that the positions that add up their orders' brokerage go on with the others.
Currency WithServiceTax(Extended units, double sISSTax) {
  const std::optional<std::int64_t> brokerage = RoundedUnits(units);
  if (!brokerage) return {};
  const auto base = static_cast<Extended>(*brokerage);
  return {RoundedUnits(base + base * sISSTax / 100).value_or(0)};
}

double ConversionRate(const std::string& strSource, const std::string& strDest, std::uint8_t nExchange) {
  TConversionRequest request{.strSource = strSource, .strDest = strDest, .nExchange = nExchange};
  return g_CurrencyConverter->GetConversionRate(request).dRate;
}

}  // namespace

bool TOrderBrokerage::IsServerBrokerage() const { return m_Order.m_Details.m_curBrokerage.nUnits > 0; }

Currency TOrderBrokerage::Brokerage() const {
  if (!IsServerBrokerage()) return CalculateBrokerage(false);
  TExchangeManager* exchanges = g_ExchangeManager.load();
  if (!exchanges || !exchanges->IsCripto(m_Order.AssetID().nBolsa) || !g_CurrencyConverter)
    return m_Order.m_Details.m_curBrokerage;
  const TAsset* asset = FindAsset(m_Order.DataLoader(), m_Order.AssetID());
  if (!asset || !asset->IsCripto()) return m_Order.m_Details.m_curBrokerage;
  const double rate = ConversionRate(asset->CurrencyAsset(), m_Order.Services().CurrencyViewText(), asset->Bolsa());
  // A rate that is not finite, or a product that no amount can hold, counts as no brokerage.
  return {RoundedUnits(static_cast<Extended>(m_Order.m_Details.m_curBrokerage.nUnits) * rate).value_or(0)};
}

Currency TOrderBrokerage::CalculateBrokerage(bool Log) const {
  if (m_Order.TradedQtd() <= 0) return {};
  TExchangeManager* exchanges = g_ExchangeManager.load();
  if (!exchanges) return {};
  const std::uint8_t bolsa = m_Order.AssetID().nBolsa;
  const TAsset* asset = FindAsset(m_Order.DataLoader(), m_Order.AssetID());
  if (exchanges->IsBovespa(bolsa)) {
    return BrokerageBovespaRule(m_Order.Services().BrokerageBovespa(), asset, false, Log);
  }
  if (exchanges->IsCripto(bolsa)) return BrokerageCriptoRule(asset, Log);
  if (exchanges->IsBMF(bolsa)) return BrokerageBMFRule(Log);
  if (exchanges->IsIvrandel(bolsa)) {
    return BrokerageBovespaRule(m_Order.Services().BrokerageIVRANDEL(), asset, true, Log);
  }
  return {};
}

// A percent of the traded value plus a fee per order.
Currency TOrderBrokerage::BrokerageBovespaRule(const TListMap<TAtivoType, TBrokerageDesc>& lstRules,
                                               const TAsset* Asset, bool bIvrandel, bool Log) const {
  const TAtivoType kind = Asset ? Asset->TipoAtivo() : KindOfTickerInfo(m_Order);
  const TBrokerageDesc* rule =
      lstRules.Find(RuleKind(kind, {TAtivoType::atAtivo, TAtivoType::atOpcao, TAtivoType::atFracionario}));
  if (!rule) return {};
  const Currency brokerage =
      WithServiceTax(static_cast<Extended>(m_Order.TotalTradedValue()) * rule->sPercentage / 100 * Currency::c_Scale +
                         static_cast<Extended>(rule->curOrder.nUnits),
                     rule->sISSTax);
  if (!Log) return brokerage;
  if (!bIvrandel) {
    AppendLogRoteamento(
        "TRoteamentoOrder.CalculateBrokerage : Brokerage Bovespa Result{} {} Asset={} TradedQtd={} "
        "TotalTradeValue={}",
        CurrToStr(brokerage), rule->ToString(), m_Order.AssetID().strTicker, m_Order.TradedQtd(),
        FloatToStr(m_Order.TotalTradedValue()));
  } else {
    AppendLogRoteamento(
        "TRoteamentoOrder.CalculateBrokerage : Brokerage IVRANDEL={} Asset={} {} TotalTradeValue={} "
        "TradedQtd{}",
        CurrToStr(brokerage), m_Order.AssetID().strTicker, rule->ToString(), FloatToStr(m_Order.TotalTradedValue()),
        m_Order.TradedQtd());
  }
  return brokerage;
}

// Fee and traded value are in the account's currency, turned into the display currency when a converter exists.
Currency TOrderBrokerage::BrokerageCriptoRule(const TAsset* Asset, bool Log) const {
  TAtivoType kind = KindOfTickerInfo(m_Order);
  if (Asset && Asset->IsCriptoSpot()) {
    kind = TAtivoType::atAtivo;
  } else if (Asset && Asset->IsCriptoFuture()) {
    kind = TAtivoType::atFuturos;
  } else if (Asset && Asset->IsCriptoOption()) {
    kind = TAtivoType::atOpcao;
  }
  const TBrokerageDesc* rule = m_Order.Services().BrokerageCripto().Find(
      RuleKind(kind, {TAtivoType::atAtivo, TAtivoType::atOpcao, TAtivoType::atFuturos}));
  if (!rule) return {};
  Extended fee = rule->curOrder.ToExtended();
  Extended value = m_Order.TotalTradedValue();
  if (g_CurrencyConverter && Asset) {
    const Extended rate =
        ConversionRate(m_Order.Services().AccountCurrencyText(), m_Order.Services().CurrencyViewText(), Asset->Bolsa());
    fee *= rate;
    value *= rate;
  }
  const Currency brokerage = WithServiceTax((value * rule->sPercentage / 100 + fee) * Currency::c_Scale, rule->sISSTax);
  if (Log) {
    AppendLogRoteamento("TRoteamentoOrder.CalculateBrokerage : Brokerage Cripto={} {}", CurrToStr(brokerage),
                        rule->ToString());
  }
  return brokerage;
}

// A fee per contract plus a fee per order, by the prefixes found in the ticker; the last match in the map wins.
Currency TOrderBrokerage::BrokerageBMFRule(bool Log) const {
  Currency brokerage{};
  for (const auto& [prefix, rule] : m_Order.Services().BrokerageBMF()) {
    if (m_Order.AssetID().strTicker.find(prefix) == std::string::npos) continue;
    brokerage =
        WithServiceTax(static_cast<Extended>(m_Order.TradedQtd()) * static_cast<Extended>(rule.curContract.nUnits) +
                           static_cast<Extended>(rule.curOrder.nUnits),
                       rule.sISSTax);
    if (Log) {
      AppendLogRoteamento(
          "TRoteamentoOrder.CalculateBrokerage : Brokerage BM&F={} Asset={} {} TotalTradeValue={} "
          "TradedQtd{}",
          CurrToStr(brokerage), m_Order.AssetID().strTicker, rule.ToString(), FloatToStr(m_Order.TotalTradedValue()),
          m_Order.TradedQtd());
    }
  }
  return brokerage;
}

}  // namespace velmar

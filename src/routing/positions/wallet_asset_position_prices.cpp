// The prices, currencies and values of a wallet asset, and the brokerage of the wallet's orders in it.
#include <cstdlib>

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "model/calendar/working_days.h"
#include "model/market/cripto_coins.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_manager_link.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

using enum TPositionType;

// The client order id of the operation that stands for what earlier days left open.
constexpr const char* c_strCustodyOperation = "Custody";

std::string DisplayCurrency(const TRotConfigManager* settings) {
  return TRotConfigManager::CurrencyViewString2(settings);
}

}  // namespace

double TRoteamentoWalletAsset::Rate(const std::string& strOrigin, const std::string& strDest, std::uint8_t nExchange,
                                    TDateTime dtDate, TCurrencyConvertResult* ccrRes) {
  TCurrencyConverter* converter = g_CurrencyConverter;
  if (!converter || strOrigin.empty() || strDest.empty() || strOrigin == strDest) {
    if (ccrRes) *ccrRes = TCurrencyConvertResult::ccrOK;
    return 1;
  }
  const TConversionRate rate = converter->GetConversionRate(
      {.strSource = strOrigin, .strDest = strDest, .nExchange = nExchange, .dtDate = dtDate, .Listener = this});
  if (ccrRes) *ccrRes = rate.ccrOrigin;
  return rate.dRate;
}

TAsset* TRoteamentoWalletAsset::ValuationAsset(const TAssetIdentifier* pAssetIDRef) {
  if (!pAssetIDRef || !pAssetIDRef->IsCripto()) return GetAssetRef();
  TBaseDataLoader* loader = DataLoaderOf(Roteamento());
  return loader ? loader->GetAsset(*pAssetIDRef, {.strFromClass = "TRoteamentoWalletAsset.ValuationAsset"}) : nullptr;
}

std::string TRoteamentoWalletAsset::GetCurrencyCode() {
  if (const TRotConfigManager* settings = Settings()) {
    return Kind().GetIsCripto() ? TRotConfigManager::CurrencyViewString2(settings)
                                : TRotConfigManager::CurrencyViewString(settings, false);
  }
  if (Kind().GetIsCripto()) return WalletAccountCurrencyText(Roteamento());
  return m_Asset ? CurrencySymbol(m_Asset->GetPriceCurrency()) : std::string();
}

std::string TRoteamentoWalletAsset::GetCurrencyOrigin() {
  if (m_AssetReference && m_AssetReference->IsCriptoSpot()) return CurrencyToStr(WalletAccountCurrency(Roteamento()));
  if (m_AssetReference && m_AssetReference->IsCripto() && m_AssetReference->IsCriptoFuture() &&
      m_AssetReference->IsCriptoOption()) {
    return CurrencyToStr(m_AssetReference->GetPriceCurrency());
  }
  if (m_Asset) return CurrencyToStr(m_Asset->GetPriceCurrency());
  return CurrencyToStr(0);
}

double TRoteamentoWalletAsset::GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin) {
  double dPrice = TRoteamentoBasicAsset::GetClose(AssetAux, bConvert, strConversionCoin);
  if (!AssetAux) return dPrice;
  // A pair quoted in the position's own coin is priced in its base coin.
  const bool bInverse = AssetAux->IsCriptoSpot() && AssetAux->BaseAsset() != AssetAux->CurrencyAsset() && m_Asset &&
                        AssetAux->CurrencyAsset() == m_Asset->BaseAsset();
  const std::string origin = bInverse ? AssetAux->BaseAsset() : AssetAux->CurrencyAsset();
  if (AssetAux->IsCriptoSpot() || Kind().GetIsCollateral())
    dPrice *= Rate(origin, DisplayCurrency(Settings()), AssetAux->Bolsa(), 0);
  return dPrice;
}

double TRoteamentoWalletAsset::BuyOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin) {
  double dPrice = TRoteamentoBasicAsset::BuyOfferPrice(Asset, bConvert, strConversionCoin);
  if (Asset && (Asset->IsCriptoSpot() || Kind().GetIsCollateral()))
    dPrice *= Rate(Asset->CurrencyAsset(), DisplayCurrency(Settings()), Asset->Bolsa(), 0);
  return dPrice;
}

double TRoteamentoWalletAsset::SellOfferPrice(TAsset* Asset, bool bConvert, const std::string& strConversionCoin) {
  double dPrice = TRoteamentoBasicAsset::SellOfferPrice(Asset, bConvert, strConversionCoin);
  if (Asset && (Asset->IsCriptoSpot() || Kind().GetIsCollateral()))
    dPrice *= Rate(Asset->CurrencyAsset(), DisplayCurrency(Settings()), Asset->Bolsa(), 0);
  return dPrice;
}

double TRoteamentoWalletAsset::GetOppositePrice(const TAssetIdentifier* pAssetIDRef, bool bUseBuyOffer,
                                                TPositionType ptPositionType, bool bConvert,
                                                const std::string& strConversionCoin) {
  TAsset* asset = ValuationAsset(pAssetIDRef);
  if (!asset) return 0;
  const bool bBid = bUseBuyOffer || GetSideOpenPosition(ptPositionType) == TOrderSide::bosBuy;
  const double dPrice =
      bBid ? BuyOfferPrice(asset, bConvert, strConversionCoin) : SellOfferPrice(asset, bConvert, strConversionCoin);
  return dPrice != 0 ? dPrice : GetClose(asset, bConvert, strConversionCoin);
}

double TRoteamentoWalletAsset::GetLastClose() {
  if (!m_AssetReference) return 0;
  if (Kind().GetIsCollateral())
    return Rate(m_AssetReference->CurrencyAsset(), DisplayCurrency(Settings()), m_AssetReference->Bolsa(), 0);
  return m_AssetReference->Quote().LastClose();
}

double TRoteamentoWalletAsset::GetCurrentClose() {
  if (IsAccountCurrencyCoin()) return 1.0;
  return TRoteamentoBasicAsset::GetClose();
}

// Values: multiplier times quantity times price times quantity increment. The coin that holds the wallet's balances
// counts one per unit.

bool TRoteamentoWalletAsset::GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                    std::int64_t nCustomQtd, const std::string& /*strConversionCoin*/) {
  dResult = dResultRS = 0;
  if (!m_AssetReference) return false;
  const TPositionType type = ResolvePositionType(ptPositionType);
  const std::int64_t nQtd = nCustomQtd == c_nWholePosition ? GetQtdOpenPosition(type) : nCustomQtd;
  double dPrice = m_AssetReference->Quote().GetClose() != 0 && type != ptCustody ? TRoteamentoBasicAsset::GetClose()
                                                                                 : GetLastClose();
  if (m_bIsDI1) dPrice = CalcDI1PU(m_AssetReference->Bolsa(), false, dPrice, m_AssetReference->Maturity());
  const bool bCoin = IsAccountCurrencyCoin();
  const TAsset* scale = bCoin ? m_Asset : m_AssetReference;
  double dValue = scale->ContractMultiplier() * static_cast<double>(nQtd) * scale->QtdRotIncrement();
  if (!bCoin) dValue *= dPrice;
  dResult = dValue;
  dResultRS = Conversions().GetRateToVisual(this, DisplayCurrency(Settings()), dValue, 0);
  return true;
}

bool TRoteamentoWalletAsset::StartValue(double& dResult, double& dResultRS, std::int64_t nQtd, double dPrice) {
  if (m_bIsDI1) dPrice = CalcDI1PU(m_AssetReference->Bolsa(), false, dPrice, m_AssetReference->Maturity());
  double dValue =
      m_AssetReference->ContractMultiplier() * static_cast<double>(nQtd) * m_AssetReference->QtdRotIncrement();
  if (!IsAccountCurrencyCoin()) dValue *= dPrice;
  dResult = dValue;
  dResultRS = Conversions().GetRateToVisual(this, DisplayCurrency(Settings()), dValue, 0);
  return true;
}

bool TRoteamentoWalletAsset::GetStartValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType,
                                                   std::int64_t nCustomQtd) {
  dResult = dResultRS = 0;
  if (!m_AssetReference || !HasOpenPosition(ptPositionType)) return false;
  const std::int64_t nQtd = nCustomQtd == c_nWholePosition ? GetQtdOpenPosition(ptPositionType) : nCustomQtd;
  return StartValue(dResult, dResultRS, nQtd, GetAvgPriceOpenPosition(nullptr, {}, ptPositionType));
}

bool TRoteamentoWalletAsset::GetActualValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                          TPositionType ptPositionType, bool /*bAllowOpposite*/) {
  dResult = dResultRS = 0;
  if (!m_AssetReference) return false;
  double dPrice = TRoteamentoBasicAsset::GetClose();
  if (dPrice == 0 || ResolvePositionType(ptPositionType) == ptCustody) dPrice = GetLastClose();
  return StartValue(dResult, dResultRS, nCustomQtd, dPrice);
}

bool TRoteamentoWalletAsset::GetStartValuePositionCustom(double& dResult, double& dResultRS, std::int64_t nCustomQtd,
                                                         TPositionType ptPositionType) {
  dResult = dResultRS = 0;
  if (!m_AssetReference || !HasOpenPosition(ptPositionType)) return false;
  return StartValue(dResult, dResultRS, nCustomQtd, GetAvgPriceOpenPosition(nullptr, {}, ptPositionType));
}

// Brokerage.

const TOrderList* TRoteamentoWalletAsset::DayOrders() const {
  const TWalletPosition* wallet = Wallet();
  TRoteamentoManager* manager = Roteamento();
  if (!wallet || !manager) return nullptr;
  TCorretora* broker = manager->Brokers().FindBroker(wallet->BrokerID());
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(wallet->Account(), false, "TRoteamentoWalletAsset") : nullptr;
  if (!account) return nullptr;
  return IsReplayExchange(m_AssetID.nBolsa) ? &account->OrdersReplay() : &account->OrdersToday();
}

// An order of this wallet in this asset; a crypto order counts by the coin whose balance it moves.
bool TRoteamentoWalletAsset::OrderMatches(const TRoteamentoOrder& Order, TAsset*& LastBalanceAsset,
                                          TAssetIdentifier& LastBalanceID) const {
  const TWalletPosition* wallet = Wallet();
  if (!wallet || Order.WalletID() != wallet->WalletID()) return false;
  const TAssetIdentifier& orderID = Order.AssetID();
  if (!orderID.IsCripto()) {
    return orderID.nBolsa == m_AssetID.nBolsa && orderID.strTicker == m_AssetID.strTicker &&
           orderID.ftFeed == m_AssetID.ftFeed;
  }
  TRoteamentoManager* manager = Roteamento();
  TCorretora* broker = manager ? manager->Brokers().FindBroker(wallet->BrokerID()) : nullptr;
  TAssetIdentifier balanceID;
  GetAssetIDSaldo(DataLoaderOf(manager), Settings(), orderID,
                  broker && broker->Accounts().GetIsNewTest(wallet->Account()), balanceID);
  if (!LastBalanceAsset || !(LastBalanceID == balanceID)) {
    TBaseDataLoader* loader = DataLoaderOf(manager);
    LastBalanceAsset =
        loader ? loader->GetAsset(balanceID, {.strFromClass = "TRoteamentoWalletAsset.CalculateTodayBrokerage"})
               : nullptr;
    LastBalanceID = balanceID;
  }
  if (!LastBalanceAsset || !m_Asset || !LastBalanceAsset->IsCriptoSpot() || !m_Asset->IsCriptoSpot()) return false;
  return GetCriptoBaseSymbol(LastBalanceAsset->Ticker()) == GetCriptoBaseSymbol(m_Asset->Ticker()) &&
         LastBalanceAsset->Bolsa() == m_Asset->Bolsa();
}

void TRoteamentoWalletAsset::CalculateOpenBrokerage() {
  m_Trades.SetOpenBrokerage(0);
  for (const auto& operation : m_Trades.OpenOperations())
    m_Trades.SetOpenBrokerage(m_Trades.OpenBrokerage() + operation->curBrokerage.ToDouble());
}

void TRoteamentoWalletAsset::CalculateTodayBrokerage() {
  m_Trades.SetTodayBrokerage(0);
  const auto* orders = DayOrders();
  if (!orders) return;
  TAsset* balanceAsset = nullptr;
  TAssetIdentifier balanceID;
  for (const auto& order : *orders) {
    if (OrderMatches(*order, balanceAsset, balanceID))
      m_Trades.SetTodayBrokerage(m_Trades.TodayBrokerage() + order->Brokerages().Brokerage().ToDouble());
  }
}

void TRoteamentoWalletAsset::RefreshOpenBrokerage() {
  const TWalletPosition* wallet = Wallet();
  TRoteamentoManager* manager = Roteamento();
  if (!wallet || !manager) return;
  TCorretora* broker = manager->Brokers().FindBroker(wallet->BrokerID());
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(wallet->Account(), false, "TRoteamentoWalletAsset") : nullptr;
  if (!account) return;
  for (const auto& operation : m_Trades.OpenOperations()) {
    if (const TRoteamentoOrder* order = account->OrderQueries().GetOrder(operation->strClOrdID, -1, -1))
      operation->curBrokerage = order->Brokerages().Brokerage();
  }
}

void TRoteamentoWalletAsset::RecalcOpenBrokerage() {
  m_Trades.ClearOpenOperations();
  std::string strCustody;
  const std::int64_t nBought = m_DayTotals.BuyQtdTotal() - m_DayTotals.BuyQtdIntraday();
  const std::int64_t nSold = m_DayTotals.SellQtdTotal() - m_DayTotals.SellQtdIntraday();
  if (ResolvePositionType(ptUndefined) == ptConsolidated && (nBought > 0 || nSold > 0)) {
    auto operation = std::make_unique<OperationOrderRec>();
    operation->strClOrdID = c_strCustodyOperation;
    const TRoteamentoManager* manager = Roteamento();
    operation->dtDate = manager ? DateOf(manager->Clock().ServerClock()) : 0;
    operation->Side = nBought > 0 ? TOrderSide::bosBuy : TOrderSide::bosSell;
    operation->nQtd = nBought > 0 ? nBought : nSold;
    operation->dPrice = GetLastClose();
    if (std::abs(m_Custody.Qtd()) != operation->nQtd) {
      strCustody = " QtdCustodia=" + std::to_string(m_Custody.Qtd()) + " QtdSaldo=" + std::to_string(operation->nQtd);
    }
    // Only in the list: no order of that id will ever report.
    m_Trades.OpenOperations().push_back(std::move(operation));
  }
  if (const auto* orders = DayOrders()) {
    TAsset* balanceAsset = nullptr;
    TAssetIdentifier balanceID;
    for (const auto& order : *orders) {
      if (order->TradedQtd() != 0 && OrderMatches(*order, balanceAsset, balanceID))
        m_Trades.UpdateOrderBrokerage(*order, order->TradedQtd(), 0);
    }
    CalculateOpenBrokerage();
    CalculateTodayBrokerage();
  }
  if (m_Trades.OpenBrokerage() != 0 && !strCustody.empty()) {
    AppendLogRotOptional(
        "TRoteamentoWalletAsset.RecalcOpenBrokerage : AssetID={} OrdersOnOpenOperations={} "
        "OpenBrokerage={}{}",
        m_AssetID.ToString(), m_Trades.OpenOperations().size(), FloatToStr(m_Trades.OpenBrokerage()), strCustody);
  }
}

void TRoteamentoWalletAsset::RefreshCurrencyView() {
  InvalidatePosition();
  const TRotConfigManager* settings = Settings();
  if (settings && settings->Results().UseBrokerageValues()) RecalcOpenBrokerage();
  NotifyWalletFinancialResult(Roteamento(), Wallet(), this, TFinancialResultChangeType::frcBoth);
}

}  // namespace velmar

// The live position of one asset of a published strategy: what the service streams of it, the asset and quote it
// listens to, and the strategy's result of the day in it.
#include "routing/positions/wallet_strategy_asset.h"

#include <algorithm>
#include <cstdlib>

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/currency.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/position_services.h"
#include "routing/positions/wallet_services.h"
#include "routing/positions/wallet_strategy.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// Keeps one asset's position as the last packet gave it and values its day on demand. A packet
// that names another asset moves the info and quote subscriptions to it; quote events, filtered by
// the opposite-values setting, then tell the wallet manager's services that the result changed,
// without sending figures. GetDailyResult works those out afresh from the stored quantities and
// the current quote. The position registers its own address with the asset, the quote and possibly
// the currency converter, so it must leave all of them before it goes.
TAsset* LoaderAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID, bool bSubscribe,
                    std::string_view strFromClass) {
  return loader ? loader->GetAsset(AssetID, {.bCreateAsset = bSubscribe, .strFromClass = strFromClass}) : nullptr;
}

bool UseOppositeValues(const TRotConfigManager* Settings) {
  // Missing settings count as the option being off.
  return Settings && Settings->Results().UseOppositeValues();
}

bool UseResultPtsAvg(const TRotConfigManager* Settings) { return Settings && Settings->Results().UseResultPtsAvg(); }

// The session of the server's day has begun. Crypto assets have no exemption.
bool IsMarketOpen(TAsset& Asset) {
  const TDateTime now = GetServerDateTime();
  TCustomAfterDateManager& sessions = Asset.AfterDateManager();
  TMarketSession session;
  sessions.GetSession(Asset.Bolsa(), session, Asset.Ticker(), DateOf(now));
  // The opening time is read only once a session is confirmed; the exact moment of opening already
  // counts as begun.
  return sessions.HasSession(session, now) && CompareDateTimeMS(now, session.GetOpenTime()) >= 0;
}

// The date part of the routing server's clock, or of the replay clock for a replay asset.
TDateTime RoutingToday(const IPositionServices& Services, const TAsset& Asset) {
  return DateOf(Services.ServerClock(Asset.Replay()));
}

// A zero divisor gives 0, which keeps infinities and NaN out of the strategy's totals, where a
// single one would spoil the sum.
double Quotient(double dividend, double divisor) { return divisor == 0 ? 0 : dividend / divisor; }

}  // namespace

TWalletStrategyAsset::TWalletStrategyAsset(TWalletStrategy& Parent, const RealTimePacket& Position) : m_Strat(Parent) {
  // The first packet takes the same path as later ones, so the subscriptions are made here too.
  UpdateStrategyRealTime(Position);
}

TBaseDataLoader* TWalletStrategyAsset::DataLoader() const { return m_Strat.Services().DataLoaderSlot().load(); }

TRotConfigManager* TWalletStrategyAsset::Settings() const { return m_Strat.Settings(); }

TWalletStrategyAsset::~TWalletStrategyAsset() {
  LeaveAsset();
  // A rate asked for registered this position with the converter, which must not call it once it is gone.
  if (g_CurrencyConverter) g_CurrencyConverter->RemoveNotifiable(this);
}

void TWalletStrategyAsset::LeaveAsset() {
  // The loader may have given no asset, and then there is nothing to leave.
  if (!m_Asset) return;
  // Undoes the two subscriptions made in UpdateStrategyRealTime; one left behind would call a
  // position that has moved on or been destroyed.
  m_Asset->RemoveInfoSubscriber(this);
  m_Asset->Quote().RemoveCotationSubscriber(this);
  m_Asset = nullptr;
}

bool TWalletStrategyAsset::UpdateStrategyRealTime(const RealTimePacket& Position) {
  // A packet for the asset already held skips this block, so the position does not subscribe again
  // with every packet.
  if (Position.AssetID != m_AssetID) {
    // The old asset must be left before the next line overwrites the pointer to it.
    if (m_AssetID != TAssetIdentifier::Clear()) LeaveAsset();
    m_Asset = LoaderAsset(DataLoader(), Position.AssetID, true, "TWalletStrategyAsset.UpdateStrategyRealTime");
    if (m_Asset) {
      m_Asset->AddInfoSubscriber(this);
      m_Asset->Quote().AddCotationSubscriber(this, {.strName = "TWalletStrategyAsset"});
    }
  }
  // The open average price alone does not count as a change.
  const bool changed = m_bosOpenSide != Position.bosOpenSide || m_nOpenQtd != Position.nOpenQtd ||
                       m_nDailyBuyQtd != Position.nDailyBuyQtd || m_nDailySellQtd != Position.nDailySellQtd ||
                       m_dDailyBuyAvgPrice != Position.dDailyBuyAvgPrice ||
                       m_dDailySellAvgPrice != Position.dDailySellAvgPrice;
  // Stored only now, because the subscription step and the comparison above need the old values.
  m_AssetID = Position.AssetID;
  m_bosOpenSide = Position.bosOpenSide;
  m_nOpenQtd = Position.nOpenQtd;
  m_dOpenAvgPrice = Position.dOpenAvgPrice;
  m_nDailyBuyQtd = Position.nDailyBuyQtd;
  m_dDailyBuyAvgPrice = Position.dDailyBuyAvgPrice;
  m_nDailySellQtd = Position.nDailySellQtd;
  m_dDailySellAvgPrice = Position.dDailySellAvgPrice;
  return changed;
}

std::int64_t TWalletStrategyAsset::GetQtdOpenPosition() const {
  // The side alone decides the sign: a sell of 5 gives -5 whether the packet carried 5 or -5.
  const std::int64_t quantity = std::abs(m_nOpenQtd);
  return m_bosOpenSide == TOrderSide::bosSell ? -quantity : quantity;
}

// With opposite values a day that bought more is valued at the best bid, one that sold more at the best ask; either
// falls back to the last price, the settlement and the previous close.
double TWalletStrategyAsset::ClosePrice(const TAsset& Asset) const {
  TAssetQuote& quote = Asset.Quote();
  double dClose = 0;
  if (UseOppositeValues(Settings()))
    dClose = m_nDailySellQtd < m_nDailyBuyQtd ? quote.BuyOfferPrice() : quote.SellOfferPrice();
  // A price of 0 means there is none, so the search goes on: no offer, no last price and a
  // settlement of 25.4 give 25.4. The final fallback may itself be 0, which GetDailyResult has to
  // handle.
  if (dClose != 0) return dClose;
  if (const double dLast = quote.GetClose(); dLast != 0) return dLast;
  if (quote.Ajuste() > 0) return quote.Ajuste();
  return quote.LastClose();
}

bool TWalletStrategyAsset::GetDailyResult(double& dResult, double& dResultRS, double& dResultPt) {
  // Cleared first, so a false answer leaves zeros and not the caller's old figures.
  dResult = 0;
  dResultRS = 0;
  dResultPt = 0;
  const double B = static_cast<double>(m_nDailyBuyQtd);
  const double S = static_cast<double>(m_nDailySellQtd);
  // Only looks the asset up, without asking for its creation as the packet path does.
  TAsset* asset = LoaderAsset(DataLoader(), m_AssetID, false, "TWalletStrategyAsset.GetDailyResult");
  // Only the day's trades are valued; an open position carried over without trades today gives no
  // result.
  if (!asset || (m_nDailyBuyQtd <= 0 && m_nDailySellQtd <= 0)) return false;
  if (!IsMarketOpen(*asset)) return false;

  double C = ClosePrice(*asset);
  // The close price only values the unmatched quantity. With 100 bought and 100 sold its weight is
  // 0, so the result stands without a price.
  if (C == 0 && m_nDailyBuyQtd != m_nDailySellQtd) return false;
  // From the day after its validity an option's unmatched quantity is valued at 0, whatever the
  // quote still shows; on the validity day itself the quote counts.
  if (asset->TipoAtivo() == TAtivoType::atOpcao && RoutingToday(m_Strat.Services(), *asset) > DateOf(asset->Validity()))
    C = 0;

  const double CM = asset->ContractMultiplier();
  const double RI = asset->QtdRotIncrement();
  const double PB = m_dDailyBuyAvgPrice;
  const double PS = m_dDailySellAvgPrice;
  double dBuyValue = 0;
  double dSellValue = 0;
  // The smaller side is filled up to the larger one at the close price, as if the rest were closed
  // now. With CM and RI at 1, 2 bought at 10, 5 sold at 11 and a close of 10.5 give 51.5 against
  // 55, a result of 3.5.
  if (S > B) {
    dBuyValue = CM * (B * PB + (S - B) * C) * RI;
    dSellValue = CM * S * PS * RI;
  } else {
    // Covers equal sides too. 10 bought at 20, 4 sold at 21 and a close of 22 give 200 against
    // 216, a result of 16.
    dBuyValue = CM * B * PB * RI;
    dSellValue = CM * (S * PS + (B - S) * C) * RI;
  }
  dResult = dSellValue - dBuyValue;

  const double dTraded = RI * std::max(B, S);
  if (IsPointsResultAssetID(DataLoader(), Settings(), m_AssetID)) {
    // A result of 300 with a multiplier of 10 is 30 points, or 6 when averaged over 5 traded.
    dResultPt = UseResultPtsAvg(Settings()) ? Quotient(Quotient(dResult, dTraded), CM) : Quotient(dResult, CM);
  } else if (IsPipsResultAsset(Settings(), asset)) {
    dResultPt = Quotient(Quotient(dResult, asset->PipValue()), dTraded);
  } else if (S > B) {
    // The base is the side that traded more: 3.5 on sales of 55 is about 6.36 percent, and 16 on
    // purchases of 200 is 8 in the branch below.
    dResultPt = Quotient(dResult, dSellValue) * 100;
  } else {
    dResultPt = Quotient(dResult, dBuyValue) * 100;
  }

  // Stays unconverted when no display currency is set, when it equals the asset's, or when there
  // is no converter.
  dResultRS = dResult;
  const std::string strView = TRotConfigManager::CurrencyViewString2(Settings());
  const std::string strAssetCurrency = CurrencyToStr(asset->GetPriceCurrency());
  if (!strView.empty() && strView != strAssetCurrency && g_CurrencyConverter) {
    // A result of 16 at a rate of 5 becomes 80. Passing this position as listener is what the
    // destructor later undoes.
    dResultRS = dResult * g_CurrencyConverter
                              ->GetConversionRate({.strSource = strAssetCurrency,
                                                   .strDest = strView,
                                                   .nExchange = m_AssetID.nBolsa,
                                                   .dtDate = 0,
                                                   .bosSide = TConversionRequest::c_nAnySide,
                                                   .Listener = this})
                              .dRate;
  }
  return true;
}

void TWalletStrategyAsset::QuoteChange(bool bFromBook) {
  // A flat position drops the event. Otherwise the setting picks the source: with opposite values
  // the price comes from the best offers, so only book events count; without them, only trade and
  // info events do.
  if (GetQtdOpenPosition() != 0 && UseOppositeValues(Settings()) == bFromBook) NotifyFinancialResult();
}

void TWalletStrategyAsset::AssetInfoChange(TCustomAsset& /*Sender*/) { QuoteChange(false); }

void TWalletStrategyAsset::AssetTinyBookChange(TAssetQuote& /*Sender*/) { QuoteChange(true); }

void TWalletStrategyAsset::AssetCotationChange(TAssetQuote& /*Sender*/) { QuoteChange(false); }

// Theoretical prices play no part in ClosePrice, so there is nothing to announce.
void TWalletStrategyAsset::AssetTheoreticalChange(TAssetQuote& /*Sender*/) {}

void TWalletStrategyAsset::AssetCurrencyConverterChange(TAsset& /*Sender*/, TDateTime /*dtDate*/,
                                                        const std::vector<TSourceConvType>& /*lstSources*/) {
  RefreshCurrencyView();
}

// Skips the open-quantity test of QuoteChange, since the converted result of a day already closed
// out also moves with the currency.
void TWalletStrategyAsset::RefreshCurrencyView() { NotifyFinancialResult(); }

void TWalletStrategyAsset::NotifyFinancialResult() {
  m_Strat.WalletServices().UpdateStrategyFinancialResult(&m_Strat, this, TFinancialResultChangeType::frcBoth);
}

// A new trading day: the open position stays until the next packet.
void TWalletStrategyAsset::DateChanged() {
  // With both quantities at 0, GetDailyResult answers false until a packet brings trades of the
  // new day.
  m_nDailyBuyQtd = 0;
  m_dDailyBuyAvgPrice = 0;
  m_nDailySellQtd = 0;
  m_dDailySellAvgPrice = 0;
  // Sent after the reset, so a listener that asks at once no longer gets yesterday's figures.
  NotifyFinancialResult();
}

}  // namespace velmar

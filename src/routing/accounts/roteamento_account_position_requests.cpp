// The zero and reverse requests of an account: the order that closes or turns the position of an asset is recorded
// in the account, and handed to its position as the zero order in flight, before the broker sends it.
#include <cstdlib>

#include "core/translator.h"
#include "model/routing/risk_rules.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/routing_texts.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// Zero and reverse orders are both built with this stop type and with loss, stop and gain prices
// of 0.
constexpr TStopType c_NoStopType{200};

// The side that closes an open side.
TOrderSide ClosingSide(TOrderSide OpenSide) {
  // Any side other than buy, not just sell, is answered with buy.
  return OpenSide == TOrderSide::bosBuy ? TOrderSide::bosSell : TOrderSide::bosBuy;
}

}  // namespace

// An empty or unknown sub-account id falls back to the account's own position. The result can be
// null, so callers test it before use.
TRoteamentoAccountPosition* TRoteamentoAccount::DescribedPosition(const TAccountDescription& AccDesc) const {
  if (!AccDesc.strSubAccountID.empty()) {
    if (const TRoteamentoSubAccount* sub = GetSubAccountByID(AccDesc.strSubAccountID)) return sub->Position();
  }
  return m_Position.get();
}

std::string TRoteamentoAccount::NoPositionText() const {
  return m_bIsCripto ? Translate("RoteamentoAccountU", "OrrinNoPosition") : RotText("ErrorNoPosition");
}

// The broker accepts market orders on the asset's exchange.
bool TRoteamentoAccount::CanUseMarketOrder(const TAssetIdentifier& AssetID) const {
  // Without a broker the answer is false, and the zero and reverse requests then send a limit
  // order at the price from GetMarketOrderPrice.
  return m_Corretora && m_Corretora->HasMarketOrder(AssetID.nBolsa);
}

// The account must own the order before the position is given its pointer, so filing comes first.
// The origin is set before that, while the order's checksum is not yet part of the account's total
// and needs no correction.
TRoteamentoOrder* TRoteamentoAccount::FilePositionOrder(TRoteamentoAccountPosition& Position,
                                                        std::unique_ptr<TRoteamentoOrder> Order, TOrderOrigin Origin) {
  Order->SetLastUserOrigin(Origin);
  TRoteamentoOrder* order = FileNewOrder(std::move(Order));
  Position.AddZeroPositionOrder(order);
  return order;
}

// Sends at most the open quantity to the closing side. The order is filed only after the
// sub-account, the position and the position's own check have all agreed; otherwise the result is
// null.
TRoteamentoOrder* TRoteamentoAccount::AddZeroPositionMessage(const TAccountDescription& AccDesc,
                                                             const TAssetIdentifier& AssetID,
                                                             TPositionType PositionType, TDateTime dtValidityDate,
                                                             TOrderValidity Validade, std::int64_t nQtd,
                                                             TOrderOrigin Origin, TBrokerStrategyType TradeStrategy,
                                                             std::string& strMessage, std::int32_t nHedgeID,
                                                             std::int64_t nVelmarID, std::int64_t nMessageID) {
  TRoteamentoAccountPosition* position = DescribedPosition(AccDesc);
  // The verdict is kept instead of returning at once, because a missing position is reported first
  // and its text replaces whatever this check wrote.
  bool bVerdict = CheckOfficeSubAccount(AccDesc.strSubAccountID, strMessage);
  // Wallet positions live with the wallet manager, which this library lacks: a wallet has no position here.
  TRoteamentoAccountAsset* asset =
      AccDesc.nWalletID == 0 && position ? position->GetPositionAsset(AssetID, nHedgeID) : nullptr;
  if (!asset) {
    strMessage = NoPositionText();
    return nullptr;
  }
  // If the sub-account check failed, CanZeroPosition is not asked, so the first reason stays in
  // strMessage.
  bVerdict = bVerdict && position->CanZeroPosition(AssetID, nHedgeID, strMessage, PositionType);
  if (!bVerdict) return nullptr;
  const TOrderSide side = ClosingSide(asset->GetSideOpenPosition(PositionType));
  // The open quantity can be negative, so its absolute value is what the order quantity is
  // measured against.
  const std::int64_t nOpen = std::abs(asset->GetQtdOpenPosition(PositionType));
  // A quantity of -1 means the whole position, and a larger one is cut down to it. With 5 open, a
  // request for 3 sends 3, while 8 or -1 sends 5.
  const std::int64_t nOrderQtd = nQtd != -1 && nQtd <= nOpen ? nQtd : nOpen;
  const double dPrice = GetMarketOrderPrice(AssetID, static_cast<std::uint8_t>(side));
  const TOrderType type = CanUseMarketOrder(AssetID) ? TOrderType::botMarket : TOrderType::botLimit;
  auto order = std::make_unique<TRoteamentoOrder>(this, nMessageID, nVelmarID, AccDesc.strSubAccountID, AssetID, dPrice,
                                                  nOrderQtd, 0, type, side, Validade, dtValidityDate, 0, 0, 0, 0,
                                                  c_NoStopType, TradeStrategy, false, AccDesc.nWalletID, nHedgeID);
  return FilePositionOrder(*position, std::move(order), Origin);
}

// Works like AddZeroPositionMessage, but on hedge id 0 only, with a quantity that may go past the
// open one and with an extra risk check before the order is built.
TRoteamentoOrder* TRoteamentoAccount::AddReversePositionMessage(const TAccountDescription& AccDesc,
                                                                const TAssetIdentifier& AssetID,
                                                                TPositionType PositionType, std::int64_t nQtd,
                                                                TBrokerStrategyType TradeStrategy, TOrderOrigin Origin,
                                                                std::string& strMessage, std::int64_t nVelmarID,
                                                                std::int64_t nMessageID) {
  TRoteamentoAccountPosition* position = DescribedPosition(AccDesc);
  TRoteamentoAccountAsset* asset =
      AccDesc.nWalletID == 0 && position ? position->GetPositionAsset(AssetID, 0) : nullptr;
  if (!asset) {
    strMessage = NoPositionText();
    return nullptr;
  }
  // The position has already been found here, so these checks can return directly without hiding
  // the no-position text.
  if (!CheckOfficeSubAccount(AccDesc.strSubAccountID, strMessage) ||
      !position->CanZeroPosition(AssetID, 0, strMessage, PositionType)) {
    return nullptr;
  }
  const TOrderSide openSide = asset->GetSideOpenPosition(PositionType);
  const std::int64_t nOpen = asset->GetQtdOpenPosition(PositionType);
  const TOrderSide side = ClosingSide(openSide);
  // Twice the open quantity closes the position and opens the same size on the other side: with -5
  // open, 10 are bought, 5 to close and 5 to hold. A quantity given by the caller is used as it
  // is, without the cap of a zero request.
  const std::int64_t nOrderQtd = nQtd == -1 ? 2 * std::abs(nOpen) : nQtd;
  // The risk rules count the reversal with one operation fewer allowed. A wallet position would be asked first, but
  // wallets have no positions here; the account's own position then applies the rules of the selected one.
  TControlRisk rules = position->ControlRisk();
  // The limit is lowered in a local copy, so the rules held by the position do not change.
  --rules.nOperationLimit;
  std::string riskMessage;
  TRoteamentoAccountPosition* own = m_Position.get();
  // The account's own position is asked even when the order is for a sub-account, but with the
  // rules of the position being reversed. Its detailed reason goes to riskMessage and is not
  // passed on; the caller gets the general text below.
  if (own && !own->CanSendOrderControlRisk(AssetID, static_cast<std::uint8_t>(openSide), 0, 0, PositionType, rules,
                                           riskMessage)) {
    strMessage = Translate("RoteamentoAccountU", "ReverseControlRisk");
    return nullptr;
  }
  const double dPrice = GetMarketOrderPrice(AssetID, static_cast<std::uint8_t>(side));
  const TOrderType type = CanUseMarketOrder(AssetID) ? TOrderType::botMarket : TOrderType::botLimit;
  // The caller chooses no validity for a reversal, so one is looked up for the exchange and the
  // broker named in the account description.
  const auto validity = static_cast<TOrderValidity>(GetSupportedValidity(AssetID.nBolsa, AccDesc.nCorretoraID, 200));
  auto order = std::make_unique<TRoteamentoOrder>(this, nMessageID, nVelmarID, AccDesc.strSubAccountID, AssetID, dPrice,
                                                  nOrderQtd, 0, type, side, validity, 0, 0, 0, 0, 0, c_NoStopType,
                                                  TradeStrategy, false, AccDesc.nWalletID, 0);
  // The order goes to the position that was selected at the start, not to the account's own one
  // that the risk rules were asked on.
  return FilePositionOrder(*position, std::move(order), Origin);
}

}  // namespace velmar

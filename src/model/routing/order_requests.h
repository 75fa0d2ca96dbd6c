// What the host and the services ask of the routing manager, which turns it into Krovan requests. Plain values,
// passed by reference under the engine lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "model/routing/request_sender.h"
#include "model/routing/strategy_definition.h"
#include "platform/date_time.h"

namespace velmar {

struct SendOrderRec {
  TAccountDescription AccDesc;
  std::int32_t nHedgeID = 0;
  TAssetIdentifier AssetID;
  std::string strOperatorID;
  std::string strPassword;
  double dPrice = 0;
  double dStopPrice = 0;
  std::int64_t nQtd = 0;
  std::int64_t nMaxFloor = 0;  // visible quantity of an iceberg order; 0 shows it all
  TOrderType TipoOrdem{};
  TOrderSide Side{};
  std::uint8_t sotPrice = 0;  // kind of price, 200 when not given
  TOrderValidity bifValidade{};
  TDateTime dtValidityDate = 0;
  TOrderOrigin ostOrderSource{};
  TBrokerStrategyType Strategy{};
  const IRequestSender* Sender = nullptr;
  std::optional<StrategyDefinitionRec> ClientDefinition;  // OCO strategy to attach
  bool bIsFinancial = false;                              // nQtd is an amount of money
  TDateTime dtSchedule = 0;                               // when to send; 0 is at once
  std::string strDeskID;
  std::string strMEMO;
  std::int64_t nCallID = 0;
  std::string strQuoteID;
  std::string strRoute;
};

struct ChangeOrderRec {
  // A quantity or apparent quantity that keeps the order's own.
  static constexpr std::int64_t c_nKeep = -1;

  TAccountDescription AccDesc;
  std::string strOperatorID;
  std::string strPassword;
  std::string strClOrdID;
  double dNewPrice = 0;
  double dNewStopPrice = 0;
  std::int64_t nNewQtd = 0;       // c_nKeep keeps the quantity
  std::int64_t nNewMaxFloor = 0;  // c_nKeep, or any negative, keeps the apparent quantity
  TDateTime dtNewDate = 0;
  TOrderOrigin ostOrderSource{};
  const IRequestSender* Sender = nullptr;
};

struct CancelOrderRec {
  TAccountDescription AccDesc;
  std::string strOperatorID;
  std::string strClOrdID;
  std::string strPassword;
  const IRequestSender* Sender = nullptr;
  TOrderOrigin ostOrderSource{};
};

// Cancels the open orders of an account in one asset.
struct CancelOrdersRec {
  TAccountDescription AccDesc;
  std::string strOperatorID;
  std::int32_t nHedgeID = 0;
  TAssetIdentifier AssetID;
  std::string strPassword;
  const IRequestSender* Sender = nullptr;
  TOrderOrigin ostOrderSource{};
  TOrderSide bosSide{};   // bosUnknown for both sides
  bool bConfirm = false;  // ask the user first, if the settings want that
};

// Attaches an OCO strategy to the open position in an asset.
struct OCOToPositionRec {
  TAccountDescription AccDesc;
  std::string strOperatorID;
  std::int32_t nHedgeID = 0;
  TAssetIdentifier AssetID;
  std::string strPassword;
  TOrderOrigin ostOrderSource{};
  const IRequestSender* Sender = nullptr;
  std::string strEntyExitStrategy;  // a saved definition, used without ClientDefinition
  std::optional<StrategyDefinitionRec> ClientDefinition;
  TBrokerStrategyType stStrategy{};
  TOrderOrigin ostOrigin{};  // of the orders that the strategy creates
  std::int64_t nMessageID = 0;
};

// Such a request, waiting until the asset has no open orders.
struct PendingOCORec {
  OCOToPositionRec OcoInfo;
  TDateTime dtCreation = 0;
};

// Closes a position, after cancelling the asset's open orders.
struct ZeroOrderRec {
  TAccountDescription AccDesc;
  std::int32_t nHedgeID = 0;
  std::string strOperatorID;
  TAssetIdentifier AssetID;
  std::string strPassword;
  TOrderOrigin ostOrderSource{};
  TBrokerStrategyType Strategy{};
  const IRequestSender* Sender = nullptr;
  std::int64_t nParcQtd = -1;      // quantity to close, -1 when not given
  bool bConfirmOperation = false;  // already confirmed
  double dPrice = -1;              // limit, -1 when not given
  TOrderValidity btfValidity = TOrderValidity::btfUnknown;
  TDateTime dtValidityDate = 0;
  TOrderSide bosSide = TOrderSide::bosUnknown;  // of the orders to cancel, bosUnknown for both
  bool bOCOOnly = false;                        // cancel only OCO orders
  TPositionType ptPositionType = TPositionType::ptUndefined;
  std::string strRoute;
  std::optional<StrategyDefinitionRec> ClientDefinition;
  bool bForceUserConfirm = false;  // ask even when confirmations are off
};

// Turns a position into the opposite one.
struct ReverseOrderRec {
  TAccountDescription AccDesc;
  std::string strSenha;  // routing password
  TAssetIdentifier AssetID;
  std::int32_t nHedgeID = 0;
  TOrderOrigin ostOrderSource{};
  TBrokerStrategyType Strategy{};
  const IRequestSender* Sender = nullptr;
  std::string strEntyExitStrategy;  // a saved definition for the new position
  std::optional<StrategyDefinitionRec> ClientDefinition;
  std::int64_t nParcQtd = -1;  // quantity to reverse, -1 when not given
  TPositionType ptPositionType{};
  std::string strRoute;
};

}  // namespace velmar

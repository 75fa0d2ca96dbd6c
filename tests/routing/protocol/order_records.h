// The order that the routing protocol's tests send: a limit buy of 100 PETR4 at 10.03125 with every text and number of
// the request filled, so that its frame (krovan::NewOrderRequest's defaults) shows each field in its place.
#pragma once

#include <cstdint>

#include "model/routing/krovan_order_requests.h"

namespace velmar::test {

inline KrovanNewOrderRec PetrLimitBuy(std::int64_t nMessageID, std::int32_t nBrokerID) {
  return {.nMessageID = nMessageID,
          .nVelmarID = 77,
          .nBrokerID = nBrokerID,
          .strAccountID = "A",
          .strSubAccountID = "S",
          .AssetID = {"PETR4", 'B'},
          .dPrice = 10.03125,
          .nQtd = 100,
          .TipoOrdem = TOrderType::botLimit,
          .Side = TOrderSide::bosBuy,
          .strSenha = "pw",
          .TipoStop = TStopType::sttUnknown,
          .dStopPrice = 9,
          .TradeStrategy = TBrokerStrategyType::stDayTrade,
          .ostOrigin = TOrderOrigin::ostDLL,
          .nWalletID = 0x1'0000'0007,
          .strMEMO = "\xC3\xA7\xE2\x82\xAC",
          .nCallID = -1};
}

}  // namespace velmar::test

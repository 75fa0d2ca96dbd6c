// The arguments of the first-generation order callbacks, built once from an order of an account or from a report of
// the server. Built under the engine lock; the texts are the object's own, or kept for the life of the process, so it
// may be delivered after the lock goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "api/connector_callback_manager.h"
#include "api/host_asset.h"
#include "api/marshalling.h"

namespace velmar {

struct TConnectorCallbackManager::TOrderCallbackArgs {
  THostAsset Asset;
  std::int32_t nCorretora = 0;
  std::int32_t nQtd = 0;
  std::int32_t nTradedQtd = 0;
  std::int32_t nLeavesQtd = 0;
  std::int32_t nSide = 0;
  std::int32_t nValidity = 0;
  double sPrice = 0;
  double sStopPrice = 0;
  double sAvgPrice = 0;
  std::int64_t nVelmarID = 0;
  // The names of the order's type and status, kept for the life of the process.
  const std::u16string* TipoOrdem = nullptr;
  // Those of the account where it has them, shared with it.
  std::shared_ptr<const std::u16string> Conta;
  std::shared_ptr<const std::u16string> Titular;
  // The client order id and the message, converted for the call into room of their own, which those of most orders
  // fit.
  TRoomedWideText<48> ClOrdID;
  const std::u16string* Status = nullptr;
  TConnectorDateText Date;
  TConnectorDateText LastUpdate;
  TConnectorDateText CloseDate;
  TConnectorDateText ValidityDate;
  TRoomedWideText<80> TextMessage;

  // Which of the dates are made: the first-generation callbacks without V2 show only the creation date, and the
  // others stay empty.
  enum class TDates : std::uint8_t { dtCreation, dtAll };

  explicit TOrderCallbackArgs(const TRoteamentoOrder& order, TDates dates = TDates::dtAll);
  // A report carries no message text for these callbacks.
  explicit TOrderCallbackArgs(const KrovanOrderRec& report, TDates dates = TDates::dtAll);
};

}  // namespace velmar

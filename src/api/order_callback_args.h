// The arguments of the first-generation order callbacks, built once from an order of an account or from a report of
// the server. Built under the engine lock; the texts are the object's own, so it may be delivered after the lock goes.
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
  std::u16string TipoOrdem;
  // Those of the account where it has them, shared with it.
  std::shared_ptr<const std::u16string> Conta;
  std::shared_ptr<const std::u16string> Titular;
  std::u16string ClOrdID;
  std::u16string Status;
  TConnectorDateText Date;
  TConnectorDateText LastUpdate;
  TConnectorDateText CloseDate;
  TConnectorDateText ValidityDate;
  std::u16string TextMessage;

  // Which of the dates are made: the first-generation callbacks without V2 show only the creation date, and the
  // others stay empty.
  enum class TDates : std::uint8_t { dtCreation, dtAll };

  explicit TOrderCallbackArgs(const TRoteamentoOrder& order, TDates dates = TDates::dtAll);
  // A report carries no message text for these callbacks.
  explicit TOrderCallbackArgs(const KrovanOrderRec& report, TDates dates = TDates::dtAll);
};

}  // namespace velmar

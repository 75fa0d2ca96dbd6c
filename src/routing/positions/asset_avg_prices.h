// The average prices of a position asset: the server's average of each position type, the custody valued at the
// previous session, the rules of a collateral, and their conversion to another currency. Connector thread only; a
// view that the position asset builds on use, holding nothing but the asset.
#pragma once

#include <string>

#include "model/routing/position_enums.h"
#include "platform/date_time.h"

namespace velmar {

class ICurrencyConverterNotifiable;
class TRoteamentoBasicAsset;

class TAssetAvgPrices {
 public:
  explicit TAssetAvgPrices(TRoteamentoBasicAsset& Asset) : m_PositionAsset(Asset) {}

  double GetAvgPriceOpenPosition(const std::string& strDest, TPositionType ptPositionType);
  // Without the collateral rules; Sender is told when a pending conversion completes.
  double GetAvgPriceOpenPosition(ICurrencyConverterNotifiable* Sender, const std::string& strDest,
                                 TPositionType ptPositionType);
  double GetAvgPriceOpenPosition(ICurrencyConverterNotifiable* Sender, const std::string& strDest, TDateTime dtDate,
                                 double dPrice);
  // The moment of the server's open position; 0 without one.
  TDateTime GetAvgDate() const;
  // The last second of the day before the server's current one.
  static TDateTime GetPreviousDayEnd();
  // The reference asset's settlement price of the previous session; 0 without a reference.
  double GetAjusteAnterior() const;

 private:
  TRoteamentoBasicAsset& m_PositionAsset;
};

}  // namespace velmar

// The answers that a position asset reads from the server's open position.
#include "routing/positions/asset_server_position.h"

#include <cstdint>
#include <exception>

#include <fmt/format.h>

#include "logging/silent_error.h"
#include "model/routing/position_records.h"
#include "platform/number_text.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

// Zero stands both for no stored record and for a record without open orders; a caller that must
// tell them apart asks GetValidOpenPosition.
std::int64_t TAssetServerPosition::GetQtdOpenOrders(TOrderSide Side) const {
  try {
    if (!m_Record) return 0;
    const AccOpenPositionRec& record = *m_Record;
    switch (Side) {
      case TOrderSide::bosBuy: return record.nBuyOpenQtd;
      // With 30 in buys and 0 in sells, such a coin answers 30 for the sell side; once a sell is
      // open, the record's own sell figure is given.
      case TOrderSide::bosSell:
        // A collateral coin that is only being bought shows its buys as what it may sell.
        if (m_PositionAsset.Kind().GetIsCollateral() && !m_PositionAsset.Kind().GetIsFutureCollateral() &&
            record.nBuyOpenQtd > 0 && record.nSellOpenQtd == 0) {
          return record.nBuyOpenQtd;
        }
        return record.nSellOpenQtd;
      // Adds the record's raw figures, so the collateral rule of the sell side does not count the
      // buys twice: 30 and 0 give 30, not 60.
      case TOrderSide::bosUnknown: return record.nBuyOpenQtd + record.nSellOpenQtd;
      default: return 0;
    }
  } catch (const std::exception& error) {
    ReportSilentError(&m_PositionAsset,
                      fmt::format("TRoteamentoBasicAsset.GetQtdOpenOrders : TodayPosition={} Error={}",
                                  IntToHex(reinterpret_cast<std::uintptr_t>(m_Record), 16), error.what()));
    return 0;
  }
}

std::int64_t TAssetServerPosition::GetBorrowQtd() const { return m_Record ? m_Record->nBorrowQtd : 0; }

std::int64_t TAssetServerPosition::GetLastEventID() const {
  return m_Record ? m_Record->nLastEventID : m_nLastPositionEventID;
}

TDateTime TAssetServerPosition::GetLastEventDate() const {
  return m_Record ? m_Record->dtPositionDate : m_dtLastPositionEventDate;
}

// The record's status is used only when the asset resolves to a consolidated position. Any other
// type is official even with no record stored.
TPriceStatus TAssetServerPosition::GetAvgPriceStatus() const {
  if (m_PositionAsset.ResolvePositionType(TPositionType::ptUndefined) != TPositionType::ptConsolidated) {
    return TPriceStatus::psOfficial;
  }
  return m_Record ? m_Record->tpPriceStatus : TPriceStatus::psUnknown;
}

}  // namespace velmar

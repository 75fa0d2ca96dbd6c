// The server's open position of a position asset, as the rest of routing asks it: the stored record, the quantities
// of the orders still open, the borrowed quantity, the last position event and the status of the average price.
// Connector thread only; a view that the position asset builds on use, holding the asset, its stored record and its
// last position event. Keep it no longer than the call: the asset's next position update replaces the record.
#pragma once

#include <cstdint>

#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"

namespace velmar {

struct AccOpenPositionRec;
class TRoteamentoBasicAsset;

class TAssetServerPosition {
 public:
  TAssetServerPosition(const TRoteamentoBasicAsset& Asset, const AccOpenPositionRec* Record,
                       std::int64_t nLastPositionEventID, TDateTime dtLastPositionEventDate)
      : m_PositionAsset(Asset),
        m_Record(Record),
        m_nLastPositionEventID(nLastPositionEventID),
        m_dtLastPositionEventDate(dtLastPositionEventDate) {}

  // The stored record, owned by the asset; null while there is none.
  const AccOpenPositionRec* Record() const { return m_Record; }
  bool GetValidOpenPosition() const { return m_Record != nullptr; }
  // Side bosUnknown answers both sides together.
  std::int64_t GetQtdOpenOrders(TOrderSide Side) const;
  std::int64_t GetBorrowQtd() const;
  // The stored record's, else those of the last position update.
  std::int64_t GetLastEventID() const;
  TDateTime GetLastEventDate() const;
  TPriceStatus GetAvgPriceStatus() const;

 private:
  const TRoteamentoBasicAsset& m_PositionAsset;
  const AccOpenPositionRec* m_Record;  // not owned
  std::int64_t m_nLastPositionEventID;
  TDateTime m_dtLastPositionEventDate;
};

}  // namespace velmar

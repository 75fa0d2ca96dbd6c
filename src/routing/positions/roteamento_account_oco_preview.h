// The previews of the exit orders of an OCO request on one position asset, held until the routing server answers that
// request. Lives on the connector thread; the position asset that creates it owns and frees it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/routing/order_enums.h"
#include "routing/common/routing_listeners.h"

namespace velmar {

class IPositionServices;

// One previewed exit order.
struct TOCOPreviewInfo {
  double dParentPrice = 0;  // of the order that the exit belongs to
  double dPrice = 0;
  std::int64_t nQtd = 0;  // in routing units
  TOrderSide bosSide{};
  TOrderType botType{};
};

class TRoteamentoAccountOCOPreview final : public IRoteamentoStrategyNotibiable {
 public:
  // Services are those of the asset's position.
  explicit TRoteamentoAccountOCOPreview(IPositionServices& Services) : m_Services(Services) {}
  ~TRoteamentoAccountOCOPreview() override;
  TRoteamentoAccountOCOPreview(const TRoteamentoAccountOCOPreview&) = delete;
  TRoteamentoAccountOCOPreview& operator=(const TRoteamentoAccountOCOPreview&) = delete;

  void ClearPendingOCOList();
  // The answer to the awaited request ends its previews, and the object stops listening.
  void OnOCOStrategyResult(const StrategyResultRec& StrategyResult) override;

  std::int64_t OCOMessageID() const { return m_nOCOMessageID; }
  // Null while no preview is pending.
  const std::vector<TOCOPreviewInfo>* LstOCOPreview() const { return m_lstOCOPreview.get(); }

 private:
  IPositionServices& m_Services;      // not owned
  std::int64_t m_nOCOMessageID = -1;  // of the request whose answer is awaited
  std::unique_ptr<std::vector<TOCOPreviewInfo>> m_lstOCOPreview;
};

}  // namespace velmar

// An order's OCO role and strategy: the exit rules attached to it, the copy that undoes an unconfirmed change, and the
// quantity that each leg carries as the order executes. Connector thread; the order owns it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/enum_names.h"

namespace velmar {

class TRoteamentoOrder;
struct PreviewOrders;
struct StrategyDefinitionRec;
struct StrategyResultRec;

// An order's role in an OCO strategy.
VELMAR_ENUM(TOCOType, std::uint8_t, ocoExit, ocoStart, ocoNone);

class TOrderOCO {
 public:
  explicit TOrderOCO(TRoteamentoOrder& Order);
  ~TOrderOCO();
  TOrderOCO(const TOrderOCO&) = delete;
  TOrderOCO& operator=(const TOrderOCO&) = delete;

  // OCO role.
  TOCOType OCOType() const { return m_otOCOType; }
  void SetOCOType(TOCOType Value) { m_otOCOType = Value; }
  // A manually attached strategy does not count.
  bool IsOCO() const { return m_PStrategy != nullptr || m_otOCOType == TOCOType::ocoExit; }
  bool IsManualOCO() const { return m_bManualOco; }
  void SetIsManualOCO(bool Value) { m_bManualOco = Value; }
  const PreviewOrders* PreviewOrdersOCO() const { return m_PPreviewOrdersOCO.get(); }

  // Strategies and legs.
  const StrategyDefinitionRec* OCOStrategy() const { return m_PStrategy.get(); }
  // Keeps a copy of Value, and of the strategy it replaces until the server confirms; null removes the strategy.
  void SetOCOStrategy(const StrategyDefinitionRec* Value);
  const StrategyDefinitionRec* ManualOCOStrategy() const { return m_PStrategyManualOco.get(); }
  void SetManualOCOStrategy(const StrategyDefinitionRec* Value);
  const StrategyDefinitionRec* OCOStrategyCopy() const { return m_PStrategyCopy.get(); }
  void NewOCOStrategyResult(const StrategyResultRec& StrategyResult);
  // Rebuild recomputes the legs from the quantity; otherwise only what executed since the last report comes off.
  void UpdatePreviewOrdersOCO(bool Rebuild);

 private:
  void TakeStrategyCopy();
  void ReduceLegs(std::int64_t nRemaining, std::int64_t nUnit);

  TRoteamentoOrder& m_Order;
  std::unique_ptr<StrategyDefinitionRec> m_PStrategy;
  std::unique_ptr<StrategyDefinitionRec> m_PStrategyCopy;  // kept while a strategy change is unconfirmed
  std::unique_ptr<PreviewOrders> m_PPreviewOrdersOCO;
  std::unique_ptr<StrategyDefinitionRec> m_PStrategyManualOco;
  TOCOType m_otOCOType = TOCOType::ocoNone;
  bool m_bManualOco = false;
};

}  // namespace velmar

// The large-print sweep detector of one asset: it finds, in the trade-by-trade series, each run of consecutive
// aggressions on one side by one aggressor agent within the second of the run's first trade whose price does not move
// back against the aggressor, and keeps it as one BoletadaRec. Filters choose the side, the agents and the total
// quantity. The whole list goes to the main side after a full calculation and run by run after changes; calculators
// that request it without a main counterpart read lstValues and hear its notifications. A long walk is cut into
// slices through the daemon's continuation queue. The indicator manager of the asset owns it; only the calculation
// thread touches one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/calc_records.h"

namespace velmar {

class TCustomCalcPriceSGDB;
class TFlowSlice;

class TBoletadaCalc final : public TCalcIndicatorData {
 public:
  TBoletadaCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TBoletadaCalc() override;

  // The runs found, in trade order.
  const std::vector<BoletadaRec>& lstValues() const { return m_lstValues; }

  // The total passes the quantity filter.
  bool PassesQtdFilter(std::int64_t nTotal);
  // The agent's aggressions count.
  bool PassesAgentFilter(std::int32_t nCode) const;

  void OnNewProgress(std::int32_t nProgress) override;
  void FullProgress() override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  // Scans from trade nStart on; the result is the index of the first run created or extended, or -1.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;
  void ContinueCreateIndicatorValues() override;
  void IndicatorReleaseMemory() override;
  void RefreshIndicator() override;

  // A trade edited, deleted or inserted at nIndex; OldTrade is the trade as it was before an edit or a deletion.
  void SingleQuoteIndicatorUpdate(std::int32_t nIndex, TDataChangeAction a_atKind, const IntraSignal* OldTrade);

 private:
  // The scan's state between trades.
  struct TScan {
    std::int32_t nStart = 0;
    std::int32_t nFirst = -1;
    std::int32_t nCandidate = -1;  // index of the growing run in the list
    bool bWasEmpty = false;
    bool bMetInRange = false;
    std::int32_t nProgress = -1;
  };

  bool InRange(const TQuoteIdentifier& qid) const;
  bool SideAllowed(TTradeType type) const;
  // One trade of the scan, at series index nIndex with price P.
  void ScanTrade(TScan& Scan, const IntraSignal& Trade, double P);
  void NotifyScanProgress(TScan& Scan, std::int32_t nIndex, std::int32_t nSize);
  // The slice is spent: the scan goes on later from nIndex.
  bool YieldAt(TFlowSlice& Slice, std::int64_t nWalked, std::int32_t nIndex);
  std::int32_t ScanTradesByCursor(TScan& Scan);
  std::int32_t ScanTradesByPage(TScan& Scan);
  // The index of the trade at qid, or of the first one after it; -1 past the end.
  std::int32_t IndexOfQuote(const TQuoteIdentifier& qid);
  double CloseAt(std::int32_t nIndex);

  void SendBoletadaFull();
  void SendBoletadaPartial(std::int32_t nFrom, std::int32_t nTo);
  // The run that holds the trade (true), or the run just before it (false); nIndex -1 when all runs lie after it.
  bool FindBoletada(const TQuoteIdentifier& qid, std::int32_t& nIndex) const;
  void DeleteQuoteFromIndicator(const IntraSignal& Old);
  void AddQuoteToIndicator(std::int32_t nIndex);
  // The trades from nFrom to nTo that belong to a run of that kind and aggressor, as one run; none without any.
  std::optional<BoletadaRec> RunOf(std::int32_t nFrom, std::int32_t nTo, TTradeType type, std::int32_t nAgent);
  std::string AssetText() const;

  TCustomCalcPriceSGDB* m_TradeSGDB = nullptr;  // not owned
  std::vector<BoletadaRec> m_lstValues;
  TQuoteIdentifier m_qidStart;
  TQuoteIdentifier m_qidEnd;
  std::int32_t m_nTradeType = 0;
  std::int64_t m_nQtdFilter = -1;
  std::int32_t m_nQtdFilterType = -1;
  std::optional<std::vector<std::int32_t>> m_lstAgentFilter;
  TDataChangeAction m_atAddedType = TDataChangeAction::caNothing;
  bool m_bDownloading = true;
  bool m_bFullRequest = false;
};

}  // namespace velmar

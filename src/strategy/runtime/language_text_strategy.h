// A trading strategy whose program writes one text per bar (PlotText hands it each text): it keeps one text record
// for each bar of its price series and tells its listeners when the texts change. It runs on the thread of its price
// series and locks nothing; whoever created it owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/market/indicator_results.h"
#include "strategy/runtime/language_trade_strategy.h"

namespace velmar {

class TLanguageTextStrategy : public TLanguageTradeStrategy, public ITextStrategyEngineInterface {
 public:
  // The series must outlive the strategy.
  static std::unique_ptr<TLanguageTextStrategy> Create(TCustomPriceSGDB* a_pdbData,
                                                       std::unique_ptr<TLanguageFunctionDescription> Description,
                                                       bool bAddNotifiable, std::int32_t nPriority,
                                                       TRotConfigManager* const& Settings);

  using TLanguageTradeStrategy::OnNewData;
  void OnNewData(const TCustomSGDB* Sender, std::int32_t nStart, TDataChangeAction atType) override;
  void OnChangeFunction(const std::string& strName, FunctionTypeSet FunctionType) override;

  // ITextStrategyEngineInterface: the text of the machine's current bar; nPosition is not used.
  void AddText(std::int32_t nPosition, TColor nColor, const std::string& strText, std::int32_t nTextPosition,
               std::int32_t nFontSize, double dPrice) override;

  // False, with the empty record, outside the list and for a bar without a text.
  bool GetText(std::int32_t nPos, TextStgRec& tsrRec) const;
  const std::vector<TextStgRec>& Texts() const { return m_lstTexts; }

 protected:
  TLanguageTextStrategy(TCustomPriceSGDB* a_pdbData, std::unique_ptr<TLanguageFunctionDescription> Description,
                        bool bAddNotifiable, std::int32_t nPriority, TRotConfigManager* const& Settings)
      : TLanguageTradeStrategy(a_pdbData, std::move(Description), bAddNotifiable, nPriority, Settings) {}

  // The re-evaluation from bar nStart on; true when a text changed.
  bool EvaluateTexts(const TCustomSGDB* Sender, std::int32_t nStart);

 private:
  std::vector<TextStgRec> m_lstTexts;
  TextStgRec m_Record;
};

}  // namespace velmar

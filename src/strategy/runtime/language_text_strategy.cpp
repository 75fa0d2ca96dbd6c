/*
 * Runs the strategy's program over the price series and stores what each bar plotted. New data
 * leads from OnNewData to EvaluateTexts, which clears m_Record, runs the machine on a bar and
 * files the record under that bar's index. During the run AddText fills m_Record, so the two share
 * it and the machine's current position. A changed program gets a new machine and a full run from
 * bar 0.
 */
#include "strategy/runtime/language_text_strategy.h"

#include "indicators/framework/custom_price_sgdb.h"

namespace velmar {

std::unique_ptr<TLanguageTextStrategy> TLanguageTextStrategy::Create(
    TCustomPriceSGDB* a_pdbData, std::unique_ptr<TLanguageFunctionDescription> Description, bool bAddNotifiable,
    std::int32_t nPriority, TRotConfigManager* const& Settings) {
  return Make<TLanguageTextStrategy>(std::move(a_pdbData), std::move(Description), std::move(bAddNotifiable),
                                     std::move(nPriority), Settings);
}

void TLanguageTextStrategy::AddText(std::int32_t, TColor nColor, const std::string& strText, std::int32_t nTextPosition,
                                    std::int32_t nFontSize, double dPrice) {
  m_Record = {
      .strContent = strText, .clColor = nColor, .nPosition = nTextPosition, .nFontSize = nFontSize, .dPrice = dPrice};
  if (!m_VM) return;
  const auto p = static_cast<std::size_t>(std::max(m_VM->CurrentPos(), 0));
  // Otherwise the evaluation loop stores it.
  if (p + 1 >= m_lstTexts.size()) {
    m_lstTexts.resize(p + 1);
    m_lstTexts[p] = m_Record;
  }
}

bool TLanguageTextStrategy::GetText(std::int32_t nPos, TextStgRec& tsrRec) const {
  tsrRec = {};
  if (nPos < 0 || static_cast<std::size_t>(nPos) >= m_lstTexts.size()) return false;
  if (m_lstTexts[static_cast<std::size_t>(nPos)] == TextStgRec{}) return false;
  tsrRec = m_lstTexts[static_cast<std::size_t>(nPos)];
  return true;
}

void TLanguageTextStrategy::OnChangeFunction(const std::string& strName, FunctionTypeSet) {
  if (strName != m_strName) return;
  CreateVirtualMachine();
  OnNewData(nullptr, 0, c_atOwnRun);
}

void TLanguageTextStrategy::OnNewData(const TCustomSGDB* Sender, std::int32_t nStart, TDataChangeAction) {
  if (EvaluateTexts(Sender, nStart)) NotifyNewData(0);
}

bool TLanguageTextStrategy::EvaluateTexts(const TCustomSGDB* Sender, std::int32_t nStart) {
  if (!m_pdbData || m_pdbData->GetLoadingProgress() <= 99 || !m_bRefConsistent) return false;
  if (Sender && Sender != m_pdbData) return false;
  if (nStart == 0) m_pdbData->First();
  std::int32_t s = nStart;
  bool bChanged = false;
  if (!m_Description) {
    // Without a program the old texts go, which is a change only if there were some.
    bChanged = !m_lstTexts.empty();
    m_lstTexts.clear();
    return bChanged;
  }
  const std::int32_t count = m_pdbData->Count();
  if (static_cast<std::size_t>(count) != m_lstTexts.size()) m_lstTexts.resize(static_cast<std::size_t>(count));
  if (!IsDailyOrLongerLevel(m_pdbData->GetLevel())) {
    m_pdbData->Last();
    const TQuoteIdentifier last = m_pdbData->GetQuoteID();
    // The last completed bar runs again. The restart from the closed trades after it never moves the start.
    if (last > LastEvaluated() && s > 0) {
      --s;
      SetLastEvaluated(last);
    }
  }
  if (s < 1) ResetTrades();
  // Starting no later than the saved bar lets the loop restore the machine's state there.
  if (m_VM && m_VM->HasSave() && m_VM->CandleSave() < s) s = m_VM->CandleSave();
  if (s < 0 || s >= count || !HasCode() || !m_VM) return bChanged;
  for (std::int32_t i = s; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // Cleared for each bar, so a bar that plots nothing does not inherit the text of the one
    // before.
    m_Record = {};
    m_VM->SetCurrentPos(i);
    // For the last bar AddText writes into the list during the run, so comparing the list
    // afterwards would find no difference. This copy still shows the change.
    const TextStgRec before = index < m_lstTexts.size() ? m_lstTexts[index] : TextStgRec{};
    SaveOrRestoreMachine(i, count, s < m_VM->CandleSave());
    RaiseFurtherIndex(i);
    m_VM->Run();
    RunSecondTime(i);
    if (i < count - 2) m_VM->SetShouldRevaluate(false);
    if (index >= m_lstTexts.size()) m_lstTexts.resize(index + 1);
    if (!(m_lstTexts[index] == m_Record) || !(before == m_Record)) bChanged = true;
    m_lstTexts[index] = m_Record;
  }
  return bChanged;
}

}  // namespace velmar

/*
 * Runs a program over a price series bar by bar on a machine that the strategy owns, then tells
 * the listeners. New data, a changed program, a new best bid or ask and a return to consistent
 * series lead to OnNewData, which runs from a start index to the end of the series. The machine
 * points at the program, so the machine is released first whenever either is replaced. Runs are
 * held back while m_bRefConsistent is false.
 */
#include "strategy/runtime/basic_strategy.h"

#include "core/guarded.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/asset.h"
#include "logging/silent_error.h"
#include "platform/files.h"

namespace velmar {

std::unique_ptr<TBasicStrategy> TBasicStrategy::Create(TCustomPriceSGDB* a_pdbData,
                                                       std::unique_ptr<TLanguageFunctionDescription> Description,
                                                       bool bAddNotifiable, std::int32_t nPriority) {
  // Make calls the virtual CreateVirtualMachine once the whole object is built. Called from the
  // constructor, it would stop at the base version and the casts to the receivers would not find
  // the derived strategy.
  return Make<TBasicStrategy>(std::move(a_pdbData), std::move(Description), std::move(bAddNotifiable),
                              std::move(nPriority));
}

TBasicStrategy::TBasicStrategy(TCustomPriceSGDB* a_pdbData, std::unique_ptr<TLanguageFunctionDescription> Description,
                               bool bAddNotifiable, std::int32_t nPriority)
    : m_pdbData(a_pdbData), m_Description(std::move(Description)), m_bAddNotifiable(bAddNotifiable) {
  if (m_Description) {
    m_strName = m_Description->Name();
    m_strPrettyName = m_Description->PrettyName();
  }
  if (m_pdbData && bAddNotifiable) m_pdbData->AddNotifiable(this, nPriority);
  // The quote subscription does not depend on bAddNotifiable. m_VM is still null here, because
  // Make builds the machine later.
  if (TAssetQuote* quote = SerieQuote()) quote->AddCotationSubscriber(this, {.strName = "TBasicStrategy"});
}

TBasicStrategy::~TBasicStrategy() {
  if (TAssetQuote* quote = SerieQuote()) quote->RemoveCotationSubscriber(this);
  if (m_pdbData) m_pdbData->RemoveNotifiable(this, false);
  // The machine runs the program: it goes first.
  m_VM.reset();
  m_Description.reset();
}

TAssetQuote* TBasicStrategy::SerieQuote() const {
  if (!m_pdbData) return nullptr;
  auto* asset = dynamic_cast<TAsset*>(m_pdbData->GetAssetObject());
  return asset ? &asset->Quote() : nullptr;
}

std::unique_ptr<TLanguageVirtualMachine> TBasicStrategy::NewMachine() {
  auto vm = std::make_unique<TLanguageVirtualMachine>();
  vm->SetDataSerie(m_pdbData);
  return vm;
}

// The machine gets the raw program pointer, so m_Description must outlive m_VM. Without code the
// passed machine is destroyed and m_VM is left as it was.
void TBasicStrategy::InstallMachine(std::unique_ptr<TLanguageVirtualMachine> VM) {
  if (!HasCode()) return;
  VM->AddProgram(m_Description.get());
  m_VM = std::move(VM);
}

void TBasicStrategy::CreateVirtualMachine() {
  m_VM.reset();
  if (!HasCode()) return;
  // The casts end at the first match: a strategy that is both a color and a trade receiver is
  // attached as color only. One that matches none still gets a machine.
  auto vm = NewMachine();
  // The first receiver that the strategy is.
  if (auto* color = dynamic_cast<IColorStrategyEngineInterface*>(this)) {
    vm->SetColorStrategy(color);
  } else if (auto* trade = dynamic_cast<ITradeStrategyEngineInterface*>(this)) {
    vm->SetTradeStrategy(trade);
  } else if (auto* alarm = dynamic_cast<IAlarmStrategyInterface*>(this)) {
    vm->SetAlarmStrategy(alarm);
  } else if (auto* select = dynamic_cast<ISelectStrategyInterface*>(this)) {
    vm->SetSelectStrategy(select);
  } else if (auto* text = dynamic_cast<ITextStrategyEngineInterface*>(this)) {
    vm->SetTextStrategy(text);
  }
  InstallMachine(std::move(vm));
}

void TBasicStrategy::ReleaseDescription() {
  // The machine still points at the program.
  m_VM.reset();
  m_Description.reset();
}

void TBasicStrategy::SetDescription(std::unique_ptr<TLanguageFunctionDescription> Desc) {
  ReleaseDescription();
  // Null is accepted: the name becomes empty and no machine is made.
  m_Description = std::move(Desc);
  m_strName = m_Description ? m_Description->Name() : std::string();
  CreateVirtualMachine();
  OnNewData(nullptr, 0, c_atOwnRun);
}

// With 100 bars, a start of 98 runs bars 98 and 99. Without a description or with inconsistent
// series no bar runs and no listener is told; a description without code skips the bars but still
// tells them.
void TBasicStrategy::OnNewData(const TCustomSGDB*, std::int32_t nStart, TDataChangeAction) {
  if (nStart == 0 && m_pdbData) m_pdbData->FirstBefore();
  if (!m_Description || !m_bRefConsistent) return;
  if (m_VM && HasCode() && m_pdbData) {
    const std::int32_t count = m_pdbData->Count();
    for (std::int32_t i = nStart; i < count; ++i) {
      m_VM->SetCurrentPos(i);
      // Raised before the run, so FurtherIndex already covers bar i while the program works on it.
      RaiseFurtherIndex(i);
      m_VM->Run();
    }
  }
  NotifyNewData(nStart);
}

void TBasicStrategy::NotifyNewData(std::int32_t nStart) {
  m_lstNotifiable.ForEachItem(TWalkOrder::Reverse, [&](const auto& item) {
    try {
      item.pValue->OnNewData(*this, nStart);
    } catch (...) {
      const std::string strMessage = CurrentExceptionMessage();
      // The name is copied before the listener leaves the list, since the log line still needs it.
      const std::string strName = item.strName.empty() ? "NAME_ERRO" : item.strName;
      m_lstNotifiable.Remove(item);
      TExceptionObject::SilentException(this, "TBasicStrategy.NotifyNewData: " + strName + " | ERROR=" + strMessage);
    }
  });
}

void TBasicStrategy::OnDataConsistent(TCustomSGDB& Sender, bool bConsistent) {
  if (!dynamic_cast<TCustomPriceSGDB*>(&Sender)) return;
  const bool bWas = m_bRefConsistent;
  AddConsistency(&Sender, bConsistent);
  // Only the change from inconsistent to consistent starts a full run. With two series at true and
  // false, it starts when the second turns true; a repeated true starts nothing.
  if (!bWas && m_bRefConsistent) OnNewData(nullptr, 0, c_atOwnRun);
}

void TBasicStrategy::AddConsistency(const TCustomSGDB* Indicator, bool bConsistent) {
  m_dctObjetsReference[Indicator] = bConsistent;
  // A true entry cannot change a result that is already true, so the walk over the map is skipped.
  if (m_bRefConsistent && bConsistent) return;
  m_bRefConsistent = true;
  for (const auto& [serie, consistent] : m_dctObjetsReference) m_bRefConsistent = m_bRefConsistent && consistent;
}

void TBasicStrategy::OnAddIndicator(TCustomSGDB& Indicator, std::int32_t nPriority) {
  if (Indicator.IsIndicator()) {
    Indicator.AddNotifiable(this, nPriority);
    return;
  }
  Indicator.AddNotifiable(this, 1);
  const auto* price = dynamic_cast<const TCustomPriceSGDB*>(&Indicator);
  // A series that is no price series enters as true: OnDataConsistent ignores such senders, so it
  // could never lift a false entry.
  AddConsistency(&Indicator, price ? price->ConsistentData() : true);
}

void TBasicStrategy::OnDelIndicator(TCustomSGDB& Indicator) {
  Indicator.RemoveNotifiable(this, false);
  if (!Indicator.IsIndicator()) m_dctObjetsReference.erase(&Indicator);
}

void TBasicStrategy::OnChangeFunction(const std::string& strName, FunctionTypeSet) {
  if (strName != m_strName) return;
  CreateVirtualMachine();
  OnNewData(nullptr, 0, c_atOwnRun);
}

void TBasicStrategy::OnDeleteFunction(const std::string& strName) {
  if (strName != m_strName) return;
  m_strName.clear();
  ReleaseDescription();
  OnNewData(nullptr, 0, c_atOwnRun);
}

void TBasicStrategy::OnRenameFunction(const std::string& strName, const std::string& strNewName) {
  if (strName != m_strName) return;
  // Later library events are matched against m_strName, so it must follow the new name.
  m_strName = strNewName;
  if (m_Description) m_Description->SetName(strNewName);
}

bool TBasicStrategy::DependsOn(const std::string& strName, std::string&) {
  if (!m_Description) return false;
  try {
    const auto files = m_Description->GetAllSourceFiles();
    if (!files) return false;
    for (const TSourceCodeInfo& file : *files) {
      // The folder is left out of the comparison.
      if (ExtractFileName(file.strFilename) == strName) return true;
    }
  } catch (const std::exception& e) {
    // A failure while listing the files is logged and counts as no dependency.
    TExceptionObject::SilentException(this, std::string("TBasicStrategy.DependsOn E=") + e.what());
  }
  return false;
}

void TBasicStrategy::AssetTinyBookChange(TAssetQuote&) {
  // With 250 bars only bar 249 runs again. The count test keeps an empty series from giving a
  // start of -1, which the loop would take as a bar.
  if (m_pdbData && m_pdbData->Count() > 0) OnNewData(nullptr, m_pdbData->Count() - 1, TDataChangeAction::caEdited);
}

void TBasicStrategy::AddNotifiable(ILanguageStrategyNotifiable* a_Notifiable) { m_lstNotifiable.Add(a_Notifiable); }

void TBasicStrategy::RemoveNotifiable(const ILanguageStrategyNotifiable* a_Notifiable) {
  m_lstNotifiable.Remove(a_Notifiable);
}

}  // namespace velmar

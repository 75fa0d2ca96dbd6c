// The series of other assets that a program names, the choice of the current asset, and the indicators it asks for.
#include <fmt/format.h>

#include "assets/book.h"
#include "assets/custom_asset.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "platform/number_text.h"
#include "strategy/library/language_function_description.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Passed as the level, it asks CreateAssetSerie to keep the data series' own level;
// DoCrtAssetCustom also compares against it to choose the custom mark.
constexpr std::uint8_t c_nKeepLevel = 255;

// Underscores plus one, empty pieces included: "A_B" gives 2, and an empty text gives 1.
std::size_t CountParts(const std::string& strText) { return std::count(strText.begin(), strText.end(), '_') + 1; }

}  // namespace

// A series without an asset is passed over silently, so callers need not test for one.
void TCustomLanguageVirtualMachine::RegisterBook(ILanguageDataSerie& Serie, bool bRegister) {
  TCustomAsset* asset = Serie.GetCustomAsset();
  if (!asset) return;
  if (bRegister)
    asset->PriceBook().AddBookSubscriber(this);
  else
    asset->PriceBook().RemoveBookSubscriber(this);
}

// Serie must not be null. Both callers first check that the key is absent, because replacing an
// entry here would destroy its series without NotifyDelIndicator or a book removal.
void TCustomLanguageVirtualMachine::EnterAssetSerie(const std::string& strKey, std::unique_ptr<TCustomPriceSGDB> Serie,
                                                    bool bCustom) {
  TAssetSerie entry;
  entry.Serie = Serie.get();
  entry.Owned = std::move(Serie);
  entry.Serie->SetCustom(bCustom);
  // Book events are subscribed to only for programs that use them; the flag records that this
  // entry asked for them.
  if (m_Program && m_Program->HasBookFunctions()) {
    RegisterBook(*entry.Serie, true);
    entry.bBookListener = true;
  }
  // Taken before the entry is moved into the map; the series itself stays where it is on the heap,
  // so the reference remains good for the notification.
  TCustomPriceSGDB& object = *entry.Owned;
  m_dctAssetSeries.insert_or_assign(strKey, std::move(entry));
  NotifyAddIndicator(object);
}

// The 31st series is made and entered, then flagged.
void TCustomLanguageVirtualMachine::CheckAssetLimit(std::uint16_t& nFlags) {
  if (static_cast<std::int32_t>(m_dctAssetSeries.size()) <= c_nMaxAssetSeries) return;
  // The flag is added to those already set, but the text replaces an invalid-asset message from
  // the same step.
  nFlags |= vmflags::c_nMaxAssets;
  m_strErrorMessage = Format(LanguageVMTexts()->MaxLimitAsset, std::to_string(c_nMaxAssetSeries));
  m_bSendMaxAssetError = true;
}

void TCustomLanguageVirtualMachine::DoCrtAsset(const VMCode& Code, std::uint16_t& nFlags) {
  const std::string text = GetString(Slot(Code.Op1));
  // A repeated text leaves at once, without a new limit check.
  if (m_dctAssetSeries.contains(text)) return;
  if (CountParts(text) < 2) {
    nFlags |= vmflags::c_nInvalidAsset;
    m_strErrorMessage = Format(LanguageVMTexts()->InvalidAssetFormat, text);
    return;
  }
  const std::size_t first = text.find('_');
  const std::size_t second = text.find('_', first + 1);
  std::string error;
  // Only the first two parts name the asset, while the entry keeps the full text as its key:
  // "A_B_C" requests "A_B". With "A_B" there is no second underscore, and substr takes the whole
  // text.
  auto serie = CreateAssetSerie(text.substr(0, second), c_nKeepLevel, error, -1, -1);
  if (serie) {
    EnterAssetSerie(text, std::move(serie), false);
  } else {
    nFlags |= vmflags::c_nInvalidAsset;
    m_strErrorMessage = Format(LanguageVMTexts()->InvalidAsset, text);
  }
  CheckAssetLimit(nFlags);
}

void TCustomLanguageVirtualMachine::DoCrtAssetCustom(const VMCode& Code, std::uint16_t& nFlags) {
  const std::string key = GetString(Slot(Code.Op1));
  // The four arguments were pushed as asset, level, offset, factor, so the factor is on top. They
  // are read here, not popped.
  const std::int64_t assetRef = TopSlot(4);
  const auto level = static_cast<std::uint8_t>(TopSlot(3));
  const auto offset = static_cast<std::int32_t>(TopSlot(2));
  const auto factor = static_cast<std::int32_t>(TopSlot(1));
  if (!m_dctAssetSeries.contains(key)) {
    std::string error;
    auto serie = CreateAssetSerie(GetString(assetRef), level, error, factor, offset);
    if (serie) {
      EnterAssetSerie(key, std::move(serie), level != c_nKeepLevel);
    } else {
      nFlags |= vmflags::c_nInvalidAsset;
      m_strErrorMessage = Format(LanguageVMTexts()->InvalidAsset, key);
    }
  }
  // Unlike DoCrtAsset, this also runs for a known key, so a repeated call reports the limit again
  // once it is passed.
  CheckAssetLimit(nFlags);
}

void TCustomLanguageVirtualMachine::DoSetAsset(const VMCode& Code, std::uint16_t& nFlags) {
  // Cleared first, so an unknown asset or a missing operand leaves CurrentSerie on the data
  // series.
  m_currentAsset = nullptr;
  if (Code.Op1 == c_nNoOperand) return;
  const std::string text = GetString(Slot(Code.Op1));
  m_currentAsset = FindAssetSerie(text);
  if (!m_currentAsset) {
    nFlags |= vmflags::c_nSetAssetError;
    m_strErrorMessage = Format(LanguageVMTexts()->SetAssetError, text);
  }
}

// Calls with equal keys share one entry, yet each adds its index to the list of the current depth:
// two equal first calls give 0, 0. DoCopFrInd finds its indicator by position in that list.
void TCustomLanguageVirtualMachine::DoCrtInd(const VMCode& Code) {
  const std::string key = GetIndicatorKey(Code.Op1);
  auto found = std::ranges::find(m_lstIndicators, key, &TIndicatorEntry::strKey);
  if (found == m_lstIndicators.end()) {
    CreateIndicator(key, "@CURRENTASSET", -1, -1, c_nKeepLevel, Code.Op1);
    // Relies on CreateIndicator appending exactly one entry, even when no calculator could be
    // made; the earlier iterator may be invalid after the append.
    found = m_lstIndicators.end() - 1;
  }
  std::vector<std::int32_t>& list = DepthIndicators(m_nCallDepth);
  if (static_cast<std::int64_t>(list.size()) >= c_nMaxStackSlots) throw ELanguageVMError("Too many indicator calls");
  list.push_back(static_cast<std::int32_t>(found - m_lstIndicators.begin()));
}

// The indicator's own arguments lie above the four that choose its series. With Op2 = 2 they are
// TopSlot(2) and TopSlot(1), and factor, offset, level and asset are TopSlot(3) to TopSlot(6).
void TCustomLanguageVirtualMachine::DoCrtIndCustom(const VMCode& Code) {
  if (Code.Op2 < 0) throw ELanguageVMError("Negative count of indicator arguments");
  const std::int64_t above = Code.Op2;
  const auto factor = static_cast<std::int32_t>(TopSlot(above + 1));
  const auto offset = static_cast<std::int32_t>(TopSlot(above + 2));
  const auto level = static_cast<std::uint8_t>(TopSlot(above + 3));
  const std::string asset = GetString(TopSlot(above + 4));
  // Read by GetIndicatorKey and CreateIndicator; an exception of either ends the start-up block, which sets no other
  // indicator call.
  m_nIndicatorArguments = above;
  // The series settings are part of the key, so the same indicator on another asset, level, offset
  // or factor gets its own entry.
  const std::string key = fmt::format("{}_{}_{}_{}_{}", GetIndicatorKey(Code.Op1), asset,
                                      LevelToDisplayStr(static_cast<TSerieLevel>(level)), offset, factor);
  auto found = std::ranges::find(m_lstIndicators, key, &TIndicatorEntry::strKey);
  if (found == m_lstIndicators.end()) {
    CreateIndicator(key, asset, factor, offset, level, Code.Op1);
    found = m_lstIndicators.end() - 1;
  }
  m_nIndicatorArguments = 0;
  std::vector<std::int32_t>& list = DepthIndicators(m_nCallDepth);
  if (static_cast<std::int64_t>(list.size()) >= c_nMaxStackSlots) throw ELanguageVMError("Too many indicator calls");
  list.push_back(static_cast<std::int32_t>(found - m_lstIndicators.begin()));
}

// An order outside the depth's list yields 0 rather than an error; without Op2 the offset is 0.
void TCustomLanguageVirtualMachine::DoCopFrInd(const VMCode& Code) {
  const std::int64_t k = Code.Op2 == c_nNoOperand ? 0 : Slot(Code.Op2);
  const std::int64_t line = TopSlot(1);
  double value = 0;
  const std::vector<std::int32_t>& list = DepthIndicators(m_nCallDepth);
  if (Code.Op1 >= 0 && static_cast<std::size_t>(Code.Op1) < list.size()) {
    const std::int32_t index = list[static_cast<std::size_t>(Code.Op1)];
    if (index >= 0 && static_cast<std::size_t>(index) < m_lstIndicators.size())
      value = GetIndicatorValue(m_lstIndicators[static_cast<std::size_t>(index)], k, line);
  }
  // The bits of the double are stored, not a converted integer: 1.0 becomes 0x3FF0000000000000.
  Slot(Code.ResultOp) = std::bit_cast<std::int64_t>(value);
}

}  // namespace velmar

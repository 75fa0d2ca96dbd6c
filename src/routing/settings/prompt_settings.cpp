/*
 * Keeps the switches of the prompts in one table of registry names and defaults, which
 * ReadSettings walks on loading and Store consults on a change. The fields are plain booleans with
 * no side effects here.
 */
#include "routing/settings/prompt_settings.h"

#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TPromptSettings;

}  // namespace

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TPromptSettings::Settings() {
  using enum TRotKey;
  // Some initializers differ from the row: m_bShowDeleteWallet starts false, but a missing entry
  // gives 1, so the getters mean little before ReadSettings. The names are the keys of stored data
  // and must stay as spelled, even where they differ from the field's name.
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_bShowDeleteWallet, R, "ShowDeleteWallet", Is(1)},
      {&G::m_bShowDeleteLastWallet, R, "ShowDeleteLastWallet", Is(1)},
      {&G::m_bEnableRotPopupsHalvardOrQuillon, R, "EnableRotPopupsHalvard", Is(1)},
      {&G::m_bShowCloseWithOpenOrders, R, "ShowCloseWithOpenOrders", Is(1)},
      {&G::m_bShowConfirmCloseAutoForm, R, "ShowConfirmCloseAutoForm", Is(1)},
      {&G::m_bShowCloseWithStrategyRunning, R, "ShowCloseWithStrategyRunning", Is(1)},
      {&G::m_bShowCanStartStrategyWarning, R, "ShowCanStartStrategyWarning", Is(1)},
      {&G::m_bShowSendOrderDiffAccount, R, "ShowSendOrderDiffAccount", Is(1)},
      {&G::m_bShowValidateZeroWallet, R, "ShowValidateZeroWallet", Is(1)},
      {&G::m_bShowAccountOrWallet, R, "ShowAccounOrWallet", Is(1)},
      {&G::m_bHasManualOCO, R, "HasManualOCO", Is(1)},
      {&G::m_bRobotStartPage, R, "RobotStartPage", Is(1)},
      {&G::m_bConfirmAddOCOPosition, R, "Confirm_PositionOCO", c_Current},
      {&G::m_bConfirmStopTurnOff, R, "ConfirmStopTurnOff", c_Current},
      {&G::m_bDefaultConfButton, R, "DefaultConfirmationButton", c_Current},
      {&G::m_bLanguageStrategyAdvancedOptions, R, "LanguageStrategyAdvancedOptions", Is(0)},
      {&G::m_bShowZeroingWarning, R, "ShowZeroingWarning", c_NotRead},
  };
  return c_arSettings;
}

template <class T>
bool TPromptSettings::Store(T G::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

// One instantiation is enough while the fields are all bool; a field of another type that is
// stored from elsewhere needs its own.
template bool TPromptSettings::Store(bool G::*, bool);

void TPromptSettings::ReadSettings(const TRegConfigSaver& saver) { ReadRotSettings(*this, Settings(), saver); }

}  // namespace velmar

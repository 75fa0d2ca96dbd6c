/*
 * Ties each stored confirmation flag to its registry name in one table and uses that table for
 * both loading and storing. ReadSettings hands the whole table to ReadRotSettings, while Store
 * passes it along with one field pointer, so a name is spelled only once. m_bConfirmOpenOrders has
 * no row and takes no part in either path.
 */
#include "routing/settings/confirm_settings.h"

#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TConfirmSettings;

}  // namespace

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TConfirmSettings::Settings() {
  using enum TRotKey;
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_bConfirmOrder, R, "Confirm_Order", Is(1)},
      {&G::m_bConfirmCancel, R, "Confirm_Cancel", Is(1)},
      {&G::m_bConfirmChange, R, "Confirm_Change", Is(1)},
      {&G::m_bConfirmBasket, R, "Confirm_Basket", Is(1)},
      {&G::m_bConfirmMoveToBreakeven, R, "Confirm_Move_Breakeven", Is(1)},
      {&G::m_bConfirmZerar, R, "Confirm_Zerar", Is(1)},
      {&G::m_bConfirmInverter, R, "Confirm_Inverter", Is(1)},
      {&G::m_bConfirmCancelAll, R, "Confirm_CancelAll", Is(1)},
      {&G::m_bConfirmCancelThenZero, R, "Confirm_CancelThenZero", {TAbsent::ZerarOrCancelAll}},
      {&G::m_bConfirmCancelCriptoOrders, R, "Confirm_CancelCriptoOrders", Is(1)},
      {&G::m_bConfirmShortLocate, R, "Confirm_ShortLocate", Is(1)},
      {&G::m_bConfirmTransferWallet, R, "ConfirmTransferWallet", Is(1)},
      {&G::m_bConfirmFxOrder, R, "ConfirmFxOrder", Is(1)},
      {&G::m_bConfirmGraphOrder, R, "ConfirmGraphOrder", Is(1)},
      {&G::m_bConfirmGraphCancel, R, "ConfirmGraphCancel", Is(1)},
      {&G::m_bConfirmGraphChange, R, "ConfirmGraphChange", Is(1)},
      {&G::m_bConfirmDOMOrder, R, "Confirm_DOMOrder", Is(1)},
      {&G::m_bConfirmDOMCancel, R, "Confirm_DOMCancel", Is(1)},
      {&G::m_bConfirmDOMChange, R, "Confirm_DOMChange", Is(1)},
      {&G::m_bConfirmFollowCopy, R, "ConfirmFollowCopy", Is(1)},
      {&G::m_bConfirmPlayCopy, R, "ConfirmPlayCopy", Is(1)},
  };
  // The table is static, so the returned span stays valid after the call.
  return c_arSettings;
}

template <class T>
bool TConfirmSettings::Store(T G::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

// Store's body is visible only in this file, so the bool version is instantiated here for the
// setters in the header.
template bool TConfirmSettings::Store(bool G::*, bool);

void TConfirmSettings::ReadSettings(const TRegConfigSaver& saver) {
  // Confirm_CancelThenZero has no fixed default; this callback derives one from two flags whose
  // rows come before its own. With Confirm_Zerar 0 and Confirm_CancelAll 1 it gives true.
  ReadRotSettings(
      *this, Settings(), saver, +[](const G& group) { return group.m_bConfirmZerar || group.m_bConfirmCancelAll; });
}

}  // namespace velmar

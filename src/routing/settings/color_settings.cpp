/*
 * Loads and stores the order, book and trade colours through one table of registry names and
 * defaults. The full-line colour is the exception: ReadSettings leaves it out and
 * ReadFullLineColor loads it, converting an older yes-or-no value if one remains. A complete load
 * therefore needs both calls.
 */
#include "routing/settings/color_settings.h"

#include "logging/log.h"
#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TColorSettings;

}  // namespace

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TColorSettings::Settings() {
  using enum TRotKey;
  // The Plus and Minus shades of the ticket colours have no row, so nothing here reads or stores
  // them. The full-line row stays although it is not read, since its setter finds the registry
  // name through this table.
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_clBoletaSellColor, R, "Boleta_Sell_Color", Is(c_clDefaultColor)},
      {&G::m_clBoletaBuyColor, R, "Boleta_Buy_Color", Is(c_clDefaultColor)},
      {&G::m_clBookOfferColor, R, "Book_Offer_Color", Is(c_clDefaultColor)},
      {&G::m_clTimesTradesColor, R, "TimesTrades_Color", Is(c_clDefaultColor)},
      {&G::m_clOpenOrderColor, R, "OpenOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clExecOrderColor, R, "ExecOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clParcOrderColor, R, "ParcOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clCancOrderColor, R, "CancOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clRejecOrderColor, R, "RejecOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clRecvOrderColor, R, "RecvOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clWaitOrderColor, R, "WaitOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clSuspOrderColor, R, "SuspOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clProcOrderColor, R, "ProcOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clOtherOrderColor, R, "OtherOrder_Color", Is(c_clDefaultColor)},
      {&G::m_clExpOrderColor, R, "ExpOrder_Color", Is(c_clDefaultColor)},
      {&G::m_bColorBookOffers, R, "Color_Book_Offers", Is(1)},
      {&G::m_bColorTimesTrades, R, "Color_Times_Trades", Is(1)},
      {&G::m_flcFullLineColor, R, "New_Full_Line_Color", c_NotRead},  // read with its migration
  };
  return c_arSettings;
}

template <class T>
bool TColorSettings::Store(T G::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

// One instantiation for each member type in the table; a row of another type needs one more.
template bool TColorSettings::Store(TColor G::*, TColor);
template bool TColorSettings::Store(TFullLineColorType G::*, TFullLineColorType);
template bool TColorSettings::Store(bool G::*, bool);

void TColorSettings::ReadSettings(const TRegConfigSaver& saver) { ReadRotSettings(*this, Settings(), saver); }

void TColorSettings::ReadFullLineColor(const TRegConfigSaver& saver) {
  const std::string& path = saver.RegPath().Key().Path();
  // The old value decides the branch and wins even if a new one is stored too. Once it is deleted
  // below, later loads take the other branch.
  if (RegistryEntryExists(path, "Full_Line_Color")) {
    m_flcFullLineColor = saver.LoadConfig("Full_Line_Color", true) ? TFullLineColorType::flcOrderStatus
                                                                   : TFullLineColorType::flcDontPaint;
    // Written before the old value is deleted, so an interruption between the two steps leaves the
    // old one in place and the next load converts it again.
    WriteRegInteger(path, "New_Full_Line_Color", Ord(m_flcFullLineColor));
    DeleteRegValue(path, "Full_Line_Color");
    AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : Converted config Full_Line_Color");
  } else {
    // The number is the enumerator's ordinal, as Ord writes it above; 1 is used when nothing is
    // stored. The typed 1 makes this an integer default, unlike the bool passed for the old value.
    m_flcFullLineColor = static_cast<TFullLineColorType>(saver.LoadConfig("New_Full_Line_Color", std::int32_t{1}));
  }
}

}  // namespace velmar

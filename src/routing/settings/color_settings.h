// The colours of the order ticket, the book, the trades and each order status, each kept in the registry below the
// routing key. Part of the routing preferences, which own it and read it at load.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "model/market/display_types.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"
#include "routing/settings/rot_setting.h"

namespace velmar {

class TRegConfigSaver;
class TRotConfigManager;

class TColorSettings {
 public:
  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);
  // New_Full_Line_Color, taken over from the old yes-or-no Full_Line_Color when that is still stored.
  void ReadFullLineColor(const TRegConfigSaver& saver);

  VELMAR_ROT_SETTING(TColor, BoletaSellColor, m_clBoletaSellColor)
  VELMAR_ROT_SETTING(TColor, BoletaBuyColor, m_clBoletaBuyColor)
  VELMAR_ROT_SETTING(TColor, BookOfferColor, m_clBookOfferColor)
  VELMAR_ROT_SETTING(TColor, TimesTradesColor, m_clTimesTradesColor)
  VELMAR_ROT_SETTING(TColor, OpenOrderColor, m_clOpenOrderColor)
  VELMAR_ROT_SETTING(TColor, ExecOrderColor, m_clExecOrderColor)
  VELMAR_ROT_SETTING(TColor, ParcOrderColor, m_clParcOrderColor)
  VELMAR_ROT_SETTING(TColor, CancOrderColor, m_clCancOrderColor)
  VELMAR_ROT_SETTING(TColor, RejecOrderColor, m_clRejecOrderColor)
  VELMAR_ROT_SETTING(TColor, RecvOrderColor, m_clRecvOrderColor)
  VELMAR_ROT_SETTING(TColor, WaitOrderColor, m_clWaitOrderColor)
  VELMAR_ROT_SETTING(TColor, SuspOrderColor, m_clSuspOrderColor)
  VELMAR_ROT_SETTING(TColor, ProcOrderColor, m_clProcOrderColor)
  VELMAR_ROT_SETTING(TColor, OtherOrderColor, m_clOtherOrderColor)
  VELMAR_ROT_SETTING(TColor, ExpOrderColor, m_clExpOrderColor)
  VELMAR_ROT_SETTING(bool, ColorTimesTrades, m_bColorTimesTrades)
  VELMAR_ROT_SETTING(TFullLineColorType, FullLineColor, m_flcFullLineColor)
  TColor BoletaSellColorPlus10() const { return m_clBoletaSellColorPlus10; }
  TColor BoletaSellColorPlus20() const { return m_clBoletaSellColorPlus20; }
  TColor BoletaSellColorMinus10() const { return m_clBoletaSellColorMinus10; }
  TColor BoletaSellColorMinus20() const { return m_clBoletaSellColorMinus20; }
  TColor BoletaBuyColorPlus10() const { return m_clBoletaBuyColorPlus10; }
  TColor BoletaBuyColorPlus20() const { return m_clBoletaBuyColorPlus20; }
  TColor BoletaBuyColorMinus10() const { return m_clBoletaBuyColorMinus10; }
  TColor BoletaBuyColorMinus20() const { return m_clBoletaBuyColorMinus20; }
  // Its setter changes nothing.
  bool ColorBookOffers() const { return m_bColorBookOffers; }
  void SetColorBookOffers(bool) {}

 private:
  using TSelf = TColorSettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  TColor m_clBoletaSellColor = c_clDefaultColor;
  TColor m_clBoletaBuyColor = c_clDefaultColor;
  TColor m_clBoletaSellColorPlus10 = c_clDefaultColor;
  TColor m_clBoletaSellColorPlus20 = c_clDefaultColor;
  TColor m_clBoletaSellColorMinus10 = c_clDefaultColor;
  TColor m_clBoletaSellColorMinus20 = c_clDefaultColor;
  TColor m_clBoletaBuyColorPlus10 = c_clDefaultColor;
  TColor m_clBoletaBuyColorPlus20 = c_clDefaultColor;
  TColor m_clBoletaBuyColorMinus10 = c_clDefaultColor;
  TColor m_clBoletaBuyColorMinus20 = c_clDefaultColor;
  TColor m_clBookOfferColor = c_clDefaultColor;
  TColor m_clTimesTradesColor = c_clDefaultColor;
  bool m_bColorBookOffers = true;
  bool m_bColorTimesTrades = true;
  TFullLineColorType m_flcFullLineColor = TFullLineColorType::flcOrderStatus;
  TColor m_clOpenOrderColor = c_clDefaultColor;
  TColor m_clExecOrderColor = c_clDefaultColor;
  TColor m_clParcOrderColor = c_clDefaultColor;
  TColor m_clCancOrderColor = c_clDefaultColor;
  TColor m_clRejecOrderColor = c_clDefaultColor;
  TColor m_clRecvOrderColor = c_clDefaultColor;
  TColor m_clWaitOrderColor = c_clDefaultColor;
  TColor m_clSuspOrderColor = c_clDefaultColor;
  TColor m_clProcOrderColor = c_clDefaultColor;
  TColor m_clOtherOrderColor = c_clDefaultColor;
  TColor m_clExpOrderColor = c_clDefaultColor;
};

}  // namespace velmar

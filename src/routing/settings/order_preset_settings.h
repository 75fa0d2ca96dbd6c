// The ready-made values that the chart-trading panel and the order ticket offer: quantities, totals, strategies and
// the default validity, with the panel's side and colour, which are kept beside them below the panel's key; the totals
// have a key of their own. Part of the routing preferences, which own it and read it at load.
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

class TOrderPresetSettings {
 public:
  TOrderPresetSettings();

  // Reads the group's settings in the loader's order; a missing one takes its default, which is then stored.
  void ReadSettings(const TRegConfigSaver& saver);
  // ValidityDefaultDate, `strNow` when it is missing.
  void ReadValidityDefaultDate(const TRegConfigSaver& saver, const std::string& strNow);

  VELMAR_ROT_SETTING(bool, MorePreDefValues, m_bMorePreDefValues)
  VELMAR_ROT_SETTING(bool, Validity, m_bValidity)
  VELMAR_ROT_SETTING(bool, PreDefValuesTotal, m_bPreDefValuesTotal)
  VELMAR_ROT_SETTING(bool, PreDefStrategies, m_bPreDefStrategies)
  VELMAR_ROT_SETTING(bool, PreDefValuesDOM, m_bPreDefValuesDOM)
  VELMAR_ROT_SETTING(bool, PreDefValuesTotalDOM, m_bPreDefValuesTotalDOM)
  VELMAR_ROT_SETTING(bool, IsChartTradingOnLeft, m_bIsChartTradingOnLeft)
  VELMAR_ROT_SETTING(bool, ValidityDefaultEnable, m_bValidityDefaultEnable)
  VELMAR_ROT_SETTING(std::int32_t, PreDefValuesTotalOp, m_bPreDefValuesTotalOp)
  VELMAR_ROT_SETTING(std::int32_t, PreDefValuesOp, m_nPreDefValuesOp)
  VELMAR_ROT_SETTING(std::int32_t, PreDefStrategiesQtd, m_nPreDefStrategiesQtd)
  VELMAR_ROT_SETTING(std::int32_t, PreDefValuesOpDOM, m_nPreDefValuesOpDOM)
  VELMAR_ROT_SETTING(std::int32_t, PreDefValuesTotalOpDOM, m_nPreDefValuesTotalOpDOM)
  VELMAR_ROT_SETTING(std::string, PreDefStrat1, m_strPreDefStrat1)
  VELMAR_ROT_SETTING(std::string, PreDefStrat2, m_strPreDefStrat2)
  VELMAR_ROT_SETTING(std::string, PreDefStrat3, m_strPreDefStrat3)
  VELMAR_ROT_SETTING(std::string, PreDefStrat4, m_strPreDefStrat4)
  // The theme's colour while the stored one is the default; a colour equal to the theme's is stored as the default.
  TColor ChartTradingColor() const;
  void SetChartTradingColor(TColor value);
  TColor ChartTradingColorDefault() const { return m_clChartTradingColor; }
  std::uint8_t ValidityDefault() const { return m_btfValidityDefault; }
  TDateTime ValidityDefaultDate() const { return m_dtValidityDefaultDate; }
  void SetValidityDefaultDate(TDateTime value);
  VELMAR_ROT_SETTING(std::int32_t, nTot, m_nTot)
  VELMAR_ROT_SETTING(std::int32_t, nTot2, m_nTot2)
  VELMAR_ROT_SETTING(std::int32_t, nTot3, m_nTot3)
  VELMAR_ROT_SETTING(std::int32_t, nTot4, m_nTot4)
  VELMAR_ROT_SETTING(std::int32_t, nTot5, m_nTot5)
  VELMAR_ROT_SETTING(std::int32_t, nTot6, m_nTot6)
  std::uint8_t PreDefCurrencyTotal() const { return m_pcPreDefCurrencyTotal; }

 private:
  using TSelf = TOrderPresetSettings;
  static std::span<const TRotSetting<TSelf>> Settings();

  // Writes the setting that `field` backs when `value` differs from it.
  template <class T>
  bool Store(T TSelf::*field, std::type_identity_t<T> value);

  bool m_bMorePreDefValues = false;
  bool m_bValidity = false;
  bool m_bPreDefValuesTotal = false;
  std::int32_t m_bPreDefValuesTotalOp = 0;  // a number, whatever its name says
  std::int32_t m_nPreDefValuesOp = 0;
  std::uint8_t m_pcPreDefCurrencyTotal;  // by the user's country
  bool m_bPreDefStrategies = false;
  std::int32_t m_nPreDefStrategiesQtd = 0;
  std::int32_t m_nTot = 20;
  std::int32_t m_nTot2 = 50;
  std::int32_t m_nTot3 = 100;
  std::int32_t m_nTot4 = 250;
  std::int32_t m_nTot5 = 500;
  std::int32_t m_nTot6 = 1000;
  std::string m_strPreDefStrat1;
  std::string m_strPreDefStrat2;
  std::string m_strPreDefStrat3;
  std::string m_strPreDefStrat4;
  bool m_bIsChartTradingOnLeft = false;
  TColor m_clChartTradingColor = c_clDefaultColor;
  bool m_bPreDefValuesDOM = false;
  std::int32_t m_nPreDefValuesOpDOM = 0;
  bool m_bPreDefValuesTotalDOM = false;
  std::int32_t m_nPreDefValuesTotalOpDOM = 0;
  std::uint8_t m_btfValidityDefault = 200;  // no validity
  bool m_bValidityDefaultEnable = false;
  TDateTime m_dtValidityDefaultDate;  // the server's date at creation
};

}  // namespace velmar

/*
 * Loads and stores the preset values, strategies, totals and validity defaults of order entry. The
 * table spreads its rows over two registry keys, CT and TC, and serves both ReadSettings and
 * Store. The default validity date has no row and goes through its own reader and setter. The
 * chart trading colour is kept either as a chosen colour or as a marker meaning "follow the
 * theme", which its getter resolves on each call.
 */
#include "routing/settings/order_preset_settings.h"

#include "core/globals.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TOrderPresetSettings;

}  // namespace

namespace {

// Only decides the default of the preset-total currency.
constexpr std::string_view c_strUserCountryCode = "BR";

}  // namespace

// The currency total starts at 2 while the country code is BR, and would start at 1 for another
// code. The validity date starts as the server's current day, without its time.
TOrderPresetSettings::TOrderPresetSettings()
    : m_pcPreDefCurrencyTotal(c_strUserCountryCode != "BR" ? 1 : 2),
      m_dtValidityDefaultDate(DateOf(GetServerDateTime())) {}

void TOrderPresetSettings::ReadValidityDefaultDate(const TRegConfigSaver& saver, const std::string& strNow) {
  const TRotConfigKeys keys = TRotConfigKeys::Current();
  // The name and the CT key must match those in SetValidityDefaultDate. A missing entry takes the
  // caller's strNow, which therefore has to be text that ParseStoredDate can read.
  m_dtValidityDefaultDate =
      ParseStoredDate(saver.LoadConfig("ValidityDefaultDate", std::string_view(strNow), SectionOf(keys, TRotKey::CT)));
}

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TOrderPresetSettings::Settings() {
  using enum TRotKey;
  // CT and TC are separate keys with similar names: only the six totals and their currency belong
  // to TC. A row under the wrong one would be looked up in the wrong place. The first total's
  // field is m_nTot, without a number.
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_bMorePreDefValues, CT, "MorePreDefValues", c_Current},
      {&G::m_bValidity, CT, "Validity", c_Current},
      {&G::m_bPreDefValuesTotal, CT, "PreDefValuesTotal", c_Current},
      {&G::m_bPreDefStrategies, CT, "PreDefStrategies", c_Current},
      {&G::m_bPreDefValuesDOM, CT, "PreDefValuesDOM", c_Current},
      {&G::m_bPreDefValuesTotalDOM, CT, "PreDefValuesTotalDOM", c_Current},
      {&G::m_bIsChartTradingOnLeft, CT, "IsChartTradingOnLeft", c_Current},
      {&G::m_bValidityDefaultEnable, CT, "ValidityDefaultEnable", c_Current},
      {&G::m_bPreDefValuesTotalOp, CT, "PreDefValuesTotalOp", c_Current},
      {&G::m_nPreDefValuesOp, CT, "PreDefValuesQtdOp", c_Current},
      {&G::m_nPreDefStrategiesQtd, CT, "PreDefStrategiesQtd", c_Current},
      {&G::m_nPreDefValuesOpDOM, CT, "PreDefValuesQtdOpDOM", c_Current},
      {&G::m_nPreDefValuesTotalOpDOM, CT, "PreDefValuesTotalOpDOM", c_Current},
      {&G::m_strPreDefStrat1, CT, "PreDefStrat1", c_Current},
      {&G::m_strPreDefStrat2, CT, "PreDefStrat2", c_Current},
      {&G::m_strPreDefStrat3, CT, "PreDefStrat3", c_Current},
      {&G::m_strPreDefStrat4, CT, "PreDefStrat4", c_Current},
      {&G::m_clChartTradingColor, CT, "ChartTradingColor", c_Current},
      {&G::m_btfValidityDefault, CT, "ValidityDefault", c_Current},
      // Preset totals
      {&G::m_nTot, TC, "Total1", c_Current},
      {&G::m_nTot2, TC, "Total2", c_Current},
      {&G::m_nTot3, TC, "Total3", c_Current},
      {&G::m_nTot4, TC, "Total4", c_Current},
      {&G::m_nTot5, TC, "Total5", c_Current},
      {&G::m_nTot6, TC, "Total6", c_Current},
      {&G::m_pcPreDefCurrencyTotal, TC, "PreDefCurrencyTotal", c_Current},
  };
  return c_arSettings;
}

template <class T>
bool TOrderPresetSettings::Store(T G::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

// Instantiated for callers outside this file, which cannot see Store's body. SetChartTradingColor
// gets its version from its own call below.
template bool TOrderPresetSettings::Store(bool G::*, bool);
template bool TOrderPresetSettings::Store(std::int32_t G::*, std::int32_t);
template bool TOrderPresetSettings::Store(std::string G::*, std::string);

void TOrderPresetSettings::ReadSettings(const TRegConfigSaver& saver) { ReadRotSettings(*this, Settings(), saver); }

TColor TOrderPresetSettings::ChartTradingColor() const {
  // The marker is never returned from here as it stands; it is replaced by the colour of the
  // current theme, so an unchosen colour changes along with DarkThemeFlag.
  if (m_clChartTradingColor != c_clDefaultColor) return m_clChartTradingColor;
  return DarkThemeFlag ? c_clDarkThemeChartTrading : c_clLightThemeChartTrading;
}

void TOrderPresetSettings::SetChartTradingColor(TColor value) {
  const TColor theme = DarkThemeFlag ? c_clDarkThemeChartTrading : c_clLightThemeChartTrading;
  // Choosing the current theme's own colour stores the marker instead. In the dark theme, passing
  // c_clDarkThemeChartTrading therefore gives c_clLightThemeChartTrading after a switch to light,
  // while any other colour stays fixed across themes.
  Store(&G::m_clChartTradingColor, value == theme ? c_clDefaultColor : value);
}

void TOrderPresetSettings::SetValidityDefaultDate(TDateTime value) {
  if (value == m_dtValidityDefaultDate) return;
  m_dtValidityDefaultDate = value;
  WriteRegString(TRotConfigKeys::Current().strCT, "ValidityDefaultDate", DateText(value));
}

}  // namespace velmar

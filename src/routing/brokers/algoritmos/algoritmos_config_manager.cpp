/*
 * Fills the preferences from the registry when the manager is created, then stores, logs and
 * announces later changes. Loading goes through the groups of settings first to last inside one
 * guard, and ends with a log of the values in force. The setters declared in the header come down
 * to Store, with StoreLogged adding a log line and NotifyRefreshConfig a call to the listeners.
 * The extra-keys setting is also handed to the component manager, at load as well as on a change.
 */
#include "routing/brokers/algoritmos/algoritmos_config_manager.h"

#include <fmt/format.h>

#include <vector>

#include "core/component_support.h"
#include "core/guarded.h"
#include "core/registry_keys.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// The overloads let StoreLogged and SettingsLogText format a setting by its type alone. A setting
// of another type needs its own overload, or an implicit conversion may pick one of these or make
// the call ambiguous.
std::string ValueText(bool value) { return std::string(BoolToLogText(value)); }
std::string ValueText(std::int32_t value) { return std::to_string(value); }
std::string ValueText(double value) { return FloatToStr(value); }

}  // namespace

// The trailing separator lets callers append a sub-key name directly, as the task colours do with
// "Colors".
std::string TAlgoritmosConfigManager::AlgoritmosKey() { return ProgramRegistryKey() + "Algoritmos\\"; }

// The end time is set to 17:58:59 before the load, which uses it as the fallback when
// "FastBEEndTime" is not stored. The virtual call in the body runs this class's own version, as
// the base part is already built.
TAlgoritmosConfigManager::TAlgoritmosConfigManager() : m_dtFastBEEndtime(EncodeTime(17, 58, 59, 0)) {
  LoadAllConfigs();
}

// Loading.

void TAlgoritmosConfigManager::LoadAllConfigs() {
  // A failure ends the loading where it is; what was read stays.
  Guarded(
      [&] {
        m_Defaults.LoadDefaults();
        m_Defaults.LoadInBrokerPopups();
        ReadMainKey();
        m_TaskColors.ReadColors();
        const TRegConfigSaver saver(AlgoritmosKey());
        // Goes through the setter rather than assigning the field, so that the component manager
        // gets the loaded value too.
        SetExtraKeys(ReadRegValue(saver, "ExtraKeys", {}, m_bExtraKeys));
        // The basket values are kept as single bytes and read with fixed fallbacks, bdsLongShort
        // and 0, so a repeated load does not keep the current value when the name is missing, as
        // ReadMainKey does.
        m_BasketDefaultStrat = static_cast<TBasketDefaultStrategy>(
            RegKeyReadByte(saver.RegPath(), "BasketDefaultStrat", Ord(TBasketDefaultStrategy::bdsLongShort), {}));
        m_BasketDefaultStratType = RegKeyReadByte(saver.RegPath(), "BasketDefaultStratType", 0, {});
        // Comes after the reads, since the text is built from the fields and not from the
        // registry.
        AppendLogAlgoritmos(SettingsLogText());
        for (const auto& [name, config] : {std::pair{"General", &m_Defaults.GeneralInBrokerPopup()},
                                           std::pair{"Modify", &m_Defaults.ModifyInBrokerPopup()},
                                           std::pair{"Cancel", &m_Defaults.CancelInBrokerPopup()}}) {
          AppendLogAlgoritmos("TAlgoritmosConfigManager.LoadAllConfigs {} Inbroker Configs: \n\r{}", name,
                              config->ToString());
        }
      },
      [](const std::string&) {});
}

void TAlgoritmosConfigManager::ReadMainKey() {
  const TRegConfigSaver saver(AlgoritmosKey());
  // The field's current value is its own fallback: a missing "DecimalDigits" leaves the initial 4
  // on a first load, and on a later one whatever the field holds by then. The generic parameter
  // lets the same lambda read each type and serve as the visitor of the ticket places.
  const auto read = [&](std::string_view name, auto& field) { field = ReadRegValue(saver, name, {}, field); };
  read("Confirm_NewTask", m_bConfirmNewTask);
  read("Confirm_CancelTask", m_bConfirmCancelTask);
  TAlgoTicketPlaceSettings::VisitTicketPlaces(m_TicketPlaces, read);
  read("KeepOpen", m_bKeepOpen);
  read("KeepBasketOpen", m_bKeepBasketOpen);
  read("TicksIWouldPrice", m_nTicksIWouldPrice);
  read("DecimalDigits", m_nDecimalDigits);
  read("StartPaused", m_bStartPaused);
  read("ResendTime", m_bResendTime);
  read("SaveCrossMode", m_bSaveCrossMode);
  read("CancelEncilhadoOnPause", m_bCancelEncilhadoOnPause);
  read("AccountEmptyOnCreate", m_bAccountEmptyOnCreate);
  read("UseFastBestExecution", m_bUseFastBE);
  read("FastBEQtdOrder", m_nFastBEQtd);
  read("FastBEMiniPerc", m_dFastBEPerc);
  read("FastBEDeepQty", m_bFastBEDeepQty);
  read("FastBEUseEndTime", m_bFastBEUseEndtime);
  read("FastBEEndTime", m_dtFastBEEndtime);
  read("DefaultIceberg", m_nDefaultIceberg);
  read("SendFractionalOrder", m_bSendFractionalOrder);
}

// Builds one text with a line for each setting. The labels are meant for the log and may differ
// from the stored names: "FastBEQtd" is stored as "FastBEQtdOrder".
std::string TAlgoritmosConfigManager::SettingsLogText() const {
  std::vector<std::pair<std::string, std::string>> values = {
      {"ConfirmCancelTask", ValueText(m_bConfirmCancelTask)},
      {"ConfirmFracOrder", ValueText(m_bConfirmFracOrder)},
      {"ConfirmNegativeSpread", ValueText(m_bConfirmNegativeSpread)},
      {"ConfirmDelayedTime", ValueText(m_bConfirmDelayedTime)},
      {"ConfirmCareWithPrice", ValueText(m_bConfirmCareWithPrice)},
      {"ConfirmAggressiveSpread", ValueText(m_bConfirmAggressiveSpread)},
      {"ConfirmSendSpreadBook", ValueText(m_bConfirmSendSpreadBook)},
      {"DecimalDigits", ValueText(m_nDecimalDigits)},
      {"KeepOpen", ValueText(m_bKeepOpen)},
      {"KeepBasketOpen", ValueText(m_bKeepBasketOpen)},
      {"TicksIWouldPrice", ValueText(m_nTicksIWouldPrice)},
      {"StartPaused", ValueText(m_bStartPaused)},
      {"ResendTime", ValueText(m_bResendTime)},
      {"SaveCrossMode", ValueText(m_bSaveCrossMode)},
      {"OnlyTabPriceQtd", ValueText(m_bOnlyTabPriceQtd)},
      {"CancelEncilhadoOnPause", ValueText(m_bCancelEncilhadoOnPause)},
      {"AccountEmptyOnCreate", ValueText(m_bAccountEmptyOnCreate)},
      {"SendFractionalOrder", ValueText(m_bSendFractionalOrder)},
      {"UseFastBE", ValueText(m_bUseFastBE)},
      {"FastBEMiniPerc", ValueText(m_dFastBEPerc)},
      {"DefaultIceberg", ValueText(m_nDefaultIceberg)},
      {"FastBEDeepQty", ValueText(m_bFastBEDeepQty)},
      {"FastBEUseEndtime", ValueText(m_bFastBEUseEndtime)},
      {"FastBEEndTime", TimeToStr(m_dtFastBEEndtime)},
  };
  // The log names an edge as it is stored, without the underscore.
  TAlgoTicketPlaceSettings::VisitTicketPlaces(m_TicketPlaces, [&](std::string_view name, std::int32_t edge) {
    // A copy is edited because the view points at the literal given by the visitor: "Spread_Left"
    // with 15 becomes the line "SpreadLeft: 15".
    std::string label(name);
    std::erase(label, '_');
    values.emplace_back(std::move(label), ValueText(edge));
  });
  values.emplace_back("FastBEQtd", ValueText(m_nFastBEQtd));
  // The one Boolean written as a number.
  values.emplace_back("ExtraKeys", m_bExtraKeys ? "-1" : "0");
  std::string text =
      "TAlgoritmosConfigManager.LoadAllConfigs Tessen Configs:\n\rConfirmNewTask: " + ValueText(m_bConfirmNewTask);
  for (const auto& [label, value] : values) text += fmt::format("\n\r{}: {}", label, value);
  // The type is a std::uint8_t, which fmt prints as a number and not as a character.
  return text + fmt::format("\n\rBasketDefaultStrat:{}\n\rBasketDefaultStratType:{}",
                            BasketDefaultStrategyToString(m_BasketDefaultStrat), m_BasketDefaultStratType);
}

// Setters.

template <class T>
bool TAlgoritmosConfigManager::StoreLogged(std::string_view strSetter, std::string_view strValue, T Value, T& Field) {
  if (!Store(strValue, Value, Field)) return false;
  // Logs the field after the store has updated it, so the line shows the value now held.
  AppendLogAlgoritmos("TAlgoritmosConfigManager.{}={}", strSetter, ValueText(Field));
  return true;
}

// The template is defined here but called from setters inlined wherever the header is included, so
// each type in use must be instantiated here. A setting of a new type needs another line, or its
// callers fail to link.
template bool TAlgoritmosConfigManager::StoreLogged(std::string_view, std::string_view, bool, bool&);
template bool TAlgoritmosConfigManager::StoreLogged(std::string_view, std::string_view, std::int32_t, std::int32_t&);
template bool TAlgoritmosConfigManager::StoreLogged(std::string_view, std::string_view, double, double&);

// A listener that fails is reported and removed, and the others are still told, even when the failing one left the list
// during its own call.
void TAlgoritmosConfigManager::NotifyRefreshConfig() {
  m_lstSubscribers.ForEachItem(TWalkOrder::Forward, [&](const TSubscriberItem<IAlgoConfigNotifiable>& item) {
    // Taken before the call, because a listener may remove itself while refreshing and its
    // position would then be lost to the error report.
    const int index = m_lstSubscribers.IndexOf(item.pValue);
    Guarded([&] { item.pValue->RefreshConfig(); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(
                  this, fmt::format("TAlgoritmosConfigManager.NotifyRefreshConfig : nIndex={} Class={} ERROR={}", index,
                                    item.strName, error));
              m_lstSubscribers.Remove(item);
            });
  });
}

void TAlgoritmosConfigManager::SetDefaultFastBEEndTime(TDateTime Value) {
  // Uses Store directly because the log line needs TimeToStr, where StoreLogged would format with
  // ValueText.
  if (!Store("FastBEEndTime", Value, m_dtFastBEEndtime)) return;
  AppendLogAlgoritmos("TAlgoritmosConfigManager.SetDefaultFastBEEndTime={}", TimeToStr(Value));
}

void TAlgoritmosConfigManager::SetBasketDefaultStratType(std::uint8_t Value) {
  // The byte is written by RegKeyWriteByte and not through Store, so the check for an unchanged
  // value is made here; it avoids a needless write and log line.
  if (Value == m_BasketDefaultStratType) return;
  m_BasketDefaultStratType = Value;
  RegKeyWriteByte(TRegIniFile(AlgoritmosKey()), "BasketDefaultStratType", Value, {});
  AppendLogAlgoritmos("TAlgoritmosConfigManager.SetBasketDefaultStratType={}", Value);
}

// The components hear the value whether or not it changed.
void TAlgoritmosConfigManager::SetExtraKeys(bool Value) {
  if (Store("ExtraKeys", Value, m_bExtraKeys)) {
    AppendLogAlgoritmos("TAlgoritmosConfigManager.SetExtraKeys={}", ValueText(Value));
  }
  // There may be no component manager, in which case the value is just kept.
  if (TCustomBrivantoComponentManager* components = CustomBrivantoComponentManager()) components->SetExtraKeys(Value);
}

}  // namespace velmar

/*
 * Loads and stores two flags through a table, and the default account through a reader and a
 * setter of its own. The account is kept as key text, made by ToKey and parsed by FromString2. No
 * row ties those two methods together, so both must keep using the name DefaultAccDesc and the D
 * key.
 */
#include "routing/settings/default_account_settings.h"

#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using G = TDefaultAccountSettings;

}  // namespace

// In the order in which the loader reads them.
std::span<const TRotSetting<G>> TDefaultAccountSettings::Settings() {
  using enum TRotKey;
  static constexpr TRotSetting<G> c_arSettings[] = {
      {&G::m_bDefaultAccountEnabled, D, "DefaultAccountEnabled", Is(0)},
      {&G::m_bHasSetTovarDayTrade, D, "HasSetTovarDayTrade", Is(0)},
  };
  return c_arSettings;
}

template <class T>
bool TDefaultAccountSettings::Store(T G::*field, std::type_identity_t<T> value) {
  return StoreRotSetting(*this, Settings(), field, std::move(value));
}

template bool TDefaultAccountSettings::Store(bool G::*, bool);

void TDefaultAccountSettings::ReadSettings(const TRegConfigSaver& saver) { ReadRotSettings(*this, Settings(), saver); }

void TDefaultAccountSettings::SetDefaultAccDesc(const TAccountDescription& value) {
  // Setting the same account again ends here, without a registry write.
  if (value == m_DefaultAccountDescription) return;
  m_DefaultAccountDescription = value;
  WriteRegString(TRotConfigKeys::Current().strD, "DefaultAccDesc", m_DefaultAccountDescription.ToKey());
}

void TDefaultAccountSettings::ReadDefaultAccDesc(const TRegConfigSaver& saver) {
  const TRotConfigKeys keys = TRotConfigKeys::Current();
  // A missing entry falls back to the key text of the empty account, so the parser still gets text
  // in ToKey's form.
  m_DefaultAccountDescription = TAccountDescription::FromString2(
      saver.LoadConfig("DefaultAccDesc", TAccountDescription::Empty().ToKey(), SectionOf(keys, TRotKey::D)));
}

}  // namespace velmar

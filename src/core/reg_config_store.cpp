/*
 * Keeps one-byte settings as binary registry values, named by the section followed by the name;
 * the reader calls the writer to store its fallback.
 */
#include "core/reg_config_store.h"

namespace velmar {

void TRegConfigManager::RegKeyWriteByte(const TRegIniFile& key, std::string_view name, std::uint8_t value,
                                        std::string_view section) {
  WriteRegBinary(key, std::string(section).append(name), RecordBytes(value));
}

std::uint8_t TRegConfigManager::RegKeyReadByte(const TRegIniFile& key, std::string_view name, std::uint8_t fallback,
                                               std::string_view section) {
  const TBytes stored = ReadRegBinary(key, std::string(section).append(name));
  // An absent value arrives as no bytes and fails this test like a wrong length.
  if (stored.size() == 1) return stored.front();
  RegKeyWriteByte(key, name, fallback, section);
  return fallback;
}

}  // namespace velmar

// Reading and writing settings without ever throwing. Any thread. Texts, integers and Booleans are all stored as text,
// as TRegIniFile stores them. A read of a value that is missing or unreadable gives the default and stores it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/registry_keys.h"
#include "platform/bytes.h"
#include "platform/registry.h"

namespace velmar {

// On the key at a path, which is created when missing.
std::string ReadRegString(std::string_view path, std::string_view name, std::string_view fallback);
std::int32_t ReadRegInteger(std::string_view path, std::string_view name, std::int32_t fallback);
bool ReadRegBool(std::string_view path, std::string_view name, bool fallback);
void WriteRegString(std::string_view path, std::string_view name, std::string_view value);
void WriteRegInteger(std::string_view path, std::string_view name, std::int32_t value);
void WriteRegBool(std::string_view path, std::string_view name, bool value);
void DeleteRegValue(std::string_view path, std::string_view name);

// On a key, or on the sub-key that a section names.
std::string ReadStringValue(const TRegIniFile& key, std::string_view section, std::string_view name,
                            std::string_view fallback);
std::int32_t ReadIntegerValue(const TRegIniFile& key, std::string_view section, std::string_view name,
                              std::int32_t fallback);
bool ReadBoolValue(const TRegIniFile& key, std::string_view section, std::string_view name, bool fallback);
void WriteStringValue(const TRegIniFile& key, std::string_view section, std::string_view name, std::string_view value);
void WriteIntegerValue(const TRegIniFile& key, std::string_view section, std::string_view name, std::int32_t value);
void WriteBoolValue(const TRegIniFile& key, std::string_view section, std::string_view name, bool value);

// No bytes stand for no value, both ways. A failed write is ignored, so the caller learns of it from the result.
TBytes ReadRegBinary(const TRegIniFile& key, std::string_view name);
bool WriteRegBinary(const TRegIniFile& key, std::string_view name, TByteSpan bytes);
// The value is named `prefix` + `name`.
double ReadRegDouble(const TRegIniFile& key, std::string_view name, std::string_view prefix, double fallback);
void WriteRegDouble(const TRegIniFile& key, std::string_view name, std::string_view prefix, double value);

// Without a name: whether the key exists.
bool RegistryEntryExists(std::string_view path, std::string_view name = {});
bool RegistryEntryExists(const TRegIniFile* key, std::string_view section, std::string_view name);

// Deletes a key below ProgramRegistryKey with all that it holds.
void DeleteRegKeyTree(std::string_view subPath);

// This system has no machine-wide registry, so the text keeps the value that it came with.
void ReadLocalMachineString(std::string_view key, std::string_view name, std::string& text);

std::int32_t GetLoginCount();
void IncrementLoginCount();

// How far the market-data server's clock is from local UTC, in days.
inline constexpr std::string_view c_strZephelOffsetValue = "ZEPHEL_OFFSET_TO_LOCAL_UTC_REFERENCE";
double GetZephelOffsetToLocalUTCReference();

// Marks an asset, given by its identifier's ToString, to have its series loaded anew.
void WriteCorruptTicker(std::string_view assetText);

// At least two digits, or three for a width of 3 or more, and then the suffix.
std::string IntToStrZeroPadded(std::string_view suffix, std::int32_t number, int width);

}  // namespace velmar

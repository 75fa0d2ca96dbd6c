// The persistent tree of keys and typed values, stored in the data folder. Any thread, and several processes at once.
// Paths are separated by backslashes; key and value names ignore case. Failures throw ERegistryException.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/exceptions.h"

namespace velmar {

VELMAR_EXCEPTION(ERegistryException, Exception);

// Names a key, which need not exist, and holds nothing open. Writing a value creates the key.
class TRegistryKey {
 public:
  // Leading, doubled and trailing backslashes make no difference.
  explicit TRegistryKey(std::string_view path);

  // Without a backslash at either end.
  const std::string& Path() const { return m_strPath; }
  TRegistryKey SubKey(std::string_view path) const;

  bool Exists() const;
  // With its missing parents.
  void Create() const;
  // With its values and all keys below it. False when there was no such key.
  bool DeleteTree() const;
  // Gives the key, with all that it holds, another path. Throws, and changes nothing, when that one exists.
  void MoveTo(const TRegistryKey& target) const;
  // Sorted without regard to case.
  std::vector<std::string> SubKeyNames() const;
  // The first of `SubKeyNames` that begins with `prefix`, minding case; the store looks at no other sub-key.
  std::optional<std::string> FirstSubKeyNameStartingWith(std::string_view prefix) const;

  bool ValueExists(std::string_view name) const;
  bool DeleteValue(std::string_view name) const;
  // In the order in which they were first written.
  std::vector<std::string> ValueNames() const;

  // A missing value gives nullopt and one of another type throws. A Boolean is an integer, a double or a 64-bit
  // integer its 8 binary bytes.
  std::optional<std::string> ReadString(std::string_view name) const;
  std::optional<std::int32_t> ReadInteger(std::string_view name) const;
  std::optional<bool> ReadBool(std::string_view name) const;
  std::optional<double> ReadDouble(std::string_view name) const;
  std::optional<std::int64_t> ReadInt64(std::string_view name) const;
  std::optional<TBytes> ReadBinary(std::string_view name) const;

  void WriteString(std::string_view name, std::string_view value) const;
  void WriteInteger(std::string_view name, std::int32_t value) const;
  void WriteBool(std::string_view name, bool value) const;
  void WriteDouble(std::string_view name, double value) const;
  void WriteBinary(std::string_view name, TByteSpan value) const;

 private:
  std::string m_strPath;
};

// An INI-style view of a key: a section is a sub-key (the empty one is the key itself) and every value is text.
class TRegIniFile {
 public:
  // Creates the key. When the store fails, it is the reads and writes that say so.
  explicit TRegIniFile(std::string_view path);

  const TRegistryKey& Key() const { return m_Key; }
  TRegistryKey Section(std::string_view section) const { return m_Key.SubKey(section); }

  // A missing value, or a text that is no number, gives the fallback and writes nothing.
  std::string ReadString(std::string_view section, std::string_view name, std::string_view fallback) const;
  std::int32_t ReadInteger(std::string_view section, std::string_view name, std::int32_t fallback) const;
  bool ReadBool(std::string_view section, std::string_view name, bool fallback) const;

  void WriteString(std::string_view section, std::string_view name, std::string_view value) const;
  void WriteInteger(std::string_view section, std::string_view name, std::int32_t value) const;
  void WriteBool(std::string_view section, std::string_view name, bool value) const;

 private:
  TRegistryKey m_Key;
};

// The steps that the store's statements have taken in this process: a measure of its work that does not depend on the
// machine or its load.
std::uint64_t RegistryStoreSteps();

// Lets go of the store's file. The next use opens the store of the data folder as it is then.
void CloseRegistry();

}  // namespace velmar

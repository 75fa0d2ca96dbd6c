/*
 * Moves settings between the registry and its callers, turning registry exceptions into defaults,
 * ignored writes or log lines. Boolean calls become integer calls and integer calls become text
 * calls, so these kinds meet in ReadRegString and WriteRegString; the section variants first
 * resolve a path and then take the same route. Binary values and doubles go straight to the key
 * object. The login count, the clock offset and the asset marks build on the same guards.
 */
#include "core/registry_config.h"

#include <cmath>

#include "core/guarded.h"
#include "logging/log.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr std::string_view kLoginCount = "LoginCount";
constexpr double kDefaultZephelOffset = 0.125;  // three hours
// In days, like the default, and applied to both signs: 48 hours either way.
constexpr double kMaxZephelOffset = 2;

// The empty handler drops the error text. The result still tells whether the work ran through,
// which WriteRegBinary passes on.
bool IgnoringErrors(const auto& work) {
  return Guarded(work, [](const std::string&) {});
}

// Empty when the value is missing or unreadable, and the default has taken its place.
std::optional<std::string> ReadOrStoreDefault(const TRegistryKey& key, std::string_view name,
                                              std::string_view defaultText) {
  std::optional<std::string> text;
  IgnoringErrors([&] { text = key.ReadString(name); });
  // Guarded apart from the read, so a read that throws still gets here, and a failed write does
  // not disturb the result.
  if (!text) IgnoringErrors([&] { key.WriteString(name, defaultText); });
  return text;
}

std::string SectionPath(const TRegIniFile& key, std::string_view section) { return key.Section(section).Path(); }

}  // namespace

std::string ReadRegString(std::string_view path, std::string_view name, std::string_view fallback) {
  return ReadOrStoreDefault(TRegistryKey(path), name, fallback).value_or(std::string(fallback));
}

std::int32_t ReadRegInteger(std::string_view path, std::string_view name, std::int32_t fallback) {
  // A stored text that is no number yields the fallback but is not replaced: with "abc" stored and
  // a fallback of 5, the result is 5 and "abc" stays.
  return StrToIntDef(ReadRegString(path, name, std::to_string(fallback)), fallback);
}

bool ReadRegBool(std::string_view path, std::string_view name, bool fallback) {
  // Every integer but 0 counts as true, so a stored "2" reads as true.
  return ReadRegInteger(path, name, fallback ? 1 : 0) != 0;
}

void WriteRegString(std::string_view path, std::string_view name, std::string_view value) {
  IgnoringErrors([&] { TRegistryKey(path).WriteString(name, value); });
}

void WriteRegInteger(std::string_view path, std::string_view name, std::int32_t value) {
  WriteRegString(path, name, std::to_string(value));
}

void WriteRegBool(std::string_view path, std::string_view name, bool value) {
  WriteRegInteger(path, name, value ? 1 : 0);
}

void DeleteRegValue(std::string_view path, std::string_view name) {
  IgnoringErrors([&] {
    const TRegistryKey key(path);
    // Runs before the deletion, so a path that was missing exists afterwards.
    key.Create();
    key.DeleteValue(name);
  });
}

std::string ReadStringValue(const TRegIniFile& key, std::string_view section, std::string_view name,
                            std::string_view fallback) {
  return ReadRegString(SectionPath(key, section), name, fallback);
}

std::int32_t ReadIntegerValue(const TRegIniFile& key, std::string_view section, std::string_view name,
                              std::int32_t fallback) {
  return ReadRegInteger(SectionPath(key, section), name, fallback);
}

bool ReadBoolValue(const TRegIniFile& key, std::string_view section, std::string_view name, bool fallback) {
  return ReadRegBool(SectionPath(key, section), name, fallback);
}

void WriteStringValue(const TRegIniFile& key, std::string_view section, std::string_view name, std::string_view value) {
  WriteRegString(SectionPath(key, section), name, value);
}

void WriteIntegerValue(const TRegIniFile& key, std::string_view section, std::string_view name, std::int32_t value) {
  WriteRegInteger(SectionPath(key, section), name, value);
}

void WriteBoolValue(const TRegIniFile& key, std::string_view section, std::string_view name, bool value) {
  WriteRegBool(SectionPath(key, section), name, value);
}

TBytes ReadRegBinary(const TRegIniFile& key, std::string_view name) {
  TBytes bytes;
  // An absent value and a failed read both end as no bytes. Unlike the text reads, this stores no
  // default.
  IgnoringErrors([&] { bytes = key.Key().ReadBinary(name).value_or(TBytes()); });
  return bytes;
}

bool WriteRegBinary(const TRegIniFile& key, std::string_view name, TByteSpan bytes) {
  if (bytes.empty()) return IgnoringErrors([&] { key.Key().DeleteValue(name); });
  return IgnoringErrors([&] { key.Key().WriteBinary(name, bytes); });
}

double ReadRegDouble(const TRegIniFile& key, std::string_view name, std::string_view prefix, double fallback) {
  std::optional<double> value;
  // The prefix comes first in the stored name although it is the later parameter: name "B" with
  // prefix "A" reads "AB".
  IgnoringErrors([&] { value = key.Key().ReadDouble(std::string(prefix).append(name)); });
  if (!value) WriteRegDouble(key, name, prefix, fallback);
  return value.value_or(fallback);
}

void WriteRegDouble(const TRegIniFile& key, std::string_view name, std::string_view prefix, double value) {
  IgnoringErrors([&] { key.Key().WriteDouble(std::string(prefix).append(name), value); });
}

bool RegistryEntryExists(std::string_view path, std::string_view name) {
  // Remains false when the registry throws, so an unreadable entry counts as absent.
  bool exists = false;
  GuardedLog("VelmarConfigUtils.RegistryEntryExists Exception Error=", [&] {
    const TRegistryKey key(path);
    exists = name.empty() ? key.Exists() : key.ValueExists(name);
  });
  return exists;
}

bool RegistryEntryExists(const TRegIniFile* key, std::string_view section, std::string_view name) {
  if (!key) return false;
  // With neither section nor name, a non-null key is enough and the registry is not asked. A
  // section alone asks for the sub-key, and a name alone for a value in the key itself.
  return (section.empty() && name.empty()) || RegistryEntryExists(SectionPath(*key, section), name);
}

void DeleteRegKeyTree(std::string_view subPath) {
  IgnoringErrors([&] { TRegistryKey(ProgramRegistryKey()).SubKey(subPath).DeleteTree(); });
}

void ReadLocalMachineString(std::string_view, std::string_view, std::string&) {}

std::int32_t GetLoginCount() {
  std::int32_t count = 0;
  IgnoringErrors([&] { count = TRegIniFile(ProgramRegistryKey()).ReadInteger("", kLoginCount, 0); });
  return count;
}

void IncrementLoginCount() {
  GuardedLog("RuvUtils.IncrementLoginCount  Path=" + ProgramRegistryKey() + " Error=", [] {
    const TRegIniFile key(ProgramRegistryKey());
    const std::int32_t count = key.ReadInteger("", kLoginCount, 0);
    AppendLogVelmar("LoginCount={}", count);
    // Added as unsigned because signed overflow is undefined: 2147483647 wraps to -2147483648. The
    // line logged above shows the count before this step.
    key.WriteInteger("", kLoginCount, static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1));
  });
}

double GetZephelOffsetToLocalUTCReference() {
  double offset = kDefaultZephelOffset;
  IgnoringErrors(
      [&] { offset = TRegistryKey(ProgramRegistryKey()).ReadDouble(c_strZephelOffsetValue).value_or(offset); });
  // NaN compares false with any limit, so it needs its own test. Exactly 2 or -2 is kept, while
  // 2.5 gives 0.125; the stored value is not corrected here.
  if (std::isnan(offset) || std::abs(offset) > kMaxZephelOffset) {
    AppendLogError("GetZephelOffsetToLocalUTCReference: offset absurdo={}, usando padrao", FloatToStr(offset));
    offset = kDefaultZephelOffset;
  }
  AppendLogVelmar("GetZephelOffsetToLocalUTCReference: Result={}", FloatToStr(offset));
  return offset;
}

void WriteCorruptTicker(std::string_view assetText) {
  IgnoringErrors([&] {
    const TRegistryKey key(RegistryKeys().strDataReload);
    // An asset already marked is left alone, so repeated calls do not repeat the error line. That
    // line follows the write, so a write that throws logs nothing.
    if (key.ValueExists(assetText)) return;
    key.WriteString(assetText, "");
    AppendLogError("RuvUtils.WriteCorruptTicker ({})", assetText);
  });
}

std::string IntToStrZeroPadded(std::string_view suffix, std::int32_t number, int width) {
  // Adds two zeros at most, whatever the width. For width 3, 7 gives "007" and 42 gives "042"; for
  // width 2, 7 gives "07"; for width 5, 7 is still "007".
  const std::size_t zeros = (number <= 9 ? 1 : 0) + (width >= 3 && number < 100 ? 1 : 0);
  return std::string(zeros, '0').append(std::to_string(number)).append(suffix);
}

}  // namespace velmar

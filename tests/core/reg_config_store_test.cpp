/*
 * Pins down how typed settings are stored below one registry path and read back. Flags, integers
 * and strings are kept as text, while doubles and enums are kept as raw bytes, and the two kinds
 * treat a section differently. A setter compares with the caller's variable before it writes, and
 * a read stores its default when the value is absent or has the wrong form. The tests go through
 * the manager or the saver and inspect the outcome with a raw key on the same path.
 */
#include "core/reg_config_store.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/numbers.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

// The one-byte underlying type sets the stored size: Fast is written as the single byte 3.
enum class TMode : std::uint8_t { Off, Fast = 3 };
using Manager = TRegConfigManager;

class RegConfigStore : public testing::Test {
 protected:
  static constexpr std::string_view kPath = "Software\\Test\\";

  TTempDataFolder m_Folder;
  const TRegistryKey m_Key{kPath};
  const TRegConfigSaver m_Saver{kPath};
};

TEST_F(RegConfigStore, ASetterWritesOnlyAChange) {
  bool flag = false;
  // The new value is compared with the variable, not with the registry, so false against false
  // writes nothing even though no value exists yet.
  EXPECT_FALSE(Manager::SetRegValue(kPath, "Flag", false, flag));
  EXPECT_FALSE(m_Key.ValueExists("Flag"));
  EXPECT_TRUE(Manager::SetRegValue(kPath, "Flag", true, flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(m_Key.ReadString("Flag"), "1");

  std::string text = "abc";
  std::int32_t number = 0;
  TMode mode = TMode::Off;
  // The comparison minds case: "abc" to "ABC" is a change.
  EXPECT_TRUE(Manager::SetRegValue(kPath, "Text", "ABC", text));
  EXPECT_TRUE(Manager::SetRegValue(kPath, "Number", -5, number));
  EXPECT_TRUE(Manager::SetRegValue(kPath, "Mode", TMode::Fast, mode));
  EXPECT_EQ(m_Key.ReadString("Text"), "ABC");
  EXPECT_EQ(m_Key.ReadString("Number"), "-5");
  EXPECT_EQ(m_Key.ReadBinary("Mode"), TBytes{3});

  EXPECT_TRUE(Manager::SetRegValue(kPath, "Flag", false, flag));
  EXPECT_EQ(m_Key.ReadString("Flag"), "0");

  double ratio = NaN;
  // NaN is unequal even to itself, so setting NaN over NaN counts as a change and is written.
  EXPECT_TRUE(Manager::SetRegValue(kPath, "Ratio", NaN, ratio));
  EXPECT_TRUE(std::isnan(m_Key.ReadDouble("Ratio").value_or(0)));
  EXPECT_TRUE(Manager::SetRegValue(kPath, "Ratio", 0.25, ratio));
  // 0.25 is 0x3FD0000000000000 as a double, stored with its lowest byte first.
  EXPECT_EQ(m_Key.ReadBinary("Ratio"), (TBytes{0, 0, 0, 0, 0, 0, 0xD0, 0x3F}));
  m_Key.WriteString("Ratio", "kept");
  // The variable already holds 0.25, so the text put behind its back is neither noticed nor
  // overwritten.
  EXPECT_FALSE(Manager::SetRegValue(kPath, "Ratio", 0.25, ratio));
  EXPECT_EQ(m_Key.ReadString("Ratio"), "kept");
}

TEST_F(RegConfigStore, ATextReadWithASectionLooksInItsSubKey) {
  m_Key.SubKey("Chart").WriteString("On", "5");
  m_Key.WriteString("Width", "12");
  EXPECT_TRUE(m_Saver.LoadConfig("On", false, "Chart\\"));
  EXPECT_EQ(m_Saver.LoadConfig("width", 270), 12);
  // Chart has no Width of its own. The read does not fall back to the 12 one level up but stores
  // 270 in the sub-key.
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Width", "Chart\\", 270), 270);
  EXPECT_EQ(m_Key.SubKey("Chart").ReadString("Width"), "270");
  EXPECT_EQ(m_Key.ReadString("Width"), "12");
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Empty", "", ""), "");
  EXPECT_TRUE(m_Key.ValueExists("Empty"));
}

TEST_F(RegConfigStore, ABinaryValueOfTheWrongFormGetsTheDefault) {
  m_Key.WriteString("Chart\\Ratio", "1.5");
  m_Key.WriteBinary("Short", TBytes{1, 2, 3, 4});
  m_Key.WriteBinary("Mode", TBytes{});
  // Text, four bytes instead of eight, and no bytes at all are each refused, and the default
  // replaces what was stored.
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Ratio", "Chart\\", 2.0), 2.0);
  EXPECT_EQ(m_Key.ReadDouble("Chart\\Ratio"), 2.0);
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Short", "", 3.0), 3.0);
  EXPECT_EQ(m_Key.ReadDouble("Short"), 3.0);
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Mode", "", TMode::Fast), TMode::Fast);
  EXPECT_EQ(m_Key.ReadBinary("Mode"), TBytes{3});
}

TEST_F(RegConfigStore, AnAbsentValueGetsItsDefaultInTheRightPlace) {
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Width", "", 270), 270);
  EXPECT_EQ(m_Key.ReadString("Width"), "270");
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Name", "Chart\\", "none"), "none");
  EXPECT_EQ(m_Key.SubKey("Chart").ReadString("Name"), "none");
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Mode", "Chart\\", TMode::Fast), TMode::Fast);
  // For an enum or a double the section becomes part of the value's name, "Chart\\Mode", where a
  // text goes to the sub-key Chart.
  EXPECT_EQ(m_Key.ReadBinary("Chart\\Mode"), TBytes{3});
  // The earlier read stored Fast, so the default Off no longer matters.
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Mode", "Chart\\", TMode::Off), TMode::Fast);
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Ratio", "Chart\\", 1.5), 1.5);
  EXPECT_EQ(m_Key.ReadDouble("Chart\\Ratio"), 1.5);
}

TEST_F(RegConfigStore, OddTextStaysButAValueOfAnotherTypeIsReplaced) {
  m_Key.WriteString("Flag", "yes");
  m_Key.WriteInteger("Width", 9);
  m_Key.WriteBinary("Mode", TBytes{1, 2});
  EXPECT_TRUE(m_Saver.LoadConfig("Flag", true));
  // The 9 has the integer type, not text, so it is replaced by the default and not converted.
  EXPECT_EQ(m_Saver.LoadConfig("Width", 270), 270);
  EXPECT_EQ(Manager::ReadRegValue(m_Saver, "Mode", "", TMode::Fast), TMode::Fast);
  EXPECT_EQ(m_Key.ReadString("Flag"), "yes");
  EXPECT_EQ(m_Key.ReadString("Width"), "270");
  EXPECT_EQ(m_Key.ReadBinary("Mode"), TBytes{3});
}

TEST_F(RegConfigStore, OnlyATextIsSavedIntoItsSection) {
  m_Saver.SaveConfig("Flag", true, "Chart\\");
  m_Saver.SaveConfig("Width", 4, "Chart\\");
  m_Saver.SaveConfig("Name", "text", "Chart\\");
  // A flag and an integer land directly under the saver's key in spite of the section.
  EXPECT_EQ(m_Key.ValueNames(), (std::vector<std::string>{"Flag", "Width"}));
  EXPECT_EQ(m_Key.SubKey("Chart").ReadString("Name"), "text");
}

}  // namespace
}  // namespace velmar

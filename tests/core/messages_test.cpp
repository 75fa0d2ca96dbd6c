/*
 * Checks that a message number turns into its name, or into its own digits where it has none.
 */
#include "core/messages.h"

#include <gtest/gtest.h>

namespace velmar {
namespace {

TEST(Messages, ANumberPrintsAsItsNameOrAsItself) {
  // -2 and 2275 lie just outside named numbers and come back as digits; the blank ending the name
  // of 2074 is part of the match.
  const std::pair<TMessageID, std::string> cases[] = {
      {-2, "-2"},
      {-1, "WM_IDLE"},
      {4, "4"},
      {26, "WM_SETTINGCHANGE / WM_WININICHANGE"},
      {1024, "1024"},
      {1120, "WM_VELMAR_AI_SEND_MESSAGE"},
      {1193, "1193"},  // a gap in the program's numbers
      {1524, "WM_ROTATE_LOGS"},
      {2074, "WM_EXCHANGE_RANKING_UPDATE "},
      {2274, "WM_CHAMPIONSHIP_OWNED_ACCOUNTS_UPDATE"},
      {2275, "2275"},
      {2375, "WM_UNKNOWN"},
      {5120, "WM_TB2K_CLICKITEM"},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(GetWindowMessageName(id), name);
}

}  // namespace
}  // namespace velmar

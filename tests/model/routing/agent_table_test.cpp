/*
 * Checks the two-way table between agents and their instances: built-in entries, entries added at
 * run time, and the return to the built-in state by Reset.
 */
#include "model/routing/agent_table.h"

#include <gtest/gtest.h>

namespace velmar {
namespace {

using TInstances = std::vector<std::int32_t>;

TEST(AgentTable, KnowsTheAgentOfBuiltInInstances) {
  const TKrovanAgentTable table;
  EXPECT_EQ(table.AgentOf(1002), 1);
  EXPECT_EQ(table.AgentOf(9), 90);
  EXPECT_EQ(table.AgentOf(594), 594);
  EXPECT_EQ(table.AgentOf(42001), 42);
  // An agent number is not by itself an instance: 42 owns 42001 but has no entry of its own.
  EXPECT_EQ(table.AgentOf(42), std::nullopt);
}

TEST(AgentTable, AddsInstancesOnceAndNeverMovesABuiltInOne) {
  TKrovanAgentTable table;
  EXPECT_TRUE(table.AddInstance(1, 1004));
  EXPECT_FALSE(table.AddInstance(1, 1004));
  EXPECT_EQ(table.InstancesOf(1), (TInstances{1001, 1, 1002, 1003, 1004}));

  // Both lists take the instance, yet ownership differs: the added 1004 moves to the latest agent,
  // 700, while the built-in 1002 stays with agent 1.
  EXPECT_TRUE(table.AddInstance(700, 1004));
  EXPECT_TRUE(table.AddInstance(700, 1002));
  EXPECT_EQ(table.InstancesOf(700), (TInstances{1004, 1002}));
  EXPECT_EQ(table.AgentOf(1004), 700);
  EXPECT_EQ(table.AgentOf(1002), 1);

  table.Reset();
  EXPECT_EQ(table.AgentOf(1004), std::nullopt);
  EXPECT_TRUE(table.InstancesOf(700).empty());
}

}  // namespace
}  // namespace velmar

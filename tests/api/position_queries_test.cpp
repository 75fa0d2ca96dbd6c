// The exports that read an account's positions, against an account that the test builds on the connector thread and a
// custody list that the test hands the routing manager as the routing client would.
#include <cstdlib>
#include <limits>

#include "api/connector_thread.h"
#include "core/byte_reader.h"
#include "model/routing/position_records.h"
#include "routing_library.h"

namespace velmar::test {
namespace {

constexpr std::int64_t c_nMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t c_nMin = std::numeric_limits<std::int32_t>::min();

class PositionQueries : public TRoutingLibrary {
 protected:
  void SetUp() override {
    StartRouting();
    RunOn(g_nConnectorThreadID, [this] {
      m_Manager = g_Roteamento;
      AddAccount(*AddBroker(77, "Corretora Setenta e Sete"), "1001", "Ana Lima");
    });
  }

  void TearDown() override { DLLFinalize(); }

  void GiveCustody(const KrovanAccountPositionRec& custody) {
    m_Manager->SafeAddAccountPositionList({.nBrokerID = 77, .strAccountID = "1001", .lstPosition = {custody}});
    Settle(g_nConnectorThreadID);
  }

  TRoteamentoManager* m_Manager = nullptr;  // its SafeAdd calls may come from any thread
};

// The first generation's buffer holds 32-bit quantities: one beyond that range is given as the nearest end, not as its
// low half, which would read as a small or negative quantity.
TEST_F(PositionQueries, TheFirstGenerationsBufferGivesAQuantityBeyondThirtyTwoBitsAsTheNearestEnd) {
  const KrovanAccountPositionRec custody{.AssetID = {"PETR4", 'B'},
                                         .nQtd = 4'294'967'396,
                                         .nQtdD1 = c_nMax,
                                         .nQtdD2 = c_nMax + 1,
                                         .nQtdD3 = c_nMin,
                                         .nQtdBlocked = c_nMin - 1,
                                         .nQtdPending = -4'294'967'396,
                                         .nQtdAlloc = 2'147'483'748,
                                         .nQtdProvision = -2'147'483'548};
  GiveCustody(custody);

  void* buffer = GetPosition(u"1001", u"77", u"PETR4", u"B");
  ASSERT_NE(buffer, nullptr);
  std::int32_t size = 0;
  std::memcpy(&size, static_cast<const std::uint8_t*>(buffer) + 4, sizeof size);
  TByteReader in(TByteSpan(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(size)));
  EXPECT_EQ(in.Int32(), 1);
  in.Skip(4);                                               // the size
  EXPECT_EQ(in.Int32(), 77);                                // the broker
  for (int text = 0; text < 3; ++text) in.Skip(in.Word());  // account, holder, ticker
  in.Skip(4 + 8 + 8 + 4 + 8 + 4);                           // the open and the day's quantities and prices
  const struct {
    const char* strName;
    std::int32_t nExpected;
  } cases[] = {
      {"D1, the greatest 32-bit value", 2'147'483'647},         {"D2, one above it", 2'147'483'647},
      {"D3, the least 32-bit value", -2'147'483'648},           {"blocked, one below it", -2'147'483'648},
      {"pending, 2^32 + 100 below zero", -2'147'483'648},       {"allocated, 2^31 + 100", 2'147'483'647},
      {"provisioned, 100 more than the least", -2'147'483'548}, {"total, 2^32 + 100", 2'147'483'647},
  };
  for (const auto& test : cases) EXPECT_EQ(in.Int32(), test.nExpected) << test.strName;
  FreePointer(buffer, size);
}

}  // namespace
}  // namespace velmar::test

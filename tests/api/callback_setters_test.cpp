// The exports that set the host's callbacks: each writes its own field of the callback manager, and says what came of
// it in a result line.
#include <functional>

#include "api/connector_callback_manager.h"
#include "running_library.h"
#include "support/log_capture.h"

namespace velmar::test {
namespace {

struct TSetterRow {
  std::string strContext;
  std::function<std::int32_t(bool)> Set;  // the probe, or nil
  std::function<bool()> HoldsProbe;
};

template <class Callback>
TSetterRow Row(std::string_view name, std::int32_t (*setter)(Callback), std::atomic<Callback> THostCallbacks::*field) {
  const Callback probe = THost::Record<"probe">;
  return {fmt::format("ConnectorCallbackSetter.{}", name), [=](bool on) { return setter(on ? probe : nullptr); },
          [=] {
            const auto manager = GetConnectorCallback();
            return manager && (manager->Callbacks().*field).load() == probe;
          }};
}

#define ROW(setter, field) Row(#setter, setter, &THostCallbacks::field)

const std::vector<TSetterRow>& Setters() {
  static const std::vector<TSetterRow> rows{
      ROW(SetStateCallback, m_StateCallback),
      ROW(SetHealthCallback, m_HealthCallback),
      ROW(SetAssetListCallback, m_AssetListCallback),
      ROW(SetAssetListInfoCallback, m_AssetListInfoCallback),
      ROW(SetAssetListInfoCallbackV2, m_AssetListInfoCallbackV2),
      ROW(SetInvalidTickerCallback, m_InvalidTickerCallback),
      ROW(SetTradeCallback, m_TradeCallback),
      ROW(SetHistoryTradeCallback, m_HistoryTradeCallback),
      ROW(SetDailyCallback, m_DailyCallback),
      ROW(SetTheoreticalPriceCallback, m_TheoreticalPriceCallback),
      ROW(SetTinyBookCallback, m_TinyBookCallback),
      ROW(SetChangeCotationCallback, m_ChangeCotation),
      ROW(SetChangeStateTickerCallback, m_ChangeStateTicker),
      ROW(SetSerieProgressCallback, m_SerieProgressCallback),
      ROW(SetOfferBookCallback, m_OfferBookCallback),
      ROW(SetOfferBookCallbackV2, m_OfferBookCallbackV2),
      ROW(SetPriceBookCallback, m_PriceBookCallback),
      ROW(SetPriceBookCallbackV2, m_PriceBookCallbackV2),
      ROW(SetAdjustHistoryCallback, m_AdjustHistoryCallback),
      ROW(SetAdjustHistoryCallbackV2, m_AdjustHistoryCallbackV2),
      ROW(SetTradeCallbackV2, m_TradeCallbackV2),
      ROW(SetHistoryTradeCallbackV2, m_HistoryTradeCallbackV2),
      ROW(SetPriceDepthCallback, m_PriceDepthCallback),
      ROW(SetAccountCallback, m_AccountCallback),
      ROW(SetHistoryCallback, m_HistoryCallback),
      ROW(SetHistoryCallbackV2, m_HistoryCallbackV2),
      ROW(SetOrderChangeCallback, m_OrderChangeCallback),
      ROW(SetOrderChangeCallbackV2, m_OrderChangeCallbackV2),
      ROW(SetOrderCallback, m_OrderCallback),
      ROW(SetOrderHistoryCallback, m_OrderHistoryCallback),
      ROW(SetKrovanResultCallback, m_KrovanResultCallback),
      Row("SetInitializedAfterLogin", SetInitializedAfterLoginCallback, &THostCallbacks::m_InitializedAfterLogin),
      ROW(SetAssetPositionListCallback, m_AssetPositionListCallback),
      ROW(SetBrokerAccountListChangedCallback, m_BrokerAccountListChangeCallback),
      ROW(SetBrokerSubAccountListChangedCallback, m_BrokerSubAccountListChangeCallback),
      ROW(SetTradingMessageResultCallback, m_TradingMessageResultCallback),
  };
  return rows;
}

#undef ROW

using CallbackSetters = TRunningLibrary;

TEST_F(CallbackSetters, BeforeAnInitialiserEachManagerSetterRefusesAndSaysSo) {
  const TLogCapture log;
  for (const TSetterRow& row : Setters()) {
    EXPECT_EQ(row.Set(true), BV_NOT_INITIALIZED) << row.strContext;
    EXPECT_EQ(log.Count(row.strContext + ": Result=BV_NOT_INITIALIZED"), 1) << row.strContext;
  }
}

// A setter that wrote another's field would hand one kind of event to a callback of another signature.
TEST_F(CallbackSetters, EachSetterWritesItsOwnFieldAndNilClearsIt) {
  Start();
  const TLogCapture log;
  for (const TSetterRow& row : Setters()) ASSERT_EQ(row.Set(false), BV_OK) << row.strContext;
  for (const TSetterRow& row : Setters()) {
    EXPECT_EQ(row.Set(true), BV_OK) << row.strContext;
    for (const TSetterRow& other : Setters())
      EXPECT_EQ(other.HoldsProbe(), &other == &row) << row.strContext << " and " << other.strContext;
    EXPECT_EQ(row.Set(false), BV_OK);
    EXPECT_FALSE(row.HoldsProbe()) << row.strContext;
    // Cleared first, then set and cleared again.
    EXPECT_EQ(log.Count(row.strContext + ": Result=BV_OK"), 3) << row.strContext;
  }
}

}  // namespace
}  // namespace velmar::test

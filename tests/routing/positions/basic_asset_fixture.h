// A position asset without an account behind it, for the tests of what every position asset shares: its asset is the
// loader's, its reference the asset itself, and its result calculation answers what the test sets and counts the
// calls. Everything runs on the test's thread, which stands for the connector thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "core/globals.h"
#include "core/time_markers.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "loaders/published_assets.h"
#include "model/routing/order_records.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/positions/roteamento_basic_position.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/order_account.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {

class TTestAsset final : public TRoteamentoBasicAsset {
 public:
  static std::unique_ptr<TTestAsset> Create(TRoteamentoBasicPosition& Position, const TAssetIdentifier& AssetID,
                                            std::int32_t nHedgeID = 0) {
    std::unique_ptr<TTestAsset> asset(new TTestAsset(AssetID, nHedgeID, Position));
    asset->Initialize();
    return asset;
  }

  // The calculation's answer, and how often it was asked.
  TPositionResult Calculated{};
  bool bCalculated = true;
  bool bCloseFails = false;  // reading a close throws
  int nOpenCalculations = 0;
  int nDailyCalculations = 0;

  bool CalculateOpenResult(TPositionResult& Result, TPositionType, const TAssetIdentifier*,
                           const std::string&) override {
    ++nOpenCalculations;
    Result = Calculated;
    return bCalculated;
  }
  bool CalculateDailyResult(TPositionResult& Result, TCurrencyConvertResult&, TPositionType, const TAssetIdentifier*,
                            const std::string&, const TWaitingPositionEvent&) override {
    ++nDailyCalculations;
    Result = Calculated;
    return bCalculated;
  }
  double GetClose(TAsset* AssetAux, bool bConvert, const std::string& strConversionCoin) override {
    if (bCloseFails) throw std::runtime_error("no close");
    return TRoteamentoBasicAsset::GetClose(AssetAux, bConvert, strConversionCoin);
  }
  using TRoteamentoBasicAsset::GetClose;
  void CreateAssets() override {
    m_Asset = FindAsset(m_AssetID);
    m_AssetReference = m_Asset;
    m_AssetBase = m_Asset;
    if (m_Asset) {
      m_Asset->AddInfoSubscriber(&m_Listener);
      m_Asset->Quote().AddCotationSubscriber(&m_Listener);
    }
  }
  TAccountDescription GetAccountDesc() const override { return TAccountDescription(12, "4321"); }
  void RecalcBrokerage() override {}
  void RecalcServerBrokerage() override {}
  void RefreshOpenBrokerage() override {}

  // What the descendants write.
  void SetOpenRecord(const AccOpenPositionRec& record) {
    m_OpenPosition = std::make_unique<AccOpenPositionRec>(record);
  }
  void SetDay(std::int64_t nBuyIntraday, double dBuyIntraday, std::int64_t nBuyTotal, double dBuyTotal,
              std::int64_t nSellIntraday = 0, double dSellIntraday = 0, std::int64_t nSellTotal = 0,
              double dSellTotal = 0) {
    // The statuses and the last trade stay as they are.
    AccountTotalPositionRec day;
    day.tpPriceStatus = m_DayTotals.PriceStatus();
    day.sqsQtdStatus = m_DayTotals.SwingQtdStatus();
    day.dtLastTrade = m_DayTotals.LastTrade();
    day.nIntradayBuyQtd = nBuyIntraday;
    day.dIntradayBuyAvgPrice = dBuyIntraday;
    day.nConsolBuyQtd = nBuyTotal;
    day.dConsolBuyAvgPrice = dBuyTotal;
    day.nIntradaySellQtd = nSellIntraday;
    day.dIntradaySellAvgPrice = dSellIntraday;
    day.nConsolSellQtd = nSellTotal;
    day.dConsolSellAvgPrice = dSellTotal;
    m_DayTotals.TakeDayTotals(day);
  }
  void SetZeroOrderEvent(std::int64_t nEventID) { m_ZeroRequest.SetZeroOrderEventID(nEventID); }
  TAsset* FracReference() const { return m_Fracionary.Reference(); }
  TDateTime RefToday() const { return m_dtRefToday; }
  void SetRefToday(TDateTime value) { m_dtRefToday = value; }
  bool OpenNeedsCalculation() const { return m_Results.OpenNeedsCalculation(); }
  bool DailyNeedsCalculation() const { return m_Results.DailyNeedsCalculation(); }
  const TWaitingPositionEvent& Waiting() const { return m_WaitingPosition.WaitingPosition(); }

 private:
  TTestAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID, TRoteamentoBasicPosition& Position)
      : TRoteamentoBasicAsset(Position, AssetID, nHedgeID) {}
};

// The position of a wallet: it names its broker, account and wallet, and holds no assets of its own. Its assets take
// the data loader from Routing.
class TTestPosition final : public TRoteamentoBasicPosition {
 public:
  explicit TTestPosition(TRoteamentoManager& Routing) : TRoteamentoBasicPosition(Routing.PositionServices()) {}
  TAccountDescription GetAccDesc() const override {
    TAccountDescription desc(12, "4321");
    desc.nWalletID = WalletID();
    return desc;
  }
  std::int64_t WalletID() const override { return 9; }
  bool ClearAccountPositions(TKrovanResultType) override { return false; }
};

// A long or short open position of the server's record, consolidated and intraday alike.
inline AccOpenPositionRec OpenRecord(std::int64_t nQtd, double dAvgPrice, std::int64_t nBuyOpen = 0,
                                     std::int64_t nSellOpen = 0) {
  AccOpenPositionRec record;
  const TAccPosRec side{nQtd > 0   ? TOrderSide::bosBuy
                        : nQtd < 0 ? TOrderSide::bosSell
                                   : TOrderSide::bosUnknown,
                        std::abs(nQtd), dAvgPrice};
  record.apIntraday = side;
  record.apConsolidated = side;
  record.nBuyOpenQtd = nBuyOpen;
  record.nSellOpenQtd = nSellOpen;
  record.nCorretora = 12;
  record.strAccount = "4321";
  return record;
}

class BasicAssetFixture : public testing::Test {
 protected:
  static inline const TDateTime c_dtNow = EncodeDateTime(2026, 12, 28, 14, 0, 0, 0);

  BasicAssetFixture() {
    UseLanguage(TVelmarLanguage::EN_US);
    SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(c_dtNow), TTimeMarker::Create()));
  }
  ~BasicAssetFixture() override { ResetRuntimeGlobals(); }

  // A report of a buy or sell order with its executions, each a quantity at a price and a time.
  struct TExecution {
    std::int64_t nQtd;
    double dPrice;
    TDateTime dtDate;
    TExecutionType Type = TExecutionType::extTrade;
  };
  std::unique_ptr<TRoteamentoOrder> OrderWith(const std::string& strClOrdID, TOrderSide Side, std::int64_t nQtd,
                                              const std::vector<TExecution>& executions,
                                              const TAssetIdentifier& AssetID = {"PETR4", 'B'}) {
    KrovanOrderRec report = Report(strClOrdID, Side, nQtd, executions, AssetID, 1);
    return std::make_unique<TRoteamentoOrder>(m_OrderAccount.OrderServices(), &report);
  }
  static KrovanOrderRec Report(const std::string& strClOrdID, TOrderSide Side, std::int64_t nQtd,
                               const std::vector<TExecution>& executions, const TAssetIdentifier& AssetID,
                               std::int64_t nEventID) {
    KrovanOrderRec report;
    report.AssetID = AssetID;
    report.strClOrdID = strClOrdID;
    report.Side = Side;
    report.nQtd = nQtd;
    report.TipoOrdem = TOrderType::botLimit;
    report.dPrice = 10;
    report.dtCreationDate = c_dtNow - 1.0 / 24;
    report.dtLastUpdate = c_dtNow - 1.0 / 24 + static_cast<double>(nEventID) / 86'400;
    report.nEventID = nEventID;
    std::int64_t nTraded = 0;
    double dValue = 0;
    for (const TExecution& execution : executions) {
      report.lstTrade.push_back({.dtDate = execution.dtDate,
                                 .dPrice = execution.dPrice,
                                 .nQtd = execution.nQtd,
                                 .TradeType = execution.Type});
      if (execution.Type != TExecutionType::extTrade) continue;
      nTraded += execution.nQtd;
      dValue += static_cast<double>(execution.nQtd) * execution.dPrice;
    }
    report.nCumQtd = nTraded;
    report.sAvgPrice = nTraded ? dValue / static_cast<double>(nTraded) : 0;
    report.nLeavesQtd = nQtd - nTraded;
    report.Status = nTraded == nQtd ? TOrderStatus::bstFilled : TOrderStatus::bstPartiallyFilled;
    return report;
  }

  TTempDataFolder m_Folder;
  TTestClock m_Clock{c_dtNow};
  TTestLoader m_Market;
  TRotConfigManager m_Settings;
  TLogCapture m_Log;
  // The manager of m_Position, whose assets find theirs in the loader that the test publishes.
  TRoutingOwner m_Owner{&m_Settings};
  TRoteamentoManager& m_Routing = m_Owner.Manager();
  TTestPosition m_Position{m_Routing};
  // The account of the orders that the tests apply to m_Position.
  TOrderAccount m_Orders{m_Routing};
  TRoteamentoAccount& m_OrderAccount = m_Orders.Account();
};

}  // namespace velmar::test

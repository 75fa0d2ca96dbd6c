// A holder whose day's result the test sets, with the risk key of broker 12 and account 4321, for the tests of the
// risk rules, their storage and the order admission. The server clock is synchronised at the time the test gives.
// Everything runs on the test's thread, which stands for the connector thread.
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "core/globals.h"
#include "core/registry_keys.h"
#include "core/time_markers.h"
#include "core/translator.h"
#include "loaders/base_data_loader.h"
#include "platform/registry.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/positions/roteamento_basic_position.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {

// An open position record of one side and quantity, intraday and consolidated alike.
inline AccOpenPositionRec OpenRecord(TOrderSide Side, std::int64_t nQtd, double dAvgPrice) {
  AccOpenPositionRec record;
  record.apIntraday = {Side, nQtd, dAvgPrice};
  record.apConsolidated = {Side, nQtd, dAvgPrice};
  return record;
}

// A position asset of the loader's asset whose open position the test sets; it is worth its open quantity at the
// last price.
class TRiskAsset final : public TRoteamentoBasicAsset {
 public:
  TRiskAsset(TRoteamentoBasicPosition& Position, const TAssetIdentifier& AssetID)
      : TRoteamentoBasicAsset(Position, AssetID, 0) {}
  static std::unique_ptr<TRiskAsset> Create(TRoteamentoBasicPosition& Position, const TAssetIdentifier& AssetID) {
    auto asset = std::make_unique<TRiskAsset>(Position, AssetID);
    asset->Initialize();
    return asset;
  }

  void SetOpen(TOrderSide Side, std::int64_t nQtd, double dAvgPrice) {
    m_OpenPosition = std::make_unique<AccOpenPositionRec>(OpenRecord(Side, nQtd, dAvgPrice));
  }

  void CreateAssets() override {
    TBaseDataLoader* loader = g_DataLoader;
    m_Asset = loader ? loader->GetAsset(m_AssetID) : nullptr;
    m_AssetReference = m_Asset;
  }
  bool GetActualValuePosition(double& dResult, double& dResultRS, TPositionType ptPositionType, std::int64_t,
                              const std::string&) override {
    dResult = dResultRS = 0;
    if (!m_Asset) return false;
    dResult = dResultRS = static_cast<double>(GetQtdOpenPosition(ptPositionType)) * m_Asset->Quote().GetClose();
    return true;
  }
  void RecalcBrokerage() override {}
  void RecalcServerBrokerage() override {}
  void RefreshOpenBrokerage() override {}
};

class TRiskPosition final : public TRoteamentoBasicPosition {
 public:
  // A position of the manager, which reads the manager's settings and takes the assets from its loader.
  explicit TRiskPosition(TRoteamentoManager& Routing) : TRoteamentoBasicPosition(Routing.PositionServices()) {}
  // The day's result in the risk currency; none while it is not available.
  std::optional<double> Total = 0.0;
  int nDailyRiskAsks = 0;
  // What the last ask for the result left to be called once the result is there, as an asset calls it.
  TWaitingPositionEvent WhenAvailable;
  TAccountDescription Desc{12, "4321"};

  bool GetDailyRiskResult(const TWaitingPositionEvent& Waiting, double& dResult, double& dResultRS, double& dResultPt,
                          double& dResultPerc, double& dResultPip, TPositionType) override {
    ++nDailyRiskAsks;
    WhenAvailable = Waiting;
    dResult = dResultPt = dResultPerc = dResultPip = 0;
    dResultRS = Total.value_or(0);
    return Total.has_value();
  }
  bool ClearAccountPositions(TKrovanResultType) override { return false; }
  TAccountDescription GetAccDesc() const override { return Desc; }
  std::int64_t WalletID() const override { return Desc.nWalletID; }
  std::string GetPathControlRisk(bool bFromLoad) const override {
    const std::string broker = RegistryKeys().strRoteamento + "\\ControlRisk\\12";
    return bFromLoad ? FindRegKeyPath("4321", broker) : broker + "\\4321";
  }

  TControlRisk& Rules() { return RiskRules().LocalRiskConfig(); }
  void SetStatistics(std::int32_t nConsecutiveLoss, std::int32_t nTrades) {
    m_nCurrentConsecutiveLoss = nConsecutiveLoss;
    m_nTotalNumberTrades = nTrades;
  }
  void SetMaxTotal(double dMaxTotal, bool bValid = true) {
    m_dMaxTotal = dMaxTotal;
    m_bMaxTotalIsValid = bValid;
  }
  void SetHasAnyOpenPosition(bool bValue) { m_bHasAnyOpenPosition = bValue; }
  void SetHasWarnRisk(bool bValue) { RiskRules().SetHasWarnRisk(bValue); }
  TRiskAsset& AddAsset(const TAssetIdentifier& AssetID) {
    auto asset = TRiskAsset::Create(*this, AssetID);
    TRiskAsset& added = *asset;
    m_dctAssets.Add(TAssetHedgeIdentifier(AssetID, 0), std::move(asset));
    return added;
  }
};

// The machine set to the routing server's default zone, three hours behind UTC, until the object goes, so that the
// manager's conversions between local and server times leave a time as it is.
class TServerZoneMachine {
 public:
  TServerZoneMachine() { tzset(); }
  TServerZoneMachine(const TServerZoneMachine&) = delete;
  TServerZoneMachine& operator=(const TServerZoneMachine&) = delete;

 private:
  // Declared first, so that it reads the zone again once the variable is put back.
  struct TReread {
    ~TReread() { tzset(); }
  } m_Reread;
  TScopedEnvironment m_Zone{"TZ", "<-03>3"};
};

class RiskFixture : public testing::Test {
 protected:
  static constexpr std::uint8_t c_nBuy = 1;
  static constexpr std::uint8_t c_nSell = 2;
  static constexpr std::uint8_t c_nNoOrder = 200;

  RiskFixture() {
    UseLanguage(TVelmarLanguage::EN_US);
    SetServerClock(EncodeDateTime(2026, 12, 28, 10, 0, 0, 0));
  }
  ~RiskFixture() override {
    ReleaseTranslator();
    ResetRuntimeGlobals();
  }

  // The server's clock is synchronised and stands at that moment until the test moves it.
  void SetServerClock(TDateTime moment) {
    m_Clock.SetLocal(moment);
    SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(moment), TTimeMarker::Create()));
  }

  static TRegistryKey AccountKey(const std::string& account = "4321") {
    return TRegistryKey(RegistryKeys().strRoteamento + "\\ControlRisk\\12\\" + account);
  }
  static TRegistryKey LegacyKey() { return TRegistryKey(RegistryKeys().strRoteamento); }

  bool Admits(TRiskPosition& position, const TAssetIdentifier& asset, std::uint8_t side, std::int64_t qtd = 0,
              double price = 0) {
    m_strMessage.clear();
    m_nReason = -1;
    m_dValue = -1;
    const TControlRisk rules = position.ControlRisk();
    return position.Admission().CanSendOrderControlRisk({.AssetID = asset, .Side = side, .Qtd = qtd, .Price = price},
                                                        m_dValue, m_nReason, rules, m_strMessage);
  }

  TServerZoneMachine m_Zone;
  TTempDataFolder m_Folder;
  TTestClock m_Clock;
  TLogCapture m_Log;
  TRotConfigManager m_Settings;
  TRoutingOwner m_Owner{&m_Settings};
  std::string m_strMessage;
  std::int32_t m_nReason = -1;
  double m_dValue = -1;
};

}  // namespace velmar::test

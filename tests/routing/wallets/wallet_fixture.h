// Wallets on the test's thread, which stands for the connector thread: a loader with a few assets, the routing
// settings at their defaults (undefined positions are consolidated ones) and a server clock inside the stock session.
// No routing manager exists, so a wallet finds no broker and no wallet manager.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "model/routing/wallet_records.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"
#include "support/trading_day.h"

namespace velmar::test {

// A wallet of account 4321 at broker 12.
inline TNewWallet WalletRecord(std::int64_t nWalletID, TWalletType Type, const std::string& strName = "Swing") {
  TNewWallet record;
  record.nWalletID = nWalletID;
  record.wtWallet = Type;
  record.strWalletName = strName;
  record.nUserID = 77;
  record.nBrokerID = 12;
  record.strAccountID = "4321";
  return record;
}

inline AccountOpenPositionRec OpenRecord(const TAssetIdentifier& AssetID, TOrderSide Side, std::int64_t nQtd,
                                         double dAvgPrice) {
  AccountOpenPositionRec open;
  open.AssetID = AssetID;
  open.apIntraday = {Side, nQtd, dAvgPrice};
  open.apConsolidated = {Side, nQtd, dAvgPrice};
  return open;
}

inline AccountTotalPositionRec DayRecord(const TAssetIdentifier& AssetID, std::int64_t nBought, double dBuyPrice,
                                         std::int64_t nSold, double dSellPrice) {
  AccountTotalPositionRec day;
  day.AssetID = AssetID;
  day.nIntradayBuyQtd = day.nConsolBuyQtd = nBought;
  day.dIntradayBuyAvgPrice = day.dConsolBuyAvgPrice = dBuyPrice;
  day.nIntradaySellQtd = day.nConsolSellQtd = nSold;
  day.dIntradaySellAvgPrice = day.dConsolSellAvgPrice = dSellPrice;
  return day;
}

class WalletFixture : public testing::Test {
 protected:
  WalletFixture() {
    UseLanguage(TVelmarLanguage::EN_US);
    SetServerTimeMarker(AliveAt(c_dtTradingSession));
    m_Stock = &m_Loader.Add(OneLotStockInfo("PETR4"));
  }
  ~WalletFixture() override {
    m_Wallets.clear();
    ResetRuntimeGlobals();
    ReleaseTranslator();
  }

  TWalletPosition& Wallet(TNewWallet record = WalletRecord(5, TWalletType::wtCreatedByUser)) {
    m_Wallets.push_back(std::make_unique<TWalletPosition>(
        m_Routing.PositionServices(), m_Routing.GetWalletManager()->WalletServices(), record, true));
    return *m_Wallets.back();
  }

  TTestClock m_Clock{c_dtTradingSession};
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestLoader m_Loader;
  TRotConfigManager m_Settings;
  // The wallets' manager, through which they take the loader's assets.
  TRoutingOwner m_Owner{&m_Settings};
  TRoteamentoManager& m_Routing = m_Owner.Manager();
  TAsset* m_Stock = nullptr;
  // The wallets go before the loader whose assets they listen to.
  std::vector<std::unique_ptr<TWalletPosition>> m_Wallets;
};

}  // namespace velmar::test

// One whole-lot stock, PETR4, in the trading session of the test day, with English texts and the routing settings in
// place: the ground on which the result tests of accounts, wallets and strategies stand.
#pragma once

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"
#include "support/trading_day.h"

namespace velmar::test {

class PricedStockFixture : public testing::Test {
 protected:
  PricedStockFixture() {
    UseLanguage(TVelmarLanguage::EN_US);
    SetServerTimeMarker(AliveAt(c_dtTradingSession));
    m_Asset = &m_Loader.Add(OneLotStockInfo("PETR4"));
  }
  // The fixture's own positions are gone before the settings go.
  ~PricedStockFixture() override {
    ResetRuntimeGlobals();
    ReleaseTranslator();
  }

  TTestClock m_Clock{c_dtTradingSession};
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestLoader m_Loader;
  TRotConfigManager m_Settings;
  TAsset* m_Asset = nullptr;
};

}  // namespace velmar::test

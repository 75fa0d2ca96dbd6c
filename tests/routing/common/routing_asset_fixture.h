// A market of the test loader for the tests of the routing's asset functions, with crypto contracts made to order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "loaders/asset.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace velmar::test {

class RoutingAssetUtilsTest : public testing::Test {
 protected:
  TAsset& CriptoContract(const std::string& ticker, std::uint8_t exchange, std::string currency, double multiplier) {
    TNewTickerInfo info = test::TTestLoader::PairInfo(ticker, exchange);
    info.ctCryptoType = TCryptoType::ctFutures;
    info.strCurrency = std::move(currency);
    info.sContractMultiplier = multiplier;
    return m_Market.Add(info);
  }

  TTempDataFolder m_Folder;
  test::TTestLoader m_Market;
  TBaseDataLoader* const m_Loader = &*m_Market;
};

}  // namespace velmar::test

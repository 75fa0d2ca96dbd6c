// The synthetic assets of a crypto exchange, as the routing manager takes them from the exchange's security list.
#include <gmock/gmock.h>

#include "assets/security_list_manager.h"
#include "model/market/exchange_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {
namespace {

using testing::UnorderedElementsAre;

// Exchanges are told apart by a one-byte code, like the 'B' of PETR4 below.
constexpr std::uint8_t c_nCripto = '$';

class CriptoSecurityList : public testing::Test {
 protected:
  CriptoSecurityList() {
    PumpMessages();
    g_ExchangeManager.load()->AddExchangeInfo({.strName = "Sandbox Crypto", .nExchange = c_nCripto, .bIsCripto = true});
    // The global refers to a member, so the destructor clears it before that member is destroyed.
    g_SecurityListManager = &m_Lists;
    // One asset on the crypto exchange and one elsewhere, so a test can see which of them a list
    // replaces.
    m_Loader->SyntheticAssetsList() = {{"OLD/USDT", c_nCripto}, {"PETR4", 'B'}};
  }
  ~CriptoSecurityList() override { g_SecurityListManager = nullptr; }

  // Plays the exchange's reply: always the same two tickers, filed under the given exchange and
  // kind of list.
  void Answer(TSecurityListType kind, std::uint8_t nExchange) {
    m_Lists.SecuritylistResult({{.AssetID = {"BTC/USDT", nExchange}}, {.AssetID = {"ETH/USDT", nExchange}}},
                               {.nBolsa = nExchange, .slType = kind, .btType = TBrivantoType::btUnknown});
  }

  // The loader stands before the manager because the manager is given g_DataLoader when it is
  // built.
  TTempDataFolder m_Folder;
  TTestClock m_Clock{EncodeDateTime(2026, 12, 28, 12, 0, 0, 0)};
  TTestLoader m_Loader;
  TSecurityListManager m_Lists;
  TRoteamentoManager m_Manager{nullptr, g_DataLoader};
};

TEST_F(CriptoSecurityList, ReplacesTheSyntheticAssetsOfItsExchangeOnly) {
  m_Manager.Queries().SubscribeCriptoSecurityList(c_nCripto);
  Answer(TSecurityListType::slAllTickers, c_nCripto);
  EXPECT_EQ(m_Loader->SyntheticAssetsList().size(), 2U) << "another kind of list changes nothing";

  // OLD/USDT goes, the two new tickers come in and PETR4 stays, since it belongs to another
  // exchange: three assets in all.
  Answer(TSecurityListType::slslSynthetic, c_nCripto);
  EXPECT_THAT(m_Loader->SyntheticAssetsList(),
              UnorderedElementsAre(TAssetIdentifier("BTC/USDT", c_nCripto), TAssetIdentifier("ETH/USDT", c_nCripto),
                                   TAssetIdentifier("PETR4", 'B')));
}

// Broker 88 trades on its own crypto exchange, 39: registering the broker is what subscribes that exchange's list.
TEST_F(CriptoSecurityList, ACriptoBrokerSubscribesItsExchangesListWhenItIsRegistered) {
  constexpr std::uint8_t c_nBrokerExchange = 39;
  g_ExchangeManager.load()->AddExchangeInfo(
      {.strName = "Broker Crypto", .nExchange = c_nBrokerExchange, .bIsCripto = true});
  ASSERT_NE(m_Manager.Brokers().FindOrCreateBroker(10), nullptr);
  // This reply comes before broker 88 exists; with no subscription for exchange 39 it is ignored,
  // and the two seeded assets remain.
  Answer(TSecurityListType::slslSynthetic, c_nBrokerExchange);
  EXPECT_EQ(m_Loader->SyntheticAssetsList().size(), 2U) << "another broker subscribes nothing";

  ASSERT_NE(m_Manager.Brokers().FindOrCreateBroker(88), nullptr);
  // The identical reply now takes effect. Exchange 39 had no assets to replace, so two are added
  // to the two seeded ones, and OLD/USDT survives because its exchange is a different one.
  Answer(TSecurityListType::slslSynthetic, c_nBrokerExchange);
  EXPECT_THAT(m_Loader->SyntheticAssetsList(),
              UnorderedElementsAre(TAssetIdentifier("BTC/USDT", c_nBrokerExchange),
                                   TAssetIdentifier("ETH/USDT", c_nBrokerExchange),
                                   TAssetIdentifier("OLD/USDT", c_nCripto), TAssetIdentifier("PETR4", 'B')));
}

}  // namespace
}  // namespace velmar::test

// A routing manager on the test's thread with what order entry reaches: the routing settings, a hub's routing side
// that keeps every request, and host callbacks that keep every routing-result text. Its window's messages wait in the
// thread's loop until the test pumps it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/md5.h"
#include "core/translator.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/broker_records.h"
#include "model/routing/history_records.h"
#include "model/routing/order_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/recording_routing_feed.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {

class TResultTexts final : public IConnectorCallbacks {
 public:
  void InvokeStateCallback(TConnectorStateType, std::int32_t) override {}
  void InvokeKrovanResultCallback(const KrovanTextMessageRec& text) override { lstTexts.push_back(text.strMessage); }
  void InvokeKrovanResultCallback(std::string_view text) override { lstTexts.emplace_back(text); }
  void InvokeTradingMessageResultCallback(const KrovanMessageResultRec& result) override {
    lstResults.push_back(result.nMessageID);
    lstResultCodes.push_back(result.ResultCode);
    if (Delay.count() > 0) clock_control::Advance(Delay);
    if (result.nMessageID == nFailingMessageID) throw Exception("host failed");
  }
  std::int64_t nFailingMessageID = -2;
  std::chrono::nanoseconds Delay{};  // how long the host takes over each result, on the test clock
  void DoOrderHistory(const KrovanOrderHistoryListRec& history) override {
    lstHistories.push_back(history.strAccountID);
  }
  std::vector<std::string> lstTexts;
  std::vector<std::int64_t> lstResults;  // message ids
  std::vector<TMessageResultCode> lstResultCodes;
  std::vector<std::string> lstHistories;  // account ids
};

// A day limit order, as the host sends it, of the account A1 of a broker, with the user's password ("secret"), no stop,
// no call to answer and the source 99.
inline SendOrderRec DayLimit(const TAssetIdentifier& AssetID, double dPrice, std::int64_t nQtd, TOrderSide Side,
                             std::int32_t nBrokerID = 10) {
  SendOrderRec request;
  request.AccDesc = TAccountDescription(nBrokerID, "A1");
  request.AssetID = AssetID;
  request.strPassword = GetMD5Text("secret");
  request.dPrice = dPrice;
  request.dStopPrice = -1;
  request.nQtd = nQtd;
  request.TipoOrdem = TOrderType::botLimit;
  request.Side = Side;
  request.bifValidade = TOrderValidity::btfDay;
  request.ostOrderSource = TOrderOrigin{99};
  request.nCallID = -1;
  return request;
}

// The server's report of a limit order for the day of the account A1 of a broker, with none of it filled, made and last
// updated at the clock's now and of no task; the caller names the order.
inline KrovanOrderRec DayLimitReport(const TAssetIdentifier& AssetID, double dPrice, std::int64_t nQtd, TOrderSide Side,
                                     TOrderStatus Status, std::int32_t nBrokerID = 10) {
  KrovanOrderRec report;
  report.nBrokerID = nBrokerID;
  report.strAccountID = "A1";
  report.AssetID = AssetID;
  report.Side = Side;
  report.TipoOrdem = TOrderType::botLimit;
  report.Validade = TOrderValidity::btfDay;
  report.Status = Status;
  report.nQtd = nQtd;
  report.nLeavesQtd = nQtd;
  report.dPrice = dPrice;
  report.dtCreationDate = Now();
  report.dtLastUpdate = Now();
  report.nTaskID = -1;
  return report;
}

// The server's report of an order sent from here, made as above with the order's own account, terms and Velmar id,
// under the client order id `clOrdID` and the order's last message.
inline KrovanOrderRec SentOrderReport(const TRoteamentoOrder& order, std::string clOrdID, TOrderStatus Status) {
  KrovanOrderRec report = DayLimitReport(order.AssetID(), order.Price(), order.Qtd(), order.m_Entry.m_Side, Status,
                                         order.AccDesc().nCorretoraID);
  report.strAccountID = order.AccDesc().strAccountID;
  report.TipoOrdem = order.m_Entry.m_TipoOrdem;
  report.Validade = order.m_Entry.m_Validade;
  report.strClOrdID = std::move(clOrdID);
  report.nMessageID = order.GetLastMessageID();
  report.nVelmarID = order.VelmarID();
  return report;
}

class OrderEntryFixture : public testing::Test {
 protected:
  OrderEntryFixture() {
    PumpMessages();
    UseLanguage(TVelmarLanguage::EN_US);
    m_Settings.SetRoutingServices(&m_Manager->SettingsServices());
    g_ConnectorCallbacks = &m_Callbacks;
  }
  ~OrderEntryFixture() override {
    ReleaseManager();
    ResetRuntimeGlobals();
  }

  // The positions of the accounts listen to the assets: a test with assets releases the manager before them.
  void ReleaseManager() {
    g_ConnectorCallbacks = nullptr;
    m_Settings.SetRoutingServices(nullptr);
    m_Manager.reset();
  }

  // What the server says of a broker that asks for the routing password and lets its accounts send every order type
  // for the day on every exchange group.
  static BrokerDesc Definition(std::int32_t nBrokerID) {
    BrokerDesc definition{.strNome = "Broker" + std::to_string(nBrokerID),
                          .nAgenteID = 308,
                          .batAccessType = TBrokerAccessType::batDMA1,
                          .bAuthenticatePasswd = true};
    for (const auto group : {TPermissionGroup::bpgBovespa, TPermissionGroup::bpgBMF, TPermissionGroup::bpgOthers}) {
      definition.lstPermission.push_back(
          {.bEnabled = true,
           .bEditStop = true,
           .arValidateType = {TOrderValidity::btfDay},
           .arOrderType = {TOrderType::botMarket, TOrderType::botLimit, TOrderType::botStop, TOrderType::botStopLimit},
           .PermissionGroup = group});
    }
    return definition;
  }

  // Such a broker, with its routing connection up and these accounts.
  TCorretora& Broker(std::int32_t nBrokerID, std::vector<std::string> accounts = {"A1"}) {
    TCorretora& broker = *m_Manager->Brokers().FindOrCreateBroker(nBrokerID);
    broker.UpdateBrokerDefinition(Definition(nBrokerID));
    broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsBrokerConnected, 3);
    std::vector<AccountDesc> list;
    for (std::string& id : accounts) {
      AccountDesc account;
      account.strContaID = std::move(id);
      account.strTitular = "Holder";
      account.bValid = true;
      list.push_back(std::move(account));
    }
    std::string message;
    if (!list.empty()) broker.Accounts().UpdateAccountList(list, message);
    // What coming up asks of the server is not what the tests look at.
    m_Feed.Take();
    return broker;
  }

  TLeftoversDropped m_Leftovers;
  TTempDataFolder m_Folder;
  TTestClock m_Clock{EncodeDateTime(2026, 12, 28, 12, 0, 0, 0)};
  TLogCapture m_Log;
  TRotConfigManager m_Settings;
  TRecordingRoutingFeed m_Feed;
  TResultTexts m_Callbacks;
  // Before the manager, so that positions still find their assets when the manager goes.
  TTestLoader m_Market;
  std::optional<TRoteamentoManager> m_Manager{std::in_place, &m_Settings, g_DataLoader};
};

}  // namespace velmar::test

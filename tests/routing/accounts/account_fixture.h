// Accounts of one broker, with orders built from reports, for the tests of the account classes. Everything runs on
// the test's thread, which stands for the connector thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/translator.h"
#include "loaders/base_data_loader.h"
#include "model/routing/order_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/roteamento_order.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar::test {

// Tests fill this with designated initializers, which must follow the order of declaration, so
// moving a field breaks their calls. ReportOf turns it into a full report.
struct TOrderFields {
  std::string strClOrdID;
  std::int64_t nMessageID = -1;
  std::int64_t nVelmarID = -1;
  // The fraction is the time of day, so .5 is noon. A test that sets the server's clock to another
  // day has to give its own time for an order of that day.
  TDateTime dtLastUpdate = 46'000.5;
  TDateTime dtCloseDate = 0;  // open
  TOrderStatus Status = TOrderStatus::bstNew;
  TOrderSide Side = TOrderSide::bosBuy;
  // Sets the report's nQtd as well. A filled order given 0 here also gets a total of 0, unless the
  // caller sets nQtd afterwards.
  std::int64_t nLeavesQtd = 100;
  std::string strSubAccountID;
  TAssetIdentifier AssetID{"PETR4", 'B'};
  std::int64_t nWalletID = 0;
  TDateTime dtCreationDate = 0;  // 0: the last update
};

// Market and limit orders, valid for the day, in every permission group.
inline std::vector<BrokerPermissionRec> MarketAndLimit() {
  std::vector<BrokerPermissionRec> permissions;
  for (const auto group : {TPermissionGroup::bpgBovespa, TPermissionGroup::bpgBMF, TPermissionGroup::bpgOthers}) {
    permissions.push_back({.bEnabled = true,
                           .arValidateType = {TOrderValidity::btfDay},
                           .arOrderType = {TOrderType::botMarket, TOrderType::botLimit},
                           .PermissionGroup = group});
  }
  return permissions;
}

// Accounts come from NewAccount and belong to the test. They take services from m_Routing and
// m_Broker, so they must go before those do; a member of a derived fixture does, since derived
// members are destroyed first.
class AccountFixture : public testing::Test {
 protected:
  static constexpr std::int32_t c_nBrokerID = 12;

  AccountFixture() {
    UseLanguage(TVelmarLanguage::EN_US);
    SetAccessType(TBrokerAccessType::batDMA1);
  }
  // This body runs before the members are destroyed, so the broker and the manager are torn down
  // after the translator is released.
  ~AccountFixture() override { ReleaseTranslator(); }

  // Hands over a whole new definition each time. Leaving out the permissions passes an empty list,
  // not the one from an earlier call.
  void SetAccessType(TBrokerAccessType access, std::vector<BrokerPermissionRec> permissions = {}) {
    BrokerDesc definition{.strNome = "Corretora", .nAgenteID = 308, .batAccessType = access};
    definition.lstPermission = std::move(permissions);
    m_Broker.UpdateBrokerDefinition(definition);
  }

  std::unique_ptr<TRoteamentoAccount> NewAccount(const std::string& id = "4321", TUserType type = TUserType::utOwner,
                                                 std::vector<std::uint8_t> exchanges = {},
                                                 const std::string& holder = "Maria Silva") {
    return std::make_unique<TRoteamentoAccount>(
        m_Routing.AccountServices(), "Test",
        AccountDesc{.strContaID = id,
                    .strTitular = holder,
                    .utUserType = type,
                    .pcCurrency = 1,
                    .lstAllowExchange = exchanges,
                    .atAccType = TAccountType::atCash,
                    .aotAccountOperationType = TAccountOperationType::aotFunded},
        m_Broker.AccountBroker());
  }

  // The order joins no list here; AddToday or the caller places it. The report ends with this
  // call, so the order must not keep the pointer to it.
  static std::unique_ptr<TRoteamentoOrder> NewOrder(TRoteamentoAccount& account, const TOrderFields& fields) {
    KrovanOrderRec report = ReportOf(account.AccountID(), fields);
    return std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report);
  }

 public:
  // A report of the server about an order of the account.
  static KrovanOrderRec ReportOf(const std::string& strAccountID, const TOrderFields& fields) {
    KrovanOrderRec report;
    report.nBrokerID = c_nBrokerID;
    report.strAccountID = strAccountID;
    report.strSubAccountID = fields.strSubAccountID;
    report.AssetID = fields.AssetID;
    report.strClOrdID = fields.strClOrdID;
    report.nMessageID = fields.nMessageID;
    report.nVelmarID = fields.nVelmarID;
    report.Side = fields.Side;
    report.Status = fields.Status;
    report.nQtd = fields.nLeavesQtd;
    report.nLeavesQtd = fields.nLeavesQtd;
    report.dPrice = 10;
    // With only dtLastUpdate = 46'020.4 given, the order is also created at 46'020.4.
    report.dtCreationDate = fields.dtCreationDate != 0 ? fields.dtCreationDate : fields.dtLastUpdate;
    report.dtLastUpdate = fields.dtLastUpdate;
    report.dtCloseDate = fields.dtCloseDate;
    report.nWalletID = fields.nWalletID;
    return report;
  }

 protected:
  // Appends to today's list, which the caller keeps in order.
  static TRoteamentoOrder& AddToday(TRoteamentoAccount& account, const TOrderFields& fields) {
    // The list holds pointers, so the reference outlives later additions, until the order itself
    // is removed. No report passes through the account here; the history tests call
    // UpdateProtocolVersion before they rely on its checksum.
    return *account.GetTodayOrders().emplace_back(NewOrder(account, fields));
  }

  // Members are built in this order and destroyed in reverse, so the folder and the log capture
  // outlast the manager and the broker.
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  // The broker's and the accounts' manager, through which they take the data loader that a test publishes.
  TRoteamentoManager m_Routing{nullptr, g_DataLoader};
  // Must stay below m_Routing, whose services its constructor takes.
  TCorretora m_Broker{m_Routing.Brokers().Services(), c_nBrokerID};
};

}  // namespace velmar::test

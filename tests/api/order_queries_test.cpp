// The exports that enumerate an account's orders, against orders that the test files in the account as the server
// would have reported them.
#include "api/routing_globals.h"
#include "routing/orders/roteamento_order.h"
#include "routing_library.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// One enumeration's result. Its address travels through the export as an integer, so the record
// has to outlive the call; the tests keep it on their stack.
struct TEnumerated {
  std::vector<std::string> lstOrders;
  // Compared after an order has been added, so 1 lets one order through and then stops. With
  // SIZE_MAX the comparison holds for every order.
  std::size_t nStopAfter = SIZE_MAX;
  // The thread of the last call. It starts as the id of no thread, so comparing it with the
  // caller's id also fails when Collect was not called at all.
  std::thread::id Thread;
};

// "ClOrdID/sub-account/version/event id" of each order that the host was given.
std::int32_t Collect(const TConnectorOrder* order, intptr_t param) {
  // A param of 0 would be dereferenced here, so a test may pass 0 only where it expects the export
  // to answer without calling back.
  auto& enumerated = *reinterpret_cast<TEnumerated*>(param);
  enumerated.Thread = std::this_thread::get_id();
  // An order without a sub-account leaves nothing between two slashes: T1 read with version 0
  // gives "T1//0/0".
  enumerated.lstOrders.push_back(fmt::format("{}/{}/{}/{}", Narrow(order->OrderID.ClOrderID),
                                             Narrow(order->AccountID.SubAccountID), order->Version, order->EventID));
  // 1 asks for the next order and 0 ends the enumeration. With nStopAfter = 1, the first order
  // makes the size 1, 1 < 1 is false, and 0 is returned.
  return enumerated.lstOrders.size() < enumerated.nStopAfter ? 1 : 0;
}

// One account with three orders of today and two of its history. The tests spell out the ids and
// the sequence that come from the filing order in SetUp, so a new order belongs at the end of its
// list, and the expected lists change with it.
class OrderQueries : public TRoutingLibrary {
 protected:
  void SetUp() override {
    StartRouting();
    // The account's lists are filled on the connector thread, the same thread that takes in
    // reports.
    RunOn(g_nConnectorThreadID, [] {
      TRoteamentoAccount& ana = *AddAccount(*AddBroker(77, "Corretora Setenta e Sete"), "1001", "Ana Lima");
      // Each order takes its numbers from the length of its list: T1, T2 and T3 get the local ids
      // 1, 2 and 3 and the events 40, 41 and 42.
      File(ana.GetTodayOrders(), ana, "T1", "");
      File(ana.GetTodayOrders(), ana, "T2", "S1");
      File(ana.GetTodayOrders(), ana, "T3", "S2");
      // The history list is the account's own; it takes what the server's answers bring.
      auto& history = const_cast<TRoteamentoBasicAccount::TOrderList&>(ana.OrdersHistory());
      // The count starts again with this list: H1 has local id 1 and event 40, as T1 has, and H2
      // has 2 and 41. Local id 3 therefore belongs to T3 alone, which the tests that look an order
      // up by that id rely on.
      File(history, ana, "H1", "S1");
      File(history, ana, "H2", "");
    });
  }

  void TearDown() override { DLLFinalize(); }

  // Puts an order straight into the given list, past the manager's intake. Broker and account are
  // fixed to those that SetUp adds, so the list has to be one of that account's.
  static void File(TRoteamentoBasicAccount::TOrderList& list, TRoteamentoAccount& account, const std::string& clOrdID,
                   const std::string& subAccount) {
    KrovanOrderRec report{.nBrokerID = 77,
                          .strAccountID = "1001",
                          .strSubAccountID = subAccount,
                          .AssetID = {"PETR4", 'B'},
                          .strClOrdID = clOrdID,
                          .nVelmarID = static_cast<std::int64_t>(list.size()) + 1,
                          .dPrice = 10,
                          .nQtd = 100,
                          .TipoOrdem = TOrderType::botLimit,
                          .Side = TOrderSide::bosBuy,
                          .Status = TOrderStatus::bstFilled};
    // Read before the order is added, as the local id above is: the second order of a list finds
    // one there and gets event 41.
    report.nEventID = 40 + static_cast<std::int64_t>(list.size());
    // The list owns the order from here on.
    list.push_back(std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report));
  }

  // Without a sub-account the identifier stands for the whole account; broker 78 is the tests'
  // unknown one. The account text is a literal, so the pointer stays good after the return, while
  // sub has to be kept alive by the caller.
  static TConnectorAccountIdentifier Account(const char16_t* sub = nullptr, std::int32_t broker = 77) {
    return {.Version = 0, .BrokerID = broker, .AccountID = u"1001", .SubAccountID = sub, .Reserved = 0};
  }

  // Carries over the date alone. The other fields stay zero, so the result is midnight at the
  // start of that day.
  static TSystemTime Time(TDateTime value) {
    TSystemTime time{};
    const auto [year, month, day] = DecodeDate(value);
    time.wYear = static_cast<std::uint16_t>(year);
    time.wMonth = static_cast<std::uint16_t>(month);
    time.wDay = static_cast<std::uint16_t>(day);
    return time;
  }
};

// Today's orders come before the history, each list in the order of filing. S1 has one in both, T2
// and H1, so it shows the joint as well as the filter.
TEST_F(OrderQueries, ASubAccountIsGivenExactlyItsOwnOrdersTodayFirst) {
  struct TCase {
    // Null asks for the whole account, which takes in the orders that have no sub-account, T1 and
    // H2.
    const char16_t* pSubAccount;
    std::vector<std::string> lstExpected;
  };
  const TCase cases[] = {
      {u"S1", {"T2/S1/0/0", "H1/S1/0/0"}},
      {u"S2", {"T3/S2/0/0"}},
      {nullptr, {"T1//0/0", "T2/S1/0/0", "T3/S2/0/0", "H1/S1/0/0", "H2//0/0"}},
  };
  // Version 0 is asked for, so the event reads 0 although T2 was filed with event 41.
  for (const TCase& c : cases) {
    TEnumerated enumerated;
    const auto account = Account(c.pSubAccount);
    ASSERT_EQ(EnumerateAllOrders(&account, 0, reinterpret_cast<intptr_t>(&enumerated), Collect), BV_OK);
    EXPECT_EQ(enumerated.lstOrders, c.lstExpected) << Narrow(c.pSubAccount);
    // The callback runs on the thread that called the export, so the enumeration needs no waiting
    // before its result is read.
    EXPECT_EQ(enumerated.Thread, std::this_thread::get_id());
  }
}

// The host enumerates on its thread while the connector thread takes in reports of new orders.
TEST_F(OrderQueries, ASubAccountsEnumerationHoldsWhileReportsArrive) {
  // Half of the reports go to each sub-account: the even numbers, R0 to R198, are the 100 of S1.
  constexpr int c_nReports = 200;
  // Three threads take part: this one hands in reports, the connector thread files them, and the
  // test's thread enumerates.
  std::thread server([] {
    for (int i = 0; i < c_nReports; ++i) {
      KrovanOrderRec report{.nBrokerID = 77,
                            .strAccountID = "1001",
                            .strSubAccountID = i % 2 == 0 ? "S1" : "S2",
                            .AssetID = {"PETR4", 'B'},
                            .strClOrdID = "R" + std::to_string(i),
                            .nVelmarID = -1,
                            .dPrice = 10,
                            .nQtd = 100,
                            .TipoOrdem = TOrderType::botLimit,
                            .Side = TOrderSide::bosBuy,
                            .Status = TOrderStatus::bstNew,
                            .nLeavesQtd = 100,
                            .dtCreationDate = GetServerDateTime(),
                            .dtLastUpdate = GetServerDateTime()};
      report.nTaskID = -1;
      // The report is moved from, which is why each turn builds a new one.
      g_Roteamento->Intake().SafeAddFullOrder(std::move(report));
    }
  });
  const auto account = Account(u"S1");
  // This is true of an empty list too, so it shows only that no foreign order slipped in. That
  // none is missing is left to the count at the end.
  const auto onlyS1 = [](const TEnumerated& enumerated) {
    return std::ranges::all_of(enumerated.lstOrders,
                               [](const std::string& order) { return order.find("/S1/") != std::string::npos; });
  };
  // How many orders a round sees depends on timing, so a round checks only the result and the
  // sub-account.
  for (int i = 0; i < 50; ++i) {
    TEnumerated enumerated;
    ASSERT_EQ(EnumerateAllOrders(&account, 0, reinterpret_cast<intptr_t>(&enumerated), Collect), BV_OK);
    EXPECT_TRUE(onlyS1(enumerated)) << fmt::format("{}", fmt::join(enumerated.lstOrders, " "));
  }
  // After the join all reports have been handed in, though the connector thread may still be
  // filing some of them.
  server.join();
  // Each new order is announced to the host once it is in the account.
  ASSERT_TRUE(host.WaitFor("orderChange", c_nReports)) << host.Count("orderChange");
  // The wait above is for the expected number of calls; settling first and counting again would
  // also show an announcement too many.
  Settle(g_nConnectorThreadID);
  EXPECT_EQ(host.Count("orderChange"), std::size_t{c_nReports});
  TEnumerated enumerated;
  ASSERT_EQ(EnumerateAllOrders(&account, 0, reinterpret_cast<intptr_t>(&enumerated), Collect), BV_OK);
  EXPECT_TRUE(onlyS1(enumerated));
  // The two are T2 and H1, which SetUp filed; 200 / 2 = 100 reports for S1 make it 102.
  EXPECT_EQ(enumerated.lstOrders.size(), 2U + c_nReports / 2);
}

// The event that version 0 leaves at 0 is 40 here, the one T1 was filed with. Stopping early still
// counts as success, and T2 is not offered once Collect has returned 0 for T1.
TEST_F(OrderQueries, VersionOneCarriesTheEventAndACallbackThatSaysStopIsObeyed) {
  TEnumerated enumerated{.nStopAfter = 1};
  const auto account = Account();
  ASSERT_EQ(EnumerateAllOrders(&account, 1, reinterpret_cast<intptr_t>(&enumerated), Collect), BV_OK);
  EXPECT_THAT(enumerated.lstOrders, ElementsAre("T1//1/40"));
}

TEST_F(OrderQueries, AnAccountIsNamedByBrokerAndAccount) {
  TEnumerated enumerated;
  // The account text is the same "1001"; only the broker differs, so the text alone does not find
  // the account.
  const auto unknown = Account(nullptr, 78);
  EXPECT_EQ(EnumerateAllOrders(&unknown, 0, reinterpret_cast<intptr_t>(&enumerated), Collect), BV_NOT_FOUND);
  // A missing identifier is answered like an unknown account, whereas a missing callback, below,
  // is an invalid argument.
  EXPECT_EQ(EnumerateAllOrders(nullptr, 0, 0, Collect), BV_NOT_FOUND);
  const auto account = Account();
  EXPECT_EQ(EnumerateAllOrders(&account, 0, 0, nullptr), BV_INVALID_ARGS);
  EXPECT_THAT(enumerated.lstOrders, IsEmpty());
}

// An order record of a later version than the library fills, or an account identifier of a later version, is refused
// before anything is looked for, as the details of one order are: the host's callback is never called.
TEST_F(OrderQueries, ALaterOrderVersionOrIdentifierIsRefusedBeforeTheAccountIsFound) {
  // Start and end are the same midnight, an interval that is neither reversed nor in the future,
  // so the refusals below come from the versions alone.
  const TDateTime today = DateOf(GetServerDateTime());
  const TSystemTime start = Time(today), end = Time(today);
  // Names an account that exists, so nothing but its version can be refused.
  auto later = Account();
  later.Version = 1;
  auto laterUnknown = Account(nullptr, 78);
  laterUnknown.Version = 200;
  // Known and unknown accounts are mixed on purpose. If the account were looked up first, the rows
  // with broker 78 would give BV_NOT_FOUND instead.
  const struct {
    const char* strName;
    TConnectorAccountIdentifier Account;
    std::uint8_t nOrderVersion;
  } cases[] = {
      {"order version 2", Account(), 2},
      {"order version 99", Account(), 99},
      {"order version 99, unknown account", Account(nullptr, 78), 99},
      {"account identifier 1", later, 0},
      {"account identifier 200, unknown account", laterUnknown, 1},
  };
  for (const auto& c : cases) {
    TEnumerated enumerated;
    const auto param = reinterpret_cast<intptr_t>(&enumerated);
    // Both enumerations get the same record, so the check for emptiness after them covers both.
    EXPECT_EQ(EnumerateAllOrders(&c.Account, c.nOrderVersion, param, Collect), BV_VERSION_NOT_SUPPORTED) << c.strName;
    EXPECT_EQ(EnumerateOrdersByInterval(&c.Account, c.nOrderVersion, &start, &end, param, Collect),
              BV_VERSION_NOT_SUPPORTED)
        << c.strName;
    EXPECT_THAT(enumerated.lstOrders, IsEmpty()) << c.strName;
  }
  // This export takes no order version, which leaves the identifier's version to be tested.
  EXPECT_EQ(HasOrdersInInterval(&later, &start, &end), BV_VERSION_NOT_SUPPORTED);
  // One line for each of the five cases. The name in the text keeps the results of the two
  // interval exports out of the count.
  EXPECT_EQ(Occurrences(FinalLog(), "ConnectorTradingLibraryU.EnumerateAllOrders: Result=BV_VERSION_NOT_SUPPORTED"), 5);
}

TEST_F(OrderQueries, AnIntervalEndsByNowAndStartsNoLaterThanItEnds) {
  const auto account = Account();
  const TDateTime today = DateOf(GetServerDateTime());
  // All fields are zero, month and day too, so this is no calendar date.
  const TSystemTime zero{};
  struct TCase {
    const char* strName;
    TSystemTime Start, End;
  };
  // The second row has a good start and an end in the future. The third has both ends in the past,
  // so only their order is wrong.
  const TCase cases[] = {
      {"both zero", zero, zero},
      {"end tomorrow", Time(today - 1), Time(today + 1)},
      {"start after end", Time(today - 1), Time(today - 2)},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(HasOrdersInInterval(&account, &c.Start, &c.End), BV_OUT_OF_RANGE) << c.strName;
    // Collect could not work with this param of 0; the call relies on the interval being refused
    // before any order is offered.
    EXPECT_EQ(EnumerateOrdersByInterval(&account, 0, &c.Start, &c.End, 0, Collect), BV_OUT_OF_RANGE) << c.strName;
  }
  // A well-formed interval in the past gets beyond the range check, so the answers that follow
  // show what is looked at next: the account first, then whether the days are there.
  const TSystemTime start = Time(today - 3), end = Time(today - 2);
  const auto unknown = Account(nullptr, 78);
  EXPECT_EQ(HasOrdersInInterval(&unknown, &start, &end), BV_NOT_FOUND);
  // No routing server is there to send those days.
  EXPECT_EQ(HasOrdersInInterval(&account, &start, &end), BV_WAITING_SERVER);
  TEnumerated enumerated;
  EXPECT_EQ(EnumerateOrdersByInterval(&account, 0, &start, &end, reinterpret_cast<intptr_t>(&enumerated), Collect),
            BV_WAITING_SERVER);
  EXPECT_THAT(enumerated.lstOrders, IsEmpty());
  // EnumerateOrdersByInterval had the same result, but its name differs, so one line is expected.
  EXPECT_EQ(Occurrences(FinalLog(), "ConnectorTradingLibraryU.HasOrdersInInterval: Result=BV_WAITING_SERVER"), 1);
}

TEST_F(OrderQueries, TheFirstGenerationNeedsEveryTextAndAKnownAccount) {
  // The first call lacks a start date and the second has a broker that is no number. The third is
  // complete and names the account from SetUp, so it gets as far as waiting for the server.
  EXPECT_EQ(GetOrders(u"1001", u"77", u"", u"01/01/2026"), BV_INVALID_ARGS);
  EXPECT_EQ(GetOrders(u"1001", u"x77", u"01/01/2026", u"02/01/2026"), BV_INVALID_ARGS);
  EXPECT_EQ(GetOrders(u"1001", u"77", u"01/01/2026", u"02/01/2026"), BV_WAITING_SERVER);
  EXPECT_EQ(host.Count("history"), 0U);
  // Only the third call's arguments match this text, as the others differ in the start date or the
  // broker.
  EXPECT_EQ(Occurrences(FinalLog(), "GetOrders: AccountID=1001 Corretora=77 DateStart=01/01/2026 dtEnd=02/01/2026"), 1);
}

// One order, found by its client order id or its local id, into the host's record. The client order id may be a text
// of read-only memory, as a host that names an order by it writes.
TEST_F(OrderQueries, TheDetailsOfOneOrderAreWhatItsVersionAsks) {
  // Fills some output fields with -7, a value that no filed order has, so that a field the export
  // left alone can be told from one it wrote. Returns the result together with the record.
  const auto details = [](std::uint8_t version, const char16_t* clOrdID, std::int64_t localID,
                          std::uint8_t accountVersion = 0) {
    TConnectorOrderOut out{.Version = version, .OrderID = {.LocalOrderID = localID, .ClOrderID = clOrdID}};
    out.AccountID.Version = accountVersion;
    out.AccountID.BrokerID = -7;
    out.Quantity = -7;
    out.EventID = -7;
    const std::int32_t result = GetOrderDetails(&out);
    return std::pair{result, out};
  };
  // T2 was the second of today's orders, hence local id 2 and event 41.
  const auto [v1, one] = details(1, u"T2", -1);
  EXPECT_EQ(v1, BV_OK);
  EXPECT_EQ(one.OrderID.LocalOrderID, 2);
  EXPECT_EQ(one.Quantity, 100);
  EXPECT_EQ(one.EventID, 41);
  EXPECT_EQ(one.AccountID.BrokerID, 77);
  // The text is taken by its length, so the test does not count on a NUL after it.
  EXPECT_EQ(std::u16string(one.AccountID.SubAccountID, one.AccountID.SubAccountIDLength), u"S1");

  // The two versions are independent: an account element of version 1 costs only that element, and
  // the call still succeeds.
  const auto [v0, zero] = details(0, u"T3", -1, 1);
  EXPECT_EQ(v0, BV_OK);
  EXPECT_EQ(zero.Quantity, 100);
  EXPECT_EQ(zero.EventID, -7) << "version 0 has no event";
  EXPECT_EQ(zero.AccountID.BrokerID, -7) << "an account element of version 1 is not filled";

  // Named by its local id (blanks name no client order id), the order's client order id goes over what the host put
  // in front of the NUL.
  char16_t preset[] = u"   ";
  // The array has to be writable, because the id is written into it. "T3" covers two of the three
  // blanks and the third stays, giving "T3 ".
  const auto [byID, found] = details(1, preset, 3);
  EXPECT_EQ(byID, BV_OK);
  EXPECT_EQ(std::u16string(preset), u"T3 ");
  EXPECT_EQ(found.EventID, 42);

  EXPECT_EQ(details(2, u"T2", -1).first, BV_VERSION_NOT_SUPPORTED);
  // The refusal left the preset in place; a filled record would say 100.
  EXPECT_EQ(details(2, u"T2", -1).second.Quantity, -7);
  // The order's identifier and the asset's buffers are the host's too, of a version each.
  TConnectorOrderOut laterOrderID{.Version = 1, .OrderID = {.Version = 1, .LocalOrderID = -1, .ClOrderID = u"T2"}};
  EXPECT_EQ(GetOrderDetails(&laterOrderID), BV_VERSION_NOT_SUPPORTED);
  TConnectorOrderOut laterAsset{.Version = 1, .OrderID = {.LocalOrderID = -1, .ClOrderID = u"T2"}};
  laterAsset.AssetID.Version = 1;
  EXPECT_EQ(GetOrderDetails(&laterAsset), BV_VERSION_NOT_SUPPORTED);
  // Quantity was not named in the initializer, so it began as 0. T2's 100 would show here had the
  // record been filled.
  EXPECT_EQ(laterAsset.Quantity, 0);
  // The record names no order either, yet the version is what gets reported.
  TConnectorOrderOut zeroed{};
  zeroed.Version = 200;
  EXPECT_EQ(GetOrderDetails(&zeroed), BV_VERSION_NOT_SUPPORTED);
  // An unknown client order id, no id at all and an unknown local id are all answered alike; only
  // a missing record is an invalid argument.
  EXPECT_EQ(details(1, u"Z9", -1).first, BV_NOT_FOUND);
  EXPECT_EQ(details(1, nullptr, -1).first, BV_NOT_FOUND);
  EXPECT_EQ(details(1, nullptr, 99).first, BV_NOT_FOUND);
  EXPECT_EQ(GetOrderDetails(nullptr), BV_INVALID_ARGS);
}

// The first generation calls the order-change callbacks of both generations on the caller's thread.
TEST_F(OrderQueries, OneOrderOfTheFirstGenerationComesThroughTheOrderChangeCallbacks) {
  SetOrderChangeCallbackV2(THost::Record<"orderChange2">);
  // Drops what was recorded up to here, so that the calls below come from the lookups.
  host.Forget();
  EXPECT_EQ(GetOrder(u"T3"), BV_OK);
  // This generation answers an unknown order with BV_INVALID_ARGS, where GetOrderDetails says
  // BV_NOT_FOUND.
  EXPECT_EQ(GetOrderVelmarID(99), BV_INVALID_ARGS);
  EXPECT_EQ(GetOrder(u"Z9"), BV_INVALID_ARGS);
  EXPECT_EQ(GetOrder(u""), BV_INVALID_ARGS);
  EXPECT_EQ(GetOrder(nullptr), BV_INVALID_ARGS);
  // The routing client's tries to connect are told meanwhile.
  std::vector<THostCall> calls = host.Calls();
  // The prefix keeps "orderChange2" as well, so both generations' calls remain, in the order they
  // came.
  std::erase_if(calls, [](const THostCall& call) { return !call.strName.starts_with("orderChange"); });
  // T3 alone accounts for both calls, the older callback first; the four failed lookups caused
  // none.
  ASSERT_EQ(calls.size(), 2U) << host.Text();
  EXPECT_THAT(calls[0].Text(), testing::StartsWith("orderChange PETR4/B/0 77 100 "));
  EXPECT_THAT(calls[0].Text(), testing::HasSubstr(" T3 Filled "));
  EXPECT_THAT(calls[1].Text(), testing::StartsWith("orderChange2 PETR4/B/0 77 100 "));
  for (const THostCall& call : calls) EXPECT_EQ(call.Thread, std::this_thread::get_id());

  host.Forget();
  // Local id 3 is T3 again, this time found by number.
  EXPECT_EQ(GetOrderVelmarID(3), BV_OK);
  EXPECT_EQ(host.Count("orderChange"), 1U);
  // The empty and the null id leave no such line, and neither do the lookups by local id.
  EXPECT_EQ(Occurrences(FinalLog(), "GetOrder: ClOrdID="), 2) << "Z9 and T3";
}

}  // namespace
}  // namespace velmar::test

namespace velmar::test {
namespace {

// There is no SetUp, because the test also needs to see the library before it is started.
class BeforeTheLogin : public TRoutingLibrary {
 protected:
  void TearDown() override { DLLFinalize(); }
};

TEST_F(BeforeTheLogin, OrdersAnswerAsTheirGenerationsDo) {
  // Asked again at the end of the test, after Start, the same call gives BV_OK.
  EXPECT_EQ(SetDayTrade(1), BV_NOT_INITIALIZED);
  Start();
  // The records below hold only a pointer to this text, so it has to outlive all of them.
  const std::u16string password = u"secret";
  TConnectorSendOrder order{.Version = 2,
                            .AccountID = {.Version = 0, .BrokerID = 77, .AccountID = u"1001"},
                            .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                            .Password = password.c_str(),
                            .OrderType = 2,
                            .OrderSide = 1,
                            .Price = 30,
                            .Quantity = 100};
  // The exports that send a new order return 64 bits, so the result code is widened for the
  // comparison.
  EXPECT_EQ(SendOrder(&order), static_cast<int64_t>(BV_MARKET_ONLY));
  EXPECT_EQ(SendBuyOrder(u"1001", u"77", u"secret", u"PETR4", u"B", 30, 100), static_cast<int64_t>(BV_MARKET_ONLY));
  EXPECT_EQ(SendChangeOrder(u"1001", u"77", u"secret", u"C1", 30, 100), BV_NOT_INITIALIZED);
  EXPECT_EQ(SendCancelOrder(u"1001", u"77", u"C1", u"secret"), BV_NOT_INITIALIZED);
  // The call above differs only in its client order id. The empty one is refused as an argument
  // before the state of the library is considered.
  EXPECT_EQ(SendCancelOrder(u"1001", u"77", u"", u"secret"), BV_INVALID_ARGS);
  EXPECT_EQ(SendCancelAllOrders(u"1001", u"77", u"secret"), BV_NOT_INITIALIZED);
  EXPECT_EQ(SendCancelOrders(u"1001", u"77", u"secret", u"PETR4", u"B"), BV_INVALID_ARGS);
  EXPECT_EQ(SendZeroPosition(u"1001", u"77", u"PETR4", u"B", u"secret", 30), static_cast<int64_t>(BV_INVALID_ARGS));
  TConnectorChangeOrder change{.Version = 1,
                               .AccountID = order.AccountID,
                               .OrderID = {.Version = 0, .LocalOrderID = 1, .ClOrderID = nullptr},
                               .Password = password.c_str(),
                               .Price = 30,
                               .StopPrice = -1,
                               .Quantity = 100};
  // The second generation says BV_MARKET_ONLY for change and cancel, where the first says
  // BV_NOT_INITIALIZED. Hosts can tell the two apart, so the codes should not be unified.
  EXPECT_EQ(SendChangeOrderV2(&change), BV_MARKET_ONLY);
  TConnectorCancelOrder cancel{
      .Version = 1, .AccountID = order.AccountID, .OrderID = change.OrderID, .Password = password.c_str()};
  EXPECT_EQ(SendCancelOrderV2(&cancel), BV_MARKET_ONLY);
  TConnectorCancelAllOrders all{.Version = 0, .AccountID = order.AccountID, .Password = password.c_str()};
  EXPECT_EQ(SendCancelAllOrdersV2(&all), BV_MARKET_ONLY);
  EXPECT_EQ(SetDayTrade(1), BV_OK);
}

}  // namespace
}  // namespace velmar::test

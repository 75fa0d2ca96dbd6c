// Every export of the public header called with what a careless or hostile host may pass: null pointers, empty, very
// long and malformed texts, records of a version from the future, and counts, indexes and numbers out of range. In
// each of the three states, before the first initialiser, logged in, and after DLLFinalize, each call must answer a
// result code and never crash. Before and after, the library must answer alike: finalising leaves nothing behind.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "e2e/faults/child_host.h"
#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;

// The smallest int32 has no positive counterpart: negating it, or subtracting from it, overflows
// where -1 would not. So the rows try it beside -1 as an index, a count, a quantity and an id.
constexpr int32_t c_nMin = std::numeric_limits<int32_t>::min();
constexpr int32_t c_nMax = std::numeric_limits<int32_t>::max();
// NaN compares false with every number, so a check written as "refuse when price <= 0" lets it
// through. Infinity passes that check too, and is caught only by an upper bound or a test for
// finite values.
constexpr double c_dNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double c_dInfinity = std::numeric_limits<double>::infinity();

// Missing, empty, far longer than any field of any frame, and an unpaired surrogate.
const std::vector<const char16_t*>& HostileTexts() {
  // Static, because the list below keeps a pointer into it and the records keep that pointer in
  // turn. It must be declared before the list, which reads c_str() while it is built.
  static const std::u16string long_(100'000, u'A');
  // The order counts: the GetOrderDetails row takes the long text as [2] and the unpaired
  // surrogate as [3], and the number of a failed call is worked out from it. In the last text the
  // escape ends at X, which is no hex digit; a letter from A to F there would be read as part of
  // the escape.
  static const std::vector<const char16_t*> texts{nullptr, u"", long_.c_str(), u"\xD800X"};
  return texts;
}

// An answer of the library, widened: order entry answers 64 bits. A text or buffer that the library returns reads
// as BV_OK when there is one, after it has been read to its end or freed, and as BV_NOT_FOUND when it is null.
using TAnswers = std::vector<int64_t>;

// Walking to the terminator touches each character, so a text that is not terminated, or whose
// memory is gone, shows here and not as a mere non-null pointer. The length itself is not compared
// with anything.
int64_t TextAnswer(const char16_t* text) {
  if (!text) return BV_NOT_FOUND;
  std::size_t length = 0;
  while (text[length]) ++length;
  return BV_OK;
}

// Each returned buffer is freed here exactly once, before the row makes its next call, so the
// caller keeps a plain number and owns nothing.
int64_t BufferAnswer(void* buffer) {
  if (!buffer) return BV_NOT_FOUND;
  FreePointer(buffer, 0);
  return BV_OK;
}

// Calls `call` with each hostile text in each of its places in turn, the other places holding their valid text.
template <std::size_t Count, class Call>
TAnswers EachText(const std::array<const char16_t*, Count>& valid, Call call) {
  // Answers come place by place, four texts to a place, in the order of HostileTexts. So in a row
  // that starts with EachText a failure at call 6 is place 6 / 4 = 1 with text 6 % 4 = 2: the
  // second argument, very long. A function of five texts gives 20 answers, and what the row
  // appends starts at call 20.
  TAnswers answers;
  for (std::size_t place = 0; place < Count; ++place) {
    for (const char16_t* text : HostileTexts()) {
      // Copied afresh from the valid texts, so that one place at a time is bad. With two bad texts
      // the library could refuse the first and never look at the second.
      std::array<const char16_t*, Count> texts = valid;
      texts[place] = text;
      answers.push_back(call(texts));
    }
  }
  return answers;
}

// A field is named by a function that returns a reference to it, not by a pointer to member,
// because C++ has no pointer to a member of a member such as AccountID.AccountID. The reference
// lets EachRecord write a text into its own copy through it.
template <class Record>
using TTextField = const char16_t*& (*)(Record&);
template <class Record>
using TVersionField = uint8_t& (*)(Record&);

// The unary plus turns the lambda, which captures nothing, into a plain function pointer. Without
// it each use would have a type of its own, and a vector such as accountTexts below could not
// deduce its element type from two of them. `path` is pasted after the record, so it may hold
// dots.
#define TEXT_FIELD(Record, path) +[](Record& record) -> const char16_t*& { return record.path; }
#define VERSION_FIELD(Record, path) +[](Record& record) -> uint8_t& { return record.path; }

// A record that the host fills: none at all, then the valid one with its version, or the version of a record inside
// it, from the future, and with each of its texts hostile in turn.
template <class Record, class Call>
TAnswers EachRecord(const Record& valid, const std::vector<TTextField<Record>>& texts,
                    const std::vector<TVersionField<Record>>& versions, Call call) {
  // The null goes first, cast to the record's pointer type: a bare nullptr would not match callers
  // that take `auto*`. The answers then number 1, plus one for each version field, plus four for
  // each text field. SendOrder has three versions and five texts, so 1 + 3 + 20 = 24, and the
  // changes that its row appends start at call 24.
  TAnswers answers{call(static_cast<Record*>(nullptr))};
  for (const auto field : versions) {
    // A new copy for each call, because the library gets a pointer that it may write through, as
    // it does for a record's message id. One shared record would carry the traces of a call, and
    // the bad field before it, into the next call.
    Record record = valid;
    // The highest version that the one-byte field can hold. For a record inside another one the
    // outer version stays valid, so that the inner check has to answer by itself.
    field(record) = 255;
    answers.push_back(call(&record));
  }
  for (const auto field : texts) {
    for (const char16_t* text : HostileTexts()) {
      Record record = valid;
      field(record) = text;
      answers.push_back(call(&record));
    }
  }
  return answers;
}

// Each changed copy of a valid record, for the numbers that the host chooses.
template <class Record, class Call>
TAnswers EachChange(const Record& valid, std::initializer_list<std::function<void(Record&)>> changes, Call call) {
  // Callers spell out the record type, because it cannot be deduced from a braced list of lambdas;
  // once it is given, each lambda converts to std::function and its `auto&` is fixed to that
  // record. Each change starts from the valid record, so changes do not add up, and one lambda may
  // set several fields that are only of interest together.
  TAnswers answers;
  for (const auto& change : changes) {
    Record record = valid;
    change(record);
    answers.push_back(call(&record));
  }
  return answers;
}

// One export and how to call it badly. Building a row calls nothing: the library is reached only
// when Calls runs, so the same table serves each state. The name is the key by which states are
// compared and the first word of a line in the child's file, so it must be unique and hold no
// blank. Kind tells the loops which rows start or stop the library.
struct THostileRow {
  const char* pszExport;
  std::function<TAnswers()> Calls;
  enum TKind { kCall, kInitialiser, kFinaliser } Kind = kCall;
};

// Deduces the callback type from the setter, so that the null has the right pointer type for each.
// Such a row has a single answer.
template <class Callback>
THostileRow Setter(const char* name, int32_t (*set)(Callback)) {
  return {name, [set] { return TAnswers{set(nullptr)}; }};
}
// Takes the name and the function from one word, so a row cannot report one setter and call
// another.
#define SETTER(name) Setter(#name, name)

// The valid parts that the hostile ones are mixed with: the sandbox's account and asset.
struct TValid {
  // The rows keep bare pointers into these strings, so a TValid must outlive the calls of a table
  // made from it, and its strings must not change in between. The fixture holds one as a member
  // and the child as a local variable for that reason. The password here is a default that both
  // replace before they build the table.
  std::u16string strAccount = Wide(sandbox::kAccountID);
  std::u16string strBroker = Wide(std::to_string(sandbox::kBrokerID));
  std::u16string strPassword = u"routing";
  // The record points into strAccount and owns nothing, so it is good for as long as this object
  // is. The asset below is made of literals and has no such bound.
  TConnectorAccountIdentifier Account() const {
    return {.Version = 0, .BrokerID = sandbox::kBrokerID, .AccountID = strAccount.c_str()};
  }
  static TConnectorAssetIdentifier Asset() { return {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"}; }
};

// Callbacks for the enumerations, so that their other arguments can be the bad ones. A missing
// callback is tried in calls of its own. They look at nothing they are given, so what is
// enumerated does not matter to the rows.
int32_t KeepGoing(const TConnectorOrder*, intptr_t) { return 1; }
int32_t KeepGoingAsset(const TConnectorAssetIdentifier*, intptr_t) { return 1; }

// Builds the table anew for each state. The rows stand in the order in which they are called, and
// the same `v` gives the same calls in the same order, which is what lets the test compare two
// states answer by answer. The closures copy the records and pointers made here, but the
// characters behind the pointers stay in `v`.
std::vector<THostileRow> HostileRows(const TValid& v) {
  // Taken out as pointers so that each closure below copies a pointer and not the whole of `v`.
  const char16_t* account = v.strAccount.c_str();
  const char16_t* broker = v.strBroker.c_str();
  const char16_t* password = v.strPassword.c_str();
  const TConnectorAccountIdentifier validAccount = v.Account();
  const TConnectorAssetIdentifier validAsset = TValid::Asset();
  const TSystemTime day{.wYear = 2026, .wMonth = 12, .wDay = 28};
  // Each is wrong in another way. The first has a month out of range. The second passes a check of
  // each field by itself, as 31 is a possible day, and fails only against the length of February.
  // The third holds the largest value of 16 bits, which overflows careless arithmetic on dates.
  // The last is a good date with an impossible time.
  const std::vector<TSystemTime> badDays{{.wYear = 2026, .wMonth = 13, .wDay = 1},
                                         {.wYear = 2026, .wMonth = 2, .wDay = 31},
                                         {.wYear = 65535, .wMonth = 65535, .wDay = 65535, .wHour = 65535},
                                         {.wYear = 2026, .wMonth = 12, .wDay = 28, .wHour = 24, .wMinute = 60}};

  const std::vector accountTexts{TEXT_FIELD(TConnectorAccountIdentifier, AccountID),
                                 TEXT_FIELD(TConnectorAccountIdentifier, SubAccountID)};
  const std::vector accountVersions{VERSION_FIELD(TConnectorAccountIdentifier, Version)};
  const std::vector assetTexts{TEXT_FIELD(TConnectorAssetIdentifier, Ticker),
                               TEXT_FIELD(TConnectorAssetIdentifier, Exchange)};
  const std::vector assetVersions{VERSION_FIELD(TConnectorAssetIdentifier, Version)};
  // Runs at once and returns the answers, so rows wrap it in a closure of their own. One version
  // and two texts make 1 + 1 + 8 = 10 answers, and what a row appends starts at call 10. The same
  // holds for onAccount below.
  const auto onAsset = [=](auto call) { return EachRecord(validAsset, assetTexts, assetVersions, call); };
  const auto onAccount = [=](auto call) { return EachRecord(validAccount, accountTexts, accountVersions, call); };
  // Unlike onAsset, this returns a closure and calls nothing yet, so a row can use it directly as
  // its Calls. The eight answers are the ticker's four and then the exchange's four.
  const auto twoTexts = [=](int32_t (*call)(const char16_t*, const char16_t*)) {
    return [call] { return EachText<2>({u"PETR4", u"B"}, [call](auto t) { return call(t[0], t[1]); }); };
  };

  // A complete order, so that a refusal comes from the one field that a call spoils. The records
  // below are built on the same plan, each with the version, account and password that its export
  // wants.
  const TConnectorSendOrder order{.Version = 2,
                                  .AccountID = validAccount,
                                  .AssetID = validAsset,
                                  .Password = password,
                                  .OrderType = 2,
                                  .OrderSide = 1,
                                  .Price = 1.0,
                                  .StopPrice = -1,
                                  .Quantity = 100};
  // Names an order that these rows never placed, both by number and by text. Changes and cancels
  // therefore have nothing real to act on, even in the calls where the spoiled field is not the
  // order's id.
  const TConnectorOrderIdentifier unknownOrder{.Version = 0, .LocalOrderID = 999'999'999, .ClOrderID = u"none"};
  const TConnectorChangeOrder change{.Version = 1,
                                     .AccountID = validAccount,
                                     .OrderID = unknownOrder,
                                     .Password = password,
                                     .Price = 1.0,
                                     .StopPrice = -1,
                                     .Quantity = 100};
  const TConnectorCancelOrder cancel{
      .Version = 1, .AccountID = validAccount, .OrderID = unknownOrder, .Password = password};
  const TConnectorCancelOrders cancelAsset{
      .Version = 0, .AccountID = validAccount, .AssetID = validAsset, .Password = password};
  const TConnectorCancelAllOrders cancelAll{.Version = 0, .AccountID = validAccount, .Password = password};
  // A price of -1 belongs to the valid record here, which is why the first-generation
  // SendZeroPosition below tries -2 as its negative price.
  const TConnectorZeroPosition zero{.Version = 2,
                                    .AccountID = validAccount,
                                    .AssetID = validAsset,
                                    .Password = password,
                                    .Price = -1,
                                    .PositionType = 1};
  const TConnectorTradingAccountPosition position{
      .Version = 2, .AccountID = validAccount, .AssetID = validAsset, .PositionType = 1};

  // The setters come first, so in the logged-in state the rows below run with the callbacks that
  // the setters cleared. The test has to set those it needs again before it trades.
  return {
      // Callback setters: null clears.
      SETTER(SetInitializedCallback),
      SETTER(SetErrorCallback),
      SETTER(SetStateCallback),
      SETTER(SetHealthCallback),
      SETTER(SetInitializedAfterLoginCallback),
      SETTER(SetAssetListCallback),
      SETTER(SetAssetListInfoCallback),
      SETTER(SetAssetListInfoCallbackV2),
      SETTER(SetInvalidTickerCallback),
      SETTER(SetTradeCallback),
      SETTER(SetTradeCallbackV2),
      SETTER(SetHistoryTradeCallback),
      SETTER(SetHistoryTradeCallbackV2),
      SETTER(SetSerieProgressCallback),
      SETTER(SetDailyCallback),
      SETTER(SetTheoreticalPriceCallback),
      SETTER(SetTinyBookCallback),
      SETTER(SetChangeCotationCallback),
      SETTER(SetChangeStateTickerCallback),
      SETTER(SetAdjustHistoryCallback),
      SETTER(SetAdjustHistoryCallbackV2),
      SETTER(SetOfferBookCallback),
      SETTER(SetOfferBookCallbackV2),
      SETTER(SetPriceBookCallback),
      SETTER(SetPriceBookCallbackV2),
      SETTER(SetPriceDepthCallback),
      SETTER(SetAccountCallback),
      SETTER(SetBrokerAccountListChangedCallback),
      SETTER(SetBrokerSubAccountListChangedCallback),
      SETTER(SetAssetPositionListCallback),
      SETTER(SetHistoryCallback),
      SETTER(SetHistoryCallbackV2),
      SETTER(SetOrderHistoryCallback),
      SETTER(SetOrderChangeCallback),
      SETTER(SetOrderChangeCallbackV2),
      SETTER(SetOrderCallback),
      SETTER(SetTradingMessageResultCallback),
      SETTER(SetKrovanResultCallback),

      // Market data.
      {"SubscribeTicker", twoTexts(SubscribeTicker)},
      {"UnsubscribeTicker", twoTexts(UnsubscribeTicker)},
      {"SubscribePriceBook", twoTexts(SubscribePriceBook)},
      {"UnsubscribePriceBook", twoTexts(UnsubscribePriceBook)},
      {"SubscribeOfferBook", twoTexts(SubscribeOfferBook)},
      {"UnsubscribeOfferBook", twoTexts(UnsubscribeOfferBook)},
      {"SubscribeAdjustHistory", twoTexts(SubscribeAdjustHistory)},
      {"UnsubscribeAdjustHistory", twoTexts(UnsubscribeAdjustHistory)},
      {"RequestTickerInfo", twoTexts(RequestTickerInfo)},
      {"GetSerieHistory",
       [] {
         // Sixteen answers from the four texts, then one for each of the four dates below at calls
         // 16 to 19, then the reversed interval at call 20.
         TAnswers answers = EachText<4>({u"PETR4", u"B", u"28/12/2026 10:00:00.000", u"28/12/2026 11:00:00.000"},
                                        [](auto t) { return GetSerieHistory(t[0], t[1], t[2], t[3], 0, 0); });
         // The first has the right shape with each field out of range. The second has fields in
         // range but names a day that February lacks. The third has a negative year and no time,
         // and the last has separators with no digits between them.
         for (const char16_t* date : {u"99/99/9999 99:99:99.999", u"31/02/2026 00:00:00.000", u"28/12/-1", u"//"}) {
           answers.push_back(GetSerieHistory(u"PETR4", u"B", date, date, 0, 0));
         }
         // The end lies an hour before the start, so a length computed as end minus start is
         // negative, or huge when it is unsigned. The fifth argument holds the largest 32-bit
         // value as well.
         answers.push_back(GetSerieHistory(u"PETR4", u"B", u"28/12/2026 11:00:00.000", u"28/12/2026 10:00:00.000",
                                           std::numeric_limits<uint32_t>::max(), 0));
         return answers;
       }},
      {"GetHistoryTrades",
       [] {
         return EachText<4>({u"PETR4", u"B", u"28/12/2026 10:00:00.000", u"28/12/2026 11:00:00.000"},
                            [](auto t) { return GetHistoryTrades(t[0], t[1], t[2], t[3]); });
       }},
      {"GetLastDailyClose",
       [] {
         double value = 0;
         TAnswers answers =
             EachText<2>({u"PETR4", u"B"}, [&](auto t) { return GetLastDailyClose(t[0], t[1], &value, 1); });
         // The missing output and the bad last argument come in one call. The test asks for a
         // valid code and not for a particular one, so it does not matter which of the two is
         // noticed first.
         answers.push_back(GetLastDailyClose(u"PETR4", u"B", nullptr, c_nMin));
         return answers;
       }},
      {"GetAgentNameByID",
       [] {
         return TAnswers{TextAnswer(GetAgentNameByID(c_nMin)), TextAnswer(GetAgentNameByID(-1))};
       }},
      {"GetAgentShortNameByID",
       [] {
         return TAnswers{TextAnswer(GetAgentShortNameByID(c_nMin)), TextAnswer(GetAgentShortNameByID(c_nMax))};
       }},
      {"GetAgentNameLength",
       [] {
         // ~0U sets every bit of the second argument, including those that have no meaning. The
         // last call has an id out of range with no bit set.
         return TAnswers{GetAgentNameLength(c_nMin, ~0U), GetAgentNameLength(1, ~0U), GetAgentNameLength(-1, 0)};
       }},
      {"GetAgentName",
       [] {
         // The largest number goes only with a null buffer, and the real buffer of four characters
         // only with zero or less. So no call offers more room than there is, and a write past the
         // buffer would be the library's doing and not the row's.
         char16_t buffer[4] = {};
         return TAnswers{GetAgentName(c_nMax, 1, nullptr, 0), GetAgentName(c_nMax, 1, nullptr, ~0U),
                         GetAgentName(-1, 1, buffer, 0), GetAgentName(c_nMin, c_nMin, buffer, 0),
                         GetAgentName(0, 1, buffer, 0)};
       }},
      {"TranslateTrade",
       [] {
         TConnectorTrade trade{.Version = 0};
         return TAnswers{TranslateTrade(nullptr, &trade), TranslateTrade(nullptr, nullptr)};
       }},
      {"SubscribePriceDepth", [=] { return onAsset(SubscribePriceDepth); }},
      {"UnsubscribePriceDepth", [=] { return onAsset(UnsubscribePriceDepth); }},
      {"GetPriceDepthSideCount",
       [=] {
         TAnswers answers = onAsset([](auto* asset) { return GetPriceDepthSideCount(asset, 0); });
         answers.push_back(GetPriceDepthSideCount(&validAsset, 200));
         return answers;
       }},
      {"GetPriceGroup",
       [=] {
         // One output record serves all these calls, since only the answers are looked at. After
         // the ten calls of onAsset come three places out of range at 10 to 12, a record with a
         // future version and a bad side at 13, and a null output at 14.
         TConnectorPriceGroup group{.Version = 0};
         TAnswers answers = onAsset([&](auto* asset) { return GetPriceGroup(asset, 0, 0, &group); });
         for (const int32_t place : {-1, c_nMin, c_nMax})
           answers.push_back(GetPriceGroup(&validAsset, 1, place, &group));
         TConnectorPriceGroup future{.Version = 255};
         answers.push_back(GetPriceGroup(&validAsset, 200, 0, &future));
         answers.push_back(GetPriceGroup(&validAsset, 0, 0, nullptr));
         return answers;
       }},
      {"GetTheoreticalValues",
       [=] {
         double price = 0;
         int64_t quantity = 0;
         TAnswers answers = onAsset([&](auto* asset) { return GetTheoreticalValues(asset, &price, &quantity); });
         // Each output is missing once while the other is there, so a check of only one of them
         // would show as a write through null.
         answers.push_back(GetTheoreticalValues(&validAsset, nullptr, &quantity));
         answers.push_back(GetTheoreticalValues(&validAsset, &price, nullptr));
         return answers;
       }},

      // Order entry, first generation: texts in every place, and prices and quantities that make no order.
      {"SendBuyOrder",
       [=] {
         // Each of these 20 calls has good numbers and one bad text. The three loops below turn
         // that round: prices at calls 20 to 23, quantities at 24 to 26, and broker texts at 27 to
         // 30.
         TAnswers answers = EachText<5>({account, broker, password, u"PETR4", u"B"},
                                        [](auto t) { return SendBuyOrder(t[0], t[1], t[2], t[3], t[4], 1.0, 100); });
         for (const double price : {c_dNaN, c_dInfinity, -1.0, 0.0}) {
           answers.push_back(SendBuyOrder(account, broker, password, u"PETR4", u"B", price, 100));
         }
         for (const int32_t quantity : {0, -1, c_nMin}) {
           answers.push_back(SendBuyOrder(account, broker, password, u"PETR4", u"B", 1.0, quantity));
         }
         // The broker is a number given as text, so beside the general texts it gets some that
         // fail as numbers: letters, a negative number, one too large for a signed 64-bit integer,
         // and a blank.
         for (const char16_t* number : {u"abc", u"-1", u"99999999999999999999", u" "}) {
           answers.push_back(SendBuyOrder(account, number, password, u"PETR4", u"B", 1.0, 100));
         }
         return answers;
       }},
      {"SendSellOrder",
       [=] {
         TAnswers answers = EachText<5>({account, broker, password, u"PETR4", u"B"},
                                        [](auto t) { return SendSellOrder(t[0], t[1], t[2], t[3], t[4], 1.0, 100); });
         answers.push_back(SendSellOrder(account, broker, password, u"PETR4", u"B", -c_dInfinity, c_nMin));
         return answers;
       }},
      {"SendStopBuyOrder",
       [=] {
         TAnswers answers = EachText<5>({account, broker, password, u"PETR4", u"B"}, [](auto t) {
           return SendStopBuyOrder(t[0], t[1], t[2], t[3], t[4], 1.0, 1.0, 100);
         });
         // The two prices are separate arguments. Here the first is good and the second is NaN, so
         // a check of the first alone does not catch it.
         answers.push_back(SendStopBuyOrder(account, broker, password, u"PETR4", u"B", 1.0, c_dNaN, 100));
         return answers;
       }},
      {"SendStopSellOrder",
       [=] {
         TAnswers answers = EachText<5>({account, broker, password, u"PETR4", u"B"}, [](auto t) {
           return SendStopSellOrder(t[0], t[1], t[2], t[3], t[4], 1.0, 1.0, 100);
         });
         answers.push_back(SendStopSellOrder(account, broker, password, u"PETR4", u"B", c_dNaN, c_dInfinity, -1));
         return answers;
       }},
      {"SendMarketBuyOrder",
       [=] {
         // The quantity is 0 in all of these calls, so none of them is a complete order, even
         // where the library has nothing against the text. The row for market sells uses -1 to the
         // same effect.
         TAnswers answers = EachText<5>({account, broker, password, u"PETR4", u"B"},
                                        [](auto t) { return SendMarketBuyOrder(t[0], t[1], t[2], t[3], t[4], 0); });
         answers.push_back(SendMarketBuyOrder(account, broker, password, u"PETR4", u"B", c_nMin));
         return answers;
       }},
      {"SendMarketSellOrder",
       [=] {
         TAnswers answers = EachText<5>({account, broker, password, u"PETR4", u"B"},
                                        [](auto t) { return SendMarketSellOrder(t[0], t[1], t[2], t[3], t[4], -1); });
         answers.push_back(SendMarketSellOrder(account, broker, password, u"PETR4", u"B", c_nMin));
         return answers;
       }},
      {"SendChangeOrder",
       [=] {
         TAnswers answers = EachText<4>({account, broker, password, u"none"},
                                        [](auto t) { return SendChangeOrder(t[0], t[1], t[2], t[3], 1.0, 100); });
         answers.push_back(SendChangeOrder(account, broker, password, u"none", c_dNaN, c_nMin));
         return answers;
       }},
      {"SendCancelOrder",
       [=] {
         // The order's id comes before the password here, while SendChangeOrder above takes the
         // password first. Both are texts, so the compiler would not notice if they were swapped.
         return EachText<4>({account, broker, u"none", password},
                            [](auto t) { return SendCancelOrder(t[0], t[1], t[2], t[3]); });
       }},
      {"SetDayTrade",
       [] {
         // Ends on 0, so that the value the library is left with for the rows below is an ordinary
         // one and not c_nMin. SetEnabledHistOrder and SetEnabledLogToDebug further down end the
         // same way.
         return TAnswers{SetDayTrade(c_nMin), SetDayTrade(-1), SetDayTrade(0)};
       }},

      // Order entry, second generation.
      {"SendOrder",
       [=] {
         const auto send = [](TConnectorSendOrder* record) { return SendOrder(record); };
         TAnswers answers = EachRecord(
             order,
             {TEXT_FIELD(TConnectorSendOrder, AccountID.AccountID),
              TEXT_FIELD(TConnectorSendOrder, AccountID.SubAccountID), TEXT_FIELD(TConnectorSendOrder, AssetID.Ticker),
              TEXT_FIELD(TConnectorSendOrder, AssetID.Exchange), TEXT_FIELD(TConnectorSendOrder, Password)},
             {VERSION_FIELD(TConnectorSendOrder, Version), VERSION_FIELD(TConnectorSendOrder, AccountID.Version),
              VERSION_FIELD(TConnectorSendOrder, AssetID.Version)},
             send);
         // Twelve changes at calls 24 to 35. One pairs the bad order type with version 0, so that
         // the check is also met when the record is read as an older one. The largest quantity is
         // positive and passes a check of its sign, but overflows when it is multiplied or added
         // to.
         const auto more = EachChange<TConnectorSendOrder>(
             order,
             {[](auto& r) { r.OrderType = 99; }, [](auto& r) { r.OrderSide = 0; }, [](auto& r) { r.OrderSide = 99; },
              [](auto& r) { r.Version = 0, r.OrderType = 99; }, [](auto& r) { r.Price = c_dNaN; },
              [](auto& r) { r.Price = -c_dInfinity; }, [](auto& r) { r.Quantity = 0; },
              [](auto& r) { r.Quantity = std::numeric_limits<int64_t>::min(); },
              [](auto& r) { r.Quantity = std::numeric_limits<int64_t>::max(); },
              [](auto& r) { r.OrderType = 4, r.StopPrice = c_dNaN; }, [](auto& r) { r.AccountID.BrokerID = c_nMin; },
              [](auto& r) { r.Password = u"   "; }},
             send);
         answers.insert(answers.end(), more.begin(), more.end());
         return answers;
       }},
      {"SendChangeOrderV2",
       [=] {
         const auto send = [](TConnectorChangeOrder* record) { return SendChangeOrderV2(record); };
         TAnswers answers = EachRecord(
             change,
             {TEXT_FIELD(TConnectorChangeOrder, AccountID.AccountID),
              TEXT_FIELD(TConnectorChangeOrder, OrderID.ClOrderID), TEXT_FIELD(TConnectorChangeOrder, Password)},
             {VERSION_FIELD(TConnectorChangeOrder, Version), VERSION_FIELD(TConnectorChangeOrder, OrderID.Version)},
             send);
         // The first change takes away both names of the order, the text and the number; in the
         // calls above, a null text still left the number 999999999 to look for. These two answers
         // are calls 15 and 16, after 1 + 2 + 12 from EachRecord.
         const auto more = EachChange<TConnectorChangeOrder>(
             change,
             {[](auto& r) { r.OrderID.ClOrderID = nullptr, r.OrderID.LocalOrderID = -1; },
              [](auto& r) { r.Price = c_dNaN, r.Quantity = std::numeric_limits<int64_t>::min(); }},
             send);
         answers.insert(answers.end(), more.begin(), more.end());
         return answers;
       }},
      {"SendCancelOrderV2",
       [=] {
         return EachRecord(
             cancel,
             {TEXT_FIELD(TConnectorCancelOrder, AccountID.AccountID),
              TEXT_FIELD(TConnectorCancelOrder, OrderID.ClOrderID), TEXT_FIELD(TConnectorCancelOrder, Password)},
             {VERSION_FIELD(TConnectorCancelOrder, Version), VERSION_FIELD(TConnectorCancelOrder, AccountID.Version)},
             [](auto* record) { return SendCancelOrderV2(record); });
       }},
      {"SendCancelOrders",
       [=] {
         return EachText<5>({account, broker, password, u"PETR4", u"B"},
                            [](auto t) { return SendCancelOrders(t[0], t[1], t[2], t[3], t[4]); });
       }},
      {"SendCancelAllOrders",
       [=] {
         return EachText<3>({account, broker, password}, [](auto t) { return SendCancelAllOrders(t[0], t[1], t[2]); });
       }},
      {"SendZeroPosition",
       [=] {
         // The password is the last text here, and the third one in SendCancelOrders and in the
         // buy and sell functions.
         TAnswers answers = EachText<5>({account, broker, u"PETR4", u"B", password},
                                        [](auto t) { return SendZeroPosition(t[0], t[1], t[2], t[3], t[4], 1.0); });
         for (const double price : {c_dNaN, c_dInfinity, -2.0}) {
           answers.push_back(SendZeroPosition(account, broker, u"PETR4", u"B", password, price));
         }
         return answers;
       }},
      {"SendZeroPositionAtMarket",
       [=] {
         return EachText<5>({account, broker, u"PETR4", u"B", password},
                            [](auto t) { return SendZeroPositionAtMarket(t[0], t[1], t[2], t[3], t[4]); });
       }},
      {"SendCancelOrdersV2",
       [=] {
         return EachRecord(
             cancelAsset,
             {TEXT_FIELD(TConnectorCancelOrders, AccountID.AccountID),
              TEXT_FIELD(TConnectorCancelOrders, AssetID.Ticker), TEXT_FIELD(TConnectorCancelOrders, AssetID.Exchange),
              TEXT_FIELD(TConnectorCancelOrders, Password)},
             {VERSION_FIELD(TConnectorCancelOrders, Version), VERSION_FIELD(TConnectorCancelOrders, AssetID.Version)},
             [](auto* record) { return SendCancelOrdersV2(record); });
       }},
      {"SendCancelAllOrdersV2",
       [=] {
         return EachRecord(cancelAll,
                           {TEXT_FIELD(TConnectorCancelAllOrders, AccountID.AccountID),
                            TEXT_FIELD(TConnectorCancelAllOrders, Password)},
                           {VERSION_FIELD(TConnectorCancelAllOrders, Version)},
                           [](auto* record) { return SendCancelAllOrdersV2(record); });
       }},
      {"SendZeroPositionV2",
       [=] {
         const auto send = [](TConnectorZeroPosition* record) { return SendZeroPositionV2(record); };
         TAnswers answers = EachRecord(
             zero,
             {TEXT_FIELD(TConnectorZeroPosition, AccountID.AccountID),
              TEXT_FIELD(TConnectorZeroPosition, AssetID.Ticker), TEXT_FIELD(TConnectorZeroPosition, Password)},
             {VERSION_FIELD(TConnectorZeroPosition, Version), VERSION_FIELD(TConnectorZeroPosition, AssetID.Version)},
             send);
         const auto more = EachChange<TConnectorZeroPosition>(
             zero, {[](auto& r) { r.PositionType = 99; }, [](auto& r) { r.Price = c_dNaN; }}, send);
         answers.insert(answers.end(), more.begin(), more.end());
         return answers;
       }},

      // Accounts, orders and positions.
      {"GetAccount", [] { return TAnswers{GetAccount()}; }},
      {"GetAccountCount", [] { return TAnswers{GetAccountCount()}; }},
      {"GetAccountCountByBroker",
       [] {
         return TAnswers{GetAccountCountByBroker(c_nMin), GetAccountCountByBroker(-1)};
       }},
      {"GetAccounts",
       [] {
         TConnectorTradingAccountOut accounts[8]{};
         // The array holds eight records, and the calls that pass it ask for one at most; the
         // count of c_nMax goes with a null array. An offset of c_nMax with a count of 1 adds up
         // to 2147483648, which no longer fits in 32 signed bits, so a check written as offset +
         // count <= total would overflow.
         return TAnswers{GetAccounts(-1, 0, 1, accounts),     GetAccounts(0, -1, 1, accounts),
                         GetAccounts(c_nMax, 0, 1, accounts), GetAccounts(0, 0, -1, accounts),
                         GetAccounts(0, 0, c_nMin, accounts), GetAccounts(0, 0, 1, nullptr),
                         GetAccounts(0, 0, c_nMax, nullptr),  GetAccounts(c_nMin, c_nMin, c_nMin, nullptr)};
       }},
      {"GetAccountsByBroker",
       [] {
         TConnectorTradingAccountOut accounts[8]{};
         return TAnswers{GetAccountsByBroker(c_nMin, 0, 0, 1, accounts),
                         GetAccountsByBroker(sandbox::kBrokerID, -1, 0, 1, accounts),
                         GetAccountsByBroker(sandbox::kBrokerID, 0, c_nMin, 1, accounts),
                         GetAccountsByBroker(sandbox::kBrokerID, 0, 0, -1, accounts),
                         GetAccountsByBroker(sandbox::kBrokerID, c_nMax, 0, 1, accounts),
                         GetAccountsByBroker(sandbox::kBrokerID, 0, 0, 1, nullptr)};
       }},
      {"GetSubAccountCount", [=] { return onAccount(GetSubAccountCount); }},
      {"GetSubAccounts",
       [=] {
         TConnectorTradingAccountOut accounts[8]{};
         TAnswers answers = onAccount([&](auto* master) { return GetSubAccounts(master, 0, 0, 1, accounts); });
         // Only the first entry is spelled as a tuple: the list takes its element type from it,
         // and the others convert. Each entry has one number out of range, so each of the three
         // needs a check of its own.
         for (const auto& [offset, start, count] : {std::tuple{-1, 0, 1}, {0, -1, 1}, {0, 0, -1}, {c_nMax, 0, 1}}) {
           answers.push_back(GetSubAccounts(&validAccount, offset, start, count, accounts));
         }
         answers.push_back(GetSubAccounts(&validAccount, 0, 0, 1, nullptr));
         return answers;
       }},
      {"GetAccountDetails",
       [=] {
         const TConnectorAccountDetail detail{.Version = 1, .AccountID = validAccount};
         const auto get = [](TConnectorAccountDetail* record) { return GetAccountDetails(record); };
         TAnswers answers = EachRecord(detail,
                                       {TEXT_FIELD(TConnectorAccountDetail, AccountID.AccountID),
                                        TEXT_FIELD(TConnectorAccountDetail, AccountID.SubAccountID)},
                                       {VERSION_FIELD(TConnectorAccountDetail, Version),
                                        VERSION_FIELD(TConnectorAccountDetail, AccountID.Version)},
                                       get);
         // Buffers that are not there, whatever their capacity says; and capacities below zero.
         char16_t buffer[4] = {};
         // Calls 11 and 12, after 1 + 2 + 8 from EachRecord. The first claims c_nMax characters of
         // room where the pointers are null. The second gives real buffers with a capacity of -1,
         // which reads as 4294967295 when taken as unsigned and would let a copy run past four
         // characters.
         const auto more = EachChange<TConnectorAccountDetail>(
             detail,
             {[](auto& r) { r.BrokerNameLength = r.OwnerNameLength = r.SubOwnerNameLength = c_nMax; },
              [&](auto& r) {
                r.BrokerName = r.OwnerName = r.SubOwnerName = buffer;
                r.BrokerNameLength = r.OwnerNameLength = r.SubOwnerNameLength = -1;
              }},
             get);
         answers.insert(answers.end(), more.begin(), more.end());
         return answers;
       }},
      {"GetPosition",
       [=] {
         // GetPosition returns memory instead of a code, so BufferAnswer frees it and makes a code
         // of it. Without that, each call that finds a position would leak.
         return EachText<4>({account, broker, u"PETR4", u"B"},
                            [](auto t) { return BufferAnswer(GetPosition(t[0], t[1], t[2], t[3])); });
       }},
      {"GetPositionV2",
       [=] {
         const auto get = [](TConnectorTradingAccountPosition* record) { return GetPositionV2(record); };
         TAnswers answers = EachRecord(position,
                                       {TEXT_FIELD(TConnectorTradingAccountPosition, AccountID.AccountID),
                                        TEXT_FIELD(TConnectorTradingAccountPosition, AccountID.SubAccountID),
                                        TEXT_FIELD(TConnectorTradingAccountPosition, AssetID.Ticker),
                                        TEXT_FIELD(TConnectorTradingAccountPosition, AssetID.Exchange)},
                                       {VERSION_FIELD(TConnectorTradingAccountPosition, Version),
                                        VERSION_FIELD(TConnectorTradingAccountPosition, AccountID.Version),
                                        VERSION_FIELD(TConnectorTradingAccountPosition, AssetID.Version)},
                                       get);
         const auto more =
             EachChange<TConnectorTradingAccountPosition>(position, {[](auto& r) { r.PositionType = 0; }}, get);
         answers.insert(answers.end(), more.begin(), more.end());
         return answers;
       }},
      {"EnumerateAllPositionAssets",
       [=] {
         TAnswers answers =
             onAccount([](auto* owner) { return EnumerateAllPositionAssets(owner, c_nMin, 0, KeepGoingAsset); });
         answers.push_back(EnumerateAllPositionAssets(&validAccount, 0, 0, nullptr));
         return answers;
       }},
      {"GetOrder",
       [] {
         TAnswers answers;
         for (const char16_t* text : HostileTexts()) answers.push_back(GetOrder(text));
         return answers;
       }},
      {"GetOrderVelmarID",
       [] {
         return TAnswers{GetOrderVelmarID(-1), GetOrderVelmarID(0),
                         GetOrderVelmarID(std::numeric_limits<int64_t>::min()),
                         GetOrderVelmarID(std::numeric_limits<int64_t>::max())};
       }},
      {"GetOrderDetails",
       [] {
         char16_t buffer[4] = {};
         TAnswers answers{GetOrderDetails(nullptr)};
         // Written out by hand rather than with EachRecord, because most texts of this record are
         // buffers that the library fills, with a capacity beside each; only the order's id is a
         // text that it reads. The type of the list is named because lambdas of different types
         // have no common one to deduce. With the null call first, the changes are calls 1 to 7.
         for (const auto& change : std::initializer_list<std::function<void(TConnectorOrderOut&)>>{
                  [](auto& r) { r.Version = 255; }, [](auto& r) { r.OrderID.LocalOrderID = -1; },
                  [](auto& r) { r.OrderID.ClOrderID = HostileTexts()[2]; },
                  [](auto& r) { r.OrderID.ClOrderID = HostileTexts()[3]; }, [](auto& r) { r.AccountID.Version = 255; },
                  [](auto& r) { r.TextMessageLength = r.AssetID.TickerLength = r.AssetID.ExchangeLength = c_nMax; },
                  [&](auto& r) {
                    r.TextMessage = r.AssetID.Ticker = r.AssetID.Exchange = buffer;
                    r.TextMessageLength = r.AssetID.TickerLength = r.AssetID.ExchangeLength = c_nMin;
                  }}) {
           TConnectorOrderOut out{.Version = 1};
           // Set before the change is applied, so that the change that puts -1 here has the last
           // word. The others ask for order 1, whether or not there is one.
           out.OrderID.LocalOrderID = 1;
           change(out);
           answers.push_back(GetOrderDetails(&out));
         }
         return answers;
       }},
      {"GetOrders",
       [=] {
         TAnswers answers = EachText<4>({account, broker, u"28/12/2026", u"28/12/2026"},
                                        [](auto t) { return GetOrders(t[0], t[1], t[2], t[3]); });
         // The last of these is a proper date, but it lies far before 1601 and 1970, where common
         // clocks start counting, so a conversion to such a clock goes negative. Only the start of
         // the interval is bad in these calls.
         for (const char16_t* date : {u"99/99/9999", u"31/02/2026", u"28/12/-1", u"01/01/0001"}) {
           answers.push_back(GetOrders(account, broker, date, u"28/12/2026"));
         }
         answers.push_back(GetOrders(account, u"abc", u"28/12/2026", u"01/01/2026"));
         return answers;
       }},
      {"HasOrdersInInterval",
       [=] {
         TAnswers answers = onAccount([&](auto* owner) { return HasOrdersInInterval(owner, &day, &day); });
         answers.push_back(HasOrdersInInterval(&validAccount, nullptr, &day));
         answers.push_back(HasOrdersInInterval(&validAccount, &day, nullptr));
         for (const TSystemTime& bad : badDays) answers.push_back(HasOrdersInInterval(&validAccount, &bad, &bad));
         return answers;
       }},
      {"EnumerateOrdersByInterval",
       [=] {
         TAnswers answers =
             onAccount([&](auto* owner) { return EnumerateOrdersByInterval(owner, 1, &day, &day, 0, KeepGoing); });
         answers.push_back(EnumerateOrdersByInterval(&validAccount, 255, &day, &day, 0, KeepGoing));
         answers.push_back(EnumerateOrdersByInterval(&validAccount, 1, &day, &day, 0, nullptr));
         answers.push_back(EnumerateOrdersByInterval(&validAccount, 1, nullptr, nullptr, 0, KeepGoing));
         // Only the start is bad here, while HasOrdersInInterval above gets the bad day at both
         // ends.
         for (const TSystemTime& bad : badDays) {
           answers.push_back(EnumerateOrdersByInterval(&validAccount, 1, &bad, &day, 0, KeepGoing));
         }
         return answers;
       }},
      {"EnumerateAllOrders",
       [=] {
         TAnswers answers = onAccount([](auto* owner) { return EnumerateAllOrders(owner, 1, 0, KeepGoing); });
         answers.push_back(EnumerateAllOrders(&validAccount, 255, 0, KeepGoing));
         answers.push_back(EnumerateAllOrders(&validAccount, 0, 0, nullptr));
         return answers;
       }},

      // Clock, health and diagnostics.
      {"GetServerClock",
       [] {
         // The first call misses all outputs, the second only the last and the third only the
         // first. When logged in the test expects BV_INVALID_ARGS from all three, so one missing
         // output is enough for a refusal.
         double date = 0;
         int32_t parts[7] = {};
         return TAnswers{
             GetServerClock(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
             GetServerClock(&date, &parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5], nullptr),
             GetServerClock(nullptr, &parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5], &parts[6])};
       }},
      {"GetHealthStatus", [] { return TAnswers{GetHealthStatus(nullptr)}; }},
      {"FreePointer",
       [] {
         return TAnswers{FreePointer(nullptr, -1), FreePointer(nullptr, c_nMax)};
       }},
      {"GetLocationInfo",
       [] {
         // Besides null, the lowest odd address and the highest one. Neither can be read in an
         // ordinary process, so looking through the pointer would crash, while looking it up among
         // the loaded modules would not.
         return TAnswers{TextAnswer(GetLocationInfo(nullptr)),
                         TextAnswer(GetLocationInfo(reinterpret_cast<const void*>(std::uintptr_t{1}))),
                         TextAnswer(GetLocationInfo(reinterpret_cast<const void*>(~std::uintptr_t{0})))};
       }},
      {"SetServerAndPort",
       [] {
         // The valid host is the machine itself, so a library that a later row starts with these
         // settings does not reach out to the network by them.
         return EachText<2>({u"127.0.0.1", u"1"}, [](auto t) { return SetServerAndPort(t[0], t[1]); });
       }},
      {"SetServerAndPortRoteamento",
       [] {
         return EachText<2>({u"127.0.0.1", u"1"}, [](auto t) { return SetServerAndPortRoteamento(t[0], t[1]); });
       }},
      {"SetEnabledHistOrder",
       [] {
         return TAnswers{SetEnabledHistOrder(c_nMin), SetEnabledHistOrder(0)};
       }},
      {"SetEnabledLogToDebug",
       [] {
         return TAnswers{SetEnabledLogToDebug(c_nMin), SetEnabledLogToDebug(0)};
       }},

      // The life cycle, last, so that the rows above run before the first initialiser. An initialiser that starts
      // the library is followed by DLLFinalize.
      {"DLLInitializeLogin",
       [] {
         // Eight calls with no DLLFinalize between them; the loop that runs the row finalises
         // once, after the last. So outside a session one of the calls may start the library, and
         // those after it then meet a running one, as all eight do when logged in.
         return EachText<2>({u"user", u"secret"}, [](auto t) {
           return DLLInitializeLogin(t[0], t[1], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
         });
       },
       THostileRow::kInitialiser},
      {"DLLInitializeMarketLogin",
       [] {
         return EachText<2>({u"user", u"secret"}, [](auto t) {
           return DLLInitializeMarketLogin(t[0], t[1], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr);
         });
       },
       THostileRow::kInitialiser},
      {"InitializeCustom", [] { return TAnswers{InitializeCustom(nullptr)}; }, THostileRow::kInitialiser},
      {"DLLFinalize", [] { return TAnswers{DLLFinalize()}; }, THostileRow::kFinaliser},
  };
}

// Every answer must be a count, an id or one of the codes of the header.
bool IsResultCode(int64_t answer) {
  // Zero and above need no entry, which covers BV_OK, counts and ids. A code that is added to the
  // header must be added here as well, or a row that rightly answers it fails.
  static const std::set<int64_t> codes{BV_INTERNAL_ERROR,
                                       BV_NOT_INITIALIZED,
                                       BV_INVALID_ARGS,
                                       BV_WAITING_SERVER,
                                       BV_NO_LOGIN,
                                       BV_PASSWORD_HASH_SHA1,
                                       BV_PASSWORD_HASH_MD5,
                                       BV_OUT_OF_RANGE,
                                       BV_MARKET_ONLY,
                                       BV_NO_POSITION,
                                       BV_NOT_FOUND,
                                       BV_VERSION_NOT_SUPPORTED,
                                       BV_OCO_NO_RULES,
                                       BV_EXCHANGE_UNKNOWN,
                                       BV_NO_OCO_DEFINED,
                                       BV_INVALID_SERIE,
                                       BV_NOT_HARD_LOGOUT,
                                       BV_SERIE_NO_HISTORY,
                                       BV_ASSET_NO_DATA,
                                       BV_SERIE_NO_DATA,
                                       BV_HAS_STRATEGY_RUNNING,
                                       BV_SERIE_NO_MORE_HISTORY,
                                       BV_SERIE_MAX_COUNT,
                                       BV_DUPLICATE_RESOURCE,
                                       BV_NO_PASSWORD,
                                       BV_NO_USER,
                                       BV_FILE_ALREADY_EXISTS,
                                       BV_INVALID_TICKER,
                                       BV_NOT_MASTER_ACCOUNT,
                                       BV_NOT_MY_TRADE,
                                       BV_NOT_EQUALS,
                                       BV_INVALID_SIGNATURE,
                                       BV_NOT_IMPLEMENTED,
                                       BV_FILE_NOT_EXISTS,
                                       BV_STRIX_PARSE_FAILED,
                                       BV_STRIX_TOO_MANY_ASSETS,
                                       BV_NOT_CONSISTENT,
                                       BV_SINGLE_THREADED,
                                       BV_NOT_SAME_THREAD,
                                       BV_TIMEOUT,
                                       BV_HISTORY_PERIOD_LIMIT};
  return answer >= 0 || codes.contains(answer);
}

using TAnswerTable = std::map<std::string, TAnswers>;

// Runs every row once, outside a session: an initialiser that starts the library is finalised at once.
TAnswerTable AnswersOutsideASession(const TValid& valid) {
  // Must stay in step with the loop in AnswerHostileCalls: the same rows, in the same order, with
  // a DLLFinalize after each initialiser. The two tables are compared answer by answer, so a
  // difference in how they are run would look like state that the library left behind.
  TAnswerTable table;
  for (const THostileRow& row : HostileRows(valid)) {
    table[row.pszExport] = row.Calls();
    // Called whether or not the row started the library, and its answer is dropped. It cannot wait
    // for the end of the table: the next initialiser would then meet a running library. The
    // DLLFinalize row, which comes last, therefore runs on a library that is already finalised.
    if (row.Kind == THostileRow::kInitialiser) DLLFinalize();
  }
  return table;
}

// Each answer is written as the hex of its 64 bits after a blank, so -1 becomes "
// 0xffffffffffffffff". The leading blank also parts the first answer from the row's name in the
// child's file. Comparing these texts rather than the vectors makes a failure show the codes in
// hex.
std::string Text(const TAnswers& answers) {
  std::string text;
  for (const int64_t answer : answers) text += fmt::format(" {:#x}", static_cast<uint64_t>(answer));
  return text;
}

// Reads back what AnswerHostileCalls wrote: a name, then its answers, parted by blanks. A file
// that is missing gives an empty table, and one that breaks off gives the rows up to there.
TAnswerTable ReadAnswers(const fs::path& path) {
  TAnswerTable table;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, answer;
    // The answers after it are parsed as unsigned and then cast back. 0xffffffffffffffff is out of
    // range for a signed parse, which would throw, while the unsigned value turns into -1 again.
    // The 0x in front is accepted in base 16.
    fields >> name;
    while (fields >> answer) table[name].push_back(static_cast<int64_t>(std::stoull(answer, nullptr, 16)));
  }
  return table;
}

// Logs in through the base fixture and adds the two tables from outside a session: one from a
// child process before any initialiser, and one from this process after DLLFinalize.
class HostileExports : public TTradingHost {
 protected:
  void SetUp() override {
    TTradingHost::SetUp();
    // Copied after the base SetUp, and before any table is built: the rows keep a pointer into
    // this string, so assigning to it later could leave them with a stale one.
    m_Valid.strPassword = m_strPassword;
  }

  // The table once in a process that has not yet initialised the library, whose answers the child writes down.
  TAnswerTable AnswersBeforeTheFirstInitialiser() {
    // This process has been through SetUp, so it can no longer show the library as it was before
    // the first initialiser; only a new process can. The path goes to the child as its mode and
    // comes back as the file that ReadAnswers parses.
    const fs::path answers = m_Sandbox.Setup().DataFolder().parent_path() / "answers-before.txt";
    TChildHost child("exports", m_Sandbox, answers.string());
    const auto status = child.Wait(std::chrono::minutes(3));
    // An EXPECT and not an ASSERT, which cannot be used in a function that returns a value. So
    // after a crash or a timeout the answers written so far are still printed and returned, and
    // the last line printed names the last row that came through.
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "the child ended with status " << (status ? *status : -1) << "; it had answered:\n"
        << std::ifstream(answers).rdbuf();
    return ReadAnswers(answers);
  }

  // A member, so that the strings live as long as any table that the test builds from them.
  TValid m_Valid;
};

TEST_F(HostileExports, EveryExportAnswersACodeInEveryState) {
  const TAnswerTable before = AnswersBeforeTheFirstInitialiser();
  // A null output is a missing argument, whatever the state; the clock is not read before an initialiser.
  const std::map<std::string, TAnswers> nullOutputs{
      {"GetHealthStatus", {BV_INVALID_ARGS}},
      {"GetServerClock", {BV_INVALID_ARGS, BV_INVALID_ARGS, BV_INVALID_ARGS}},
  };
  // A null output is refused as an argument even before an initialiser, whereas the clock on the
  // next line first answers that there is no library. That one needs the parentheses in
  // TAnswers(3, ...): with braces it would be a list of two numbers and not three copies of one.
  EXPECT_EQ(Text(before.at("GetHealthStatus")), Text(nullOutputs.at("GetHealthStatus")));
  EXPECT_EQ(Text(before.at("GetServerClock")), Text(TAnswers(3, BV_NOT_INITIALIZED)));

  // Logged in: every row but the finaliser, and the initialisers answer BV_OK and change nothing.
  for (const THostileRow& row : HostileRows(m_Valid)) {
    // The finaliser would end the session that the trade below still needs. It is called by itself
    // once that is done.
    if (row.Kind == THostileRow::kFinaliser) continue;
    const TAnswers answers = row.Calls();
    // For most rows any known code will do. The two in nullOutputs must give exact answers, so
    // these are compared as a whole before the general check of each call.
    if (const auto expected = nullOutputs.find(row.pszExport); expected != nullOutputs.end()) {
      EXPECT_EQ(Text(answers), Text(expected->second)) << row.pszExport << " logged in";
    }
    for (std::size_t call = 0; call < answers.size(); ++call) {
      EXPECT_TRUE(IsResultCode(answers[call])) << row.pszExport << " call " << call << " answered " << answers[call];
      // With a session running, even the calls with a null or malformed user must answer BV_OK.
      // The order further down then shows that none of them disturbed the session.
      if (row.Kind == THostileRow::kInitialiser) {
        EXPECT_EQ(answers[call], BV_OK) << row.pszExport << " call " << call;
      }
    }
  }

  // The session still trades: its callbacks back, an order goes out and is answered.
  SetOrderCallback(THost::Record<"order">);
  // Only the callbacks that the check below relies on are set again; the others stay cleared by
  // the setter rows.
  SetTradingMessageResultCallback(THost::Record<"result">);
  // Counted here and not taken as zero: the rows above called order entry while logged in, and an
  // order left by one of them would satisfy a wait for the first order too early.
  const std::size_t orders = m_Sandbox.Krovan().Orders().size();
  TConnectorSendOrder good = Order(1, 30.0, 100);
  const int64_t localID = SendOrder(&good);
  ASSERT_GT(localID, 0);
  m_Sandbox.Krovan().WaitForOrder(orders + 1);
  // The callback's first argument starts with the local id and a slash. For id 17 the prefix is
  // "17/", which does not match order 170. The size must also exceed the prefix: "17/" alone has
  // no id behind the slash yet, and only a callback with something after it counts as the answer.
  const std::string named = fmt::format("{}/", localID);
  EXPECT_TRUE(WaitUntil([&] {
    return std::ranges::any_of(m_Host.Calls("order"), [&](const THostCall& call) {
      return call.lstArguments[0].starts_with(named) && call.lstArguments[0].size() > named.size();
    });
  })) << m_Host.Text();

  // Must succeed before the second table is made. On a session still open, the rows would run
  // logged in, and the comparison with the child's answers would mean nothing.
  ASSERT_EQ(DLLFinalize(), BV_OK);
  const TAnswerTable after = AnswersOutsideASession(m_Valid);
  // The table is a map, so two rows of one name would merge and the first one's answers would be
  // lost. The equal sizes show that each row kept its entry.
  ASSERT_EQ(after.size(), HostileRows(m_Valid).size());
  for (const auto& [name, answers] : after) {
    for (std::size_t call = 0; call < answers.size(); ++call) {
      EXPECT_TRUE(IsResultCode(answers[call])) << name << " call " << call << " answered " << answers[call];
    }
    // A row that the child never reached is compared with an empty list. It then fails under its
    // own name, where a plain at() would throw and end the test at the first one missing.
    EXPECT_EQ(Text(answers), Text(before.contains(name) ? before.at(name) : TAnswers{}))
        << name << " answers after DLLFinalize otherwise than before the first initialiser";
  }
  EXPECT_THAT(m_Sandbox.Faults(), IsEmpty());
}

// A new export must have its row: the table names every export of the header, once.
TEST(HostileExportRows, NameEveryExportOfTheHeader) {
  // Reads the header itself, so an export that is added there without a row fails this test
  // although nothing here was touched.
  std::ifstream header(VELMAR_PUBLIC_HEADER);
  ASSERT_TRUE(header) << VELMAR_PUBLIC_HEADER;
  const std::string text{std::istreambuf_iterator<char>(header), {}};
  std::set<std::string> exports;
  // A declaration begins its line; the definition of the attribute does not.
  const std::regex declaration(R"((^|\n)VELMAR_API\s+[^;(]*?\b(\w+)\s*\()");
  for (auto match = std::sregex_iterator(text.begin(), text.end(), declaration); match != std::sregex_iterator();
       ++match) {
    // Group 1 is only the line's start; group 2 is the word before the first parenthesis. From
    // "VELMAR_API int32_t SubscribeTicker(" it takes SubscribeTicker. The pattern may not cross a
    // semicolon or a parenthesis before that, so it cannot run on into the next declaration.
    exports.insert((*match)[2]);
  }
  // Guards the pattern: if the header's style changed and little or nothing matched, this fails
  // once, instead of once for each row in the last loop.
  ASSERT_GT(exports.size(), 100U);
  // A multiset keeps both entries when two rows share a name, so the count of exactly one below
  // catches a duplicate as well as a gap.
  std::multiset<std::string> rows;
  // The rows borrow the strings of a TValid that need not live as long as the loop, so only their
  // names may be read here and no Calls may run.
  for (const THostileRow& row : HostileRows(TValid{})) rows.insert(row.pszExport);
  for (const std::string& name : exports) EXPECT_EQ(rows.count(name), 1U) << name;
  for (const std::string& name : rows) EXPECT_TRUE(exports.contains(name)) << name << " is no export";
}

}  // namespace

// The child of the test above: the table in a process that has not yet initialised the library. It writes each
// row's answers to the file that its mode names as soon as it has them, so that a crash shows the row after them.
int AnswerHostileCalls(const std::string& mode) {
  // Opened for writing from empty, so answers of an earlier run cannot be taken for this one's.
  std::FILE* out = std::fopen(mode.c_str(), "w");
  Require(out != nullptr, "answers file");
  TValid valid;
  // The parent passes its routing password through the environment. Both processes must fill the
  // table with the same valid parts, or their answers could differ for reasons that have nothing
  // to do with the library's state.
  valid.strPassword = Wide(std::getenv("VELMAR_FAULTS_CHILD_ROUTING"));
  for (const THostileRow& row : HostileRows(valid)) {
    const TAnswers answers = row.Calls();
    // The same step as in AnswersOutsideASession: without it the rows after the first successful
    // initialiser would be answered by a running library.
    if (row.Kind == THostileRow::kInitialiser) DLLFinalize();
    std::fprintf(out, "%s%s\n", row.pszExport, Text(answers).c_str());
    // Hands the line to the system, which keeps it even if the next row kills the process. In the
    // buffer of stdio it would be lost with the process, and the parent would look for the crash
    // in the wrong row.
    std::fflush(out);
  }
  std::fclose(out);
  return 0;
}

}  // namespace velmar::test

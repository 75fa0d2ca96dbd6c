/*
 * Pins the texts that order data turns into for log lines and captions, and a few rules of the
 * records behind them. Wire numbers are converted to enums and run through the name functions,
 * first as log names, then as captions that depend on the language set with UseLanguage, then
 * through the wrappers that a log line keeps for its writer. The report tests fill whole records
 * and compare the printed line letter for letter, so a changed label, order or number format
 * fails. The last tests cover the corruption bounds, the copying of a strategy into an action and
 * the start values of a zero request.
 */
#include "model/routing/order_records.h"

#include <gtest/gtest.h>

#include "core/translator.h"
#include "logging/structured_log.h"
#include "model/routing/account_enums.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_requests.h"
#include "model/routing/strategy_records.h"
#include "platform/text.h"
#include "support/name_table.h"

namespace velmar {
namespace {

// Samples the edges of the name functions: first and last named codes, gaps between them, and
// codes with no name. What an unnamed code gives depends on the type. Side 17 and status 19 come
// back as their digits, order type 26 as "Unknown", and action request 5 as "artUnknown".
TEST(OrderNames, FollowTheWireValues) {
  // The first half of each pair is a std::string, so the result is owned by the table and the
  // later comparison looks at characters. With a const char* on both sides, EXPECT_EQ would
  // compare addresses instead. The braces around each number build the enum directly from its wire
  // value, so the numbers are fixed here independently of the enumerator names.
  const std::pair<std::string, const char*> cases[] = {
      {ToString(TOrderSide{0}), "0"},
      {ToString(TOrderSide{16}), "Borrow"},
      {ToString(TOrderSide{17}), "17"},
      {ToString(TOrderSide{200}), "Unknown"},
      {ToString(TOrderType{25}), "WalletTransfer"},
      {ToString(TOrderType{26}), "Unknown"},
      {ToString(TOrderType{28}), "MarketOnAution"},
      {ToString(TOrderStatus{16}), "Received"},
      {ToString(TOrderStatus{18}), "bstPartiallyFilledRejected"},
      {ToString(TOrderStatus{19}), "19"},
      {ToString(TOrderStatus{201}), "KrovanCreated"},
      {ToString(TOrderStatus{207}), "ScheduledOrder"},
      {ToString(TMessageResultCode{13}), "NeedUpdateFromServer"},
      {ToString(TMessageResultCode{56}), "SubAccountGroupInsertion"},
      {ToString(TMessageResultCode{81}), "RejectSubscriberAccount"},
      {ToString(TOCOOrderType{9}), "ooLoss"},
      {ValidityToString(TOrderValidity{201}), "GoodForAuction"},
      {TradeStrategyToString(TBrokerStrategyType{2}), "stUnknown"},
      {TradeStrategyToString(TBrokerStrategyType{1002}), "stDayTrade"},
      {ActionRequestTypeToString(TActionRequestType{5}), "artUnknown"},
      {OrderOriginToString(TOrderOrigin{20}), "MarketOrderManager"},
      {OrderOriginToString(TOrderOrigin{21}), "21"},
      {OrderOriginToString(TOrderOrigin{36}), "ostShortLocate"},
      {OrderOriginToString(TOrderOrigin{92}), "VoskChartTrading"},
      {OrderOriginToString(TOrderOrigin{114}), "MobileShareOrder"},
      {OrderOriginToString(TOrderOrigin{164}), "WebShareOrder"},
      {OrderOriginToString(TOrderOrigin{211}), "ostBrenicLanguageProcessor"},
      {OrderOriginToString(TOrderOrigin{217}), "ActionInverter"},
  };
  // EXPECT_EQ does not stop the test, so one wrong name still lets the remaining rows run. No code
  // is printed on failure; the row is found by the expected text.
  for (const auto& [name, expected] : cases) EXPECT_EQ(name, expected);
}

// Every listed code of the routing protocol, by number, with the name that log lines give it.
TEST(OrderNames, EveryListedCodeByNumber) {
  // The lambda fixes which ToString overload is meant, since the bare name covers several enums.
  // It converts with parentheses because the code is an int known only at run time, and braces
  // would refuse that for an enum stored in a narrower type. Sides are named from 1 to 16 without
  // a gap; 200 is a code of its own that reads "Unknown", unlike 0 and 17, which read as their
  // digits.
  ExpectNames([](int code) { return ToString(TOrderSide(code)); }, {{1, "Buy"},
                                                                    {2, "Sell"},
                                                                    {3, "BuyMinus"},
                                                                    {4, "SellPlus"},
                                                                    {5, "SellShort"},
                                                                    {6, "SellShortExempt"},
                                                                    {7, "Undisclosed"},
                                                                    {8, "Cross"},
                                                                    {9, "CrossShort"},
                                                                    {10, "CrossShortExempt"},
                                                                    {11, "AsDefined"},
                                                                    {12, "Opposite"},
                                                                    {13, "Subscribe"},
                                                                    {14, "Redeem"},
                                                                    {15, "Lend"},
                                                                    {16, "Borrow"},
                                                                    {200, "Unknown"}});
  // Order types do not fall back to digits: 0 and 31, on either side of the named range, both give
  // "Unknown", the same text as the listed code 27. A log line with "Unknown" therefore does not
  // tell which number arrived. Code 26 belongs to the same group and is checked in the test above.
  ExpectNames([](int code) { return ToString(TOrderType(code)); }, {{1, "Market"},
                                                                    {2, "Limit"},
                                                                    {3, "Stop"},
                                                                    {4, "StopLimit"},
                                                                    {5, "MarketOnClose"},
                                                                    {6, "WithOrWithout"},
                                                                    {7, "LimitOrBetter"},
                                                                    {8, "LimitWithOrWithout"},
                                                                    {9, "OnBasis"},
                                                                    {10, "OnClose"},
                                                                    {11, "LimitOnClose"},
                                                                    {12, "ForexMarket"},
                                                                    {13, "PreviouslyQuoted"},
                                                                    {14, "PreviouslyIndicated"},
                                                                    {15, "ForexLimit"},
                                                                    {16, "ForexSwap"},
                                                                    {17, "ForexPreviouslyQuoted"},
                                                                    {18, "Funari"},
                                                                    {19, "MarketIfTouched"},
                                                                    {20, "MarketWithLeftoverAsLimit"},
                                                                    {21, "PreviousFundValuationPoint"},
                                                                    {22, "NextFundValuationPoint"},
                                                                    {23, "Pegged"},
                                                                    {24, "RetailLiquidityProvider"},
                                                                    {25, "WalletTransfer"},
                                                                    {27, "Unknown"},
                                                                    {28, "MarketOnAution"},
                                                                    {29, "Adjust"},
                                                                    {30, "SyntheticOrder"},
                                                                    {0, "Unknown"},
                                                                    {31, "Unknown"}});
  // Here 0 is a real value, "Day", so an unset validity cannot be expressed as zero. Code 200
  // takes that part and reads "Unknown", which is also where a new ZeroOrderRec starts. The named
  // codes then continue past it with 201.
  ExpectNames([](int code) { return ValidityToString(TOrderValidity(code)); }, {{0, "Day"},
                                                                                {1, "GoodTillCancel"},
                                                                                {2, "AtTheOpening"},
                                                                                {3, "ImmediateOrCancel"},
                                                                                {4, "FillOrKill"},
                                                                                {5, "GoodTillCrossing"},
                                                                                {6, "GoodTillDate"},
                                                                                {7, "AtTheClose"},
                                                                                {200, "Unknown"},
                                                                                {201, "GoodForAuction"}});
  // As with validity, 0 is a real kind of stop and 200 is the one that reads "Unknown". The event
  // report further down does not use these names: it prints the stop type as its number.
  ExpectNames([](int code) { return StopTypeToString(TStopType(code)); }, {{0, "StopLoss"},
                                                                           {1, "StopGainLoss"},
                                                                           {2, "Start"},
                                                                           {3, "StartHighLow"},
                                                                           {4, "StopAtExchange"},
                                                                           {200, "Unknown"}});
  // Statuses come in two runs, 0 to 18 and 200 to 207. A code just past either run, such as 19 or
  // 208, is printed as its digits, so the number survives in the log. Names are not derived from
  // the enumerators by one rule: 17 and 18 keep the "bst" prefix while 15 does not, so a tidied
  // prefix would change the logged text and fail here.
  ExpectNames([](int code) { return ToString(TOrderStatus(code)); }, {{0, "New"},
                                                                      {1, "PartiallyFilled"},
                                                                      {2, "Filled"},
                                                                      {3, "DoneForDay"},
                                                                      {4, "Canceled"},
                                                                      {5, "Replaced"},
                                                                      {6, "PendingCancel"},
                                                                      {7, "Stopped"},
                                                                      {8, "Rejected"},
                                                                      {9, "Suspended"},
                                                                      {10, "PendingNew"},
                                                                      {11, "Calculated"},
                                                                      {12, "Expired"},
                                                                      {13, "AcceptedForBidding"},
                                                                      {14, "PendingReplace"},
                                                                      {15, "PartiallyFilledCanceled"},
                                                                      {16, "Received"},
                                                                      {17, "bstPartiallyFilledExpired"},
                                                                      {18, "bstPartiallyFilledRejected"},
                                                                      {200, "Unknown"},
                                                                      {201, "KrovanCreated"},
                                                                      {202, "BrokerSent"},
                                                                      {203, "ClientCreated"},
                                                                      {204, "OrderNotCreated"},
                                                                      {205, "CanceledByAdmin"},
                                                                      {206, "DelayFixGateway"},
                                                                      {207, "ScheduledOrder"},
                                                                      {208, "208"}});
  // The numbering has holes, and the rows at 14 and 72 pin what happens in them: the code is
  // printed as its digits. Only 200 gives "Unknown". A new result code placed in one of those two
  // holes needs its row here changed from digits to the name.
  ExpectNames([](int code) { return ToString(TMessageResultCode(code)); }, {{0, "Starting"},
                                                                            {1, "NotConnectedServer"},
                                                                            {2, "SentToKrovanProxy"},
                                                                            {3, "RejectedZephelLegacy"},
                                                                            {4, "SentToKrovan"},
                                                                            {5, "RejectedKrovan"},
                                                                            {6, "SentToBroker"},
                                                                            {7, "RejectedBroker"},
                                                                            {8, "SentToMarket"},
                                                                            {9, "RejectedMarket"},
                                                                            {10, "Accepted"},
                                                                            {11, "MarginTypeChangeRejected"},
                                                                            {12, "PositionModeChangeRejected"},
                                                                            {13, "NeedUpdateFromServer"},
                                                                            {14, "14"},
                                                                            {24, "BlockedByRisk"},
                                                                            {50, "SubAccount"},
                                                                            {51, "SubAccountPlan"},
                                                                            {52, "SubAccountResetLimit"},
                                                                            {53, "SubAccountBrokerage"},
                                                                            {54, "SubAccountBrokeragePrefix"},
                                                                            {55, "SubAccountGroup"},
                                                                            {56, "SubAccountGroupInsertion"},
                                                                            {60, "RiskGroup"},
                                                                            {61, "RiskPrefix"},
                                                                            {62, "RiskAccount"},
                                                                            {63, "ResetPasswordResult"},
                                                                            {70, "FinEditTradeResultSucess"},
                                                                            {71, "FinTradeResultErro"},
                                                                            {72, "72"},
                                                                            {74, "SubAccountPrefixSuccess"},
                                                                            {75, "SubAccountPrefixError"},
                                                                            {76, "FinancialLossSuccess"},
                                                                            {77, "InvalidData"},
                                                                            {78, "InvalidWalletTransfer"},
                                                                            {79, "SubAccountAssetsUpdateSuccess"},
                                                                            {80, "SubAccountAssetsUpdateError"},
                                                                            {81, "RejectSubscriberAccount"},
                                                                            {200, "Unknown"}});
  // Origins are spread over several number ranges, and 38, 212 and 215 pin that a number without a
  // name is printed as digits, while 0 gives "Unknown". Code 203 is left out of this table because
  // its name is a caption that depends on the language, and no language is set in this test; it is
  // checked below, after UseLanguage. Some names keep the "ost" prefix, such as 32 and 209, and
  // others do not, so the text cannot be worked out from the enumerator.
  ExpectNames([](int code) { return OrderOriginToString(TOrderOrigin(code)); }, {{0, "Unknown"},
                                                                                 {1, "CustomBoletaRotForm"},
                                                                                 {2, "OrderListRotForm"},
                                                                                 {3, "BoletaTurboForm"},
                                                                                 {4, "DomPanel"},
                                                                                 {5, "RotGraphicPanel"},
                                                                                 {6, "OrderBasket"},
                                                                                 {7, "OrderEdit"},
                                                                                 {8, "Main"},
                                                                                 {9, "CotationManager"},
                                                                                 {10, "RuvMDIForm"},
                                                                                 {11, "RotGraphicOrder"},
                                                                                 {12, "CustomMDIForm"},
                                                                                 {13, "FlashPadForm"},
                                                                                 {14, "XRayForm"},
                                                                                 {15, "OrderGridManager"},
                                                                                 {16, "RobotManager"},
                                                                                 {17, "PositionForm"},
                                                                                 {18, "SubAccountXRay"},
                                                                                 {19, "SpecialOrderManager"},
                                                                                 {20, "MarketOrderManager"},
                                                                                 {22, "RoteamentoManager"},
                                                                                 {23, "FXBoardForm"},
                                                                                 {24, "ForexForm2"},
                                                                                 {25, "SubAccountFinancial"},
                                                                                 {26, "ValidPass"},
                                                                                 {27, "LanguageManager"},
                                                                                 {28, "LanguageProcessor"},
                                                                                 {29, "OptionsExecManager"},
                                                                                 {30, "PositionFrame"},
                                                                                 {31, "ShareOrder"},
                                                                                 {32, "ostCopilot"},
                                                                                 {33, "ostBisAskChart"},
                                                                                 {34, "ostVelmarAI"},
                                                                                 {35, "AccountManager"},
                                                                                 {36, "ostShortLocate"},
                                                                                 {37, "TradeFollowAdminForm"},
                                                                                 {38, "38"},
                                                                                 {85, "VoskBoleta"},
                                                                                 {86, "VoskAutomatizador"},
                                                                                 {87, "VoskEstrategiaSpread"},
                                                                                 {88, "VoskAlerta"},
                                                                                 {89, "VoskScript"},
                                                                                 {90, "VoskLivroDaytrade"},
                                                                                 {91, "VoskBoletaDaytrade"},
                                                                                 {92, "VoskChartTrading"},
                                                                                 {99, "DLL"},
                                                                                 {100, "MobileBoleta"},
                                                                                 {101, "MobileBoletaDayTrade"},
                                                                                 {102, "MobileOrderList"},
                                                                                 {103, "MobileOrderDetails"},
                                                                                 {104, "MobileOrderEdit"},
                                                                                 {105, "MobileOperationDetails"},
                                                                                 {106, "MobileSuperDOM"},
                                                                                 {107, "MobileChart"},
                                                                                 {108, "MobilePosition"},
                                                                                 {109, "MobileAssetDetails"},
                                                                                 {110, "MobileOptionModule"},
                                                                                 {111, "MobileConverter"},
                                                                                 {112, "MobileChartOrder"},
                                                                                 {113, "MobileRemoteControl"},
                                                                                 {114, "MobileShareOrder"},
                                                                                 {150, "HBBoleta"},
                                                                                 {151, "HBFastOrder"},
                                                                                 {152, "HBOrderList"},
                                                                                 {153, "WebRotGraphicPanel"},
                                                                                 {154, "WebDomPanel"},
                                                                                 {155, "WebFinancialReport"},
                                                                                 {156, "WebOrderEdit"},
                                                                                 {157, "WebConvertFormInstruments"},
                                                                                 {158, "WebConvertInstruments"},
                                                                                 {159, "WebAnalystCall"},
                                                                                 {160, "WebWallet"},
                                                                                 {161, "WebOptionsStrategies"},
                                                                                 {162, "WebBidAsk"},
                                                                                 {163, "WebChartTradingOrder"},
                                                                                 {164, "WebShareOrder"},
                                                                                 {200, "Brenic"},
                                                                                 {201, "Krovan"},
                                                                                 {202, "RiskMonitor"},
                                                                                 {204, "B3"},
                                                                                 {205, "Dumbar"},
                                                                                 {206, "CopyTrade"},
                                                                                 {207, "ConversionForm"},
                                                                                 {208, "Test"},
                                                                                 {209, "ostFixServer"},
                                                                                 {210, "ostOMSRisk"},
                                                                                 {211, "ostBrenicLanguageProcessor"},
                                                                                 {212, "212"},
                                                                                 {214, "Wallet"},
                                                                                 {215, "215"},
                                                                                 {216, "ActionZero"},
                                                                                 {217, "ActionInverter"}});
  // These names keep their "art" prefix. The listed codes start at 0, so a zeroed request type
  // reads as "artCancelOrders" and not as unknown; the first code after the list, 5, gives
  // "artUnknown" in the test above.
  ExpectNames([](int code) { return ActionRequestTypeToString(TActionRequestType(code)); },
              {{0, "artCancelOrders"},
               {1, "artCancelThenZero"},
               {2, "artZeroPosition"},
               {3, "artInvertPosition"},
               {4, "artCancelThenInvert"}});
  // The day trade code is 1002, far from the other two and too large for a byte, so this enum
  // needs at least 16 bits. Its neighbour 1001 checks that the gap gives "stUnknown" and that no
  // range of numbers is taken for day trade.
  ExpectNames([](int code) { return TradeStrategyToString(TBrokerStrategyType(code)); },
              {{0, "stNormal"}, {1, "stOptionCovered"}, {1002, "stDayTrade"}, {1001, "stUnknown"}});
  // Codes 3 and 4 share one name, so the text alone does not tell them apart. An unlisted
  // execution type is thus neither printed as digits nor called unknown, unlike most of the enums
  // above.
  ExpectNames([](int code) { return ToString(TOrderExecType(code)); }, {{0, "oetNewOrder"},
                                                                        {1, "oetOrderChange"},
                                                                        {2, "oetOrderCancel"},
                                                                        {3, "oetClosedStrategy"},
                                                                        {4, "oetClosedStrategy"}});
  // Code 9 gives the same "srWarning" as 3, while "srUnknown" belongs to 0. A reader of the log
  // cannot conclude from "srWarning" that the number received was 3.
  ExpectNames([](int code) { return ToString(StrategyRequestStatus(code)); },
              {{0, "srUnknown"}, {1, "srExecuted"}, {2, "srRejected"}, {3, "srWarning"}, {9, "srWarning"}});
  // Just the three listed codes are tried here. The value 0 is a real kind, "ooStart", so a zeroed
  // field prints as that and not as unknown.
  ExpectNames([](int code) { return ToString(TOCOOrderType(code)); }, {{0, "ooStart"}, {1, "ooGain"}, {2, "ooLoss"}});
}

// Covers the names that are captions for people to read, with spaces between the words, unlike the
// fixed log names above. Closing kind 7 lies just past the last one, 6, and must give "Unknown".
// Source 2 is not in this table; its caption is checked in the next test.
TEST(OrderNames, ClosingKindsAndSourcesByNumber) {
  // Captions follow the current language, so it is set before the table is built. The table calls
  // the functions at once, and setting the language after it would leave whatever texts were in
  // force before.
  UseLanguage(TVelmarLanguage::EN_US);
  // Order types appear here a second time because OrderTypeToCaption is separate from ToString:
  // code 4 gives "Stop Limit" here and "StopLimit" in the log names. Code 26, which has no name of
  // its own, gives "Unknown" in both.
  const std::pair<std::string, const char*> cases[] = {
      {OrderClosingTypeToString(TOrderClosingType{0}), "Not Closing"},
      {OrderClosingTypeToString(TOrderClosingType{1}), "Partial Closing"},
      {OrderClosingTypeToString(TOrderClosingType{2}), "Intraday Closing"},
      {OrderClosingTypeToString(TOrderClosingType{3}), "Full Closing"},
      {OrderClosingTypeToString(TOrderClosingType{4}), "Intraday Inverting"},
      {OrderClosingTypeToString(TOrderClosingType{5}), "Swing Partial Closing"},
      {OrderClosingTypeToString(TOrderClosingType{6}), "Swing Inverting"},
      {OrderClosingTypeToString(TOrderClosingType{7}), "Unknown"},
      {ToString(TDumbarSourceType{0}), "Unknown"},
      {ToString(TDumbarSourceType{1}), "Strategy"},
      {ToString(TDumbarSourceType{3}), "Opposing"},
      {ToString(TDumbarSourceType{4}), "Hedge"},
      {ToString(TDumbarSourceType{5}), "Would"},
      {ToString(TDumbarSourceType{6}), "Manual"},
      {ToString(TDumbarSourceType{7}), "Closing"},
      {OrderTypeToCaption(TOrderType{2}), "Limit"},
      {OrderTypeToCaption(TOrderType{4}), "Stop Limit"},
      {OrderTypeToCaption(TOrderType{26}), "Unknown"},
  };
  // The names were fixed when the table was built, so this loop compares stored text and no longer
  // depends on the language.
  for (const auto& [caption, expected] : cases) EXPECT_EQ(caption, expected);
}

// Looks for gaps in the captions. A few values are compared exactly, then a run of codes, named
// and unnamed alike, is checked for the one text that must not come out, "DUMMY".
TEST(OrderNames, EveryValueHasACaption) {
  UseLanguage(TVelmarLanguage::EN_US);
  // Log name and caption differ in more than spacing for this type: ToString gives
  // "MarketOnAution" for 28. Neither can be produced from the other, so a change to one needs its
  // own change to the other.
  EXPECT_EQ(OrderTypeToCaption(TOrderType{28}), "Good For Auction");
  // This is the origin missing from the table by number. It is looked up in the current language,
  // which is why it stands after UseLanguage.
  EXPECT_EQ(OrderOriginToString(TOrderOrigin{203}), "Broker");
  EXPECT_EQ(ToString(TDumbarSourceType{2}), "Fishing");
  // The first source past the last named one, 7, gives the same "Unknown" as source 0.
  EXPECT_EQ(ToString(TDumbarSourceType{8}), "Unknown");
  // The bound 31 is one more than the last named order type, 30, and goes well past the last
  // closing kind, 6, and the last source, 7. The fallback of each function is therefore run as
  // well as its named codes. The counter is a std::uint8_t so that it can be put in braces below
  // without a narrowing conversion.
  for (std::uint8_t code = 0; code <= 31; ++code) {
    // The plus sign turns the byte into an int for the failure message. Without it the stream
    // would treat the std::uint8_t as a character, and code 7, for example, would print as a
    // control character instead of a digit.
    EXPECT_NE(OrderTypeToCaption(TOrderType{code}), "DUMMY") << +code;
    EXPECT_NE(OrderClosingTypeToString(TOrderClosingType{code}), "DUMMY") << +code;
    EXPECT_NE(ToString(TDumbarSourceType{code}), "DUMMY") << +code;
  }
}

// The names that a log line keeps for its writer read as the functions that they stand for give them, for every code
// the wire may bring: the broker's own origin and the sources among them, whose captions are looked up at the call.
TEST(OrderNames, KeptForTheLogWriterReadAsTheirFunctionsGiveThem) {
  // Both sides of the comparisons below look up captions, so the language must be set first and
  // stay the same throughout the test. The exact texts that follow depend on it too.
  UseLanguage(TVelmarLanguage::EN_US);
  // Three exact texts come before the loops. The loops only compare two ways of getting a name, so
  // they would also pass if both gave the same wrong caption; these lines tie the result to known
  // words.
  EXPECT_EQ(fmt::format("{}", OrderOriginLogName(TOrderOrigin::ostCorretora)), "Broker");
  EXPECT_EQ(fmt::format("{}", DumbarSourceLogName(TDumbarSourceType{2})), "Fishing");
  // Source 9 has no name, so this shows the fallback text passing through the wrapper as well.
  EXPECT_EQ(fmt::format("{}", DumbarSourceLogName(TDumbarSourceType{9})), "Unknown");
  // The counter is an int on purpose. A std::uint8_t is never greater than 255, so after 255 it
  // would wrap to 0 and the loop would not end.
  for (int code = 0; code <= 255; ++code) {
    // The cast gives a value that fits the braces used below; putting the int there directly would
    // be a narrowing conversion if the enum is stored in a byte.
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(fmt::format("{}", DumbarSourceLogName(TDumbarSourceType{byte})), ToString(TDumbarSourceType{byte}))
        << code;
    // Among the 256 origins are 203, whose text comes from the current language, as well as fixed
    // names and numbers that print as digits, such as 21. The wrapper has to give the same text in
    // each of these cases.
    EXPECT_EQ(fmt::format("{}", OrderOriginLogName(TOrderOrigin{byte})), OrderOriginToString(TOrderOrigin{byte}))
        << code;
    // TLogName receives the value and the function that names it. ToString is overloaded, and the
    // type of the value decides which overload is taken, so the same spelling works for side, type
    // and authentication result.
    EXPECT_EQ(fmt::format("{}", TLogName(TOrderSide{byte}, ToString)), ToString(TOrderSide{byte})) << code;
    EXPECT_EQ(fmt::format("{}", TLogName(TOrderType{byte}, ToString)), ToString(TOrderType{byte})) << code;
    // Validity has a name function of its own, so that one is passed in place of ToString. A
    // mismatch of value and function would not compile quietly into a wrong name, because the
    // function has to accept this enum.
    EXPECT_EQ(fmt::format("{}", TLogName(TOrderValidity{byte}, ValidityToString)),
              ValidityToString(TOrderValidity{byte}))
        << code;
    EXPECT_EQ(fmt::format("{}", TLogName(TAuthResult{byte}, ToString)), ToString(TAuthResult{byte})) << code;
  }
  // This enum holds values above 255, so the byte loop cannot cover it. Instead of all 65,536
  // numbers, the list takes the named codes 0, 1 and 1002, their unnamed neighbours 2, 1001 and
  // 1003, and the largest 16-bit value.
  for (const std::uint16_t code : {0, 1, 2, 1001, 1002, 1003, 65535}) {
    EXPECT_EQ(fmt::format("{}", TLogName(TBrokerStrategyType{code}, TradeStrategyToString)),
              TradeStrategyToString(TBrokerStrategyType{code}))
        << code;
  }
}

// Fixes the limits that IsCorruptKrovanOrderRec applies, all of them inclusive. The hedge ID may
// run from -1 to 20, the message ID may go down to -10, and the brokerage may reach 100,000,000
// raw units in either direction. Each failing record goes one step past a single limit and leaves
// the other fields at their defaults.
TEST(OrderReport, IsCorruptJustBeyondEachBound) {
  // Three lower limits are met at once and the record still passes, which shows that none of the
  // comparisons excludes its own limit.
  EXPECT_FALSE(IsCorruptKrovanOrderRec({.nMessageID = -10, .curBrokerage = {-100'000'000}, .nHedgeID = -1}));
  // The upper limits for brokerage and hedge ID. The message ID keeps its default here, so that
  // default must itself lie within bounds.
  EXPECT_FALSE(IsCorruptKrovanOrderRec({.curBrokerage = {100'000'000}, .nHedgeID = 20}));
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.nHedgeID = 21}));
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.nHedgeID = -2}));
  // One below the lowest accepted message ID, -10. Small negative IDs are therefore valid, and a
  // check for "less than zero" would reject good records.
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.nMessageID = -11}));
  // The raw amount counts ten-thousandths, as the report below shows by printing 25,000 as 2.5.
  // The limit is thus 10,000 in money, and this record exceeds it by 0.0001. The next line does
  // the same on the negative side, so the check has to look at both signs.
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.curBrokerage = {100'000'001}}));
  EXPECT_TRUE(IsCorruptKrovanOrderRec({.curBrokerage = {-100'000'001}}));
}

// Compares the whole line for one order, so labels, their sequence and the format of each value
// are fixed together. Adding a field to the report means extending the record and the expected
// text here.
TEST(OrderReport, PrintsEachValueBehindItsLabel) {
  // Designated initializers must follow the order in which the members are declared, so a new
  // member goes in at its declared place. The IDs and the five stop, loss and gain prices all
  // differ, so a value printed behind the wrong label is noticed. Status 19 has no name and must
  // come out as digits. The two empty trades serve only to be counted, giving TradeCount=2.
  const KrovanOrderRec order{.nBrokerID = 12,
                             .strAccountID = "ACC",
                             .strSubAccountID = "SUB",
                             .lstTrade = {{}, {}},
                             .AssetID = {"PETR4", 'B'},
                             .strClOrdID = "cl",
                             .strOrderID = "broker",
                             .strSecondaryOrderID = "exchange",
                             .nMessageID = 7,
                             .nVelmarID = 8,
                             .dPrice = 30.5,
                             .nQtd = 300,
                             .TipoOrdem = TOrderType::botLimit,
                             .Status = TOrderStatus{19},
                             .sAvgPrice = 30.25,
                             .nCumQtd = 100,
                             .dtCreationDate = 45000.5,
                             .dtLastUpdate = 45001,
                             .dtCloseDate = 45002,
                             .sStopPrice = 1,
                             .sStopLossPrice = 2,
                             .sLossPrice = 3,
                             .sStopGainPrice = 4,
                             .sGainPrice = 5,
                             .ExecType = TReportExecType{70},
                             .TradeStrategy = TBrokerStrategyType::stDayTrade,
                             .curBrokerage = {25'000},
                             .nTaskID = 9,
                             .ostOrigin = TOrderOrigin::ostDLL,
                             .ostFirstOrigin = TOrderOrigin::ostMain,
                             .nWalletID = -1,
                             .dtSchedule = 45003,
                             .brrRejectReason = 6,
                             .nStrategyID = 10,
                             .nHedgeID = 11,
                             .nEventID = 13,
                             .nCallID = 14,
                             .strCrossID = "x"};

  // Dates are doubles that count days, with the time of day as the fraction: 45000.5 is noon on
  // 2023/03/15, and 45001 is midnight a day later. Origins, status and order type print as names,
  // while ExecType and TradeStrategy print as numbers, 70 and 1002. The brokerage is passed
  // through Format with "%m" because that money format is not spelled out by this test; 25,000 raw
  // units are 2.5. In PETR4_B_0 the last part is one that the record leaves unset.
  EXPECT_EQ(
      KrovanOrderRecToString(order),
      "BrokerID=12 AccountID=ACC SubAccountID=SUB WalletID=-1 AssetID=PETR4_B_0 TradeCount=2 ClOrdID=cl "
      "OrderID=broker SecondaryOrderID=exchange Status=19 Origin=DLL FirstOrigin=Main MessageID=7 VelmarID=8 "
      "Price=30.50 AvgPrice=30.25 Qtd=300 AcumQtd=100 Brokerage=" +
          Format("%m", 2.5) +
          " CreationDate=2023/03/15 12:00:00.000 LastUpdate=2023/03/16 00:00:00.000 CloseDate=2023/03/17 00:00:00.000 "
          "ScheduledDate=2023/03/18 00:00:00.000 TipoOrdem=Limit HedgeID=11 EventID=13 CallID=14 CrossID=x TaskID=9 "
          "ExecType=70 TradeStrategy=1002 StrategyID=10 StopPrice=1.00 StopLossPrice=2.00 LossPrice=3.00 "
          "StopGainPrice=4.00 GainPrice=5.00 BrokerRejectReason=6");
}

// The other order-side blocks, each value distinct so that two swapped arguments show.
TEST(OrderReport, EventsExecutionsResultsAndStrategyOrdersPrintEachValueBehindItsLabel) {
  // The text member is filled with "not printed" to show that the report leaves it out: the
  // expected line has no label for it. The stop type and validity are given by enumerator but
  // expected as the numbers 1 and 6, whereas status, order type, side and origin are expected as
  // names.
  const KrovanOrderEventRec event{.strLogin = "ana",
                                  .dtDate = 45000.5,
                                  .nMessageID = 7,
                                  .strClOrdID = "cl",
                                  .strExecID = "e1",
                                  .strExecRefID = "e0",
                                  .ExecType = TReportExecType{70},
                                  .OrdStatus = TOrderStatus::bstPartiallyFilled,
                                  .RejectReason = 3,
                                  .strText = "not printed",
                                  .sAvgPrice = 30.25,
                                  .nCumQtd = 100,
                                  .sLastPrice = 30.5,
                                  .nLastQtd = 40,
                                  .nOrderQtd = 300,
                                  .nOrderMaxFloor = 50,
                                  .OrdType = TOrderType::botLimit,
                                  .dPrice = 31,
                                  .Side = TOrderSide::bosSell,
                                  .TimeInForce = TOrderValidity::btfGoodTillDate,
                                  .dtExpireDate = 45001,
                                  .nLeavesQtd = 200,
                                  .TipoStop = TStopType::sttStopGainLoss,
                                  .sStopPrice = 1,
                                  .sStopLossPrice = 2,
                                  .sLossPrice = 3,
                                  .sStopGainPrice = 4,
                                  .sGainPrice = 5,
                                  .StopTriggeredSide = 2,
                                  .ostOrigin = TOrderOrigin::ostDLL};
  // The quantity is larger than an unsigned 32-bit number can hold, 4,294,967,295, so the line
  // comes out right only if the value stays 64 bits wide all the way to the text. The execution
  // type prints as its number, 1. The prices and the commission are exact in binary, so two
  // decimals involve no rounding.
  const KrovanTradeRec trade{.dtDate = 45000.5,
                             .dPrice = 30.5,
                             .nQtd = 5'000'000'000,
                             .TradeType = TExecutionType::extCancel,
                             .strExecID = "e1",
                             .dCommissionValue = 0.75};
  // The result code is printed by its name without the enumerator's "mrc" prefix. The message is
  // declared before the order ID but printed last, so the expected line follows the report's order
  // and not the record's.
  const KrovanMessageResultRec result{.nBrokerID = 12,
                                      .nMessageID = 7,
                                      .ResultCode = TMessageResultCode::mrcSentToKrovanProxy,
                                      .strMessage = "ok",
                                      .strClOrdID = "cl",
                                      .nVelmarID = 8};
  // Unlike the result code of the message above, this status keeps its prefix and prints as
  // "srRejected", the same name that the table by number expects for 2.
  const StrategyResultRec strategyResult{.nBrokerID = 12,
                                         .strAccountID = "ACC",
                                         .strSubAccountID = "SUB",
                                         .strClOrdID = "cl",
                                         .nVelmarID = 8,
                                         .nStrategyID = 10,
                                         .nMessageID = 7,
                                         .srStatus = StrategyRequestStatus::srRejected,
                                         .strMsg = "no"};
  // The strategy ID is declared before the order ID but printed after it. The two rule indexes get
  // different values, 2 and 3, because they stand side by side and would otherwise hide a swap.
  const StrategyOrderRec strategyOrder{.nBrokerID = 12,
                                       .strAccountID = "ACC",
                                       .strSubAccountID = "SUB",
                                       .nStrategyID = 10,
                                       .strClOrdID = "cl",
                                       .nVelmarID = 8,
                                       .nMessageID = 7,
                                       .ooType = TOCOOrderType::ooGain,
                                       .nRuleIndex = 2,
                                       .nRuleCompIndex = 3};
  // Each ToFmtBlock result is a temporary that is gone once the table is built, so its text is
  // kept in a std::string. The expected side can be a view because string literals last for the
  // whole run.
  const std::pair<std::string, std::string_view> cases[] = {
      {event.ToFmtBlock().ToString(),
       "Login=ana Date=2023/03/15 12:00:00.000 MessageID=7 ClOrdID=cl ExecID=e1 ExecRefID=e0 ExecType=70 "
       "OrdStatus=PartiallyFilled RejectReason=3 AvgPrice=30.25 AcumQtd=100 LastPrice=30.50 LastQtd=40 OrderQtd=300 "
       "OrderMaxFloor=50 OrderType=Limit Price=31.00 Side=Sell TimeInForce=6 LeavesQtd=200 TipoStop=1 "
       "ExpireDate=2023/03/16 00:00:00.000StopPrice=1.00 StopLossPrice=2.00 LossPrice=3.00 StopGainPrice=4.00 "
       "GainPrice=5.00 StopTriggeredSide=2 ostOrigin=DLL"},
      {trade.ToFmtBlock().ToString(),
       "Date=2023/03/15 12:00:00.000 Price=30.50 Qtd=5000000000 TradeType=1 ExecID=e1 Commission=0.75"},
      {result.ToFmtBlock().ToString(),
       "BrokerID=12 MessageID=7 ResultCode=SentToKrovanProxy ClOrdID=cl VelmarID=8 Message=ok"},
      {strategyResult.ToFmtBlock().ToString(),
       "BrokerID=12 AccountID=ACC SubAccountID=SUB ClOrdID=cl StrategyID=10 MessageID=7 Status=srRejected Message=no"},
      {strategyOrder.ToFmtBlock().ToString(),
       "BrokerID=12 AccountID=ACC SubAccountID=SUB ClOrdID=cl StrategyID=10 nVelmarID=8 MessageID=7 "
       "OCOOrderType=ooGain RuleIndex=2 RuleCompIndex=3"},
  };
  // On a mismatch both full lines are printed, and the labels in them show which record failed.
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// A date that is none is stored as NaN, which has no calendar day. Converting it to a whole number
// of days would be undefined behaviour in C++, so the formatter must catch it before splitting the
// value into day and time.
TEST(OrderReport, CanBeLoggedWithADateThatIsNone) {
  // The search text includes the label and a space on each side, so it matches only if "NAN" is
  // the whole value of the close date. The rest of the line is not compared, since the other
  // fields hold their defaults.
  EXPECT_TRUE(ContainsStr(KrovanOrderRecToString({.dtCloseDate = NaN}), " CloseDate=NAN "));
}

// An action must hold its own copy of the strategy. Otherwise a caller who goes on editing the
// definition after creating the action would change what that action asks for.
TEST(ActionRequest, KeepsItsStrategyWhenTheCallersChanges) {
  // The rule sits in a list inside the definition, so the test also shows that the copy reaches
  // the nested elements and does not share them.
  StrategyDefinitionRec definition{.lstLossRules = {{.dStopDelta = 5}}};
  // The action is built from the definition itself, not from a pointer to it, although the member
  // is read through an arrow later on. This is the moment at which the values are taken.
  const KrovanActionRec action{.pStrategy = definition};
  // The change has to come after the action is built. Made earlier, it would be copied along and
  // the test would prove nothing.
  definition.lstLossRules[0].dStopDelta = 50;
  // The old value 5 must remain, not 50. Using at() makes an empty rule list throw and fail the
  // test, where plain indexing would read outside the list.
  EXPECT_EQ(action.pStrategy->lstLossRules.at(0).dStopDelta, 5);
}

// Fixes the start values of a zero request, which let later code tell a field that was never
// filled from one that was.
TEST(ZeroRequest, StartsWithoutQuantityPriceOrSide) {
  // A const object without an initializer compiles only if the type provides its own start values
  // or a constructor, so nothing read below is indeterminate.
  const ZeroOrderRec request;
  // Quantity and price start at -1 and not at 0, so a zero in either field can only have been put
  // there by someone.
  EXPECT_EQ(request.nParcQtd, -1);
  EXPECT_EQ(request.dPrice, -1);
  // Ord gives the number behind the enum. The start value has to be 200, "Unknown", because 0
  // would read as "Day" and an unfilled request would look like a day order. The side on the next
  // line uses 200 for the same purpose, where 1 and 2 would mean buy and sell.
  EXPECT_EQ(Ord(request.btfValidity), 200);
  EXPECT_EQ(Ord(request.bosSide), 200);
  // The position type has an enumerator of its own for the undefined state, so it is compared by
  // name and not by number.
  EXPECT_EQ(request.ptPositionType, TPositionType::ptUndefined);
}

}  // namespace
}  // namespace velmar

// The assistant's values, actions, request and response texts, and code items as far as they go without a compiler.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/velmar_ai_data_types.h"
#include "chat/velmar_ai_protocol_data_types.h"
#include "chat/velmar_ai_strix_item.h"
#include "core/byte_reader.h"
#include "core/globals.h"
#include "sandbox/wire.h"
#include "support/log_capture.h"
#include "support/velmar_ai_frames.h"

namespace velmar {
namespace {

using sandbox::TFields;
using namespace test::info;

// Reads one value from the bytes, and says how many it took.
std::pair<TVelmarAIValue, std::size_t> ReadValue(const TFields& fields) {
  // Held in a local variable so that the bytes are there for as long as the reader is in use.
  const TBytes bytes = fields.Bytes();
  TByteReader in(bytes);
  // A fresh value for each call, so fields that Read does not set show their defaults.
  TVelmarAIValue value;
  value.Read(in);
  return {value, in.Position()};
}

TEST(VelmarAIValue, ReadsEachKindWithItsElementsAndTakesOnlyItsOwnBytes) {
  // The size is part of each case because values are read one after another from the same bytes: a
  // value that took one byte too many or too few would shift everything behind it. The first and
  // last cases offer surplus bytes to show that they are left unread.
  struct TCase {
    std::string name;
    TFields bytes;
    std::size_t nSize;  // bytes read, of those given
    std::string strText;
  };
  // Sizes add up from a type byte, two bytes for a length or count, and the content. "PETR4" takes
  // 1 + 2 + 5 = 8, the list of two int64 values 1 + 2 + 2 * 8 = 19, and the list of "a" and "bc" 1
  // + 2 + (2 + 1) + (2 + 2) = 10.
  const std::vector<TCase> cases = {
      {"none reads its type byte only", VelmarAINoValue().U8(7).U8(7), 1, ""},
      {"int64", VelmarAIInt64Value(-42), 9, "{int64}=-42"},
      {"string", VelmarAITextValue("PETR4"), 8, "{string}=\"PETR4\""},
      {"boolean", VelmarAIBooleanValue(true), 2, "{boolean}=True"},
      {"double", VelmarAIDoubleValue(2.5), 9, "{double}=2.5"},
      {"asset", VelmarAIAssetValue("VALE3", 'B'), 8, "{asset_id}=VALE3_B_0"},
      {"int64 list", VelmarAIInt64ListValue({1, 2}), 19, "{int64_list}=[1, 2]"},
      {"string list", VelmarAITextListValue({"a", "bc"}), 10, "{string_list}=[\"a\", \"bc\"]"},
      {"boolean list", VelmarAIBooleanListValue({false, true}), 5, "{boolean_list}=[False, True]"},
      {"interval", VelmarAIIntervalValue({.nLevel = 1, .nOffset = 5, .nFactor = 1}), 10, "{Interval}=1_5_1"},
      {"interval list", VelmarAIIntervalListValue({{.nLevel = 2, .nOffset = 1, .nFactor = 3}}), 12,
       "{IntervalList}=[2_1_3]"},
      {"order share", VelmarAIOrderShareValue(R"({"q":1})"), 10, R"({order_share}={"q":1})"},
      {"word filter", VelmarAIWordFilterValue(R"(["x"])"), 8, R"({word_filter}=["x"])"},
      {"screening filter prints nothing", VelmarAIScreeningFilterValue("[]"), 5, ""},
      // A type byte that this client does not know, and a byte that it cannot tell is its value.
      {"a newer type reads nothing more", TFields().U8(15).U8(9), 1, "{15}="},
  };
  for (const auto& item : cases) {
    // Adds the name of the case to a failure, since the checks below are the same for the whole
    // table.
    SCOPED_TRACE(item.name);
    const auto [value, size] = ReadValue(item.bytes);
    EXPECT_EQ(size, item.nSize);
    EXPECT_EQ(value.ToString(), item.strText);
  }
}

TEST(VelmarAIValue, KeepsEveryElementOfAListAndTheFirstInTheSingleField) {
  const auto [strings, size] = ReadValue(VelmarAITextListValue({"first", "second"}));
  EXPECT_EQ(strings.arString, (std::vector<std::string>{"first", "second"}));
  // Code that looks at the single field alone gets the first element of a list, here "first" and
  // below 7.
  EXPECT_EQ(strings.strValue, "first");
  const auto [numbers, size2] = ReadValue(VelmarAIInt64ListValue({7, 8}));
  EXPECT_EQ(numbers.nValue, 7);
  EXPECT_EQ(numbers.arInt64, (std::vector<std::int64_t>{7, 8}));
  const auto [none, size3] = ReadValue(VelmarAINoValue());
  // Without a value both number fields hold -1, so -1 by itself does not show that a number was
  // sent; the value type does.
  EXPECT_EQ(none.nValue, -1);
  EXPECT_EQ(none.dValue, -1.0);
}

TEST(VelmarAIValue, ParsesTheJsonOfOrderSharesWordFiltersAndScreeningRules) {
  const auto [share, s1] = ReadValue(VelmarAIOrderShareValue(R"({"qty":3})"));
  ASSERT_TRUE(share.JSONValue);
  EXPECT_TRUE(share.JSONValue->is_object());
  // "[1]" parses as JSON, but an order share has to be an object, so the value stays without JSON.
  const auto [notAnObject, s2] = ReadValue(VelmarAIOrderShareValue("[1]"));
  EXPECT_FALSE(notAnObject.JSONValue);

  // The outer array lists the rules, and a rule is a left side, an operator and a right side. The
  // empty second rule is not skipped: it gives an entry with empty sides, so the entries keep the
  // positions that they have in the JSON.
  const auto [rules, s3] = ReadValue(VelmarAIScreeningFilterValue(R"([[["close", "open"], ">", [10]], []])"));
  ASSERT_EQ(rules.ScreeningFilter.size(), 2u);
  const auto& first = rules.ScreeningFilter[0];
  EXPECT_EQ(first.strOperator, ">");
  ASSERT_EQ(first.arrJsonLHS.size(), 2u);
  // The single field holds the last element of the left side, "open", unlike list values, whose
  // single field holds the first.
  EXPECT_EQ(first.jsonLHS, first.arrJsonLHS.back());
  ASSERT_EQ(first.arrJsonRHS.size(), 1u);
  EXPECT_TRUE(rules.ScreeningFilter[1].arrJsonLHS.empty());

  // An object in place of the outer array gives no rules at all.
  const auto [noRules, s4] = ReadValue(VelmarAIScreeningFilterValue(R"({"a":1})"));
  EXPECT_TRUE(noRules.ScreeningFilter.empty());
}

TEST(VelmarAIValue, ATextThatIsNotUtf8ReadsEmptyAndItsBytesAreSkipped) {
  // Has to exist before the value is read, or the report of the bad text would not be captured.
  TLogCapture log;
  // 0xC3 opens a two-byte UTF-8 character that never gets its second byte. The element becomes
  // empty but keeps its place in the list, and its length still moves the reader on, so "ok" is
  // read correctly.
  const auto [value, size] = ReadValue(VelmarAITextListValue({"\xC3", "ok"}));
  EXPECT_EQ(value.arString, (std::vector<std::string>{"", "ok"}));
  EXPECT_EQ(size, 1u + 2 + 3 + 4);
  // The reported start is that of the element: one type byte and two count bytes come before it,
  // which makes 3.
  EXPECT_TRUE(log.Contains("BufferReadString2UTF8: nStart: 3 | "));
}

TEST(VelmarAITexts, NamesComeFromTheirTablesAndGapsPrintAsNumbers) {
  // Two numbers share the name "sort", so the printed name cannot be turned back into one number.
  EXPECT_EQ(ParamNameToStr(64), "sort");
  EXPECT_EQ(ParamNameToStr(65), "sort");
  // A gap inside the table; the numbers after it keep their own names, as 86 and 87 show.
  EXPECT_EQ(ParamNameToStr(10), "10");
  EXPECT_EQ(ParamNameToStr(86), "indicator_IFR_Type");
  EXPECT_EQ(ParamNameToStr(87), "ticket_tab");
  EXPECT_EQ(ActionNameToStr(32), "32");
  EXPECT_EQ(ActionNameToStr(39), "show_feature_card");
  EXPECT_EQ(ActionTypeToStr(254), "platform");
  EXPECT_EQ(ActionTypeToStr(9), "9");
  EXPECT_EQ(AgentTypeToStr(TVelmarAIAgentType::vatStrix), "Strix");
  EXPECT_EQ(AgentTypeToStr(TVelmarAIAgentType::vatNone), "None");
  EXPECT_EQ(ProtocolTypeToStr(TVelmarAIProtocolType{5}), "5");
  EXPECT_EQ(ProtocolTypeToStr(TVelmarAIProtocolType::vptSummaryRequest), "SummaryRequest");
}

TEST(TAIAction, PrintsOnOneLineWithoutParametersAndListsThemOtherwise) {
  TAIAction action;
  action.ActionName = 7;
  action.ActionType = 0;
  // Filled by hand here instead of by Read, so the type has to be set along with its field:
  // ToString uses it to choose what to print.
  action.ActionValue.ValueType = TVelmarAIValueType::vtString;
  action.ActionValue.strValue = "PETR4";
  EXPECT_EQ(action.ToString(),
            "|   ActionName=change_ticker | ActionType=tool | ActionValue={string}=\"PETR4\" | nValue=-1");

  TAIActionParam param;
  param.pnName = 5;
  param.Value.ValueType = TVelmarAIValueType::vtInt64;
  param.Value.nValue = 15;
  action.arParams.push_back(param);
  // Format entries can be texts or numbers, but both are printed in quotes, so the number 2
  // appears as "2". With a parameter present, the text spreads over several lines that end in a
  // carriage return and a line feed.
  action.arFormat = {std::string("a"), std::int64_t{2}};
  EXPECT_EQ(action.ToString(),
            "|   ActionName=change_ticker | ActionType=tool | ActionValue={string}=\"PETR4\" | nValue=-1\r\n"
            "|     ----- Params -----\r\n"
            "|     Name=interval Value={int64}=15\r\n"
            "\r\n"
            "|   Format=[\"a\", \"2\"]");
}

// A window that tells its followers when it goes.
class TFollowedWindow final : public IVelmarAIWindow, public IObjectStateNotifier {
 public:
  // Tells the subscribers while the list is being walked, so a subscriber must not call
  // Unsubscribe from OnObjectDestroying: erasing from the vector would invalidate the loop.
  ~TFollowedWindow() override {
    for (auto* subscriber : m_lstSubscribers) subscriber->OnObjectDestroying(*this);
  }
  // Stores the bare address and owns nothing. A subscriber that goes before the window has to
  // unsubscribe first, or the destructor would call a dead object.
  void Subscribe(IObjectStateSubscriber& subscriber) override { m_lstSubscribers.push_back(&subscriber); }
  void Unsubscribe(IObjectStateSubscriber& subscriber) override { std::erase(m_lstSubscribers, &subscriber); }

  std::vector<IObjectStateSubscriber*> m_lstSubscribers;
};

TEST(TAIAction, FollowsItsWindowAndForgetsItWhenItGoes) {
  // Lives outside the inner block so that it outlasts both windows and can be asked about them
  // afterwards.
  TAIAction action;
  {
    TFollowedWindow first;
    TFollowedWindow second;
    action.SetWindow(&first);
    EXPECT_EQ(first.m_lstSubscribers.size(), 1u);
    // Changing the window must also end the subscription to the old one; otherwise the end of the
    // first window would still reach an action that no longer follows it.
    action.SetWindow(&second);
    EXPECT_TRUE(first.m_lstSubscribers.empty());
    EXPECT_EQ(second.m_lstSubscribers.size(), 1u);
  }
  // At the end of the block the second window is destroyed first and tells the action, which then
  // drops its pointer instead of keeping one to a dead window.
  EXPECT_EQ(action.Window(), nullptr);
}

TEST(VelmarAIProtocolTexts, BaseEntryAndResponsesPrintAsTheirTablesSay) {
  const TVelmarAIProtocolData base(TVelmarAIProtocolType::vptGetSessions);
  EXPECT_EQ(base.ToString(), "MessageID=-1 | SessionID= | Type=GetSessions");

  // Without data an entry prints just its own two fields. Once it has data, the data's text is
  // placed between the request id and the sent flag.
  TVelmarAIProtocolMessage entry;
  EXPECT_EQ(entry.ToString(), "RequestID=-1 | Sent=False");
  entry.RequestID = 9;
  entry.Sent = true;
  entry.Data = std::make_unique<TVlemarAIAgentLimitRequest>();
  EXPECT_EQ(entry.ToString(), "RequestID=9 | MessageID=-1 | SessionID= | Type=AgentLimit | Sent=True");

  // Both fields of a response that was not filled in start at 255, printed as a plain number.
  EXPECT_EQ(TVlemarAIFeedbackResponse().ToString(), "Status=255 | FeedbackType=255");
  EXPECT_EQ(TVlemarAINewSessionRequest().ToString(), "MessageID=-1 | SessionID= | Type=NewSession AgentType=[]");

  TVlemarAINewSessionResponse session;
  session.AgentTimeout = {{TVelmarAIAgentType::vatTools, 30}, {TVelmarAIAgentType::vatStrix, 90}};
  EXPECT_EQ(session.ToString(), "MessageID=-1 | SessionID= | Type=NewSession AgentTimeout=[(Tools, 30), (Strix, 90)]");

  TVelmarAIInferenceRequest inference;
  inference.MessageID = 3;
  inference.SessionID = "s1";
  inference.Input = "hi";
  inference.Agent = TVelmarAIAgentType::vatChart;
  EXPECT_EQ(inference.ToString(), "MessageID=3 | SessionID=s1 | Type=Inference | Input=\"hi\" | AgentType=Chart");
}

TEST(VelmarAIProtocolTexts, AnInferenceResponseListsItsPartsAndItsActions) {
  TVelmarAIInferenceResponse response;
  // 254 is printed as Timeout. The "Timeout=False" that follows it in the expected text is a
  // separate field, which the status does not change.
  response.Status = 254;
  response.ResponseType = TVelmarAIResponseType::vrtLLM;
  response.Output = "out";
  response.StrippedInput = {"a", "b"};
  response.Links = {{"l", "o", "p", "e"}};
  // With no actions the text ends after the links, without a heading for an empty list.
  EXPECT_EQ(response.ToString(),
            "MessageID=-1 | SessionID= | Type=Inference| Status=Timeout| Timeout=False\r\n"
            "| ResponseType=LLM\r\n"
            "| Output=\"out\"\r\n"
            "| StrippedInput=[\"a\", \"b\"]\r\n"
            "| Links=[[\"l\", \"o\", \"p\", \"e\"]]");
  // The numbers 0 and 1 print as open and close, which lets the checks below find where each
  // action starts.
  for (int i = 0; i < 2; ++i) {
    auto action = std::make_unique<TAIAction>();
    action->ActionName = static_cast<TVelmarAIActionName>(i);
    response.Actions.push_back(std::move(action));
  }
  const std::string text = response.ToString();
  EXPECT_NE(text.find("| Links=[[\"l\", \"o\", \"p\", \"e\"]]\r\n|   ----- Actions -----\r\n|   ActionName=open"),
            std::string::npos);
  // Checks the seam between two actions: the first has no parameters, so its line is followed by a
  // lone bar and an empty line before the next begins.
  EXPECT_NE(text.find("| nValue=-1\r\n|\r\n\r\n|   ActionName=close"), std::string::npos);
}

TEST(TVelmarAIStrixItem, BuildsTextWithItsMarkupAndRefusesUnknownKinds) {
  TVelmarAIStrixItem unknown("s");
  // Kinds 0 and 1 are built as text and as code in these tests; 5 is neither, and Build reports
  // that by returning false.
  unknown.SetItemType(5);
  EXPECT_FALSE(unknown.Build(true, true));

  for (const bool dark : {false, true}) {
    // The background of a backtick span depends on this global, so it is set before the item is
    // made and built. Both styles run through the same checks.
    DarkStyleActive = dark;
    TVelmarAIStrixItem text("s");
    text.SetItemType(0);
    text.SetRawText("`x`");
    EXPECT_TRUE(text.Build(true, true));
    EXPECT_EQ(text.Text(), "x");
    ASSERT_EQ(text.Markup().size(), 1u);
    EXPECT_EQ(text.Markup()[0].mtType, TMarkupType::mtBacktick);
    EXPECT_EQ(text.Markup()[0].clBgColor, dark ? 0x005C5456u : 0x00E0CFD2u);
  }
  // Puts the global back to the light style for the tests that follow.
  DarkStyleActive = false;
}

TEST(TVelmarAIStrixItem, CodeBuiltWithoutParsingShowsItsLinesAndWaitsForACompiler) {
  // The expectations hold as long as no compiler is installed. As the pointer is global, this
  // stops the test early if another one has left a compiler behind.
  ASSERT_EQ(g_VelmarAIStrixCompiler.load(), nullptr);
  TVelmarAIStrixItem code("s");
  code.SetItemType(1);
  // The raw text holds a backslash and an "n" as two characters, not a line break. Build turns
  // them into a carriage return and a line feed.
  code.SetRawText("BEGIN\\nEND;");
  // The second argument turns parsing off. Build still succeeds and shows the lines, but there is
  // no adapter, no color and no markup yet.
  EXPECT_TRUE(code.Build(true, false));
  EXPECT_EQ(code.Text(), "BEGIN\r\nEND;");
  EXPECT_EQ(code.Color(), c_clVelmarAINoColor);
  EXPECT_EQ(code.Adapter(), nullptr);
  EXPECT_TRUE(code.Markup().empty());
}

}  // namespace
}  // namespace velmar

// The Lirael data service: requests as Info frames of type 25 (31 for crypto calendars) with their ids at byte 4,
// throttled Qvl queues, and the answers that reach the calendar, insider, Qvl and files-thread stand-ins.
#include <bit>
#include <semaphore>

#include "core/log_text.h"
#include "info/lirael_protocol_decoder.h"
#include "info_fixture.h"
#include "support/lirael_frames.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t c_nCrypto = 31;
// Whole and half dates are exact as doubles, so the tests can compare them with EXPECT_EQ after a
// trip through a frame.
constexpr TDateTime c_dtFrom = 45'000;
constexpr TDateTime c_dtTo = 45'030;

// A request frame with its head already decoded. The reader keeps its place, so a test has to take
// the remaining fields in wire order, and a field that it does not care about has to be skipped by
// its exact size.
struct TLiraelRequest {
  std::int32_t nRequestID;
  std::uint8_t nType;
  // Whoever reads from it moves it on: a second read of the same field gives the next one instead.
  sandbox::TFieldReader fields;  // after the message type
  // The whole frame, not just the fields. Ten bytes are fixed: four before the request id, the
  // id's four, the type and the end byte. A categories request of 11 bytes therefore has a single
  // byte of fields.
  std::size_t nLength;
};

// Takes the next frame of the given Info type and reads the id and then the type off its front, in
// that order, because the reader handed back must stand at the first field. The reader outlives
// the local frame. Crypto calendar requests have to be asked for with c_nCrypto.
TLiraelRequest ExpectRequest(sandbox::TScriptedPeer& peer,
                             std::uint8_t infoType = info::Id(info::TInfoToServer::Lirael)) {
  const TBytes frame = peer.ExpectId(infoType);
  auto in = sandbox::ReadBody(frame);
  const std::int32_t id = in.I32();
  const std::uint8_t type = in.U8();
  return {id, type, std::move(in), frame.size()};
}

class InfoLirael : public TInfoFixture {
 protected:
  // With the test's own thread as the files thread, icon messages land in this thread's queue,
  // where AwaitFilesThread pumps them out.
  InfoLirael() { g_FilesThreadID = GetCurrentThreadID(); }
  // The id is global and would otherwise still name this thread once the fixture is gone.
  ~InfoLirael() override { g_FilesThreadID = 0; }

  // Logged in, with the Lirael service up.
  sandbox::TScriptedPeer ServiceUp() {
    // The login comes first, since the service report travels on the logged-in connection. Tests
    // about requests that wait for the service call LogIn and StartService themselves, with the
    // request in between.
    auto peer = LogIn();
    StartService(peer);
    return peer;
  }

  // Reports the service as connected and returns once the client has logged the change, so that a
  // request made afterwards finds the service up.
  void StartService(sandbox::TScriptedPeer& peer) {
    // The count is taken before the report goes out. With one such line already in the log, the
    // wait below is for the second, and the old line cannot satisfy it.
    const int count = m_Log.Count("TLiraelProtocolDecoder.ConnectionStatusChanged: ");
    peer.Send(info::ServiceState(info::TInfoService::Lirael, info::TInfoServiceState::Connected));
    // A failed ASSERT leaves this function alone; the test that called it runs on.
    ASSERT_TRUE(m_Log.WaitFor("TLiraelProtocolDecoder.ConnectionStatusChanged: ", count + 1));
  }

  // The server drops the connection; the client logs in again on a new one, where the service is still up.
  sandbox::TScriptedPeer Reconnect(sandbox::TScriptedPeer& peer) {
    peer.Close();
    if (!PumpUntil([&] {
          return std::ranges::any_of(m_Qvl.Messages(), [](TMessage& message) {
            const auto* state = message.Find<TServiceConnectionState>();
            return state && *state == TServiceConnectionState::scsDisconnected;
          });
        })) {
      throw Exception("The drop was not told");
    }
    // The client thread has to be through with the drop before the clock moves: a wait that it
    // began after the jump would not be covered by these 5 s, and Accept would then have no
    // connection to take.
    Settle(m_Client->ThreadID());
    m_Clock.Advance(5s);
    auto again = m_Server.Accept();
    // The login on the new connection is played by hand. Message 13 has to arrive before the
    // acceptance is sent, and skipping to 32 clears away the login's own traffic, so that a test's
    // next ExpectRequest sees what the test asked for.
    again.Ignore({0});
    again.ExpectId(13);
    again.Send(info::InfoAcceptedLogin{}.Bytes());
    again.SkipTo(32);
    return again;
  }

  // The next thread message of that number posted to the files thread; the others are kept.
  TMessage AwaitFilesThread(TMessageID id) {
    std::optional<TMessage> found;
    // Takes the first match and leaves it alone afterwards: without the check on found, a second
    // message of the same number in one pump would overwrite it.
    const auto keep = [&](TMessage& message) {
      if (!found && message.ID() == id) found = std::move(message);
    };
    // Throws where a test would use ASSERT, because a gtest ASSERT returns without a value and
    // cannot stand in a function that has to return one.
    if (!PumpUntil([&] { return found.has_value(); }, keep)) throw Exception("Not posted: " + GetWindowMessageName(id));
    return std::move(*found);
  }

  TStandIn m_Calendar{g_CalendarManagerHandle};
  TStandIn m_Insider{g_InsiderInformationManagerHandle};
  // Also the window that Reconnect watches for the news of a drop.
  TStandIn m_Qvl{g_QvlDataManagerHandle};
  // The second receiver of ARRG data and of ARRG errors. ATV history does not come here, which one
  // of the tests checks.
  TStandIn m_CalcQvl{g_CalcQvlDataManagerHandle};
};

// Ids count up from one, so an id above the last one given cannot belong to a request. The stray
// answer carries a category that is also in the real one: had it been kept, the list would hold
// three items and not two.
TEST_F(InfoLirael, TheFirstRequestHasIdOneAndAnAnswerNamingALaterIdIsDropped) {
  auto peer = ServiceUp();
  m_Client->RequestCalendarCategoriesList();
  auto request = ExpectRequest(peer);
  EXPECT_EQ(request.nRequestID, 1);
  EXPECT_EQ(request.nType, 11);
  EXPECT_EQ(request.nLength, 11U);

  peer.Send(info::LiraelCalendarCategories{.nRequestID = 2, .categories = {{4, "Juros"}}}.Bytes());
  ASSERT_TRUE(m_Log.WaitFor("#Silent#TLiraelProtocolDecoder.ProcessMessage: MsgID=11 RequestID=2 > 1"));
  // A part that is not the last is held back, and the last one posts both together in the order
  // they came: 4 and then 9.
  peer.Send(info::LiraelCalendarCategories{.nRequestID = 1, .bLastPart = false, .categories = {{4, "Juros"}}}.Bytes());
  peer.Send(info::LiraelCalendarCategories{.nRequestID = 1, .categories = {{9, "PIB"}}}.Bytes());
  auto [categories, second] =
      m_Calendar.Await(WM_CALENDAR_CATEGORIES).Take<std::vector<CalendarCategoryRec>, std::int32_t>();
  ASSERT_EQ(categories.size(), 2U);
  EXPECT_EQ(categories[0].nID, 4);
  EXPECT_EQ(categories[0].strName, "Juros");
  EXPECT_EQ(categories[1].strName, "PIB");
  // Categories are asked for without naming a calendar, so the second value posted is 0.
  EXPECT_EQ(second, 0);
}

// The calendar ids are not part of the filter. A second request with the same impact, dates,
// language and countries joins the pending one, and the single answer is posted with the ids of
// both.
TEST_F(InfoLirael, EconomicEventRequestsWithEqualFiltersShareOneFrameAndTheAnswerNamesEveryCalendar) {
  auto peer = ServiceUp();
  m_Client->RequestEventsList({3}, TImpact::tiHigh, c_dtFrom, c_dtTo, TVelmarLanguage::EN_US, {"BR", "US"}, {});
  auto request = ExpectRequest(peer);
  EXPECT_EQ(request.nType, 3);
  auto& in = request.fields;
  EXPECT_EQ(in.U8(), 3);
  EXPECT_EQ(in.U8(), 1);  // the language
  EXPECT_EQ(in.U8(), 3);  // the relevance
  EXPECT_EQ(in.Double(), c_dtFrom);
  EXPECT_EQ(in.Double(), c_dtTo);
  // A count byte and then two letters a country with no separators, so 2 countries take 4 bytes.
  EXPECT_EQ(in.U8(), 2);
  EXPECT_EQ(in.Text(4), "BRUS");
  EXPECT_EQ(in.U8(), 0);  // no categories
  EXPECT_TRUE(in.AtEnd());

  // Everything but the calendars equals the first request. The ids come in as 3, then 5 and 1, and
  // are listed in rising order, 1, 3, 5, both in the log and in the posted message.
  m_Client->RequestEventsList({5, 1}, TImpact::tiHigh, c_dtFrom, c_dtTo, TVelmarLanguage::EN_US, {"BR", "US"}, {});
  ASSERT_TRUE(m_Log.WaitFor("SendCalendarEventsRequest: Appended | [EconomicCalendarEventsData] | CalendarID=1, 3, 5"));
  // Worth checking only after the log line above: before it, silence could just mean that the
  // client had not reached the second request yet.
  ExpectSilence(peer);

  // The two parts differ in feeling and period alone, the two fields that the decoder does not
  // pass on as they are.
  const auto event = [](std::uint8_t feeling, std::string period) {
    return info::LiraelEconomicEvent{.dtDate = 45'010.5,
                                     .nRelevance = 2,
                                     .strCountry = "BR",
                                     .strEvent = "Selic",
                                     .strActual = "10.5",
                                     .strPrevious = "10.75",
                                     .strTEForecast = "10.6",
                                     .strForecast = "10.5",
                                     .nFeeling = feeling,
                                     .strPeriod = std::move(period),
                                     .categories = {7, 8}};
  };
  // Feeling 5 comes out as 1, and the period is added to the name in brackets, "Selic (Q1)".
  peer.Send(info::LiraelCalendarEvent(request.nRequestID, false, event(5, "Q1")));
  // Feeling 2 stays as it is, and an empty period adds no brackets. Being the last part, this one
  // posts both events.
  peer.Send(info::LiraelCalendarEvent(request.nRequestID, true, event(2, "")));
  auto [events, ids] =
      m_Calendar.Await(WM_ECONCALENDAR_EVENTS).Take<std::vector<EconCalendarEventRec>, std::vector<std::int32_t>>();
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 3, 5}));
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].strEvent, "Selic (Q1)");
  EXPECT_EQ(events[0].efFeeling, 1);
  EXPECT_EQ(events[1].strEvent, "Selic");
  EXPECT_EQ(events[1].efFeeling, 2);
  EXPECT_EQ(events[1].dtDate, 45'010.5);
  EXPECT_EQ(events[1].strActual, "10.5");
  EXPECT_EQ(events[1].strPrevious, "10.75");
  EXPECT_EQ(events[1].strTEForecast, "10.6");
  EXPECT_EQ(events[1].strForecast, "10.5");
  EXPECT_EQ(events[1].lstCategoriesIDs, (std::vector<std::uint8_t>{7, 8}));
  EXPECT_TRUE(m_Log.WaitFor("TLiraelProtocolDecoder.RequestDone: [EconomicCalendarEventsData]"));
}

// The country count travels in one byte. 256 would wrap round to 0 and 300 to 44, and the codes
// after it would be misread, so such a request has to stay back; 255 is the largest that goes.
TEST_F(InfoLirael, AnEventRequestWithMoreCountriesThanItsCountByteHoldsIsNotSent) {
  auto peer = ServiceUp();
  // Builds distinct codes: the first letter runs fastest, so 0 is "AA", 25 is "ZA" and 26 is "AB".
  // At 300 the second letter has only reached "L".
  const auto codes = [](std::size_t count) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < count; ++i) {
      // The braces pick the string constructor that takes a list of characters, which makes a
      // two-letter string.
      list.push_back({static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26)});
    }
    return list;
  };
  for (const std::size_t count : {256U, 300U}) {
    // Adding the count to the start date gives the two requests different filters, from each other
    // and from the good request below. With equal filters one could be joined to another, and a
    // missing frame would prove nothing.
    m_Client->RequestEventsList({7}, TImpact::tiAll, c_dtFrom + count, c_dtTo, TVelmarLanguage::PT_BR, codes(count),
                                {});
  }

  std::string expected;
  for (const auto& code : codes(255)) expected += code;
  m_Client->RequestEventsList({7}, TImpact::tiAll, c_dtFrom, c_dtTo, TVelmarLanguage::PT_BR, codes(255), {});
  auto request = ExpectRequest(peer);  // the first frame to go out
  auto& in = request.fields;
  // The first byte, the language, the relevance and two dates of eight bytes: 19 bytes before the
  // country count.
  in.Skip(2 + 1 + 16);
  EXPECT_EQ(in.U8(), 255);
  // 255 codes of two letters.
  EXPECT_EQ(in.Text(510), expected);
  EXPECT_EQ(in.U8(), 0);  // no categories
  EXPECT_TRUE(in.AtEnd());
}

// Without countries, nine codes are sent in place of the empty list, 18 letters in a row. The
// second half covers an error on a request that already has a part: for calendar events the part
// is posted, unlike Qvl answers, whose parts an error throws away.
TEST_F(InfoLirael, AnEventRequestWithoutCountriesAsksForTheNineDefaultsAndAnErrorEndsItWithWhatCame) {
  auto peer = ServiceUp();
  m_Client->RequestEventsList({4}, TImpact::tiAll, c_dtFrom, c_dtTo, TVelmarLanguage::PT_BR, {}, {});
  auto request = ExpectRequest(peer);
  request.fields.Skip(2 + 1 + 16);
  EXPECT_EQ(request.fields.U8(), 9);
  EXPECT_EQ(request.fields.Text(18), "USDEBRCNFRJPGBRUEA");
  EXPECT_TRUE(m_Log.Contains("Country list empty sending dummy : US,DE,BR,CN,FR,JP,GB,RU,EA"));

  // Not the last part, so it is held until something ends the request; here that is the error that
  // follows.
  peer.Send(info::LiraelCalendarEvent(
      request.nRequestID, false,
      info::LiraelEconomicEvent{
          .dtDate = 45'010, .nRelevance = 1, .strCountry = "US", .strEvent = "CPI", .nFeeling = 0}));
  peer.Send(info::LiraelError(request.nRequestID, "busy"));
  auto [events, ids] =
      m_Calendar.Await(WM_ECONCALENDAR_EVENTS).Take<std::vector<EconCalendarEventRec>, std::vector<std::int32_t>>();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].strEvent, "CPI");
  // The posted message looks like a complete answer: the calendar is told the ids that asked, and
  // the error itself shows up in the log.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{4}));
  EXPECT_TRUE(m_Log.WaitFor("ProcessError: MsgType: artEconomicCalendarEvents | ERROR: busy"));
  EXPECT_TRUE(m_Log.WaitFor("TLiraelProtocolDecoder.RequestDone: [EconomicCalendarEventsData]"));
}

// The coin list's id is the caller's: an answer to it must not end a pending request that happens to share it.
TEST_F(InfoLirael, TheCoinListEndsNoPendingRequest) {
  auto peer = ServiceUp();
  // This request has to stay pending across the coin list's answer. It gets id 1, the very id that
  // the coin list is given below.
  m_Client->RequestCountriesList(42, c_dtFrom);
  auto countries = ExpectRequest(peer);
  ASSERT_EQ(countries.nRequestID, 1);
  // The ten fixed bytes and nine of fields.
  EXPECT_EQ(countries.nLength, 19U);

  m_Client->RequestCalendarCryptoList(1, 1, 300);
  const TBytes list = peer.ExpectId(c_nCrypto);
  // The frame byte by byte: 1F is type 31, 0E 00 the length of 14 with the low byte first, 01 00
  // 00 00 the id passed in, 08 the message type, 01 00 the 1 and 2C 01 the 300 (0x012C) of the
  // call, and 03 the end byte.
  EXPECT_EQ(list, sandbox::FromHex("02 1F 0E 00 01 00 00 00 08 01 00 2C 01 03"));
  peer.Send(info::LiraelCryptoList{.nRequestID = 1, .coins = {{"bitcoin", "Bitcoin", "BTC", 1}}}.Bytes());
  auto [coins, zero] =
      m_Calendar.Await(WM_CRYPTOCALENDAR_CRYPTOS_LIST).Take<std::vector<CalendarCryptoRec>, std::int32_t>();
  ASSERT_EQ(coins.size(), 1U);
  EXPECT_EQ(coins[0].strSymbol, "BTC");

  // The same id 1 again, now from the countries. The calendar number 42 is not in this answer but
  // comes from the pending request, so the posted 42 shows that the coin list did not end it.
  peer.Send(info::LiraelCalendarCountry(1, true, {.strCode = "BR", .strPTName = "Brasil", .strENName = "Brazil"}));
  auto [list2, calendar] =
      m_Calendar.Await(WM_ECONCALENDAR_COUNTRIES_LIST).Take<std::vector<EconCalendarCountryRec>, std::int32_t>();
  EXPECT_EQ(calendar, 42);
  ASSERT_EQ(list2.size(), 1U);
  EXPECT_EQ(list2[0].strCode, "BR");
  EXPECT_EQ(list2[0].strENName, "Brazil");
}

// A request made before the service is up is kept and goes out when the service comes, without
// being asked for again.
TEST_F(InfoLirael, AFinancialsRequestUpperCasesItsTickerAndWaitsForTheService) {
  auto peer = LogIn();
  m_Client->FinancialsBasicDataRequest(c_dtFrom, c_dtTo, {"abc3", 'B'});
  ExpectSilence(peer);
  StartService(peer);
  auto request = ExpectRequest(peer);
  // Ten fixed bytes, one leading byte, two dates of eight and the ticker as a two-byte length and
  // four letters: 10 + 1 + 16 + 6 = 33. The exchange 'B' passed in has no place in the frame.
  EXPECT_EQ(request.nLength, 33U);
  EXPECT_EQ(request.nType, 1);
  auto& in = request.fields;
  EXPECT_EQ(in.U8(), 1);
  EXPECT_EQ(in.Double(), c_dtFrom);
  EXPECT_EQ(in.Double(), c_dtTo);
  EXPECT_EQ(in.Text16(), "ABC3");
  EXPECT_TRUE(in.AtEnd());
}

// The download in two steps: the info answer gives a file description, which the test hands back
// to the client as the files thread would. The client then asks for one piece at a time and goes
// on to the next when the last has come, under a single request id.
TEST_F(InfoLirael, AnIconFileInThreePiecesIsAskedForUnderOneRequestAndReachesTheFilesThread) {
  auto peer = ServiceUp();
  m_Client->RequestServerIconInfo("PETR4", TIconType::itCompany, TIconFormat::ifSVG, TIconDimension::id32x32,
                                  TIconTheme::ithColor);
  auto asked = ExpectRequest(peer);
  EXPECT_EQ(asked.nType, 5);
  EXPECT_EQ(asked.nLength, 22U);
  EXPECT_EQ(asked.fields.U8(), 2);
  EXPECT_EQ(asked.fields.Text16(), "PETR4");
  // One byte each for the icon's type, format, dimension and theme.
  EXPECT_EQ(asked.fields.Raw(4), (TBytes{1, 1, 3, 3}));
  peer.Send(
      info::LiraelIconInfo(asked.nRequestID, {.strFileName = "petr4.svg", .nChecksum = 98'112, .nFileSize = 2200}));
  auto icon = AwaitFilesThread(WM_SERVER_ICON_INFO_RETURN).Take<TServerIconFileData>();
  EXPECT_EQ(icon.strFileName, "petr4.svg");
  EXPECT_EQ(icon.nFileSize, 2200);
  EXPECT_EQ(icon.nChecksum, 98'112U);

  // The description received above goes back in unchanged; its name and options are what the piece
  // requests are built from.
  m_Client->RequestServerIconFile(icon);
  std::int32_t id = 0;
  // Adds up to the 2200 bytes that the info answer announced.
  const std::array<std::int32_t, 3> sizes = {1000, 1000, 200};
  std::int32_t start = 0;
  for (std::size_t piece = 0; piece < sizes.size(); ++piece) {
    auto request = ExpectRequest(peer);
    EXPECT_EQ(request.nType, 6);
    // The id is taken from the first piece's request, and the later ones have to repeat it.
    if (piece == 0) id = request.nRequestID;
    EXPECT_EQ(request.nRequestID, id);
    // Over the leading byte, the ticker's length, its five letters and the four icon options, 12
    // bytes, to the offset of the wanted piece.
    request.fields.Skip(1 + 2 + 5 + 4);
    // The client names the offset where it wants to go on, which is the sum of the sizes it has
    // received: 0, 1000 and 2000.
    EXPECT_EQ(request.fields.I32(), start);
    const bool last = piece + 1 == sizes.size();
    // Filled with 'a', 'b' or 'c', so that a piece delivered twice or out of turn shows in its
    // first byte.
    const std::string bytes(static_cast<std::size_t>(sizes[piece]), static_cast<char>('a' + piece));
    peer.Send(info::LiraelIconPiece{.nRequestID = id, .bLastPart = last, .strBytes = bytes}.Bytes());

    auto received = AwaitFilesThread(WM_SERVER_ICON_FILE_RETURN).Take<TServerIconProcessData>();
    EXPECT_EQ(received.nFileContentSize, sizes[piece]);
    EXPECT_EQ(received.bLastPacket, last);
    // The buffer is handed on with the head of the answer still in front: the last-part byte and
    // the four-byte size. The icon's own bytes start at index 5, and a reader that began at 0
    // would write the head into the file.
    ASSERT_EQ(received.nIndex, 5);
    // Checked with ASSERT because the next line indexes into the buffer. It may be longer than
    // head and piece together, so the content size has to be used and not the buffer's.
    ASSERT_GE(received.arrByteBuffer.size(), 5U + bytes.size());
    EXPECT_EQ(received.arrByteBuffer[5], static_cast<std::uint8_t>('a' + piece));
    EXPECT_EQ(received.ServerIconFD.strTempFileName, "temp_petr4.svg");
    start += sizes[piece];
  }
  // Two ends in all: the info request and the download. The three pieces do not end a request
  // each.
  EXPECT_TRUE(m_Log.WaitFor("TLiraelProtocolDecoder.RequestDone: [PAssetIconFileData]", 2));
  ExpectSilence(peer);
}

// The error answer carries a text and no icon, so the name and format posted here come from the
// pending request. The error also removes that request, and an icon answer that comes later under
// its id finds nothing to fill.
TEST_F(InfoLirael, AnIconInfoErrorReachesTheFilesThreadAndALateAnswerIsOnlyLogged) {
  auto peer = ServiceUp();
  m_Client->RequestServerIconInfo("WEGE3", TIconType::itCompany, TIconFormat::ifPNG, TIconDimension::id64x64,
                                  TIconTheme::ithBlack);
  auto request = ExpectRequest(peer);
  peer.Send(info::LiraelError(request.nRequestID, "unknown icon"));
  auto icon = AwaitFilesThread(WM_SERVER_ICON_ERROR).Take<TServerIconFileData>();
  EXPECT_EQ(icon.strName, "WEGE3");
  EXPECT_EQ(icon.nFormat, TIconFormat::ifPNG);
  EXPECT_TRUE(m_Log.WaitFor("ProcessError: MsgType: artServerIconInfo | ERROR: unknown icon"));

  peer.Send(info::LiraelIconInfo(request.nRequestID, {.strFileName = "wege3.png", .nChecksum = 1, .nFileSize = 10}));
  EXPECT_TRUE(m_Log.WaitFor(
      fmt::format("TLiraelProtocolDecoder.ProcessIconInfo | Error: pRequest = nil Request={}", request.nRequestID)));
}

// A piece that is negative, runs past its frame, or is empty without being the last would be trusted, and the last
// of them would ask for the same piece for ever.
TEST_F(InfoLirael, AnImpossiblePieceEndsTheIconDownload) {
  auto peer = ServiceUp();
  struct TCase {
    std::int32_t nSize;
    bool bLast;
    std::size_t nBytes;
  };
  // The second case claims 11 bytes where 10 were sent. The frame's end byte is the eleventh, so a
  // check against everything left in the frame would let it through. The third would leave the
  // offset where it was.
  const std::array<TCase, 3> cases = {{{-1, false, 10}, {11, true, 10}, {0, false, 0}}};
  // The log is counted from the start of the test, so the expected number of lines goes up by one
  // with each case.
  int ended = 0;
  for (const TCase& item : cases) {
    // The description is made by hand; a download needs no info request before it.
    TServerIconFileData icon;
    icon.strName = "VALE3";
    icon.strFileName = "vale3.png";
    m_Client->RequestServerIconFile(icon);
    auto request = ExpectRequest(peer);
    // The piece's size is the case's, not that of its bytes: it is left a chain so that it can lie.
    peer.Send(info::LiraelAnswer(request.nRequestID, info::TLiraelAnswer::IconFile,
                                 TFields().U8(item.bLast).I32(item.nSize).Raw(std::string(item.nBytes, 'x'))));
    ASSERT_TRUE(
        m_Log.WaitFor("TLiraelProtocolDecoder.ProcessIconFile: InvalidChunk | [PAssetIconFileData] | VALE3", ++ended));
    // Neither the next piece nor the same one is asked for again.
    ExpectSilence(peer);
  }
  // One end for each download. Without it the request would stay pending.
  EXPECT_EQ(m_Log.Count("TLiraelProtocolDecoder.RequestDone: [PAssetIconFileData]"), 3);
}

// A move that differs from others in its day and quantity alone. The balance's strPlayer is left
// out: the decoder fills it in with the name of the item that the move belongs to.
TInsiderInformationDataMove InsiderMove(std::int32_t day, std::int64_t quantity) {
  return {.nDay = day,
          .strInterm = "Corretora",
          .nAgent = 3,
          .strOperat = "Compra",
          .iotOperat = TInsiderInformationOpType::iotBuy,
          .dPrice = 10,
          .dVol = 1000,
          .dFreeFloat = 0.1,
          .dCapital = 0.2,
          .idBalanceMove = {.strMobValue = "ON", .strCaract = "Direta", .nQtd = quantity}};
}

// The group is the server's byte; one without a name of its own is read as the others' group.
TInsiderInformationData InsiderItem(std::uint8_t group, std::string name,
                                    std::vector<TInsiderInformationDataMove> moves) {
  // The braces turn any byte into the enum, whether or not a group of that number has a name, so a
  // test can have the server send 9.
  return {.dtDate = 45'005,
          .igtGroup = TInsiderInformationGroupType{group},
          .strName = std::move(name),
          .strCpfCnpj = "123",
          .strQualif = "Dir",
          .lstMove = std::move(moves)};
}

// A quarter whose values are fixed but for its date, its quality and its results date. With
// results at 0 the decoder is expected to put the quarter's own date in its place.
TQvlQuarter Quarter(TDateTime date, double quality, TDateTime results = 0) {
  return {.dtDate = date,
          .dCompanyQuality = quality,
          .dCompanyDirection = 0.5,
          .dCompanyAcceleration = -0.25,
          .dCompanySumAcceleration = 1.5,
          .dtResults = results};
}

// ARRG requests share three slots. A finished answer frees one for the next in line, and so does a
// request that has waited 2 s; that one goes back to the end of the queue.
TEST_F(InfoLirael, ThreeARRGRequestsAreInFlightAtATimeAndEachAnswerOrTimeOutSendsTheNext) {
  auto peer = ServiceUp();
  for (const char* ticker : {"AAAA3", "BBBB3", "CCCC3", "DDDD3", "EEEE3"}) m_Client->SendRequestQvlARRGData(ticker);
  std::vector<std::int32_t> ids;
  for (const char* ticker : {"AAAA3", "BBBB3", "CCCC3"}) {
    auto request = ExpectRequest(peer);
    EXPECT_EQ(request.nType, 12);
    EXPECT_EQ(request.nLength, 13U + 5U);
    EXPECT_EQ(request.fields.U8(), 0);
    EXPECT_EQ(request.fields.Text16(), ticker);
    ids.push_back(request.nRequestID);
  }
  // Logged after each send: three slots less one, two and three.
  for (const int slots : {2, 1, 0}) {
    EXPECT_TRUE(m_Log.WaitFor(fmt::format("Sent=True | AvailableRequests={}", slots))) << slots;
  }
  // The fourth and fifth tickers wait, as no slot is free.
  ExpectSilence(peer);

  // An answer in two messages: quarter records of 40 bytes, then of 56 with a field that this client does not know.
  peer.Send(info::LiraelARRGData{
      .nRequestID = ids[0], .bLastPart = false, .strTicker = "AAAA3", .quarters = {Quarter(45'100, 7)}}
                .Bytes());
  // 40 bytes are the quarter's five doubles; the results date and the unknown field bring them to
  // 56. The record size has to come from the message, since a client that stepped by what it knows
  // would read the unknown field as the start of the next quarter.
  peer.Send(info::LiraelARRGData{.nRequestID = ids[0],
                                 .strTicker = "AAAA3",
                                 .quarters = {Quarter(45'010, 6, 45'020)},
                                 .bResultsDates = true,
                                 .newerFields = {99},
                                 .forecast = TQuarterForecast{.qvlQuarter = Quarter(45'190, 8),
                                                              .sKelqRadiusPessimistic = 1,
                                                              .sKelqRadiusRealistic = 2,
                                                              .sKelqRadiusOptimistic = 3}}
                .Bytes());
  auto [ticker, answer] = m_Qvl.Await(WM_Qvl_ARRG_DATA).Take<std::string, TARRGDataResponse>();
  EXPECT_EQ(ticker, "AAAA3");
  ASSERT_EQ(answer.lstQuarters.size(), 2U);
  EXPECT_EQ(answer.lstQuarters[0].dCompanyQuality, 7);
  // The first message has no results dates, so the quarter's own date is used. The second
  // message's quarter keeps the 45'020 that was sent.
  EXPECT_EQ(answer.lstQuarters[0].dtResults, 45'100);
  EXPECT_EQ(answer.lstQuarters[1].dtResults, 45'020);
  ASSERT_TRUE(answer.pForecast.has_value());
  // The forecast was given no results date and falls back to its own date in the same way.
  EXPECT_EQ(answer.pForecast->qvlQuarter.dtResults, 45'190);
  EXPECT_EQ(answer.pForecast->sKelqRadiusOptimistic, 3);
  // The same answer, posted a second time to the calculation side.
  auto [calcTicker, copy] = m_CalcQvl.Await(WM_Qvl_ARRG_DATA).Take<std::string, TARRGDataResponse>();
  EXPECT_EQ(copy.lstQuarters.size(), 2U);

  // The last part of the first answer freed its slot. The part before it had not.
  auto fourth = ExpectRequest(peer);
  EXPECT_EQ(fourth.fields.Skip(1).Text16(), "DDDD3");

  // No answer within 2 s: the oldest goes to the back, unsent, and its slot lets the last one go.
  Settle(m_Client->ThreadID());
  // One millisecond short of the limit, so nothing may go yet. Together with the 1 ms below it is
  // exactly the 2 s, which pins the limit from both sides.
  m_Clock.Advance(1999ms);
  ExpectSilence(peer);
  Settle(m_Client->ThreadID());
  m_Clock.Advance(1ms);
  // EEEE3 and not a repeat of BBBB3: the request that timed out lines up behind the one already
  // waiting.
  auto fifth = ExpectRequest(peer);
  EXPECT_EQ(fifth.fields.Skip(1).Text16(), "EEEE3");
}

// Requests in flight at a drop never come back, so their slots have to: otherwise nothing would go again.
TEST_F(InfoLirael, AfterADropWithThreeARRGRequestsInFlightTheQueueWorksAgain) {
  auto peer = ServiceUp();
  for (const char* ticker : {"AAAA3", "BBBB3", "CCCC3"}) m_Client->SendRequestQvlARRGData(ticker);
  std::int32_t last = 0;
  // Reads the three frames, which take up the three slots. Ids only go up, so the last one read is
  // the highest.
  for (int i = 0; i < 3; ++i) last = ExpectRequest(peer).nRequestID;
  auto again = Reconnect(peer);
  // The service's state outlives the connection, so the next requests go as soon as the login is through.
  for (const char* ticker : {"FFFF3", "GGGG3", "HHHH3"}) m_Client->SendRequestQvlARRGData(ticker);
  // Three frames in a row need three free slots. The cut-off tickers do not come first, so they
  // were not queued again either.
  for (const char* ticker : {"FFFF3", "GGGG3", "HHHH3"}) {
    auto request = ExpectRequest(again);
    // Ids carry on over the reconnection. Starting again at 1 would let an answer meant for an old
    // request match a new one.
    EXPECT_GT(request.nRequestID, last);
    EXPECT_EQ(request.fields.Skip(1).Text16(), ticker);
  }
}

// Every answer that a drop cut off is dropped with it: kept, its parts would go out ahead of the next answer of its
// kind, under that answer's calendar.
TEST_F(InfoLirael, TheAnswersThatADropCutsOffGoOutWithNoLaterAnswer) {
  auto peer = ServiceUp();
  // The ids that the answers have to name, taken from the frames; the coin list and the insider
  // history need none.
  struct TAsked {
    std::int32_t nEvents, nCryptoEvents, nCountries, nCategories, nCryptoCategories;
  };
  // Makes the five requests on the given connection and reads each frame before asking for the
  // next. It is used on both sides of the drop with the same arguments.
  const auto ask = [&](sandbox::TScriptedPeer& on) {
    TAsked asked{};
    // The events request is the same both times. If the first one were still pending after the
    // drop, the second would be joined to it and no frame would come.
    m_Client->RequestEventsList({3}, TImpact::tiAll, c_dtFrom, c_dtTo, TVelmarLanguage::PT_BR, {"BR"}, {});
    asked.nEvents = ExpectRequest(on).nRequestID;
    m_Client->RequestCryptoEventsList(TVelmarLanguage::PT_BR, c_dtFrom, c_dtTo, "btc", 0, std::nullopt, 12);
    asked.nCryptoEvents = ExpectRequest(on, c_nCrypto).nRequestID;
    m_Client->RequestCountriesList(42, c_dtFrom);
    asked.nCountries = ExpectRequest(on).nRequestID;
    m_Client->RequestCalendarCategoriesList();
    asked.nCategories = ExpectRequest(on).nRequestID;
    m_Client->RequestCryptoCalendarCategoriesList();
    asked.nCryptoCategories = ExpectRequest(on, c_nCrypto).nRequestID;
    return asked;
  };
  // One part of every answer, final or not, each item named for its side of the drop.
  const auto answer = [&](sandbox::TScriptedPeer& on, const TAsked& asked, bool final, const std::string& name) {
    on.Send(info::LiraelCalendarEvent(asked.nEvents, final, info::LiraelEconomicEvent{.strEvent = name}));
    on.Send(info::LiraelCalendarEvent(asked.nCryptoEvents, final, info::LiraelCryptoEvent{.strTitle = name}));
    on.Send(info::LiraelCalendarCountry(asked.nCountries, final, {.strCode = "BR", .strENName = name}));
    on.Send(
        info::LiraelCalendarCategories{.nRequestID = asked.nCategories, .bLastPart = final, .categories = {{1, name}}}
            .Bytes());
    on.Send(info::LiraelCryptoCategory(asked.nCryptoCategories, final, {2, name}));
    // The coin list's id is the caller's; it must only not pass the last request id given.
    on.Send(info::LiraelCryptoList{.nRequestID = 1, .bLastPart = final, .coins = {{"c", name, "C", 1}}}.Bytes());
    // No request id, so this is a push from the server. Its parts are held back until the last one
    // as well, though nobody asked for it.
    on.Send(info::LiraelInsiderHistory{
        .bLastPart = final, .strTicker = "PETR4", .items = {InsiderItem(9, name, {InsiderMove(1, 5)})}}
                .Bytes());
  };
  // Parts of seven answers, none of them the last, so the client holds them all when the
  // connection goes.
  answer(peer, ask(peer), false, "before");
  ExpectSilence(peer);
  auto again = Reconnect(peer);
  // Now each answer is complete in one part. Had an old part been kept, its list would hold two
  // items, with "before" ahead of "after".
  answer(again, ask(again), true, "after");

  auto [events, ids] =
      m_Calendar.Await(WM_ECONCALENDAR_EVENTS).Take<std::vector<EconCalendarEventRec>, std::vector<std::int32_t>>();
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].strEvent, "after");
  auto [crypto, calendar] =
      m_Calendar.Await(WM_CRYPTOCALENDAR_EVENTS).Take<std::vector<CryptoCalendarEventRec>, std::int32_t>();
  ASSERT_EQ(crypto.size(), 1U);
  EXPECT_EQ(crypto[0].strTitle, "after");
  auto [countries, countriesCalendar] =
      m_Calendar.Await(WM_ECONCALENDAR_COUNTRIES_LIST).Take<std::vector<EconCalendarCountryRec>, std::int32_t>();
  ASSERT_EQ(countries.size(), 1U);
  EXPECT_EQ(countries[0].strENName, "after");
  EXPECT_EQ(countriesCalendar, 42);
  for (const TMessageID id : {WM_CALENDAR_CATEGORIES, WM_CRYPTOCALENDAR_CATEGORIES}) {
    auto [categories, zero] = m_Calendar.Await(id).Take<std::vector<CalendarCategoryRec>, std::int32_t>();
    ASSERT_EQ(categories.size(), 1U) << GetWindowMessageName(id);
    EXPECT_EQ(categories[0].strName, "after") << GetWindowMessageName(id);
  }
  auto [coins, zero] =
      m_Calendar.Await(WM_CRYPTOCALENDAR_CRYPTOS_LIST).Take<std::vector<CalendarCryptoRec>, std::int32_t>();
  ASSERT_EQ(coins.size(), 1U);
  EXPECT_EQ(coins[0].strName, "after");
  auto pushed = m_Insider.Await(WM_REQUEST_INSIDER_INFORMATION).Take<TInsiderInformationResponse>();
  ASSERT_EQ(pushed.lstData.size(), 1U);
  EXPECT_EQ(pushed.lstData[0].strName, "after");
}

// A part that breaks off inside its record is refused whole, and what it had read of the record is not kept for the
// next part.
TEST_F(InfoLirael, APartThatBreaksOffInsideItsRecordAddsNothingToTheAnswer) {
  // Three requests are pending, and the coin list needs none. The broken parts are followed by
  // whole ones under the same ids, which also shows that a refused part does not end its request.
  auto peer = ServiceUp();
  m_Client->RequestCountriesList(42, c_dtFrom);
  const std::int32_t countries = ExpectRequest(peer).nRequestID;
  m_Client->RequestCalendarCategoriesList();
  const std::int32_t categories = ExpectRequest(peer).nRequestID;
  m_Client->RequestCryptoCalendarCategoriesList();
  const std::int32_t cryptoCategories = ExpectRequest(peer, c_nCrypto).nRequestID;
  // Each record's second text claims 40 bytes where one is left before the end byte.
  const std::array<TBytes, 4> broken = {
      info::LiraelAnswer(countries, info::TLiraelAnswer::CalendarCountries,
                         TFields().U8(0).Raw("AR").Text16("Argentina").U16(40).Raw("A")),
      info::LiraelAnswer(categories, info::TLiraelAnswer::CalendarCategories,
                         TFields().U8(0).U8(1).U8(5).U16(40).Raw("x")),
      info::LiraelAnswer(cryptoCategories, info::TLiraelAnswer::CryptoCalendarCategories,
                         TFields().U8(0).U8(6).U16(40).Raw("x")),
      info::LiraelAnswer(1, info::TLiraelAnswer::CryptoList, TFields().U8(0).U16(1).Text16("ada").U16(40).Raw("x")),
  };
  // A refusal is waited for before the next part is sent, so a part that was wrongly accepted is
  // named by its index.
  for (std::size_t i = 0; i < broken.size(); ++i) {
    peer.Send(broken[i]);
    ASSERT_TRUE(m_Log.WaitFor("TLiraelProtocolDecoder.ProcessMessage: ERROR=", static_cast<int>(i) + 1)) << i;
  }
  // Whole last parts. Each list below has to hold this one record; a second would be what was read
  // of Argentina, category 5, category 6 or "ada" before the text ran out.
  peer.Send(info::LiraelCalendarCountry(countries, true, {.strCode = "BR", .strENName = "Brazil"}));
  peer.Send(info::LiraelCalendarCategories{.nRequestID = categories, .categories = {{4, "Juros"}}}.Bytes());
  peer.Send(info::LiraelCryptoCategory(cryptoCategories, true, {8, "DeFi"}));
  peer.Send(info::LiraelCryptoList{.nRequestID = 1, .coins = {{"bitcoin", "Bitcoin", "BTC", 1}}}.Bytes());

  auto [countryList, calendar] =
      m_Calendar.Await(WM_ECONCALENDAR_COUNTRIES_LIST).Take<std::vector<EconCalendarCountryRec>, std::int32_t>();
  ASSERT_EQ(countryList.size(), 1U);
  EXPECT_EQ(countryList[0].strCode, "BR");
  EXPECT_EQ(calendar, 42);
  auto [categoryList, zero] =
      m_Calendar.Await(WM_CALENDAR_CATEGORIES).Take<std::vector<CalendarCategoryRec>, std::int32_t>();
  ASSERT_EQ(categoryList.size(), 1U);
  EXPECT_EQ(categoryList[0].nID, 4);
  auto [cryptoList, zero2] =
      m_Calendar.Await(WM_CRYPTOCALENDAR_CATEGORIES).Take<std::vector<CalendarCategoryRec>, std::int32_t>();
  ASSERT_EQ(cryptoList.size(), 1U);
  EXPECT_EQ(cryptoList[0].nID, 8);
  auto [coins, zero3] =
      m_Calendar.Await(WM_CRYPTOCALENDAR_CRYPTOS_LIST).Take<std::vector<CalendarCryptoRec>, std::int32_t>();
  ASSERT_EQ(coins.size(), 1U);
  EXPECT_EQ(coins[0].strSymbol, "BTC");
}

// An answer whose id names a pending request of another kind leaves that request pending: an ARRG request so named
// still goes again when its time is up, and keeps its slot until then.
TEST_F(InfoLirael, AnAnswerOfAnotherKindLeavesTheRequestItNamesPending) {
  // Each case takes an ARRG request through a wrong answer, the time-out, the repeat and the right
  // answer, so the next case starts with its slots free again.
  auto peer = ServiceUp();
  using enum info::TLiraelAnswer;
  // The answer is built by a function because the id is not known until the ARRG request has been
  // sent.
  const struct {
    const char* strName;
    std::function<TBytes(std::int32_t)> answer;
  } cases[] = {
      {"countries",
       [](std::int32_t id) { return info::LiraelCalendarCountry(id, true, {.strCode = "BR", .strENName = "Brazil"}); }},
      {"categories",
       [](std::int32_t id) {
         return info::LiraelCalendarCategories{.nRequestID = id, .categories = {{4, "J"}}}.Bytes();
       }},
      {"crypto categories",
       [](std::int32_t id) {
         return info::LiraelCryptoCategory(id, true, {8, "DeFi"});
       }},
      {"a calendar's short answer", [](std::int32_t id) { return info::LiraelAnswer(id, CalendarCategories); }},
      {"an ATV signal",
       [](std::int32_t id) {
         return info::LiraelATVSignal(id, {"AAAA3", 'B', 1, 2});
       }},
      {"an ATV refusal", [](std::int32_t id) { return info::LiraelATVRefused(id, "AAAA3", 'B', "no"); }},
      {"an ATV history",
       [](std::int32_t id) {
         return info::LiraelATVHistory{.nRequestID = id,
                                       .History = {.strTicker = "AAAA3", .lstHistory = {{45'000, 1, 2}}}}
             .Bytes();
       }},
      {"an insider history",
       [](std::int32_t id) { return info::LiraelInsiderHistory{.nRequestID = id, .strTicker = "AAAA3"}.Bytes(); }},
      {"an insider ranking", [](std::int32_t id) { return info::LiraelInsiderRanking{.nRequestID = id}.Bytes(); }},
  };
  for (const auto& item : cases) {
    m_Client->SendRequestQvlARRGData("AAAA3");
    const std::int32_t id = ExpectRequest(peer).nRequestID;
    // Complete and well formed, but of the wrong kind for this id.
    peer.Send(item.answer(id));
    ExpectSilence(peer);
    Settle(m_Client->ThreadID());
    // The full 2 s pass. If the wrong answer had ended the request, there would be nothing left to
    // repeat.
    m_Clock.Advance(2000ms);
    // The repeat has the type and the id of the first frame; a new request would have had a new
    // id.
    auto again = ExpectRequest(peer);
    EXPECT_EQ(again.nRequestID, id) << item.strName;
    EXPECT_EQ(again.nType, 12) << item.strName;
    peer.Send(info::LiraelARRGData{.nRequestID = id, .strTicker = "AAAA3", .quarters = {Quarter(45'100, 7)}}.Bytes());
    // Waiting for the end here keeps the next case from asking for the same ticker while this one
    // is still pending.
    ASSERT_TRUE(
        m_Log.WaitFor(fmt::format("TLiraelProtocolDecoder.RequestDone: [QvlARRGData] | strTicker= AAAA3 | "
                                  "RequestID={}",
                                  id)))
        << item.strName;
  }
  // Two sends in each of nine cases, the first and the repeat, so 18 lines. Each finds three slots
  // free and leaves two; a slot freed by the wrong answer or lost at the time-out would give
  // another number.
  EXPECT_TRUE(m_Log.WaitFor("Sent=True | AvailableRequests=2", static_cast<int>(2 * std::size(cases))));

  // And the other way round: ARRG data under the id of an ATV history.
  m_Client->SendRequestQvlATVHistoryData("BBBB3");
  // ATV history requests time out and go again after the same 2 s.
  const std::int32_t history = ExpectRequest(peer).nRequestID;
  peer.Send(
      info::LiraelARRGData{.nRequestID = history, .strTicker = "BBBB3", .quarters = {Quarter(45'100, 7)}}.Bytes());
  ExpectSilence(peer);
  Settle(m_Client->ThreadID());
  m_Clock.Advance(2000ms);
  auto again = ExpectRequest(peer);
  EXPECT_EQ(again.nRequestID, history);
  EXPECT_EQ(again.nType, 15);
}

// An error ends a Qvl answer with whatever of it had come: a late part under the same id starts afresh.
TEST_F(InfoLirael, AnErrorDropsTheQvlPartsThatCameBeforeIt) {
  // Two requests of different kinds are pending, each with one part received. An answer's parts
  // are gathered by themselves, so the error has to clear them as well as the request.
  auto peer = ServiceUp();
  m_Client->SendRequestQvlARRGData("AAAA3");
  const std::int32_t arrg = ExpectRequest(peer).nRequestID;
  m_Client->SendRequestQvlATVHistoryData("BBBB3");
  const std::int32_t history = ExpectRequest(peer).nRequestID;
  peer.Send(info::LiraelARRGData{
      .nRequestID = arrg, .bLastPart = false, .strTicker = "AAAA3", .quarters = {Quarter(45'100, 7)}}
                .Bytes());
  peer.Send(info::LiraelATVHistory{
      .nRequestID = history, .bLastPart = false, .History = {.strTicker = "BBBB3", .lstHistory = {{45'010, 1, 1}}}}
                .Bytes());
  peer.Send(info::LiraelError(arrg, "busy"));
  peer.Send(info::LiraelError(history, "busy"));
  // Waiting for both errors makes sure that they have been handled before the late parts go out.
  m_Qvl.Await(WM_Qvl_ARRG_DATA_ERROR);
  m_Qvl.Await(WM_Qvl_ATV_HISTORY_DATA_ERROR);

  // The request is gone, but a late complete answer is still posted. It holds its own quarter,
  // 45'010, without the 45'100 that came before the error.
  peer.Send(info::LiraelARRGData{.nRequestID = arrg, .strTicker = "AAAA3", .quarters = {Quarter(45'010, 6)}}.Bytes());
  peer.Send(
      info::LiraelATVHistory{.nRequestID = history, .History = {.strTicker = "BBBB3", .lstHistory = {{45'008, 2, 2}}}}
          .Bytes());
  auto [ticker, answer] = m_Qvl.Await(WM_Qvl_ARRG_DATA).Take<std::string, TARRGDataResponse>();
  ASSERT_EQ(answer.lstQuarters.size(), 1U);
  EXPECT_EQ(answer.lstQuarters[0].dtDate, 45'010);
  // Likewise for the history: 45'008 alone, without 45'010.
  auto [historyTicker, points] = m_Qvl.Await(WM_Qvl_ATV_HISTORY_DATA).Take<std::string, TQvlATVHistoryDataResponse>();
  ASSERT_EQ(points.lstHistory.size(), 1U);
  EXPECT_EQ(points.lstHistory[0].dtDate, 45'008);
}

TEST_F(InfoLirael, AnARRGAnswerWithoutQuartersAndAnErrorBothReportTwoAndFreeTheirSlot) {
  auto peer = ServiceUp();
  m_Client->SendRequestQvlARRGData("AAAA3");
  m_Client->SendRequestQvlATVHistoryData("BBBB3");
  const auto arrg = ExpectRequest(peer);
  const auto history = ExpectRequest(peer);
  EXPECT_EQ(history.nType, 15);

  // A last part with no quarters at all. It is reported as an error and not as an empty answer.
  peer.Send(info::LiraelARRGData{.nRequestID = arrg.nRequestID, .strTicker = "AAAA3"}.Bytes());
  // ARRG errors go to both sides, just as the data does.
  for (TStandIn* window : {&m_Qvl, &m_CalcQvl}) {
    auto [ticker, code] = window->Await(WM_Qvl_ARRG_DATA_ERROR).Take<std::string, TQvlErrorCode>();
    EXPECT_EQ(ticker, "AAAA3");
    EXPECT_EQ(code, 2);
  }
  EXPECT_TRUE(m_Log.WaitFor("ProcessQvlARRGData: AAAA3 | EmptyList"));

  // The error carries a text and no ticker; the BBBB3 posted with code 2 comes from the pending
  // request.
  peer.Send(info::LiraelError(history.nRequestID, "no data"));
  auto [ticker, code] = m_Qvl.Await(WM_Qvl_ATV_HISTORY_DATA_ERROR).Take<std::string, TQvlErrorCode>();
  EXPECT_EQ(ticker, "BBBB3");
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(m_Log.WaitFor("ProcessError: MsgType: artQvlATVHistory | ERROR: no data"));
}

// A subscription made before the service is up waits for it. The first signal ends the request in
// the client's list, and a refusal is posted to the same manager as an error with code 2.
TEST_F(InfoLirael, AnATVSubscriptionWaitsForTheServiceAndItsSignalsReachTheQvlManager) {
  auto peer = LogIn();
  m_Client->SendRequestQvlATVSubscriber("PETR4", true);
  ExpectSilence(peer);
  StartService(peer);
  auto request = ExpectRequest(peer);
  EXPECT_EQ(request.nType, 13);
  EXPECT_EQ(request.nLength, 14U + 5U);
  EXPECT_EQ(request.fields.U8(), 0);
  EXPECT_EQ(request.fields.U8(), 1);
  EXPECT_EQ(request.fields.Text16(), "PETR4");

  peer.Send(info::LiraelATVSignal(request.nRequestID, {"PETR4", 'B', 1.5, -2}));
  auto [ticker, signal] = m_Qvl.Await(WM_Qvl_ATV_DATA).Take<std::string, TQvlATVSubscriber>();
  EXPECT_EQ(ticker, "PETR4");
  EXPECT_EQ(signal.nExchangeID, 'B');
  EXPECT_EQ(signal.dShortTermSignal, 1.5);
  EXPECT_EQ(signal.dLongTermSignal, -2);
  EXPECT_TRUE(m_Log.WaitFor("TLiraelProtocolDecoder.RequestDone: [QvlATVSubscriber]"));

  // A second subscription, for a ticker that the server turns down. The refusal has its own answer
  // form, with ticker and exchange, and is not the general error.
  m_Client->SendRequestQvlATVSubscriber("ZQWY3", true);
  auto refused = ExpectRequest(peer);
  peer.Send(info::LiraelATVRefused(refused.nRequestID, "ZQWY3", 'B', "unknown"));
  auto [errorTicker, code] = m_Qvl.Await(WM_Qvl_ATV_DATA_ERROR).Take<std::string, TQvlErrorCode>();
  EXPECT_EQ(errorTicker, "ZQWY3");
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(m_Log.WaitFor("ProcessQvlATVSubscriber: ZQWY3_B Error: unknown"));
}

// A ticker goes as one Windows-1252 byte per UTF-16 unit, so each half of a surrogate pair is a "?".
TEST_F(InfoLirael, AnATVHistoryAsksWithSingleByteCharactersAndItsPointsReachTheQvlManager) {
  auto peer = ServiceUp();
  // A euro sign and an emoji after the ticker. The euro is a single UTF-16 unit with a place in
  // Windows-1252, 0x80, so it goes as that byte and not as its three UTF-8 bytes.
  m_Client->SendRequestQvlATVHistoryData("PETR4\u20AC\U0001F600");
  auto request = ExpectRequest(peer);
  EXPECT_EQ(request.nType, 15);
  EXPECT_EQ(request.fields.U8(), 0);
  EXPECT_EQ(request.fields.Text16(), "PETR4\x80??");
  EXPECT_TRUE(request.fields.AtEnd());

  // Points run back in time from the first date: 45'010 with a count of 2 gives 45'010 and 45'009.
  // The values grow by half with the index, so 0.5 marks the second point.
  const auto points = [](TDateTime first, int count) {
    TQvlATVHistoryDataResponse history{.strTicker = "PETR4", .nExchangeID = 'B'};
    for (int i = 0; i < count; ++i) history.lstHistory.push_back({first - i, 0.5 * i, -0.5 * i});
    return history;
  };
  peer.Send(info::LiraelATVHistory{.nRequestID = request.nRequestID, .bLastPart = false, .History = points(45'010, 2)}
                .Bytes());
  peer.Send(info::LiraelATVHistory{.nRequestID = request.nRequestID, .History = points(45'008, 1)}.Bytes());
  auto [ticker, history] = m_Qvl.Await(WM_Qvl_ATV_HISTORY_DATA).Take<std::string, TQvlATVHistoryDataResponse>();
  EXPECT_EQ(ticker, "PETR4");
  EXPECT_EQ(history.nExchangeID, 'B');
  // The two points of the first part and the one of the second, in the order they came.
  ASSERT_EQ(history.lstHistory.size(), 3U);
  EXPECT_EQ(history.lstHistory[1].dShortValue, 0.5);
  EXPECT_EQ(history.lstHistory[2].dtDate, 45'008);
  // The start is the earliest of the three dates and the end the latest, though the points arrive
  // with the latest first.
  EXPECT_TRUE(m_Log.WaitFor(fmt::format("ProcessQvlATVHistoryData: PETR4 dtStart={} dtEnd={}", DateTimeToLogStr(45'008),
                                        DateTimeToLogStr(45'010))));
  // ATV history goes to the main side only.
  EXPECT_TRUE(std::ranges::none_of(m_CalcQvl.Messages(),
                                   [](const TMessage& message) { return message.ID() == WM_Qvl_ATV_HISTORY_DATA; }));
}

// A chat daemon that holds the Info client thread inside its bypass-retry call until the test lets it go, so that
// what the test posts meanwhile waits in the thread's queue, in order.
class TBlockingChatDaemon final : public IChatDaemon {
 public:
  // Registers itself as the global daemon, so it has to exist before the client is told to make
  // the call that it blocks.
  TBlockingChatDaemon() { g_ChatDaemon = this; }
  // Lets the thread go first: a test that ends early on a failed ASSERT would otherwise leave the
  // client blocked in BypassRetry.
  ~TBlockingChatDaemon() {
    Release();
    g_ChatDaemon = nullptr;
  }

  // Returns once the client thread is inside BypassRetry. Anything posted before that might still
  // be handled at once.
  void AwaitHeld() { m_Entered.acquire(); }
  void Release() {
    // A binary semaphore may not be released above one, and both the test and the destructor get
    // here. The exchange lets the first of them through.
    if (!m_bReleased.exchange(true)) m_Gate.release();
  }

  // Runs on the client thread: it reports that it has arrived and then waits at the gate. The gate
  // opens once, so one object serves for a single call.
  void BypassRetry() override {
    m_Entered.release();
    m_Gate.acquire();
  }
  TThreadID ThreadID() override { return 0; }
  void MessageRemovedForLink(std::int64_t, std::int64_t) override {}
  void UserBasicInfo(const UserBasicInfoRec&) override {}
  void LoggedUserKnown(std::int64_t) override {}
  void ChannelList(std::vector<ChannelUpdateRec>, std::int64_t) override {}
  void PinnedList(PinnedChannelsListRec) override {}
  void ChannelBasicInfo(const ChannelBasicInfoRec&) override {}
  void MessageFileDownloaded(ChannelFileDownloadResultRec) override {}
  void ChannelPhotoDownloaded(ChannelFileDownloadResultRec) override {}
  void UserPhotoDownloaded(ChannelFileDownloadResultRec) override {}
  void ChannelCreateResult(ChannelCreateResultRec, TChatErrorType) override {}
  void MemberStatus(const ChannelUserStatusRec&) override {}
  void UserSearchResult(std::vector<ChatSearchInfoRec>, std::string) override {}
  void SingleMessage(std::unique_ptr<TChannelMessage>, std::int64_t) override {}

 private:
  // Both start at 0, so an acquire blocks until the other thread releases: the client thread
  // releases this one, the test releases m_Gate.
  std::binary_semaphore m_Entered{0};
  std::binary_semaphore m_Gate{0};
  std::atomic<bool> m_bReleased = false;
};

// A hundred subscriptions go out as 40, 40 and 20, with 100 ms of the test clock between them.
// They have to be waiting together when the client wakes, or the size of the batches would depend
// on timing.
TEST_F(InfoLirael, ATVSubscriptionsGoFortyAWakeUpAHundredMillisecondsApart) {
  TBlockingChatDaemon daemon;
  auto peer = ServiceUp();
  // This makes the client thread call the daemon, where it stays until the release.
  m_Client->SetBypassRetry(true);
  daemon.AwaitHeld();
  for (int i = 0; i < 100; ++i) m_Client->SendRequestQvlATVSubscriber(fmt::format("T{:03}", i), true);
  daemon.Release();

  // Runs on over the batches, so the tickers are checked from T000 to T099 without a gap or a
  // change of order.
  int next = 0;
  const auto expectBatch = [&](int count) {
    for (int i = 0; i < count; ++i, ++next) {
      auto request = ExpectRequest(peer);
      ASSERT_EQ(request.nType, 13);
      EXPECT_EQ(request.fields.Skip(2).Text16(), fmt::format("T{:03}", next));
    }
    ExpectSilence(peer);
    // The client must have finished this batch, and begun its wait for the next, before the clock
    // is moved.
    Settle(m_Client->ThreadID());
  };
  expectBatch(40);
  // What is left after the first 40.
  EXPECT_TRUE(m_Log.Contains("TInfoClient.HandleSendQvlATVSubscriber : Count=60"));
  m_Clock.Advance(100ms);
  expectBatch(40);
  EXPECT_TRUE(m_Log.Contains("TInfoClient.HandleSendQvlATVSubscriber : Count=20"));
  m_Clock.Advance(100ms);
  expectBatch(20);
  m_Clock.Advance(100ms);
  ExpectSilence(peer);
  // Lines for 60 and 20 left. The last batch leaves nothing behind and logs no count.
  EXPECT_EQ(m_Log.Count("TInfoClient.HandleSendQvlATVSubscriber : Count="), 2);
}

// Parts are joined by person: an item equal to one already held adds its moves to it, and a new
// one is appended. A push goes through the same path but has no request to take an insider from.
TEST_F(InfoLirael, AnInsiderHistoryInTwoMessagesJoinsEqualItemsAndAPushIsPostedWithoutAnInsider) {
  auto peer = ServiceUp();
  m_Client->RequestInsiderInformation(77, {"PETR4", 'B'}, TInsiderInformationDataType::idtMove, c_dtFrom, c_dtTo);
  auto request = ExpectRequest(peer);
  EXPECT_EQ(request.nType, 16);
  EXPECT_EQ(request.nLength, 31U + 5U);
  // The same question for another insider is not asked again.
  m_Client->RequestInsiderInformation(78, {"PETR4", 'B'}, TInsiderInformationDataType::idtMove, c_dtFrom, c_dtTo);
  ASSERT_TRUE(m_Log.WaitFor("SendRequestInsiderInformation: Already Requested InsiderID=78 AssetID=PETR4"));
  ExpectSilence(peer);

  peer.Send(info::LiraelInsiderHistory{.nRequestID = request.nRequestID,
                                       .bLastPart = false,
                                       .strTicker = "PETR4",
                                       .items = {InsiderItem(5, "Ana", {InsiderMove(3, 100)})}}
                .Bytes());
  // Ana again with another move, and Bia, who is new and has none. The result is two items, with
  // both of Ana's moves under the first.
  peer.Send(
      info::LiraelInsiderHistory{.nRequestID = request.nRequestID,
                                 .strTicker = "PETR4",
                                 .items = {InsiderItem(5, "Ana", {InsiderMove(4, 200)}), InsiderItem(1, "Bia", {})}}
          .Bytes());
  auto history = m_Insider.Await(WM_REQUEST_INSIDER_INFORMATION).Take<TInsiderInformationResponse>();
  EXPECT_EQ(history.nInsiderID, 77);
  ASSERT_EQ(history.lstData.size(), 2U);
  ASSERT_EQ(history.lstData[0].lstMove.size(), 2U);
  EXPECT_EQ(history.lstData[0].lstMove[0].nDay, 3);
  EXPECT_EQ(history.lstData[0].lstMove[1].idBalanceMove.nQtd, 200);
  // The test's moves name no player; the decoder put in the name of the item.
  EXPECT_EQ(history.lstData[0].lstMove[1].idBalanceMove.strPlayer, "Ana");
  EXPECT_EQ(history.lstData[0].lstMove[1].nAgent, 3);
  EXPECT_EQ(history.lstData[0].lstMove[1].dPrice, 10);
  EXPECT_EQ(history.lstData[0].lstMove[1].dVol, 1000);
  EXPECT_EQ(history.lstData[1].strName, "Bia");
  EXPECT_EQ(history.lstData[1].igtGroup, TInsiderInformationGroupType::igtConselhoAdmin);

  // Without a request id there is nobody who asked, so the insider is 0.
  peer.Send(
      info::LiraelInsiderHistory{.strTicker = "VALE3", .items = {InsiderItem(9, "Cai", {InsiderMove(1, 5)})}}.Bytes());
  auto pushed = m_Insider.Await(WM_REQUEST_INSIDER_INFORMATION).Take<TInsiderInformationResponse>();
  EXPECT_EQ(pushed.nInsiderID, 0);
  EXPECT_EQ(pushed.AssetID.strTicker, "VALE3");
  ASSERT_EQ(pushed.lstData.size(), 1U);
  // Group 9 has no name of its own.
  EXPECT_EQ(pushed.lstData[0].igtGroup, TInsiderInformationGroupType::igtOutros);

  // A version that the client does not know is logged and dropped, with no message to the insider
  // manager.
  peer.Send(info::LiraelInsiderHistory{.nVersion = 2, .strTicker = "VALE3"}.Bytes());
  ASSERT_TRUE(m_Log.WaitFor("#Silent#TLiraelProtocolDecoder.ProcessInsiderHistory: Version not allowed=2"));
  ExpectSilence(peer);
  EXPECT_TRUE(m_Insider.Messages().empty());
}

// A screening or an alarm whose frame would pass its 3071 bytes is not built at all.
TEST_F(InfoLirael, AnInsiderRequestTooLargeForItsFrameEndsWithoutBeingSent) {
  auto peer = ServiceUp();
  TInsiderServerScreening screening;
  // The description alone is longer than a whole frame may be.
  screening.strDescription = std::string(3100, 'd');
  m_Client->RequestInsiderScreening(screening);
  TInsiderServerAlarm alarm;
  // An alarm here is 44 bytes and 21 for each entry: 145 entries make 3089, which is 18 over the
  // limit.
  alarm.lstData.resize(145);  // 3089 bytes
  m_Client->SendInsiderAlarmUpdate(alarm);
  // Both requests end although nothing was sent; left pending, they would wait for an answer that
  // cannot come.
  EXPECT_TRUE(m_Log.WaitFor("TLiraelProtocolDecoder.RequestDone: [InsiderScreening]"));
  EXPECT_TRUE(m_Log.WaitFor("TLiraelProtocolDecoder.RequestDone: [InsiderAlarm]"));
  ExpectSilence(peer);

  // One entry less, 44 + 144 × 21 = 3068, is the most that fits.
  alarm.lstData.resize(144);  // 3068 bytes
  m_Client->SendInsiderAlarmUpdate(alarm);
  auto request = ExpectRequest(peer);
  EXPECT_EQ(request.nType, 19);
  EXPECT_EQ(request.nLength, 3068U);
  // The two that were refused had already used up ids 1 and 2.
  EXPECT_EQ(request.nRequestID, 3);
}

TEST_F(InfoLirael, ACryptoEventKeepsTheLowHalfOfItsIdAndARelevanceOfOnePlusItsMarks) {
  auto peer = ServiceUp();
  // The coins are given in lower case and go out in upper case as one text. The 12 at the end is
  // the calendar; it is not sent, but comes back with the answer.
  m_Client->RequestCryptoEventsList(TVelmarLanguage::ES_ES, c_dtFrom, c_dtTo, "btc,eth", 0, std::nullopt, 12);
  auto request = ExpectRequest(peer, c_nCrypto);
  EXPECT_EQ(request.nType, 3);
  auto& in = request.fields;
  EXPECT_EQ(in.U8(), 2);
  EXPECT_EQ(in.U8(), 2);  // the language
  EXPECT_EQ(in.Double(), c_dtFrom);
  EXPECT_EQ(in.Double(), c_dtTo);
  EXPECT_EQ(in.Text16(), "BTC,ETH");
  EXPECT_EQ(in.U8(), 0);
  EXPECT_TRUE(in.AtEnd());

  const auto event = [](std::int64_t id, bool marked, std::string title) {
    return info::LiraelCryptoEvent{.nVersion = 1,
                                   .dtCreation = 45'000,
                                   .dtDate = 45'001,
                                   .bCanOccurBefore = true,
                                   .bConfirmed = false,
                                   .nID = id,
                                   .strTitle = std::move(title),
                                   .strDescription = "d",
                                   .strProof = "p",
                                   .strSource = "s",
                                   .strOSource = "o",
                                   .dConfidence = 0.75,
                                   .nVotes = 12,
                                   .bIsHot = marked,
                                   .nHotIndex = 1,
                                   .bIsTrending = marked,
                                   .nTrendingIndex = 2,
                                   .bIsSignificant = marked,
                                   .nSignificantIndex = 3,
                                   .strCoins = "BTC",
                                   .categories = {6}};
  };
  // Longer than a one-byte length could tell, so it comes through whole only if the length is read
  // as two bytes.
  const std::string title(300, 't');
  // The id is 2^32 + 7. The record keeps the low 32 bits, which are 7.
  peer.Send(info::LiraelCalendarEvent(request.nRequestID, false, event((std::int64_t{1} << 32) + 7, true, title)));
  peer.Send(info::LiraelCalendarEvent(request.nRequestID, true, event(8, false, "halving")));
  auto [events, calendar] =
      m_Calendar.Await(WM_CRYPTOCALENDAR_EVENTS).Take<std::vector<CryptoCalendarEventRec>, std::int32_t>();
  EXPECT_EQ(calendar, 12);
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(events[0].nID, 7);
  // Three marks set give 3 and not 4; with none set, as in the second event, it is 1.
  EXPECT_EQ(events[0].nRelevance, 3);
  EXPECT_EQ(events[0].strTitle, title);
  EXPECT_EQ(events[0].nVotes, 12);
  EXPECT_EQ(events[0].nSignificantIndex, 3);
  EXPECT_EQ(events[0].lstCategoriesIDs, (std::vector<std::uint8_t>{6}));
  EXPECT_EQ(events[1].nRelevance, 1);
  EXPECT_EQ(events[1].strTitle, "halving");
  EXPECT_TRUE(m_Log.WaitFor("ProcessCryptoCalendarEvents: Count: 2 | RequestID: 1"));
}

// Alarms and screenings that could not go are not sent again when the service comes up; the rest are.
TEST_F(InfoLirael, TheServiceComingUpSendsWhatWaitedButAlarmsAndScreenings) {
  // Four requests are made in this order while the service is down, so they hold ids 1 to 4.
  auto peer = LogIn();
  m_Client->SendInsiderAlarmUpdate({});
  m_Client->RequestInsiderScreening({});
  m_Client->RequestInsiderAlarmSummary({.dtLastUpdate = c_dtFrom});
  m_Client->RequestCalendarCategoriesList();
  ExpectSilence(peer);
  StartService(peer);
  auto summary = ExpectRequest(peer);
  EXPECT_EQ(summary.nType, 20);
  // Ids are given when a request is made and not when it is sent: the alarm and the screening keep
  // 1 and 2 although they do not go out.
  EXPECT_EQ(summary.nRequestID, 3);
  EXPECT_EQ(summary.nLength, 27U);
  EXPECT_EQ(ExpectRequest(peer).nType, 11);
  ExpectSilence(peer);
  // A second report of the same state sends nothing again.
  peer.Send(info::ServiceState(info::TInfoService::Lirael, info::TInfoServiceState::Connected));
  ExpectSilence(peer);
}

// A summary that has no alarms, is not full and has the date that the client already named tells
// nothing new and is not posted. The calls below change one of the three at a time, and each
// change is enough.
TEST_F(InfoLirael, AnAlarmSummaryIsPostedOnlyWhenItTellsSomethingNew) {
  auto peer = ServiceUp();
  // Asks for a summary with the same date each time and answers it. It returns after the end of
  // the request is logged, so that the client has handled the answer before the caller looks for a
  // message.
  const auto summary = [&](std::int32_t alarms, bool full, TDateTime date) {
    m_Client->RequestInsiderAlarmSummary({.dtLastUpdate = c_dtFrom});
    auto request = ExpectRequest(peer);
    info::LiraelInsiderSummary answer{.nRequestID = request.nRequestID,
                                      .Summary = {.dtLastUpdate = date, .bFull = full, .nChecksum = 99}};
    for (std::int32_t i = 0; i < alarms; ++i) {
      answer.Summary.lstData.push_back({.nAlarmID = 500 + i,
                                        .opType = TInsiderInformationOpType::iotBuy,
                                        .atType = TInsiderAlarmType::atAtivo,
                                        .strDescription = "alarm",
                                        .strSound = "ding",
                                        .nColor = 255,
                                        .lstData = {{TInsiderInformationGroupType::igtDiretoria, 1e6, 0.5}},
                                        .strFilterName = "mine"});
    }
    peer.Send(answer.Bytes());
    EXPECT_TRUE(
        m_Log.WaitFor(fmt::format("TLiraelProtocolDecoder.RequestDone: [InsiderSummary] | LastUpdate: {} | "
                                  "RequestID={}",
                                  DateTimeToLogStr(c_dtFrom), request.nRequestID)));
  };
  // Nothing new in any of the three.
  summary(0, false, c_dtFrom);
  ExpectSilence(peer);
  EXPECT_TRUE(m_Insider.Messages().empty());
  // Full, though empty: this has to get through, or the manager would not learn that there are no
  // alarms left.
  summary(0, true, c_dtFrom);
  EXPECT_TRUE(m_Insider.Await(WM_REQUEST_INSIDER_SUMMARY).Take<TInsiderServerSummary>().bFull);
  // A later date than the one asked with.
  summary(0, false, c_dtTo);
  EXPECT_EQ(m_Insider.Await(WM_REQUEST_INSIDER_SUMMARY).Take<TInsiderServerSummary>().dtLastUpdate, c_dtTo);
  // The old date, but one alarm.
  summary(1, false, c_dtFrom);
  auto posted = m_Insider.Await(WM_REQUEST_INSIDER_SUMMARY).Take<TInsiderServerSummary>();
  ASSERT_EQ(posted.lstData.size(), 1U);
  EXPECT_EQ(posted.lstData[0].nAlarmID, 500);
  // The server's alarm sets no action; one that comes in a summary is posted as an edit.
  EXPECT_EQ(posted.lstData[0].iaAction, TInsiderActionAlarm::iaEdit);
  EXPECT_EQ(posted.lstData[0].strSound, "ding");
  ASSERT_EQ(posted.lstData[0].lstData.size(), 1U);
  EXPECT_EQ(posted.lstData[0].lstData[0].gtPlayer, TInsiderInformationGroupType::igtDiretoria);
  EXPECT_EQ(posted.lstData[0].lstData[0].dQtdPct, 0.5);
}

TEST_F(InfoLirael, AnAlarmAnswerCarriesACopyOfTheAlarmWithTheServersIdOnlyForACreation) {
  auto peer = ServiceUp();
  // Both rounds send alarm 40 and get 77 back. Only the copy of the request in the posted answer
  // differs.
  for (const auto action : {TInsiderActionAlarm::iaCreate, TInsiderActionAlarm::iaEdit}) {
    TInsiderServerAlarm alarm{.iaAction = action, .nAlarmID = 40, .strDescription = "big buys"};
    alarm.lstData.push_back({TInsiderInformationGroupType::igtDiretoria, 1e6, 0.5});
    m_Client->SendInsiderAlarmUpdate(alarm);
    auto request = ExpectRequest(peer);
    EXPECT_EQ(request.nType, 19);
    auto& in = request.fields;
    EXPECT_EQ(in.U8(), 0);
    // The request id is repeated inside the fields, this time in eight bytes.
    EXPECT_EQ(in.I64(), request.nRequestID);
    EXPECT_EQ(in.U8(), static_cast<std::uint8_t>(action));
    EXPECT_EQ(in.I64(), 40);
    in.Skip(2);
    EXPECT_EQ(in.Text16(), "big buys");
    // Over twelve...
    in.Skip(4 + 2 + 2);
    EXPECT_EQ(in.I32(), 1);
    // The size of the entry that follows: one byte of group and two doubles. With these four bytes
    // in front, an entry takes 21.
    EXPECT_EQ(in.I32(), 17);
    EXPECT_EQ(in.U8(), 2);

    peer.Send(
        info::LiraelInsiderAlarmAnswer{.nRequestID = request.nRequestID, .nAlarmID = 77, .strResult = "ok"}.Bytes());
    auto answer = m_Insider.Await(WM_REQUEST_INSIDER_ALARM).Take<TInsiderAlarmResponse>();
    EXPECT_EQ(answer.nAlarmID, 77);
    EXPECT_EQ(answer.rtResult, TInsiderResultType::rtSuccess);
    EXPECT_EQ(answer.strResult, "ok");
    // A new alarm gets the server's 77, as its own number meant nothing yet; an edited one keeps
    // the 40 it was known by.
    EXPECT_EQ(answer.saRequest.nAlarmID, action == TInsiderActionAlarm::iaCreate ? 77 : 40);
    EXPECT_EQ(answer.saRequest.lstData.size(), 1U);
  }
}

// Ranking parts are joined by ticker, while screening parts are simply put one after the other.
// What the answers leave out, such as the insider and the dates, is filled in from the pending
// request.
TEST_F(InfoLirael, ARankingAndAScreeningArePostedWithWhatTheirRequestsAsked) {
  auto peer = ServiceUp();
  m_Client->RequestInsiderRanking(5, 'B', 1, c_dtFrom, c_dtTo);
  auto ranking = ExpectRequest(peer);
  EXPECT_EQ(ranking.nLength, 29U);
  const auto entry = [](TInsiderInformationGroupType group, double volume) {
    return TInsiderFilterRequest{.gtPlayer = group, .dVolume = volume, .dQtdPct = 0.1};
  };
  using enum TInsiderInformationGroupType;
  peer.Send(info::LiraelInsiderRanking{.nRequestID = ranking.nRequestID,
                                       .nVersion = 3,
                                       .bLastPart = false,
                                       .rankings = {{.strTicker = "PETR4", .lstData = {entry(igtControlador, 10)}}}}
                .Bytes());
  // PETR4 comes a second time and adds its entry to the one held; VALE3 is new. The two parts end
  // as two tickers, the first with volumes 10 and 20.
  peer.Send(info::LiraelInsiderRanking{
      .nRequestID = ranking.nRequestID,
      .nVersion = 3,
      .rankings = {{.strTicker = "PETR4", .lstData = {entry(igtDiretoria, 20)}}, {.strTicker = "VALE3"}}}
                .Bytes());
  auto posted = m_Insider.Await(WM_REQUEST_INSIDER_RANKING).Take<TInsiderRankingResponse>();
  EXPECT_EQ(posted.nInsiderID, 5);
  EXPECT_EQ(posted.nBolsaID, 'B');
  EXPECT_EQ(posted.nCountryID, 1);
  EXPECT_EQ(posted.dtEnd, c_dtTo);
  ASSERT_EQ(posted.lstData.size(), 2U);
  ASSERT_EQ(posted.lstData[0].lstData.size(), 2U);
  EXPECT_EQ(posted.lstData[0].lstData[1].dVolume, 20);
  EXPECT_EQ(posted.lstData[1].strTicker, "VALE3");

  TInsiderServerScreening screening;
  screening.strDescription = "all";
  screening.dctFilters.emplace();
  (*screening.dctFilters)[TInsiderInformationGroupType::igtDiretoria] = {TInsiderInformationGroupType::igtDiretoria, 5,
                                                                         0.2};
  m_Client->RequestInsiderScreening(screening);
  auto request = ExpectRequest(peer);
  EXPECT_EQ(request.nType, 21);
  // 75 bytes. The 2 + 3 are the description "all" with its length, the 21 is the single filter, as
  // large as an alarm's entry, and the final 1 is the end byte.
  EXPECT_EQ(request.nLength, 8U + 2 + 8 + 2 + 2 + 3 + 16 + 12 + 21 + 1);
  const auto item = [](std::string ticker) {
    return TInsiderScreeningData{.strTicker = std::move(ticker),
                                 .nBolsa = 'B',
                                 .dtDate = 45'002,
                                 .gtGroup = TInsiderInformationGroupType::igtConselhoAdmin,
                                 .strName = "x",
                                 .strCPFCNPJ = "x",
                                 .strQualif = "x",
                                 .strValueMob = "x",
                                 .strFeature = "x",
                                 .strInter = "x",
                                 .nAgent = 8,
                                 .strOperation = "C",
                                 .opType = TInsiderInformationOpType::iotBuy,
                                 .nQtd = 1000,
                                 .dPrice = 1,
                                 .dVolume = 2,
                                 .dFreeFloat = 3,
                                 .dCapital = 4,
                                 .dMarketValue = 5};
  };
  peer.Send(info::LiraelInsiderScreening{
      .nRequestID = request.nRequestID, .bLastPart = false, .nTotalCount = 2, .items = {item("PETR4")}}
                .Bytes());
  // The total is repeated in each part and not added up: the result says 2, not 4.
  peer.Send(info::LiraelInsiderScreening{.nRequestID = request.nRequestID, .nTotalCount = 2, .items = {item("VALE3")}}
                .Bytes());
  auto result = m_Insider.Await(WM_REQUEST_INSIDER_SCREENING).Take<TInsiderServerScreening>();
  // The answer has no description, so this is the request's own.
  EXPECT_EQ(result.strDescription, "all");
  EXPECT_EQ(result.nTotalCount, 2);
  ASSERT_TRUE(result.lstData.has_value());
  ASSERT_EQ(result.lstData->size(), 2U);
  EXPECT_EQ((*result.lstData)[1].strTicker, "VALE3");
  EXPECT_EQ((*result.lstData)[1].nQtd, 1000);
  EXPECT_EQ((*result.lstData)[1].dMarketValue, 5);
}

// An unsubscription gets no answer, so it has to end when it is sent or it would stay pending. The
// alarm trigger in the second half comes from the server unasked.
TEST_F(InfoLirael, AnUnsubscriptionEndsOnceSentAndAnAlarmThatFiresIsPosted) {
  auto peer = ServiceUp();
  m_Client->SubsUnsSubscribeInsiderInformation(3, {"PETR4", 'B'}, TInsiderInformationDataType::idtBalance, false,
                                               false);
  auto request = ExpectRequest(peer);
  EXPECT_EQ(request.nType, 17);
  EXPECT_EQ(request.nLength, 16U + 5U);
  EXPECT_EQ(request.fields.Raw(3), (TBytes{1, 0, 1}));
  EXPECT_TRUE(m_Log.WaitFor("TLiraelProtocolDecoder.RequestDone: [InsiderSubscribe]"));

  // Sent without a date field, which is read as a date of 0; the second trigger carries one.
  peer.Send(info::LiraelInsiderAlarmTrigger({.nAlarmID = 9, .strMessage = "PETR4 sold"}, false));
  auto fired = m_Insider.Await(WM_TRIGGER_INSIDER_ALARM).Take<TInsiderAlarmTrigger>();
  EXPECT_EQ(fired.nAlarmID, 9);
  EXPECT_EQ(fired.strMessage, "PETR4 sold");
  EXPECT_EQ(fired.dtDate, 0);
  peer.Send(info::LiraelInsiderAlarmTrigger({.nAlarmID = 10, .strMessage = "again", .dtDate = 45'003}));
  EXPECT_EQ(m_Insider.Await(WM_TRIGGER_INSIDER_ALARM).Take<TInsiderAlarmTrigger>().dtDate, 45'003);
}

// The fields of an answer run to the end of its frame, end byte included, and a date is read when eight bytes are
// left after the text: seven more bytes and the end byte make one, six do not.
TEST_F(InfoLirael, AnAlarmTriggerReadsItsDateOnlyWhenEightBytesAreLeftCountingTheEndByte) {
  auto peer = ServiceUp();
  // Sends a trigger with the given bytes after its text. The id -1 belongs to no request, and is
  // not above the last id given, so the answer is not dropped for its id.
  const auto trigger = [&](const TBytes& tail) {
    peer.Send(info::LiraelAnswer(-1, info::TLiraelAnswer::InsiderAlarmTrigger,
                                 TFields().U8(info::c_nLiraelVersion).I64(12).Text16("edge").Raw(tail)));
    return m_Insider.Await(WM_TRIGGER_INSIDER_ALARM).Take<TInsiderAlarmTrigger>();
  };
  // The seven bytes and the end byte 03, read with the low byte first, make 0x0307060504030201.
  // The bits are compared as a double because that is how the client reads them.
  EXPECT_EQ(trigger({1, 2, 3, 4, 5, 6, 7}).dtDate, std::bit_cast<double>(std::uint64_t{0x03'07'06'05'04'03'02'01}));
  // Six bytes and the end byte make seven, one too few, so the date stays 0 while the id before it
  // is still read.
  const auto shortTail = trigger({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(shortTail.nAlarmID, 12);
  EXPECT_EQ(shortTail.dtDate, 0);
}

}  // namespace
}  // namespace velmar::test

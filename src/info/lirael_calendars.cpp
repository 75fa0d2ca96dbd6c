// The economic and crypto calendars of the Lirael decoder, and the financial-statement requests.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "hub/info/info_frames.h"
#include "info/lirael_frames.h"
#include "info/lirael_protocol_decoder.h"
#include "logging/log.h"
#include "net/custom_client_processor.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace velmar {
namespace lirael {
namespace {

// These codes go out when a request names no country. The log line in WriteCalendarEvents spells
// the same nine out by hand, so a change here needs the same change there.
constexpr std::array<std::string_view, 9> c_DefaultCountries = {"US", "DE", "BR", "CN", "FR", "JP", "GB", "RU", "EA"};

// Reads the record kept in the request's variant. std::get throws std::bad_variant_access when the
// variant holds another alternative, so a writer must name exactly the record its request type was
// added with.
template <class Record>
const Record& DataOf(const TLiraelDataRequest& request) {
  return std::get<Record>(request.pData);
}

// A count and one byte per id, or a single 0 when there is no list.
void WriteCategories(TByteWriter& out, const TCalendarCategoryIDs& categories) {
  // An absent list and an empty one put the same single 0 on the wire, so the server cannot tell
  // them apart.
  if (!categories) return out.Byte(0);
  out.Byte(static_cast<std::uint8_t>(categories->size()));
  for (const std::uint8_t id : *categories) out.Byte(id);
}

// The first two characters, one byte each.
void WriteCountryCode(TByteWriter& out, std::string_view code) {
  // The text is counted in UTF-16 units rather than UTF-8 bytes, so an accented letter takes one
  // place and not two. A missing unit becomes 0: "US" gives 0x55 0x53, and "B" gives 0x42 0x00.
  // Each code therefore fills exactly two bytes, and the codes after it stay aligned.
  const std::u16string units = Utf8ToUtf16(code);
  for (std::size_t i = 0; i < 2; ++i) out.Byte(i < units.size() ? static_cast<std::uint8_t>(units[i]) : 0);
}

// The language is read while the frame is being written, not when the request was made.
std::uint8_t TranslatorLanguage() { return static_cast<std::uint8_t>(CurrentLanguage()); }

}  // namespace

// Writes the filters in wire order: language, relevance, period, countries, categories. The
// calendar ids are left out on purpose, which is what lets AppendCalendarEventsRequest add ids to
// a request that is already pending.
void WriteCalendarEvents(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<CalendarEventsRec>(request);
  out.Byte(3);
  out.Byte(3);
  out.Write(data.plLanguage);
  out.Byte(data.nRelevance);
  out.DateTime(data.dtStart);
  out.DateTime(data.dtEnd);
  // The count is one byte: a longer list would go out with a count that misses codes, or read as none.
  if (data.lstCountryCodes.size() != data.nCountriesListLength) {
    throw EWriteError(fmt::format("{} country codes do not fit a one-byte count", data.lstCountryCodes.size()));
  }
  // The check above has shown that the length equals the size of the list, so a length of 0 here
  // means a list that is really empty.
  if (data.nCountriesListLength == 0) {
    AppendLogError(
        "TLiraelProtocolDecoder.BuildRequestCalendarEventsMsg Country list empty sending dummy : "
        "US,DE,BR,CN,FR,JP,GB,RU,EA");
    // The count comes from the array itself, so the two cannot drift apart: 9 is written, followed
    // by 9 x 2 = 18 bytes of codes.
    out.Byte(static_cast<std::uint8_t>(c_DefaultCountries.size()));
    for (const auto code : c_DefaultCountries) WriteCountryCode(out, code);
  } else {
    out.Byte(data.nCountriesListLength);
    for (const auto& code : data.lstCountryCodes) WriteCountryCode(out, code);
  }
  WriteCategories(out, data.lstCategories);
}

// The first byte is the same 3 that the economic events use, and only the second byte differs (2
// against 3). There is no relevance and no country list here; the coins take their place as one
// upper-cased text.
void WriteCryptoCalendarEvents(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<CryptoCalendarEventsRec>(request);
  out.Byte(3);
  out.Byte(2);
  out.Write(data.plLanguage);
  out.DateTime(data.dtStart);
  out.DateTime(data.dtEnd);
  out.Text(AnsiUpperCase(data.strCoins), Utf8Str16);
  WriteCategories(out, data.lstCategoriesIDs);
}

// The body is constant, ten bytes in all, and nothing of the request reaches it. The calendar id
// stays in the pending request, where ProcessEconomicCalendarCountries picks it up again.
void WriteCalendarCountries(TByteWriter& out, const TLiraelDataRequest&) {
  out.Byte(4);
  out.Byte(1);
  out.Zeros(8);
}

// The language is the only thing that varies in this body; the request itself is not consulted.
void WriteCalendarCategories(TByteWriter& out, const TLiraelDataRequest&) {
  out.Byte(11);
  out.Byte(TranslatorLanguage());
}

void WriteCryptoCalendarCategories(TByteWriter& out, const TLiraelDataRequest&) {
  out.Byte(7);
  out.Byte(TranslatorLanguage());
}

// The ticker is cut, between characters, where the buffer ends.
void WriteFinancialsBasic(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<TBasicFinancialsDataRec>(request);
  out.Byte(1);
  out.Byte(1);
  out.DateTime(data.dtFromYear);
  out.DateTime(data.dtToYear);
  // The last argument keeps one byte free for the end byte of the frame. The ticker has to stay
  // the last field: an Int32 written after it, for example, would need a reserve of 5.
  WriteCutUtf8(out, AnsiUpperCase(data.AssetID.strTicker), c_nFrameBuffer, 1);
}

// Same layout as the basic request up to the dates, then the frequency and the report type. Both
// go before the ticker, so the reserve of one byte still holds.
void WriteFinancialsFull(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<TFullFinancialsDataRec>(request);
  out.Byte(2);
  out.Byte(1);
  out.DateTime(data.dtFromYear);
  out.DateTime(data.dtToYear);
  out.Write(data.fftFrequencyType);
  out.Write(data.fttReportType);
  WriteCutUtf8(out, AnsiUpperCase(data.AssetID.strTicker), c_nFrameBuffer, 1);
}

}  // namespace lirael

namespace {

using enum TLiraelRequestType;

// The fields of a message that holds no item: the final flag and the end byte, or less.
constexpr std::size_t c_nMinItemFields = 3;

// Size() counts the whole message: one of 2 bytes holds no item, one of 3 or more is read as an
// item. The Process methods take a short message as the end of the answer, since it has no final
// flag they could trust to be there.
bool IsShort(const TByteReader& in) { return in.Size() < c_nMinItemFields; }

// A count byte followed by that many ids, so at most 255; a count of 0 gives an empty list. The
// bytes are copied into the vector, so the record does not depend on the message buffer.
std::vector<std::uint8_t> ReadCategoryIDs(TByteReader& in) {
  const std::uint8_t count = in.Byte();
  const TByteSpan ids = in.Bytes(count);
  return {ids.begin(), ids.end()};
}

// 0 and 2 are the two feelings the service names; everything else is neutral.
std::uint8_t Feeling(std::uint8_t value) { return value == 0 || value == 2 ? value : 1; }

// The statements follow the order of the fields on the wire, and each read moves the reader on.
// Reordering them would misread everything after the change.
EconCalendarEventRec ReadEconomicEvent(TByteReader& in) {
  EconCalendarEventRec event;
  event.dtDate = in.DateTime();
  event.bCanConvertDate = in.Boolean();
  event.nRelevance = in.Byte();
  event.strCountry = in.Text(Utf8Str16);
  event.strEvent = in.Text(Utf8Str16);
  event.strActual = in.Text(Utf8Str16);
  event.strPrevious = in.Text(Utf8Str16);
  event.strTEForecast = in.Text(Utf8Str16);
  event.strForecast = in.Text(Utf8Str16);
  event.efFeeling = Feeling(in.Byte());
  // The period is read inside the condition so that it is consumed even when it is empty;
  // otherwise the category ids would be read from the wrong place. "CPI" with the period "Mar"
  // becomes "CPI (Mar)".
  if (const std::string period = in.Text(Utf8Str16); !period.empty()) event.strEvent += " (" + period + ")";
  event.lstCategoriesIDs = ReadCategoryIDs(in);
  // The date is taken as UTC and moved to local time only when the server allows it; without the
  // flag it stays exactly as it was sent.
  if (event.bCanConvertDate) event.dtDate = UtcToLocal(event.dtDate);
  return event;
}

// Reads the fields in wire order. The version is stored but does not change the layout that is
// read. The last two values, nCategories and nRelevance, are not on the wire but derived from what
// was read.
CryptoCalendarEventRec ReadCryptoEvent(TByteReader& in) {
  CryptoCalendarEventRec event;
  event.nVersion = in.Byte();
  event.dtCreation = in.DateTime();
  event.dtDate = in.DateTime();
  event.bCanOccurBefore = in.Boolean();
  event.bConfirmed = in.Boolean();
  // The id takes eight bytes, of which the record keeps the low 32 bits.
  event.nID = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.UInt64()));
  event.strTitle = in.Text(Utf8Str16);
  event.strDescription = in.Text(Utf8Str16);
  event.strProof = in.Text(Utf8Str16);
  event.strSource = in.Text(Utf8Str16);
  event.strOSource = in.Text(Utf8Str16);
  event.sConfidence = in.Double();
  event.nVotes = in.Int32();
  event.bIsHot = in.Boolean();
  event.nHotIndex = in.Int32();
  event.bIsTrending = in.Boolean();
  event.nTrendingIndex = in.Int32();
  event.bIsSignificant = in.Boolean();
  event.nSignificantIndex = in.Int32();
  event.strCoins = in.Text(Utf8Str16);
  event.lstCategoriesIDs = ReadCategoryIDs(in);
  event.nCategories = static_cast<std::int32_t>(event.lstCategoriesIDs.size());
  // Relevance runs from 1 to 3: no mark gives 1, one mark gives 2, two marks give 3, and all three
  // would give 4, which is capped to 3.
  event.nRelevance = std::min(1 + event.bIsHot + event.bIsTrending + event.bIsSignificant, 3);
  return event;
}

}  // namespace

void TLiraelProtocolDecoder::SendCalendarCountriesRequest(CalendarCountriesListRec data) {
  SendRequest(*AddRequest(artEconomicCalendarCountries, data));
}

void TLiraelProtocolDecoder::SendCalendarEventsRequest(CalendarEventsRec data) {
  // When the data joins a pending request, nothing is sent. When it does not, it comes back
  // untouched and can still be moved into a request of its own.
  if (AppendCalendarEventsRequest(data)) return;
  SendRequest(*AddRequest(artEconomicCalendarEvents, std::move(data)));
}

// Every call makes its own request; only the economic events are merged with a pending one.
void TLiraelProtocolDecoder::SendCryptoCalendarEventsRequest(CryptoCalendarEventsRec data) {
  SendRequest(*AddRequest(artCryptoCalendarEvents, std::move(data)));
}

void TLiraelProtocolDecoder::SendCalendarCategoriesRequest() { SendRequest(*AddRequest(artCalendarCategories, {})); }

void TLiraelProtocolDecoder::SendCryptoCalendarCategoriesRequest() {
  SendRequest(*AddRequest(artCryptoCalendarCategories, {}));
}

// This request goes straight to the socket and is not added to the pending list. If nothing can be
// sent now it is dropped without a log line, and a failed send is only logged, with no second try
// here.
void TLiraelProtocolDecoder::SendCalendarCryptoListRequest(const CalendarCryptoListRequestRec& data) {
  if (!CanSend()) return;
  const TBytes frame = BuildInfoFrame(TInfoRequest::LiraelCrypto, [&](TByteWriter& out) {
    out.Int32(data.nID);
    out.Byte(8);
    // Ranks travel as 16-bit values, so the usable range is 0 to 65535; the answer brings its
    // ranks back in the same width.
    out.Word(static_cast<std::uint16_t>(data.nMinRank));
    out.Word(static_cast<std::uint16_t>(data.nMaxRank));
  });
  const bool sent = m_Parent.SendMessageToServer(frame);
  m_Parent.Log()("TLiraelProtocolDecoder.SendCalendarCryptoListRequest: bSent={}nRequestID={}nMinRank={}nMaxRank={}",
                 BoolToStr(sent), data.nID, data.nMinRank, data.nMaxRank);
}

// One server request serves every calendar that asks for the same events: the calendar ids are not on the wire, and
// come back with the answer.
bool TLiraelProtocolDecoder::AppendCalendarEventsRequest(CalendarEventsRec& data) {
  const auto sameFilters = [&](const TLiraelDataRequest& pending) {
    // The type has to be tested first, because std::get throws on a request that carries another
    // record.
    if (pending.artType != artEconomicCalendarEvents) return false;
    const auto& other = std::get<CalendarEventsRec>(pending.pData);
    // Every filter that WriteCalendarEvents puts on the wire is compared, and the dates must match
    // exactly. A new filter has to be added here too, or requests for different events would share
    // one answer.
    return other.nRelevance == data.nRelevance && other.dtStart == data.dtStart && other.dtEnd == data.dtEnd &&
           other.plLanguage == data.plLanguage && SameCountryCodes(other, data) &&
           SameCalendarCategories(other.lstCategories, data.lstCategories);
  };
  // A request that is already on its way is joined as well, since bSent is not looked at. That
  // works because the ids are read only when the final message arrives, in PostEconomicEvents.
  const auto found =
      std::ranges::find_if(m_lstPendingMessages, [&](const auto& pending) { return sameFilters(*pending); });
  if (found == m_lstPendingMessages.end()) return false;
  auto& ids = std::get<CalendarEventsRec>((*found)->pData).lstCalendarID;
  // An id of -1 swallows all others: a new -1 replaces the list with {-1}, and a list that begins
  // with -1 takes no further ids.
  if (!data.lstCalendarID.empty() && data.lstCalendarID.front() == -1) {
    ids = {-1};
  } else if (ids.empty() || ids.front() != -1) {
    for (const std::int32_t id : data.lstCalendarID) {
      // lower_bound relies on the ids being in ascending order. Adding 3 to {2, 5} gives {2, 3,
      // 5}; adding 5 changes nothing, so no calendar is listed twice.
      const auto place = std::ranges::lower_bound(ids, id);
      if (place == ids.end() || *place != id) ids.insert(place, id);
    }
  }
  m_Parent.Log()("TLiraelProtocolDecoder.SendCalendarEventsRequest: Appended | {}", RequestToText(**found));
  return true;
}

// Hands over the gathered events and leaves the member list empty for the next answer. Without a
// request the events go out with an empty id list.
void TLiraelProtocolDecoder::PostEconomicEvents(TLiraelDataRequest* request) {
  std::vector<std::int32_t> ids;
  if (request) ids = std::move(std::get<CalendarEventsRec>(request->pData).lstCalendarID);
  // A moved-from vector has an unspecified content, so it is cleared to be certainly empty.
  if (request) std::get<CalendarEventsRec>(request->pData).lstCalendarID.clear();
  SafePostMessage(g_CalendarManagerHandle, WM_ECONCALENDAR_EVENTS, std::exchange(m_lstEcomomicCalendarEvents, {}),
                  std::move(ids));
}

// Posts whatever has been gathered, possibly nothing, and empties the list so that the next answer
// starts afresh.
void TLiraelProtocolDecoder::PostCountries(std::int32_t calendarID) {
  SafePostMessage(g_CalendarManagerHandle, WM_ECONCALENDAR_COUNTRIES_LIST,
                  std::exchange(m_lstEconomicCalendarCountries, {}), std::int32_t{calendarID});
}

void TLiraelProtocolDecoder::PostCryptoEvents(std::int32_t calendarID) {
  SafePostMessage(g_CalendarManagerHandle, WM_CRYPTOCALENDAR_EVENTS, std::exchange(m_lstCryptoCalendarEvents, {}),
                  std::int32_t{calendarID});
}

void TLiraelProtocolDecoder::ProcessEconomicCalendarMessage(TByteReader& in, std::int32_t id,
                                                            TLiraelDataRequest& request) {
  // Starts as true so that a short message, which carries no item, closes the answer. A normal
  // message replaces it with its own flag and brings exactly one event.
  bool final = true;
  if (!IsShort(in)) {
    final = in.Boolean();
    m_lstEcomomicCalendarEvents.push_back(ReadEconomicEvent(in));
  }
  if (!final) return;
  // An answer can end without any event, and back() on an empty vector is undefined. Only the last
  // event is logged.
  if (!m_lstEcomomicCalendarEvents.empty()) {
    const auto& last = m_lstEcomomicCalendarEvents.back();
    m_Parent.Log()(
        "TLiraelProtocolDecoder.ProcessEconomicCalendarMessage: Country: {} | Event: {} | Date: {} | Actual: {} | "
        "Previous: {} | CanConvertDate: {}",
        last.strCountry, last.strEvent, DateTimeToLogStr(last.dtDate), last.strActual, last.strPrevious,
        BoolToStr(last.bCanConvertDate));
  }
  // The ids live in the pending request, so they must be taken before RequestDone ends it.
  PostEconomicEvents(&request);
  RequestDone(id);
}

void TLiraelProtocolDecoder::ProcessCryptoCalendarEvents(TByteReader& in, std::int32_t id,
                                                         TLiraelDataRequest* request) {
  bool final = true;
  if (!IsShort(in)) {
    final = in.Boolean();
    m_lstCryptoCalendarEvents.push_back(ReadCryptoEvent(in));
  }
  if (!final) return;
  m_Parent.Log()("TLiraelProtocolDecoder.ProcessCryptoCalendarEvents: Count: {} | RequestID: {}",
                 m_lstCryptoCalendarEvents.size(), id);
  // The calendar id is read from the request before RequestDone ends it. An answer whose request
  // is unknown is still posted, with -1 as its calendar.
  PostCryptoEvents(request ? std::get<CryptoCalendarEventsRec>(request->pData).nCalendarID : -1);
  RequestDone(id);
}

// Each message's records are read whole before they join the answer: a message that breaks off inside one adds nothing.
void TLiraelProtocolDecoder::ProcessEconomicCalendarCountries(TByteReader& in, std::int32_t id) {
  TLiraelDataRequest* request = FindRequest(id);
  if (request && request->artType != artEconomicCalendarCountries) request = nullptr;
  // A message without an item, or one whose id is not a countries request, flushes what has been
  // gathered with the calendar id 0. The id may belong to a request of another kind here, so the
  // end is limited to the countries type.
  if (IsShort(in) || !request) {
    PostCountries(0);
    return RequestDoneOf(id, {artEconomicCalendarCountries});
  }
  const bool final = in.Boolean();
  EconCalendarCountryRec country;
  // The code is exactly two characters with no length before it, unlike the names that follow.
  country.strCode = in.Chars(2);
  country.strPTName = in.Text(Utf8Str16);
  country.strENName = in.Text(Utf8Str16);
  m_lstEconomicCalendarCountries.push_back(std::move(country));
  if (!final) return;
  m_Parent.Log().Write("TLiraelProtocolDecoder.ProcessEconomicCalendarCountries: Lista de países já esta atualizada");
  PostCountries(std::get<CalendarCountriesListRec>(request->pData).nCalendarID);
  RequestDone(id);
}

void TLiraelProtocolDecoder::ProcessCalendarCategories(TByteReader& in, std::int32_t id) {
  bool final = true;
  if (!IsShort(in)) {
    final = in.Boolean();
    const std::uint8_t count = in.Byte();
    std::vector<CalendarCategoryRec> read;
    for (std::uint8_t i = 0; i < count; ++i) {
      // This reference is good only until the next emplace_back, which may move the elements; it
      // is not used beyond its own pass of the loop.
      CalendarCategoryRec& category = read.emplace_back();
      category.nID = in.Byte();
      category.strName = in.Text(Utf8Str16);
    }
    std::ranges::move(read, std::back_inserter(m_lstCalendarCategories));
  }
  if (!final) return;
  SafePostMessage(g_CalendarManagerHandle, WM_CALENDAR_CATEGORIES, std::exchange(m_lstCalendarCategories, {}),
                  std::int32_t{0});
  RequestDoneOf(id, {artCalendarCategories});
}

// Here a message carries a single category with no count, unlike ProcessCalendarCategories, where
// each message brings a counted batch.
void TLiraelProtocolDecoder::ProcessCryptoCalendarCategories(TByteReader& in, std::int32_t id) {
  bool final = true;
  if (!IsShort(in)) {
    final = in.Boolean();
    CalendarCategoryRec category;
    category.nID = in.Byte();
    category.strName = in.Text(Utf8Str16);
    m_lstCryptoCalendarCategories.push_back(std::move(category));
  }
  if (!final) return;
  SafePostMessage(g_CalendarManagerHandle, WM_CRYPTOCALENDAR_CATEGORIES,
                  std::exchange(m_lstCryptoCalendarCategories, {}), std::int32_t{0});
  RequestDoneOf(id, {artCryptoCalendarCategories});
}

// The coin list was never kept, so its answer ends no request: its id is the caller's and may equal one of ours.
void TLiraelProtocolDecoder::ProcessCalendarCryptoList(TByteReader& in, std::int32_t) {
  bool final = true;
  if (!IsShort(in)) {
    final = in.Boolean();
    const std::uint16_t count = in.Word();
    std::vector<CalendarCryptoRec> read;
    for (std::uint16_t i = 0; i < count; ++i) {
      CalendarCryptoRec& coin = read.emplace_back();
      // These texts are read as Str16, while the other calendar answers use Utf8Str16; the two are
      // not interchangeable.
      coin.strCoinID = in.Text(Str16);
      coin.strName = in.Text(Str16);
      coin.strSymbol = in.Text(Str16);
      coin.nRank = in.Word();
    }
    std::ranges::move(read, std::back_inserter(m_lstCryptoCalendarCoinsList));
  }
  if (!final) return;
  SafePostMessage(g_CalendarManagerHandle, WM_CRYPTOCALENDAR_CRYPTOS_LIST,
                  std::exchange(m_lstCryptoCalendarCoinsList, {}), std::int32_t{0});
}

void TLiraelProtocolDecoder::SendFinancialsBasicDataRequest(TBasicFinancialsDataRec data) {
  SendRequest(*AddRequest(artFinancialBasic, std::move(data)));
}

void TLiraelProtocolDecoder::SendFinancialsFullDataRequest(TFullFinancialsDataRec data) {
  SendRequest(*AddRequest(artFinancialFull, std::move(data)));
}

}  // namespace velmar

// The insider-trading data of the Lirael decoder: histories and subscriptions, rankings, screenings and the alarms that
// the server keeps for the user.

#include <fmt/format.h>

#include <algorithm>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "info/lirael_frames.h"
#include "info/lirael_protocol_decoder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "net/custom_client_processor.h"
#include "platform/text.h"

namespace velmar {
namespace lirael {
namespace {

// The second byte of the ranking, screening, alarm and summary bodies. The subscription and
// history bodies write a 1 in that place.
constexpr std::uint8_t c_nRequestVersion = 0;
// One byte for the player group plus two doubles of eight bytes: 1 + 8 + 8 = 17. A field added to
// WriteFilter must raise this number as well.
constexpr std::int32_t c_nFilterSize = 17;  // what follows the size of a filter

template <class Record>
const Record& DataOf(const TLiraelDataRequest& request) {
  // Throws std::bad_variant_access when the request was added with another record, so each writer
  // below has to match the record used by its Send method.
  return std::get<Record>(request.pData);
}

void WriteFilter(TByteWriter& out, const TInsiderFilterRequest& filter) {
  // This size leaves out its own four bytes, so a filter takes 4 + 17 = 21 bytes. The sizes that
  // ReadSized reads in the answers do count themselves; the two conventions must not be mixed.
  out.Int32(c_nFilterSize);
  out.Write(filter.gtPlayer);
  out.Double(filter.dVolume);
  out.Double(filter.dQtdPct);
}

// The texts of these frames are single-byte characters, one per UTF-16 unit.
void WriteAsset(TByteWriter& out, const TAssetIdentifier& asset) {
  out.Text(asset.strTicker, AnsiStr16);
  out.Byte(asset.nBolsa);
}

}  // namespace

// Subscribing and unsubscribing share this one body and differ only in the flag.
void WriteInsiderSubscribe(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<TSubsInsiderInformation>(request);
  out.Byte(17);
  out.Byte(1);
  out.Boolean(data.bSubscribe);
  out.Write(data.idtType);
  WriteAsset(out, data.AssetID);
}

// The caller's nInsiderID is not written here. ProcessInsiderHistory takes it from the pending
// request when the answer is complete.
void WriteInsiderHistory(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<TInsiderInformationRequest>(request);
  out.Byte(16);
  out.Byte(1);
  out.Write(data.idtType);
  WriteAsset(out, data.AssetID);
  out.DateTime(data.dtBegin);
  out.DateTime(data.dtEnd);
}

// The body carries only the exchange, the country and the period. ProcessInsiderRanking copies
// these and the caller's id from the pending request into the answer.
void WriteInsiderRanking(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<TInsiderRankingRequest>(request);
  out.Byte(18);
  out.Byte(c_nRequestVersion);
  out.Byte(data.nBolsa);
  out.Byte(data.nCountryID);
  out.DateTime(data.dtBegin);
  out.DateTime(data.dtEnd);
}

void WriteInsiderScreening(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<TInsiderServerScreening>(request);
  out.Byte(21);
  out.Byte(c_nRequestVersion);
  // The request id is 32 bits in the record but goes out as eight bytes; the screening answer
  // repeats it in that width, and ProcessInsiderScreening skips it.
  out.Int64(request.nRequestID);
  out.Write(data.opType);
  out.Write(data.atType);
  out.Text(data.strDescription, AnsiStr16);
  out.DateTime(data.dtBegin);
  out.DateTime(data.dtEnd);
  out.Int32(data.nStartIndex);
  out.Int32(data.nItemCount);
  // The filters are optional: a missing map and an empty one both give a count of 0.
  out.Int32(data.dctFilters ? static_cast<std::int32_t>(data.dctFilters->size()) : 0);
  if (data.dctFilters) {
    // The map's key is not sent. The filter names its own player group in gtPlayer, so that field
    // has to be right whatever key it is stored under.
    for (const auto& [group, filter] : *data.dctFilters) WriteFilter(out, filter);
  }
}

// Every action on an alarm uses this one body, told apart by iaAction, and all fields are written
// whatever the action is.
void WriteInsiderAlarm(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<TInsiderServerAlarm>(request);
  out.Byte(19);
  out.Byte(c_nRequestVersion);
  out.Int64(request.nRequestID);
  out.Write(data.iaAction);
  out.Int64(data.nAlarmID);
  out.Write(data.opType);
  out.Write(data.atType);
  out.Text(data.strDescription, AnsiStr16);
  out.Int32(data.nColor);
  out.Text(data.strSound, AnsiStr16);
  out.Text(data.strFilterName, AnsiStr16);
  // The count covers filters, not bytes: with three filters, 4 + 3 x 21 = 67 bytes follow the
  // filter name.
  out.Int32(static_cast<std::int32_t>(data.lstData.size()));
  for (const auto& filter : data.lstData) WriteFilter(out, filter);
}

// The date tells the server which state of the alarms the client already has;
// ProcessInsiderAlarmSummary compares the answer with it. Here the request id comes last, after
// the date, and not right behind the version as in the alarm and screening bodies.
void WriteInsiderSummary(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = DataOf<TInsiderServerSummary>(request);
  out.Byte(20);
  out.Byte(c_nRequestVersion);
  out.DateTime(data.dtLastUpdate);
  out.Int64(request.nRequestID);
}

}  // namespace lirael

namespace {

using enum TLiraelRequestType;

// The id of an answer that belongs to no single request. ProcessInsiderHistory gathers it by asset
// alone and still delivers it, with 0 as the insider id.
constexpr std::int32_t c_nUnrequested = -1;
// The one version that ProcessInsiderHistory accepts; the other insider answers skip their version
// byte without looking at it.
constexpr std::uint8_t c_nHistoryVersion = 1;
constexpr std::size_t c_nEchoedRequestID = 8;  // the Int64 request id that some answers repeat

// A nested record begins with a size that counts itself; what a newer server adds after the known fields is skipped.
template <class Read>
void ReadSized(TByteReader& in, Read&& read) {
  // The position is taken before the size is read, because the size includes its own two bytes.
  // With a start of 20 and a size of 30 the record ends at 50; if read() stops at 44, the last 6
  // bytes are skipped.
  const std::size_t start = in.Position();
  const std::uint16_t size = in.Word();
  read();
  // The reader is only ever moved forward. A record whose known fields reach past its stated size
  // leaves the position where the reading ended.
  if (in.Position() < start + size) in.Seek(start + size);
}

// The player of a balance is the insider's name for the group of the others, and the group's name for the rest.
TInsiderInformationDataBalance ReadBalance(TByteReader& in, const TInsiderInformationData& item) {
  TInsiderInformationDataBalance balance;
  balance.strPlayer =
      item.igtGroup == TInsiderInformationGroupType::igtOutros ? item.strName : InsiderGroupTypeToString(item.igtGroup);
  // Only the two texts that both layouts share are read here. The quantity is left to the caller,
  // since a plain balance has it next while a move has it after the operation type.
  balance.strMobValue = in.Text(Utf8Str16);
  balance.strCaract = in.Text(Utf8Str16);
  return balance;
}

// Fields are read in wire order. The item is needed only for the player name that ReadBalance
// derives from it.
TInsiderInformationDataMove ReadMove(TByteReader& in, const TInsiderInformationData& item) {
  TInsiderInformationDataMove move;
  move.nDay = in.Byte();
  move.idBalanceMove = ReadBalance(in, item);
  move.strInterm = in.Text(Utf8Str16);
  move.nAgent = in.Int32();
  move.strOperat = in.Text(Utf8Str16);
  move.iotOperat = in.Read<TInsiderInformationOpType>();
  // The quantity belongs to the balance inside the move but comes later on the wire, so it is
  // filled in here.
  move.idBalanceMove.nQtd = in.Int32();
  move.dPrice = in.Double();
  move.dVol = in.Double();
  move.dFreeFloat = in.Double();
  move.dCapital = in.Double();
  return move;
}

// Appends to the list and never clears it, so an item that is spread over several records or
// messages ends up with all its balances.
void ReadBalances(TByteReader& in, const TInsiderInformationData& item,
                  std::vector<TInsiderInformationDataBalance>& balances) {
  const std::uint16_t count = in.Word();
  for (std::uint16_t i = 0; i < count; ++i) {
    ReadSized(in, [&] {
      TInsiderInformationDataBalance balance = ReadBalance(in, item);
      balance.nQtd = in.Int32();
      balances.push_back(std::move(balance));
    });
  }
}

// These five fields together identify an insider's entry. Moves and balances are left out, because
// they are what gets merged when two entries match.
bool SameInsiderItem(const TInsiderInformationData& a, const TInsiderInformationData& b) {
  return a.dtDate == b.dtDate && a.igtGroup == b.igtGroup && a.strName == b.strName && a.strCpfCnpj == b.strCpfCnpj &&
         a.strQualif == b.strQualif;
}

// Reads the 17 bytes of a filter without the size before it. The caller has to consume that size
// first: the ranking through ReadSized, the alarm summary by skipping four bytes.
TInsiderFilterRequest ReadFilter(TByteReader& in) {
  TInsiderFilterRequest filter;
  filter.gtPlayer = in.Read<TInsiderInformationGroupType>();
  filter.dVolume = in.Double();
  filter.dQtdPct = in.Double();
  return filter;
}

TInsiderScreeningData ReadScreeningItem(TByteReader& in) {
  TInsiderScreeningData item;
  // These four bytes are passed over unread. The item is then read purely by its field order, and
  // nothing skips extra fields the way ReadSized does.
  in.Skip(4);
  item.strTicker = in.Text(Utf8Str16);
  item.nBolsa = in.Byte();
  item.dtDate = in.DateTime();
  item.gtGroup = in.Read<TInsiderInformationGroupType>();
  // The order of this list is the order of the texts on the wire.
  for (auto* text :
       {&item.strName, &item.strCPFCNPJ, &item.strQualif, &item.strValueMob, &item.strFeature, &item.strInter}) {
    *text = in.Text(Utf8Str16);
  }
  item.nAgent = in.Int32();
  item.strOperation = in.Text(Utf8Str16);
  item.opType = in.Read<TInsiderInformationOpType>();
  item.nQtd = in.Int64();
  item.dPrice = in.Double();
  item.dVolume = in.Double();
  item.dFreeFloat = in.Double();
  item.dCapital = in.Double();
  item.dMarketValue = in.Double();
  return item;
}

TInsiderServerAlarm ReadSummaryAlarm(TByteReader& in) {
  TInsiderServerAlarm alarm;
  in.Skip(4);
  // The action is not part of the summary. An alarm listed there already exists on the server, so
  // it is marked as an edit.
  alarm.iaAction = TInsiderActionAlarm::iaEdit;
  alarm.nAlarmID = in.Int64();
  alarm.opType = in.Read<TInsiderInformationOpType>();
  alarm.atType = in.Read<TInsiderAlarmType>();
  alarm.strDescription = in.Text(Utf8Str16);
  alarm.nColor = in.Int32();
  alarm.strSound = in.Text(Utf8Str16);
  alarm.strFilterName = in.Text(Utf8Str16);
  // A count of 0 or below leaves the alarm without filters, as the loop does not run.
  const std::int32_t filters = in.Int32();
  for (std::int32_t i = 0; i < filters; ++i) {
    in.Skip(4);
    alarm.lstData.push_back(ReadFilter(in));
  }
  return alarm;
}

// Without a window, answers are decoded as usual but not posted. The Process methods check this at
// the moment of posting, so a pending request still ends normally.
bool HasInsiderWindow() { return g_InsiderInformationManagerHandle != NoWindow; }

}  // namespace

void TLiraelProtocolDecoder::SendSubsUnsSubscribeInsiderInformation(TSubsInsiderInformation data) {
  // The text for the log is built first, because the data is moved into AddRequest and cannot be
  // used after it.
  const std::string text = SubsInsiderInformationToText(data);
  TLiraelDataRequest* request = AddRequest(artInsiderSubscribe, std::move(data));
  // A null result means that no new request was made, which is logged as already requested;
  // nothing is sent then.
  if (!request) {
    m_Parent.Log()("TLiraelProtocolDecoder.SendSubsUnsSubscribeInsiderInformation: Already Requested {}", text);
    return;
  }
  SendRequest(*request);
}

// Works like the subscription above: log text first, then the move, and no frame when AddRequest
// gives null.
void TLiraelProtocolDecoder::SendRequestInsiderInformation(TInsiderInformationRequest data) {
  const std::string text = InsiderInformationRequestToText(data);
  TLiraelDataRequest* request = AddRequest(artInsiderHistory, std::move(data));
  if (!request) {
    m_Parent.Log()("TLiraelProtocolDecoder.SendRequestInsiderInformation: Already Requested {}", text);
    return;
  }
  SendRequest(*request);
}

void TLiraelProtocolDecoder::SendRequestInsiderRanking(TInsiderRankingRequest data) {
  const std::string text = InsiderRankingRequestToText(data);
  TLiraelDataRequest* request = AddRequest(artInsiderRanking, std::move(data));
  if (!request) {
    m_Parent.Log()("TLiraelProtocolDecoder.SendRequestInsiderRanking: Already Requested {}", text);
    return;
  }
  SendRequest(*request);
}

// Screenings, alarms and summaries are sent without the null test of the three methods above.
void TLiraelProtocolDecoder::SendInsiderScreeningRequest(TInsiderServerScreening data) {
  SendRequest(*AddRequest(artInsiderScreening, std::move(data)));
}

void TLiraelProtocolDecoder::SendInsiderAlarmRequest(TInsiderServerAlarm data) {
  SendRequest(*AddRequest(artInsiderAlarm, std::move(data)));
}

void TLiraelProtocolDecoder::SendInsiderSummaryRequest(TInsiderServerSummary data) {
  SendRequest(*AddRequest(artInsiderSummary, std::move(data)));
}

void TLiraelProtocolDecoder::ProcessInsiderHistory(TByteReader& in, std::int32_t id) {
  // The version is checked before anything else is read, since the layout below holds for version
  // 1 only. Another version is reported and adds nothing to the gathered answers.
  if (const std::uint8_t version = in.Byte(); version != c_nHistoryVersion) {
    return TExceptionObject::SilentException(
        this, fmt::format("TLiraelProtocolDecoder.ProcessInsiderHistory: Version not allowed={}", version),
        TExceptionType::etInfo);
  }
  const bool final = in.Boolean();
  TAssetIdentifier asset;
  asset.strTicker = in.Text(Utf8Str16);
  asset.nBolsa = in.Byte();
  const auto type = in.Read<TInsiderInformationDataType>();
  const std::uint16_t count = in.Word();

  // An answer may come in several messages, so its pieces are collected by asset and request id.
  // With the id -1 the asset alone decides, as there is no request to tell the pieces apart.
  auto gathered = std::ranges::find_if(m_lstInsiderInformation, [&](const TInsiderInformationResponse& answer) {
    return answer.AssetID.strTicker == asset.strTicker && answer.AssetID.nBolsa == asset.nBolsa &&
           answer.AssetID.ftFeed == asset.ftFeed && (id == c_nUnrequested || answer.nInsiderID == id);
  });
  if (gathered == m_lstInsiderInformation.end()) {
    TInsiderInformationResponse& answer = m_lstInsiderInformation.emplace_back();
    // For now this is the request id, which later messages are matched against. It is replaced by
    // the caller's own id once the answer is complete.
    answer.nInsiderID = id;
    answer.AssetID = asset;
    answer.nBolsaID = asset.nBolsa;
    answer.idtType = type;
    gathered = std::prev(m_lstInsiderInformation.end());
  }
  auto& items = gathered->lstData;

  // An item that repeats the one just before, or one gathered already, adds its moves and balances to it.
  std::optional<std::size_t> previous;
  for (std::uint16_t i = 0; i < count; ++i) {
    // Each item is a sized record, so fields that are added behind the known ones do not disturb
    // the next item.
    ReadSized(in, [&] {
      TInsiderInformationData read;
      read.dtDate = in.DateTime();
      read.igtGroup = ToInsiderGroupType(in.Byte());
      read.strName = in.Text(Utf8Str16);
      read.strCpfCnpj = in.Text(Utf8Str16);
      read.strQualif = in.Text(Utf8Str16);
      // Items are remembered by index and not by pointer, because push_back may move the whole
      // vector.
      std::optional<std::size_t> index;
      // Records of one insider tend to be compared with their neighbour first; a match here spares
      // the search through all the items gathered so far.
      if (previous && SameInsiderItem(items[*previous], read)) index = previous;
      if (!index) {
        const auto same = std::ranges::find_if(items, [&](const auto& item) { return SameInsiderItem(item, read); });
        if (same != items.end()) index = static_cast<std::size_t>(same - items.begin());
      }
      if (!index) {
        items.push_back(std::move(read));
        index = items.size() - 1;
      }
      previous = index;
      // The reference is taken only after a possible push_back, which would have made an earlier
      // one invalid.
      TInsiderInformationData& item = items[*index];
      // The type from the message header decides what follows the five identifying fields: moves,
      // or the initial and then the final balances. For another type nothing more is read, and
      // ReadSized skips the remainder of the item.
      if (type == TInsiderInformationDataType::idtMove) {
        const std::uint16_t moves = in.Word();
        // Moves are added to those already there: an insider who appears with 2 moves and again
        // with 3 ends up with 5.
        for (std::uint16_t m = 0; m < moves; ++m) ReadSized(in, [&] { item.lstMove.push_back(ReadMove(in, item)); });
      } else if (type == TInsiderInformationDataType::idtBalance) {
        ReadBalances(in, item, item.lstBalanceInitial);
        ReadBalances(in, item, item.lstBalanceFinal);
      }
    });
  }
  if (!final) return;

  // The answer is moved out before its entry is erased. After the erase, both the iterator and the
  // items reference are invalid.
  TInsiderInformationResponse answer = std::move(*gathered);
  m_lstInsiderInformation.erase(gathered);
  // An id that belongs to a request of another kind counts as not found, so that request's record
  // is never read as insider data.
  const TLiraelDataRequest* request =
      IsOfAnotherKind(id, {artInsiderHistory, artInsiderSubscribe}) ? nullptr : FindRequest(id);
  // An answer is delivered when its request is known or when it came unrequested. The second case
  // leaves the insider id at 0.
  if (request || id == c_nUnrequested) {
    answer.nInsiderID = 0;
    if (request && request->artType == artInsiderHistory) {
      answer.nInsiderID = std::get<TInsiderInformationRequest>(request->pData).nInsiderID;
    } else if (request && request->artType == artInsiderSubscribe) {
      const auto& subscription = std::get<TSubsInsiderInformation>(request->pData);
      answer.nInsiderID = subscription.nInsiderID;
      // Only a subscription has this flag; an answer to a history request keeps the default.
      answer.bChangeDate = subscription.bChangeDate;
    }
    if (HasInsiderWindow()) {
      SafePostMessage(g_InsiderInformationManagerHandle, WM_REQUEST_INSIDER_INFORMATION, std::move(answer));
    }
  } else {
    TExceptionObject::SilentException(
        this, fmt::format("TLiraelProtocolDecoder.ProcessInsiderHistory: RequestID={}", id), TExceptionType::etInfo);
  }
  // Either kind may own this id, so both are named; a request of another kind must not be ended by
  // this answer.
  RequestDoneOf(id, {artInsiderHistory, artInsiderSubscribe});
}

void TLiraelProtocolDecoder::ProcessInsiderRanking(TByteReader& in, std::int32_t id) {
  in.Skip(1);  // any version is read alike
  const bool final = in.Boolean();
  const std::uint16_t count = in.Word();
  // The pieces of a ranking are collected by request id alone, since one ranking covers many
  // tickers.
  auto gathered = std::ranges::find(m_lstInsiderRanking, id, &TInsiderRankingResponse::nInsiderID);
  if (gathered == m_lstInsiderRanking.end()) {
    m_lstInsiderRanking.emplace_back().nInsiderID = id;
    gathered = std::prev(m_lstInsiderRanking.end());
  }
  auto& rankings = gathered->lstData;
  for (std::uint16_t i = 0; i < count; ++i) {
    ReadSized(in, [&] {
      const std::string ticker = in.Text(Utf8Str16);
      // A ticker that appears again, in this message or a later one, extends its existing entry
      // instead of making a second one.
      auto data = std::ranges::find(rankings, ticker, &TInsiderRankingData::strTicker);
      if (data == rankings.end()) {
        rankings.emplace_back().strTicker = ticker;
        data = std::prev(rankings.end());
      }
      const std::uint16_t entries = in.Word();
      // Two sized levels are nested here: each ticker record holds entries that have a size of
      // their own, so both can grow on the server side independently.
      for (std::uint16_t e = 0; e < entries; ++e) ReadSized(in, [&] { data->lstData.push_back(ReadFilter(in)); });
    });
  }
  if (!final) return;

  TInsiderRankingResponse answer = std::move(*gathered);
  m_lstInsiderRanking.erase(gathered);
  const TLiraelDataRequest* request = FindRequest(id);
  if (request && request->artType == artInsiderRanking) {
    const auto& asked = std::get<TInsiderRankingRequest>(request->pData);
    // Up to here nInsiderID held the request id. The window knows the ranking by the caller's id,
    // so that one replaces it, together with the period, exchange and country that were asked for.
    answer.nInsiderID = static_cast<std::int32_t>(asked.nInsiderID);
    answer.dtBegin = asked.dtBegin;
    answer.dtEnd = asked.dtEnd;
    answer.nBolsaID = asked.nBolsa;
    answer.nCountryID = asked.nCountryID;
    if (HasInsiderWindow()) {
      SafePostMessage(g_InsiderInformationManagerHandle, WM_REQUEST_INSIDER_RANKING, std::move(answer));
    }
  } else {
    TExceptionObject::SilentException(
        this, fmt::format("TLiraelProtocolDecoder.ProcessInsiderRanking: RequestID={}", id), TExceptionType::etInfo);
  }
  RequestDoneOf(id, {artInsiderRanking});
}

void TLiraelProtocolDecoder::ProcessInsiderScreening(TByteReader& in, std::int32_t id) {
  // Passes over 1 + 8 = 9 bytes, the version and the repeated request id; the id is already known
  // from the parameter.
  in.Skip(1 + c_nEchoedRequestID);
  const bool final = in.Boolean();
  const TLiraelDataRequest* request = FindRequest(id);
  // The request is checked before any item is read, because the gathered screening starts as a
  // copy of what was asked.
  if (!request || request->artType != artInsiderScreening) {
    AppendLogError("TLiraelProtocolDecoder.ProcessInsiderScreening: Request not found:{}", id);
    return;
  }
  auto gathered = m_dctInsiderScreening.find(id);
  if (gathered == m_dctInsiderScreening.end()) {
    TInsiderServerScreening screening = CopyInsiderServerScreening(std::get<TInsiderServerScreening>(request->pData));
    // The list is optional and must exist before items are added through it, since using an empty
    // optional that way is undefined. This also lets a screening without results arrive as an
    // empty list.
    screening.lstData.emplace();
    gathered = m_dctInsiderScreening.emplace(id, std::move(screening)).first;
  }
  TInsiderServerScreening& screening = gathered->second;
  // Each message overwrites the total, so the value of the last one stays. It is separate from the
  // count below, which covers the items of this message only.
  screening.nTotalCount = in.Int32();
  const std::int32_t count = in.Int32();
  for (std::int32_t i = 0; i < count; ++i) screening.lstData->push_back(ReadScreeningItem(in));
  if (!final) return;
  m_Parent.Log()("TLiraelProtocolDecoder.ProcessInsiderScreening: {}", InsiderServerScreeningToText(screening));
  if (HasInsiderWindow()) {
    // The text was logged just above because the screening is moved away here. The entry can be
    // erased only afterwards, as screening refers into it.
    SafePostMessage(g_InsiderInformationManagerHandle, WM_REQUEST_INSIDER_SCREENING, std::move(screening));
  }
  m_dctInsiderScreening.erase(gathered);
  RequestDone(id);
}

// The answer is a single message with no final flag, so the request ends right here.
void TLiraelProtocolDecoder::ProcessInsiderAlarm(TByteReader& in, std::int32_t id) {
  in.Skip(1 + c_nEchoedRequestID);
  const TLiraelDataRequest* request = FindRequest(id);
  if (!request || request->artType != artInsiderAlarm) {
    AppendLogError("TLiraelProtocolDecoder.ProcessInsiderAlarm: Request Error | Request is Nil={} nRequestID={}",
                   BoolToStr(!request), id);
    return;
  }
  TInsiderAlarmResponse answer;
  answer.nAlarmID = in.Int64();
  answer.rtResult = in.Read<TInsiderResultType>();
  answer.strResult = in.Text(Utf8Str16);
  answer.saRequest = std::get<TInsiderServerAlarm>(request->pData);
  // For a new alarm the server's answer brings its id, which replaces the one that was sent, so
  // the window receives an alarm it can refer to later. For other actions the id from the request
  // stays.
  if (answer.saRequest.iaAction == TInsiderActionAlarm::iaCreate) answer.saRequest.nAlarmID = answer.nAlarmID;
  if (HasInsiderWindow()) {
    m_Parent.Log()("TLiraelProtocolDecoder.ProcessInsiderAlarm: strResult={} nRequestID={} | AlarmInfo: {}",
                   answer.strResult, id, InsiderServerAlarmToText(answer.saRequest));
    // Moving the answer must come after the log line, which still reads its text and its alarm.
    SafePostMessage(g_InsiderInformationManagerHandle, WM_REQUEST_INSIDER_ALARM, std::move(answer));
  } else {
    AppendLogError(
        "TLiraelProtocolDecoder.ProcessInsiderAlarm: Request Error | g_InsiderInformationManagerHandle = 0 "
        "nRequestID={}",
        id);
  }
  RequestDone(id);
}

// Like the alarm answer, the summary is one message: the header fields, then all the alarms that
// are listed.
void TLiraelProtocolDecoder::ProcessInsiderAlarmSummary(TByteReader& in, std::int32_t id) {
  in.Skip(1 + c_nEchoedRequestID);
  const TLiraelDataRequest* request = FindRequest(id);
  if (!request || request->artType != artInsiderSummary) {
    AppendLogError("TLiraelProtocolDecoder.ProcessInsiderAlarmSummary: pRequest Is Nil | nRequestID:{}", id);
    return;
  }
  TInsiderServerSummary summary;
  summary.nChecksum = in.Int32();
  summary.bFull = in.Boolean();
  summary.dtLastUpdate = in.DateTime();
  const std::int32_t count = in.Int32();
  for (std::int32_t i = 0; i < count; ++i) summary.lstData.push_back(ReadSummaryAlarm(in));
  m_Parent.Log()("TLiraelProtocolDecoder.ProcessInsiderAlarmSummary: AlarmCount:{} LastUpdate: {} bFull: {}", count,
                 DateTimeToLogStr(summary.dtLastUpdate), BoolToStr(summary.bFull));
  // Nothing new: no alarm, not the whole list, and the date that was asked about.
  const bool changed = !summary.lstData.empty() || summary.bFull ||
                       summary.dtLastUpdate != std::get<TInsiderServerSummary>(request->pData).dtLastUpdate;
  // An answer that brings nothing new is not posted, which spares the window a needless update.
  // The request ends in either case.
  if (HasInsiderWindow() && changed) {
    SafePostMessage(g_InsiderInformationManagerHandle, WM_REQUEST_INSIDER_SUMMARY, std::move(summary));
  }
  RequestDone(id);
}

// A trigger comes from the server on its own and has no request id, so no pending request is
// looked up or ended.
void TLiraelProtocolDecoder::ProcessInsiderAlarmTrigger(TByteReader& in) {
  try {
    in.Skip(1);
    TInsiderAlarmTrigger trigger;
    trigger.nAlarmID = in.Int64();
    trigger.strMessage = in.Text(Utf8Str16);
    // The date is optional at the end of the message. It is read only when enough bytes are left
    // for one; otherwise the trigger keeps its default date.
    if (in.Remaining() >= sizeof(TDateTime)) trigger.dtDate = in.DateTime();
    if (!HasInsiderWindow()) {
      AppendLogError("TLiraelProtocolDecoder.ProcessInsiderAlarmTrigger: Handle Is 0");
      return;
    }
    m_Parent.Log()("TLiraelProtocolDecoder.ProcessInsiderAlarmTrigger: nAlarmID={} strMessage={}", trigger.nAlarmID,
                   trigger.strMessage);
    SafePostMessage(g_InsiderInformationManagerHandle, WM_TRIGGER_INSIDER_ALARM, std::move(trigger));
  } catch (const EReadError&) {
    // A message that breaks off is logged and dropped here, so no half-read trigger is posted and
    // the read error does not reach the caller.
    AppendLogError("TLiraelProtocolDecoder.ProcessInsiderAlarmTrigger: Decode Error");
  }
}

}  // namespace velmar

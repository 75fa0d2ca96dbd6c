// The store's lists, plans, searches, contracts and galleries: answers that may come in several packets of one
// request id.

#include <fmt/format.h>

#include "core/byte_reader.h"
#include "info/strategy_store_internal.h"
#include "info/strategy_store_protocol_decoder.h"
#include "logging/log.h"
#include "model/market/packed_items.h"
#include "platform/text.h"

namespace velmar {

using namespace store;

namespace {

// The braced list fixes the order in which six consecutive booleans are taken from the packet:
// bExec first, bText last. Reordering it would put each value into another flag without any error.
TStrategyCategory ReadCategory(TByteReader& in) {
  TStrategyCategory c;
  for (bool* flag : {&c.bExec, &c.bIndicator, &c.bAlarm, &c.bScreening, &c.bColor, &c.bText}) *flag = in.Boolean();
  return c;
}

// A reader over one entry, whose first two bytes count the whole entry; `in` moves to its end.
TByteReader TakeEntry(TByteReader& in) {
  // The length is peeked through a temporary reader, so `in` still stands at the entry's start
  // when the check fails and the message reports that position. The count includes its own two
  // bytes: a length of 7 gives a body of 5 bytes and moves `in` by 7. Lengths 0 and 1 are refused,
  // since they could not even hold the count.
  const std::size_t start = in.Position();
  const std::uint16_t length = TByteReader(in.Rest()).Word();
  if (length < sizeof length || !in.Has(length)) {
    throw EReadError(fmt::format("An entry at {} claims {} bytes of {}", start, length, in.Remaining()));
  }
  TByteReader entry(in.Rest().first(length));
  in.Skip(length);
  entry.Skip(sizeof length);
  return entry;
}

// The optional fields stand only where the entry is long enough for them.
TStrategyInfo ReadStrategyInfo(TByteReader& entry) {
  // The fields have no tags, so the order of these reads is the layout itself. Bytes left over at
  // the end do no harm, because TakeEntry has already moved the outer reader past the whole entry.
  TStrategyInfo s;
  s.nStrategyID = entry.Int64();
  s.nPlanID = entry.Int64();
  s.nAuthorID = entry.Int64();
  s.strStrategyName = BufferReadString2UTF8(entry);
  s.strPlanName = BufferReadString2UTF8(entry);
  s.strDescriptionShort = BufferReadString2UTF8(entry);
  s.scCategory = ReadCategory(entry);
  s.ptPlanType = entry.Read<TPlanType>();
  s.ctCodeType = entry.Read<TCodeType>();
  s.dPriceMonthly = entry.Double();
  s.dPriceSemiAnnual = entry.Double();
  s.dPriceAnnual = entry.Double();
  s.nStars = entry.Byte();
  s.nSubscriberCount = entry.UInt32();
  s.nReviews = entry.Int32();
  // Not read from the entry: each strategy decoded here counts as available.
  s.stState = TStateType::stAvailable;
  // The tail is positional: a cover URL can only follow a chat id, and an optimization type only a
  // cover URL. An entry that ends right after nReviews gets nChatID -1, an empty strCoverURL and
  // otNotOptimized.
  s.nChatID = entry.AtEnd() ? -1 : entry.Int64();
  if (!entry.AtEnd()) s.strCoverURL = BufferReadString2UTF8(entry);
  s.otOptimized = entry.AtEnd() ? TOptimizationType::otNotOptimized : entry.Read<TOptimizationType>();
  return s;
}

}  // namespace

// Collects the packets of one request id and posts the list when the packet marked last arrives. A
// version other than 0 ends the call before the map is touched.
void TStrategyStoreProtocolDecoder::ProcessStrategyList(TByteReader& in) {
  if (const std::uint8_t version = in.Byte(); version != 0) {
    return AppendLogError("TStrategyStoreProtocolDecoder.ProcessStrategyList : Invalid Protocol version : {}", version);
  }
  const std::int64_t nRequestID = in.Int64();
  const bool bLast = in.Boolean();
  std::uint16_t count = in.Word();
  const std::uint8_t nListFlag = in.Byte();
  // The first packet of an id creates its list and later ones find it again, so packets of
  // different requests may interleave. The reference is used until the erase at the end.
  auto& list = m_dctStrategyList[nRequestID];
  // The entries' contents are the server's; they are passed over.
  for (; count != 0 && !in.AtEnd(); --count) {
    AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessStrategyList: Remaining={}", count);
    TakeEntry(in);
  }
  if (!bLast) return;
  // The id -1 marks an answer that no request asked for, so there is nothing to complete.
  if (nRequestID == -1) {
    AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessStrategyList: Automatic response | Count: {}", list.size());
  } else {
    RequestDone(nRequestID);
  }
  // Posting moves the list out, and the erase then drops the emptied entry. This matters most for
  // -1, an id that comes back with every automatic answer and has to start from a fresh list. Only
  // the last packet's nListFlag is passed on.
  PostListToMainWindow(WM_STRATEGY_STORE_NOTIFY_PURCHASED_PLANS, std::move(list), nListFlag);
  m_dctStrategyList.erase(nRequestID);
}

// Gathers packets by request id as ProcessStrategyList does, but the last one can also set off a
// resend.
void TStrategyStoreProtocolDecoder::ProcessPlanList(TByteReader& in) {
  if (const std::uint8_t version = in.Byte(); version != 0) {
    return AppendLogError("TStrategyStoreProtocolDecoder.ProcessPlanList : Invalid Protocol version : {}", version);
  }
  const std::int64_t nRequestID = in.Int64();
  const bool bLast = in.Boolean();
  const std::uint8_t nResend = in.Byte();
  std::uint16_t count = in.Word();
  auto& list = m_dctPlanList[nRequestID];
  for (; count != 0 && !in.AtEnd(); --count) TakeEntry(in);
  if (!bLast) return;
  if (nRequestID == -1) {
    AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessPlanList: Automatic response | Count: {}", list.size());
  } else {
    RequestDone(nRequestID);
  }
  PostListToMainWindow(WM_STRATEGY_STORE_NOTIFY_CREATED_PLANS, std::move(list), nResend);
  m_dctPlanList.erase(nRequestID);
  // Runs last, after the answered request is done and its list has left the map. The nResend of
  // earlier packets has no effect.
  if (nResend != 0) ResendPendingRequests();
}

// Unlike the two lists above, this one has no automatic form: the last packet completes its
// request whatever the id.
void TStrategyStoreProtocolDecoder::ProcessSearchStrategyResult(TByteReader& in) {
  if (const std::uint8_t version = in.Byte(); version != 0) {
    return AppendLogError("TStrategyStoreProtocolDecoder.ProcessSearchStrategyResult : Invalid Protocol version : {}",
                          version);
  }
  const std::int64_t nRequestID = in.Int64();
  const bool bLast = in.Boolean();
  std::uint16_t count = in.Word();
  auto& list = m_dctSearchStrategy[nRequestID];
  for (; count != 0 && !in.AtEnd(); --count) {
    TByteReader entry = TakeEntry(in);
    // The reference is good only until the next emplace_back, which may move the elements, so it
    // serves the log line alone.
    const auto& strategy = list.emplace_back(ReadStrategyInfo(entry));
    AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessSearchStrategyResult: {}", strategy.ToString());
  }
  if (!bLast) return;
  RequestDone(nRequestID);
  // An empty result is logged as an error but still posted, so the receiver learns that the search
  // has ended.
  if (list.empty()) {
    AppendLogError(
        "TStrategyStoreProtocolDecoder.ProcessSearchStrategyResult : {} strategies received from "
        "RequestID={}",
        list.size(), nRequestID);
  }
  PostToMainWindow(WM_STRATEGY_STORE_NOTIFY_SEARCHED_PLANS, std::move(list));
  m_dctSearchStrategy.erase(nRequestID);
}

void TStrategyStoreProtocolDecoder::ProcessEditOrCreatePlanResult(TByteReader& in) {
  if (const std::uint8_t version = in.Byte(); version != 0) {
    return AppendLogError("TStrategyStoreProtocolDecoder.ProcessEditOrCreatePlanResult : Invalid Protocol version : {}",
                          version);
  }
  TEditCreateResultRec result;
  result.nRequestID = in.Int64();
  result.bSuccess = in.Boolean();
  result.nStrategyID = in.Int64();
  result.strMessage = BufferReadString2UTF8(in);
  result.etError = in.Read<TErrorType>();
  auto* request = Find(result.nRequestID);
  bool bCreated = false;
  // The type is checked before Data, because std::get throws when the variant holds another type.
  if (request && request->ssrType == TStrategyStoreRequest::ssrEditOrCreatePlan) {
    auto& plan = request->Data<TPlanDescription>();
    // A plan sent with id -1 is new. If the answer brings 42, the pending plan takes 42 and
    // bCreated is true; a plan that already had an id is an edit and keeps it.
    bCreated = plan.siStrategy.nStrategyID == -1 && result.nStrategyID != -1;
    if (bCreated) plan.siStrategy.nStrategyID = result.nStrategyID;
  }
  if (result.bSuccess) {
    // The contract of a new strategy is fetched at once.
    if (bCreated) RequestStrategyContract(result.nStrategyID);
    AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessEditOrCreatePlanResult: Success | ID={}",
                      result.nStrategyID);
  } else {
    request = Find(result.nRequestID);
    AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessEditOrCreatePlanResult: Failed | {} ErrorType={} | {}",
                      result.strMessage, ErrorTypeToStr(result.etError),
                      request ? request->ToString() : std::to_string(result.nRequestID));
  }
  // Copied first, since the next line moves the record away.
  const std::int64_t nRequestID = result.nRequestID;
  PostToMainWindow(WM_STRATEGY_STORE_NOTIFY_EDIT_OR_CREATE_PLAN, std::move(result));
  RequestDone(nRequestID);
}

// Joins a contract from its pieces inside the pending request itself, in order of arrival. Without
// a pending contract request under this id the piece is dropped.
void TStrategyStoreProtocolDecoder::ProcessContractResult(TByteReader& in) {
  if (const std::uint8_t version = in.Byte(); version != 0) {
    return AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessContractResult : Invalid protocol version : {}",
                             version);
  }
  const std::int64_t nRequestID = in.Int64();
  const std::int64_t nStrategyID = in.Int64();
  std::string piece = BufferReadString2UTF8(in);
  const bool bLast = in.Boolean();
  auto* request = Find(nRequestID);
  if (!request || request->ssrType != TStrategyStoreRequest::ssrRequestContract) {
    return AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessContractResult: ERROR Contract Not Found ReqID={}",
                             nRequestID);
  }
  auto& contract = request->Data<TContractResultRec>();
  contract.nStrategyID = nStrategyID;
  contract.strContract += piece;
  AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessContractResult: StrategyID={} | RequestID={} LastPacket={}",
                    nStrategyID, nRequestID, BoolToStr(bLast));
  if (!bLast) return;
  // The reference points into the pending request, so the text is moved out before RequestDone is
  // called.
  PostToMainWindow(WM_STRATEGY_STORE_NOTIFY_CONTRACT, std::move(contract));
  RequestDone(nRequestID);
}

// Here the last-packet flag comes before the request id, the reverse of the other answers.
void TStrategyStoreProtocolDecoder::ProcessGalleryMedia(TByteReader& in) {
  if (const std::uint8_t version = in.Byte(); version != 0) {
    return AppendLogError("TStrategyStoreProtocolDecoder.ProcessGalleryMedia : Invalid Protocol version : {}", version);
  }
  const bool bLast = in.Boolean();
  const std::int64_t nRequestID = in.Int64();
  auto* request = Find(nRequestID);
  // A request of another kind is treated like none, which keeps Data from throwing below.
  if (request && request->ssrType != TStrategyStoreRequest::ssrRequestGalleryMedia) request = nullptr;
  if (request) {
    auto& gallery = request->Data<TGalleryMediaReq>();
    const std::int64_t nStrategyID = in.Int64();
    for (std::uint16_t count = in.Word(); count != 0; --count) {
      TByteReader item = TakeEntry(in);
      TStrategyGalleryMedia media;
      media.strFileName = BufferReadString2UTF8(item);
      media.strUrl = BufferReadString2UTF8(item);
      AppendLogStgStore("TStrategyStoreProtocolDecoder.ProcessGalleryMedia: ReceiveMedia | Strategy ID={} | {}",
                        nStrategyID, media.ToString());
      gallery.lstMedia.push_back(std::move(media));
    }
  }
  if (!bLast) return;
  // Stays empty when no gallery request matches, so a last packet posts a message in either case
  // and the receiver has to test for a value.
  std::optional<TGalleryMediaReq> result;
  if (request) result = std::move(request->Data<TGalleryMediaReq>());
  PostToMainWindow(WM_STRATEGY_STORE_NOTIFY_GALLERY_MEDIA, std::move(result), std::int32_t{1});
  RequestDone(nRequestID);
}

}  // namespace velmar

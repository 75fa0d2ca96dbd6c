/*
 * Keeps the requests made to the strategy store and routes the server's answers. Each Request
 * method hands a payload to AddRequest, which files it under a new id; SendRequest then writes its
 * frame, holds it back, or passes an upload to UploadMedia. Answers enter at ProcessMessage, which
 * picks a handler by type, and the id in the answer leads back to the request until RequestDone
 * removes it. A map owns the pending requests and a set of plain pointers to them finds
 * duplicates, so both must change together. ResendPendingRequests sends again what is still
 * pending, except strategy lists and galleries.
 */
#include "info/strategy_store_protocol_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/byte_reader.h"
#include "core/file_utils.h"
#include "core/globals.h"
#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "core/text_utils.h"
#include "core/user_folder.h"
#include "hub/info/info_frames.h"
#include "info/strategy_store_internal.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/notifications.h"
#include "model/market/packed_items.h"
#include "net/custom_client_processor.h"
#include "net/socket_thread.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace velmar {

namespace store {

// At position 3060 the count takes two bytes and 10 remain, so a text of 20 bytes is cut to at
// most 10. No room is kept for fields written later: a long text can use up the rest of the
// buffer.
void WriteCutText(TByteWriter& out, std::string_view text) {
  const std::size_t used = out.Position() + sizeof(std::uint16_t);
  // Both numbers are unsigned, so 3072 - 3073 would wrap to a huge room. Past the end the room is
  // 0 instead.
  const std::size_t room = used < c_nFrameBuffer ? c_nFrameBuffer - used : 0;
  const std::size_t count = Utf8FitBytes(text, std::min<std::size_t>(room, UINT16_MAX));
  out.Word(static_cast<std::uint16_t>(count));
  out.Bytes(AsBytes(text.substr(0, count)));
}

// A whole of zero or less counts as finished, which also avoids the division. 12040 of 13000 is
// 92.6 and gives 93; a part larger than the whole gives 100.
std::int32_t Percent(std::int64_t part, std::int64_t whole) {
  if (whole <= 0) return 100;
  return static_cast<std::int32_t>(std::min<std::int64_t>(Round(static_cast<double>(part) * 100.0 / whole), 100));
}

}  // namespace store

using namespace store;

namespace {

// Byte 4 of an answer.
enum TStoreAnswer : std::uint8_t {
  saMessageResult = 1,
  saStrategyList = 2,
  saEditOrCreatePlan = 3,
  saMediaFile = 4,
  saPlanList = 5,
  saSearchStrategy = 6,
  saContract = 7,
  saGalleryMedia = 8,
  saFileAck = 14,
};

// Half a second in nanoseconds; ProcessMessage logs a message that takes longer.
constexpr std::int64_t c_nSlowMessage = 500 * NanosPerMilli;
constexpr TColor c_clEditFailed = 255;

// What a request's send step writes, by type: its sub-type and version, its log prefix, whether a held-back request
// is an error, and its body.
struct TSendStep {
  std::uint8_t nSubType;
  std::uint8_t nVersion;
  std::string_view strOperation;
  // Chooses the log for a held-back request: the error log when true, the store's own log when
  // false. The request stays pending either way.
  bool bDelayIsError;
  // Goes into the log line as it stands, so it carries its own separator.
  std::string_view strDelayed;
  // Writes only what follows the request id. It may throw EWriteError, which SendFrame turns into
  // a "TooLarge" entry and the end of the request.
  void (*writeBody)(TByteWriter&, const TPendingRequest&);
};

// For a request that is complete with its id. It also fills the upload row, where it is not called
// because SendRequest branches to UploadMedia first.
void WriteNothing(TByteWriter&, const TPendingRequest&) {}

void WriteStrategyID(TByteWriter& out, std::int64_t id) { out.Int64(id); }

// The second number is the offset to go on from: 0 for a new download, and the count of bytes
// received so far when ProcessMediaFile asks for more.
void WriteMediaFile(TByteWriter& out, const TPendingRequest& request) {
  const auto& data = request.Data<TMediaFileReq>();
  out.Int64(data.nStrategyID);
  out.Int64(data.nReceived);
}

// Plans and searches share this order of flags. It is part of the frame layout, so a new flag or a
// swap changes both requests.
void WriteCategory(TByteWriter& out, const TStrategyCategory& c) {
  for (const bool flag : {c.bExec, c.bIndicator, c.bAlarm, c.bScreening, c.bColor, c.bText}) out.Boolean(flag);
}

// Refuses a list that is too long instead of cutting it: 65536 values would wrap to a count of 0
// while the values still followed. The exception type is the one SendFrame catches, so such a
// request ends as too large.
void WriteIntArray(TByteWriter& out, const std::vector<std::int32_t>& values) {
  if (values.size() > UINT16_MAX) throw EWriteError(fmt::format("{} values do not fit a 16-bit count", values.size()));
  out.Word(static_cast<std::uint16_t>(values.size()));
  for (const std::int32_t value : values) out.Int32(value);
}

// The order of the writes is the frame layout. Texts are cut to fit but numbers and lists are not,
// so a plan whose texts fill the buffer fails as a whole in SendFrame.
void WritePlan(TByteWriter& out, const TPendingRequest& request) {
  const auto& plan = request.Data<TPlanDescription>();
  const auto& s = plan.siStrategy;
  out.Int64(s.nStrategyID);
  for (const auto* text : {&s.strStrategyName, &s.strPlanName, &s.strDescriptionShort, &s.strDescriptionLong}) {
    WriteCutText(out, *text);
  }
  out.Int64(s.nChatID);
  WriteCategory(out, s.scCategory);
  out.Write(s.ptPlanType);
  out.Write(s.ctCodeType);
  out.Write(s.stState);
  out.Double(s.dPriceMonthly);
  out.Double(s.dPriceSemiAnnual);
  out.Double(s.dPriceAnnual);
  WriteCutText(out, s.strVideoURL);
  WriteIntArray(out, plan.arModules);
  WriteIntArray(out, plan.arBlockedProduct);
  out.Write(s.otOptimized);
}

void WritePlanAction(TByteWriter& out, const TPendingRequest& request) {
  const auto& action = request.Data<TPlanActionRequest>();
  out.Int64(action.nStrategyID);
  out.Write(action.paAction);
}

void WriteDeleteMedia(TByteWriter& out, const TPendingRequest& request) {
  const auto& deletion = request.Data<TDeleteMediaReq>();
  out.Int64(deletion.nStrategyID);
  WriteCutText(out, deletion.strFileName);
}

// The optimisation goes before the code type, the reverse of the record's order.
void WriteSearch(TByteWriter& out, const TPendingRequest& request) {
  const auto& q = request.Data<TStrategySearchQuery>();
  WriteCutText(out, q.strKey);
  WriteCategory(out, q.scCategory);
  out.Int32(q.nStartPos);
  out.Int32(q.nItemCount);
  out.Write(q.stSortType);
  out.Boolean(q.bAscending);
  out.Write(q.ppPaidType);
  out.Write(q.utUserType);
  out.Write(q.otOptimType);
  out.Write(q.ctCodeType);
}

void WriteNameCheck(TByteWriter& out, const TPendingRequest& request) {
  const auto& check = request.Data<TNameCheckRequest>();
  out.Write(check.ntType);
  WriteCutText(out, check.strName);
}

void WriteSignContract(TByteWriter& out, const TPendingRequest& request) {
  const auto& sign = request.Data<TSignContractReq>();
  out.Int64(sign.nStrategyID);
  out.Boolean(sign.bSigned);
}

// The payload is the record for the contract's text as well, but only the strategy's id is sent.
void WriteContract(TByteWriter& out, const TPendingRequest& request) {
  WriteStrategyID(out, request.Data<TContractResultRec>().nStrategyID);
}

void WriteGallery(TByteWriter& out, const TPendingRequest& request) {
  WriteStrategyID(out, request.Data<TGalleryMediaReq>().nStrategyID);
}

// By TStrategyStoreRequest; uploads send batches of their own.
constexpr std::array<TSendStep, 11> c_arSendSteps{{
    {srStrategyList, 0, "RequestStrategyList", false, "RequestStrategyList: Delayed | ", WriteNothing},
    {srMediaFile, 1, "RequestMediaFile", false, "RequestMediaFile: Delayed | ", WriteMediaFile},
    {srEditOrCreatePlan, 1, "RequestCreatePlan", true, "RequestCreatePlan: Delayed | ", WritePlan},
    {srPlanAction, 0, "RequestPlanAction", true, "RequestPlanAction: Delayed | ", WritePlanAction},
    {srUploadMedia, 0, "RequestUploadMedia", false, "RequestUploadMedia: Delayed | ", WriteNothing},
    {srDeleteMedia, 0, "RequestDeleteMedia", true, "RequestDeleteMedia: Delayed | ", WriteDeleteMedia},
    {srSearchStrategy, 2, "RequestSearchStrategy", true, "RequestSearchStrategy: Delayed ", WriteSearch},
    {srNameCheck, 1, "RequestNameCheck", true, "RequestNameCheck: Delayed | ", WriteNameCheck},
    {srSignContract, 0, "RequestSignContract", true, "RequestSignContract: Delayed | ", WriteSignContract},
    {srContract, 0, "RequestStrategyContract", true, "RequestStrategyContract: Delayed | ", WriteContract},
    {srGalleryMedia, 0, "RequestGalleryMedia", true, "RequestGalleryMedia: Delayed | ", WriteGallery},
}};

// The enum value is the row number, so the table's rows must keep the order of
// TStrategyStoreRequest. That order differs from the sub-types: plan actions, sub-type 5, come
// before uploads, sub-type 4. A type beyond the table makes at() throw.
const TSendStep& StepOf(TStrategyStoreRequest type) { return c_arSendSteps.at(Ord(type)); }

}  // namespace

// Creates the temp folder if needed and then empties it, so files left there by an earlier run do
// not stay. The folder has to exist before its files are listed.
TStrategyStoreProtocolDecoder::TStrategyStoreProtocolDecoder(TCustomClientProcessor& parent, TInfoClient& client)
    : m_Parent(parent), m_Client(client), m_strAlgoTempPath(GetUserDirPath() + "database/strategy/temp/") {
  ForceDirectories(m_strAlgoTempPath);
  DeleteFilesInFolder(m_strAlgoTempPath);
  ResetStoreState();
}

TStrategyStoreProtocolDecoder::~TStrategyStoreProtocolDecoder() { ResetStoreState(); }

void TStrategyStoreProtocolDecoder::Connected() { RequestStrategyList(); }

const TPendingRequest* TStrategyStoreProtocolDecoder::FindRequest(std::int64_t nRequestID) const {
  const auto found = m_dctPendingRequests.find(nRequestID);
  return found == m_dctPendingRequests.end() ? nullptr : found->second.get();
}

// The cast is sound because the map owns non-const requests and this method is itself non-const;
// it only saves a second copy of the lookup.
TPendingRequest* TStrategyStoreProtocolDecoder::Find(std::int64_t nRequestID) {
  return const_cast<TPendingRequest*>(FindRequest(nRequestID));
}

// A processor without a socket thread counts as not connected.
bool TStrategyStoreProtocolDecoder::IsConnected() const {
  const auto* socket = m_Parent.SocketThread();
  return socket && socket->IsConnected();
}

// Files the request and tries to send it at once. A duplicate is destroyed on return and nothing
// is sent for it; the caller is not told.
void TStrategyStoreProtocolDecoder::AddRequest(TStrategyStoreRequest type, TPendingRequest::TData data) {
  auto request = std::make_unique<TPendingRequest>(
      TPendingRequest{.ssrType = type, .nRequestID = GetNextUniqueID(), .pData = std::move(data)});
  if (!m_hsPendingRequests.insert(request.get()).second) return;  // the same request waits already
  // The move hands over ownership but leaves the object where it is, so the pointer just put in
  // the set stays valid.
  auto& kept = *m_dctPendingRequests.emplace(request->nRequestID, std::move(request)).first->second;
  SendRequest(kept);
}

// Leaves the request itself out, so a running download can ask for its next chunk although it is
// already marked sent.
bool TStrategyStoreProtocolDecoder::OtherSent(const TPendingRequest& request) const {
  return std::ranges::any_of(m_dctPendingRequests, [&](const auto& entry) {
    const auto& other = *entry.second;
    return &other != &request && other.ssrType == request.ssrType && other.bSent;
  });
}

// Takes the first match in the map's own order, or null when none of that type is waiting.
TPendingRequest* TStrategyStoreProtocolDecoder::FirstUnsent(TStrategyStoreRequest type) {
  for (auto& [id, request] : m_dctPendingRequests) {
    if (request->ssrType == type && !request->bSent) return request.get();
  }
  return nullptr;
}

// The request stays pending whatever happens here; only an upload that fails ends.
void TStrategyStoreProtocolDecoder::SendRequest(TPendingRequest& request) {
  const auto& step = StepOf(request.ssrType);
  const bool bExclusive =
      IsOneOf(request.ssrType, TStrategyStoreRequest::ssrMediaFile, TStrategyStoreRequest::ssrUploadMedia);
  // A held-back request stays in the map. If download A is running, download B is only logged
  // here, and SendNextMediaFile picks it up once A has ended.
  if (!IsConnected() || (bExclusive && OtherSent(request))) {
    const std::string line = fmt::format("TStrategyStoreProtocolDecoder.{}{}", step.strDelayed, request.ToString());
    return step.bDelayIsError ? AppendLogError(line) : AppendLogStgStore(line);
  }
  if (request.ssrType == TStrategyStoreRequest::ssrUploadMedia) return UploadMedia(request);
  // A strategy id of -1 means a new plan; any other is an edit. Its id is kept so that
  // ProcessMessageResult can still recognise a failed edit when the request is no longer pending.
  // Only the latest edit is remembered.
  if (request.ssrType == TStrategyStoreRequest::ssrEditOrCreatePlan &&
      request.Data<TPlanDescription>().siStrategy.nStrategyID != -1) {
    m_nEditRequestID = request.nRequestID;
  }
  if (request.ssrType == TStrategyStoreRequest::ssrMediaFile) {
    try {
      SendFrame(request, step.nVersion);
    } catch (const std::exception& error) {
      // What arrived so far is lost with the stream, so the file is asked for from its start.
      DropMediaFile();
      TExceptionObject::SilentException(this, fmt::format("TStrategyStoreProtocolDecoder.RequestMediaFile: Error | "
                                                          "{} | {}",
                                                          error.what(), request.ToString()));
      return;
    }
  } else if (!SendFrame(request, step.nVersion)) {
    // SendFrame has already destroyed the request, so the log line below must not use it.
    return;
  }
  AppendLogStgStore("TStrategyStoreProtocolDecoder.{}: {}", step.strOperation, request.ToString());
}

// False when the frame does not fit; the request then ends.
bool TStrategyStoreProtocolDecoder::SendFrame(TPendingRequest& request, std::uint8_t version) {
  const auto& step = StepOf(request.ssrType);
  std::array<std::uint8_t, c_nFrameBuffer> buffer;
  TByteWriter out(buffer);
  // Only a frame that does not fit is handled here. Other exceptions pass to the caller, which for
  // downloads drops the held bytes.
  try {
    BeginInfoFrame(out, TInfoRequest::StrategyStore);
    out.Byte(step.nSubType);
    out.Byte(version);
    out.Int64(request.nRequestID);
    step.writeBody(out, request);
    EndInfoFrame(out);
  } catch (const EWriteError&) {
    // Logged before RequestDone, which destroys the request that the text is made from.
    AppendLogError("TStrategyStoreProtocolDecoder.{}: TooLarge | {}", step.strOperation, request.ToString());
    RequestDone(request.nRequestID);
    return false;
  }
  // The return value tells only that the frame fitted. When the send itself fails, bSent stays
  // false and the request remains pending for a later try.
  request.bSent = m_Parent.SendMessageToServer(out.Written());
  return true;
}

void TStrategyStoreProtocolDecoder::RequestStrategyList() { AddRequest(TStrategyStoreRequest::ssrStrategyList, {}); }

void TStrategyStoreProtocolDecoder::RequestMediaFile(std::int64_t nStrategyID) {
  AddRequest(TStrategyStoreRequest::ssrMediaFile, TMediaFileReq{nStrategyID, 0});
}

void TStrategyStoreProtocolDecoder::RequestEditOrCreatePlan(TPlanDescription plan) {
  AddRequest(TStrategyStoreRequest::ssrEditOrCreatePlan, std::move(plan));
}

void TStrategyStoreProtocolDecoder::RequestUploadMedia(TUploadMediaReq upload) {
  try {
    // Whatever the caller put there is replaced: UploadMedia reads the position as the offset of
    // the next chunk and marks the first frame by its being 0.
    upload.nFilePos = 0;
    AddRequest(TStrategyStoreRequest::ssrUploadMedia, std::move(upload));
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(
        this, fmt::format("TStrategyStoreProtocolDecoder.RequestUploadMedia : Erro ao criar request de upload | {}",
                          error.what()));
  }
}

void TStrategyStoreProtocolDecoder::RequestPlanAction(TPlanActionRequest action) {
  AddRequest(TStrategyStoreRequest::ssrPlanAction, action);
}

void TStrategyStoreProtocolDecoder::RequestDeleteMedia(const std::string& strFileName, std::int64_t nStrategyID) {
  AddRequest(TStrategyStoreRequest::ssrDeleteMedia, TDeleteMediaReq{nStrategyID, strFileName});
}

void TStrategyStoreProtocolDecoder::RequestSearchStrategy(TStrategySearchQuery query) {
  AddRequest(TStrategyStoreRequest::ssrSearchStrategy, std::move(query));
}

void TStrategyStoreProtocolDecoder::RequestNameCheck(TNameCheckRequest check) {
  AddRequest(TStrategyStoreRequest::ssrNameCheck, std::move(check));
}

// Only signing can be requested here, as the flag is fixed to true.
void TStrategyStoreProtocolDecoder::RequestSignContract(std::int64_t nStrategyID) {
  AddRequest(TStrategyStoreRequest::ssrSignContract, TSignContractReq{nStrategyID, true});
}

void TStrategyStoreProtocolDecoder::RequestStrategyContract(std::int64_t nStrategyID) {
  AddRequest(TStrategyStoreRequest::ssrRequestContract, TContractResultRec{nStrategyID, {}});
}

void TStrategyStoreProtocolDecoder::RequestGalleryMedia(std::int64_t nStrategyID) {
  AddRequest(TStrategyStoreRequest::ssrRequestGalleryMedia, TGalleryMediaReq{nStrategyID, {}});
}

// Ends a request whatever its outcome. An id that is not pending is only logged, so answers to
// requests already gone may call it too. After this call each pointer or reference to the request
// is dead.
void TStrategyStoreProtocolDecoder::RequestDone(std::int64_t nRequestID) {
  const auto found = m_dctPendingRequests.find(nRequestID);
  if (found == m_dctPendingRequests.end()) {
    return AppendLogStgStore("TStrategyStoreProtocolDecoder.RequestDone: RequestID={}", nRequestID);
  }
  AppendLogStgStore("TStrategyStoreProtocolDecoder.RequestDone: {}", found->second->ToString());
  // The set goes first, because erasing the map entry frees the object that the set's pointer
  // refers to.
  m_hsPendingRequests.erase(found->second.get());
  m_dctPendingRequests.erase(found);
}

// Sent requests go again too. A send step may end a request, so the walk is over a list of ids.
void TStrategyStoreProtocolDecoder::ResendPendingRequests() {
  // Lists are left out because Connected asks for a fresh one.
  std::vector<std::int64_t> ids;
  for (const auto& [id, request] : m_dctPendingRequests) {
    if (!IsOneOf(request->ssrType, TStrategyStoreRequest::ssrStrategyList,
                 TStrategyStoreRequest::ssrRequestGalleryMedia)) {
      ids.push_back(id);
    }
  }
  for (const std::int64_t id : ids) {
    auto* request = Find(id);
    // An earlier send in this loop may have ended the request since its id was noted.
    if (!request) continue;
    // An upload starts over from its first byte. A download keeps its nReceived, since the bytes
    // it counts are still held in m_msPendingMediaFile.
    if (request->ssrType == TStrategyStoreRequest::ssrUploadMedia) request->Data<TUploadMediaReq>().nFilePos = 0;
    if (request->ssrType == TStrategyStoreRequest::ssrRequestContract) {
      // Text gathered from an earlier answer is emptied, so the new answer starts from nothing.
      request->Data<TContractResultRec>().strContract.clear();
    }
    // An upload marked sent would hold itself back.
    request->bSent = false;
    // The sent marks are cleared one by one, which keeps transfers single. If a waiting upload is
    // visited before the one that was running, the other's mark still holds it back; the running
    // one then goes out on its own turn.
    SendRequest(*request);
  }
}

// Forgets the lists received so far. Pending requests other than strategy lists survive, so that
// they can be sent again.
void TStrategyStoreProtocolDecoder::ResetStoreState() {
  m_dctStrategyList.clear();
  m_dctPlanList.clear();
  m_dctSearchStrategy.clear();
  // A strategy list request left behind would make AddRequest drop the next one as a duplicate,
  // and Connected's call would then send nothing.
  std::erase_if(m_dctPendingRequests, [&](const auto& entry) {
    if (entry.second->ssrType != TStrategyStoreRequest::ssrStrategyList) return false;
    // The set is cleaned while the object still exists; the map frees it after the predicate has
    // returned true.
    m_hsPendingRequests.erase(entry.second.get());
    return true;
  });
}

// Reads the answer's type and passes the rest to its handler. An exception from a handler is
// logged and goes no further, so one unreadable answer does not stop the ones after it. The body
// and its type byte are read before the try block, so an exception from there does reach the
// caller.
void TStrategyStoreProtocolDecoder::ProcessMessage(TByteSpan frame) {
  const TStopwatch watch;
  TByteReader head = ReadInfoBody(frame);
  const std::uint8_t type = head.Byte();
  // Offsets in reports count from byte 5.
  TByteReader in(head.Rest());
  try {
    switch (type) {
      case saMessageResult: ProcessMessageResult(in); break;
      case saStrategyList: ProcessStrategyList(in); break;
      case saEditOrCreatePlan: ProcessEditOrCreatePlanResult(in); break;
      case saMediaFile: ProcessMediaFile(in); break;
      case saPlanList: ProcessPlanList(in); break;
      case saSearchStrategy: ProcessSearchStrategyResult(in); break;
      case saContract: ProcessContractResult(in); break;
      case saGalleryMedia: ProcessGalleryMedia(in); break;
      case saFileAck: ProcessFileAck(in); break;
      // An unknown type is ignored without a log entry.
      default: break;
    }
  } catch (const std::exception& error) {
    const std::string text = fmt::format("TStrategyStoreProtocolDecoder.ProcessMessage : {} : ERROR={} : {}", type,
                                         ClassNameOf(typeid(error)), error.what());
    AppendLogConnection(text, m_Parent.GetServiceType(), -1);
    TExceptionObject::SilentException(this, text);
  }
  // Measured after the handler has finished or failed, so slow failures are logged as well.
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessage) {
    AppendLogPerformance(fmt::format("TStrategyStoreProtocolDecoder.ProcessMessage : {}", type),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

// Handles the generic answer that carries only an id, an outcome and a text. When the request is
// still pending its type decides which window message goes out; when it is not, only an error gets
// more than a log line.
void TStrategyStoreProtocolDecoder::ProcessMessageResult(TByteReader& in) {
  if (const std::uint8_t version = in.Byte(); version != 0) {
    return AppendLogError("TStrategyStoreProtocolDecoder.ProcessMessageResult : Invalid Protocol version : {}",
                          version);
  }
  TMessageResultRec result;
  result.nRequestID = in.Int64();
  result.rrRequestResult = in.Read<TRequestResult>();
  result.strMessage = BufferReadString2UTF8(in);
  result.etError = in.Read<TErrorType>();
  const bool bError = result.rrRequestResult == TRequestResult::rrError;
  auto* request = Find(result.nRequestID);
  if (!request) {
    if (bError) {
      // The request is gone, so its type cannot be asked for; the remembered id is what still
      // marks it as an edit and brings up the popup.
      const bool bEdit = result.nRequestID == m_nEditRequestID;
      if (bEdit) {
        PostToMainWindow(WM_NEW_POPUP, GenericPopUp{.strTitle = "Edição falhou",
                                                    .strMessage = result.strMessage,
                                                    .clColor = c_clEditFailed,
                                                    .ntNotification = TNotificationType::ntError});
      }
      const std::string text = fmt::format(
          "TStrategyStoreProtocolDecoder.ProcessMessageResult: {} | ErrorType:{} | "
          "RequestID={}",
          result.strMessage, ErrorTypeToStr(result.etError), result.nRequestID);
      // An unknown user and a failed edit go to the error log, other errors to SilentException.
      if (result.strMessage == "Unknown user" || bEdit) {
        AppendLogError(text);
      } else {
        TExceptionObject::SilentException(this, text);
      }
    }
    return RequestDone(result.nRequestID);
  }
  // A name check's error is not logged here, because the window gets it as the outcome of the
  // check.
  if (bError && request->ssrType != TStrategyStoreRequest::ssrNameCheck) {
    const std::string text = fmt::format("TStrategyStoreProtocolDecoder.ProcessMessageResult: {} | ErrorType={} | {}",
                                         result.strMessage, ErrorTypeToStr(result.etError), request->ToString());
    result.strMessage == "Unknown user" ? AppendLogError(text) : TExceptionObject::SilentException(this, text);
  }
  // The messages are built from the request's payload, so they must be posted before RequestDone
  // destroys it.
  switch (request->ssrType) {
    case TStrategyStoreRequest::ssrPlanAction:
      PostToMainWindow(WM_STRATEGY_STORE_NOTIFY_PLAN_ACTION, request->Data<TPlanActionRequest>(), result);
      break;
    // Returns at once, since ProcessUploadResult ends the request itself and starts the next
    // upload.
    case TStrategyStoreRequest::ssrUploadMedia: return ProcessUploadResult(*request, result);
    case TStrategyStoreRequest::ssrDeleteMedia:
      PostToMainWindow(WM_STRATEGY_STORE_NOTIFY_DELETE_MEDIA, request->Data<TDeleteMediaReq>(), result);
      break;
    case TStrategyStoreRequest::ssrNameCheck:
      PostToMainWindow(WM_STRATEGY_STORE_NAME_CHECK_RESULT, result, request->Data<TNameCheckRequest>().ntType);
      break;
    // Other types have no message for a generic answer; they are simply ended.
    default: break;
  }
  RequestDone(result.nRequestID);
}

// Only a stored upload is reported whole and its local copy removed; a refused one just ends.
void TStrategyStoreProtocolDecoder::ProcessUploadResult(TPendingRequest& request, const TMessageResultRec& result) {
  const auto& upload = request.Data<TUploadMediaReq>();
  if (result.rrRequestResult == TRequestResult::rrSuccess) {
    PostToMainWindow(WM_STRATEGY_STORE_UPLOAD_PROGRESS,
                     TMediaProgress{upload.nStrategyID, upload.mtType, upload.strFileName, 100});
    // A strategy upload keeps its file and loses the registry value named after the strategy. For
    // other media the local file is deleted.
    if (upload.mtType != TMediaType::mtStrategy) {
      // A file that cannot be deleted is only logged; the upload still counts as done.
      if (!DeleteFile(upload.strFilePath)) {
        AppendLogError("TStrategyStoreProtocolDecoder.ProcessMessageResult: Failed to delete file | {}",
                       request.ToString());
      }
    } else {
      DeleteRegValue(ProgramRegistryKey() + "StrategyStore\\Upload", upload.strStrategyName);
    }
  }
  // The finished upload must leave the map before the next one starts, or its sent mark would hold
  // that one back. The id comes from `result`, which outlives the request.
  RequestDone(result.nRequestID);
  StartNextUpload();
}

}  // namespace velmar

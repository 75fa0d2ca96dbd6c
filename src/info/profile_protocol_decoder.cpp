#include "info/profile_protocol_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/machine_identifier.h"
#include "core/safe_post.h"
#include "hub/info/info_client_processor.h"
#include "hub/info/info_frames.h"
#include "logging/silent_error.h"

namespace velmar {
namespace {

// The messages of the results of one profile type.
struct TProfileResultMessages {
  std::uint16_t nProfileType;
  TMessageID get;
  TMessageID put;
  TMessageID remove;
};

constexpr std::array<TProfileResultMessages, 16> c_arResultMessages{{
    {1, WM_PROFILE_GET_OCO_RESULT, WM_PROFILE_PUT_OCO_RESULT, WM_PROFILE_DELETE_OCO_RESULT},
    {2, WM_PROFILE_GET_OCOSTOP_RESULT, WM_PROFILE_PUT_OCOSTOP_RESULT, WM_PROFILE_DELETE_OCOSTOP_RESULT},
    {3, WM_PROFILE_GET_STUDY_RESULT, WM_PROFILE_PUT_STUDY_RESULT, WM_PROFILE_DELETE_STUDY_RESULT},
    {4, WM_PROFILE_GET_LAYOUT_RESULT, WM_PROFILE_PUT_LAYOUT_RESULT, WM_PROFILE_DELETE_LAYOUT_RESULT},
    {5, WM_PROFILE_GET_DESKTOP_RESULT, WM_PROFILE_PUT_DESKTOP_RESULT, WM_PROFILE_DELETE_DESKTOP_RESULT},
    {6, WM_PROFILE_GET_COTATIONGRID_RESULT, WM_PROFILE_PUT_COTATIONGRID_RESULT, WM_PROFILE_DELETE_COTATIONGRID_RESULT},
    {8, WM_PROFILE_GET_ALARM_RESULT, WM_PROFILE_PUT_ALARM_RESULT, WM_PROFILE_DELETE_ALARM_RESULT},
    {9, WM_PROFILE_GET_STRATEGY_RESULT, WM_PROFILE_PUT_STRATEGY_RESULT, WM_PROFILE_DELETE_STRATEGY_RESULT},
    {10, WM_PROFILE_GET_VELMARCONFIG_RESULT, WM_PROFILE_PUT_VELMARCONFIG_RESULT, WM_PROFILE_DELETE_VELMARCONFIG_RESULT},
    {11, WM_PROFILE_GET_MARQUEE_RESULT, WM_PROFILE_PUT_MARQUEE_RESULT, WM_PROFILE_DELETE_MARQUEE_RESULT},
    {12, WM_PROFILE_GET_DDE_RESULT, WM_PROFILE_PUT_DDE_RESULT, WM_PROFILE_DELETE_DDE_RESULT},
    {14, WM_PROFILE_GET_PORTFOLIO_RESULT, WM_PROFILE_PUT_PORTFOLIO_RESULT, WM_PROFILE_DELETE_PORTFOLIO_RESULT},
    {15, WM_PROFILE_GET_TRADERSPLAN_RESULT, WM_PROFILE_PUT_TRADERSPLAN_RESULT, WM_PROFILE_DELETE_TRADERSPLAN_RESULT},
    {18, WM_PROFILE_GET_VIRTUALPOSITION_RESULT, WM_PROFILE_PUT_VIRTUALPOSITION_RESULT,
     WM_PROFILE_DELETE_VIRTUALPOSITION_RESULT},
    {19, WM_PROFILE_GET_LASTLOGIN_RESULT, WM_PROFILE_PUT_LASTLOGIN_RESULT, WM_PROFILE_DELETE_LASTLOGIN_RESULT},
    {20, WM_PROFILE_GET_MYCRYPTOS_RESULT, WM_PROFILE_PUT_MYCRYPTOS_RESULT, WM_PROFILE_DELETE_MYCRYPTOS_RESULT},
}};

const TProfileResultMessages* ResultMessagesOf(std::uint16_t nProfileType) {
  const auto found = std::ranges::find(c_arResultMessages, nProfileType, &TProfileResultMessages::nProfileType);
  return found == c_arResultMessages.end() ? nullptr : &*found;
}

template <class Request>
void WriteHead(TByteWriter& out, const Request& request) {
  BeginInfoFrame(out, TInfoRequest::Profile);
  out.Byte(request.nInternalMsgId);
  out.Byte(request.nProtocolVersion);
  out.Int64(request.nRequestId);
}

ProfileFileChangeResult ReadChangeResult(TByteReader& in) {
  ProfileFileChangeResult result;
  result.nFileVersion = in.Word();
  result.nRequestId = in.Int64();
  result.nStatus = in.Byte();
  result.dtDate = in.DateTime();
  return result;
}

}  // namespace

void TProfileProtocolDecoder::BuildRequestGet(TByteWriter& out, const ProfileGetFileRequest& request) {
  WriteHead(out, request);
  out.Word(request.nProfileType);
  out.Word(request.nFileVersion);
  out.DateTime(request.dtDate);
  EndInfoFrame(out);
}

void TProfileProtocolDecoder::BuildRequestDelete(TByteWriter& out, const ProfileDeleteFileRequest& request) {
  WriteHead(out, request);
  out.Word(request.nProfileType);
  out.Word(request.nFileVersion);
  out.Text(request.strProfileName, AnsiStr16);
  out.Text(request.strDeviceName, AnsiStr16);
  out.Write(request.nDeviceType);
  EndInfoFrame(out);
}

void TProfileProtocolDecoder::BuildRequestHasFiles(TByteWriter& out, const ProfileHasFilesFileRequest& request) {
  WriteHead(out, request);
  EndInfoFrame(out);
}

void TProfileProtocolDecoder::BuildRequestSubscribers(TByteWriter& out, const ProfileSubscribersRequest& request) {
  WriteHead(out, request);
  out.Byte(0);
  out.Text(MachineIdentifierText(), LowByteStr16);
  out.Text(request.strProfiles, LowByteStr16);
  EndInfoFrame(out);
}

void TProfileProtocolDecoder::BuildRequestPut(TByteWriter& out, const ProfilePutFileRequest& request, bool& bLast,
                                              std::int64_t& position) {
  const auto size = static_cast<std::int64_t>(request.msContent.size());
  const std::int64_t start = std::clamp<std::int64_t>(position, 0, size);
  const std::int64_t length = std::min(size - start, c_nMaxPutChunk);
  bLast = start + length >= size;
  WriteHead(out, request);
  out.Word(request.nProfileType);
  out.Word(request.nFileVersion);
  out.Text(request.strProfileName, AnsiStr16);
  out.Int32(request.nTotalContentLength);
  out.Word(static_cast<std::uint16_t>(length));
  out.Bytes(TByteSpan(request.msContent).subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
  out.Boolean(bLast);
  out.Text(request.strDeviceName, AnsiStr16);
  out.Write(request.nDeviceType);
  EndInfoFrame(out);
  position = start + length;
}

void TProfileProtocolDecoder::ProcessProfileMessage(TByteSpan frame) {
  TByteReader in = ReadInfoBody(frame);
  const std::uint8_t type = in.Byte();
  switch (type) {
    case pmGet: return ProcessGetResult(in, in.Word());
    case pmPut: return ProcessPutResult(in, in.Word());
    case pmDelete: return ProcessDeleteResult(in, in.Word());
    case pmHasFiles: return SafePostMessage(m_Parent.GetProfileManagerHandle(), WM_PROFILE_HAS_FILES_RESULT, in.Byte());
    case pmSubscribers:
      return SafePostMessage(m_Parent.GetProfileManagerHandle(), WM_PROFILE_SUBSCRIBERS_RESULT, in.Byte());
    default: return;
  }
}

void TProfileProtocolDecoder::Disconnect() {
  m_arrAuxResult.clear();
  m_nAuxIndex = 0;
}

// The buffer grows with what arrives, so a total that the chunks never reach costs nothing.
void TProfileProtocolDecoder::AppendChunk(TByteSpan chunk, std::int32_t nTotal) {
  if (nTotal < 0 || static_cast<std::int64_t>(m_nAuxIndex) + std::ssize(chunk) > nTotal) {
    throw EReadError(
        fmt::format("A chunk of {} bytes at {} passes the file's {} bytes", chunk.size(), m_nAuxIndex, nTotal));
  }
  m_arrAuxResult.resize(static_cast<std::size_t>(m_nAuxIndex));
  m_arrAuxResult.insert(m_arrAuxResult.end(), chunk.begin(), chunk.end());
  m_nAuxIndex += static_cast<std::int32_t>(chunk.size());
}

void TProfileProtocolDecoder::ProcessGetResult(TByteReader& in, std::uint16_t nProfileType) {
  ProfileGetFileResult result;
  std::uint16_t nNameLength = 0;
  std::uint16_t nDeviceNameLength = 0;
  // What a failure report adds to the file's name: the part that failed.
  std::optional<std::string> detail;
  try {
    result.nFileVersion = in.Word();
    nNameLength = in.Word();
    detail = fmt::format(" FilenameLength={}", nNameLength);
    result.strProfileName = in.Chars(nNameLength);
    result.nRequestId = in.Int64();
    result.Status = in.Read<TProfileGetStatus>();
    result.dtDate = in.DateTime();
    result.nTotalContentLength = in.Int32();
    result.nContentLength = in.Word();
    detail = fmt::format(" TotalSize={} ChunkSize={} Index={}", result.nTotalContentLength, result.nContentLength,
                         m_nAuxIndex);
    AppendChunk(in.Bytes(result.nContentLength), result.nTotalContentLength);
    const bool bLastChunk = in.Boolean();
    // The file is whole only with every byte that it announced: filling the rest in would let a frame of a few bytes
    // claim a buffer of up to 2 GiB.
    if (bLastChunk && m_nAuxIndex != result.nTotalContentLength) {
      throw EReadError(
          fmt::format("The last chunk ends the file at {} of its {} bytes", m_nAuxIndex, result.nTotalContentLength));
    }
    nDeviceNameLength = in.Word();
    detail = fmt::format(" DeviceName={} DeviceNameLength={}", result.strDeviceName, nDeviceNameLength);
    result.strDeviceName = in.Chars(nDeviceNameLength);
    result.nDeviceType = in.Read<TProfileDeviceType>();
    result.bLastProfile = in.Boolean();
    result.FileStatus = in.Read<TProfileFileStatus>();
    detail.reset();
    if (!bLastChunk) return;
    result.arrContent = std::exchange(m_arrAuxResult, {});
    m_nAuxIndex = 0;
  } catch (const std::exception&) {
    TExceptionObject::SilentException(this, fmt::format("TProfileProtocolDecoder.ProcessGetResult : Filename={}{}",
                                                        result.strProfileName, detail.value_or("")));
    Disconnect();
    throw;
  }
  const bool bLastProfile = result.bLastProfile;
  if (const auto* messages = ResultMessagesOf(nProfileType)) {
    SafePostMessage(m_Parent.GetProfileManagerHandle(), messages->get, std::move(result));
  }
  if (bLastProfile) m_Parent.RequestProfileConfigDone(true);
}

void TProfileProtocolDecoder::ProcessPutResult(TByteReader& in, std::uint16_t nProfileType) {
  auto result = ReadChangeResult(in);
  m_Parent.ProfilePutRequestDone(result.nRequestId);
  if (const auto* messages = ResultMessagesOf(nProfileType)) {
    SafePostMessage(m_Parent.GetProfileManagerHandle(), messages->put, result);
  }
  m_Parent.SendNextProfileConfig();
}

void TProfileProtocolDecoder::ProcessDeleteResult(TByteReader& in, std::uint16_t nProfileType) {
  const auto result = ReadChangeResult(in);
  if (const auto* messages = ResultMessagesOf(nProfileType)) {
    SafePostMessage(m_Parent.GetProfileManagerHandle(), messages->remove, result);
  }
}

}  // namespace velmar

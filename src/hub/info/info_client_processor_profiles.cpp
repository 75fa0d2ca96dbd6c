// The profile requests: downloads of configuration files one at a time in request order, uploads one at a time with
// all their frames at once, deletions and the two questions. The profile decoder builds the frames.

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/byte_writer.h"
#include "core/safe_post.h"
#include "hub/info/info_client_processor.h"
#include "logging/log.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::size_t c_nProfileFrameBuffer = 3072;
// A put frame carries a whole chunk of content besides its names.
constexpr std::size_t c_nProfilePutFrameBuffer = 8192;

template <class Request>
std::string ProfileRequestText(const Request& request) {
  return fmt::format("Name=\"{}\" Type={} RequestID={}", request.strProfileName, request.nProfileType,
                     request.nRequestId);
}

}  // namespace

void TInfoClientProcessor::RequestProfileConfig(ProfileGetFileRequest request) {
  if (std::ranges::find(m_lstProfileGetRequests, request) != m_lstProfileGetRequests.end()) return;
  m_lstProfileGetRequests.push_back(request);
  AppendLogProfile(
      "TInfoClientProcessor.RequestProfileConfig: Adicionado na fila MsgID={} Type={} "
      "ProfileGetRequestsCount={}",
      request.nRequestId, request.nProfileType, m_lstProfileGetRequests.size());
  if (m_lstProfileGetRequests.size() == 1) SendRequestProfileConfigToServer(m_lstProfileGetRequests.front());
}

void TInfoClientProcessor::SendRequestProfileConfigToServer(const ProfileGetFileRequest& request) {
  if (!m_ProfileDecoder) return;
  std::array<std::uint8_t, c_nProfileFrameBuffer> buffer;
  TByteWriter out(buffer);
  TProfileProtocolDecoder::BuildRequestGet(out, request);
  SendMessageToServer(out.Written());
  AppendLogProfile("TInfoClientProcessor.SendRequestProfileConfigToServer MsgID={} Type={}", request.nRequestId,
                   request.nProfileType);
}

void TInfoClientProcessor::RequestProfileConfigDone(bool bSuccess) {
  if (bSuccess && !m_lstProfileGetRequests.empty()) {
    const auto& first = m_lstProfileGetRequests.front();
    AppendLogProfile("TInfoClientProcessor.RequestProfileConfigDone MsgID={} Type={} ProfileGetRequestsCount={}",
                     first.nRequestId, first.nProfileType, m_lstProfileGetRequests.size());
    m_lstProfileGetRequests.pop_front();
  }
  if (!m_lstProfileGetRequests.empty()) return SendRequestProfileConfigToServer(m_lstProfileGetRequests.front());
  if (bSuccess) m_Log("TInfoClientProcessor.RequestProfileConfigDone: All Config Requests Received");
}

void TInfoClientProcessor::ClearRequestProfileConfig() {
  if (m_lstProfileGetRequests.empty()) return;
  AppendLogProfile("TInfoClientProcessor.ClearRequestProfileConfig: Limpando {} GetRequests da fila",
                   m_lstProfileGetRequests.size());
  m_lstProfileGetRequests.clear();
}

int TInfoClientProcessor::SendProfilePutFrames(const ProfilePutFileRequest& request) {
  std::array<std::uint8_t, c_nProfilePutFrameBuffer> buffer;
  std::int64_t position = 0;
  bool bLast = false;
  int count = 0;
  while (!bLast) {
    TByteWriter out(buffer);
    TProfileProtocolDecoder::BuildRequestPut(out, request, bLast, position);
    SendMessageToServer(out.Written());
    ++count;
  }
  return count;
}

// An upload whose frame cannot be built is dropped, and the next one goes instead.
int TInfoClientProcessor::SendFirstProfilePut(std::string_view operation) {
  while (!m_lstProfilePutRequests.empty()) {
    const auto& request = m_lstProfilePutRequests.front();
    try {
      return SendProfilePutFrames(request);
    } catch (const EWriteError&) {
      AppendLogError("{}: TooLarge | {}", operation, ProfileRequestText(request));
      m_lstProfilePutRequests.pop_front();
    }
  }
  return 0;
}

void TInfoClientProcessor::SendProfileConfig(ProfilePutFileRequest request) {
  const TStopwatch watch;
  if (!m_ProfileDecoder) return AppendLogProfile("TInfoClientProcessor.SendProfileConfig ProfileDecoder=nil");
  const std::string name = request.strProfileName;
  m_lstProfilePutRequests.push_back(std::move(request));
  int count = 0;
  if (m_lstProfilePutRequests.size() > 1) {
    AppendLogProfile("TInfoClientProcessor.SendProfileConfig: delayed send | {}", name);
  } else {
    count = SendFirstProfilePut("TInfoClientProcessor.SendProfileConfig");
  }
  m_Log.Performance(fmt::format("TInfoClientProcessor.SendProfileConfig: Name={} PacketCount={}", name, count),
                    watch.ElapsedNanos());
}

void TInfoClientProcessor::SendNextProfileConfig() {
  if (m_lstProfilePutRequests.empty()) {
    return AppendLogProfile("TInfoClientProcessor.SendNextProfileConfig: no requests left");
  }
  if (SendFirstProfilePut("TInfoClientProcessor.SendNextProfileConfig") == 0) return;
  AppendLogProfile("TInfoClientProcessor.SendNextProfileConfig: {}", m_lstProfilePutRequests.front().strProfileName);
}

void TInfoClientProcessor::ProfilePutRequestDone(std::int64_t nRequestID) {
  std::erase_if(m_lstProfilePutRequests, [&](const auto& request) { return request.nRequestId == nRequestID; });
}

void TInfoClientProcessor::DropProfilePutRequests(bool bMarkDirty) {
  const TWindowHandle window = GetProfileManagerHandle();
  for (const auto& request : m_lstProfilePutRequests) {
    // The manager must send that configuration again.
    if (bMarkDirty && window != NoWindow) SafePostMessage(window, WM_PROFILE_SET_DIRTY, request.nProfileType);
  }
  m_lstProfilePutRequests.clear();
}

template <class Request, class Build>
bool TInfoClientProcessor::SendProfileFrame(std::string_view operation, const Request& request, Build&& build,
                                            std::string_view text) {
  if (!m_ProfileDecoder) return false;
  std::array<std::uint8_t, c_nProfileFrameBuffer> buffer;
  TByteWriter out(buffer);
  try {
    build(out, request);
  } catch (const EWriteError&) {
    AppendLogError("{}: TooLarge | {}", operation, text);
    return false;
  }
  SendMessageToServer(out.Written());
  return true;
}

void TInfoClientProcessor::DeleteProfileConfig(const ProfileDeleteFileRequest& request) {
  if (SendProfileFrame("TInfoClientProcessor.DeleteProfileConfig", request,
                       &TProfileProtocolDecoder::BuildRequestDelete, ProfileRequestText(request))) {
    AppendLogProfile("TInfoClientProcessor.DeleteProfileConfig: {}", request.strProfileName);
  }
}

void TInfoClientProcessor::HasFilesProfileConfig(const ProfileHasFilesFileRequest& request) {
  SendProfileFrame("TInfoClientProcessor.HasFilesProfileConfig", request,
                   &TProfileProtocolDecoder::BuildRequestHasFiles, fmt::format("RequestID={}", request.nRequestId));
}

void TInfoClientProcessor::SubscriberProfiles(const ProfileSubscribersRequest& request) {
  SendProfileFrame("TInfoClientProcessor.SubscriberProfiles", request,
                   &TProfileProtocolDecoder::BuildRequestSubscribers,
                   fmt::format("Profiles=\"{}\" RequestID={}", request.strProfiles, request.nRequestId));
}

void TInfoClientProcessor::RefreshProfileState(TWindowHandle window) {
  m_ProfileManagerHandle = window;
  if (window == NoWindow) {
    m_ProfileDecoder.reset();
  } else if (!m_ProfileDecoder) {
    m_ProfileDecoder = std::make_unique<TProfileProtocolDecoder>(*this);
  }
}

}  // namespace velmar

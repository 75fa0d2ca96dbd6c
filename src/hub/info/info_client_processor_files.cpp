// Files on the Info connection: the versions that we announce after a login, and the logs that the server asks for.

#include <fmt/format.h>

#include <array>
#include <set>

#include "core/file_utils.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "core/user_folder.h"
#include "hub/info/data_file_versions.h"
#include "hub/info/info_client_processor.h"
#include "model/market/exchange_manager.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::size_t c_nLogChunkSize = 1024;
constexpr int c_nLogPacketsPerAck = 50;

std::string MarketHoursPath(std::string_view folder, std::uint8_t nExchange) {
  return JoinPath(GetUserDirPath(), fmt::format("{}/{}.dat", folder, nExchange));
}

std::set<std::uint8_t> AllExchangeCodes(const TExchangeManager& exchanges) {
  std::set<std::uint8_t> codes;
  for (const auto& info : exchanges.Exchanges()) codes.insert(info.nExchange);
  for (const auto& info : exchanges.ReplayExchanges()) codes.insert(info.nExchange);
  return codes;
}

std::string DescribeLogRequest(const TLogRequest& request) {
  return fmt::format("[{}] | From={} To={}", LogRequestTypeToString(request.lrtType), DateTimeToLogStr(request.dtFrom),
                     DateTimeToLogStr(request.dtTo));
}

void CloseAndRemoveLogFile(TLogRequest& request) {
  request.hFileHandle.reset();
  DeleteFileIfExists(request.strFilePath);
}

}  // namespace

void TInfoClientProcessor::SetInitialServerFileVersion(BrivantoServiceType service, const TServerVersion& version) {
  m_FilesDecoder.SetInitialServerFileVersion(service, version);
}

// The server answers each version with the file, if it has a newer one.
void TInfoClientProcessor::SendDataFilesVersion() {
  struct TStep {
    std::string_view strName;
    void (TInfoClientProcessor::*Send)();
  };
  static constexpr TStep steps[] = {
      {"MarketHours", &TInfoClientProcessor::SendMarketHoursVersions},
      {"TimeZone", &TInfoClientProcessor::SendTimeZoneVersion},
      {"ServerConfig", &TInfoClientProcessor::SendServerConfigVersions},
      {"Holiday", &TInfoClientProcessor::SendHolidayVersion},
  };

  SendMessageToServer(TFilesProtocolDecoder::BuildAgentPacket());
  for (const auto& step : steps) {
    Guarded([&] { (this->*step.Send)(); },
            [&](const std::string&) {
              Report(fmt::format("TInfoClientProcessor.SendDataFilesVersion: {} : ERROR={}", step.strName,
                                 DescribeCurrentException()));
            });
  }
}

void TInfoClientProcessor::SendMarketHoursVersions() {
  auto& exchanges = ExchangeManager();
  exchanges.LoadFromFile();
  for (const auto code : AllExchangeCodes(exchanges)) {
    const bool skipped = exchanges.IsReplay(code);
    const auto versions = skipped ? TMarketHoursVersions{} : SendMarketHoursVersion(code);
    m_Log("TInfoClientProcessor.SendDataFilesVersion: Skipped={} MarketHours: {} DateV0: {} DateV1: {}",
          BoolToStr(skipped), code, DateTimeToLogStr(versions.dtFormat0), DateTimeToLogStr(versions.dtFormat1));
  }
}

TInfoClientProcessor::TMarketHoursVersions TInfoClientProcessor::SendMarketHoursVersion(std::uint8_t nExchange) {
  TMarketHoursVersions versions;
  versions.dtFormat0 = ReadServerFileVersion(MarketHoursPath("MarketHours2", nExchange));
  SendMessageToServer(TFilesProtocolDecoder::BuildMarketHoursByExchangePacket(nExchange, 0, versions.dtFormat0));
  versions.dtFormat1 = ReadNewMarketHoursVersion(MarketHoursPath("NewMarketHours", nExchange));
  SendMessageToServer(TFilesProtocolDecoder::BuildMarketHoursByExchangePacket(nExchange, 1, versions.dtFormat1));
  return versions;
}

void TInfoClientProcessor::SendMarketHourVersionForExchange(std::uint8_t nExchange) {
  const auto versions = SendMarketHoursVersion(nExchange);
  m_Log("TInfoClientProcessor.SendMarketHourVersionForExchange: MarketHours: {} : {}", nExchange,
        DateTimeToLogStr(versions.dtFormat1));
}

void TInfoClientProcessor::SendTimeZoneVersion() {
  const auto version = GetDataFileVersion(JoinPath(GetUserDirPath(), "timezone2.dat"));
  SendMessageToServer(TFilesProtocolDecoder::BuildTimeZonePacket(version));
  m_Log("TInfoClientProcessor.SendDataFilesVersion: TimeZone: {}", version);
}

void TInfoClientProcessor::SendServerConfigVersions() {
  for (std::size_t i = 0; i < m_FilesDecoder.FileVersionsLength(); ++i) {
    SendMessageToServer(m_FilesDecoder.BuildServerConfigPacket(i));
    m_Log("TInfoClientProcessor.SendDataFilesVersion: [ServerConfig] | {}",
          m_FilesDecoder.GetFileVersion(i).ToString());
  }
}

void TInfoClientProcessor::SendHolidayVersion() {
  SendMessageToServer(m_FilesDecoder.BuildHolidayPacket());
  m_Log("TInfoClientProcessor.SendDataFilesVersion: Holiday");
}

// The log request manager prepares the file, and the request comes back through SendLogFile.
void TInfoClientProcessor::ProcessInfoLogRequest(TByteReader& in) {
  TLogRequest request{.nLocalRequestID = GetNextUniqueID(), .lrtType = in.Read<TLogRequestType>()};
  if (in.Has(2 * sizeof(TDateTime))) {
    request.dtFrom = in.DateTime();
    request.dtTo = in.DateTime();
    request.bSupportsAck = in.ReadOr(false);
  }
  m_Log("TInfoClientProcessor.ProcessInfoLogRequest: {}", DescribeLogRequest(request));
  SafePostMessage(g_LogRequestManagerHandle, WM_REQUEST_LOG_FILE, std::move(request));
}

void TInfoClientProcessor::SendLogFile(TLogRequest request) {
  const bool wasIdle = m_lstLogRequest.empty() && !m_pLogRequest;
  m_lstLogRequest.push_back(std::move(request));
  if (wasIdle) SendNextLogPacketToInfoProxy();
}

void TInfoClientProcessor::ProcessLogPacketAck(TByteReader& in) {
  in.Skip(2);
  if (const bool stop = in.Boolean(); stop) FinishLogRequest();
  SendNextLogPacketToInfoProxy();
}

void TInfoClientProcessor::SendNextLogPacketToInfoProxy() {
  if (!m_pLogRequest) {
    if (m_lstLogRequest.empty()) return;
    m_pLogRequest = std::move(m_lstLogRequest.front());
    m_lstLogRequest.pop_front();
  }
  bool finished = true;
  GuardedLog("TInfoClientProcessor.SendNextLogPacketToInfoProxy: Falha no envio do pacote. E.Message: ",
             [&] { finished = SendLogPackets(*m_pLogRequest); });
  if (finished) FinishLogRequest();
}

// Sends the rest of the file, or as much of it as may go before an acknowledgement. True at the end of the file.
bool TInfoClientProcessor::SendLogPackets(const TLogRequest& request) {
  auto& file = Deref(request.hFileHandle);
  const auto size = file.Size();
  std::array<std::uint8_t, c_nLogChunkSize> chunk;
  std::size_t bytesSent = 0;

  TFilesProtocolDecoder::TLogPacketFlags flags{.bLastPart = file.Position() >= size};
  for (int packet = 1; !flags.bLastPart && !flags.bWaitAck; ++packet) {
    const auto count = file.Read(chunk);
    flags.bLastPart = count < chunk.size() || file.Position() >= size;
    flags.bWaitAck = request.bSupportsAck && packet == c_nLogPacketsPerAck;
    const auto frame = TFilesProtocolDecoder::BuildLogPacket(TByteSpan(chunk).first(count), request.lrtType, flags);
    SendMessageToServer(frame);
    bytesSent += frame.size();
  }
  m_Log("TInfoClientProcessor.SendNextLogPacketToInfoProxy: {} Sent={}", DescribeLogRequest(request), bytesSent);
  return flags.bLastPart;
}

void TInfoClientProcessor::FinishLogRequest() {
  if (m_pLogRequest) CloseAndRemoveLogFile(*m_pLogRequest);
  m_pLogRequest.reset();
}

void TInfoClientProcessor::ClearLogRequests() {
  FinishLogRequest();
  for (auto& request : m_lstLogRequest) CloseAndRemoveLogFile(request);
  m_lstLogRequest.clear();
}

}  // namespace velmar

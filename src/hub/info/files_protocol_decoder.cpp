#include "hub/info/files_protocol_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/file_utils.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "core/safe_post.h"
#include "core/user_folder.h"
#include "hub/info/data_file_versions.h"
#include "logging/silent_error.h"
#include "model/market/server_files.h"
#include "model/ports/data_feed_manager.h"
#include "platform/compression.h"
#include "platform/encodings.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;

constexpr std::string_view c_strCotGridTempFile = "Cotgridfiletemp.dat";

std::string DataFilePath(std::string_view name) { return JoinPath(GetUserDirPath(), name); }

TBytes BuildDatedRequest(TInfoRequest id, std::string_view fileName) {
  return BuildInfoFrame(id, [&](TByteWriter& out) { out.DateTime(ReadServerFileVersion(DataFilePath(fileName))); });
}

std::string InflateChunk(TByteSpan chunk) { return chunk.empty() ? "" : std::string(AsChars(Inflate(chunk))); }

std::string ReadChunk(TByteReader& in) { return InflateChunk(in.Bytes(in.Word())); }

// Most files come as a last-chunk flag and a chunk. Returns the flag.
bool AppendChunk(TByteReader& in, std::string& buffer) {
  const bool isLast = in.Boolean();
  buffer += ReadChunk(in);
  return isLast;
}

std::string TakeSingleByteText(std::string& buffer) { return Latin1ToUtf8(std::exchange(buffer, {})); }

template <class Payload>
void PostToFilesManager(TMessageID id, Payload payload) {
  if (const TWindowHandle window = g_FilesManagerHandle; window != NoWindow) {
    SafePostMessage(window, id, std::move(payload));
  }
}

}  // namespace

std::string TFilesProtocolDecoder::FileUpdateRec::ToString() const {
  return fmt::format("Service={} dtVersion={} MultiRegionID=\"{}\" nVersion={}", ServerTypeToStr(Service),
                     DateTimeToLogStr(svVersion.dtVersion), svVersion.strMultiRegionID, svVersion.nVersion);
}

TFilesProtocolDecoder::FileUpdateRec* TFilesProtocolDecoder::FindFileVersion(BrivantoServiceType service) {
  const auto entry = std::ranges::find(m_arFilesVersions, service, &FileUpdateRec::Service);
  return entry == m_arFilesVersions.end() ? nullptr : &*entry;
}

void TFilesProtocolDecoder::SetInitialServerFileVersion(BrivantoServiceType service, const TServerVersion& version) {
  if (auto* entry = FindFileVersion(service)) {
    entry->svVersion = version;
  } else {
    m_arFilesVersions.push_back({service, version});
  }
}

const TFilesProtocolDecoder::FileUpdateRec& TFilesProtocolDecoder::GetFileVersion(std::size_t index) const {
  return CheckedAt(m_arFilesVersions, index);
}

TBytes TFilesProtocolDecoder::BuildAgentPacket() {
  const auto path = DataFilePath("newagents.dat");
  return BuildInfoFrame(TInfoRequest::AgentsVersion, [&](TByteWriter& out) {
    out.DateTime(ReadServerFileVersion(path));
    out.Text(GetMD5FIle(path), Str16);
  });
}

TBytes TFilesProtocolDecoder::BuildMarketHoursByExchangePacket(std::uint8_t nExchange, std::uint16_t nFormat,
                                                               TDateTime dtVersion) {
  return BuildInfoFrame(TInfoRequest::MarketHoursVersion, [&](TByteWriter& out) {
    out.DateTime(dtVersion);
    out.Word(sizeof nExchange);  // the exchange travels as a text of one character
    out.Byte(nExchange);
    out.Word(nFormat);
  });
}

TBytes TFilesProtocolDecoder::BuildTimeZonePacket(std::int32_t nVersion) {
  return BuildInfoFrame(TInfoRequest::TimeZoneVersion, [&](TByteWriter& out) { out.Int32(nVersion); });
}

TBytes TFilesProtocolDecoder::BuildServerConfigPacket(std::size_t index) const {
  const auto& entry = GetFileVersion(index);
  return BuildInfoFrame(TInfoRequest::ServerConfigVersion, [&](TByteWriter& out) {
    out.Write(entry.Service);
    out.DateTime(entry.svVersion.dtVersion);
    out.Text(entry.svVersion.strMultiRegionID, Utf8Str16);
    out.Byte(1);
  });
}

TBytes TFilesProtocolDecoder::BuildHolidayPacket() {
  m_Buffers.strHoliday.clear();
  return BuildDatedRequest(TInfoRequest::HolidayVersion, "holidays.dat");
}

TBytes TFilesProtocolDecoder::BuildQuotationGridPacket() {
  return BuildDatedRequest(TInfoRequest::QuotationGridVersion, "cotgridlist.dat");
}

TBytes TFilesProtocolDecoder::BuildLogPacket(TByteSpan chunk, TLogRequestType type, TLogPacketFlags flags) {
  const auto stream = chunk.empty() ? TBytes() : Deflate(chunk, TCompressionLevel::Best);
  return BuildInfoFrame(TInfoRequest::LogPacket, [&](TByteWriter& out) {
    out.Boolean(flags.bLastPart);
    out.Write(type);
    out.Word(static_cast<std::uint16_t>(stream.size()));
    out.Bytes(stream);
    out.Boolean(flags.bLastPart || flags.bWaitAck);
  });
}

void TFilesProtocolDecoder::ProcessFileMessage(TByteSpan frame, TInfoMessage id) {
  using enum TInfoMessage;
  auto in = ReadInfoBody(frame);
  switch (id) {
    case MsgFromInfoAgentsFile: return ProcessAgentsFileReceived(in, frame.size());
    case MsgFromInfoTimezoneFile: return ProcessTimezoneFileReceived(in);
    case MsgFromInfoServerConfigFile: return ProcessServerConfigReceived(in);
    case MsgFromInfoHolidayFile: return ProcessHolidayFileReceived(in);
    case MsgFromInfoQuotationGridFile: return ProcessCotGridFileReceived(in);
    case MsgFromInfoMarketHoursFileByExchange: return ProcessMarketHoursReceived(in);
    default: return;
  }
}

void TFilesProtocolDecoder::Disconnect() {
  m_Buffers = {};
  for (const auto name :
       std::initializer_list<std::string_view>{"temp.dat", "Agentfiletemp.dat", c_strCotGridTempFile}) {
    DeleteFileIfExists(DataFilePath(name));
  }
}

void TFilesProtocolDecoder::Report(const std::string& text) const {
  m_Log.Write(text);
  TExceptionObject::SilentException(this, text);
}

void TFilesProtocolDecoder::ProcessAgentsFileReceived(TByteReader& in, std::size_t frameLength) {
  if (!AppendChunk(in, m_Buffers.strAgentFile)) return;
  WriteRegString(ProgramRegistryKey(), "INFO_AGENT_MD5", ReadAgentsMD5(in, frameLength));
  const auto size = m_Buffers.strAgentFile.size();
  PostToFilesManager(WM_RELOAD_NEW_AGENT_FILE, TakeSingleByteText(m_Buffers.strAgentFile));
  m_Log("TFilesProtocolDecoder.ProcessAgentsFileReceived - FileSize:{}", size);
}

// Older servers send no digest.
std::string TFilesProtocolDecoder::ReadAgentsMD5(TByteReader& in, std::size_t frameLength) const {
  const auto size = in.ReadOr<std::uint16_t>(0);
  if (in.Has(size)) return in.Chars(size);
  Report(fmt::format("TFilesProtocolDecoder.ProcessAgentsFileReceived : nLength{} nSize{}", frameLength, size));
  return "";
}

void TFilesProtocolDecoder::ProcessTimezoneFileReceived(TByteReader& in) {
  if (!AppendChunk(in, m_Buffers.strTimezone))
    return m_Log("TInfoClientProcessor.ProcessTimezoneFileReceived : Packet");
  PostToFilesManager(WM_NEW_TIMEZONE_FILE, TakeSingleByteText(m_Buffers.strTimezone));
  m_Log("TInfoClientProcessor.ProcessTimezoneFileReceived : Last Packet : ");
}

void TFilesProtocolDecoder::ProcessHolidayFileReceived(TByteReader& in) {
  if (AppendChunk(in, m_Buffers.strHoliday)) {
    PostToFilesManager(WM_NEW_HOLIDAY_FILE, TakeSingleByteText(m_Buffers.strHoliday));
  }
}

void TFilesProtocolDecoder::ProcessCotGridFileReceived(TByteReader& in) const {
  Guarded(
      [&] {
        std::string bytes;
        AppendChunk(in, bytes);
        TFile(DataFilePath(c_strCotGridTempFile), TFileMode::fmAppend).Write(std::string_view(bytes));
      },
      [this](const std::string&) {
        Report("TInfoClientProcessor.ProcessCotGridFileReceived : ERROR=" + DescribeCurrentException());
      });
}

void TFilesProtocolDecoder::ProcessMarketHoursReceived(TByteReader& in) {
  const bool isLast = in.Boolean();
  const auto exchange = StrToBolsa(in.Text(Str16));
  auto& buffer = m_Buffers.dictMarketHours[exchange];
  buffer += ReadChunk(in);
  if (!isLast) return;

  const auto version = in.ReadOr<std::uint16_t>(0);
  m_Log("TFilesProtocolDecoder.ProcessMarketHoursReceived: Version={} Exchange={}", version, BolsaToStr(exchange));
  PostToFilesManager(WM_RELOAD_AFTER_FILE, TMarketHoursData{exchange, TakeSingleByteText(buffer), version});
  m_Buffers.dictMarketHours.erase(exchange);
}

void TFilesProtocolDecoder::ProcessServerConfigReceived(TByteReader& in) {
  const auto service = in.Read<BrivantoServiceType>();
  if (!IsOneOf(service, nstZephel, nstZephelReplay, nstKrovan, nstInfo)) return;
  const auto size = in.Word();
  const bool isLast = in.Boolean();
  auto& buffer = m_Buffers.dictServerConfig[service];
  buffer += InflateChunk(in.Bytes(size));
  if (!isLast) return;

  auto lines = Split(SanitizeUtf8(std::exchange(buffer, {})), "\r\n");
  UpdateServerConfigVersion(service, lines.empty() ? "" : lines.front());
  if (auto* hub = g_DataFeeder.load()) hub->ServerFileUpdate(service, std::move(lines));
}

void TFilesProtocolDecoder::UpdateServerConfigVersion(BrivantoServiceType service, std::string_view header) {
  auto* entry = FindFileVersion(service);
  if (!entry) return;
  TServerVersion::TryParse(header, entry->svVersion);
  m_Log("TFilesProtocolDecoder.UpdateServerConfigVersion: {}", entry->ToString());
}

}  // namespace velmar

// The Info server's data files: the requests that announce the local versions, and the assembly of the newer files,
// which arrive in compressed chunks. The Info processor owns it and uses it on the Info client thread.
//
// A server list goes to the hub. The other files are posted to g_FilesManagerHandle, with these payloads:
//
//   WM_RELOAD_NEW_AGENT_FILE, WM_NEW_TIMEZONE_FILE, WM_NEW_HOLIDAY_FILE   std::string
//   WM_RELOAD_AFTER_FILE                                                  TMarketHoursData
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/service_codes.h"
#include "hub/info/info_frames.h"
#include "model/session/login_types.h"
#include "model/session/server_version.h"
#include "net/connection_log.h"

namespace velmar {

class TFilesProtocolDecoder {
 public:
  // The version of the server list that the library holds for a service.
  struct FileUpdateRec {
    BrivantoServiceType Service{};
    TServerVersion svVersion;

    std::string ToString() const;
  };

  struct TLogPacketFlags {
    bool bLastPart = false;
    bool bWaitAck = false;
  };

  void SetInitialServerFileVersion(BrivantoServiceType service, const TServerVersion& version);
  std::size_t FileVersionsLength() const { return m_arFilesVersions.size(); }
  const FileUpdateRec& GetFileVersion(std::size_t index) const;

  // Each gives one whole frame.

  static TBytes BuildAgentPacket();
  static TBytes BuildMarketHoursByExchangePacket(std::uint8_t nExchange, std::uint16_t nFormat, TDateTime dtVersion);
  static TBytes BuildTimeZonePacket(std::int32_t nVersion);
  TBytes BuildServerConfigPacket(std::size_t index) const;
  // Also forgets a half-received holidays file, which the server will send from its start.
  TBytes BuildHolidayPacket();
  static TBytes BuildQuotationGridPacket();
  static TBytes BuildLogPacket(TByteSpan chunk, TLogRequestType type, TLogPacketFlags flags);

  // Throws for a frame that is cut short or does not inflate.
  void ProcessFileMessage(TByteSpan frame, TInfoMessage id);
  // Forgets every half-received file.
  void Disconnect();

 private:
  // The inflated bytes so far. They become text only when whole, because a chunk may end inside a character.
  struct TReceiveBuffers {
    std::string strAgentFile;
    std::string strTimezone;
    std::string strHoliday;
    std::map<std::uint8_t, std::string> dictMarketHours;
    std::map<BrivantoServiceType, std::string> dictServerConfig;
  };

  void ProcessAgentsFileReceived(TByteReader& in, std::size_t frameLength);
  std::string ReadAgentsMD5(TByteReader& in, std::size_t frameLength) const;
  void ProcessTimezoneFileReceived(TByteReader& in);
  void ProcessHolidayFileReceived(TByteReader& in);
  void ProcessCotGridFileReceived(TByteReader& in) const;
  void ProcessMarketHoursReceived(TByteReader& in);
  void ProcessServerConfigReceived(TByteReader& in);
  void UpdateServerConfigVersion(BrivantoServiceType service, std::string_view header);
  FileUpdateRec* FindFileVersion(BrivantoServiceType service);
  void Report(const std::string& text) const;

  const TConnectionLog m_Log{BrivantoServiceType::nstInfo, 0};
  std::vector<FileUpdateRec> m_arFilesVersions;  // in the order of first setting
  TReceiveBuffers m_Buffers;
};

}  // namespace velmar

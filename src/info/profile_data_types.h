// The records of the profile service, which keeps the user's configuration files on the server: one file per profile
// type and name. Plain values; a posted record belongs to its receiver.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "platform/bytes.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TProfileGetStatus, std::uint8_t, pgsError, pgsNotFound, pgsFound, pgsEqualVersion, pgsFoundOlderVersion,
            pgsFoundBySubscription);
VELMAR_ENUM(TProfileFileStatus, std::uint8_t, psfNormal, psfDeleted);

// The device a file came from: -1 undetermined, 0 desktop, 1 iOS phone, 2 Android phone, 3 web, 4 large iOS device,
// 5 large Android device.
using TProfileDeviceType = std::int8_t;
std::string DeviceTypeToStr(TProfileDeviceType type);

// Byte 4 of a profile frame, in both directions.
enum TProfileMessage : std::uint8_t { pmGet = 1, pmPut = 2, pmDelete = 3, pmHasFiles = 4, pmSubscribers = 5 };

inline constexpr std::uint8_t c_nProfileInfoType = 20;

struct ProfileGetFileRequest {
  std::uint8_t nMsgId = c_nProfileInfoType;
  std::uint8_t nInternalMsgId = pmGet;
  std::uint8_t nProtocolVersion = 0;
  std::int64_t nRequestId = 0;
  std::uint16_t nProfileType = 0;
  std::uint16_t nFileVersion = 0;
  TDateTime dtDate = 0;

  bool operator==(const ProfileGetFileRequest&) const = default;
};

struct ProfilePutFileRequest {
  std::uint8_t nMsgId = c_nProfileInfoType;
  std::uint8_t nInternalMsgId = pmPut;
  std::uint8_t nProtocolVersion = 0;
  std::int64_t nRequestId = 0;
  std::uint16_t nProfileType = 0;
  std::uint16_t nFileVersion = 0;
  std::string strProfileName;
  std::int32_t nTotalContentLength = 0;
  TBytes msContent;
  std::string strDeviceName;
  TProfileDeviceType nDeviceType = 0;
};

struct ProfileDeleteFileRequest {
  std::uint8_t nMsgId = c_nProfileInfoType;
  std::uint8_t nInternalMsgId = pmDelete;
  std::uint8_t nProtocolVersion = 0;
  std::int64_t nRequestId = 0;
  std::uint16_t nProfileType = 0;
  std::uint16_t nFileVersion = 0;
  std::string strProfileName;
  std::string strDeviceName;
  TProfileDeviceType nDeviceType = 0;
};

struct ProfileHasFilesFileRequest {
  std::uint8_t nMsgId = c_nProfileInfoType;
  std::uint8_t nInternalMsgId = pmHasFiles;
  std::uint8_t nProtocolVersion = 0;
  std::int64_t nRequestId = 0;
};

struct ProfileSubscribersRequest {
  std::uint8_t nMsgId = c_nProfileInfoType;
  std::uint8_t nInternalMsgId = pmSubscribers;
  std::uint8_t nProtocolVersion = 0;
  std::int64_t nRequestId = 0;
  std::string strProfiles;
};

// One downloaded file, whole.
struct ProfileGetFileResult {
  std::uint16_t nFileVersion = 0;
  std::string strProfileName;
  std::int64_t nRequestId = 0;
  TProfileGetStatus Status{};
  TDateTime dtDate = 0;
  std::int32_t nTotalContentLength = 0;
  std::uint16_t nContentLength = 0;  // of the last chunk
  TBytes arrContent;
  std::string strDeviceName;
  TProfileDeviceType nDeviceType = 0;
  bool bLastProfile = false;  // the last file of its get request
  TProfileFileStatus FileStatus{};
};

// The answer to a put or a delete.
struct ProfileFileChangeResult {
  std::uint16_t nFileVersion = 0;
  std::int64_t nRequestId = 0;
  std::uint8_t nStatus = 0;
  TDateTime dtDate = 0;
};
static_assert(sizeof(ProfileFileChangeResult) == 32);

}  // namespace velmar

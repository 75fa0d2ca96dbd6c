// The frames of the profile service by name: the requests that the client sends in Info frames of type 20 and what
// the service answers in frames of type 19, by the message type in byte 4. Each message is a record with named
// fields; Bytes() gives its whole frame. The numbers are written here from the protocol, not taken from the library,
// so that a wrong one there shows as a failing test.
#pragma once

#include <cstdint>
#include <string>

#include "sandbox/wire.h"
#include "support/info_ids.h"

namespace velmar::test::info {

using sandbox::TBytes;
using sandbox::TFields;

// Byte 4 of a request or an answer.
enum class TProfileMessage : std::uint8_t { Get = 1, Put = 2, Delete = 3, HasFiles = 4, Subscribers = 5 };

// The device type byte of a request that names none.
inline constexpr std::uint8_t c_nNoProfileDevice = 0xFF;

inline TBytes ProfileAnswer(TProfileMessage type, const TFields& body) {
  return FromServer(TInfoFromServer::ProfileAnswer, TFields().U8(static_cast<std::uint8_t>(type)).Append(body));
}

// A chunk of a profile's file, and whether it is the last file of the answer.
struct ProfileGetResult {
  std::uint16_t nProfileType = 0;
  std::uint16_t nFileVersion = 0;
  std::string strProfileName;
  std::int64_t nRequestID = 0;
  std::uint8_t nStatus = 0;
  double dtDate = 0;
  std::int32_t nTotal = 0;
  std::string strChunk;
  bool bLastChunk = true;
  std::string strDeviceName;
  std::uint8_t nDeviceType = 0;
  bool bLastProfile = true;
  std::uint8_t nFileStatus = 0;

  TBytes Bytes() const {
    TFields body;
    body.U16(nProfileType).U16(nFileVersion).Text16(strProfileName).I64(nRequestID).U8(nStatus).Double(dtDate);
    body.I32(nTotal).Text16(strChunk).U8(bLastChunk).Text16(strDeviceName).U8(nDeviceType).U8(bLastProfile);
    return ProfileAnswer(TProfileMessage::Get, body.U8(nFileStatus));
  }
};

// The result of a file put or deleted.
struct ProfileChangeResult {
  TProfileMessage type = TProfileMessage::Put;
  std::uint16_t nProfileType = 0;
  std::uint16_t nFileVersion = 0;
  std::int64_t nRequestID = 0;
  std::uint8_t nStatus = 0;
  double dtDate = 0;

  TBytes Bytes() const {
    return ProfileAnswer(type,
                         TFields().U16(nProfileType).U16(nFileVersion).I64(nRequestID).U8(nStatus).Double(dtDate));
  }
};

inline TBytes ProfileHasFilesResult(std::uint8_t nResult) {
  return ProfileAnswer(TProfileMessage::HasFiles, TFields().U8(nResult));
}

// --- The requests
// -----------------------------------------------------------------------------------------------------

// A request: its type, the protocol version and the request id, then its body.
inline TBytes ProfileRequest(TProfileMessage type, std::uint8_t nVersion, std::int64_t nRequestID,
                             const TFields& body = {}) {
  return ToServer(TInfoToServer::ProfileRequest,
                  TFields().U8(static_cast<std::uint8_t>(type)).U8(nVersion).I64(nRequestID).Append(body));
}

inline TBytes ProfileGetRequest(std::int64_t nRequestID, std::uint16_t nProfileType, std::uint16_t nFileVersion,
                                double dtDate) {
  return ProfileRequest(TProfileMessage::Get, 1, nRequestID,
                        TFields().U16(nProfileType).U16(nFileVersion).Double(dtDate));
}

struct ProfileDeleteRequest {
  std::int64_t nRequestID = 0;
  std::uint16_t nProfileType = 0;
  std::uint16_t nFileVersion = 0;
  std::string strProfileName;
  std::string strDeviceName;
  std::uint8_t nDeviceType = c_nNoProfileDevice;

  TBytes Bytes() const {
    return ProfileRequest(
        TProfileMessage::Delete, 1, nRequestID,
        TFields().U16(nProfileType).U16(nFileVersion).Text16(strProfileName).Text16(strDeviceName).U8(nDeviceType));
  }
};

// Whether the user has files; version 2.
inline TBytes ProfileHasFilesRequest(std::int64_t nRequestID) {
  return ProfileRequest(TProfileMessage::HasFiles, 2, nRequestID);
}

// The profiles of subscribers, asked with the machine's identifier; version 2.
inline TBytes ProfileSubscribersRequest(std::int64_t nRequestID, std::string_view strMachine,
                                        std::string_view strProfiles) {
  return ProfileRequest(TProfileMessage::Subscribers, 2, nRequestID,
                        TFields().U8(0).Text16(strMachine).Text16(strProfiles));
}

}  // namespace velmar::test::info

// The account-linking service on the routing connection: its requests, its answers, and the state of the broker and
// account lists that arrive in parts and of the RSA key requests awaiting their answer. The Krovan client processor
// owns one and uses it on its client thread only.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "model/session/account_linking.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

class TApiKeyProtocolDecoder {
 public:
  TApiKeyProtocolDecoder();

  // Each writes one frame and gives its length. A text of more than 65,535 ANSI bytes is an EEncodeOverflow.
  std::size_t BuildAddAccountPacket(TFrameBuffer buffer, const TApiAddAcount& request) const;
  std::size_t BuildUpdateAccountNamePacket(TFrameBuffer buffer, const TApiAddAcount& request) const;
  std::size_t BuildCancelActiveAccountPacket(TFrameBuffer buffer, const TApiCancelAccount& request) const;
  std::size_t BuildCancelRequestPacket(TFrameBuffer buffer, const TApiCancelAccount& request) const;
  std::size_t BuildDeleteRequestPacket(TFrameBuffer buffer, const TApiCancelAccount& request) const;
  std::size_t BuildGetAccountStatusPacket(TFrameBuffer buffer, std::int32_t nRequestID) const;
  std::size_t BuildGenerateRSAKeyPacket(TFrameBuffer buffer, const TApiKeyRSAPending& pending) const;
  // These two make the lists of earlier requests stale.
  std::size_t BuildGetAccountListPacket(TFrameBuffer buffer);
  std::size_t BuildGetBrokerListPacket(TFrameBuffer buffer);

  // Just before each broker-list request.
  void ResetBrokersInfo();
  // A new pending RSA request, valid until its answer arrives or the decoder goes.
  TApiKeyRSAPending& GetNewRequestRSA(const TApiKeyRSARequest& request);

  // A whole frame of outer id 15.
  void ProcessApiKeyMessage(TByteSpan frame);

  static constexpr std::size_t c_nChunkSlots = 101;
  static constexpr std::size_t c_nChunkSize = 32'768;

 private:
  struct TChunk {
    std::int32_t nSize = -1;  // -1: not received
    std::array<std::uint8_t, c_nChunkSize> arData;
  };

  void DecodeResultApiGateway(TKrovanReader& in);
  void DecodeBrokerListPacket(TKrovanReader& in);
  void DecodeBrokerList();
  void DecodeAccountListPacket(TKrovanReader& in);
  void DecodeAccountStatusPacket(TKrovanReader& in);
  void DecodeCancelRequestPacket(TKrovanReader& in, TMessageID answer);
  void DecodeUpdateAccountRequestPacket(TKrovanReader& in);
  void DecodeStatusPemryAccountPacket(TKrovanReader& in);
  void DecodeGenerateRSAKeyPacket(TKrovanReader& in);
  void RequestDone(std::int64_t nRequestID);

  std::int64_t m_nBrokerListMessageID = -1;
  std::int64_t m_nAccountListMessageID = -1;
  std::optional<std::vector<TApiAcountInfo>> m_lstAccountInfo;  // absent when none has arrived
  // Allocated once, so that a list of up to 101 chunks needs nothing more until it is joined.
  std::unique_ptr<std::array<TChunk, c_nChunkSlots>> m_arrBrokersChunks;
  std::int32_t m_nChunkCount = 0;
  std::int64_t m_nChunkSizeTotal = 0;
  std::list<TApiKeyRSAPending> m_lstPendingApiKeyRSA;  // a list, so that an entry handed out stays put
};

// A document as the log shows it: its ends, and three asterisks for the middle.
std::string MaskDocument(std::string_view document);

}  // namespace velmar

// A broker's description, permissions, accounts and operators, and its smaller services: password changes, quotes,
// the assets easy to borrow, routes and the back office's wallets. The Krovan protocol decoder owns it, on the client
// thread.
#pragma once

#include "routing/protocol/krovan_decoder.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

class TKrovanAccountDecoder {
 public:
  using BrokerDecodingRec = TKrovanProtocolDecoder::BrokerDecodingRec;
  using AccountDecodingRec = TKrovanProtocolDecoder::AccountDecodingRec;
  using TDecode = TKrovanProtocolDecoder::TDecode;

  explicit TKrovanAccountDecoder(TKrovanProtocolDecoder& Decoder) : m_Decoder(Decoder) {}
  TKrovanAccountDecoder(const TKrovanAccountDecoder&) = delete;
  TKrovanAccountDecoder& operator=(const TKrovanAccountDecoder&) = delete;

  TDecode ProcessAccountInfo, ProcessAccountInfoList, ProcessBrokerInfo, ProcessBrokerPermissionPacket, ProcessGHPInfo,
      ProcessChangePasswordResult, ProcessQuote, ProcessEasyToBorrowAssets, ProcessRoutes, ProcessSinacorWalletList;

  TKrovanProtocolDecoder& m_Decoder;
};

}  // namespace velmar

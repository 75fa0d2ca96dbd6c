/*
 * Turns each API-key call into one send: it pairs an encoder of the account-linking decoder with
 * the caller's record, if there is one, and hands both to the processor's TrySendRequest. Only the
 * RSA key request looks at the outcome, which it keeps in the entry it got from the decoder. The
 * broker list request also resets decoder state first.
 */
#include "routing/protocol/krovan_account_linking.h"

#include "logging/log.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

// One of the decoder's encoders, in the form that TrySendRequest takes.
auto Encoder(TApiKeyProtocolDecoder& decoder, auto build) {
  // The pack lets one wrapper serve encoders that take no record, as for the account list, and
  // those that take one, such as nRequestID. The decoder is captured by reference, so the callable
  // must not outlive it.
  return [&decoder, build](TFrameBuffer buffer, const auto&... record) { return (decoder.*build)(buffer, record...); };
}

}  // namespace

void TKrovanAccountLinking::ApiKeyAddAccount(const TApiAddAcount& request) {
  m_Processor.TrySendRequest(Encoder(m_ApiKeyDecoder, &TApiKeyProtocolDecoder::BuildAddAccountPacket), request);
}

void TKrovanAccountLinking::ApiKeyUpdateAccountName(const TApiAddAcount& request) {
  m_Processor.TrySendRequest(Encoder(m_ApiKeyDecoder, &TApiKeyProtocolDecoder::BuildUpdateAccountNamePacket), request);
}

void TKrovanAccountLinking::ApiKeyCancelActiveAccount(const TApiCancelAccount& request) {
  m_Processor.TrySendRequest(Encoder(m_ApiKeyDecoder, &TApiKeyProtocolDecoder::BuildCancelActiveAccountPacket),
                             request);
}

void TKrovanAccountLinking::ApiKeyCancelRequest(const TApiCancelAccount& request) {
  m_Processor.TrySendRequest(Encoder(m_ApiKeyDecoder, &TApiKeyProtocolDecoder::BuildCancelRequestPacket), request);
}

void TKrovanAccountLinking::ApiKeyDeleteRequest(const TApiCancelAccount& request) {
  m_Processor.TrySendRequest(Encoder(m_ApiKeyDecoder, &TApiKeyProtocolDecoder::BuildDeleteRequestPacket), request);
}

void TKrovanAccountLinking::ApiKeyGetAccountStatus(std::int32_t nRequestID) {
  m_Processor.TrySendRequest(Encoder(m_ApiKeyDecoder, &TApiKeyProtocolDecoder::BuildGetAccountStatusPacket),
                             nRequestID);
}

void TKrovanAccountLinking::ApiKeyGetAccountList() {
  m_Processor.TrySendRequest(Encoder(m_ApiKeyDecoder, &TApiKeyProtocolDecoder::BuildGetAccountListPacket));
}

void TKrovanAccountLinking::ApiKeyGetBrokerList() {
  // Comes before the send so that it cannot wipe what the answer brings; it takes effect even if
  // the request then fails to go out.
  m_ApiKeyDecoder.ResetBrokersInfo();
  m_Processor.TrySendRequest(Encoder(m_ApiKeyDecoder, &TApiKeyProtocolDecoder::BuildGetBrokerListPacket));
}

void TKrovanAccountLinking::ApiKeyGenerateRSAKey(const TApiKeyRSARequest& request) {
  TApiKeyRSAPending& pending = m_ApiKeyDecoder.GetNewRequestRSA(request);
  // The frame is built from `pending` before bSent is assigned, so the encoder cannot see this
  // outcome.
  pending.bSent =
      m_Processor.TrySendRequest(Encoder(m_ApiKeyDecoder, &TApiKeyProtocolDecoder::BuildGenerateRSAKeyPacket), pending)
          .IsSent();
  AppendLogRoteamento("TKrovanClientProcessor.ApiKeyGenerateRSAKey:{}", ApiKeyRSAPendingToString(pending));
}

}  // namespace velmar

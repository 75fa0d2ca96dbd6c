// Linking outside accounts by API key on the routing connection, for the Krovan client processor that owns this
// concern: its requests go out through the processor, and the account-linking decoder that builds their frames and
// reads the answers lives here. Client thread only.
#pragma once

#include <cstdint>

#include "model/session/account_linking.h"
#include "routing/subprotocols/api_key_decoder.h"

namespace velmar {

class TKrovanClientProcessor;

class TKrovanAccountLinking {
 public:
  explicit TKrovanAccountLinking(TKrovanClientProcessor& Processor) : m_Processor(Processor) {}
  TKrovanAccountLinking(const TKrovanAccountLinking&) = delete;
  TKrovanAccountLinking& operator=(const TKrovanAccountLinking&) = delete;

  // Builds the frames and decodes the service's answers.
  TApiKeyProtocolDecoder& Decoder() { return m_ApiKeyDecoder; }

  // An encoding failure is reported and the request dropped.
  void ApiKeyAddAccount(const TApiAddAcount& request);
  void ApiKeyUpdateAccountName(const TApiAddAcount& request);
  void ApiKeyCancelActiveAccount(const TApiCancelAccount& request);
  void ApiKeyCancelRequest(const TApiCancelAccount& request);
  void ApiKeyDeleteRequest(const TApiCancelAccount& request);
  void ApiKeyGetAccountStatus(std::int32_t nRequestID);
  void ApiKeyGetAccountList();
  void ApiKeyGetBrokerList();
  void ApiKeyGenerateRSAKey(const TApiKeyRSARequest& request);

 private:
  TKrovanClientProcessor& m_Processor;
  TApiKeyProtocolDecoder m_ApiKeyDecoder;
};

}  // namespace velmar

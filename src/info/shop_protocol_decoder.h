// The shop services of the Info server (Info type 24): the requests that link broker accounts, kept until answered,
// and their answers. The Info processor owns it and uses it on the Info client thread only. Answers go to the files
// thread (g_FilesThreadID), which owns what it receives:
//
//   WM_SHOP_SERVICES_BROKER_LIST_RESPONSE            std::vector<TBrokerListRec>
//   WM_SHOP_SERVICES_ACCOUNT_LIST_RESPONSE           std::vector<TAccountListRec>
//   WM_SHOP_SERVICES_ACCOUNT_PENDING_LIST_RESPONSE   std::vector<TAccountListRec>
//   WM_SHOP_SERVICES_ADD_ACCOUNT_RESPONSE            TAddAccountResponse
//   WM_SHOP_SERVICES_CANCEL_ACTIVE_ACCOUNT_RESPONSE  TCancelActiveAccountResponse
//   WM_SHOP_SERVICES_CANCEL_REQUEST_ACCOUNT_RESPONSE TCancelRequestAccountResponse
//   WM_SHOP_SERVICES_DELETE_REQUEST_ACCOUNT_RESPONSE TDeleteRequestAccountResponse
//   WM_SHOP_SERVICES_ACCOUNT_STATUS_RESPONSE         TAccountStatusResponse
//
// and a migration result to g_ApiResultsWindowHandle (WM_VOSK_MIGRATE_ACCOUNT_RETURN, TVoskMigrateAccountResult).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "info/shop_services_data_types.h"
#include "platform/bytes.h"

namespace velmar {

class TByteReader;
class TByteWriter;
class TCustomClientProcessor;

// A request kept until its answer arrives.
struct TShopServiceDataRequest {
  using TData = std::variant<std::monostate, TAddAccountRequest, TCancelActiveAccountRequest,
                             TCancelRequestAccountRequest, TDeleteRequestAccountRequest, TAccountStatusRequest>;

  std::uint8_t nInnerMessageID = 0;
  std::int64_t nRequestID = 0;
  TData pData;
  bool bSent = false;
};

class TShopProtocolDecoder {
 public:
  explicit TShopProtocolDecoder(TCustomClientProcessor& parent) : m_Parent(parent) {}

  // Each takes an existing request of the pending list to send again, or none to make a new one. A request that
  // cannot be sent stays pending.
  void SendBrokerListRequest(TShopServiceDataRequest* existing = nullptr);
  void SendAccountListRequest(TShopServiceDataRequest* existing = nullptr);
  void SendAddAccountRequest(TAddAccountRequest request, TShopServiceDataRequest* existing = nullptr);
  void SendCancelActiveAccountRequest(TCancelActiveAccountRequest request, TShopServiceDataRequest* existing = nullptr);
  void SendCancelRequestAccountRequest(TCancelRequestAccountRequest request,
                                       TShopServiceDataRequest* existing = nullptr);
  void SendDeleteRequestAccountRequest(TDeleteRequestAccountRequest request,
                                       TShopServiceDataRequest* existing = nullptr);
  void SendAccountStatusRequest(TAccountStatusRequest request, TShopServiceDataRequest* existing = nullptr);
  // Keeps nothing: the answer is only logged and passed on.
  void VoskMigrateAccount(std::int32_t nBrokerID, const std::string& strLogin, const std::string& strPassword,
                          std::int64_t nRequestID);

  // A whole frame of Info type 24.
  void ProcessShopMessage(TByteSpan frame);
  // At every connection: the broker and account lists may be asked for again.
  void ClearWaitingResponses() { m_dctMessageResponseWaiting.clear(); }

  const std::vector<std::unique_ptr<TShopServiceDataRequest>>& PendingRequests() const { return m_lstPendingMessages; }

 private:
  using TWriteBody = void (*)(TByteWriter&, const TShopServiceDataRequest::TData&);

  // Null when a request of that type already waits for its answer.
  TShopServiceDataRequest* CreateRequest(std::uint8_t type, TShopServiceDataRequest::TData data,
                                         TShopServiceDataRequest* existing);
  // Whether it went out.
  bool Send(TShopServiceDataRequest& request, TWriteBody writeBody);
  void LogSent(std::string_view operation, const TShopServiceDataRequest& request, std::string_view extra = {}) const;

  void ProcessBrokerListResponse(TByteReader& in, std::int64_t nRequestID);
  void ProcessAccountListResponse(TByteReader& in, std::int64_t nRequestID, std::uint8_t type);
  void ProcessAddAccountResponse(TByteReader& in, std::int64_t nRequestID);
  void ProcessCancelActiveAccountResponse(TByteReader& in, std::int64_t nRequestID);
  void ProcessCancelRequestAccountResponse(TByteReader& in, std::int64_t nRequestID);
  void ProcessDeleteRequestAccountResponse(TByteReader& in, std::int64_t nRequestID);
  void ProcessAccountStatusResponse(TByteReader& in, std::int64_t nRequestID);
  void ProcessVoskMigrateAccount(TByteReader& in, std::int64_t nRequestID);
  static void ProcessLanguageResult(TByteReader& in);
  void RequestDone(std::int64_t nRequestID);

  TCustomClientProcessor& m_Parent;
  std::vector<std::unique_ptr<TShopServiceDataRequest>> m_lstPendingMessages;  // in creation order
  std::optional<std::vector<TBrokerListRec>> m_lstBrokerList;                  // being received
  std::optional<std::vector<TAccountListRec>> m_lstAccountList;                // types 15 and 22
  std::map<std::uint8_t, std::int64_t> m_dctMessageResponseWaiting;            // type to request id: 14 and 15
};

}  // namespace velmar

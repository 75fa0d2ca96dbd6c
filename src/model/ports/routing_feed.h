// The routing side of the service hub: every request to the routing server. TDataFeedManager implements it, and any
// thread may call it.
//
// Each operation turns its arguments into one message for the Krovan client thread and returns at once, whatever the
// state of the connection. Without a Krovan client the request is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "model/market/asset_identifier.h"
#include "model/routing/account_enums.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "model/routing/strategy_definition.h"
#include "model/routing/wallet_enums.h"
#include "platform/date_time.h"
#include "platform/message.h"

namespace velmar {

// The fixed underlying type makes this a complete type before its enumerators are known, so it can
// be passed by value with a known size. The full definition must repeat std::uint8_t, or the two
// declarations conflict.
enum class TExtratoType : std::uint8_t;
// Declaring these records is enough here, because a function declaration may name an incomplete
// type even for a by-value parameter. Whoever calls or defines an operation needs the full record.
// In return, a changed record does not recompile users of this header that never touch it.
struct AccountInfo;
struct AlgoTaskEventRequestDesc;
struct ChangeTradePrice;
struct ChartInfoRequestRec;
struct CopyTradeActionRec;
struct FollowStrategyRequestRec;
struct ForexPrefixRequest;
struct KrovanActionRec;
struct KrovanExtratoRequest;
struct KrovanNewOrderRec;
struct KrovanOrderCancelRec;
struct KrovanRiskAccountRec;
struct KrovanRiskGroupRec;
struct KrovanRiskPrefixRec;
struct KrovanSubAccountBrokeragePrefixRec;
struct KrovanSubAccountBrokerageRec;
struct KrovanSubAccountCriptoBrokerageRec;
struct ResetPassword;
struct SearchQueryRequestRec;
struct SimulatedTradeToKrovan;
struct StrategyInfoRequestRec;
struct StrategyModifyRec;
struct StrategyPositionRec;
struct SubAccountAsset;
struct SubAccountEditRequest;
struct SubAccountGroupEditRequest;
struct SubAccountPlanEditRequest;
struct SubAccountPlanListRequest;
struct SubAccountPropEditRequest;
struct SubAssetRisk;
struct TApiAddAcount;
struct TApiCancelAccount;
struct TApiKeyRSARequest;
struct TCareActionRec;
struct TCareManualFillRec;
struct TCareRec;
struct TCashCarryActionRec;
struct TCopyPositionResumeRequest;
struct TCopySubAccountPlanActionRequest;
struct TCopySubAccountPlanDescription;
struct TCopySubAccountRequest;
struct TFixAttachmentParams;
struct TKrovanQuoteRequest;
struct TLeverageChangeRequest;
struct TNewManualOrderRec;
struct TNewWallet;
struct TSearchServerParams;
struct TSendBoletaDireta;
struct TSimAssetRuleUpdateToKrovan;
struct TSimBalanceChangeToKrovan;
struct TSimBalanceVariation;
struct TSimResetAccount;
struct TSimRiskUpdateToKrovan;
struct TStrategyAdminConfig;
struct TTaskHistoryRequest;
struct TTaskRec;
struct TTaskValidateRec;
struct TVelmarRiskInner;
struct TVelmarRiskInnerAction;
struct TWalletStatusChange;
struct TaskChangeState;
struct TransactionTitleRec;
struct TransferWalletAssetRec;

// The operations are not virtual; an implementing class supplies three functions: the two state
// queries and PostKrovanRequest. Redeclaring an operation in a derived class would only hide it,
// and calls through IRoutingFeed would still run the one declared here. Callers that reach the hub
// through g_RoutingFeed should load the pointer once into a local and test that for null, since a
// second load can give a different answer.
class IRoutingFeed {
 public:
  // A separate question from KrovanCanSendMessage: a client can exist while its connection is
  // down. Either answer may be out of date by the time the caller acts on it, so a true result
  // does not guarantee that the next request is kept. The operations return void and do not report
  // a drop.
  virtual bool HasKrovanClient() const = 0;
  // The routing connection is up and logged in.
  virtual bool KrovanCanSendMessage() const = 0;

  // Orders and OCO strategies.
  // The record moves into the request; a record that the caller keeps goes as a copy.
  void RoteamentoSendOrder(KrovanNewOrderRec&& order);
  // Chosen for a named record and for a const one. Calling std::move on a const record also lands
  // here and copies, because a const object cannot bind to the overload above. After that
  // overload, the caller must not rely on the contents of its record.
  void RoteamentoSendOrder(const KrovanNewOrderRec& order);
  // A new order's message, made with its record inside (TMessage::Made), which goes as it is: the record is not moved.
  void RoteamentoSendOrder(TMessage order);
  // Pass std::nullopt when there is no definition; only that part is optional. Both arguments are
  // taken by value, so the caller's own objects are untouched unless it moves them in.
  void RoteamentoSendOrderStrategy(KrovanNewOrderRec order, std::optional<StrategyDefinitionRec> definition);
  // The call returns before the client thread handles the message, so the message must own its
  // data; a pointer or reference to the caller's locals would dangle. Taking the record by value
  // fits this: a caller that is finished with it passes std::move and saves a copy.
  void RoteamentoBoletaDireta(TSendBoletaDireta request);
  void RoteamentoSendOrderCancel(KrovanOrderCancelRec request);
  void RoteamentoSendOrderChange(KrovanNewOrderRec request);
  // Goes to the wallet service when the action names a wallet.
  void SendAction(KrovanActionRec action);
  // The validity is one that the broker accepts on the asset's exchange.
  void RoteamentoSendPositionStrategy(StrategyPositionRec request, TOrderValidity validity);
  void RoteamentoSendOCOPreviewChange(StrategyModifyRec request);
  // The list is not the result of the call, which returns as soon as the request is handed over.
  void RoteamentoRequestActiveOCOStrategies(std::int32_t nBrokerID, std::string strAccountID, std::int64_t nMessageID);
  // A refusal is a request too: with bConfirm false a message still goes out, so saying no is not
  // the same as not calling. The account comes before the result ID, and since both are strings
  // the compiler accepts them swapped.
  void RoteamentoSendOrderConfirmation(std::int32_t nBrokerID, std::string strAccountID, std::string strResultID,
                                       bool bConfirm, std::int64_t nMessageID);
  void RoteamentoSendRLPConfirmation(std::int32_t nBrokerID, std::string strAccountID, std::string strResultID,
                                     bool bConfirm, std::int64_t nMessageID);
  void RoteamentoSendTesouroOrder(TransactionTitleRec request);
  void RoteamentoQuoteRequest(TKrovanQuoteRequest request);

  // History.
  void RoteamentoOrderHistory(std::int32_t nBrokerID, std::string strAccountID, std::string strSubAccountID,
                              TDateTime dtStart, TDateTime dtEnd, bool bReplay, bool bHistory, std::int64_t nMessageID,
                              bool bPriority);
  // Takes no message ID. Broker and account are all that identify the history, so this cannot
  // single out one of two requests for the same account.
  void RoteamentoIncreaseHistoryPriority(std::int32_t nBrokerID, std::string strAccountID);
  // Without an account: all of the broker's.
  void RoteamentoRemoveHistoryRequest(std::int32_t nBrokerID, std::string strAccountID);
  void RoteamentoRequestOrderChecksum(std::int32_t nBrokerID, std::string strAccountID, std::int64_t nMessageID);
  // Takes a single date, where the order history takes a start and an end. The message ID comes
  // before the wallet ID; both are 64-bit integers, so the wrong order compiles.
  void RoteamentoTradeHistory(std::int32_t nBrokerID, std::string strAccountID, TDateTime dtDate,
                              std::int64_t nMessageID, std::int64_t nWalletID);
  void RoteamentoRequestTradeChecksum(std::int32_t nBrokerID, std::string strAccountID, std::int64_t nMessageID);
  void RoteamentoEventHistory(std::int32_t nBrokerID, std::string strAccountID, std::string strClOrdID,
                              std::int64_t nMessageID);
  void KrovanRequestReplay(std::int32_t nBrokerID, std::int64_t nMessageID, TAssetIdentifier AssetID, TDateTime dtDate);
  // In minutes.
  void AddExchangeTimeZoneOffset(std::uint8_t nBolsa, std::int32_t nOffset);

  // Accounts, positions and passwords.
  void RoteamentoRequestPositions(std::int32_t nBrokerID, bool bAveragePrice, std::int64_t nMessageID);
  void RoteamentoCurrencyPosition(std::int32_t nBrokerID, std::string strCurrency, std::int64_t nMessageID);
  // The ticker is the one string here taken by reference. It has to stay valid only during the
  // call, because the message outlives the call and needs its own copy.
  void RoteamentoRequestPairPosition(std::int32_t nBrokerID, std::string strAccountID, std::string strSubAccountID,
                                     const std::string& strTicker, std::uint8_t nBolsa, bool bSubscribe,
                                     std::int64_t nMessageID);
  void RoteamentoSubscribeAccountRequest(std::int32_t nBrokerID, std::string strAccountID, bool bSubscribe,
                                         TAvgPriceType AvgPriceType, std::int64_t nRequestID);
  void RoteamentoRequestAccountList(std::int32_t nBrokerID, TDateTime dtLastUpdate, std::int64_t nRequestID);
  void RoteamentoRequestChangeAccountName(AccountInfo request);
  // The first six parameters match those of RoteamentoRequestAccountConfig; the mode to set is
  // added at the end. Take care with bSimulator and nMessageID, since bool and integer convert to
  // each other silently: passing 4711, false in that place gives bSimulator true and nMessageID 0.
  void RoteamentoChangePositionMode(std::int32_t nBrokerID, std::string strAccountID, bool bSimulator,
                                    std::int64_t nMessageID, std::string strTicker, std::uint8_t nBolsa,
                                    TPositionMode pmPositionMode);
  void RoteamentoRequestAccountConfig(std::int32_t nBrokerID, std::string strAccountID, bool bSimulator,
                                      std::int64_t nMessageID, std::string strTicker, std::uint8_t nBolsa);
  // The message ID comes second here, not last as in the account requests above. The old password
  // goes before the new one, and swapping them compiles.
  void RoteamentoSendPasswordChange(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strOldPassword,
                                    std::string strNewPassword);
  void RoteamentoSendPasswordValidate(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strPassword);
  void RoteamentoSendResetPassword(ResetPassword request);
  // Two identifiers travel side by side, a text request ID and a numeric message ID, as in the two
  // limit requests below. The limit precedes the loss, and both are doubles, so their order is not
  // checked.
  void RoteamentoSendAccountExchangeLimit(std::int32_t nBrokerID, std::string strAccountID, double dLimit,
                                          double dMaxAcptLoss, std::string strRequestID, std::int64_t nMessageID);
  void RoteamentoGetAccountExchangeLimit(std::int32_t nBrokerID, std::string strAccountID, std::string strRequestID,
                                         std::int64_t nMessageID);
  void RoteamentoGetExchangeLimitTerms(std::int32_t nBrokerID, std::string strRequestID, std::int64_t nMessageID);

  // Back office.
  void RoteamentoBackOfficeAccountRequest(std::int32_t nBrokerID, std::string strAccountID, std::int64_t nMessageID);
  void RoteamentoBackOfficeSubscribePosition(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID);
  // Names no account, unlike the subscribe call: broker and message ID are all it has to identify
  // what ends.
  void RoteamentoBackOfficeUnsubscribePosition(std::int32_t nBrokerID, std::int64_t nMessageID);
  void RoteamentoBackOfficeChangeLeverage(TLeverageChangeRequest request);
  // Swapping the two exchanges compiles and reverses the transfer. Exchange codes are 8 bits wide,
  // so a wider integer is cut down without an error: 300 arrives as 44. The quantity is a whole
  // number, and a double of 2.7 would arrive as 2.
  void RoteamentoBackOfficeAccountTransfer(std::int32_t nBrokerID, std::string strAccountID,
                                           std::uint8_t SourceExchange, std::uint8_t DestExchange,
                                           std::string strTicker, std::int64_t nQtd, std::int64_t nMessageID);
  // Broker first, then message ID. If they are swapped, the 64-bit ID is narrowed to 32 bits:
  // 4294967297 would become broker 1.
  void RoteamentoRequestNotasList(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID);
  void RoteamentoRequestNota(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID,
                             std::uint8_t nBolsa, TDateTime dtDate);
  // The last three count only with an exchange; a final date of 0 is the first.
  void RoteamentoRequestExtratoCC(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID,
                                  TDateTime dtDate, TDateTime dtDataFinal, std::uint8_t nBolsa,
                                  TExtratoType nExtratoType);
  void RoteamentoRequestBalance(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID);
  void RoteamentoRequestProventos(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID);
  void RoteamentoRequestCorretagem(std::int32_t nBrokerID, std::int64_t nMessageID, TDateTime dtStartDate,
                                   TDateTime dtEndDate);
  void RoteamentoRequestBrokerInfo(std::int32_t nBrokerID, std::int64_t nMessageID);
  void RoteamentoRequestSinacorWalletLst(std::int32_t nBrokerID, std::int64_t nMessageID);
  void RoteamentoSendTarnisExtratoRequest(KrovanExtratoRequest request);

  // Sub-accounts.
  void RoteamentoRequestSubAccounts(std::int32_t nBrokerID, std::string strAccountID, std::int64_t nMessageID);
  void RoteamentoSendSubAccountDesc(SubAccountEditRequest request);
  // Takes the same record type as RoteamentoSendSubAccountDesc. The method called, not the
  // record's type, selects the request, so the compiler cannot catch a mix-up. The same holds for
  // the plan pair and the group pair below.
  void RoteamentoSendSubAccountLimitReset(SubAccountEditRequest request);
  void RoteamentoSendSubAccountPlanDesc(SubAccountPlanEditRequest request);
  void RoteamentoSendSubAccountPnlBlock(SubAccountPlanEditRequest request);
  void RoteamentoSendSubAccountAssetClass(SubAccountAsset request);
  void RoteamentoSendSubAccountPlanPrefix(ForexPrefixRequest request);
  void RoteamentoSendSubAccountAssetRisk(SubAssetRisk request);
  void RoteamentoSendSubAccountPlanAssetList(SubAccountPlanListRequest request);
  void RoteamentoSendSubAccountGroupDesc(SubAccountGroupEditRequest request);
  void RoteamentoSendSubAccountGroupInsertion(SubAccountGroupEditRequest request);
  void RoteamentoSendSubAccountPropEdit(SubAccountPropEditRequest request);
  void RoteamentoSendSubAccountBrokerage(KrovanSubAccountBrokerageRec request);
  void RoteamentoSendSubAccountBrokeragePrefix(KrovanSubAccountBrokeragePrefixRec request);
  void RoteamentoSendSubAccountCriptoBrokerage(KrovanSubAccountCriptoBrokerageRec request);

  // Risk and challenges.
  void RoteamentoRiskSubscribe(std::int32_t nBrokerID, std::int64_t nMessageID);
  void RoteamentoSendRiskAccountDesc(KrovanRiskAccountRec request);
  void RoteamentoSendRiskPrefixDesc(KrovanRiskPrefixRec request);
  void RoteamentoSendRiskGroupDesc(KrovanRiskGroupRec request);
  void RoteamentoRiskLimitsSubscribe(std::int32_t nBrokerID, std::string strAccountID, std::int64_t nMessageID,
                                     bool bSubscribe);
  void RoteamentoRequestRiskAllocation(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID,
                                       bool bSendHistory);
  void RoteamentoVelmarRiskInnerCreate(TVelmarRiskInner request);
  void RoteamentoVelmarRiskInnerAction(TVelmarRiskInnerAction request);
  void RoteamentoAccountChallengeSubscribe(std::int32_t nBrokerID, std::string strAccountID, std::int64_t nMessageID,
                                           bool bSubscribe);
  // nMaxCount holds at most 65535; a larger integer wraps, so 70000 would ask for 4464.
  void RoteamentoChallengeRankingSubscribe(std::int32_t nBrokerID, std::int64_t nMessageID, std::int64_t nChallengeID,
                                           std::uint16_t nMaxCount, bool bAscending);
  // Ends a ranking by its subscription ID, not by the challenge ID that opened it. Both are 64-bit
  // integers, so passing the challenge ID compiles. The subscribe call returns nothing, so the ID
  // has to reach the caller another way.
  void RoteamentoChallengeRankingUnsubscribe(std::int32_t nBrokerID, std::int64_t nMessageID,
                                             std::int64_t nSubscriptionID);

  // Performance reports. A request that cannot be sent goes back to the routing or wallet manager as failed.
  void RoteamentoRequestPerformanceReport(std::int32_t nBrokerID, std::string strAccountID, std::string strSubAccountID,
                                          TDateTime dtStart, TDateTime dtEnd, std::int64_t nMessageID);
  // nIDLast is unsigned: a caller that passes -1 for "none" sends 18446744073709551615, the
  // largest value.
  void RoteamentoSubscribeReport(std::int32_t nBrokerID, std::string strAccountID, std::string strSubAccountID,
                                 std::uint64_t nIDLast, std::int64_t nMessageID);
  void RoteamentoUnsubscribeReport(std::int32_t nBrokerID, std::string strAccountID, std::string strSubAccountID,
                                   std::int64_t nMessageID);
  // The message ID stands before the dates here, while the account report has it last. The wallet
  // ID precedes the user ID, and both have the same type.
  void WalletRequestPerformanceReport(std::int32_t nBrokerID, TWalletType wtWallet, TWalletModel wmModel,
                                      std::int64_t nMessageID, TDateTime dtStart, TDateTime dtEnd,
                                      std::int64_t nWalletID, std::int64_t nUserID);
  void WalletSubscribeReport(std::int32_t nBrokerID, TWalletType wtWallet, TWalletModel wmModel,
                             std::int64_t nMessageID, std::uint64_t nIDLast, std::int64_t nWalletID,
                             std::int64_t nUserID);
  void WalletUnsubscribeReport(std::int32_t nBrokerID, TWalletType wtWallet, TWalletModel wmModel,
                               std::int64_t nMessageID, std::int64_t nWalletID, std::int64_t nUserID);
  void RoteamentoReportSetTradePrice(ChangeTradePrice request);

  // Simulator accounts and the screener.
  void RoteamentoSubAccountCloseSimulated(SimulatedTradeToKrovan request);
  void SimBalanceVariation(TSimBalanceVariation request);
  void SimResetAccount(TSimResetAccount request);
  void RequestChangeSimBalance(TSimBalanceChangeToKrovan request);
  void RequestSimRiskUpdate(TSimRiskUpdateToKrovan request);
  void RequestAssetRuleUpdate(TSimAssetRuleUpdateToKrovan request);
  void RequestKrovanScreenerSearch(TSearchServerParams request);

  // Algorithmic orders and care orders.
  void SendDumbarParticipativa(const TTaskRec& task);
  void SendDumbarSpread(const TTaskRec& task);
  void SendDumbarCustom(const TTaskRec& task);
  void SendDumbarTaskCancel(TaskChangeState request);
  void SendDumbarTaskPlayPause(TaskChangeState request);
  void SendCorrectionRoutine(const TFixAttachmentParams& request);
  void SendDumbarTaskValidate(TTaskValidateRec request);
  void SendDumbarCashAction(TCashCarryActionRec request);
  void SendDumbarManualOrder(TNewManualOrderRec request);
  void SendEventRequest(AlgoTaskEventRequestDesc request);
  // Shares its record type with RequestCareHistory, so the method alone decides which history is
  // asked for.
  void RequestTaskHistory(TTaskHistoryRequest request);
  void SendDumbarCareOrder(TCareRec request);
  void SendDumbarCareAction(TCareActionRec request);
  void SendDumbarCareManualFill(TCareManualFillRec request);
  void RequestCareHistory(TTaskHistoryRequest request);
  // Covers the whole broker, with no account to narrow it. Care history has its own call below, so
  // dropping both takes two calls.
  void DumbarRemoveHistoryRequest(std::int32_t nBrokerID);
  void DumbarRemoveCareHistoryRequest(std::int32_t nBrokerID);

  // Wallets and copy trading.
  void SendNewWallet(TNewWallet request);
  void SendChangeWalletStatus(TWalletStatusChange request);
  void SendTransferWalletAsset(TransferWalletAssetRec request);
  void StrategySearchQuery(SearchQueryRequestRec request);
  void SendCopyCreateEditSignalWallet(TStrategyAdminConfig request);
  void SendFollowStrategy(FollowStrategyRequestRec request);
  void SendFollowEdit(FollowStrategyRequestRec request);
  void SendCopyTradeAction(CopyTradeActionRec request);
  void RequestSignalWalletDetails(StrategyInfoRequestRec request);
  void RequestStrategyChartInfo(ChartInfoRequestRec request);
  void SendCopySubAccountRequest(TCopySubAccountRequest request);
  void SendCopySubAccountPlanCreateRequest(TCopySubAccountPlanDescription request);
  // Takes the same record type as the plan info request below; calling the wrong one of the two
  // turns a query into a deletion.
  void SendCopySubAccountPlanDeleteRequest(TCopySubAccountPlanActionRequest request);
  void SendCopySubAccountPlanInfoRequest(TCopySubAccountPlanActionRequest request);
  void SendCopyPositionResumeSubscriptionRequest(TCopyPositionResumeRequest request);

  // Linking accounts by API key.
  void ApiKeyGetBrokerList();
  void ApiKeyGetAccountList();
  // This request ID is 32 bits wide, unlike the 64-bit message IDs elsewhere, so a larger ID would
  // lose its upper half.
  void ApiKeyGetAccountStatus(std::int32_t nRequestID);
  void ApiKeyAddAccount(TApiAddAcount request);
  void ApiKeyUpdateAccountName(TApiAddAcount request);
  // This and the next two calls share one record type but are three different requests, so the
  // method name is the only distinction between them.
  void ApiKeyCancelRequest(TApiCancelAccount request);
  void ApiKeyDeleteRequest(TApiCancelAccount request);
  void ApiKeyCancelActiveAccount(TApiCancelAccount request);
  void ApiKeyGenerateRSAKey(TApiKeyRSARequest request);

 protected:
  // Protected and not virtual: deleting through an IRoutingFeed pointer does not compile, which
  // fits g_RoutingFeed as a pointer that owns nothing. The object is destroyed through its own
  // type.
  ~IRoutingFeed() = default;

  // The one way out, for all of the above.
  virtual void PostKrovanRequest(TMessage request) = 0;

 private:
  // Being private, this serves only the operations of this class. Forwarding preserves how the
  // argument was passed: Post(id, std::move(request)) hands TMessage an rvalue, while Post(id,
  // request) hands it an lvalue. With no payload, the message is built from its ID alone.
  template <class... Values>
  void Post(TMessageID id, Values&&... payload) {
    // The message is built directly in the by-value parameter, with no extra move, and from then
    // on belongs to PostKrovanRequest. Overrides can be entered from several threads at once.
    PostKrovanRequest(TMessage(id, std::forward<Values>(payload)...));
  }
};

// Not owned: null until the hub exists, and cleared before it goes.
inline constinit std::atomic<IRoutingFeed*> g_RoutingFeed{nullptr};

}  // namespace velmar

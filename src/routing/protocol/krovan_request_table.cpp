/*
 * Turns a message id into the function that carries out its request. Each row of the table pairs
 * an id with a plain function made from a small template, which takes the typed payload out of the
 * message and passes it to a method of one of the processor's concerns or straight to an encoder.
 * FindRequestHandler goes from the id to a byte index, from there to the row, and returns the
 * function for the caller to run. The table and index are constants, so lookups share no changing
 * state, and a new row updates the id bounds and the index by itself.
 */
#include "routing/protocol/krovan_request_table.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/messages.h"
#include "model/routing/back_office_records.h"
#include "model/routing/screener_search.h"
#include "model/routing/treasury_records.h"
#include "routing/protocol/account_encoders.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/protocol/order_encoders.h"
#include "routing/protocol/risk_encoders.h"
#include "routing/protocol/sub_account_encoders.h"
#include "routing/subprotocols/back_office_requests.h"

namespace velmar {
namespace {

using TProcessor = TKrovanClientProcessor;
using TOrders = TKrovanOrderEntry;
using TBackOffice = TBackOfficeRequests;
using TDumbar = TKrovanDumbarRequests;
using TLinking = TKrovanAccountLinking;
using THistories = TKrovanHistoryDownloads;
using TWallets = TKrovanWalletRequests;
using TSimulator = TKrovanSimulatorRequests;
using TAccounts = TKrovanAccountRequests;

// What the operation returns is of no use here.
template <class Owner, class Result, class... Parameters>
void CallWithPayload(Owner& owner, Result (Owner::*operation)(Parameters...), TMessage& request) {
  // The type asked of the message comes from the operation's own parameters, stripped of const and
  // reference: a method taking const X& reads an X. Changing a parameter type therefore changes
  // what is read here, and the code that posts the message has to change with it. The payload is
  // held by reference, so a method with a non-const reference parameter works on the message's own
  // record and may move out of it.
  auto& payload = request.Get<std::remove_cvref_t<Parameters>...>();
  // With one parameter the payload is the record itself; with several it is a tuple that must be
  // unpacked. The choice has to be made at compile time, because std::apply would not compile on a
  // plain record, nor the direct call on a tuple.
  if constexpr (sizeof...(Parameters) == 1) {
    (owner.*operation)(payload);
  } else {
    // Spreads the tuple over the parameters in their declared order. The elements arrive as lvalue
    // references, so nothing is copied on the way unless the operation takes a parameter by value.
    // A parameter declared as an rvalue reference would not bind here and the row would fail to
    // compile.
    std::apply([&](auto&... values) { (owner.*operation)(values...); }, payload);
  }
}

// Record is deduced from the encoder's signature, so a row of the table names just the encoder.
// The encoder must have exactly this shape: a frame buffer, then one record by reference, with a
// size returned. A request that needs more than one record, or a choice between encoders, goes
// through a method and CallOn instead.
template <class Record>
void SendPayload(TProcessor& processor, std::size_t (*encode)(TFrameBuffer, Record&), TMessage& request) {
  // An encoder taking const X& makes Record deduce as const X, and the const is removed so that
  // the message is asked for X. The result of the send is dropped, so a request whose failure must
  // be logged or answered needs a method that looks at it.
  processor.SendRequest(encode, request.Get<std::remove_const_t<Record>>());
}

// The payload is what that operation of the processor takes.
template <auto Operation>
void Call(TProcessor& processor, TMessage& request) {
  CallWithPayload(processor, Operation, request);
}

// The same for an operation of one of the processor's concerns, which that accessor gives.
template <auto Concern, auto Operation>
void CallOn(TProcessor& processor, TMessage& request) {
  // The accessor is called each time the handler runs, so no pointer to the concern is kept in the
  // table. It must return a reference, since CallWithPayload takes the owner by non-const
  // reference and a temporary would not bind. The operation must also be declared in the
  // accessor's own class: one inherited from a base would make the deduction of Owner conflict.
  CallWithPayload((processor.*Concern)(), Operation, request);
}

// The payload is what that encoder takes. Its frame is sent if the connection allows, and nobody is told.
template <auto Encoder>
void Send(TProcessor& processor, TMessage& request) {
  // Each encoder gives a separate function with the signature of TRequestHandler. The encoder is
  // thus part of the function itself, and the row needs no further data to find it.
  SendPayload(processor, Encoder, request);
}

// The server has no such request.
void HasNoFrame(TProcessor&, TMessage&) {}

// A plain aggregate without constructors, so the rows can be written in braces and the whole table
// evaluated at compile time.
struct TRequestKind {
  // Also sets the size of the index below, which spends one byte on each id between the smallest
  // and the largest. An id far from the others makes that array grow by the whole gap.
  TMessageID nID;
  // A bare function pointer, so a lambda can stand here only if it captures nothing, as the two
  // that ask for the account and broker lists do.
  TRequestHandler Handler;
};

// Use Send when encoding the record is all there is to do, CallOn when a method has to do the
// work, and HasNoFrame for a known id that sends nothing. Rows may stand in any order as long as
// their ids differ. Several ids may share an operation, as the follow and follow edit rows share
// SendFollowStrategy; CallOn passes on the payload without the id, so the operation cannot tell
// from its arguments which one arrived.
constexpr TRequestKind c_arRequestKinds[] = {
    // Orders and strategies.
    {WM_KROVAN_NEW_ORDER, CallOn<&TProcessor::OrderEntry, &TOrders::KrovanNewOrder>},
    {WM_KROVAN_ORDER_CANCEL, CallOn<&TProcessor::OrderEntry, &TOrders::KrovanOrderCancel>},
    {WM_KROVAN_ORDER_CHANGE, CallOn<&TProcessor::OrderEntry, &TOrders::KrovanOrderChange>},
    {WM_KROVAN_BOLETA_DIRETA, CallOn<&TProcessor::OrderEntry, &TOrders::KrovanBoletaDireta>},
    {WM_KROVAN_ACTION, CallOn<&TProcessor::OrderEntry, &TOrders::KrovanAction>},
    {WM_OCO_STRATEGY_ORDER, CallOn<&TProcessor::OrderEntry, &TOrders::KrovanOrderStrategy>},
    {WM_OCO_STRATEGY_POSITION, CallOn<&TProcessor::OrderEntry, &TOrders::KrovanPositionStrategy>},
    {WM_OCO_STRATEGY_CHANGE, CallOn<&TProcessor::OrderEntry, &TOrders::KrovanOCOStrategyChange>},
    {WM_OCO_STRATEGY_REQUEST_ACTIVE, CallOn<&TProcessor::OrderEntry, &TOrders::RequestOCOStrategies>},
    {WM_KROVAN_CONFIRMATION_RESPONSE, Send<BuildConfirmOrderPacket>},
    {WM_KROVAN_QUOTE, Send<BuildRequestQuote>},
    {WM_KROVAN_NEW_TESOURO_ORDER, CallOn<&TProcessor::OrderEntry, &TOrders::KrovanNewTesouroOrder>},
    // History.
    {WM_KROVAN_ORDER_HISTORY, CallOn<&TProcessor::HistoryDownloads, &THistories::RequestOrderHistory>},
    {WM_KROVAN_INCREASE_ORDER_PRIORITY, CallOn<&TProcessor::HistoryDownloads, &THistories::IncreaseHistoryPriority>},
    {WM_KROVAN_REMOVE_ORDER_REQUEST, CallOn<&TProcessor::HistoryDownloads, &THistories::RemoveHistoryRequest>},
    {WM_KROVAN_ORDER_CHECKSUM, CallOn<&TProcessor::HistoryDownloads, &THistories::RequestOrderChecksum>},
    {WM_KROVAN_TRADE_HISTORY, CallOn<&TProcessor::HistoryDownloads, &THistories::RequestTradeHistory>},
    {WM_KROVAN_TRADE_CHECKSUM, Send<BuildTradeChecksumPacket>},
    {WM_KROVAN_EVENT_HISTORY, Send<BuildEventHistoryPacket>},
    {WM_REPLAY_REQUEST, CallOn<&TProcessor::AccountRequests, &TAccounts::ReplayRequest>},
    {WM_KROVAN_ADD_EXCHANGE_TIMEZONE_OFFSET,
     CallOn<&TProcessor::TimeZones, &TKrovanExchangeTimeZones::AddExchangeTimeZoneOffset>},
    // Accounts, positions and passwords.
    {WM_KROVAN_POSITION_SUBSCRIBE, CallOn<&TProcessor::AccountRequests, &TAccounts::SubscribePosition>},
    {WM_KROVAN_POSITION_CURRENCY, Send<BuildClientCurrencyPacket>},
    {WM_KROVAN_POSITION_PAIR_SUBSCRIBE, CallOn<&TProcessor::AccountRequests, &TAccounts::SubscribePairPosition>},
    {WM_KROVAN_SUBSCRIBE_ACCOUNT_REQUEST, Send<BuildSubscribeAccountRequest>},
    {WM_KROVAN_REQUEST_ACCOUNT_LIST, Send<BuildRequestAccountList>},
    {WM_KROVAN_CHANGE_ACCOUNT_NAME, Send<BuildChangeAccountNamePacket>},
    {WM_KROVAN_SINACOR_WALLET_LST, Send<BuildRequestSinacorWalletList>},
    {WM_BACKOFFICE_POSITION_MODE, CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanPositionModeRequest>},
    {WM_BACKOFFICE_ACCOUNT_CONFIG, CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanAccountConfigRequest>},
    // Back office.
    {WM_KROVAN_BACKOFFICE_NOTAS_LIST, Send<TBackOffice::BuildNotasListRequestPacket>},
    {WM_KROVAN_BACKOFFICE_NOTAS, Send<TBackOffice::BuildNotasRequestPacket>},
    {WM_KROVAN_BACKOFFICE_EXTRATO_CC, Send<TBackOffice::BuildExtratoCCRequestPacket>},
    {WM_KROVAN_BACKOFFICE_TARNIS_EXTRATO, Send<TBackOffice::BuildTarnisExtratoRequest>},
    {WM_KROVAN_BACKOFFICE_BALANCE, Send<TBackOffice::BuildBalanceRequestPacket>},
    {WM_KROVAN_BACKOFFICE_PROVENTOS, Send<TBackOffice::BuildProventosRequestPacket>},
    {WM_KROVAN_BACKOFFICE_CORRETAGEM, Send<TBackOffice::BuildCorretagemRequestPacket>},
    {WM_KROVAN_BACKOFFICE_BROKER_INFO, Send<TBackOffice::BuildBrokerInfoRequestPacket>},
    {WM_KROVAN_BACKOFFICE_ACCOUNT_REQUEST, Send<TBackOffice::BuildBackOfficeAccountRequestPacket>},
    {WM_BACKOFFICE_RLP_CONFIRMATION_RESP, Send<TBackOffice::BuildConfirmRLPPacket>},
    {WM_BACKOFFICE_SUB_NEW_POSITION, CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanNewSubscribePosition>},
    {WM_BACKOFFICE_CHANGE_LEVERAGE, Send<TBackOffice::BuildLeverageChangeRequest>},
    {WM_BACKOFFICE_ACCOUNT_TRANSFER, Send<TBackOffice::BuildAccounTransferRequest>},
    // Passwords and limits.
    {WM_KROVAN_PASSWORD_CHANGE, Send<BuildPasswordChangePacket>},
    {WM_KROVAN_PASSWORD_VALIDATE, CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanPasswordValidate>},
    {WM_KROVAN_RESET_PASSWORD, Send<BuildResetPasswordPacket>},
    {WM_KROVAN_EXCHANGE_LIMIT, Send<BuildAccountExchangeLimitRequest>},
    {WM_KROVAN_GET_EXCHANGE_LIMIT, Send<BuildGetAccountExchangeLimitRequest>},
    {WM_KROVAN_GET_ACCOUNT_EXCHANGE_LIMIT_TERMS, Send<BuildGetExchangeLimitTerms>},
    // Sub-accounts.
    {WM_KROVAN_REQUEST_ACCOUNT_SUBACCOUNTS, Send<BuildSubAccountPacket>},
    {WM_KROVAN_SUBACCOUNT_DESC_EDIT, Send<BuildSubAccountDescPacket>},
    {WM_KROVAN_SUBACCOUNT_LIMIT_RESET, Send<BuildSubAccountLimitResetPacket>},
    {WM_KROVAN_SUBACCOUNT_PLAN_DESC_EDIT, Send<BuildSubAccountPlanDescPacket>},
    {WM_KROVAN_SUBACCOUNT_PNLBLOCK, Send<BuildSubAccountPnlBlockPacket>},
    {WM_KROVAN_SUBACCOUNT_ASSETCLASS, Send<BuildSubAccountAssetClassPacket>},
    {WM_KROVAN_SUBACCOUNT_PLAN_PREFIX, Send<BuildSubAccountPlanPrefixPacket>},
    {WM_KROVAN_SUBACCOUNT_ASSETRISK, Send<BuildSubAccountAssetRiskPacket>},
    {WM_KROVAN_SUBACCOUNT_ASSETLIST, Send<BuildSubAccountPlanAssetListPacket>},
    {WM_KROVAN_SUBACCOUNT_GROUP_DESC_EDIT, Send<BuildSubAccountGroupDescPacket>},
    {WM_KROVAN_SUBACCOUNT_GROUP_INSERTION, Send<BuildSubAccountGroupInsertionPacket>},
    {WM_KROVAN_SUBACCOUNT_PROP_EDIT, Send<BuildSubAccountPropEditPacket>},
    {WM_KROVAN_SUBACCOUNT_BROKERAGE_EDIT, Send<BuildSubAccountBrokeragePacket>},
    {WM_KROVAN_SUBACCOUNT_BROKERAGE_PFX_EDIT, Send<BuildSubAccountBrokeragePrefixPacket>},
    {WM_KROVAN_SUBACCOUNT_CRIPTO_BROKERAGE, Send<BuildSubAccountCriptoBrokeragePacket>},
    // Risk and challenges.
    {WM_KROVAN_RISK_SUBSCRIBE, Send<BuildRiskSubscribePacket>},
    {WM_KROVAN_RISK_ACCOUNT_EDIT, Send<BuildRiskAccountEditPacket>},
    {WM_KROVAN_RISK_PREFIX_EDIT, Send<BuildRiskPrefixEditPacket>},
    {WM_KROVAN_RISK_GROUPS_EDIT, Send<BuildRiskGroupEditPacket>},
    {WM_KROVAN_RISK_LIMITS_SUBSCRIBE, CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanSendRiskLimitsSubscribe>},
    {WM_KROVAN_RISK_REQUEST_ALLOCATION, Send<BuildRiskRequestAllocationPacket>},
    {WM_KROVAN_RISK_CREATE, Send<BuildRequestVelmarRiskInnerCreate>},
    {WM_KROVAN_RISK_ACTION, CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanVelmarRiskInnerAction>},
    {WM_KROVAN_ACCOUNT_CHALLENGE_SUBSCRIBE,
     CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanSendAccountChallengeSubscribe>},
    {WM_KROVAN_CHALLENGE_RANKING_SUBSCRIBE, HasNoFrame},
    {WM_KROVAN_CHALLENGE_RANKING_UNSUBSCRIBE, HasNoFrame},
    // Reports, simulator accounts and searches.
    {WM_PERFORMANCE_REQUEST, CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanPerformanceReportRequest>},
    {WM_PERFORMANCE_SUBSCRIBE_REQUEST,
     CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanSubscribeTodayOperations>},
    {WM_PERFORMANCE_SET_TRADE_PRICE, Send<BuildSetTradePricePacket>},
    {WM_SUBACCOUNT_CLOSE_SIMULATED, Send<BuildCloseSubPacket>},
    {WM_SIMBALANCEVARIATION, CallOn<&TProcessor::Simulator, &TSimulator::SimBalanceVariation>},
    {WM_SIMRESETACCOUNT, CallOn<&TProcessor::Simulator, &TSimulator::SimResetAccount>},
    {WM_REQUEST_BALANCE_SIM_CHANGE, CallOn<&TProcessor::Simulator, &TSimulator::RequestChangeSimBalance>},
    {WM_REQUEST_RISK_SIM_UPDATE, CallOn<&TProcessor::Simulator, &TSimulator::RequestSimRiskUpdate>},
    {WM_REQUEST_ASSET_RULE_UPDATE, CallOn<&TProcessor::Simulator, &TSimulator::RequestAssetRuleUpdate>},
    {WM_KROVAN_REQUEST_SCREENER_SEARCH, CallOn<&TProcessor::AccountRequests, &TAccounts::KrovanScreenerSearch>},
    {WM_WALLET_SEARCH_QUERY, CallOn<&TProcessor::AccountRequests, &TAccounts::WalletSearchQuery>},
    // Algorithmic tasks and care orders.
    {WM_DUMBAR_NEW_PARTICIPATIVA, CallOn<&TProcessor::Dumbar, &TDumbar::NewDumbarParticipativa>},
    {WM_DUMBAR_NEW_SPREAD, CallOn<&TProcessor::Dumbar, &TDumbar::NewDumbarSpread>},
    {WM_DUMBAR_NEW_CUSTOM, CallOn<&TProcessor::Dumbar, &TDumbar::NewDumbarCustom>},
    {WM_DUMBAR_CANCEL_TASK, CallOn<&TProcessor::Dumbar, &TDumbar::CancelDumbarTask>},
    {WM_DUMBAR_PAUSE_TASK, CallOn<&TProcessor::Dumbar, &TDumbar::PlayPauseDumbarTask>},
    {WM_DUMBAR_VALIDATE_TASK, CallOn<&TProcessor::Dumbar, &TDumbar::ValidateDumbarTask>},
    {WM_DUMBAR_MANUAL_ORDER, CallOn<&TProcessor::Dumbar, &TDumbar::DumbarManualOrder>},
    {WM_DUMBAR_CASH_ACTION, CallOn<&TProcessor::Dumbar, &TDumbar::DumbarCashAction>},
    {WM_DUMBAR_CORRECTION_ROUTINE, CallOn<&TProcessor::Dumbar, &TDumbar::SendCorrectionRoutine>},
    {WM_DUMBAR_TASK_EVENT_REQUEST, CallOn<&TProcessor::Dumbar, &TDumbar::SendEventRequest>},
    {WM_DUMBAR_REQUEST_HISTORY, CallOn<&TProcessor::Dumbar, &TDumbar::RequestTaskHistory>},
    {WM_DUMBAR_REMOVE_HISTORY_REQUEST, CallOn<&TProcessor::Dumbar, &TDumbar::RemoveTaskHistoryRequest>},
    {WM_DUMBAR_NEW_CARE, CallOn<&TProcessor::Dumbar, &TDumbar::NewDumbarCareOrder>},
    {WM_DUMBAR_CARE_ACTION, CallOn<&TProcessor::Dumbar, &TDumbar::NewDumbarCareAction>},
    {WM_DUMBAR_CARE_MANUALFILL, CallOn<&TProcessor::Dumbar, &TDumbar::NewDumbarCareManualFill>},
    {WM_DUMBAR_REQUEST_CARE_HISTORY, CallOn<&TProcessor::Dumbar, &TDumbar::RequestCareHistory>},
    {WM_DUMBAR_REMOVE_CARE_HISTORY_REQUEST, CallOn<&TProcessor::Dumbar, &TDumbar::RemoveCareHistoryRequest>},
    // Account linking.
    {WM_API_ROUTING_ADD_ACCOUNT, CallOn<&TProcessor::AccountLinking, &TLinking::ApiKeyAddAccount>},
    {WM_API_ROUTING_CANCEL_REQUEST, CallOn<&TProcessor::AccountLinking, &TLinking::ApiKeyCancelRequest>},
    {WM_API_ROUTING_DELETE_REQUEST, CallOn<&TProcessor::AccountLinking, &TLinking::ApiKeyDeleteRequest>},
    {WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT, CallOn<&TProcessor::AccountLinking, &TLinking::ApiKeyCancelActiveAccount>},
    {WM_API_ROUTING_UPDATE_ACCOUNT_NAME, CallOn<&TProcessor::AccountLinking, &TLinking::ApiKeyUpdateAccountName>},
    {WM_API_ROUTING_GET_ACCOUNT_LIST,
     [](TProcessor& processor, TMessage&) { processor.AccountLinking().ApiKeyGetAccountList(); }},
    {WM_API_ROUTING_GET_BROKER_LIST,
     [](TProcessor& processor, TMessage&) { processor.AccountLinking().ApiKeyGetBrokerList(); }},
    {WM_API_ROUTING_GET_ACCOUNT_STATUS, CallOn<&TProcessor::AccountLinking, &TLinking::ApiKeyGetAccountStatus>},
    {WM_API_ROUTING_RSA_REQUEST, CallOn<&TProcessor::AccountLinking, &TLinking::ApiKeyGenerateRSAKey>},
    // Wallets and copy trading.
    {WM_WALLET_NEW_WALLET, CallOn<&TProcessor::WalletRequests, &TWallets::SendNewWallet>},
    {WM_WALLET_CHANGE_STATUS, CallOn<&TProcessor::WalletRequests, &TWallets::SendChangeWalletStatus>},
    {WM_WALLET_TRANSFER_ASSET, CallOn<&TProcessor::WalletRequests, &TWallets::TransferWalletAsset>},
    {WM_WALLET_ACTION, CallOn<&TProcessor::WalletRequests, &TWallets::WalletAction>},
    {WM_WALLET_PERFORMANCE_SUBSCRIBE, CallOn<&TProcessor::WalletRequests, &TWallets::WalletSubscribeTodayOperations>},
    {WM_WALLET_PERFORMANCE_REQUEST, CallOn<&TProcessor::WalletRequests, &TWallets::WalletPerformanceReportRequest>},
    {WM_WALLET_NEW_CONFIG_SIGNAL, CallOn<&TProcessor::WalletRequests, &TWallets::SendCopyCreateEditSignalWallet>},
    {WM_WALLET_STRATEGY_FOLLOW, CallOn<&TProcessor::WalletRequests, &TWallets::SendFollowStrategy>},
    {WM_WALLET_STRATEGY_FOLLOW_EDIT, CallOn<&TProcessor::WalletRequests, &TWallets::SendFollowStrategy>},
    {WM_WALLET_STRATEGY_ACTION, CallOn<&TProcessor::WalletRequests, &TWallets::SendCopyTradeAction>},
    {WM_WALLET_STRATEGY_DETAILS, CallOn<&TProcessor::WalletRequests, &TWallets::RequestSignalWalletDetails>},
    {WM_WALLET_STRATEGY_CHARTINFO, CallOn<&TProcessor::WalletRequests, &TWallets::RequestStrategyChartInfo>},
    {WM_COPY_SUBACCOUNT_FOLLOW_REQUEST, CallOn<&TProcessor::WalletRequests, &TWallets::SendCopySubAccountRequest>},
    {WM_COPY_SUBACCOUNT_PLAN_CREATE_REQUEST,
     CallOn<&TProcessor::WalletRequests, &TWallets::SendCopySubAccountPlanCreateRequest>},
    {WM_COPY_SUBACCOUNT_PLAN_DELETE_REQUEST,
     CallOn<&TProcessor::WalletRequests, &TWallets::SendCopySubAccountPlanDeleteRequest>},
    {WM_COPY_SUBACCOUNT_PLAN_INFO_REQUEST,
     CallOn<&TProcessor::WalletRequests, &TWallets::SendCopySubAccountPlanInfoRequest>},
    {WM_WALLET_STRATEGY_POSITION_RESUME_UPDATE,
     CallOn<&TProcessor::WalletRequests, &TWallets::SendCopyPositionResumeSubscriptionRequest>},
};

// The ids that the table spans, and for each id in between the place of its kind in the table, one past it, or 0 for
// an id of no kind: made once by the compiler, since every request that the client takes is looked up. Of kinds with
// one id, the first in the table is the one found.
constexpr TMessageID c_nFirstRequestID = std::ranges::min(c_arRequestKinds, {}, &TRequestKind::nID).nID;
constexpr TMessageID c_nLastRequestID = std::ranges::max(c_arRequestKinds, {}, &TRequestKind::nID).nID;
// A place is a row's position plus one, kept in a byte. The limit allows 254 rows, so the largest
// place is 254. Without it, a table of 256 rows would store its last place, 256, as 0, and that id
// would look unknown. To go beyond the limit, widen the array's element type, the cast below and
// the local in FindRequestHandler together.
static_assert(std::size(c_arRequestKinds) < 255);
constexpr auto c_arKindPlaceById = [] {
  // Both bounds are inclusive, hence the plus one: ids 100 to 104 need five places. The braces set
  // each place to 0, which is what ids without a row keep.
  std::array<std::uint8_t, c_nLastRequestID - c_nFirstRequestID + 1> places{};
  // Runs backwards so that the earliest row writes last: if rows 1 and 4 had the same id, 5 would
  // be stored first and then replaced by 2. The test compares before it decrements, so three rows
  // are visited as 2, 1, 0 and the unsigned counter is not used after it passes zero.
  for (std::size_t i = std::size(c_arRequestKinds); i-- > 0;) {
    // The plus one keeps row 0 apart from an empty place. If row 0 has the id 7 above the
    // smallest, places[7] becomes 1.
    places[c_arRequestKinds[i].nID - c_nFirstRequestID] = static_cast<std::uint8_t>(i + 1);
  }
  return places;
}();

}  // namespace

// Looks up in constant time and runs nothing. The caller has to test for null before calling the
// result, and must pass the message whose id was looked up, because the handler takes for granted
// the payload type that belongs to that id.
TRequestHandler FindRequestHandler(TMessageID id) {
  // Must come before the subtraction below: an id outside the bounds would index outside the
  // array.
  if (id < c_nFirstRequestID || id > c_nLastRequestID) return nullptr;
  // With 100 as the smallest id, 103 reads place 3. An id that falls in a gap between two kinds
  // passes the range test and reads 0 here.
  const std::uint8_t place = c_arKindPlaceById[id - c_nFirstRequestID];
  // Takes off the one added when the index was built, so place 1 is row 0; place 0 must be caught
  // first, as it would point before the table. Ids listed with HasNoFrame return a real function,
  // so null means an unlisted id and not a request that sends nothing.
  return place != 0 ? c_arRequestKinds[place - 1].Handler : nullptr;
}

}  // namespace velmar

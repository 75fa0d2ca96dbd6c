// The routing requests about accounts: their history, positions and passwords, back office and performance
// reports, sub-accounts, risk and challenges, simulator accounts, wallets and copy trading, and linking by API key.
#include "model/ports/routing_feed.h"

#include "core/enum_texts.h"
#include "core/log_text.h"
#include "core/messages.h"
#include "logging/log.h"
#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/broker_records.h"
#include "model/routing/challenge_records.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/history_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_records.h"
#include "model/routing/risk_records.h"
#include "model/routing/risk_rules.h"
#include "model/routing/screener_search.h"
#include "model/routing/simulator_records.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"
#include "model/routing/wallet_records.h"
#include "model/session/account_linking.h"
#include "platform/number_text.h"

namespace velmar {

// History.

void IRoutingFeed::RoteamentoOrderHistory(std::int32_t nBrokerID, std::string strAccountID, std::string strSubAccountID,
                                          TDateTime dtStart, TDateTime dtEnd, bool bReplay, bool bHistory,
                                          std::int64_t nMessageID, bool bPriority) {
  // The strings arrive by value and are moved into the record, so a caller that passes temporaries
  // pays for no copy. The designators must follow the order in which the record declares its
  // members, not the order of the parameters: C++ rejects them otherwise. nMessageID is the
  // caller's own number and is passed on unchanged. Nothing is checked here, so a dtStart later
  // than dtEnd goes out as given.
  Post(WM_KROVAN_ORDER_HISTORY, KrovanOrderHistoryRec{.nBrokerID = nBrokerID,
                                                      .strAccountID = std::move(strAccountID),
                                                      .strSubAccountID = std::move(strSubAccountID),
                                                      .nMessageID = nMessageID,
                                                      .dtStart = dtStart,
                                                      .dtEnd = dtEnd,
                                                      .bReplay = bReplay,
                                                      .bHistory = bHistory,
                                                      .bPriority = bPriority});
}

// Names the request by broker and account alone. It reuses the order history record, whose other
// members, such as nMessageID, the dates and bPriority, keep their defaults. The message, not the
// bPriority flag, asks for the raise, so a handler must not read that flag here as the caller's
// wish.
void IRoutingFeed::RoteamentoIncreaseHistoryPriority(std::int32_t nBrokerID, std::string strAccountID) {
  Post(WM_KROVAN_INCREASE_ORDER_PRIORITY,
       KrovanOrderHistoryRec{.nBrokerID = nBrokerID, .strAccountID = std::move(strAccountID)});
}

// Carries the same two keys as RoteamentoIncreaseHistoryPriority, broker and account, and nothing
// else. No message id or period is given, so the receiver cannot tell from the record which of
// several history requests for one account was meant.
void IRoutingFeed::RoteamentoRemoveHistoryRequest(std::int32_t nBrokerID, std::string strAccountID) {
  Post(WM_KROVAN_REMOVE_ORDER_REQUEST,
       KrovanOrderHistoryRec{.nBrokerID = nBrokerID, .strAccountID = std::move(strAccountID)});
}

void IRoutingFeed::RoteamentoRequestOrderChecksum(std::int32_t nBrokerID, std::string strAccountID,
                                                  std::int64_t nMessageID) {
  // Shares its record type with RoteamentoOrderHistory, and the message constant is what tells the
  // two apart. The sub-account and the period are not set, so the request covers what broker and
  // account identify.
  Post(
      WM_KROVAN_ORDER_CHECKSUM,
      KrovanOrderHistoryRec{.nBrokerID = nBrokerID, .strAccountID = std::move(strAccountID), .nMessageID = nMessageID});
}

void IRoutingFeed::RoteamentoTradeHistory(std::int32_t nBrokerID, std::string strAccountID, TDateTime dtDate,
                                          std::int64_t nMessageID, std::int64_t nWalletID) {
  // Asks for one date, where the order history takes a start and an end. nWalletID stands before
  // nMessageID because the record declares them so. Both are 64-bit integers, and the designators
  // keep them from being swapped unnoticed.
  Post(WM_KROVAN_TRADE_HISTORY, KrovanTradeHistoryRec{.nBrokerID = nBrokerID,
                                                      .strAccountID = std::move(strAccountID),
                                                      .nWalletID = nWalletID,
                                                      .nMessageID = nMessageID,
                                                      .dtDate = dtDate});
}

void IRoutingFeed::RoteamentoRequestTradeChecksum(std::int32_t nBrokerID, std::string strAccountID,
                                                  std::int64_t nMessageID) {
  // Uses the trade history record without dtDate and nWalletID, which stay at the record's
  // defaults. A new member of that record therefore needs a default that suits this request as
  // well as RoteamentoTradeHistory.
  Post(
      WM_KROVAN_TRADE_CHECKSUM,
      KrovanTradeHistoryRec{.nBrokerID = nBrokerID, .strAccountID = std::move(strAccountID), .nMessageID = nMessageID});
}

void IRoutingFeed::RoteamentoEventHistory(std::int32_t nBrokerID, std::string strAccountID, std::string strClOrdID,
                                          std::int64_t nMessageID) {
  // Narrows the request to one order by adding strClOrdID to broker and account. An empty
  // strClOrdID is not caught here and would be posted like any other.
  Post(WM_KROVAN_EVENT_HISTORY, KrovanOrderEventHistoryRec{.nBrokerID = nBrokerID,
                                                           .strAccountID = std::move(strAccountID),
                                                           .strClOrdID = std::move(strClOrdID),
                                                           .nMessageID = nMessageID});
}

void IRoutingFeed::KrovanRequestReplay(std::int32_t nBrokerID, std::int64_t nMessageID, TAssetIdentifier AssetID,
                                       TDateTime dtDate) {
  // AssetID is taken by value and moved on, so the caller's identifier stays intact if it passed
  // an lvalue. The day goes in dtDate, and the replay has no end date in this request.
  Post(WM_REPLAY_REQUEST,
       KrovanReplayRequest{
           .nBrokerID = nBrokerID, .nMessageID = nMessageID, .AssetID = std::move(AssetID), .dtDate = dtDate});
}

// Carries no broker and no message id: the offset belongs to an exchange, and the caller gives
// nothing by which an answer could be matched. nOffset is signed, so offsets in both directions
// fit.
void IRoutingFeed::AddExchangeTimeZoneOffset(std::uint8_t nBolsa, std::int32_t nOffset) {
  Post(WM_KROVAN_ADD_EXCHANGE_TIMEZONE_OFFSET, ExchangeOffset{.nBolsa = nBolsa, .nOffset = nOffset});
}

// Accounts, positions and passwords.

void IRoutingFeed::RoteamentoRequestPositions(std::int32_t nBrokerID, bool bAveragePrice, std::int64_t nMessageID) {
  // This request always subscribes: bSubscribed is fixed to true and the caller has no say in it.
  // The flag picks the price basis: bAveragePrice true gives aptAvgPrice, false gives
  // aptOpenPrice. RoteamentoSubscribeAccountRequest takes the enum itself instead, and can also
  // unsubscribe.
  Post(WM_KROVAN_POSITION_SUBSCRIBE,
       KrovanPositionRequest{.nBrokerID = nBrokerID,
                             .nMessageID = nMessageID,
                             .bSubscribed = true,
                             .aptPrice = bAveragePrice ? TAvgPriceType::aptAvgPrice : TAvgPriceType::aptOpenPrice});
}

void IRoutingFeed::RoteamentoCurrencyPosition(std::int32_t nBrokerID, std::string strCurrency,
                                              std::int64_t nMessageID) {
  // Asks by currency rather than by account, so no account id is set. strCurrency is passed as the
  // caller spells it, with no change of case and no check for an empty text.
  Post(WM_KROVAN_POSITION_CURRENCY,
       KrovanPositionCurrencyRequest{
           .nBrokerID = nBrokerID, .nMessageID = nMessageID, .strCurrency = std::move(strCurrency)});
}

void IRoutingFeed::RoteamentoSubscribeAccountRequest(std::int32_t nBrokerID, std::string strAccountID, bool bSubscribe,
                                                     TAvgPriceType AvgPriceType, std::int64_t nRequestID) {
  // One message serves both directions, and bSubscribe tells them apart. The caller's number
  // travels as nRequestID here, not as nMessageID as in most of the neighbouring requests.
  Post(WM_KROVAN_SUBSCRIBE_ACCOUNT_REQUEST, TSubscribeAccountRequest{.nBrokerID = nBrokerID,
                                                                     .strAcountID = std::move(strAccountID),
                                                                     .bSubscribe = bSubscribe,
                                                                     .AvgPriceType = AvgPriceType,
                                                                     .nRequestID = nRequestID});
}

void IRoutingFeed::RoteamentoRequestAccountList(std::int32_t nBrokerID, TDateTime dtLastUpdate,
                                                std::int64_t nRequestID) {
  // dtLastUpdate goes out untouched, a zero date included: no default is put in its place here.
  Post(WM_KROVAN_REQUEST_ACCOUNT_LIST,
       TAccountListRequest{.nBrokerID = nBrokerID, .dtLastUpdate = dtLastUpdate, .nRequestID = nRequestID});
}

// Takes a finished record and posts it unaltered. As with the other methods that take a whole
// record, filling in the broker, the account and the message id is up to the caller, and a member
// left unset travels at its default. The value parameter lets a caller move its record in or keep
// a copy.
void IRoutingFeed::RoteamentoRequestChangeAccountName(AccountInfo request) {
  Post(WM_KROVAN_CHANGE_ACCOUNT_NAME, std::move(request));
}

void IRoutingFeed::RoteamentoChangePositionMode(std::int32_t nBrokerID, std::string strAccountID, bool bSimulator,
                                                std::int64_t nMessageID, std::string strTicker, std::uint8_t nBolsa,
                                                TPositionMode pmPositionMode) {
  // The record holds the mode together with the asset it applies to, given as ticker and exchange.
  // bSimulator is the third parameter but comes last in the list, because the designators keep the
  // record's order.
  Post(WM_BACKOFFICE_POSITION_MODE, TPositionModeRequest{.nBrokerID = nBrokerID,
                                                         .strAccountID = std::move(strAccountID),
                                                         .nMessageID = nMessageID,
                                                         .strTicker = std::move(strTicker),
                                                         .nBolsa = nBolsa,
                                                         .pmPositionMode = pmPositionMode,
                                                         .bSimulator = bSimulator});
}

void IRoutingFeed::RoteamentoRequestAccountConfig(std::int32_t nBrokerID, std::string strAccountID, bool bSimulator,
                                                  std::int64_t nMessageID, std::string strTicker, std::uint8_t nBolsa) {
  // Posts the same record type as RoteamentoChangePositionMode, but under another message and with
  // pmPositionMode left at its default. That value is no choice of the caller's, so whoever
  // handles this message must not apply it as a new mode.
  Post(WM_BACKOFFICE_ACCOUNT_CONFIG, TPositionModeRequest{.nBrokerID = nBrokerID,
                                                          .strAccountID = std::move(strAccountID),
                                                          .nMessageID = nMessageID,
                                                          .strTicker = std::move(strTicker),
                                                          .nBolsa = nBolsa,
                                                          .bSimulator = bSimulator});
}

void IRoutingFeed::RoteamentoSendPasswordChange(std::int32_t nBrokerID, std::int64_t nMessageID,
                                                std::string strOldPassword, std::string strNewPassword) {
  // Old and new password are both plain strings, so the compiler would not notice an exchange of
  // the two; the designators make it visible. Neither is written to the log here, unlike the
  // arguments of the report requests further down. Keep that in mind when adding a log line.
  Post(WM_KROVAN_PASSWORD_CHANGE, KrovanPasswordChangeRequestRec{.nBrokerID = nBrokerID,
                                                                 .nMessageID = nMessageID,
                                                                 .strOldPassword = std::move(strOldPassword),
                                                                 .strNewPassword = std::move(strNewPassword)});
}

// Sends one password with the broker and the message id, and no account id.
void IRoutingFeed::RoteamentoSendPasswordValidate(std::int32_t nBrokerID, std::int64_t nMessageID,
                                                  std::string strPassword) {
  Post(WM_KROVAN_PASSWORD_VALIDATE,
       KrovanPasswordValidateRec{
           .nBrokerID = nBrokerID, .nMessageID = nMessageID, .strPassword = std::move(strPassword)});
}

// Has a record type and a message of its own, apart from the change and validate requests. What
// the record must contain is up to the caller, since nothing in it is read or completed here.
void IRoutingFeed::RoteamentoSendResetPassword(ResetPassword request) {
  Post(WM_KROVAN_RESET_PASSWORD, std::move(request));
}

void IRoutingFeed::RoteamentoSendAccountExchangeLimit(std::int32_t nBrokerID, std::string strAccountID, double dLimit,
                                                      double dMaxAcptLoss, std::string strRequestID,
                                                      std::int64_t nMessageID) {
  // Two identifiers travel together: strRequestID as text and nMessageID as a number, both chosen
  // by the caller. dLimit and dMaxAcptLoss are both doubles and follow each other in the parameter
  // list, so check their order at the call. Negative or zero amounts are not refused here.
  Post(WM_KROVAN_EXCHANGE_LIMIT, KrovanAccountExchangeLimitRequestRec{.nBrokerID = nBrokerID,
                                                                      .nMessageID = nMessageID,
                                                                      .strRequestID = std::move(strRequestID),
                                                                      .strAccountID = std::move(strAccountID),
                                                                      .dLimit = dLimit,
                                                                      .dMaxAcptLoss = dMaxAcptLoss});
}

void IRoutingFeed::RoteamentoGetAccountExchangeLimit(std::int32_t nBrokerID, std::string strAccountID,
                                                     std::string strRequestID, std::int64_t nMessageID) {
  // The reading counterpart of RoteamentoSendAccountExchangeLimit. It has its own record type, in
  // which no amount is set, and carries the same pair of identifiers.
  Post(WM_KROVAN_GET_EXCHANGE_LIMIT, TKrovanAccountExchangeLimitValueRec{.nBrokerID = nBrokerID,
                                                                         .nMessageID = nMessageID,
                                                                         .strRequestID = std::move(strRequestID),
                                                                         .strAccountID = std::move(strAccountID)});
}

void IRoutingFeed::RoteamentoGetExchangeLimitTerms(std::int32_t nBrokerID, std::string strRequestID,
                                                   std::int64_t nMessageID) {
  // Asks at broker level: no account is named, although the text and the numeric identifier are
  // both sent as in the two limit requests above.
  Post(WM_KROVAN_GET_ACCOUNT_EXCHANGE_LIMIT_TERMS,
       TKrovanAccountExchangeLimitTermsRequestRec{
           .nBrokerID = nBrokerID, .nMessageID = nMessageID, .strRequestID = std::move(strRequestID)});
}

void IRoutingFeed::RoteamentoRequestPairPosition(std::int32_t nBrokerID, std::string strAccountID,
                                                 std::string strSubAccountID, const std::string& strTicker,
                                                 std::uint8_t nBolsa, bool bSubscribe, std::int64_t nMessageID) {
  // Without a Krovan client nothing is posted, and the log line below is skipped too, so the log
  // does not claim a request that was never made.
  if (!HasKrovanClient()) return;
  // This record is filled by position, not by name. The values must match the declaration order of
  // KrovanPairPositionRequest: strAccountID and strSubAccountID are neighbours of one type, and
  // swapping them would still compile. If a member is inserted or moved in that record, this line
  // must follow.
  Post(WM_KROVAN_POSITION_PAIR_SUBSCRIBE,
       KrovanPairPositionRequest{nBrokerID, std::move(strAccountID), std::move(strSubAccountID), nMessageID, bSubscribe,
                                 strTicker, nBolsa});
  // Logging after the post works here because strTicker is a const reference that the record
  // copied, so the text is still whole. strAccountID and strSubAccountID have been moved from by
  // now and must not be added to this line; to log them, put the log before the post as the report
  // requests do. The wording is the same whether bSubscribe is true or false.
  AppendLogRoteamento("TKrovanClient.RoteamentoRequestPairPosition: Requested pair position | Ticker={} | Bolsa={}",
                      strTicker, BolsaToStr(nBolsa));
}

// Back office.

void IRoutingFeed::RoteamentoBackOfficeAccountRequest(std::int32_t nBrokerID, std::string strAccountID,
                                                      std::int64_t nMessageID) {
  // A single lookup keyed by broker and account, with no subscribe flag in what is set.
  Post(WM_KROVAN_BACKOFFICE_ACCOUNT_REQUEST,
       KrovanBackOfficeAccountRec{
           .nBrokerID = nBrokerID, .strAccountID = std::move(strAccountID), .nMessageID = nMessageID});
}

void IRoutingFeed::RoteamentoBackOfficeSubscribePosition(std::int32_t nBrokerID, std::int64_t nMessageID,
                                                         std::string strAccountID) {
  // Shares WM_BACKOFFICE_SUB_NEW_POSITION with the unsubscribe method below. bSubscribe must be
  // set to true here, as it is what distinguishes the two requests apart from the account.
  Post(
      WM_BACKOFFICE_SUB_NEW_POSITION,
      KrovanBackOfficeNewPositionRec{
          .nBrokerID = nBrokerID, .nMessageID = nMessageID, .bSubscribe = true, .strAccount = std::move(strAccountID)});
}

// Sets neither bSubscribe nor strAccount. It relies on bSubscribe not being true by default:
// giving that member a true default would turn this call into a subscription without an account.
// The account that was subscribed is not named, so the request speaks for the broker as a whole.
void IRoutingFeed::RoteamentoBackOfficeUnsubscribePosition(std::int32_t nBrokerID, std::int64_t nMessageID) {
  Post(WM_BACKOFFICE_SUB_NEW_POSITION,
       KrovanBackOfficeNewPositionRec{.nBrokerID = nBrokerID, .nMessageID = nMessageID});
}

// The record is complete when it arrives; no leverage value is read, bounded or rounded before the
// post.
void IRoutingFeed::RoteamentoBackOfficeChangeLeverage(TLeverageChangeRequest request) {
  Post(WM_BACKOFFICE_CHANGE_LEVERAGE, std::move(request));
}

void IRoutingFeed::RoteamentoBackOfficeAccountTransfer(std::int32_t nBrokerID, std::string strAccountID,
                                                       std::uint8_t SourceExchange, std::uint8_t DestExchange,
                                                       std::string strTicker, std::int64_t nQtd,
                                                       std::int64_t nMessageID) {
  // Moves nQtd of one ticker from SourceExchange to DestExchange within one account. Both
  // exchanges are bytes and sit side by side, so a swapped call would compile and reverse the
  // transfer. Equal exchanges and a zero or negative quantity are not filtered here.
  Post(WM_BACKOFFICE_ACCOUNT_TRANSFER, TAccountTransfer{.nBrokerID = nBrokerID,
                                                        .strAccountID = std::move(strAccountID),
                                                        .SourceExchange = SourceExchange,
                                                        .DestExchange = DestExchange,
                                                        .strTicker = std::move(strTicker),
                                                        .nQtd = nQtd,
                                                        .nMessageID = nMessageID});
}

void IRoutingFeed::RoteamentoRequestNotasList(std::int32_t nBrokerID, std::int64_t nMessageID,
                                              std::string strAccountID) {
  // Asks for the list for an account, with neither date nor exchange. RoteamentoRequestNota adds
  // these two to ask for a single one.
  Post(WM_KROVAN_BACKOFFICE_NOTAS_LIST,
       KrovanNotasListRequestRec{
           .nBrokerID = nBrokerID, .nMessageID = nMessageID, .strAccountID = std::move(strAccountID)});
}

void IRoutingFeed::RoteamentoRequestNota(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID,
                                         std::uint8_t nBolsa, TDateTime dtDate) {
  // The record type is also used by RoteamentoRequestExtratoCC. nVersion, nExtratoType and
  // dtDataFinal belong to that other use and are left at their defaults here, so changing those
  // defaults changes this request as well.
  Post(WM_KROVAN_BACKOFFICE_NOTAS, KrovanNotasRequestRec{.nBrokerID = nBrokerID,
                                                         .nMessageID = nMessageID,
                                                         .strAccountID = std::move(strAccountID),
                                                         .nBolsa = nBolsa,
                                                         .dtDate = dtDate});
}

// Carries broker, message id and account, and no date: the caller cannot ask here for the balance
// of an earlier day.
void IRoutingFeed::RoteamentoRequestBalance(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID) {
  Post(WM_KROVAN_BACKOFFICE_BALANCE,
       KrovanBalanceRequestRec{
           .nBrokerID = nBrokerID, .nMessageID = nMessageID, .strAccountID = std::move(strAccountID)});
}

void IRoutingFeed::RoteamentoRequestProventos(std::int32_t nBrokerID, std::int64_t nMessageID,
                                              std::string strAccountID) {
  // Like the balance request, it names the account but no period.
  Post(WM_KROVAN_BACKOFFICE_PROVENTOS,
       KrovanProventosRequestRec{
           .nBrokerID = nBrokerID, .nMessageID = nMessageID, .strAccountID = std::move(strAccountID)});
}

void IRoutingFeed::RoteamentoRequestCorretagem(std::int32_t nBrokerID, std::int64_t nMessageID, TDateTime dtStartDate,
                                               TDateTime dtEndDate) {
  // Works on a broker and a period, without an account. Both dates are passed as they come: a zero
  // end date is not replaced by the start date, in contrast to RoteamentoRequestExtratoCC.
  Post(WM_KROVAN_BACKOFFICE_CORRETAGEM,
       KrovanCorretagemRequestRec{
           .nBrokerID = nBrokerID, .nMessageID = nMessageID, .dtStartDate = dtStartDate, .dtEndDate = dtEndDate});
}

void IRoutingFeed::RoteamentoRequestBrokerInfo(std::int32_t nBrokerID, std::int64_t nMessageID) {
  Post(WM_KROVAN_BACKOFFICE_BROKER_INFO, TKrovanBrokerInfoRequestRec{.nBrokerID = nBrokerID, .nMessageID = nMessageID});
}

void IRoutingFeed::RoteamentoRequestSinacorWalletLst(std::int32_t nBrokerID, std::int64_t nMessageID) {
  Post(WM_KROVAN_SINACOR_WALLET_LST, SinacorWalletLstRequest{.nBrokerID = nBrokerID, .nMessageID = nMessageID});
}

// Uses a record and a message of its own and shares nothing with RoteamentoRequestExtratoCC below,
// so the version and date rules of that method do not apply to this one.
void IRoutingFeed::RoteamentoSendTarnisExtratoRequest(KrovanExtratoRequest request) {
  Post(WM_KROVAN_BACKOFFICE_TARNIS_EXTRATO, std::move(request));
}

void IRoutingFeed::RoteamentoRequestExtratoCC(std::int32_t nBrokerID, std::int64_t nMessageID, std::string strAccountID,
                                              TDateTime dtDate, TDateTime dtDataFinal, std::uint8_t nBolsa,
                                              TExtratoType nExtratoType) {
  // The request starts as version 1, which has a single date and a blank in place of the exchange.
  // nBolsa is a character code in this record, so ' ' means the byte 32, not 0. The arguments
  // dtDataFinal and nExtratoType have no place in this form and are ignored unless the branch
  // below runs.
  KrovanNotasRequestRec request{.nVersion = 1,
                                .nBrokerID = nBrokerID,
                                .nMessageID = nMessageID,
                                .strAccountID = std::move(strAccountID),
                                .nBolsa = ' ',
                                .dtDate = dtDate};
  // Exchange 0 means that the caller named none, and the version 1 request goes out as it is. Any
  // other value upgrades the request to version 2, which is the form that carries an exchange, a
  // statement type and a final date. These members must change together with nVersion: with nBolsa
  // 0, a final date given by the caller is not sent.
  if (nBolsa != 0) {
    request.nVersion = 2;
    request.nBolsa = nBolsa;
    request.nExtratoType = nExtratoType;
    // A zero final date stands for "not given" and becomes the start date, so the period is that
    // one day. With dtDate 45000 and dtDataFinal 0 the record gets 45000 to 45000; with
    // dtDataFinal 45010 it gets 45000 to 45010. A final date earlier than dtDate is kept as it is.
    request.dtDataFinal = dtDataFinal == 0 ? dtDate : dtDataFinal;
  }
  // request is a local that is not read again, so it can be moved out whatever version it ended up
  // with.
  Post(WM_KROVAN_BACKOFFICE_EXTRATO_CC, std::move(request));
}

// Performance reports.

void IRoutingFeed::RoteamentoRequestPerformanceReport(std::int32_t nBrokerID, std::string strAccountID,
                                                      std::string strSubAccountID, TDateTime dtStart, TDateTime dtEnd,
                                                      std::int64_t nMessageID) {
  // Leaves before the log line as well as before the post, so that the log lists a report request
  // only if there was a client to pass it to.
  if (!HasKrovanClient()) return;
  // The log line has to come before the post: the post moves strAccountID and strSubAccountID
  // away, and logging them afterwards would read moved-from strings. The same order is kept in the
  // report methods that follow.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoRequestPerformanceReport : Broker={} AccountID={} SubAccountID={} Start={} End={} "
      "MessageID={}",
      nBrokerID, strAccountID, strSubAccountID, DateTimeToLogStr(dtStart), DateTimeToLogStr(dtEnd), nMessageID);
  // RequestPerformance is shared by the account and the wallet reports, and by one-time and
  // subscribed ones. Here the account pair and the period are set, while the wallet members,
  // nIDLast and bSubscribe keep their defaults.
  Post(WM_PERFORMANCE_REQUEST, RequestPerformance{.nBrokerID = nBrokerID,
                                                  .nMessageID = nMessageID,
                                                  .strAccount = std::move(strAccountID),
                                                  .strSubAccount = std::move(strSubAccountID),
                                                  .dtStart = dtStart,
                                                  .dtEnd = dtEnd});
}

void IRoutingFeed::RoteamentoSubscribeReport(std::int32_t nBrokerID, std::string strAccountID,
                                             std::string strSubAccountID, std::uint64_t nIDLast,
                                             std::int64_t nMessageID) {
  if (!HasKrovanClient()) return;
  // nIDLast is logged with the request, which shows from which point the caller wanted to go on.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoSubscribeReport : Broker={} AccountID={} SubAccountID={} IDLast={} MessageID={}",
      nBrokerID, strAccountID, strSubAccountID, nIDLast, nMessageID);
  // A subscription is placed by nIDLast instead of by dates, so dtStart and dtEnd stay unset.
  // bSubscribe is true because the unsubscribe request uses this very message.
  Post(WM_PERFORMANCE_SUBSCRIBE_REQUEST, RequestPerformance{.nBrokerID = nBrokerID,
                                                            .nMessageID = nMessageID,
                                                            .strAccount = std::move(strAccountID),
                                                            .strSubAccount = std::move(strSubAccountID),
                                                            .nIDLast = nIDLast,
                                                            .bSubscribe = true});
}

void IRoutingFeed::RoteamentoUnsubscribeReport(std::int32_t nBrokerID, std::string strAccountID,
                                               std::string strSubAccountID, std::int64_t nMessageID) {
  if (!HasKrovanClient()) return;
  // The strings are still intact at this point; the post below takes them.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoUnsubscribeReport : Broker={} AccountID={} SubAccountID={} MessageID={}", nBrokerID,
      strAccountID, strSubAccountID, nMessageID);
  // Same message and same account pair as the subscription, but without bSubscribe, whose default
  // has to mean "unsubscribe". nIDLast is left out too, so the subscription is identified by
  // broker, account and sub-account and not by where it began.
  Post(WM_PERFORMANCE_SUBSCRIBE_REQUEST, RequestPerformance{.nBrokerID = nBrokerID,
                                                            .nMessageID = nMessageID,
                                                            .strAccount = std::move(strAccountID),
                                                            .strSubAccount = std::move(strSubAccountID)});
}

void IRoutingFeed::WalletRequestPerformanceReport(std::int32_t nBrokerID, TWalletType wtWallet, TWalletModel wmModel,
                                                  std::int64_t nMessageID, TDateTime dtStart, TDateTime dtEnd,
                                                  std::int64_t nWalletID, std::int64_t nUserID) {
  if (!HasKrovanClient()) return;
  // The text names the same method as the account report does; the leading nWalletID field is what
  // tells a wallet's entry from an account's when reading the log. nUserID, wtWallet and wmModel
  // are sent but not logged.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoRequestPerformanceReport : nWalletID={} Broker={} Start={} End={} MessageID={}",
      nWalletID, nBrokerID, DateTimeToLogStr(dtStart), DateTimeToLogStr(dtEnd), nMessageID);
  // The wallet form of the performance request: wallet id, user, type and model take the place of
  // strAccount and strSubAccount, which remain unset. nUserID and nWalletID are both 64-bit and
  // come in the opposite order in the parameter list, which the designators make harmless.
  Post(WM_WALLET_PERFORMANCE_REQUEST, RequestPerformance{.nBrokerID = nBrokerID,
                                                         .nMessageID = nMessageID,
                                                         .dtStart = dtStart,
                                                         .dtEnd = dtEnd,
                                                         .nUserID = nUserID,
                                                         .nWalletID = nWalletID,
                                                         .wtWallet = wtWallet,
                                                         .wmModel = wmModel});
}

void IRoutingFeed::WalletSubscribeReport(std::int32_t nBrokerID, TWalletType wtWallet, TWalletModel wmModel,
                                         std::int64_t nMessageID, std::uint64_t nIDLast, std::int64_t nWalletID,
                                         std::int64_t nUserID) {
  if (!HasKrovanClient()) return;
  AppendLogRoteamento("TDataFeedManager.RoteamentoSubscribeReport : nWalletID={} Broker={} IDLast={} MessageID={}",
                      nWalletID, nBrokerID, nIDLast, nMessageID);
  // Follows the pattern of the account subscription, with nIDLast and bSubscribe set and no dates,
  // but under the wallet's own message. wtWallet and wmModel go along with the wallet id.
  Post(WM_WALLET_PERFORMANCE_SUBSCRIBE, RequestPerformance{.nBrokerID = nBrokerID,
                                                           .nMessageID = nMessageID,
                                                           .nIDLast = nIDLast,
                                                           .bSubscribe = true,
                                                           .nUserID = nUserID,
                                                           .nWalletID = nWalletID,
                                                           .wtWallet = wtWallet,
                                                           .wmModel = wmModel});
}

void IRoutingFeed::WalletUnsubscribeReport(std::int32_t nBrokerID, TWalletType wtWallet, TWalletModel wmModel,
                                           std::int64_t nMessageID, std::int64_t nWalletID, std::int64_t nUserID) {
  if (!HasKrovanClient()) return;
  AppendLogRoteamento("TDataFeedManager.RoteamentoUnsubscribeReport : nWalletID={} Broker={} MessageID={}", nWalletID,
                      nBrokerID, nMessageID);
  // Repeats the wallet's identifying members from the subscription, so that the same wallet is
  // meant, and omits bSubscribe and nIDLast. As with accounts, the default of bSubscribe decides
  // what this message means.
  Post(WM_WALLET_PERFORMANCE_SUBSCRIBE, RequestPerformance{.nBrokerID = nBrokerID,
                                                           .nMessageID = nMessageID,
                                                           .nUserID = nUserID,
                                                           .nWalletID = nWalletID,
                                                           .wtWallet = wtWallet,
                                                           .wmModel = wmModel});
}

void IRoutingFeed::RoteamentoReportSetTradePrice(ChangeTradePrice request) {
  if (!HasKrovanClient()) return;
  // Reads the members of request while it still owns them; the move below empties its strings. The
  // price is turned into text by FloatToStr rather than left to the format string, and the asset
  // goes in as one text through ToString.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoReportSetTradePrice : Broker={} AccountID={} SubAccountID={} AssetID={} "
      "OperationID={} TradeID={} Price={} MessageID={}",
      request.nBrokerID, request.strAccount, request.strSubAccount, request.AssetID.ToString(), request.nOperationID,
      request.nTradeID, FloatToStr(request.dPrice), request.nMessageID);
  Post(WM_PERFORMANCE_SET_TRADE_PRICE, std::move(request));
}

// Sub-accounts.

void IRoutingFeed::RoteamentoRequestSubAccounts(std::int32_t nBrokerID, std::string strAccountID,
                                                std::int64_t nMessageID) {
  // Borrows the order history record as a plain carrier for broker, account and message id. The
  // dates and history flags in it have no meaning for this request.
  Post(
      WM_KROVAN_REQUEST_ACCOUNT_SUBACCOUNTS,
      KrovanOrderHistoryRec{.nBrokerID = nBrokerID, .strAccountID = std::move(strAccountID), .nMessageID = nMessageID});
}

void IRoutingFeed::RoteamentoSendSubAccountDesc(SubAccountEditRequest request) {
  Post(WM_KROVAN_SUBACCOUNT_DESC_EDIT, std::move(request));
}

// Takes the same record type as RoteamentoSendSubAccountDesc. The message alone makes it a reset
// and not an edit, so a mistaken constant in either method would compile and do the other's work.
void IRoutingFeed::RoteamentoSendSubAccountLimitReset(SubAccountEditRequest request) {
  Post(WM_KROVAN_SUBACCOUNT_LIMIT_RESET, std::move(request));
}

void IRoutingFeed::RoteamentoSendSubAccountPlanDesc(SubAccountPlanEditRequest request) {
  Post(WM_KROVAN_SUBACCOUNT_PLAN_DESC_EDIT, std::move(request));
}

// Shares SubAccountPlanEditRequest with RoteamentoSendSubAccountPlanDesc, and here too the message
// decides how the record is to be understood.
void IRoutingFeed::RoteamentoSendSubAccountPnlBlock(SubAccountPlanEditRequest request) {
  Post(WM_KROVAN_SUBACCOUNT_PNLBLOCK, std::move(request));
}

void IRoutingFeed::RoteamentoSendSubAccountAssetClass(SubAccountAsset request) {
  Post(WM_KROVAN_SUBACCOUNT_ASSETCLASS, std::move(request));
}

// The record type is a forex one, ForexPrefixRequest, although the message speaks of a plan's
// prefix in general; the caller has to fill that type.
void IRoutingFeed::RoteamentoSendSubAccountPlanPrefix(ForexPrefixRequest request) {
  Post(WM_KROVAN_SUBACCOUNT_PLAN_PREFIX, std::move(request));
}

void IRoutingFeed::RoteamentoSendSubAccountAssetRisk(SubAssetRisk request) {
  Post(WM_KROVAN_SUBACCOUNT_ASSETRISK, std::move(request));
}

void IRoutingFeed::RoteamentoSendSubAccountPlanAssetList(SubAccountPlanListRequest request) {
  Post(WM_KROVAN_SUBACCOUNT_ASSETLIST, std::move(request));
}

void IRoutingFeed::RoteamentoSendSubAccountGroupDesc(SubAccountGroupEditRequest request) {
  Post(WM_KROVAN_SUBACCOUNT_GROUP_DESC_EDIT, std::move(request));
}

// Insertion and description edit use one record type for groups. Nothing here checks whether the
// group already exists, so the caller must choose the right method of the two.
void IRoutingFeed::RoteamentoSendSubAccountGroupInsertion(SubAccountGroupEditRequest request) {
  Post(WM_KROVAN_SUBACCOUNT_GROUP_INSERTION, std::move(request));
}

void IRoutingFeed::RoteamentoSendSubAccountPropEdit(SubAccountPropEditRequest request) {
  Post(WM_KROVAN_SUBACCOUNT_PROP_EDIT, std::move(request));
}

// Brokerage is sent in three separate forms, in this method and the two below: the general one,
// one by prefix, and one for crypto. Each has its own record type, so mixing them up fails to
// compile.
void IRoutingFeed::RoteamentoSendSubAccountBrokerage(KrovanSubAccountBrokerageRec request) {
  Post(WM_KROVAN_SUBACCOUNT_BROKERAGE_EDIT, std::move(request));
}

void IRoutingFeed::RoteamentoSendSubAccountBrokeragePrefix(KrovanSubAccountBrokeragePrefixRec request) {
  Post(WM_KROVAN_SUBACCOUNT_BROKERAGE_PFX_EDIT, std::move(request));
}

void IRoutingFeed::RoteamentoSendSubAccountCriptoBrokerage(KrovanSubAccountCriptoBrokerageRec request) {
  Post(WM_KROVAN_SUBACCOUNT_CRIPTO_BROKERAGE, std::move(request));
}

// Risk and challenges.

void IRoutingFeed::RoteamentoRiskSubscribe(std::int32_t nBrokerID, std::int64_t nMessageID) {
  // Subscribes at broker level, without an account and without a flag that could turn the request
  // into its opposite.
  Post(WM_KROVAN_RISK_SUBSCRIBE, KrovanRiskSubscribeRec{.nBrokerID = nBrokerID, .nMessageID = nMessageID});
}

void IRoutingFeed::RoteamentoSendRiskAccountDesc(KrovanRiskAccountRec request) {
  Post(WM_KROVAN_RISK_ACCOUNT_EDIT, std::move(request));
}

void IRoutingFeed::RoteamentoSendRiskPrefixDesc(KrovanRiskPrefixRec request) {
  Post(WM_KROVAN_RISK_PREFIX_EDIT, std::move(request));
}

void IRoutingFeed::RoteamentoSendRiskGroupDesc(KrovanRiskGroupRec request) {
  Post(WM_KROVAN_RISK_GROUPS_EDIT, std::move(request));
}

void IRoutingFeed::RoteamentoRiskLimitsSubscribe(std::int32_t nBrokerID, std::string strAccountID,
                                                 std::int64_t nMessageID, bool bSubscribe) {
  // One message subscribes and unsubscribes, depending on bSubscribe. The id is brought to 32 bits
  // by an explicit cast, since braces refuse an implicit narrowing: an id up to 2147483647 arrives
  // unchanged, so this request needs ids in that range if answers are to be matched by them.
  Post(WM_KROVAN_RISK_LIMITS_SUBSCRIBE,
       KrovanRiskLimitsSubscribeRec{.nBrokerID = nBrokerID,
                                    .nMessageID = static_cast<std::int32_t>(nMessageID),
                                    .strAccount = std::move(strAccountID),
                                    .bSubscribe = bSubscribe});
}

void IRoutingFeed::RoteamentoRequestRiskAllocation(std::int32_t nBrokerID, std::int64_t nMessageID,
                                                   std::string strAccountID, bool bSendHistory) {
  // bSendHistory is handed on as the caller's choice; the request itself holds no period for that
  // history.
  Post(WM_KROVAN_RISK_REQUEST_ALLOCATION, KrovanRiskAllocationRec{.nBrokerID = nBrokerID,
                                                                  .nMessageID = nMessageID,
                                                                  .strAccountID = std::move(strAccountID),
                                                                  .bSendHistory = bSendHistory});
}

void IRoutingFeed::RoteamentoVelmarRiskInnerCreate(TVelmarRiskInner request) {
  Post(WM_KROVAN_RISK_CREATE, std::move(request));
}

// Acts through a record of its own type, TVelmarRiskInnerAction, so it cannot be confused with the
// record that RoteamentoVelmarRiskInnerCreate posts.
void IRoutingFeed::RoteamentoVelmarRiskInnerAction(TVelmarRiskInnerAction request) {
  Post(WM_KROVAN_RISK_ACTION, std::move(request));
}

void IRoutingFeed::RoteamentoAccountChallengeSubscribe(std::int32_t nBrokerID, std::string strAccountID,
                                                       std::int64_t nMessageID, bool bSubscribe) {
  // Both directions go through this one message, with bSubscribe taken from the caller. The
  // ranking requests below use two messages instead.
  Post(WM_KROVAN_ACCOUNT_CHALLENGE_SUBSCRIBE, KrovanAccountChallengeSubscribeRec{.nBrokerID = nBrokerID,
                                                                                 .nMessageID = nMessageID,
                                                                                 .strAccount = std::move(strAccountID),
                                                                                 .bSubscribe = bSubscribe});
}

void IRoutingFeed::RoteamentoChallengeRankingSubscribe(std::int32_t nBrokerID, std::int64_t nMessageID,
                                                       std::int64_t nChallengeID, std::uint16_t nMaxCount,
                                                       bool bAscending) {
  // The caller sets the size and direction of the ranking. nMaxCount is 16 bits wide, so at most
  // 65535 entries can be asked for, and a 0 is passed on without being given a special meaning
  // here.
  Post(WM_KROVAN_CHALLENGE_RANKING_SUBSCRIBE, TChallengeRankingRequest{.nBrokerID = nBrokerID,
                                                                       .nMessageID = nMessageID,
                                                                       .nChallengeID = nChallengeID,
                                                                       .nMaxCount = nMaxCount,
                                                                       .bAscending = bAscending,
                                                                       .bSubscribe = true});
}

void IRoutingFeed::RoteamentoChallengeRankingUnsubscribe(std::int32_t nBrokerID, std::int64_t nMessageID,
                                                         std::int64_t nSubscriptionID) {
  // Ends a ranking by nSubscriptionID, not by the challenge id that was used to subscribe, so the
  // caller must have kept the subscription's number. nChallengeID stays at its default in this
  // record.
  Post(WM_KROVAN_CHALLENGE_RANKING_UNSUBSCRIBE,
       TChallengeRankingRequest{.nBrokerID = nBrokerID, .nMessageID = nMessageID, .nSubscriptionID = nSubscriptionID});
}

// Simulator accounts and the screener.

void IRoutingFeed::RequestChangeSimBalance(TSimBalanceChangeToKrovan request) {
  // Posts without a client check or a log line of its own, like the three requests below it. The
  // simulator requests further down, from RoteamentoSubAccountCloseSimulated on, do both.
  Post(WM_REQUEST_BALANCE_SIM_CHANGE, std::move(request));
}

void IRoutingFeed::RequestSimRiskUpdate(TSimRiskUpdateToKrovan request) {
  Post(WM_REQUEST_RISK_SIM_UPDATE, std::move(request));
}

void IRoutingFeed::RequestAssetRuleUpdate(TSimAssetRuleUpdateToKrovan request) {
  Post(WM_REQUEST_ASSET_RULE_UPDATE, std::move(request));
}

void IRoutingFeed::RequestKrovanScreenerSearch(TSearchServerParams request) {
  Post(WM_KROVAN_REQUEST_SCREENER_SEARCH, std::move(request));
}

void IRoutingFeed::RoteamentoSubAccountCloseSimulated(SimulatedTradeToKrovan request) {
  if (!HasKrovanClient()) return;
  // Written before the post because the post moves the record, and with it the strings that are
  // printed here. Quantity and price are logged as the caller set them.
  AppendLogRoteamento(
      "TDataFeedManager.RoteamentoSubAccountCloseSimulated : Broker={} AccountID={} SubAccountID={} AssetID={} Qtd={} "
      "Price={} MessageID={}",
      request.nBrokerID, request.strAccount, request.strSubAccount, request.AssetID.ToString(), request.nQtd,
      FloatToStr(request.dPrice), request.nMessageID);
  Post(WM_SUBACCOUNT_CLOSE_SIMULATED, std::move(request));
}

void IRoutingFeed::SimBalanceVariation(TSimBalanceVariation request) {
  if (!HasKrovanClient()) return;
  // bvOpType is logged by name through EnumName, while nBolsa is printed as stored and not passed
  // through BolsaToStr as in the pair position request. Searching the log by exchange has to allow
  // for both forms.
  AppendLogRoteamento(
      "TDataFeedManager.SimBalanceVariation : Broker={} AccountID={} SubAccountID={} Bolsa={} Ticker={} Operation={} "
      "Qtd={} MessageID={}",
      request.nBrokerID, request.strAccount, request.strSubAccount, request.nBolsa, request.strTicker,
      EnumName(request.bvOpType), request.nQtd, request.nMessageID);
  Post(WM_SIMBALANCEVARIATION, std::move(request));
}

void IRoutingFeed::SimResetAccount(TSimResetAccount request) {
  // The check comes first so that a reset asked for without a client leaves no log entry that
  // looks like a request sent.
  if (!HasKrovanClient()) return;
  AppendLogRoteamento("TDataFeedManager.SimResetAccount : Broker={} AccountID={} SubAccountID={} MessageID={}",
                      request.nBrokerID, request.strAccount, request.strSubAccount, request.nMessageID);
  Post(WM_SIMRESETACCOUNT, std::move(request));
}

// Wallets and copy trading.

void IRoutingFeed::SendNewWallet(TNewWallet request) { Post(WM_WALLET_NEW_WALLET, std::move(request)); }

void IRoutingFeed::SendChangeWalletStatus(TWalletStatusChange request) {
  Post(WM_WALLET_CHANGE_STATUS, std::move(request));
}

void IRoutingFeed::SendTransferWalletAsset(TransferWalletAssetRec request) {
  Post(WM_WALLET_TRANSFER_ASSET, std::move(request));
}

void IRoutingFeed::StrategySearchQuery(SearchQueryRequestRec request) {
  Post(WM_WALLET_SEARCH_QUERY, std::move(request));
}

void IRoutingFeed::SendCopyCreateEditSignalWallet(TStrategyAdminConfig request) {
  Post(WM_WALLET_NEW_CONFIG_SIGNAL, std::move(request));
}

// Following and editing a follow use the same FollowStrategyRequestRec; this method and
// SendFollowEdit differ in the message alone. A caller that edits through this one would be asking
// for a new follow.
void IRoutingFeed::SendFollowStrategy(FollowStrategyRequestRec request) {
  Post(WM_WALLET_STRATEGY_FOLLOW, std::move(request));
}

void IRoutingFeed::SendFollowEdit(FollowStrategyRequestRec request) {
  Post(WM_WALLET_STRATEGY_FOLLOW_EDIT, std::move(request));
}

void IRoutingFeed::SendCopyTradeAction(CopyTradeActionRec request) {
  Post(WM_WALLET_STRATEGY_ACTION, std::move(request));
}

void IRoutingFeed::RequestSignalWalletDetails(StrategyInfoRequestRec request) {
  Post(WM_WALLET_STRATEGY_DETAILS, std::move(request));
}

void IRoutingFeed::RequestStrategyChartInfo(ChartInfoRequestRec request) {
  Post(WM_WALLET_STRATEGY_CHARTINFO, std::move(request));
}

void IRoutingFeed::SendCopySubAccountRequest(TCopySubAccountRequest request) {
  Post(WM_COPY_SUBACCOUNT_FOLLOW_REQUEST, std::move(request));
}

void IRoutingFeed::SendCopySubAccountPlanCreateRequest(TCopySubAccountPlanDescription request) {
  Post(WM_COPY_SUBACCOUNT_PLAN_CREATE_REQUEST, std::move(request));
}

// Shares its record type with the plan info request below. Take care with the constants when
// copying either method: exchanging them would compile and turn a query into a deletion.
void IRoutingFeed::SendCopySubAccountPlanDeleteRequest(TCopySubAccountPlanActionRequest request) {
  Post(WM_COPY_SUBACCOUNT_PLAN_DELETE_REQUEST, std::move(request));
}

void IRoutingFeed::SendCopySubAccountPlanInfoRequest(TCopySubAccountPlanActionRequest request) {
  Post(WM_COPY_SUBACCOUNT_PLAN_INFO_REQUEST, std::move(request));
}

// A position resume belongs to the copy requests by its record type, but its message is from the
// wallet strategy group, which is where to look for its handling.
void IRoutingFeed::SendCopyPositionResumeSubscriptionRequest(TCopyPositionResumeRequest request) {
  Post(WM_WALLET_STRATEGY_POSITION_RESUME_UPDATE, std::move(request));
}

// Linking accounts by API key.

void IRoutingFeed::ApiKeyGetBrokerList() { Post(WM_API_ROUTING_GET_BROKER_LIST); }

void IRoutingFeed::ApiKeyGetAccountList() { Post(WM_API_ROUTING_GET_ACCOUNT_LIST); }

// The payload is a bare 32-bit integer and not a record as in the other requests with a payload.
// If more has to be sent, the type has to change here and where the message is handled.
void IRoutingFeed::ApiKeyGetAccountStatus(std::int32_t nRequestID) {
  Post(WM_API_ROUTING_GET_ACCOUNT_STATUS, nRequestID);
}

void IRoutingFeed::ApiKeyAddAccount(TApiAddAcount request) { Post(WM_API_ROUTING_ADD_ACCOUNT, std::move(request)); }

// Uses the record type of ApiKeyAddAccount for a rename, so that record may hold members that
// matter for adding and not for this. Which ones the caller must fill depends on the method it
// calls.
void IRoutingFeed::ApiKeyUpdateAccountName(TApiAddAcount request) {
  Post(WM_API_ROUTING_UPDATE_ACCOUNT_NAME, std::move(request));
}

void IRoutingFeed::ApiKeyCancelRequest(TApiCancelAccount request) {
  Post(WM_API_ROUTING_CANCEL_REQUEST, std::move(request));
}

// Three methods take TApiCancelAccount: this one, ApiKeyCancelRequest and
// ApiKeyCancelActiveAccount. The type gives no protection against calling the wrong one, as the
// message constant is all that separates cancelling a request, deleting it and cancelling an
// active account.
void IRoutingFeed::ApiKeyDeleteRequest(TApiCancelAccount request) {
  Post(WM_API_ROUTING_DELETE_REQUEST, std::move(request));
}

void IRoutingFeed::ApiKeyCancelActiveAccount(TApiCancelAccount request) {
  Post(WM_API_ROUTING_CANCEL_ACTIVE_ACCOUNT, std::move(request));
}

// Hands over the request for a key and returns nothing, so no key is available when this call
// comes back.
void IRoutingFeed::ApiKeyGenerateRSAKey(TApiKeyRSARequest request) {
  Post(WM_API_ROUTING_RSA_REQUEST, std::move(request));
}

}  // namespace velmar

// The back office's decoder: its state, the service state and the dispatch by inner type, then its replies on
// accounts, brokerage notes and statements, each under a heading of its own. A text is byte text, one character a
// byte, unless its layout marks it ANSI.
#include <type_traits>

#include "core/guarded.h"
#include "core/log_text.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/account_records.h"
#include "model/routing/broker_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_records.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/subprotocols/back_office_state.h"

namespace velmar {

struct TBackOfficeProtocolDecoder::TInnerDecoder {
  TKrovanBackOfficeMessage nInnerType;
  TDecode TBackOfficeProtocolDecoder::*Decode;
  std::string_view strName;  // where a body that does not hold together is reported
};

auto TBackOfficeProtocolDecoder::FindInnerDecoder(TKrovanBackOfficeMessage innerType) -> const TInnerDecoder* {
  using TDecoder = TBackOfficeProtocolDecoder;
  using enum TKrovanBackOfficeMessage;
  // The oldest layout of the Bovespa notes is no longer decoded.
  static constexpr TInnerDecoder c_arDecoders[] = {
      {MsgBackOfficeErrorMessageResult, &TDecoder::ProcessBackOfficeErrorMessageResult,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeErrorMessageResult"},
      {MsgBackOfficePositionList, &TDecoder::ProcessPositionList, "TBackOfficeProtocolDecoder.ProcessPositionList"},
      {MsgBackOfficeInfo, &TDecoder::ProcessBackOfficeInfo, "TBackOfficeProtocolDecoder.ProcessBackOfficeInfo"},
      {MsgBackOfficeNotasListResult, &TDecoder::ProcessNotasListResult,
       "TBackOfficeProtocolDecoder.ProcessNotasListResult"},
      {MsgBackOfficeNotasBMFResult, &TDecoder::ProcessBMFNotas, "TBackOfficeProtocolDecoder.ProcessBMFNotas"},
      {MsgBackOfficeExtratoCCResult, &TDecoder::ProcessBackOfficeExtratoCCResult,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCResult"},
      {MsgBackOfficeBalanceResult, &TDecoder::ProcessFinancialBalanceResult,
       "TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult"},
      {MsgBackOfficeProventosResult, &TDecoder::ProcessProventosResult,
       "TBackOfficeProtocolDecoder.ProcessProventosResult"},
      {MsgBackOfficeCorretagemResult, &TDecoder::ProcessCorretagemResult,
       "TBackOfficeProtocolDecoder.ProcessCorretagemResult"},
      {MsgBackOfficeAccountInfoResult, &TDecoder::ProcessBackOfficeAccountInfo,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfo"},
      {MsgBackOfficeTitulosTesouro, &TDecoder::ProcessTitulosTesouro,
       "TBackOfficeProtocolDecoder.ProcessTitulosTesouro"},
      {MsgBackOfficeRLPConfirmationRequest, &TDecoder::ProcessRLPConfirmationRequest,
       "TBackOfficeProtocolDecoder.ProcessRLPConfirmationRequest"},
      {MsgBackOfficeAccountLeverageResult, &TDecoder::ProcessAccountLeverage,
       "TBackOfficeProtocolDecoder.ProcessAccountLeverage"},
      {MsgBackOfficeAccountExposureResult, &TDecoder::ProcessAccountExposure,
       "TBackOfficeProtocolDecoder.ProcessAccountExposure"},
      {MsgBackOfficeTarnisExtrato, &TDecoder::ProcessTarnisExtrato, "TBackOfficeProtocolDecoder.ProcessTarnisExtrato"},
      {MsgBackOfficePositionModeResult, &TDecoder::ProcessPositionModeChange,
       "TBackOfficeProtocolDecoder.ProcessPositionModeChange"},
      {MsgBackOfficeAccountConfigResult, &TDecoder::ProcessAccountConfig,
       "TBackOfficeProtocolDecoder.ProcessAccountConfig"},
      {MsgBackOfficeGenericPacketResult, &TDecoder::ProcessGenericPacketResult,
       "TBackOfficeProtocolDecoder.ProcessGenericPacketResult"},
      {MsgBackOfficeBalanceHistoryResult, &TDecoder::ProcessFinancialBalanceHistory,
       "TBackOfficeProtocolDecoder.ProcessFinancialBalanceHistory"},
      {MsgBackOfficeAccountInfoHistory, &TDecoder::ProcessBackOfficeAccountInfoHistory,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfoHistory"},
      {BovespaNotas, &TDecoder::ProcessBovespaNotas, "TBackOfficeProtocolDecoder.ProcessBovespaNotas"},
      {FinancialBalanceEvents, &TDecoder::ProcessFinancialBalanceEvents,
       "TBackOfficeProtocolDecoder.ProcessFinancialBalanceEvents"},
      {BMFNotasNew, &TDecoder::ProcessBMFNotasNew, "TBackOfficeProtocolDecoder.ProcessBMFNotasNew"},
      {BovespaNotasNew, &TDecoder::ProcessBovespaNotasNew, "TBackOfficeProtocolDecoder.ProcessBovespaNotasNew"},
      {BovespaNoteLines, &TDecoder::ProcessBovespaNoteLines, "TBackOfficeProtocolDecoder.ProcessBovespaNoteLines"},
      {BMFNoteLines, &TDecoder::ProcessBMFNoteLines, "TBackOfficeProtocolDecoder.ProcessBMFNoteLines"},
      {BackOfficeExtratoCCNewResult, &TDecoder::ProcessBackOfficeExtratoCCNewResult,
       "TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCNewResult"},
      {BrokerInfoResult, &TDecoder::ProcessBrokerInfoResult, "TBackOfficeProtocolDecoder.ProcessBrokerInfoResult"},
  };
  return FindByInnerType(c_arDecoders, innerType);
}

TBackOfficeProtocolDecoder::TBackOfficeProtocolDecoder(TKrovanClientProcessor& parent) : m_Parent(parent) {}

TBackOfficeProtocolDecoder::~TBackOfficeProtocolDecoder() = default;

void TBackOfficeProtocolDecoder::ClearData() { m_lstBrokers.clear(); }

TWindowHandle TBackOfficeProtocolDecoder::RoutingManagerHandle() const { return m_Parent.RoutingManagerHandle(); }

auto TBackOfficeProtocolDecoder::GetBrokerDecoding(std::int32_t nBrokerID) -> BrokerDecodingRec& {
  return BrokerDecoding(m_lstBrokers, nBrokerID);
}

auto TBackOfficeProtocolDecoder::GetAccountDecoding(std::int32_t nBrokerID, const std::string& strAccountID)
    -> AccountDecodingRec& {
  return AccountDecoding(GetBrokerDecoding(nBrokerID).dctAccounts, strAccountID);
}

// A message of the back office:
//    0  byte     STX
//    1  byte     outer id
//    2  uint16   length of the whole frame
//    4  uint16   broker id
//    6  byte     inner type, TKrovanBackOfficeMessage
//    7           the body, and the ETX
// A frame too short for the broker and the type is dropped.
void TBackOfficeProtocolDecoder::ProcessBackOfficeMessage(TByteSpan frame) {
  const TStopwatch watch;
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  std::uint16_t nBrokerID = 0;
  TKrovanBackOfficeMessage innerType{};
  if (!in.Holds(sizeof nBrokerID + sizeof innerType)) return;
  in.Fields(nBrokerID, innerType);
  if (const TInnerDecoder* decoder = FindInnerDecoder(innerType)) {
    Guarded(decoder->strName, [&] { (this->*decoder->Decode)(nBrokerID, in); });
  }
  m_MsgTimeHistogram.Add(Ord(innerType), watch.ElapsedNanos(), frame.size());
}

// The state of a broker's back-office service, as DecodeConnectionState reads it.
void TBackOfficeProtocolDecoder::ProcessProtocolMessage(TByteSpan frame) {
  const KrovanConnectionStateRec state = DecodeConnectionState(frame);
  GetBrokerDecoding(state.nBrokerID);
  if (ReconnectWithoutVersion(state, m_Parent, "Serviço")) return;
  Post(WM_BACKOFFICE_CONNECTION_STATE, state.nBrokerID, state.State);
}

// The back-office replies on accounts, custody, leverage, exposure and position settings.

namespace {

constexpr std::size_t c_nLeastPositionLine = 18;
constexpr std::size_t c_nLeastTitle = 58;
constexpr std::size_t c_nLeastLeverageEntry = 8;
constexpr std::size_t c_nLeastTarnisEntry = 4;

// A tag of the generic packet: its id, then its value behind a one-byte length.
enum TFundingRateTag : std::uint16_t {
  tagTicker = 1,
  tagExchange,
  tagLastUpdate,
  tagFeeAsset,
  tagLongRate,
  tagShortRate,
  tagRatePeriod
};

// One custody line, 81 bytes and its two texts:
//   ticker             str16
//   exchange           byte     the asset goes by its translation
//   quantities         int64 ×9 total, available, D+1, D+2, D+3, blocked, pending, allocated, provisioned
//   portfolio code     int32
//   portfolio name     str16
KrovanAccountPositionRec DecodeAccountPosition(TKrovanReader& in) {
  KrovanAccountPositionRec line;
  in.AssetInto(line.AssetID, Str16);
  in.Fields(line.nQtd, line.nQtdDisp, line.nQtdD1, line.nQtdD2, line.nQtdD3, line.nQtdBlocked, line.nQtdPending,
            line.nQtdAlloc, line.nQtdProvision, line.nCodCarteira, Wide16(line.strDescCarteira));
  return line;
}

void LogPositionLine(std::int32_t nBrokerID, const std::string& strAccount, const KrovanAccountPositionRec& line) {
  LogRecord("TBackOfficeProtocolDecoder.ProcessPositionList: ", "TBackOfficeProtocolDecoder.ProcessPositionList: ", {},
            line);
  AppendLogRotOptional(
      "TBackOfficeProtocolDecoder.ProcessPositionList : BrokerID={} Conta={} Ticker={} Qtd={} QtdDisp={} QtdD1={} "
      "QtdD2={} QtdD3={} QtdBlocked={} QtdPending={} QtdAlloc={} QtdProvision={} Carteira={} DescCarteira={}",
      nBrokerID, strAccount, line.AssetID.ToString(), line.nQtd, line.nQtdDisp, line.nQtdD1, line.nQtdD2, line.nQtdD3,
      line.nQtdBlocked, line.nQtdPending, line.nQtdAlloc, line.nQtdProvision, line.nCodCarteira, line.strDescCarteira);
}

// The registration data of an account:
//   account            str8
//   CPF or CNPJ        str8
//   natural person     byte
//   e-mail             str16
//   phone area code    int32
//   phone              int64
//   first mobile area code      int32
//   first mobile       int64
//   second mobile area code     int32
//   second mobile      int64
//   investor profile   byte
//   routing instruction         byte
//   advisor code       str8
BackOfficeAccountDesc DecodeBackOfficeAccount(TKrovanReader& in) {
  BackOfficeAccountDesc account;
  in.Fields(Wide(account.strAccountID), Wide(account.strCPF_CNPJ), account.bPessoaFisica, Wide16(account.strEmail),
            account.nDDDTel, account.nTelefone, account.nDDDCel1, account.nCelular1, account.nDDDCel2,
            account.nCelular2, account.nPerfilID, account.nRoutingInstruction, Wide(account.strCodeAssessor));
  return account;
}

// One treasury title, 58 bytes and its name:
//   code               int32
//   name length k      byte
//   unused             byte
//   name               k bytes of byte text
//   SELIC code         int32
//   emission, expiration        double ×2, dates
//   credit, debt, blocked quantity              double ×3
//   value              double   kept with four decimals
TesouroUserTitleRec DecodeTitle(TKrovanReader& in) {
  TesouroUserTitleRec title;
  title.nCode = in.Int32();
  const std::uint8_t nNameLength = in.Byte();
  in.Skip(1);
  title.strName = in.Chars(nNameLength);
  double dValue = 0;
  in.Fields(title.nSELIC, title.dtEmission, title.dtExpiration, title.sQntCredit, title.sQntDebt, title.sQntBlocked,
            dValue);
  title.curValue = Currency::FromFloat(dValue);
  return title;
}

// One leverage entry, 8 bytes and its ticker:
//   ticker             str16
//   exchange           byte
//   leverage           int32
//   margin type        byte     TMarginType
TLeverageAsset DecodeLeverage(TKrovanReader& in) {
  TLeverageAsset entry;
  std::int32_t nLeverage = 0;
  in.Fields(Wide16(entry.AssetID.strTicker), entry.AssetID.nBolsa, nLeverage, entry.LeverageInfo.mtMargin);
  entry.LeverageInfo.AssetID = entry.AssetID;
  entry.LeverageInfo.dLeverage = nLeverage;
  return entry;
}

// One outside-statement entry:
//   transfer type      byte     0 a deposit, any other a withdrawal
//   quantity           int64
//   id                 str8
//   ticker             str8
//   date               double
//   exchange           byte
KrovanTarnisExtrato DecodeTarnisEntry(TKrovanReader& in) {
  KrovanTarnisExtrato entry;
  const std::uint8_t nType = in.Byte();
  entry.TransferType = nType == 0 ? KrovanTarnisTransferType::ttpDeposit : KrovanTarnisTransferType::ttpWithdraw;
  in.Fields(entry.nQtd, Wide(entry.strID), Wide(entry.strTicker), entry.dtDate, entry.Bolsa);
  return entry;
}

// Fills the funding rate from one tag's value. False for a tag that it does not know.
bool ApplyFundingRateTag(TAccountFundingRate& rate, std::uint16_t nTag, TByteSpan value) {
  TKrovanReader in(value);
  const auto text = [&] { return in.Chars(value.size()); };
  switch (nTag) {
    case tagTicker: rate.AssetID.strTicker = text(); break;
    case tagExchange: rate.AssetID.nBolsa = in.Byte(); break;
    case tagLastUpdate: rate.dtLastUpdate = in.DateTime(); break;
    case tagFeeAsset: rate.strFeeAsset = text(); break;
    case tagLongRate: rate.dLongRate = in.Double(); break;
    case tagShortRate: rate.dShortRate = in.Double(); break;
    case tagRatePeriod: rate.strRatePeriod = text(); break;
    default: return false;
  }
  return true;
}

}  // namespace

// The result of a request:
//   message id         int64
//   result             byte     TMessageResultCode
//   message            str8
void TBackOfficeProtocolDecoder::ProcessBackOfficeErrorMessageResult(std::int32_t nBrokerID, TKrovanReader& in) {
  KrovanBackOfficeMsgResultRec result{.nBrokerID = nBrokerID};
  in.Fields(result.nMessageID, result.ResultCode, Wide(result.strMessage));
  GuardedSilent("TBackOfficeProtocolDecoder.ProcessBackOfficeErrorMessageResult: ", [&] {
    AppendLogRoteamento(
        "TBackOfficeProtocolDecoder.ProcessBackOfficeErrorMessageResult : BrokerID={} MessageID={} ResultCode={} "
        "Message={}",
        nBrokerID, result.nMessageID, ToString(result.ResultCode), result.strMessage);
  });
  Post(WM_KROVAN_BACKOFFICE_MESSAGE_RESULT, std::move(result));
}

// A packet of an account's custody:
//   account            str8
//   last               byte
//   lines                       as DecodeAccountPosition reads them, while 18 bytes remain
//   last check         double
//   last change        double
void TBackOfficeProtocolDecoder::ProcessPositionList(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  in.Fields(Wide(strAccount), bLast);
  std::vector<KrovanAccountPositionRec> lines;
  while (in.Remaining() >= c_nLeastPositionLine) lines.push_back(DecodeAccountPosition(in));
  TDateTime dtLastCheck = 0;
  TDateTime dtLastChange = 0;
  in.Fields(dtLastCheck, dtLastChange);

  AccountDecodingRec& account = GetAccountDecoding(nBrokerID, strAccount);
  if (!account.ReceivingPosition) {
    account.ReceivingPosition = KrovanAccountPositionReturnRec{.nBrokerID = nBrokerID, .strAccountID = strAccount};
  }
  for (const KrovanAccountPositionRec& line : lines) LogPositionLine(nBrokerID, strAccount, line);
  MoveToEnd(account.ReceivingPosition->lstPosition, lines);
  account.ReceivingPosition->dtLastCheck = dtLastCheck;
  account.ReceivingPosition->dtLastChange = dtLastChange;
  if (bLast) HandOver(&IRoteamentoManager::SafeAddAccountPositionList, *Detach(account.ReceivingPosition));
}

// The back-office capabilities of the broker:
//   name               str16BE
//   full name          str16BE
//   agent id           int32
//   has back office    byte
//   has notes          byte
//   and each optional, in turn:
//   has statement, has balance, has earnings, has brokerage report    byte ×4
//   test broker        byte
//   logo URL           str16BE
//   has fixed income   byte     only after the logo
// The fields from bHasExtratoCC on are there only in newer servers.
void TBackOfficeProtocolDecoder::ProcessBackOfficeInfo(std::int32_t nBrokerID, TKrovanReader& in) {
  BackOfficeDesc desc;
  in.Fields(Wide16BE(desc.strNome), Wide16BE(desc.strNomeCompleto), desc.nAgenteID, desc.bHasBackOffice,
            desc.bHasNotas);
  in.OptionalFields(desc.bHasExtratoCC, desc.bHasBalance, desc.bHasProventos, desc.bHasRelCorretagem, desc.bTestBroker);
  if (in.Holds(sizeof(std::uint16_t))) {
    in.Fields(Wide16BE(desc.strLogoURL));
    in.OptionalFields(desc.bHasRendaFixa);
  }
  AppendLogRotOptional("TBackOfficeProtocolDecoder.ProcessBackOfficeInfo : BrokerID={} HasBackOffice={}", nBrokerID,
                       BoolToStr(desc.bHasBackOffice));
  Post(WM_KROVAN_BACKOFFICE_DESC, nBrokerID, std::move(desc));
}

// The registration data of one account, as DecodeBackOfficeAccount reads it.
void TBackOfficeProtocolDecoder::ProcessBackOfficeAccountInfo(std::int32_t nBrokerID, TKrovanReader& in) {
  HandOver(&IRoteamentoManager::SafeAddBackofficeAccountDescription, nBrokerID, DecodeBackOfficeAccount(in));
}

// A compressed batch of registration data:
//   inflated size      int32    not used
//   count              int32
//   compressed length  uint16
//   compressed data             zlib; each record an int32 length and what DecodeBackOfficeAccount reads
//   last               byte     ends only the log
void TBackOfficeProtocolDecoder::ProcessBackOfficeAccountInfoHistory(std::int32_t nBrokerID, TKrovanReader& in) {
  const TRecordBatch batch = TRecordBatch::Read(in);
  AppendLogRoteamento("TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfoHistory packet :  nBrokerID={} nCount={}",
                      nBrokerID, batch.nCount);
  for (BackOfficeAccountDesc& account :
       batch.Records("TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfoHistory", DecodeBackOfficeAccount)) {
    HandOver(&IRoteamentoManager::SafeAddBackofficeAccountDescription, nBrokerID, std::move(account));
  }
  if (batch.bLast) {
    AppendLogRoteamento("TBackOfficeProtocolDecoder.ProcessBackOfficeAccountInfoHistory Last packet : nBrokerID={}",
                        nBrokerID);
  }
}

// A packet of an account's treasury titles:
//   account            str8
//   last               byte
//   titles                      as DecodeTitle reads them, while 58 bytes remain
void TBackOfficeProtocolDecoder::ProcessTitulosTesouro(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  in.Fields(Wide(strAccount), bLast);
  std::vector<TesouroUserTitleRec> titles;
  while (in.Remaining() >= c_nLeastTitle) titles.push_back(DecodeTitle(in));

  AccountDecodingRec& account = GetAccountDecoding(nBrokerID, strAccount);
  MoveToEnd(account.lstTitles, titles);
  if (!bLast) return;
  HandOver(
      &IRoteamentoManager::SafeAddTesouroUserTitles,
      TesouroAccountListRec{.nBrokerID = nBrokerID, .strAccountID = strAccount, .lstData = Detach(account.lstTitles)});
}

// A question on a retail-liquidity-provider operation:
//   account            str8
//   result id          str8     names the question in the answer
//   message            str16
//   accept caption     str16
//   reject caption     str16
void TBackOfficeProtocolDecoder::ProcessRLPConfirmationRequest(std::int32_t nBrokerID, TKrovanReader& in) {
  ConfirmationRec confirmation{.nBrokerID = nBrokerID};
  in.Fields(Wide(confirmation.strAccount), Wide(confirmation.strResultID), Wide16(confirmation.strMessage),
            Wide16(confirmation.strAccept), Wide16(confirmation.strReject));
  Post(WM_BACKOFFICE_RLP_CONFIRMATION, std::move(confirmation));
}

// A packet of an account's leverage per asset:
//   unused             int32
//   account            str8
//   last               byte
//   entries                     as DecodeLeverage reads them, while 8 bytes remain
void TBackOfficeProtocolDecoder::ProcessAccountLeverage(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  in.Fields(Reserved{4}, Wide(strAccount), bLast);
  std::vector<TLeverageAsset> entries;
  while (in.Remaining() >= c_nLeastLeverageEntry) entries.push_back(DecodeLeverage(in));

  AccountDecodingRec& account = GetAccountDecoding(nBrokerID, strAccount);
  if (!account.ReceivingLeverage) {
    account.ReceivingLeverage = BackOfficeAccountLeverage{.nBrokerID = nBrokerID, .strAccountID = strAccount};
  }
  MoveToEnd(account.ReceivingLeverage->lstLeverage, entries);
  if (bLast)
    HandOver(&IRoteamentoManager::SafeAddBackOfficeAccountLeverages, nBrokerID, *Detach(account.ReceivingLeverage));
}

// The exposure of an account on an exchange:
//   version v          int32
//   account            str8
//   limit              int64
//   exposure           int64
//   utilization        double
//   level type         byte
//   currency           str8
//   exchange           byte
//   query time         double
//   from version 2 on:
//   utilization type   byte
//   max opening limit  int64
void TBackOfficeProtocolDecoder::ProcessAccountExposure(std::int32_t nBrokerID, TKrovanReader& in) {
  TAccountExposure exposure{.nBrokerID = nBrokerID, .UtilizationType = 0};
  const std::int32_t nVersion = in.Int32();
  in.Fields(Wide(exposure.strAccountID), exposure.nLimit, exposure.nExposure, exposure.sUtilization, exposure.LevelType,
            Wide(exposure.strCurrency), exposure.nBolsa, exposure.dtQuerry);
  if (nVersion >= 2) in.Fields(exposure.UtilizationType, exposure.nMaxOpeningLimit);
  HandOver(&IRoteamentoManager::SafeAddBackOfficeAccountExposure, nBrokerID, std::move(exposure));
}

// A packet of an account's outside statement:
//   unused             int32
//   account            str8
//   request id         int32
//   result             byte
//   error              str8     empty unless the request failed
//   last               byte
//   entries                     as DecodeTarnisEntry reads them, while 4 bytes remain; none after an error
void TBackOfficeProtocolDecoder::ProcessTarnisExtrato(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  std::int32_t nRequestID = 0;
  std::uint8_t nResultCode = 0;
  std::string strError;
  bool bLast = false;
  in.Fields(Reserved{4}, Wide(strAccount), nRequestID, nResultCode, Wide(strError), bLast);
  std::vector<KrovanTarnisExtrato> entries;
  if (!strError.empty()) {
    AppendLogError(
        "TBackOfficeProtocolDecoder.ProcessTarnisExtrato : ERROR : Broker={} Conta={} strMessage={} "
        "bResultCode={}",
        nBrokerID, strAccount, strError, nResultCode);
  } else {
    while (in.Remaining() >= c_nLeastTarnisEntry) {
      KrovanTarnisExtrato entry = DecodeTarnisEntry(in);
      entry.nRequestID = nRequestID;
      entry.strAccount = strAccount;
      entry.nBrokerID = nBrokerID;
      entries.push_back(std::move(entry));
    }
  }

  AccountDecodingRec& account = GetAccountDecoding(nBrokerID, strAccount);
  MoveToEnd(account.lstTarnisExtrato, entries);
  if (!bLast) return;
  if (account.lstTarnisExtrato.empty()) {
    account.lstTarnisExtrato.push_back(
        {.bIsEmpty = true, .nRequestID = nRequestID, .strAccount = strAccount, .nBrokerID = nBrokerID});
  }
  AppendLogRoteamento(
      "TBackOfficeProtocolDecoder.ProcessTarnisExtrato : BrokerID={} MessageID={} Account={} "
      "Roteamento={}",
      nBrokerID, nRequestID, strAccount, BoolToStr(g_IRoteamento != nullptr));
  HandOver(&IRoteamentoManager::SafeAddBackOfficeTarnisExtrato, nBrokerID, Detach(account.lstTarnisExtrato));
}

// The answer to a change of position mode:
//   unused             int32
//   account            str8     ANSI
//   message id         int64
//   result             byte     TMessageResultCode
//   message            str8     ANSI
//   exchange           byte
//   ticker             str8     ANSI
//   position mode      byte     TPositionMode
void TBackOfficeProtocolDecoder::ProcessPositionModeChange(std::int32_t nBrokerID, TKrovanReader& in) {
  TPositionModeRequest mode{.nBrokerID = nBrokerID};
  in.Fields(Reserved{4}, mode.strAccountID, mode.nMessageID, mode.ResultCode, mode.strMessage, mode.nBolsa,
            mode.strTicker, mode.pmPositionMode);
  AppendLogRoteamento(
      "TBackOfficeProtocolDecoder.ProcessPositionModeChange : BrokerID={} MessageID={} Account={} "
      "Ticker={}_{} Position={} Result={}",
      nBrokerID, mode.nMessageID, mode.strAccountID, mode.strTicker, mode.nBolsa, ToString(mode.pmPositionMode),
      ToString(mode.ResultCode));
  HandOver(&IRoteamentoManager::SafeAddPositionMode, nBrokerID, std::move(mode));
}

// The position configuration of an account and asset:
//   unused             int32
//   account            str8     ANSI
//   request id         int64
//   result             byte     TMessageResultCode
//   message            str8     ANSI
//   exchange           byte
//   ticker             str8     ANSI
//   margin allowed     byte     TMarginType
//   position allowed   byte     TPositionMode
//   position mode      byte     TPositionMode
//   margin             byte     TMarginType
//   buy, sell leverage double ×2
void TBackOfficeProtocolDecoder::ProcessAccountConfig(std::int32_t nBrokerID, TKrovanReader& in) {
  TPositionAccoutConfig config{.nBrokerID = nBrokerID};
  in.Fields(Reserved{4}, config.strAccountID, config.nRequestID, config.ResultCode, config.strMessage, config.nBolsa,
            config.strTicker, config.mtMarginAllowed, config.pmPositionAllowed, config.pmPositionMode, config.mtMargin,
            config.dLeverBuy, config.dLeverSell);
  AppendLogRoteamento(
      "TBackOfficeProtocolDecoder.ProcessAccountConfig : BrokerID={} Account={} MessageID={} "
      "Ticker={}_{} Position={} Margem={} LeverBuy={} LeverSell={} MarginAllow={} PosAllow={} "
      "Result={}",
      nBrokerID, config.strAccountID, config.nRequestID, config.strTicker, config.nBolsa,
      ToString(config.pmPositionMode), ToString(config.mtMargin), FloatToStr(config.dLeverBuy),
      FloatToStr(config.dLeverSell), ToString(config.mtMarginAllowed), ToString(config.pmPositionAllowed),
      ToString(config.ResultCode));
  HandOver(&IRoteamentoManager::SafeAddAccountConfig, nBrokerID, std::move(config));
}

// Tagged values of an account:
//   unused             int32
//   account            str8
//   type               byte     TBackOfficeTagType
//   tag count          int32
//   and that many tags:
//     tag id           uint16   TFundingRateTag for a funding rate
//     value length     byte
//     value            that many bytes
void TBackOfficeProtocolDecoder::ProcessGenericPacketResult(std::int32_t nBrokerID, TKrovanReader& in) {
  TAccountBackOfficeTags tags{.nBrokerID = nBrokerID};
  std::int32_t nTags = 0;
  in.Fields(Reserved{4}, Wide(tags.strAccountID), tags.gttType, nTags);
  const bool bFundingRate = tags.gttType == TBackOfficeTagType::gttFundingRate;
  if (bFundingRate) tags.accFundingRate.emplace();
  for (std::int32_t nTag = 0; nTag < nTags; ++nTag) {
    const std::uint16_t nTagID = in.Word();
    const TByteSpan value = in.Bytes(in.CheckedCount(in.Byte()));
    if (bFundingRate && !ApplyFundingRateTag(*tags.accFundingRate, nTagID, value)) {
      TExceptionObject::SilentException(
          this, fmt::format("TBackOfficeProtocolDecoder.ProcessGenericPacketResult: TagNotFound Tag={} LastTag={}",
                            nTagID, static_cast<int>(tagRatePeriod)));
    }
  }
  const std::string_view type = bFundingRate ? "gttFundingRate" : "";
  if (g_IRoteamento == nullptr) {
    AppendLogRoteamento(
        "TBackOfficeProtocolDecoder.ProcessGenericPacketResult FAILD : BrokerID={} RotementoDS=False Type={} nTags={}",
        nBrokerID, type, nTags);
    return;
  }
  HandOver(&IRoteamentoManager::SafeAddBackOfficeTags, nBrokerID, std::move(tags));
  AppendLogRoteamento("TBackOfficeProtocolDecoder.ProcessGenericPacketResult SUCCESS : BrokerID={} Type={} nTags={}",
                      nBrokerID, type, nTags);
}

// Brokerage notes. The first layout carries each note whole; the second carries headers and totals, and the detailed
// lines of a note that announces them follow in messages of their own, merged into the note by its number.

namespace {

constexpr std::size_t c_nLeastNote = 10;
constexpr std::size_t c_nLeastDate = 8;

// A part that states its size, its own size field included. Its reader holds what follows that field.
TKrovanReader SizedPart(TKrovanReader& in, std::size_t nSize) {
  if (nSize < sizeof(std::uint16_t)) throw EReadError(fmt::format("Part of {} bytes", nSize));
  return TKrovanReader(in.Bytes(in.CheckedCount(nSize - sizeof(std::uint16_t))));
}

TKrovanReader SizedPart(TKrovanReader& in) { return SizedPart(in, in.Word()); }

// The byte is the character of that code.
auto Char(char16_t& ch) { return As<std::uint8_t>(ch); }

// A line of a first-layout BMF note:
//   buy or sell        byte     'C' or 'V'
//   commodity          str16
//   maturity           double
//   quantity           int64
//   adjusted price     double
//   kind of trade      str16
//   operation value    double
//   operating fee      double
KrovanBMFNotaLineRec DecodeBMFNotaLine(TKrovanReader& in) {
  KrovanBMFNotaLineRec line;
  in.Fields(Char(line.chCV), Wide16(line.strMercadoria), line.dtVencimento, line.nQtd, line.curPrecoAjuste,
            Wide16(line.strTipoNegocio), line.curValorOperacao, line.curTaxaOperacional);
  return line;
}

// A first-layout BMF note:
//   number             int32
//   date               double
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail,
//   ombudsman's e-mail, number and logo URL, then the client's name, address, postal code, city,
//   CPF and code                str16 ×17
//   line count         uint16
//   lines                       as DecodeBMFNotaLine reads them
//   available sale, available purchase, options sale, options purchase, value of trades, IRRF,
//   day-trade IRRF, operating fee, BMF registration fee, BMF fees, other costs, ISS, position
//   adjustment, day-trade adjustment, total expenses, others, brokerage IRRF, investment account
//   total, normal account total, net total, note's net total      double ×21
KrovanBMFNotaRec DecodeBMFNota(TKrovanReader& in) {
  KrovanBMFNotaRec nota;
  in.Fields(nota.nNotaNumber, nota.dtDate, Wide16(nota.strCorretoraNome), Wide16(nota.strCorretoraEndereco),
            Wide16(nota.strCorretoraEnderecoComp), Wide16(nota.strCorretoraTelefone), Wide16(nota.strCorretoraInternet),
            Wide16(nota.strCorretoraCNPJ), Wide16(nota.strCorretoraOuvidoria), Wide16(nota.strCorretoraEmail),
            Wide16(nota.strCorretoraEmailOuvidoria), Wide16(nota.strCorretoraNum), Wide16(nota.strCorretoraLogoURL),
            Wide16(nota.strNomeCliente), Wide16(nota.strEndereco), Wide16(nota.strCEP), Wide16(nota.strCidade),
            Wide16(nota.strCPF), Wide16(nota.strCodCliente));
  for (std::size_t nLines = in.Word(); nLines > 0; --nLines) nota.lstLines.push_back(DecodeBMFNotaLine(in));
  in.Fields(nota.curVendaDisponivel, nota.curCompraDisponivel, nota.curVendaOpcoes, nota.curCompraOpcoes,
            nota.curValorNegocios, nota.curIRRF, nota.curIRRFDayTrade, nota.curTaxaOperacional, nota.curTaxaRegistroBMF,
            nota.curTaxaBMFEmol, nota.curOutrosCustos, nota.curISS, nota.curAjustePosicao, nota.curAjusteDayTrade,
            nota.curTotalDespesas, nota.curOutros, nota.curIRRFCorretagem, nota.curTotalContaInvestimento,
            nota.curTotalContaNormal, nota.curTotalLiquido, nota.curTotalLiquidoNota);
  return nota;
}

// A line of a first-layout Bovespa note:
//   size               uint16BE its own two bytes included
//   qualifier          byte     the Q column
//   trading            str16
//   buy or sell        byte     'C' or 'V'
//   market type, term, security, remarks                          str16 ×4
//   quantity           int64
//   price              double
//   operation value    double
// A line of size 0 is an empty entry of two bytes.
std::optional<KrovanBovespaNotaLineRec> DecodeBovespaNotaLine(TKrovanReader& in) {
  const std::uint16_t nSize = in.WordBE();
  if (nSize == 0) return std::nullopt;
  TKrovanReader part = SizedPart(in, nSize);
  KrovanBovespaNotaLineRec line;
  part.Fields(Char(line.chQ), Wide16(line.strNegociacao), Char(line.chCV), Wide16(line.strTipoMercado),
              Wide16(line.strPrazo), Wide16(line.strTitulo), Wide16(line.strObs), line.nQtd, line.curPreco,
              line.curValorOp);
  return line;
}

// A first-layout Bovespa note:
//   size N             uint16BE its own two bytes included
//   number             int32
//   date               double
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, charter,
//   e-mail, ombudsman's e-mail, number and logo URL, then the client's name, address, address
//   complement, phone, CPF and code, and the advisor                str16 ×19
//   investment account byte
//   related person     byte
//   line count         uint16
//   lines                       as DecodeBovespaNotaLine reads them
//   spot sale, spot purchase, options purchases, options sales, futures purchases, futures
//   sales, day adjustment, position adjustment, day-trade adjustment, value of operations,
//   CBLC net value, CBLC settlement fee, CBLC registration fee, CBLC total, options and futures
//   fee, ANA fee, exchange fees, exchange total, brokerage, ISS, brokerage total, net, day-trade
//   IRRF base and projection, asset transfer fee                   double ×25
//   settlement date    double
//   and, when the note holds them:
//   IRRF base, IRRF, others     double ×3
// The note states its size big-endian. One of size 0 cannot be stepped over, so it spoils the message.
KrovanBovespaNotaRec DecodeBovespaNota(TKrovanReader& in) {
  const std::uint16_t nSize = in.WordBE();
  if (nSize == 0) throw EReadError("Bovespa note of size 0");
  TKrovanReader part = SizedPart(in, nSize);
  KrovanBovespaNotaRec nota;
  part.Fields(nota.nNotaNumber, nota.dtDate, Wide16(nota.strCorretoraNome), Wide16(nota.strCorretoraEndereco),
              Wide16(nota.strCorretoraEnderecoComp), Wide16(nota.strCorretoraTelefone),
              Wide16(nota.strCorretoraInternet), Wide16(nota.strCorretoraCNPJ), Wide16(nota.strCorretoraOuvidoria),
              Wide16(nota.strCorretoraCartaPatente), Wide16(nota.strCorretoraEmail),
              Wide16(nota.strCorretoraEmailOuvidoria), Wide16(nota.strCorretoraNum), Wide16(nota.strCorretoraLogoURL),
              Wide16(nota.strNomeCliente), Wide16(nota.strEndereco), Wide16(nota.strEnderecoComp),
              Wide16(nota.strTelefone), Wide16(nota.strCPF), Wide16(nota.strCodCliente), Wide16(nota.strAssessor),
              nota.bContaInvestimento, nota.bPessoaVinculada);
  for (std::size_t nLines = part.Word(); nLines > 0; --nLines) {
    if (auto line = DecodeBovespaNotaLine(part)) nota.lstLines.push_back(std::move(*line));
  }
  part.Fields(nota.curVendaVista, nota.curCompraVista, nota.curOpcoesCompras, nota.curOpcoesVendas,
              nota.curComprasFuturo, nota.curVendasFuturo, nota.curAjusteDia, nota.curAjustePosicao,
              nota.curAjusteDayTrade, nota.curValorOperacoes, nota.curCBLCValorLiqOperacoes, nota.curCBLCTaxaLiq,
              nota.curCBLCTaxaRegistro, nota.curCBLCTotal, nota.curSOMATaxaOpcoesFuturo, nota.curSOMATaxaANA,
              nota.curSOMAEmolumentos, nota.curSOMATotal, nota.curCorretagem, nota.curISS, nota.curTotalCorretagem,
              nota.curLiquido, nota.curIRRFDayTradeBase, nota.curIRRFDayTradeProjecao, nota.curSOMATaxaTransfAtivos,
              nota.dtLiquidacao);
  if (!part.AtEnd()) part.Fields(nota.curValorIRRFBase, nota.curValorIRRF, nota.curOutras);
  return nota;
}

// A second-layout BMF note, after its size:
//   number             int32
//   date               double
//   the client's code, name, CPF, address, address complement, postal code, country, city,
//   district, building and state, then the broker's name, address, address complement, phone,
//   web site, CNPJ, ombudsman, e-mail, ombudsman's e-mail, number and logo URL   str16 ×22, ANSI
//   available sale, available purchase, options sale, options purchase, value of trades  double ×5
//   its sign           byte     'C' or 'D', as each sign below
//   IRRF, ISS          double ×2
//   day-trade IRRF, operating fee, BMF registration fee, BMF fees                     double ×4
//   their sign         byte
//   other costs, MC cost        double ×2
//   position adjustment         double, and its sign byte
//   day-trade adjustment, total expenses                          double ×2
//   its sign           byte
//   brokerage IRRF     double
//   investment account total    double, and its sign byte
//   normal account total        double, and its sign byte
//   net total          double, and its sign byte
//   note's net total   double, and its sign byte
//   lists lines        byte     its lines follow in messages of their own
KrovanBMFNotaRec DecodeBMFNotaNew(TKrovanReader& in) {
  KrovanBMFNotaRec nota;
  nota.bNewVOSKVersion = true;
  in.Fields(nota.nNotaNumber, nota.dtDate, Ansi16(nota.strCodCliente), Ansi16(nota.strNomeCliente), Ansi16(nota.strCPF),
            Ansi16(nota.strEndereco), Ansi16(nota.strEnderecoComp), Ansi16(nota.strCEP), Ansi16(nota.strPais),
            Ansi16(nota.strCidade), Ansi16(nota.strBairro), Ansi16(nota.strPredio), Ansi16(nota.strEstado),
            Ansi16(nota.strCorretoraNome), Ansi16(nota.strCorretoraEndereco), Ansi16(nota.strCorretoraEnderecoComp),
            Ansi16(nota.strCorretoraTelefone), Ansi16(nota.strCorretoraInternet), Ansi16(nota.strCorretoraCNPJ),
            Ansi16(nota.strCorretoraOuvidoria), Ansi16(nota.strCorretoraEmail), Ansi16(nota.strCorretoraEmailOuvidoria),
            Ansi16(nota.strCorretoraNum), Ansi16(nota.strCorretoraLogoURL));
  in.Fields(nota.curVendaDisponivel, nota.curCompraDisponivel, nota.curVendaOpcoes, nota.curCompraOpcoes,
            nota.curValorNegocios, Char(nota.chValorTotalNegociosSinal), nota.curIRRF, nota.curISS,
            nota.curIRRFDayTrade, nota.curTaxaOperacional, nota.curTaxaRegistroBMF, nota.curTaxaBMFEmol,
            Char(nota.chTaxaBMFEmolumentosSinal), nota.curOutrosCustos, nota.curCustoMC, nota.curAjustePosicao,
            Char(nota.chAjustePosicaoSinal), nota.curAjusteDayTrade, nota.curTotalDespesas,
            Char(nota.chTotalDespesasSinal), nota.curIRRFCorretagem, nota.curTotalContaInvestimento,
            Char(nota.chTotalContaInvestimentoSinal), nota.curTotalContaNormal, Char(nota.chTotalContaNormalSinal),
            nota.curTotalLiquido, Char(nota.chTotalLiquidoSinal), nota.curTotalLiquidoNota,
            Char(nota.chTotalLiquidoNotaSinal), nota.bListLines);
  return nota;
}

// A second-layout Bovespa note:
//   number             int32
//   date               double
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, charter,
//   e-mail, ombudsman's e-mail, number and logo URL, then the client's name, address, address
//   complement, postal code, building, city, district, country, state, bank branch, bank,
//   current account, CPF and code                                  str16 ×26, ANSI
//   net, asset transfer fee, CCP settlement fee, CBLC registration fee, total A, term, options
//   and futures fee, exchange fees, total B, brokerage, ISS, IRRF, others, net for the date,
//   spot sale, spot purchase, options purchases, options sales, term operations, futures
//   operations, public bond operations, value of operations, futures adjustment, income tax on
//   brokerage, day-trade IRRF base                                 double ×24
//   settlement date    double
//   lists lines        byte     its lines follow in messages of their own
//   IRRF base          double   when the note holds it
// The reader holds the note's bytes after its size field.
KrovanBovespaNotaRec DecodeBovespaNotaNew(TKrovanReader& in) {
  KrovanBovespaNotaRec nota;
  nota.bNewVOSKVersion = true;
  in.Fields(nota.nNotaNumber, nota.dtDate, Ansi16(nota.strCorretoraNome), Ansi16(nota.strCorretoraEndereco),
            Ansi16(nota.strCorretoraEnderecoComp), Ansi16(nota.strCorretoraTelefone), Ansi16(nota.strCorretoraInternet),
            Ansi16(nota.strCorretoraCNPJ), Ansi16(nota.strCorretoraOuvidoria), Ansi16(nota.strCorretoraCartaPatente),
            Ansi16(nota.strCorretoraEmail), Ansi16(nota.strCorretoraEmailOuvidoria), Ansi16(nota.strCorretoraNum),
            Ansi16(nota.strCorretoraLogoURL), Ansi16(nota.strNomeCliente), Ansi16(nota.strEndereco),
            Ansi16(nota.strEnderecoComp), Ansi16(nota.strCEP), Ansi16(nota.strPredio), Ansi16(nota.strCidade),
            Ansi16(nota.strBairro), Ansi16(nota.strPais), Ansi16(nota.strEstado), Ansi16(nota.strAgencia),
            Ansi16(nota.strBanco), Ansi16(nota.strContaCorrente), Ansi16(nota.strCPF), Ansi16(nota.strCodCliente));
  in.Fields(nota.curLiquido, nota.curSOMATaxaTransfAtivos, nota.curTaxaLiquidacaoCCP, nota.curCBLCTaxaRegistro,
            nota.curTotalA, nota.curTaxaTermoOpcoesFuturo, nota.curSOMAEmolumentos, nota.curTotalB, nota.curCorretagem,
            nota.curISS, nota.curValorIRRF, nota.curOutras, nota.curLiquidoParaData, nota.curVendaVista,
            nota.curCompraVista, nota.curOpcoesCompras, nota.curOpcoesVendas, nota.curOperacoesATermo,
            nota.curOperacoesAFuturo, nota.curValorOperacoesTitPublico, nota.curValorOperacoes,
            nota.curValorAjusteFuturo, nota.curIRSobreCorretagem, nota.curIRRFDayTradeBase, nota.dtLiquidacao,
            nota.bListLines);
  if (!in.AtEnd()) in.Fields(nota.curValorIRRFBase);
  return nota;
}

// The credit or the debit of a Bovespa line:
//   financial, quantity, operation subtotal                       double ×3
//   transaction count  uint16
//   and that many transactions:
//     size             uint16   its own two bytes included
//     operation, market, security, kind, place, remarks          str16 ×6, ANSI
//     quantity         int64
//     price            double
//     value            double
void DecodeBovespaLineDetail(TKrovanReader& in, std::optional<KrovanBovespaLineDetailRec>& detail) {
  if (!detail) detail.emplace();
  in.Fields(detail->curSubTotalFinanceiro, detail->curSubTotalQuantitativo, detail->curSubTotalOperacao);
  for (std::size_t nCount = in.Word(); nCount > 0; --nCount) {
    TKrovanReader part = SizedPart(in);
    TNotasBovespaTransaction& transaction = detail->lstTransactions.emplace_back();
    part.Fields(Ansi16(transaction.strOperacao), Ansi16(transaction.strMercado), Ansi16(transaction.strPapel),
                Ansi16(transaction.strTipo), Ansi16(transaction.strPraca), Ansi16(transaction.strObs),
                transaction.nQuantidade, transaction.curPreco, transaction.curValor);
  }
}

// One transaction of a BMF line:
//   size               uint16   its own two bytes included
//   maturity           double
//   buy or sell        byte     'C' or 'V'
//   quantity           int64
//   commodity, kind of trade    str16 ×2, ANSI
//   adjusted price     double
//   operation value    double
//   operating fee      double
void DecodeBMFLineDetail(TKrovanReader& in, std::optional<TKrovanBMFLineDetailRec>& detail) {
  if (!detail) detail.emplace();
  TKrovanReader part = SizedPart(in);
  TNotasBMFTransaction& transaction = detail->lstTransactions.emplace_back();
  part.Fields(transaction.dtVencimento, Char(transaction.chCV), transaction.nQtd, Ansi16(transaction.strMercadoria),
              Ansi16(transaction.strTipoNegocio), transaction.curPrecoAjuste, transaction.curValorOperacao,
              transaction.curTaxaOperacional);
}

// A detailed line and the number of its note.
template <class TLine>
struct TNumberedLine {
  std::int32_t nNotaNumber = 0;
  TLine Line;
};

// A detailed line of a second-layout Bovespa note:
//   size               uint16   its own two bytes included
//   unused             byte
//   note number        int32
//   security, market type       str16 ×2, ANSI
//   has credit, has debit       byte ×2
//   for each that it has:
//     marker           uint16   0 when no detail follows
//     detail                    as DecodeBovespaLineDetail reads it
TNumberedLine<KrovanBovespaNotaLineRec> DecodeBovespaNoteLine(TKrovanReader& in) {
  TKrovanReader part = SizedPart(in);
  TNumberedLine<KrovanBovespaNotaLineRec> numbered;
  KrovanBovespaNotaLineRec& line = numbered.Line;
  bool bCredit = false;
  bool bDebit = false;
  part.Fields(Reserved{1}, numbered.nNotaNumber, Ansi16(line.strTitulo), Ansi16(line.strTipoMercado), bCredit, bDebit);
  if (bCredit && part.Word() != 0) DecodeBovespaLineDetail(part, line.ldCredit);
  if (bDebit && part.Word() != 0) DecodeBovespaLineDetail(part, line.ldDebit);
  return numbered;
}

// A detailed line of a second-layout BMF note:
//   size               uint16   its own two bytes included
//   unused             byte
//   note number        int32
//   commodity          str16    ANSI
//   credit count       uint16, then the transactions as DecodeBMFLineDetail reads them
//   debit count        uint16, then the same
TNumberedLine<KrovanBMFNotaLineRec> DecodeBMFNoteLine(TKrovanReader& in) {
  TKrovanReader part = SizedPart(in);
  TNumberedLine<KrovanBMFNotaLineRec> numbered;
  KrovanBMFNotaLineRec& line = numbered.Line;
  part.Fields(Reserved{1}, numbered.nNotaNumber, Ansi16(line.strMercadoria));
  for (std::size_t nCount = part.Word(); nCount > 0; --nCount) DecodeBMFLineDetail(part, line.ldCredit);
  for (std::size_t nCount = part.Word(); nCount > 0; --nCount) DecodeBMFLineDetail(part, line.ldDebit);
  return numbered;
}

// A note of a number already in the list only brings its lines.
template <class Nota>
void AddNota(std::vector<Nota>& notas, std::type_identity_t<Nota>&& nota) {
  const auto found = std::ranges::find(notas, nota.nNotaNumber, &Nota::nNotaNumber);
  if (found == notas.end()) return notas.push_back(std::move(nota));
  MoveToEnd(found->lstLines, nota.lstLines);
}

void AddBMFNota(std::vector<KrovanBMFNotaRec>& notas, KrovanBMFNotaRec&& nota) { AddNota(notas, std::move(nota)); }

void AddBovespaNota(std::vector<KrovanBovespaNotaRec>& notas, KrovanBovespaNotaRec&& nota) {
  AddNota(notas, std::move(nota));
}

// A detail that the existing line lacks is taken whole; otherwise only its transactions join.
template <class Detail>
void MergeDetail(std::optional<Detail>& existing, std::optional<Detail>& added) {
  if (!added) return;
  if (!existing) {
    existing = std::move(added);
  } else {
    MoveToEnd(existing->lstTransactions, added->lstTransactions);
  }
}

// False when the list has no note of that number.
template <class Nota, class Line>
bool AddNoteLine(std::vector<Nota>& notas, TNumberedLine<Line>&& numbered, std::string Line::*key) {
  const auto nota = std::ranges::find(notas, numbered.nNotaNumber, &Nota::nNotaNumber);
  if (nota == notas.end()) return false;
  Line& line = numbered.Line;
  const auto existing = std::ranges::find(nota->lstLines, line.*key, key);
  if (existing == nota->lstLines.end()) {
    nota->lstLines.push_back(std::move(line));
  } else {
    MergeDetail(existing->ldCredit, line.ldCredit);
    MergeDetail(existing->ldDebit, line.ldDebit);
  }
  return true;
}

void AddNewBMFNoteLine(std::vector<KrovanBMFNotaRec>& notas, TNumberedLine<KrovanBMFNotaLineRec>&& line) {
  if (!AddNoteLine(notas, std::move(line), &KrovanBMFNotaLineRec::strMercadoria))
    AppendLogError("TBackOfficeProtocolDecoder.AddNewBMFNoteLine bFound=False");
}

void AddNewBovespaNoteLine(std::vector<KrovanBovespaNotaRec>& notas, TNumberedLine<KrovanBovespaNotaLineRec>&& line) {
  if (!AddNoteLine(notas, std::move(line), &KrovanBovespaNotaLineRec::strTitulo)) AppendLogError("error");
}

}  // namespace

auto TBackOfficeProtocolDecoder::GetReceivingNotas(std::int32_t nBrokerID, const std::string& strAccountID)
    -> KrovanNotasReturnRec& {
  auto& notas = GetAccountDecoding(nBrokerID, strAccountID).ReceivingNotas;
  if (!notas) notas = KrovanNotasReturnRec{.nBrokerID = nBrokerID, .strAccountID = strAccountID};
  return *notas;
}

void TBackOfficeProtocolDecoder::PostReceivingNotas(std::int32_t nBrokerID, const std::string& strAccountID) {
  auto& notas = GetAccountDecoding(nBrokerID, strAccountID).ReceivingNotas;
  if (notas) Post(WM_KROVAN_BACKOFFICE_NOTAS_RETURN, *Detach(notas));
}

// Merges a packet's notes into the reply being assembled, and posts it when told.
template <class Nota, class List, class Add>
void TBackOfficeProtocolDecoder::CollectNotas(std::int32_t nBrokerID, const std::string& strAccountID,
                                              std::vector<Nota>& notas, List list, Add add, std::int64_t nMessageID,
                                              bool bPost) {
  KrovanNotasReturnRec& receiving = GetReceivingNotas(nBrokerID, strAccountID);
  for (Nota& nota : notas) add(receiving.*list, std::move(nota));
  receiving.nMessageID = nMessageID;
  if (bPost) PostReceivingNotas(nBrokerID, strAccountID);
}

// A packet of the dates on which an account has notes:
//   account            str8     ANSI
//   last               byte
//   BMF date count     uint16
//   BMF dates          double each, while 8 bytes remain
//   Bovespa date count uint16
//   Bovespa dates      double each, the same
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessNotasListResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  in.Fields(strAccount, bLast);
  const auto ReadDates = [&] {
    std::vector<TDateTime> dates;
    for (std::size_t nCount = in.Word(); nCount > 0 && in.Remaining() >= c_nLeastDate; --nCount) {
      dates.push_back(in.DateTime());
    }
    return dates;
  };
  std::vector<TDateTime> bmf = ReadDates();
  std::vector<TDateTime> bovespa = ReadDates();
  const std::int64_t nMessageID = in.Int64();

  auto& list = GetAccountDecoding(nBrokerID, strAccount).ReceivingNotasList;
  if (!list) list = KrovanNotasListReturnRec{.nBrokerID = nBrokerID, .strAccountID = strAccount};
  MoveToEnd(list->arBMFDates, bmf);
  MoveToEnd(list->arBovespaDates, bovespa);
  list->nMessageID = nMessageID;
  if (bLast) Post(WM_KROVAN_BACKOFFICE_NOTAS_LIST_RETURN, *Detach(list));
}

// A packet of first-layout BMF notes:
//   account            str8
//   last               byte
//   notes                       as DecodeBMFNota reads them, while 10 bytes remain
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessBMFNotas(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  in.Fields(Wide(strAccount), bLast);
  std::vector<KrovanBMFNotaRec> notas;
  while (in.Remaining() >= c_nLeastNote) notas.push_back(DecodeBMFNota(in));
  CollectNotas(nBrokerID, strAccount, notas, &KrovanNotasReturnRec::lstBMFNotas, AddBMFNota, in.Int64(), bLast);
}

// A packet of first-layout Bovespa notes:
//   account            str8
//   last               byte
//   has notes          byte     0 drops the packet
//   unused             byte
//   notes                       as DecodeBovespaNota reads them, while 10 bytes remain
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessBovespaNotas(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  bool bHasNotas = false;
  in.Fields(Wide(strAccount), bLast, bHasNotas, Reserved{1});
  if (!bHasNotas) return;
  std::vector<KrovanBovespaNotaRec> notas;
  while (in.Remaining() >= c_nLeastNote) notas.push_back(DecodeBovespaNota(in));
  CollectNotas(nBrokerID, strAccount, notas, &KrovanNotasReturnRec::lstBovespaNotas, AddBovespaNota, in.Int64(), bLast);
}

// A packet of second-layout notes:
//   account            str8     ANSI
//   last               byte
//   note count         uint16   0 drops the packet
//   and that many notes:
//     size             uint16   its own two bytes included
//     note                      as DecodeBMFNotaNew or DecodeBovespaNotaNew reads it
//   message id         int64
// The notes of the second layout. Those that announce lines keep the reply open until the last line message.
template <class Decode, class List, class Add>
void TBackOfficeProtocolDecoder::ProcessNotasNew(std::int32_t nBrokerID, TKrovanReader& in, Decode decode, List list,
                                                 Add add) {
  using Nota = std::invoke_result_t<Decode, TKrovanReader&>;
  std::string strAccount;
  bool bLast = false;
  in.Fields(strAccount, bLast);
  const std::size_t nCount = in.Word();
  if (nCount == 0) return;
  std::vector<Nota> notas;
  for (std::size_t nNota = 0; nNota < nCount; ++nNota) {
    TKrovanReader part = SizedPart(in);
    notas.push_back(decode(part));
  }
  const bool bListLines = std::ranges::any_of(notas, &Nota::bListLines);
  CollectNotas(nBrokerID, strAccount, notas, list, add, in.Int64(), bLast && !bListLines);
}

void TBackOfficeProtocolDecoder::ProcessBMFNotasNew(std::int32_t nBrokerID, TKrovanReader& in) {
  ProcessNotasNew(nBrokerID, in, DecodeBMFNotaNew, &KrovanNotasReturnRec::lstBMFNotas, AddBMFNota);
}

void TBackOfficeProtocolDecoder::ProcessBovespaNotasNew(std::int32_t nBrokerID, TKrovanReader& in) {
  ProcessNotasNew(nBrokerID, in, DecodeBovespaNotaNew, &KrovanNotasReturnRec::lstBovespaNotas, AddBovespaNota);
}

// A packet of detailed lines of second-layout notes:
//   account            str8     ANSI
//   last               byte
//   line count         uint16
//   lines                       as DecodeBovespaNoteLine or DecodeBMFNoteLine reads them
// Lines for an account without notes in assembly are dropped, and so is their last flag.
template <class Decode, class List, class Add>
void TBackOfficeProtocolDecoder::ProcessNoteLines(std::int32_t nBrokerID, TKrovanReader& in, Decode decode, List list,
                                                  Add add) {
  using TLine = std::invoke_result_t<Decode, TKrovanReader&>;
  std::string strAccount;
  bool bLast = false;
  in.Fields(strAccount, bLast);
  std::vector<TLine> lines;
  for (std::size_t nCount = in.Word(); nCount > 0; --nCount) lines.push_back(decode(in));

  auto& receiving = GetAccountDecoding(nBrokerID, strAccount).ReceivingNotas;
  if (!receiving) return;
  for (TLine& line : lines) add((*receiving).*list, std::move(line));
  if (bLast) PostReceivingNotas(nBrokerID, strAccount);
}

void TBackOfficeProtocolDecoder::ProcessBovespaNoteLines(std::int32_t nBrokerID, TKrovanReader& in) {
  ProcessNoteLines(nBrokerID, in, DecodeBovespaNoteLine, &KrovanNotasReturnRec::lstBovespaNotas, AddNewBovespaNoteLine);
}

void TBackOfficeProtocolDecoder::ProcessBMFNoteLines(std::int32_t nBrokerID, TKrovanReader& in) {
  ProcessNoteLines(nBrokerID, in, DecodeBMFNoteLine, &KrovanNotasReturnRec::lstBMFNotas, AddNewBMFNoteLine);
}

// Statements, balances, earnings, brokerage volumes and the broker's letterhead.

namespace {

constexpr std::size_t c_nLeastStatementLine = 10;
constexpr std::size_t c_nLeastBalanceTexts = 26;
constexpr std::size_t c_nLeastFullReport = 480;  // counted from the dates
constexpr std::size_t c_nLeastEvent = 10;
constexpr std::size_t c_nLeastEarningsLine = 10;
constexpr std::size_t c_nLeastBrokerageLine = 20;

// A statement line of the first layout, 26 bytes and its text:
//   movement date      double
//   settlement date    double
//   history            str16
//   value              double
KrovanExtratoCCLineRec DecodeExtratoCCLine(TKrovanReader& in) {
  KrovanExtratoCCLineRec line;
  in.Fields(line.dtMov, line.dtLiq, Wide16(line.strHistorico), line.curValue);
  return line;
}

// A statement line of the second layout, 44 bytes and its text:
//   unused             uint16
//   movement date      double
//   settlement date    double
//   history            str16    ANSI
//   debited, credited, total balance                   double ×3
// The leading two bytes say nothing that the line does not.
KrovanExtratoCCLineRec DecodeExtratoCCLineNew(TKrovanReader& in) {
  KrovanExtratoCCLineRec line;
  in.Fields(Reserved{2}, line.dtMov, line.dtLiq, Ansi16(line.strHistorico), line.curValorDebitado,
            line.curValorCreditado, line.curSaldoTotal);
  return line;
}

// An earnings line, 38 bytes and its texts:
//   ticker             str8
//   quantity           int32
//   gross, income tax, expected net value              double ×3
//   settlement date    double
//   description        str8
KrovanProventosLineRecord DecodeProventosLine(TKrovanReader& in) {
  KrovanProventosLineRecord line;
  in.Fields(Wide(line.strTicker), line.nQtd, line.curValueProv, line.curValueIR, line.curValueLiqPrev, line.dtDataLiq,
            Wide(line.strDescription));
  return line;
}

// A brokerage line, 18 bytes and its texts:
//   account            str8
//   name               str8
//   operated value     double
//   brokerage          double
KrovanCorretagemLineRecord DecodeCorretagemLine(TKrovanReader& in) {
  KrovanCorretagemLineRecord line;
  in.Fields(Wide(line.strAccount), Wide(line.strName), line.curValueOp, line.curValueBrokerage);
  return line;
}

// The full report of a balance, 465 bytes:
//   has events         byte     the events follow in messages of their own
//   credit limits, availabilities, executed and open orders, margins, balances, order limits,
//   brokerage and fees, uncovered sales and volume limits, in the record's order of
//   dLimiteCreditoAVista to dVendaDescOpcoes                      double ×57
//   which sections to show, in the record's order of bExibeLimiteVolume to
//   bExibeTabelaValorMaximoOrdem                                   byte ×8
void DecodeFullReport(TKrovanReader& in, KrovanBalanceReturnRec& balance) {
  balance.bFullReport = true;
  in.Fields(balance.bEventList, balance.dLimiteCreditoAVista, balance.dLimiteCreditoOpcao, balance.dLimiteContaMargem,
            balance.dTotalDisponivelVista, balance.dTotalDisponivelOpcoes, balance.dLimiteCreditoBMF,
            balance.dLimiteVendaDescVista, balance.dRetiradaSolicitadaNoDia, balance.dComprasExecutadasVista,
            balance.dVendasExecutadasVista, balance.dComprasEmAberto, balance.dVendasEmAberto,
            balance.dComprasExecutadasOpcoes, balance.dVendasExecutadasOpcoes, balance.dMargemConsumidaBMF,
            balance.dTotalDisponivelBMF, balance.dSaldoOpcoesBloqueado, balance.dVista, balance.dOpcoes,
            balance.dTotalVista, balance.dTotalOpcoes, balance.dStopCompras, balance.dTotalEmAberto,
            balance.dTotalProjetado, balance.dSaldoCC, balance.dSaldoProjetado, balance.dSaldoDisponivelParaRetirada,
            balance.dValorParaODia, balance.dCompraAbertaVista, balance.dCompraAbertaOpcao, balance.dVendaAbertaVista,
            balance.dVendaAbertaOpcao, balance.dLimiteVendaDescOpcao, balance.dValorMaximoOrdem,
            balance.dValorMaximoOrdemOpc, balance.dCorretagemCompraVista, balance.dCorretagemCompraOpcoes,
            balance.dCorretagemVendaVista, balance.dCorretagemVendaOpcoes, balance.dTaxaCompraVista,
            balance.dTaxaCompraOpcoes, balance.dTaxaVendaVista, balance.dTaxaVendaOpcoes,
            balance.dLimiteVendaDescOpcaoPut, balance.dTotalDescobertoVista, balance.dTotalDescobertoOpcoes,
            balance.dCorretagemVista, balance.dTaxasOperacionaisVista, balance.dTotalDisponivelVistaDespesas,
            balance.dTotalDisponivelOpcDespesas, balance.dVendasDescOpcaoPut, balance.dTotalDescOpcaoPut,
            balance.dLimiteCreditoPorVolume, balance.dVolumeNegociado, balance.dLimiteDisponivel,
            balance.dVendasDescVista, balance.dVendaDescOpcoes);
  in.Fields(balance.bExibeLimiteVolume, balance.bExibeTrava, balance.bExibeDespesas, balance.bExibeVendasDescoberto,
            balance.bExibeDescobertoPut, balance.bExibeMargemBMF, balance.bExibeOutrosLancamentos,
            balance.bExibeTabelaValorMaximoOrdem);
}

// The balance of an account:
//   client code        str8     ANSI
//   total              double
//   available          double
//   projected for D+1, D+2, D+3                        double ×3
//   when 26 bytes remain:
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail,
//   ombudsman's e-mail, number and logo URL, then the client's name, address, address
//   complement, phone, CPF and code, and the advisor                str16 ×18, ANSI
//   last check         double
//   last change        double
//   message id         int64
//   the full report             as DecodeFullReport reads it, when 480 bytes remained before the last check
KrovanBalanceReturnRec DecodeBalance(TKrovanReader& in) {
  KrovanBalanceReturnRec balance;
  in.Fields(balance.strClientCode, balance.curTotal, balance.curAvailable, balance.curProj_D1, balance.curProj_D2,
            balance.curProj_D3);
  if (in.Remaining() >= c_nLeastBalanceTexts) {
    in.Fields(Ansi16(balance.strCorretoraNome), Ansi16(balance.strCorretoraEndereco),
              Ansi16(balance.strCorretoraEnderecoComp), Ansi16(balance.strCorretoraTelefone),
              Ansi16(balance.strCorretoraInternet), Ansi16(balance.strCorretoraCNPJ),
              Ansi16(balance.strCorretoraOuvidoria), Ansi16(balance.strCorretoraEmail),
              Ansi16(balance.strCorretoraEmailOuvidoria), Ansi16(balance.strCorretoraNum),
              Ansi16(balance.strCorretoraLogoURL), Ansi16(balance.strNomeCliente), Ansi16(balance.strEndereco),
              Ansi16(balance.strEnderecoComp), Ansi16(balance.strTelefone), Ansi16(balance.strCPF),
              Ansi16(balance.strCodCliente), Ansi16(balance.strAssessor));
  }
  const bool bFullReport = in.Remaining() >= c_nLeastFullReport;
  in.Fields(balance.dtLastCheck, balance.dtLastChange, balance.nMessageID);
  if (bFullReport) DecodeFullReport(in, balance);
  return balance;
}

// A balance of a compressed batch, 97 bytes and its code:
//   client code        str8     ANSI
//   total, available, projected for D+1, D+2, D+3      double ×5
//   last check         double
//   last change        double
//   message id         int64
//   fixed income: gross and net total, gross and net of the day   double ×4
KrovanBalanceReturnRec ProcessFinancialBalanceHistoryResult(TKrovanReader& in) {
  KrovanBalanceReturnRec balance;
  in.Fields(balance.strClientCode, balance.curTotal, balance.curAvailable, balance.curProj_D1, balance.curProj_D2,
            balance.curProj_D3, balance.dtLastCheck, balance.dtLastChange, balance.nMessageID,
            balance.curRendaFixaTotalBruto, balance.curRendaFixaTotalLiquido, balance.curRendaFixaDiariaBruto,
            balance.curRendaFixaDiariaLiquido);
  LogRecord("TBackOfficeProtocolDecoder.ProcessFinancialBalanceHistoryResult: ",
            "TBackOfficeProtocolDecoder.ProcessFinancialBalanceHistoryResult: ", {}, balance);
  return balance;
}

}  // namespace

// A packet of a first-layout statement:
//   account            str8
//   last               byte
//   start, end date    double ×2
//   the broker's logo URL, the client's name, address, address complement, and the advisor  str16 ×5
//   initial, initial available balance                double ×2
//   lines                       as DecodeExtratoCCLine reads them, while 10 bytes remain
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessBackOfficeExtratoCCResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  TKrovanExtratoCCReturnRec header{.nVersion = 1};
  in.Fields(Wide(strAccount), bLast, header.dtDateStart, header.dtDateEnd, Wide16(header.strCorretoraLogoURL),
            Wide16(header.strNomeCliente), Wide16(header.strEndereco), Wide16(header.strEnderecoComp),
            Wide16(header.strAssessor), header.curInicial, header.curInicialDisponivel);
  std::vector<KrovanExtratoCCLineRec> lines;
  while (in.Remaining() >= c_nLeastStatementLine) lines.push_back(DecodeExtratoCCLine(in));
  header.nMessageID = in.Int64();

  TKrovanExtratoCCReturnRec& statement = ReceivingStatement(nBrokerID, strAccount);
  statement.nVersion = header.nVersion;
  statement.dtDateStart = header.dtDateStart;
  statement.dtDateEnd = header.dtDateEnd;
  statement.strCorretoraLogoURL = std::move(header.strCorretoraLogoURL);
  statement.strNomeCliente = std::move(header.strNomeCliente);
  statement.strEndereco = std::move(header.strEndereco);
  statement.strEnderecoComp = std::move(header.strEnderecoComp);
  statement.strAssessor = std::move(header.strAssessor);
  statement.curInicial = header.curInicial;
  statement.curInicialDisponivel = header.curInicialDisponivel;
  statement.nMessageID = header.nMessageID;
  MoveToEnd(statement.lstItems, lines);
  if (bLast) PostStatement(nBrokerID, strAccount);
}

// A packet of a second-layout statement:
//   account            str8     ANSI
//   last               byte
//   start, end date    double ×2
//   the broker's name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail,
//   ombudsman's e-mail, number and logo URL, then the client's name, address, city, state,
//   postal code, and the period                                    str16 ×17, ANSI
//   withdrawals of the day, previous balance, initial balance, client's entries  double ×4
//   statement type     byte     TExtratoType
//   line count         uint16
//   lines                       as DecodeExtratoCCLineNew reads them
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessBackOfficeExtratoCCNewResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  TKrovanExtratoCCReturnRec header{.nVersion = 2};
  in.Fields(strAccount, bLast, header.dtDateStart, header.dtDateEnd, Ansi16(header.strCorretoraNome),
            Ansi16(header.strCorretoraEndereco), Ansi16(header.strCorretoraEnderecoComp),
            Ansi16(header.strCorretoraTelefone), Ansi16(header.strCorretoraInternet), Ansi16(header.strCorretoraCNPJ),
            Ansi16(header.strCorretoraOuvidoria), Ansi16(header.strCorretoraEmail),
            Ansi16(header.strCorretoraEmailOuvidoria), Ansi16(header.strCorretoraNum),
            Ansi16(header.strCorretoraLogoURL), Ansi16(header.strNomeCliente), Ansi16(header.strEndereco),
            Ansi16(header.strCidadeCliente), Ansi16(header.strEstadoCliente), Ansi16(header.strCEPCliente),
            Ansi16(header.strPeriodo), header.curRetiradasNoDia, header.curSaldoAnterior, header.curInicial,
            header.curTotalLctoCliente, header.nExtratoType);
  std::vector<KrovanExtratoCCLineRec> lines;
  for (std::size_t nCount = in.Word(); nCount > 0; --nCount) lines.push_back(DecodeExtratoCCLineNew(in));
  header.nMessageID = in.Int64();

  TKrovanExtratoCCReturnRec& statement = ReceivingStatement(nBrokerID, strAccount);
  std::vector<KrovanExtratoCCLineRec> items = Detach(statement.lstItems);
  MoveToEnd(items, lines);
  // Every field of this layout is in the header, so it replaces what earlier packets said.
  header.nBrokerID = nBrokerID;
  header.strAccountID = strAccount;
  header.strAssessor = std::move(statement.strAssessor);
  header.strEnderecoComp = std::move(statement.strEnderecoComp);
  header.strCorretoraCartaPatente = std::move(statement.strCorretoraCartaPatente);
  header.curInicialDisponivel = statement.curInicialDisponivel;
  header.lstItems = std::move(items);
  statement = std::move(header);
  if (bLast) PostStatement(nBrokerID, strAccount);
}

auto TBackOfficeProtocolDecoder::ReceivingStatement(std::int32_t nBrokerID, const std::string& strAccountID)
    -> TKrovanExtratoCCReturnRec& {
  auto& statement = GetAccountDecoding(nBrokerID, strAccountID).ReceivingExtratoCC;
  if (!statement) {
    statement.emplace();
    statement->nBrokerID = nBrokerID;
    statement->strAccountID = strAccountID;
  }
  return *statement;
}

void TBackOfficeProtocolDecoder::PostStatement(std::int32_t nBrokerID, const std::string& strAccountID) {
  TKrovanExtratoCCReturnRec statement = *Detach(GetAccountDecoding(nBrokerID, strAccountID).ReceivingExtratoCC);
  AppendLogRoteamento(
      "TBackOfficeProtocolDecoder.ProcessBackOfficeExtratoCCResult :  BrokerID={} Conta={} Data={} "
      "MessageID={}",
      nBrokerID, strAccountID, DateTimeToLogStr(statement.dtDateStart), statement.nMessageID);
  Post(WM_KROVAN_BACKOFFICE_EXTRATO_CC_RETURN, std::move(statement));
}

// A balance, as DecodeBalance reads it.
void TBackOfficeProtocolDecoder::ProcessFinancialBalanceResult(std::int32_t nBrokerID, TKrovanReader& in) {
  KrovanBalanceReturnMsgRec message{.Balance = DecodeBalance(in), .nBrokerID = nBrokerID};
  LogRecord("TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult: ",
            "TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult: ", {}, message.Balance);
  if (!message.Balance.bEventList)
    return HandOver(&IRoteamentoManager::SafeAddFinancialBalanceResult, std::move(message));
  if (m_BalanceMsg) {
    TExceptionObject::SilentException(
        this, "TBackOfficeProtocolDecoder.ProcessFinancialBalanceResult: Balance estava com dados, limpamos");
  }
  m_BalanceMsg = std::make_unique<KrovanBalanceReturnMsgRec>(std::move(message));
}

// A packet of the events of the pending balance:
//   last               byte
//   event count        int16
//   and that many events, while 10 bytes remain:
//     size             uint16   its own two bytes included
//     description      str16    ANSI
//     value            double
void TBackOfficeProtocolDecoder::ProcessFinancialBalanceEvents(std::int32_t, TKrovanReader& in) {
  if (!m_BalanceMsg) return;
  bool bLast = false;
  std::int16_t nCount = 0;
  in.Fields(bLast, nCount);
  std::vector<TDescriptionValue> events;
  for (; nCount > 0 && in.Remaining() >= c_nLeastEvent; --nCount) {
    TKrovanReader event(in.Bytes(in.CheckedCount(std::int64_t{in.Word()} - 2)));
    TDescriptionValue& value = events.emplace_back();
    event.Fields(Ansi16(value.strDesc), value.dValue);
  }
  MoveToEnd(m_BalanceMsg->Balance.lstEvents, events);
  if (!bLast) return;
  HandOver(&IRoteamentoManager::SafeAddFinancialBalanceResult, std::move(*m_BalanceMsg));
  m_BalanceMsg.reset();
}

// A compressed batch of balances:
//   inflated size      int32    not used
//   count              int32
//   compressed length  uint16
//   compressed data             zlib; each record an int32 length and what ProcessFinancialBalanceHistoryResult reads
//   last               byte     ends only the log
void TBackOfficeProtocolDecoder::ProcessFinancialBalanceHistory(std::int32_t nBrokerID, TKrovanReader& in) {
  const TRecordBatch batch = TRecordBatch::Read(in);
  AppendLogRoteamento("TKrovanClientProcessor.ProcessFinancialBalanceHistory packet :  nBrokerID={} nCount={}",
                      nBrokerID, batch.nCount);
  for (KrovanBalanceReturnRec& balance : batch.Records("TBackOfficeProtocolDecoder.ProcessFinancialBalanceHistory",
                                                       ProcessFinancialBalanceHistoryResult)) {
    balance.bOverwriteRendaFixa = true;
    HandOver(&IRoteamentoManager::SafeAddFinancialBalanceResult,
             KrovanBalanceReturnMsgRec{.Balance = std::move(balance), .nBrokerID = nBrokerID});
  }
  if (batch.bLast)
    AppendLogRoteamento("TKrovanClientProcessor.ProcessFinancialBalanceHistory Last packet : nBrokerID={}", nBrokerID);
}

// A packet of an account's earnings:
//   account            str8
//   last               byte
//   broker's URL       str8     in the last packet only
//   line                        as DecodeProventosLine reads it, when 10 bytes remain
//   message id         int64
// One line a packet at most; the broker's address comes with the last.
void TBackOfficeProtocolDecoder::ProcessProventosResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccount;
  bool bLast = false;
  std::string strBrokerURL;
  in.Fields(Wide(strAccount), bLast);
  if (bLast) in.Fields(Wide(strBrokerURL));
  std::optional<KrovanProventosLineRecord> line;
  if (in.Remaining() >= c_nLeastEarningsLine) line = DecodeProventosLine(in);
  const std::int64_t nMessageID = in.Int64();

  auto& earnings = GetAccountDecoding(nBrokerID, strAccount).ReceivingProventos;
  if (!earnings) earnings = KrovanProventosReturnRec{.nBrokerID = nBrokerID, .strAccountID = strAccount};
  if (line) earnings->lstProventos.push_back(std::move(*line));
  earnings->nMessageID = nMessageID;
  if (!bLast) return;
  earnings->strBrokerURL = std::move(strBrokerURL);
  Post(WM_KROVAN_BACKOFFICE_PROVENTOS_RETURN, *Detach(earnings));
}

// A packet of the brokerage volumes of the broker's accounts:
//   broker's URL       str8
//   lines                       as DecodeCorretagemLine reads them, while 20 bytes remain
//   last               byte
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessCorretagemResult(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strBrokerURL;
  in.Fields(Wide(strBrokerURL));
  std::vector<KrovanCorretagemLineRecord> lines;
  while (in.Remaining() >= c_nLeastBrokerageLine) lines.push_back(DecodeCorretagemLine(in));
  bool bLast = false;
  std::int64_t nMessageID = 0;
  in.Fields(bLast, nMessageID);

  auto& report = GetBrokerDecoding(nBrokerID).ReceivingCorretagem;
  if (!report) report = KrovanCorretagemReturnRec{.nBrokerID = nBrokerID};
  report->strBrokerURL = std::move(strBrokerURL);
  report->nMessageID = nMessageID;
  MoveToEnd(report->lstCorretagem, lines);
  if (bLast) Post(WM_KROVAN_BACKOFFICE_CORRETAGEM_RETURN, *Detach(report));
}

// The broker's letterhead:
//   name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail, ombudsman's
//   e-mail, number, logo URL and charter                            str16 ×12, ANSI
//   message id         int64
void TBackOfficeProtocolDecoder::ProcessBrokerInfoResult(std::int32_t nBrokerID, TKrovanReader& in) {
  TKrovanBrokerInfoReturnRec info;
  info.nBrokerID = nBrokerID;
  in.Fields(Ansi16(info.strCorretoraNome), Ansi16(info.strCorretoraEndereco), Ansi16(info.strCorretoraEnderecoComp),
            Ansi16(info.strCorretoraTelefone), Ansi16(info.strCorretoraInternet), Ansi16(info.strCorretoraCNPJ),
            Ansi16(info.strCorretoraOuvidoria), Ansi16(info.strCorretoraEmail), Ansi16(info.strCorretoraEmailOuvidoria),
            Ansi16(info.strCorretoraNum), Ansi16(info.strCorretoraLogoURL), Ansi16(info.strCorretoraCartaPatente),
            info.nMessageID);
  AppendLogRoteamento("TBackOfficeProtocolDecoder.ProcessBrokerInfoResult :  BrokerID={} MessageID={}", nBrokerID,
                      info.nMessageID);
  Post(WM_KROVAN_BACKOFFICE_BROKER_INFO_RETURN, std::move(info));
}

}  // namespace velmar

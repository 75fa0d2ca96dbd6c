// The back-office replies on accounts, custody, leverage, exposure and position settings.
// A text is byte text, one character a byte, unless its layout marks it ANSI.
#include "core/messages.h"
#include "logging/silent_error.h"
#include "model/routing/account_records.h"
#include "model/routing/broker_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_records.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/decoder_support.h"
#include "routing/subprotocols/back_office_state.h"

namespace velmar {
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
  line.AssetID = in.Asset(Str16);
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

}  // namespace velmar

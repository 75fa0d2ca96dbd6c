// The frames of a broker's back office on the routing connection, by name: the messages it sends, each a record
// whose Body() gives what follows its inner type, and the requests it is sent, each a record whose Bytes() gives the
// whole frame. Where the library's own record has the layout of a message, the builder takes that record. The numbers
// are written here from the protocol, not taken from the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_records.h"
#include "platform/compression.h"
#include "support/krovan_frames.h"
#include "support/krovan_rules_frames.h"

namespace velmar::test::krovan {

// The outer id of a back-office message, and of a back-office request.
inline constexpr std::uint8_t c_nBackOfficeMessage = 7;
inline constexpr std::uint8_t c_nBackOfficeRequest = 5;

// The inner types of the back-office messages, named for their decoders.
enum class TBackOffice : std::uint8_t {
  ErrorMessageResult = 2,
  PositionList = 100,
  Info = 101,
  NotasListResult = 102,
  NotasBMFResult = 103,
  NotasBovespaResult = 104,
  AccountInfoResult = 109,
  TitulosTesouro = 110,
  RLPConfirmationRequest = 114,
  AccountLeverageResult = 122,
  AccountExposureResult = 124,
  TarnisExtrato = 125,
  PositionModeResult = 126,
  AccountConfigResult = 127,
  GenericPacketResult = 128,
  AccountInfoHistory = 134,
  BovespaNotas = 135,
  BMFNotasNew = 137,
  BovespaNotasNew = 138,
  BovespaNoteLines = 139,
  BMFNoteLines = 140,
};

// The inner types of the back-office requests, named for their encoders.
enum class TBackOfficeRequest : std::uint8_t {
  NotasList = 0,
  ExtratoCC = 2,
  Balance = 3,
  Proventos = 4,
  Corretagem = 5,
  BackOfficeAccount = 8,
  ConfirmRLP = 11,
  NewSubscribePosition = 12,
  LeverageChange = 14,
  AccountTransfer = 15,
  TarnisExtrato = 17,
  PositionModeChange = 18,
  AccountConfig = 19,
  Notas = 20,
  BrokerInfo = 21,
};

inline TBytes BackOfficeMessage(TBackOffice type, const TFields& body, std::int32_t nBroker = c_nBroker) {
  return sandbox::Frame(c_nBackOfficeMessage,
                        TFields().U16(static_cast<std::uint16_t>(nBroker)).U8(Code(type)).Append(body));
}

// The back-office service's state and protocol version, from the routing server.
inline TBytes BackOfficeState(TServiceState state, std::uint8_t nVersion, std::int32_t nBroker = c_nBroker) {
  constexpr std::uint8_t c_nBackOfficeService = 1;
  return Frame(TFromServer::ServiceState, TFields().U8(c_nBackOfficeService).I64(nBroker).U8(Code(state)).U8(nVersion));
}

// A request to the back office: the broker's low 16 bits, and the request id on both sides of the inner type.
inline TBytes BackOfficeRequest(TBackOfficeRequest type, std::int64_t nID, const TFields& body,
                                std::int32_t nBroker = c_nBroker) {
  return sandbox::Frame(
      c_nBackOfficeRequest,
      TFields().U16(static_cast<std::uint16_t>(nBroker)).I64(nID).U8(Code(type)).I64(nID).Append(body));
}

// ---- Messages ----

// The result of a request.
inline TFields ErrorMessageResultBody(const KrovanBackOfficeMsgResultRec& result) {
  return TFields().I64(result.nMessageID).U8(static_cast<std::uint8_t>(result.ResultCode)).Text8(result.strMessage);
}

// One custody line.
struct AccountPosition {
  std::string strTicker = "PETR4";
  std::uint8_t nBolsa = 'B';
  std::int64_t nQtd = 100;
  std::int64_t nQtdDisp = 0;
  std::int64_t nQtdD1 = 0;
  std::int64_t nQtdD2 = 0;
  std::int64_t nQtdD3 = 0;
  std::int64_t nQtdBlocked = 0;
  std::int64_t nQtdPending = 0;
  std::int64_t nQtdAlloc = 0;
  std::int64_t nQtdProvision = 0;
  std::int32_t nCodCarteira = 5;
  std::string strDescCarteira = "Livre";

  TFields Fields() const {
    return TFields()
        .Text16(strTicker)
        .U8(nBolsa)
        .I64(nQtd)
        .I64(nQtdDisp)
        .I64(nQtdD1)
        .I64(nQtdD2)
        .I64(nQtdD3)
        .I64(nQtdBlocked)
        .I64(nQtdPending)
        .I64(nQtdAlloc)
        .I64(nQtdProvision)
        .I32(nCodCarteira)
        .Text16(strDescCarteira);
  }
};

// A packet of an account's custody.
struct PositionList {
  std::string strAccount = "A";
  bool bLast = true;
  std::vector<AccountPosition> lstPosition;
  double dtLastCheck = 1;
  double dtLastChange = 2;

  TFields Body() const {
    TFields body = TFields().Text8(strAccount).U8(bLast);
    for (const AccountPosition& line : lstPosition) body.Append(line.Fields());
    return body.Double(dtLastCheck).Double(dtLastChange);
  }
};

// The broker's back-office capabilities; each group of optional fields goes only when set, and only after the ones
// before it.
struct BackOfficeInfo {
  struct TFlags {
    bool bHasExtratoCC = false;
    bool bHasBalance = false;
    bool bHasProventos = false;
    bool bHasRelCorretagem = false;
    bool bTestBroker = false;
  };
  std::string strNome = "XP";
  std::string strNomeCompleto;
  std::int32_t nAgenteID = 8;
  bool bHasBackOffice = true;
  bool bHasNotas = true;
  std::optional<TFlags> flags;
  std::optional<std::string> strLogoURL;
  std::optional<bool> bHasRendaFixa;

  TFields Body() const {
    TFields body;
    Text16BigEndian(body, strNome);
    Text16BigEndian(body, strNomeCompleto).I32(nAgenteID).U8(bHasBackOffice).U8(bHasNotas);
    if (flags) {
      body.U8(flags->bHasExtratoCC)
          .U8(flags->bHasBalance)
          .U8(flags->bHasProventos)
          .U8(flags->bHasRelCorretagem)
          .U8(flags->bTestBroker);
    }
    if (strLogoURL) Text16BigEndian(body, *strLogoURL);
    if (bHasRendaFixa) body.U8(*bHasRendaFixa);
    return body;
  }
};

// The registration data of an account.
inline TFields AccountInfoBody(const BackOfficeAccountDesc& account) {
  return TFields()
      .Text8(account.strAccountID)
      .Text8(account.strCPF_CNPJ)
      .U8(account.bPessoaFisica)
      .Text16(account.strEmail)
      .I32(account.nDDDTel)
      .I64(account.nTelefone)
      .I32(account.nDDDCel1)
      .I64(account.nCelular1)
      .I32(account.nDDDCel2)
      .I64(account.nCelular2)
      .U8(account.nPerfilID)
      .U8(account.nRoutingInstruction)
      .Text8(account.strCodeAssessor);
}

// A compressed batch of registration data: each record its length and AccountInfoBody, all of them deflated.
struct AccountInfoHistory {
  std::int32_t nInflatedSize = 0;  // as the server states it
  std::int32_t nCount = 0;         // likewise
  std::vector<BackOfficeAccountDesc> accounts;
  bool bLast = true;

  TFields Records() const {
    TFields records;
    for (const BackOfficeAccountDesc& account : accounts) {
      const TFields record = AccountInfoBody(account);
      records.I32(static_cast<std::int32_t>(record.Size())).Append(record);
    }
    return records;
  }
  TFields Body() const {
    const TBytes packed = Deflate(Records().Bytes());
    return TFields()
        .I32(nInflatedSize)
        .I32(nCount)
        .U16(static_cast<std::uint16_t>(packed.size()))
        .Raw(packed)
        .U8(bLast);
  }
};

// One treasury title; its name goes behind a length byte and an unused byte.
struct TreasuryTitle {
  std::int32_t nCode = 1;
  std::string strName = "LTN";
  std::int32_t nSELIC = 2;
  double dtEmission = 3;
  double dtExpiration = 4;
  double sQntCredit = 5;
  double sQntDebt = 6;
  double sQntBlocked = 7;
  double dValue = 1;

  TFields Fields() const {
    return TFields()
        .I32(nCode)
        .U8(static_cast<std::uint8_t>(strName.size()))
        .U8(0)
        .Raw(strName)
        .I32(nSELIC)
        .Double(dtEmission)
        .Double(dtExpiration)
        .Double(sQntCredit)
        .Double(sQntDebt)
        .Double(sQntBlocked)
        .Double(dValue);
  }
};

// A packet of an account's treasury titles.
struct TitulosTesouro {
  std::string strAccount = "A";
  bool bLast = true;
  std::vector<TreasuryTitle> titles;

  TFields Body() const {
    TFields body = TFields().Text8(strAccount).U8(bLast);
    for (const TreasuryTitle& title : titles) body.Append(title.Fields());
    return body;
  }
};

// A question on a retail-liquidity-provider operation.
inline TFields RLPConfirmationRequestBody(const ConfirmationRec& question) {
  return TFields()
      .Text8(question.strAccount)
      .Text8(question.strResultID)
      .Text16(question.strMessage)
      .Text16(question.strAccept)
      .Text16(question.strReject);
}

// One leverage entry; the leverage travels as a whole number.
struct LeverageEntry {
  std::string strTicker = "PETR4";
  std::uint8_t nBolsa = 'B';
  std::int32_t nLeverage = 3;
  TMarginType mtMargin = TMarginType::mtCross;

  TFields Fields() const {
    return TFields().Text16(strTicker).U8(nBolsa).I32(nLeverage).U8(static_cast<std::uint8_t>(mtMargin));
  }
};

// A packet of an account's leverage per asset.
struct AccountLeverage {
  std::string strAccount = "A";
  bool bLast = true;
  std::vector<LeverageEntry> entries;

  TFields Body() const {
    TFields body = TFields().I32(0).Text8(strAccount).U8(bLast);  // the int32 is unused
    for (const LeverageEntry& entry : entries) body.Append(entry.Fields());
    return body;
  }
};

// The exposure of an account on an exchange; the utilization type and the opening limit go from version 2 on.
inline TFields AccountExposureBody(std::int32_t nVersion, const TAccountExposure& exposure) {
  TFields body = TFields()
                     .I32(nVersion)
                     .Text8(exposure.strAccountID)
                     .I64(exposure.nLimit)
                     .I64(exposure.nExposure)
                     .Double(exposure.sUtilization)
                     .U8(exposure.LevelType)
                     .Text8(exposure.strCurrency)
                     .U8(exposure.nBolsa)
                     .Double(exposure.dtQuerry);
  if (nVersion >= 2) body.U8(exposure.UtilizationType).I64(exposure.nMaxOpeningLimit);
  return body;
}

// One entry of an outside statement.
struct TarnisEntry {
  std::uint8_t nTransferType = 1;  // 0 a deposit, any other a withdrawal
  std::int64_t nQtd = 50;
  std::string strID = "T1";
  std::string strTicker = "BTC";
  double dtDate = 9;
  std::uint8_t nBolsa = 'C';

  TFields Fields() const {
    return TFields().U8(nTransferType).I64(nQtd).Text8(strID).Text8(strTicker).Double(dtDate).U8(nBolsa);
  }
};

// A packet of an account's outside statement.
struct TarnisExtrato {
  std::string strAccount = "A";
  std::int32_t nRequestID = 300;
  std::uint8_t nResultCode = 0;  // TMessageResultCode
  std::string strError;
  bool bLast = true;
  std::vector<TarnisEntry> entries;

  TFields Body() const {
    TFields body =
        TFields().I32(0).Text8(strAccount).I32(nRequestID).U8(nResultCode).Text8(strError).U8(bLast);  // unused int32
    for (const TarnisEntry& entry : entries) body.Append(entry.Fields());
    return body;
  }
};

// The answer to a change of position mode.
inline TFields PositionModeResultBody(const TPositionModeRequest& mode) {
  return TFields()
      .I32(0)  // unused
      .Text8(mode.strAccountID)
      .I64(mode.nMessageID)
      .U8(static_cast<std::uint8_t>(mode.ResultCode))
      .Text8(mode.strMessage)
      .U8(mode.nBolsa)
      .Text8(mode.strTicker)
      .U8(static_cast<std::uint8_t>(mode.pmPositionMode));
}

// The position configuration of an account and asset.
inline TFields AccountConfigResultBody(const TPositionAccoutConfig& config) {
  return TFields()
      .I32(0)  // unused
      .Text8(config.strAccountID)
      .I64(config.nRequestID)
      .U8(static_cast<std::uint8_t>(config.ResultCode))
      .Text8(config.strMessage)
      .U8(config.nBolsa)
      .Text8(config.strTicker)
      .U8(static_cast<std::uint8_t>(config.mtMarginAllowed))
      .U8(static_cast<std::uint8_t>(config.pmPositionAllowed))
      .U8(static_cast<std::uint8_t>(config.pmPositionMode))
      .U8(static_cast<std::uint8_t>(config.mtMargin))
      .Double(config.dLeverBuy)
      .Double(config.dLeverSell);
}

// The tags of a funding rate.
enum class TFundingRateTag : std::uint16_t {
  Ticker = 1,
  Exchange = 2,
  LastUpdate = 3,
  FeeAsset = 4,
  LongRate = 5,
  ShortRate = 6,
  RatePeriod = 7,
};

// One tag of the generic packet: its id, then its value behind a one-byte length.
struct GenericTag {
  std::uint16_t nTag = 0;
  TFields value;

  GenericTag(TFundingRateTag tag, TFields tagValue)
      : nTag(static_cast<std::uint16_t>(tag)), value(std::move(tagValue)) {}
  GenericTag(std::uint16_t nUnknownTag, TFields tagValue) : nTag(nUnknownTag), value(std::move(tagValue)) {}

  TFields Fields() const { return TFields().U16(nTag).U8(static_cast<std::uint8_t>(value.Size())).Append(value); }
};

// Tagged values of an account; the count goes as stated.
struct GenericPacketResult {
  std::string strAccount = "A";
  TBackOfficeTagType gttType = TBackOfficeTagType::gttFundingRate;
  std::int32_t nTagCount = 0;
  std::vector<GenericTag> tags;

  TFields Body() const {
    TFields body = TFields().I32(0).Text8(strAccount).U8(static_cast<std::uint8_t>(gttType)).I32(nTagCount);
    for (const GenericTag& tag : tags) body.Append(tag.Fields());
    return body;
  }
};

// ---- Requests ----

// The brokerage fees over a period.
struct CorretagemRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  double dtStartDate = 0;
  double dtEndDate = 0;

  TBytes Bytes() const {
    return BackOfficeRequest(TBackOfficeRequest::Corretagem, nMessageID,
                             TFields().Double(dtStartDate).Double(dtEndDate), nBrokerID);
  }
};

// The broker's details.
struct BrokerInfoRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  std::int32_t nVersion = 1;

  TBytes Bytes() const {
    return BackOfficeRequest(TBackOfficeRequest::BrokerInfo, nMessageID, TFields().I32(nVersion).I32(0), nBrokerID);
  }
};

// The list of an account's brokerage notes.
struct NotasListRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  std::string strAccountID = "A";
  std::int32_t nVersion = 4;

  TBytes Bytes() const {
    return BackOfficeRequest(TBackOfficeRequest::NotasList, nMessageID, TFields().Text8(strAccountID).I32(nVersion),
                             nBrokerID);
  }
};

// An account's statement.
struct ExtratoCCRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  std::string strAccountID = "A";
  double dtDate = 0;
  std::int32_t nVersion = 2;
  TExtratoType nExtratoType = TExtratoType::etLiquidacao;
  std::uint8_t nBolsa = 'B';
  double dtDataFinal = 0;

  TBytes Bytes() const {
    return BackOfficeRequest(TBackOfficeRequest::ExtratoCC, nMessageID,
                             TFields()
                                 .Text8(strAccountID)
                                 .Double(dtDate)
                                 .I32(nVersion)
                                 .U8(static_cast<std::uint8_t>(nExtratoType))
                                 .U8(nBolsa)
                                 .Double(dtDataFinal),
                             nBrokerID);
  }
};

// An account's balance; the account as its Latin-1 bytes.
struct BalanceRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  std::string strAccountID = "A";
  std::uint8_t nVersion = 1;

  TBytes Bytes() const {
    return BackOfficeRequest(TBackOfficeRequest::Balance, nMessageID, TFields().Text8(strAccountID).U8(nVersion),
                             nBrokerID);
  }
};

// An account's earnings, and its back-office details, which have the same layout.
struct ProventosRequest {
  TBackOfficeRequest type = TBackOfficeRequest::Proventos;
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  std::string strAccountID = "A";

  TBytes Bytes() const { return BackOfficeRequest(type, nMessageID, TFields().Text8(strAccountID), nBrokerID); }
};

// The user's answer to a question of the back office.
struct ConfirmRLPRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  std::string strAccount = "A";
  std::string strResultID = "R7";
  bool bConfirm = true;

  TBytes Bytes() const {
    return BackOfficeRequest(TBackOfficeRequest::ConfirmRLP, nMessageID,
                             TFields().Text8(strAccount).Text8(strResultID).U8(bConfirm), nBrokerID);
  }
};

// The positions of an account, and their updates.
struct NewSubscribePositionRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  bool bSubscribe = true;
  std::string strAccount = "A";

  TBytes Bytes() const {
    return BackOfficeRequest(TBackOfficeRequest::NewSubscribePosition, nMessageID,
                             TFields().U8(bSubscribe).Text8(strAccount), nBrokerID);
  }
};

// A change of an asset's leverage; the buy leverage goes twice, first as its whole part.
struct LeverageChangeRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nRequestID = 1;
  std::int32_t nVersion = 2;
  std::string strAccountID = "A";
  std::string strTicker = "BTCUSDT";
  std::uint8_t nBolsa = ' ';  // a blank for none
  std::int32_t nLeverBuyWhole = 0;
  TMarginType mtMargin = TMarginType::mtCross;
  TPositionMode pmPosition = TPositionMode::pmHedge;
  double dLeverBuy = 0;
  double dLeverSell = 0;

  TBytes Bytes() const {
    return BackOfficeRequest(TBackOfficeRequest::LeverageChange, nRequestID,
                             TFields()
                                 .I32(nVersion)
                                 .Text8(strAccountID)
                                 .Text8(strTicker)
                                 .U8(nBolsa)
                                 .I32(nLeverBuyWhole)
                                 .U8(static_cast<std::uint8_t>(mtMargin))
                                 .U8(static_cast<std::uint8_t>(pmPosition))
                                 .Double(dLeverBuy)
                                 .Double(dLeverSell),
                             nBrokerID);
  }
};

// A transfer of an asset between an account's exchanges.
struct AccountTransferRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  std::int32_t nVersion = 1;
  std::string strAccountID = "A";
  std::uint8_t SourceExchange = 'B';
  std::uint8_t DestExchange = 'F';
  std::string strTicker = "PETR4";
  std::int64_t nQtd = 0;

  TBytes Bytes() const {
    return BackOfficeRequest(
        TBackOfficeRequest::AccountTransfer, nMessageID,
        TFields().I32(nVersion).Text8(strAccountID).U8(SourceExchange).U8(DestExchange).Text8(strTicker).I64(nQtd),
        nBrokerID);
  }
};

// An account's statement over a period, under a 32-bit request id that the head widens with its sign.
struct TarnisExtratoRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int32_t nRequestID = 1;
  std::int32_t nVersion = 0;
  std::string strAccount = "A";
  double dtStartDate = 0;
  double dtFinalDate = 0;

  TBytes Bytes() const {
    return BackOfficeRequest(
        TBackOfficeRequest::TarnisExtrato, nRequestID,
        TFields().I32(nVersion).Text8(strAccount).Double(dtStartDate).Double(dtFinalDate).I32(nRequestID), nBrokerID);
  }
};

// A change of an account's position mode, and, without the mode, a request for the account's configuration.
struct PositionModeChangeRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  std::int32_t nVersion = 0;
  std::string strAccountID = "A";
  std::string strTicker = "WIN";
  std::uint8_t nBolsa = 'F';
  std::optional<TPositionMode> pmPositionMode = TPositionMode::pmHedge;

  TFields Fields() const {
    TFields fields = TFields().I32(nVersion).Text8(strAccountID).Text8(strTicker).U8(nBolsa);
    if (pmPositionMode) fields.U8(static_cast<std::uint8_t>(*pmPositionMode));
    return fields;
  }
  TBytes Bytes() const {
    return BackOfficeRequest(
        pmPositionMode ? TBackOfficeRequest::PositionModeChange : TBackOfficeRequest::AccountConfig, nMessageID,
        Fields(), nBrokerID);
  }
};

// An account's brokerage notes of a day.
struct NotasRequest {
  std::int32_t nBrokerID = c_nBroker;
  std::int64_t nMessageID = 1;
  std::int32_t nVersion = 4;
  std::string strAccountID = "A";
  std::uint8_t nBolsa = 'B';
  double dtDate = 0;

  TBytes Bytes() const {
    return BackOfficeRequest(TBackOfficeRequest::Notas, nMessageID,
                             TFields().I32(nVersion).Text8(strAccountID).U8(nBolsa).Double(dtDate), nBrokerID);
  }
};

}  // namespace velmar::test::krovan

// The frames of a broker's back office on the routing connection, by name: the messages it sends, each a record
// whose Body() gives what follows its inner type, and the requests it is sent, each a record whose Bytes() gives the
// whole frame. Where the library's own record has the layout of a message, the builder takes that record. The numbers
// are written here from the protocol, not taken from the library.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/brokerage_notes.h"
#include "model/routing/exposure_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_records.h"
#include "platform/compression.h"
#include "support/krovan_frames.h"
#include "support/krovan_request_frames.h"
#include "support/krovan_rules_frames.h"
#include "support/sized_fields.h"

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
  ExtratoCCResult = 105,
  BalanceResult = 106,
  ProventosResult = 107,
  CorretagemResult = 108,
  AccountInfoResult = 109,
  TitulosTesouro = 110,
  RLPConfirmationRequest = 114,
  AccountLeverageResult = 122,
  AccountExposureResult = 124,
  TarnisExtrato = 125,
  PositionModeResult = 126,
  AccountConfigResult = 127,
  GenericPacketResult = 128,
  BalanceHistoryResult = 131,
  AccountInfoHistory = 134,
  BovespaNotas = 135,
  FinancialBalanceEvents = 136,
  BMFNotasNew = 137,
  BovespaNotasNew = 138,
  BovespaNoteLines = 139,
  BMFNoteLines = 140,
  ExtratoCCNewResult = 141,
  BrokerInfoResult = 142,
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
  return ServiceState{.nService = c_nBackOfficeService, .nBroker = nBroker, .state = state, .nVersion = nVersion}
      .Bytes();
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

// ---- Brokerage notes ----
// A note takes the library's record; the lists below give its texts and values in the order that each layout sends
// them, so that a test can fill them in that order.

// A packet of the dates on which an account has notes.
struct NotasListResult {
  std::string strAccount = "A";
  bool bLast = true;
  std::vector<double> arBMFDates;
  std::vector<double> arBovespaDates;
  std::int64_t nMessageID = 1;

  TFields Body() const {
    TFields body = TFields().Text8(strAccount).U8(bLast).U16(static_cast<std::uint16_t>(arBMFDates.size()));
    for (double dtDate : arBMFDates) body.Double(dtDate);
    body.U16(static_cast<std::uint16_t>(arBovespaDates.size()));
    for (double dtDate : arBovespaDates) body.Double(dtDate);
    return body.I64(nMessageID);
  }
};

inline std::uint8_t CharByte(char16_t ch) { return static_cast<std::uint8_t>(ch); }

// A part that states its size in big-endian order, its own two bytes included.
inline TFields SizedBigEndian(const TFields& part) {
  return TFields().U16BigEndian(static_cast<std::uint16_t>(part.Size() + 2)).Append(part);
}

template <class Rec, std::size_t N>
TFields Texts16(const Rec& rec, const std::array<std::string Rec::*, N>& members) {
  TFields fields;
  for (const auto member : members) fields.Text16(rec.*member);
  return fields;
}
template <class Rec, std::size_t N>
TFields Doubles(const Rec& rec, double Rec::*const (&members)[N]) {
  TFields fields;
  for (const auto member : members) fields.Double(rec.*member);
  return fields;
}

// Texts of a note, in the order they travel.
template <class Rec, class... TMembers>
constexpr std::array<std::string Rec::*, sizeof...(TMembers)> TextList(TMembers... members) {
  return {members...};
}
template <class Rec, std::size_t N, std::size_t M>
constexpr std::array<std::string Rec::*, N + M> Join(const std::array<std::string Rec::*, N>& first,
                                                     const std::array<std::string Rec::*, M>& second) {
  std::array<std::string Rec::*, N + M> texts{};
  std::copy(first.begin(), first.end(), texts.begin());
  std::copy(second.begin(), second.end(), texts.begin() + N);
  return texts;
}

// The broker's letterhead as every note layout writes it; a futures note leaves the charter number out.
template <class Rec, bool bCartaPatente>
constexpr std::array<std::string Rec::*, bCartaPatente ? 12 : 11> LetterheadTexts() {
  constexpr std::string TBrokerLetterhead::*c_arLetterhead[] = {
      &TBrokerLetterhead::strCorretoraNome,         &TBrokerLetterhead::strCorretoraEndereco,
      &TBrokerLetterhead::strCorretoraEnderecoComp, &TBrokerLetterhead::strCorretoraTelefone,
      &TBrokerLetterhead::strCorretoraInternet,     &TBrokerLetterhead::strCorretoraCNPJ,
      &TBrokerLetterhead::strCorretoraOuvidoria,    &TBrokerLetterhead::strCorretoraCartaPatente,
      &TBrokerLetterhead::strCorretoraEmail,        &TBrokerLetterhead::strCorretoraEmailOuvidoria,
      &TBrokerLetterhead::strCorretoraNum,          &TBrokerLetterhead::strCorretoraLogoURL};
  std::array<std::string Rec::*, bCartaPatente ? 12 : 11> texts{};
  std::size_t n = 0;
  for (const auto member : c_arLetterhead) {
    if (bCartaPatente || member != &TBrokerLetterhead::strCorretoraCartaPatente) texts[n++] = member;
  }
  return texts;
}

// The texts of a first-layout BMF note.
inline constexpr auto c_arBMFNotaTexts =
    Join(LetterheadTexts<KrovanBMFNotaRec, false>(),
         TextList<KrovanBMFNotaRec>(&KrovanBMFNotaRec::strNomeCliente, &KrovanBMFNotaRec::strEndereco,
                                    &KrovanBMFNotaRec::strCEP, &KrovanBMFNotaRec::strCidade, &KrovanBMFNotaRec::strCPF,
                                    &KrovanBMFNotaRec::strCodCliente));

// The values of a first-layout BMF note, after its lines.
inline constexpr double KrovanBMFNotaRec::*c_arBMFNotaTotals[] = {
    &KrovanBMFNotaRec::curVendaDisponivel,  &KrovanBMFNotaRec::curCompraDisponivel,
    &KrovanBMFNotaRec::curVendaOpcoes,      &KrovanBMFNotaRec::curCompraOpcoes,
    &KrovanBMFNotaRec::curValorNegocios,    &KrovanBMFNotaRec::curIRRF,
    &KrovanBMFNotaRec::curIRRFDayTrade,     &KrovanBMFNotaRec::curTaxaOperacional,
    &KrovanBMFNotaRec::curTaxaRegistroBMF,  &KrovanBMFNotaRec::curTaxaBMFEmol,
    &KrovanBMFNotaRec::curOutrosCustos,     &KrovanBMFNotaRec::curISS,
    &KrovanBMFNotaRec::curAjustePosicao,    &KrovanBMFNotaRec::curAjusteDayTrade,
    &KrovanBMFNotaRec::curTotalDespesas,    &KrovanBMFNotaRec::curOutros,
    &KrovanBMFNotaRec::curIRRFCorretagem,   &KrovanBMFNotaRec::curTotalContaInvestimento,
    &KrovanBMFNotaRec::curTotalContaNormal, &KrovanBMFNotaRec::curTotalLiquido,
    &KrovanBMFNotaRec::curTotalLiquidoNota};

// The texts of a second-layout BMF note: the client's, then the broker's.
inline constexpr auto c_arBMFNotaNewTexts =
    Join(TextList<KrovanBMFNotaRec>(
             &KrovanBMFNotaRec::strCodCliente, &KrovanBMFNotaRec::strNomeCliente, &KrovanBMFNotaRec::strCPF,
             &KrovanBMFNotaRec::strEndereco, &KrovanBMFNotaRec::strEnderecoComp, &KrovanBMFNotaRec::strCEP,
             &KrovanBMFNotaRec::strPais, &KrovanBMFNotaRec::strCidade, &KrovanBMFNotaRec::strBairro,
             &KrovanBMFNotaRec::strPredio, &KrovanBMFNotaRec::strEstado),
         LetterheadTexts<KrovanBMFNotaRec, false>());

// The texts of a first-layout Bovespa note.
inline constexpr auto c_arBovespaNotaTexts =
    Join(LetterheadTexts<KrovanBovespaNotaRec, true>(),
         TextList<KrovanBovespaNotaRec>(&KrovanBovespaNotaRec::strNomeCliente, &KrovanBovespaNotaRec::strEndereco,
                                        &KrovanBovespaNotaRec::strEnderecoComp, &KrovanBovespaNotaRec::strTelefone,
                                        &KrovanBovespaNotaRec::strCPF, &KrovanBovespaNotaRec::strCodCliente,
                                        &KrovanBovespaNotaRec::strAssessor));

// The values of a first-layout Bovespa note, after its lines and before its settlement date.
inline constexpr double KrovanBovespaNotaRec::*c_arBovespaNotaTotals[] = {
    &KrovanBovespaNotaRec::curVendaVista,
    &KrovanBovespaNotaRec::curCompraVista,
    &KrovanBovespaNotaRec::curOpcoesCompras,
    &KrovanBovespaNotaRec::curOpcoesVendas,
    &KrovanBovespaNotaRec::curComprasFuturo,
    &KrovanBovespaNotaRec::curVendasFuturo,
    &KrovanBovespaNotaRec::curAjusteDia,
    &KrovanBovespaNotaRec::curAjustePosicao,
    &KrovanBovespaNotaRec::curAjusteDayTrade,
    &KrovanBovespaNotaRec::curValorOperacoes,
    &KrovanBovespaNotaRec::curCBLCValorLiqOperacoes,
    &KrovanBovespaNotaRec::curCBLCTaxaLiq,
    &KrovanBovespaNotaRec::curCBLCTaxaRegistro,
    &KrovanBovespaNotaRec::curCBLCTotal,
    &KrovanBovespaNotaRec::curSOMATaxaOpcoesFuturo,
    &KrovanBovespaNotaRec::curSOMATaxaANA,
    &KrovanBovespaNotaRec::curSOMAEmolumentos,
    &KrovanBovespaNotaRec::curSOMATotal,
    &KrovanBovespaNotaRec::curCorretagem,
    &KrovanBovespaNotaRec::curISS,
    &KrovanBovespaNotaRec::curTotalCorretagem,
    &KrovanBovespaNotaRec::curLiquido,
    &KrovanBovespaNotaRec::curIRRFDayTradeBase,
    &KrovanBovespaNotaRec::curIRRFDayTradeProjecao,
    &KrovanBovespaNotaRec::curSOMATaxaTransfAtivos};

// The texts of a second-layout Bovespa note.
inline constexpr auto c_arBovespaNotaNewTexts = Join(
    LetterheadTexts<KrovanBovespaNotaRec, true>(),
    TextList<KrovanBovespaNotaRec>(
        &KrovanBovespaNotaRec::strNomeCliente, &KrovanBovespaNotaRec::strEndereco,
        &KrovanBovespaNotaRec::strEnderecoComp, &KrovanBovespaNotaRec::strCEP, &KrovanBovespaNotaRec::strPredio,
        &KrovanBovespaNotaRec::strCidade, &KrovanBovespaNotaRec::strBairro, &KrovanBovespaNotaRec::strPais,
        &KrovanBovespaNotaRec::strEstado, &KrovanBovespaNotaRec::strAgencia, &KrovanBovespaNotaRec::strBanco,
        &KrovanBovespaNotaRec::strContaCorrente, &KrovanBovespaNotaRec::strCPF, &KrovanBovespaNotaRec::strCodCliente));

// The values of a second-layout Bovespa note, before its settlement date.
inline constexpr double KrovanBovespaNotaRec::*c_arBovespaNotaNewTotals[] = {
    &KrovanBovespaNotaRec::curLiquido,
    &KrovanBovespaNotaRec::curSOMATaxaTransfAtivos,
    &KrovanBovespaNotaRec::curTaxaLiquidacaoCCP,
    &KrovanBovespaNotaRec::curCBLCTaxaRegistro,
    &KrovanBovespaNotaRec::curTotalA,
    &KrovanBovespaNotaRec::curTaxaTermoOpcoesFuturo,
    &KrovanBovespaNotaRec::curSOMAEmolumentos,
    &KrovanBovespaNotaRec::curTotalB,
    &KrovanBovespaNotaRec::curCorretagem,
    &KrovanBovespaNotaRec::curISS,
    &KrovanBovespaNotaRec::curValorIRRF,
    &KrovanBovespaNotaRec::curOutras,
    &KrovanBovespaNotaRec::curLiquidoParaData,
    &KrovanBovespaNotaRec::curVendaVista,
    &KrovanBovespaNotaRec::curCompraVista,
    &KrovanBovespaNotaRec::curOpcoesCompras,
    &KrovanBovespaNotaRec::curOpcoesVendas,
    &KrovanBovespaNotaRec::curOperacoesATermo,
    &KrovanBovespaNotaRec::curOperacoesAFuturo,
    &KrovanBovespaNotaRec::curValorOperacoesTitPublico,
    &KrovanBovespaNotaRec::curValorOperacoes,
    &KrovanBovespaNotaRec::curValorAjusteFuturo,
    &KrovanBovespaNotaRec::curIRSobreCorretagem,
    &KrovanBovespaNotaRec::curIRRFDayTradeBase};

// A line of a first-layout BMF note.
inline TFields BMFNotaLineFields(const KrovanBMFNotaLineRec& line) {
  return TFields()
      .U8(CharByte(line.chCV))
      .Text16(line.strMercadoria)
      .Double(line.dtVencimento)
      .I64(line.nQtd)
      .Double(line.curPrecoAjuste)
      .Text16(line.strTipoNegocio)
      .Double(line.curValorOperacao)
      .Double(line.curTaxaOperacional);
}

// A first-layout BMF note, its lines within it.
inline TFields BMFNotaFields(const KrovanBMFNotaRec& nota) {
  TFields fields = TFields()
                       .I32(nota.nNotaNumber)
                       .Double(nota.dtDate)
                       .Append(Texts16(nota, c_arBMFNotaTexts))
                       .U16(static_cast<std::uint16_t>(nota.lstLines.size()));
  for (const KrovanBMFNotaLineRec& line : nota.lstLines) fields.Append(BMFNotaLineFields(line));
  return fields.Append(Doubles(nota, c_arBMFNotaTotals));
}

// A packet of first-layout BMF notes.
struct BMFNotasPacket {
  std::string strAccount = "A";
  bool bLast = true;
  std::vector<KrovanBMFNotaRec> notas;
  std::int64_t nMessageID = 1;

  TFields Body() const {
    TFields body = TFields().Text8(strAccount).U8(bLast);
    for (const KrovanBMFNotaRec& nota : notas) body.Append(BMFNotaFields(nota));
    return body.I64(nMessageID);
  }
};

// A line of a first-layout Bovespa note, behind its big-endian size.
inline TFields BovespaNotaLineFields(const KrovanBovespaNotaLineRec& line) {
  return SizedBigEndian(TFields()
                            .U8(CharByte(line.chQ))
                            .Text16(line.strNegociacao)
                            .U8(CharByte(line.chCV))
                            .Text16(line.strTipoMercado)
                            .Text16(line.strPrazo)
                            .Text16(line.strTitulo)
                            .Text16(line.strObs)
                            .I64(line.nQtd)
                            .Double(line.curPreco)
                            .Double(line.curValorOp));
}

// A first-layout Bovespa note behind its big-endian size: empty entries of size 0 count among its lines, ahead of
// them, and the IRRF base, IRRF and others go only when asked for.
struct BovespaNota {
  KrovanBovespaNotaRec nota;
  std::size_t nEmptyLines = 0;
  bool bIRRF = false;

  TFields Fields() const {
    TFields body = TFields()
                       .I32(nota.nNotaNumber)
                       .Double(nota.dtDate)
                       .Append(Texts16(nota, c_arBovespaNotaTexts))
                       .U8(nota.bContaInvestimento)
                       .U8(nota.bPessoaVinculada)
                       .U16(static_cast<std::uint16_t>(nEmptyLines + nota.lstLines.size()));
    for (std::size_t n = 0; n < nEmptyLines; ++n) body.U16BigEndian(0);
    for (const KrovanBovespaNotaLineRec& line : nota.lstLines) body.Append(BovespaNotaLineFields(line));
    body.Append(Doubles(nota, c_arBovespaNotaTotals)).Double(nota.dtLiquidacao);
    if (bIRRF) body.Double(nota.curValorIRRFBase).Double(nota.curValorIRRF).Double(nota.curOutras);
    return SizedBigEndian(body);
  }
};

// A packet of first-layout Bovespa notes.
struct BovespaNotasPacket {
  std::string strAccount = "A";
  bool bLast = true;
  bool bHasNotes = true;
  std::vector<BovespaNota> notas;
  std::int64_t nMessageID = 1;

  TFields Body() const {
    TFields body = TFields().Text8(strAccount).U8(bLast).U8(bHasNotes).U8(0);  // the last byte is unused
    for (const BovespaNota& nota : notas) body.Append(nota.Fields());
    return body.I64(nMessageID);
  }
};

// A second-layout BMF note, behind its size.
inline TFields BMFNotaNewFields(const KrovanBMFNotaRec& nota) {
  return Sized(TFields()
                   .I32(nota.nNotaNumber)
                   .Double(nota.dtDate)
                   .Append(Texts16(nota, c_arBMFNotaNewTexts))
                   .Double(nota.curVendaDisponivel)
                   .Double(nota.curCompraDisponivel)
                   .Double(nota.curVendaOpcoes)
                   .Double(nota.curCompraOpcoes)
                   .Double(nota.curValorNegocios)
                   .U8(CharByte(nota.chValorTotalNegociosSinal))
                   .Double(nota.curIRRF)
                   .Double(nota.curISS)
                   .Double(nota.curIRRFDayTrade)
                   .Double(nota.curTaxaOperacional)
                   .Double(nota.curTaxaRegistroBMF)
                   .Double(nota.curTaxaBMFEmol)
                   .U8(CharByte(nota.chTaxaBMFEmolumentosSinal))
                   .Double(nota.curOutrosCustos)
                   .Double(nota.curCustoMC)
                   .Double(nota.curAjustePosicao)
                   .U8(CharByte(nota.chAjustePosicaoSinal))
                   .Double(nota.curAjusteDayTrade)
                   .Double(nota.curTotalDespesas)
                   .U8(CharByte(nota.chTotalDespesasSinal))
                   .Double(nota.curIRRFCorretagem)
                   .Double(nota.curTotalContaInvestimento)
                   .U8(CharByte(nota.chTotalContaInvestimentoSinal))
                   .Double(nota.curTotalContaNormal)
                   .U8(CharByte(nota.chTotalContaNormalSinal))
                   .Double(nota.curTotalLiquido)
                   .U8(CharByte(nota.chTotalLiquidoSinal))
                   .Double(nota.curTotalLiquidoNota)
                   .U8(CharByte(nota.chTotalLiquidoNotaSinal))
                   .U8(nota.bListLines));
}

// A second-layout Bovespa note, behind its size; the IRRF base goes only when asked for.
inline TFields BovespaNotaNewFields(const KrovanBovespaNotaRec& nota, bool bIRRFBase = false) {
  TFields body = TFields()
                     .I32(nota.nNotaNumber)
                     .Double(nota.dtDate)
                     .Append(Texts16(nota, c_arBovespaNotaNewTexts))
                     .Append(Doubles(nota, c_arBovespaNotaNewTotals))
                     .Double(nota.dtLiquidacao)
                     .U8(nota.bListLines);
  if (bIRRFBase) body.Double(nota.curValorIRRFBase);
  return Sized(body);
}

// A packet of second-layout notes, each as BMFNotaNewFields or BovespaNotaNewFields gives it.
struct NotasNewPacket {
  std::string strAccount = "A";
  bool bLast = true;
  std::vector<TFields> notas;
  std::int64_t nMessageID = 1;

  TFields Body() const {
    TFields body = TFields().Text8(strAccount).U8(bLast).U16(static_cast<std::uint16_t>(notas.size()));
    for (const TFields& nota : notas) body.Append(nota);
    return body.I64(nMessageID);
  }
};

// One transaction of a detailed BMF line, behind its size.
inline TFields BMFTransactionFields(const TNotasBMFTransaction& transaction) {
  return Sized(TFields()
                   .Double(transaction.dtVencimento)
                   .U8(CharByte(transaction.chCV))
                   .I64(transaction.nQtd)
                   .Text16(transaction.strMercadoria)
                   .Text16(transaction.strTipoNegocio)
                   .Double(transaction.curPrecoAjuste)
                   .Double(transaction.curValorOperacao)
                   .Double(transaction.curTaxaOperacional));
}

// A detailed line of a second-layout BMF note, behind its size: its credit transactions, then its debit ones.
struct BMFNoteLine {
  std::int32_t nNotaNumber = 5;
  KrovanBMFNotaLineRec line;

  TFields Fields() const {
    TFields body = TFields().U8(0).I32(nNotaNumber).Text16(line.strMercadoria);  // the first byte is unused
    for (const auto* detail : {&line.ldCredit, &line.ldDebit}) {
      const std::size_t nCount = *detail ? (*detail)->lstTransactions.size() : 0;
      body.U16(static_cast<std::uint16_t>(nCount));
      if (*detail) {
        for (const TNotasBMFTransaction& transaction : (*detail)->lstTransactions) {
          body.Append(BMFTransactionFields(transaction));
        }
      }
    }
    return Sized(body);
  }
};

// One transaction of a detailed Bovespa line, behind its size.
inline TFields BovespaTransactionFields(const TNotasBovespaTransaction& transaction) {
  return Sized(TFields()
                   .Text16(transaction.strOperacao)
                   .Text16(transaction.strMercado)
                   .Text16(transaction.strPapel)
                   .Text16(transaction.strTipo)
                   .Text16(transaction.strPraca)
                   .Text16(transaction.strObs)
                   .I64(transaction.nQuantidade)
                   .Double(transaction.curPreco)
                   .Double(transaction.curValor));
}

// The credit or the debit of a detailed Bovespa line, behind its marker.
inline TFields BovespaLineDetailFields(const KrovanBovespaLineDetailRec& detail) {
  constexpr std::uint16_t c_nDetailFollows = 1;
  TFields fields = TFields()
                       .U16(c_nDetailFollows)
                       .Double(detail.curSubTotalFinanceiro)
                       .Double(detail.curSubTotalQuantitativo)
                       .Double(detail.curSubTotalOperacao)
                       .U16(static_cast<std::uint16_t>(detail.lstTransactions.size()));
  for (const TNotasBovespaTransaction& transaction : detail.lstTransactions) {
    fields.Append(BovespaTransactionFields(transaction));
  }
  return fields;
}

// A detailed line of a second-layout Bovespa note, behind its size.
struct BovespaNoteLine {
  std::int32_t nNotaNumber = 5;
  KrovanBovespaNotaLineRec line;

  TFields Fields() const {
    TFields body = TFields()
                       .U8(0)  // unused
                       .I32(nNotaNumber)
                       .Text16(line.strTitulo)
                       .Text16(line.strTipoMercado)
                       .U8(line.ldCredit.has_value())
                       .U8(line.ldDebit.has_value());
    if (line.ldCredit) body.Append(BovespaLineDetailFields(*line.ldCredit));
    if (line.ldDebit) body.Append(BovespaLineDetailFields(*line.ldDebit));
    return Sized(body);
  }
};

// A packet of detailed lines, each as BMFNoteLine or BovespaNoteLine gives it.
struct NoteLinesPacket {
  std::string strAccount = "A";
  bool bLast = true;
  std::vector<TFields> lines;

  TFields Body() const {
    TFields body = TFields().Text8(strAccount).U8(bLast).U16(static_cast<std::uint16_t>(lines.size()));
    for (const TFields& line : lines) body.Append(line);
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

// A change of an account's position mode, or a request for the account's configuration, sent to the back office in
// place of the broker: the same body as the broker's request.
inline TBytes BackOfficePositionRequest(const PositionModeChangeRequest& request, std::int64_t nMessageID,
                                        std::int32_t nBrokerID = c_nBroker) {
  return BackOfficeRequest(TBackOfficeRequest::PositionModeChange, nMessageID, request.Body(), nBrokerID);
}
inline TBytes BackOfficePositionRequest(const AccountConfigRequest& request, std::int64_t nMessageID,
                                        std::int32_t nBrokerID = c_nBroker) {
  return BackOfficeRequest(TBackOfficeRequest::AccountConfig, nMessageID, request.Body(), nBrokerID);
}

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

// ---- Statements, balances, earnings, brokerage volumes and the broker's letterhead ----

// A statement line of the first layout: a TED moved on the 11th and settled on the 12th.
struct StatementLine {
  double dtMovement = 11;
  double dtSettlement = 12;
  std::string strHistory = "TED";
  double dValue = 0;

  TFields Fields() const { return TFields().Double(dtMovement).Double(dtSettlement).Text16(strHistory).Double(dValue); }
};

// A packet of a first-layout statement of account A, for the 10th to the 20th.
struct StatementPart {
  std::string strAccount = "A";
  bool bLast = true;
  double dtStart = 10;
  double dtEnd = 20;
  std::string strLogo = "logo";
  std::string strClient = "c";
  std::string strAddress = "rua";
  std::string strComplement = "apto";
  std::string strAdvisor = "adv";
  double dInitial = 1;
  double dInitialAvailable = 2;
  std::vector<StatementLine> lstLines;
  std::int64_t nMessageID = 5;

  TFields Body() const {
    TFields fields = TFields()
                         .Text8(strAccount)
                         .U8(bLast)
                         .Double(dtStart)
                         .Double(dtEnd)
                         .Text16(strLogo)
                         .Text16(strClient)
                         .Text16(strAddress)
                         .Text16(strComplement)
                         .Text16(strAdvisor)
                         .Double(dInitial)
                         .Double(dInitialAvailable);
    for (const StatementLine& line : lstLines) fields.Append(line.Fields());
    return fields.I64(nMessageID);
  }
};

// A statement line of the second layout: a Pix of 10 debited, behind two bytes that say nothing.
struct StatementLineNew {
  std::uint16_t nUnused = 0;
  double dtMovement = 11;
  double dtSettlement = 12;
  std::string strHistory = "Pix";
  double dDebited = 10;
  double dCredited = 0;
  double dTotalBalance = 0;

  TFields Fields() const {
    return TFields()
        .U16(nUnused)
        .Double(dtMovement)
        .Double(dtSettlement)
        .Text16(strHistory)
        .Double(dDebited)
        .Double(dCredited)
        .Double(dTotalBalance);
  }
};

// A packet of a second-layout statement of account A, for the 10th to the 20th, of settlement (1). Its texts are the
// broker's name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail, ombudsman's e-mail, number and
// logo URL, then the client's name, address, city, state, postal code, and the period.
struct StatementPartNew {
  std::string strAccount = "A";
  bool bLast = true;
  double dtStart = 10;
  double dtEnd = 20;
  std::array<std::string, 17> arTexts;
  double dWithdrawals = 1;
  double dPreviousBalance = 2;
  double dInitialBalance = 3;
  double dClientEntries = 4;
  std::uint8_t nType = 1;  // TExtratoType
  std::vector<StatementLineNew> lstLines;
  std::int64_t nMessageID = 6;

  TFields Body() const {
    TFields fields = TFields().Text8(strAccount).U8(bLast).Double(dtStart).Double(dtEnd);
    for (const std::string& text : arTexts) fields.Text16(text);
    fields.Double(dWithdrawals)
        .Double(dPreviousBalance)
        .Double(dInitialBalance)
        .Double(dClientEntries)
        .U8(nType)
        .U16(static_cast<std::uint16_t>(lstLines.size()));
    for (const StatementLineNew& line : lstLines) fields.Append(line.Fields());
    return fields.I64(nMessageID);
  }
};

// The full report of a balance: its 57 figures, from the credit limit on cash to the uncovered option sales, and which
// of its 8 sections to show, of which only the table of the largest order values.
struct BalanceFullReport {
  bool bHasEvents = false;
  std::array<double, 57> arValues{};
  std::array<bool, 8> arShow = {false, false, false, false, false, false, false, true};

  TFields Fields() const {
    TFields fields = TFields().U8(bHasEvents);
    for (const double value : arValues) fields.Double(value);
    for (const bool bShow : arShow) fields.U8(bShow);
    return fields;
  }
};

// The balance of client C1: 100 in total, 60 available, message 9. Its 18 texts are the broker's name, address,
// address complement, phone, web site, CNPJ, ombudsman, e-mail, ombudsman's e-mail, number and logo URL, then the
// client's name, address, address complement, phone, CPF and code, and the advisor.
struct BalanceMessage {
  std::string strClientCode = "C1";
  double dTotal = 100;
  double dAvailable = 60;
  double dProjectedD1 = 1;
  double dProjectedD2 = 2;
  double dProjectedD3 = 3;
  std::optional<std::array<std::string, 18>> Texts;
  double dtLastCheck = 45'000;
  double dtLastChange = 45'001;
  std::int64_t nMessageID = 9;
  std::optional<BalanceFullReport> FullReport;

  TFields Body() const {
    TFields fields = TFields()
                         .Text8(strClientCode)
                         .Double(dTotal)
                         .Double(dAvailable)
                         .Double(dProjectedD1)
                         .Double(dProjectedD2)
                         .Double(dProjectedD3);
    if (Texts) {
      for (const std::string& text : *Texts) fields.Text16(text);
    }
    fields.Double(dtLastCheck).Double(dtLastChange).I64(nMessageID);
    if (FullReport) fields.Append(FullReport->Fields());
    return fields;
  }
};

// A packet of the events of the pending balance, each behind its size, which counts its own two bytes.
struct BalanceEventsPart {
  bool bLast = true;
  std::vector<std::pair<std::string, double>> lstEvents;

  TFields Body() const {
    TFields fields = TFields().U8(bLast).U16(static_cast<std::uint16_t>(lstEvents.size()));
    for (const auto& [desc, value] : lstEvents)
      fields.U16(static_cast<std::uint16_t>(2 + 2 + desc.size() + 8)).Text16(desc).Double(value);
    return fields;
  }
};

// A balance of a compressed batch, with the fixed income of the client.
struct BatchBalance {
  std::string strClientCode = "C1";
  double dTotal = 1;
  double dAvailable = 1;
  double dProjectedD1 = 1;
  double dProjectedD2 = 1;
  double dProjectedD3 = 1;
  double dtLastCheck = 2;
  double dtLastChange = 3;
  std::int64_t nMessageID = 4;
  double dFixedIncomeGross = 5;
  double dFixedIncomeNet = 6;
  double dFixedIncomeDayGross = 7;
  double dFixedIncomeDayNet = 8;

  TFields Fields() const {
    return TFields()
        .Text8(strClientCode)
        .Double(dTotal)
        .Double(dAvailable)
        .Double(dProjectedD1)
        .Double(dProjectedD2)
        .Double(dProjectedD3)
        .Double(dtLastCheck)
        .Double(dtLastChange)
        .I64(nMessageID)
        .Double(dFixedIncomeGross)
        .Double(dFixedIncomeNet)
        .Double(dFixedIncomeDayGross)
        .Double(dFixedIncomeDayNet);
  }
};

// A compressed batch of balances, each behind its length; the inflated size is not read.
struct BalanceBatch {
  std::int32_t nInflatedSize = 99'999;
  std::vector<BatchBalance> lstBalances;
  bool bLast = true;

  TFields Body() const {
    TFields records;
    for (const BatchBalance& balance : lstBalances) {
      const TFields record = balance.Fields();
      records.I32(static_cast<std::int32_t>(record.Size())).Append(record);
    }
    const TBytes packed = Deflate(records.Bytes());
    return TFields()
        .I32(nInflatedSize)
        .I32(static_cast<std::int32_t>(lstBalances.size()))
        .U16(static_cast<std::uint16_t>(packed.size()))
        .Raw(packed)
        .U8(bLast);
  }
};

// An earnings line: 100 of PETR4 paying 1 gross, as interest on equity.
struct EarningsLine {
  std::string strTicker = "PETR4";
  std::int32_t nQuantity = 100;
  double dGross = 1;
  double dIncomeTax = 0.15;
  double dNet = 0.85;
  double dtSettlement = 45'010;
  std::string strDescription = "JCP";

  TFields Fields() const {
    return TFields()
        .Text8(strTicker)
        .I32(nQuantity)
        .Double(dGross)
        .Double(dIncomeTax)
        .Double(dNet)
        .Double(dtSettlement)
        .Text8(strDescription);
  }
};

// A packet of account A's earnings, one line at most; the broker's URL comes with the last.
struct EarningsPart {
  std::string strAccount = "A";
  bool bLast = true;
  std::string strBrokerURL = "url";
  std::optional<EarningsLine> Line = EarningsLine{};
  std::int64_t nMessageID = 7;

  TFields Body() const {
    TFields fields = TFields().Text8(strAccount).U8(bLast);
    if (bLast) fields.Text8(strBrokerURL);
    if (Line) fields.Append(Line->Fields());
    return fields.I64(nMessageID);
  }
};

// The brokerage volume of an account: Ana's account A operated 1,000 and paid 5.
struct BrokerageVolumeLine {
  std::string strAccount = "A";
  std::string strName = "Ana";
  double dOperated = 1000;
  double dBrokerage = 5;

  TFields Fields() const { return TFields().Text8(strAccount).Text8(strName).Double(dOperated).Double(dBrokerage); }
};

// A packet of the brokerage volumes of the broker's accounts.
struct BrokerageVolumesPart {
  std::string strBrokerURL = "u1";
  std::vector<BrokerageVolumeLine> lstLines = {BrokerageVolumeLine{}};
  bool bLast = true;
  std::int64_t nMessageID = 3;

  TFields Body() const {
    TFields fields = TFields().Text8(strBrokerURL);
    for (const BrokerageVolumeLine& line : lstLines) fields.Append(line.Fields());
    return fields.U8(bLast).I64(nMessageID);
  }
};

// The broker's letterhead: its name, address, address complement, phone, web site, CNPJ, ombudsman, e-mail,
// ombudsman's e-mail, number, logo URL and charter.
struct BrokerLetterhead {
  std::array<std::string, 12> arTexts = {"x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"};
  std::int64_t nMessageID = 8;

  TFields Body() const {
    TFields fields;
    for (const std::string& text : arTexts) fields.Text16(text);
    return fields.I64(nMessageID);
  }
};

}  // namespace velmar::test::krovan

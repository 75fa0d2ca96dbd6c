// Questions to a broker's back office and their answers; brokerage notes and the balance have their own headers.
// Plain values, owned by whoever receives them. Amounts are doubles, also where a name starts with "cur".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_enums.h"
#include "platform/date_time.h"

namespace velmar {

// Whether a statement is ordered by the day of movement or of settlement.
VELMAR_ENUM(TExtratoType, std::uint8_t, etMovimentacao, etLiquidacao);
VELMAR_ENUM(KrovanTarnisTransferType, std::uint8_t, ttpDeposit, ttpWithdraw);

std::string ExtratoTypeToString(TExtratoType type);

// Requests. Each answer carries the message id back.

struct KrovanBalanceRequestRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
};

struct KrovanBackOfficeAccountRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int64_t nMessageID = 0;
};

struct TKrovanBrokerInfoRequestRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
};

struct KrovanNotasListRequestRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
};

// Asks for the notes of a day, or for the statement of a period.
struct KrovanNotasRequestRec {
  std::int32_t nVersion = 0;
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::uint8_t nBolsa = 0;
  TDateTime dtDate = 0;
  TExtratoType nExtratoType{};
  TDateTime dtDataFinal = 0;
};

struct KrovanCorretagemRequestRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  TDateTime dtStartDate = 0;
  TDateTime dtEndDate = 0;
};

struct KrovanProventosRequestRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
};

// Asks for the transfers that the Tarnis service knows.
struct KrovanExtratoRequest {
  std::int64_t nMessageID = 0;
  std::int32_t nRequestID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  TDateTime dtStartDate = 0;
  TDateTime dtFinalDate = 0;
};

struct KrovanBackOfficeNewPositionRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  bool bSubscribe = false;
  std::string strAccount;
};

// Answers.

struct KrovanBackOfficeMsgResultRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  TMessageResultCode ResultCode{};
  std::string strMessage;
  std::int64_t nMessageID = 0;
};

// What a broker prints at the head of its reports.
struct TBrokerLetterhead {
  std::string strCorretoraNome;
  std::string strCorretoraEndereco;
  std::string strCorretoraEnderecoComp;
  std::string strCorretoraTelefone;
  std::string strCorretoraInternet;
  std::string strCorretoraCNPJ;
  std::string strCorretoraOuvidoria;     // the ombudsman
  std::string strCorretoraCartaPatente;  // the charter number; futures notes and statements have none
  std::string strCorretoraEmail;
  std::string strCorretoraEmailOuvidoria;
  std::string strCorretoraNum;  // its code at the exchange
  std::string strCorretoraLogoURL;
};

struct TKrovanBrokerInfoReturnRec : TBrokerLetterhead {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;

  void Initialize() { *this = {}; }
};

struct KrovanCorretagemLineRecord {
  std::string strAccount;
  std::string strName;
  double curValueOp = 0;
  double curValueBrokerage = 0;
};

// The traded value and brokerage of each account over a period.
struct KrovanCorretagemReturnRec {
  std::int32_t nBrokerID = 0;
  std::string strBrokerURL;
  std::vector<KrovanCorretagemLineRecord> lstCorretagem;
  std::int64_t nMessageID = 0;
};

struct KrovanProventosLineRecord {
  std::string strClientCode;
  std::string strDescription;
  std::string strTicker;
  std::int32_t nQtd = 0;
  double curValueProv = 0;     // gross
  double curValueIR = 0;       // income tax
  double curValueLiqPrev = 0;  // the expected net amount
  TDateTime dtDataLiq = 0;
};

// The earnings of an account.
struct KrovanProventosReturnRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strBrokerURL;
  std::vector<KrovanProventosLineRecord> lstProventos;
  std::int64_t nMessageID = 0;
};

struct KrovanExtratoCCLineRec {
  TDateTime dtMov = 0;  // the day of movement
  TDateTime dtLiq = 0;  // the day of settlement
  std::string strHistorico;
  double curValue = 0;
  double curValorDebitado = 0;
  double curValorCreditado = 0;
  double curSaldoTotal = 0;
};

// The statement of a current account.
struct TKrovanExtratoCCReturnRec : TBrokerLetterhead {
  std::int32_t nVersion = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  TDateTime dtDateStart = 0;
  TDateTime dtDateEnd = 0;
  std::string strNomeCliente;
  std::string strEndereco;
  std::string strEnderecoComp;
  std::string strAssessor;
  std::vector<KrovanExtratoCCLineRec> lstItems;
  double curInicial = 0;
  double curInicialDisponivel = 0;
  std::int64_t nMessageID = 0;
  std::string strCidadeCliente;
  std::string strEstadoCliente;
  std::string strCEPCliente;
  std::string strPeriodo;
  double curRetiradasNoDia = 0;
  double curSaldoAnterior = 0;
  double curTotalLctoCliente = 0;
  TExtratoType nExtratoType{};
};

// One deposit or withdrawal.
struct KrovanTarnisExtrato {
  bool bIsEmpty = false;  // the only entry of an answer without transfers
  std::int32_t nRequestID = 0;
  KrovanTarnisTransferType TransferType{};
  std::string strAccount;
  std::int32_t nBrokerID = 0;
  std::int64_t nQtd = 0;
  std::string strID;
  std::string strTicker;
  TDateTime dtDate = 0;
  std::uint8_t Bolsa = 0;
};

struct BackOfficeAccountLeverage {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::vector<TLeverageAsset> lstLeverage;
};

}  // namespace velmar

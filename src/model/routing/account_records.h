// Accounts as the routing server describes them, and the requests about them. Plain values, moved between the Krovan
// client thread and the routing manager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/position_enums.h"
#include "model/routing/price_currency.h"
#include "platform/date_time.h"

namespace velmar {

struct AccountDesc {
  std::string strContaID;
  std::string strTitular;  // holder's name
  TUserType utUserType{};
  bool bValid = false;
  TPriceCurrency pcCurrency{};
  std::vector<std::uint8_t> lstAllowExchange;  // the exchanges it may trade on
  TAccountType atAccType{};
  TAccountOperationType aotAccountOperationType{};

  bool HasFutures() const;
  bool HasOptions() const;
};

// The registration data of an account's holder.
struct BackOfficeAccountDesc {
  std::string strAccountID;
  std::string strCPF_CNPJ;     // tax id
  bool bPessoaFisica = false;  // a natural person
  std::string strEmail;
  std::int32_t nDDDTel = 0;  // area code
  std::int64_t nTelefone = 0;
  std::int32_t nDDDCel1 = 0;
  std::int64_t nCelular1 = 0;
  std::int32_t nDDDCel2 = 0;
  std::int64_t nCelular2 = 0;
  std::uint8_t nPerfilID = 0;  // investor profile
  std::uint8_t nRoutingInstruction = 0;
  std::string strCodeAssessor;  // adviser
};

struct AccountBalanceDesc {
  double curAvailable = 0;
  double curTotal = 0;
  double curProj_D1 = 0;  // projected for the next day
  double curProj_D2 = 0;
  double curProj_D3 = 0;
  double curRendaFixaTotalBruto = 0;    // fixed income, gross
  double curRendaFixaTotalLiquido = 0;  // fixed income, net
  double curRendaFixaDiariaBruto = 0;
  double curRendaFixaDiariaLiquido = 0;
};

// The funding rate of a perpetual contract.
struct TAccountFundingRate {
  TAssetIdentifier AssetID;
  TDateTime dtLastUpdate = 0;
  std::string strFeeAsset;  // what the fee is paid in
  double dLongRate = 0;
  double dShortRate = 0;
  std::string strRatePeriod;
};

struct TAccountBackOfficeTags {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  TBackOfficeTagType gttType{};
  std::optional<TAccountFundingRate> accFundingRate;  // set for gttFundingRate
};

// Renames an account.
struct AccountInfo {
  std::int64_t nMessageID = 0;
  std::uint16_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strNewAccountName;
};

struct TSubscribeAccountRequest {
  std::int32_t nBrokerID = 0;
  std::string strAcountID;
  bool bSubscribe = false;
  TAvgPriceType AvgPriceType{};
  std::int64_t nRequestID = 0;
};

struct TAccountListRequest {
  std::int32_t nBrokerID = 0;
  TDateTime dtLastUpdate = 0;  // of the list that the requester holds
  std::int64_t nRequestID = 0;
};

// Asks for a broker's back-office portfolios.
struct SinacorWalletLstRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
};

// Moves a quantity of a ticker between two exchanges of an account.
struct TAccountTransfer {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::uint8_t SourceExchange = 0;
  std::uint8_t DestExchange = 0;
  std::string strTicker;
  std::int64_t nQtd = 0;
  std::int64_t nMessageID = 0;
};

struct KrovanPasswordChangeRequestRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strOldPassword;
  std::string strNewPassword;
};

struct KrovanPasswordValidateRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strPassword;
};

struct ResetPassword {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strCPF;  // the holder's tax id
};

struct ChangePasswordResultDesc {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  TPasswordChangeResult nResultCode{};
  std::string strMessage;
};

// The order-entry presets of one asset.
struct RotAssetConfigType {
  TAssetIdentifier AssetID;
  bool bUseDefaultQtd = false;
  bool bUseMaxQtd = false;
  bool bUseDefaultAcc = false;
  bool bUseDefaulStrategy = false;
  bool bUseDefStopOffset = false;
  TAccountDescription AccountDesc;  // default account
  std::string strStrategy;
  std::int64_t nQtd = 0;
  std::int64_t nQtd2 = 0;
  std::int64_t nQtd3 = 0;
  std::int64_t nQtd4 = 0;
  std::int64_t nQtd5 = 0;
  std::int64_t nQtd6 = 0;
  std::int64_t nMaxQtd = 0;
  double dStopOffset = 0;
  std::uint8_t cqsQtdConfig = 0;  // which quantity configuration applies
  bool bIsModified = false;       // changed since it was loaded
};

}  // namespace velmar

// Edits of sub-accounts, plans and groups. Plain values, moved to the Krovan client thread. Each is answered by a
// message result whose code names the kind of edit; bValid false deletes the entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/routing/sub_account_records.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

struct SubAccountEditRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strNomeTitular;
  bool bValid = false;
  bool bHabilitado = false;
  std::int32_t nSubAccountPlanoID = 0;
  std::int32_t nSubAccountOfficeID = 0;
  TResetType ResetType{};
};

// The limits are those of SubAccountPlanDesc.
struct SubAccountPlanEditRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::string strNome;
  std::int32_t nProfileID = 0;
  std::int32_t nPosicaoMaximaMiniBMF = 0;
  std::int32_t nPosicaoMaximaDIBMF = 0;
  Currency curLimitePerdaDiaria{};
  Currency curLimitePerdaMes{};
  bool bHabilitadoBovespa = false;
  bool bHabilitadoBMF = false;
  bool bHabilitadoForex = false;
  bool bVendaDescoberto = false;
  bool bHabilitadoFracionario = false;
  bool bHabilitadoOpcoes = false;
  bool bVendaDescobertoOpcoes = false;
  std::int32_t nLongCapitalPosition = 0;
  std::int32_t nShortCapitalPosition = 0;
  std::int32_t nLongCapitalPositionOpcoes = 0;
  std::int32_t nShortCapitalPositionOpcoes = 0;
  Currency curLimiteDrawdownDiario{};
  Currency curLimiteDrawdownMensal{};
  bool bValid = false;
  bool bZeragemEnabled = false;
  bool bZeragemBMF = false;
  bool bZeragemBovespa = false;
  std::int32_t nZeragemMinutos = 0;
  bool bBloqueiaPrecoMedio = false;
  Currency curLimitePerdaTotal{};
  Currency curLimiteGanhoTotal{};
  std::int32_t nLimitePerdasConsecutivas = 0;
  std::int32_t nLimiteNumeroOperacoes = 0;
  TDateTime dtHorarioBloqueio = 0;
  TPropRiskCurrency RiskCurrency{};
  double dOperationalLimit = 0;
  bool bAllowedAllAssets = false;
};

struct AssetAllowedRequest {
  std::string strTicker;
  std::uint8_t nBolsa = 0;  // exchange code
  bool bEnabled = false;
};

// Sets the assets that a plan allows.
struct SubAccountPlanListRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::int32_t nProfileID = 0;
  std::vector<AssetAllowedRequest> lstAssetsAllowed;
};

struct SubAccountGroupEditRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strName;
  std::int32_t nSubAccountGroupID = 0;
  bool bValid = false;
  bool bEnabled = false;
};

// Blocks or unblocks a proprietary-trading account.
struct SubAccountPropEditRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  bool bBlocked = false;
};

// Sets a plan's quantity limit for a ticker prefix.
struct ForexPrefixRequest {
  std::int64_t nMessageID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int32_t nPlanoID = 0;
  std::string strPrefix;
  std::uint8_t nBolsa = 0;  // exchange code
  std::int64_t nQtd = 0;
  bool bHabilitado = false;
  bool bValid = false;
};

// Sets a sub-account's loss limits.
struct KrovanSubAccountLosses {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  Currency curMaxMonthlyLoss{};
  Currency curMaxTotalLoss{};
  TDateTime dtLastUpdate = 0;
};

}  // namespace velmar

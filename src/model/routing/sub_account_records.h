// A master account's sub-accounts, with their plans of limits, groups and brokerage rules, as the routing server
// reports them. Plain values, decoded on the Krovan client thread and moved to the routing manager. Throughout, bValid
// false marks a deletion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

struct TFmtBlock;

// When a sub-account's loss limits start over.
VELMAR_ENUM(TResetType, std::uint8_t, rrtMonthly, rrtTotal);
VELMAR_ENUM(TAssetClass, std::uint8_t, acUnknown, acSpot, acFutures, acOptions);
VELMAR_ENUM(TAssetClassPermissions, std::uint8_t, acpUnknown, acpAllowAll, acpAllowNone, acpFutOnlyPerp);
VELMAR_ENUM(TAssetRiskPermissions, std::uint8_t, arpUnknown, arpAsset, arpQuotation, arpAssetAndQuotation);
VELMAR_ENUM(TPropRiskCurrency, std::uint8_t, prcUnknown, prcBRL, prcUSD, prcUSDT, prcUSDC, prcBUSD, prcBTC, prcETH,
            prcDAI, prcTUSD, prcUST, prcBNB);

struct SubAccountDesc {
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strNomeTitular;  // holder's name
  bool bValid = false;
  bool bHabilitado = false;  // enabled
  std::int32_t nSubAccountPlanoID = 0;
  TResetType ResetType{};
};

// A plan's quantity limit for the tickers that start with a prefix.
struct AssetPrefix {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int32_t nPlanoID = 0;
  bool bHabilitado = false;
  std::int64_t nMessageID = 0;
  std::string strPrefix;
  std::uint8_t nBolsa = 0;  // exchange code
  std::int64_t nQtd = 0;
  bool bValid = false;
};

// A rule for one asset of a class.
struct SubAssetRisk {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::int32_t nProfileID = 0;
  TAssetClass acAssetClass{};
  std::string strAssetName;
  bool bEnabled = false;
  bool bDelete = false;
  TAssetRiskPermissions rpRiskPermission{};
  TDateTime dtLastUpdate = 0;
};

// A plan's limits for one class of assets.
struct SubAccountAsset {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strNome;
  std::int64_t nMessageID = 0;
  std::int32_t nProfileID = 0;
  Currency curMarginBuy{};   // per contract
  Currency curMarginSell{};  // per contract
  bool bDelete = false;
  TAssetClass acAssetClass{};
  TPropRiskCurrency rcRiskCurrency{};
  bool bAllow = false;
  bool bAllowShortSelling = false;
  TAssetClassPermissions rpPermission{};
  bool bZeroAtBlock = false;  // zero the position when blocked
  std::vector<SubAssetRisk> lstAssetRisk;
};

struct AssetAllowed {
  TAssetIdentifier AssetID;
  bool bEnabled = false;
};

// A plan of limits.
struct SubAccountPlanDesc {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strNome;
  std::int32_t nProfileID = 0;
  std::int32_t nPosicaoMaximaMiniBMF = 0;  // largest position in mini futures
  std::int32_t nPosicaoMaximaDIBMF = 0;    // largest position in interest-rate futures
  std::int32_t nLongCapitalPosition = 0;
  std::int32_t nShortCapitalPosition = 0;
  std::int32_t nLongCapitalPositionOpcoes = 0;
  std::int32_t nShortCapitalPositionOpcoes = 0;
  Currency curLimitePerdaDiaria{};  // daily loss
  Currency curLimitePerdaMes{};     // monthly loss
  Currency curLimiteDrawdownDiario{};
  Currency curLimiteDrawdownMensal{};
  bool bHabilitadoBovespa = false;
  bool bHabilitadoBMF = false;
  bool bVendaDescoberto = false;  // short selling
  bool bHabilitadoFracionario = false;
  bool bHabilitadoOpcoes = false;
  bool bVendaDescobertoOpcoes = false;
  bool bValid = false;
  bool bZeragemEnabled = false;  // automatic zeroing
  bool bZeragemBMF = false;
  bool bZeragemBovespa = false;
  std::int32_t nZeragemMinutos = 0;  // before the close
  bool bBloqueiaPrecoMedio = false;  // block orders that worsen the average price
  Currency curLimitePerdaTotal{};
  Currency curLimiteGanhoTotal{};
  std::int32_t nLimitePerdasConsecutivas = 0;
  std::int32_t nLimiteNumeroOperacoes = 0;
  TDateTime dtHorarioBloqueio = 0;  // time of day after which orders are blocked
  std::vector<AssetPrefix> lstPrefix;
  TPropRiskCurrency RiskCurrency{};
  double dOperationalLimit = 0;
  std::vector<SubAccountAsset> lstAssetClass;
  std::vector<AssetAllowed> lstAssetsAllowed;
  bool bAllowedAllAssets = false;

  TFmtBlock ToFmtBlock() const;
};

struct SubAccountGroupDesc {
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strName;
  std::int32_t nSubAccountGroupID = 0;
  std::vector<std::string> lstSubAccounts;
  bool bValid = false;
};

// The state of a proprietary-trading sub-account.
struct SubAccountPropDesc {
  std::string strAccountID;
  bool bBlocked = false;
};

// Brokerage rules as an account keeps them. Each applies from dtStart on.
struct SubAccountBrokerageDesc {
  Currency curBrokerage{};
  double sISSTax = 0;      // service tax rate
  double sEmoluments = 0;  // exchange fees
  TDateTime dtStart = 0;
};

struct SubAccountBrokeragePrefixDesc {
  std::string strPrefix;
  std::uint8_t nBolsa = 0;  // exchange code
  bool bValid = false;
  bool bValueByOrder = false;  // the fee is charged per order
  Currency curBrokerage{};
  double sISSTax = 0;
  double sEmoluments = 0;
  TDateTime dtStart = 0;
};

struct SubAccountCriptoBrokerage {
  TAssetClass nAssetClass{};
  Currency curBrokerage{};
  double sISSTax = 0;
  double sEmoluments = 0;
  TDateTime dtStart = 0;
  TPropRiskCurrency CostCurrency{};
};

// The same rules as the server lists them; each is also the request that sets one.
struct KrovanSubAccountBrokerageRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  Currency curBrokerage{};
  double sISSTax = 0;
  double sEmoluments = 0;
  TDateTime dtStart = 0;

  TFmtBlock ToFmtBlock() const;
};

struct KrovanSubAccountBrokeragePrefixRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::string strPrefix;
  std::uint8_t nBolsa = 0;  // exchange code
  bool bValid = false;
  bool bPerOrder = false;
  Currency curBrokerage{};
  double sISSTax = 0;
  double sEmoluments = 0;
  TDateTime dtStart = 0;
};

struct KrovanSubAccountCriptoBrokerageRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  TAssetClass nAssetClass{};
  Currency curBrokerage{};
  double sISSTax = 0;
  double sEmoluments = 0;
  TDateTime dtStart = 0;
  TPropRiskCurrency CostCurrency{};
};

// The server's lists, each for the master account that it names.
struct KrovanSubAccountReturn {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::vector<SubAccountDesc> lstSubAccounts;
};

struct KrovanSubAccountPlanReturn {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::vector<SubAccountPlanDesc> lstSubAccountPlans;
};

struct KrovanSubAccountGroupReturn {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::vector<SubAccountGroupDesc> lstSubAccountGroups;
};

struct KrovanSubAccountBrokerageReturn {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::vector<KrovanSubAccountBrokerageRec> lstBrokerages;
  std::vector<KrovanSubAccountBrokeragePrefixRec> lstBrokeragesPrefix;
  std::vector<KrovanSubAccountCriptoBrokerageRec> lstCriptoBrokerages;
};

}  // namespace velmar

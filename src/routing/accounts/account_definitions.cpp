#include "routing/accounts/account_definitions.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace velmar {
namespace {

auto BackOfficeFields(const BackOfficeAccountDesc& desc) {
  return std::tie(desc.strCPF_CNPJ, desc.bPessoaFisica, desc.strEmail, desc.nDDDTel, desc.nTelefone, desc.nDDDCel1,
                  desc.nCelular1, desc.nDDDCel2, desc.nCelular2, desc.nPerfilID, desc.nRoutingInstruction,
                  desc.strCodeAssessor);
}

// The account keeps 32-bit quantities; a server limit beyond them is kept as the nearest one that fits, not wrapped
// into a small or negative limit.
std::int32_t NarrowedQuantity(std::int64_t quantity) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(quantity, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

RiskPrefixDesc MakePrefixRisk(const KrovanRiskPrefixRec& server) {
  return {.strPrefix = server.strPrefix,
          .nBolsa = server.nBolsa,
          .bEnabled = server.bEnabled,
          .nQtdPerOrder = NarrowedQuantity(server.nQtdPerOrder),
          .nQtdLongLimit = NarrowedQuantity(server.nQtdLongLimit),
          .nQtdShortLimit = NarrowedQuantity(server.nQtdShortLimit),
          .curMargin = server.curMargin};
}

}  // namespace

bool SameBackOffice(const BackOfficeAccountDesc& a, const BackOfficeAccountDesc& b) {
  return BackOfficeFields(a) == BackOfficeFields(b);
}

RiskAccountDesc MakeRiskDefinition(const KrovanRiskAccountRec& server, const RiskAccountDesc* previous) {
  RiskAccountDesc risk{.nGroupID = server.nGroupID,
                       .bEnabled = server.bEnabled,
                       .bHabilitadoOperarNegativo = server.bHabilitadoOperarNegativo,
                       .curBovCapitalPerOrder = server.curBovCapitalPerOrder,
                       .curBovLongCapitalMargin = server.curBovLongCapitalMargin,
                       .curBovShortCapitalMargin = server.curBovShortCapitalMargin,
                       .curBovOptionsCapitalPerOrder = server.curBovOptionsCapitalPerOrder,
                       .curBovOptionsLongCapitalMargin = server.curBovOptionsLongCapitalMargin,
                       .curBovOptionsShortCapitalMargin = server.curBovOptionsShortCapitalMargin,
                       .nBalanceLimitRatio = server.nBalanceLimitRatio,
                       .nPositionLimitRatio = server.nPositionLimitRatio,
                       .curMarginBMF = server.curMarginBMF,
                       .nBondsRatio = server.nBondsRatio,
                       .bRendaFixa = server.bRendaFixa};
  if (server.tmUpdate == TTypeMargem::tmZeroPass || server.tmUpdate == TTypeMargem::tmZeroFail) {
    risk.tmZeroType = server.tmUpdate;
    risk.dtZeroLastUpdate = server.dtLastUpdate;
  }
  if (previous) {
    risk.dtLastUpdateThreshold = previous->dtLastUpdateThreshold;
    risk.dThreshold = previous->dThreshold;
    risk.dAllocThreshold = previous->dAllocThreshold;
    risk.zltLevel = previous->zltLevel;
  }
  if (server.tmUpdate == TTypeMargem::tmThreshold) {
    risk.dtLastUpdateThreshold = server.dtLastUpdateThreshold;
    risk.dThreshold = server.dThreshold;
  }
  risk.lstPrefixRisk.reserve(server.lstPrefixRisk.size());
  for (const auto& prefix : server.lstPrefixRisk) risk.lstPrefixRisk.push_back(MakePrefixRisk(prefix));
  return risk;
}

RiskAccountLimits MakeRiskLimits(const KrovanRiskLimitsUpdateRec& server) {
  return {.dTotalGuarantee = server.dTotalGuarantee,
          .dFinancialBalance = server.dFinancialBalance,
          .dAssetWallet = server.dAssetWallet,
          .dOperationalLimit = server.dOperationalLimit,
          .dPercentualCustody = server.dPercentualCustody,
          .dLossLimitToZero = server.dLossLimitToZero,
          .dPercentualToZero = server.dPercentualToZero,
          .dBruteResult = server.dBruteResult,
          .dUpdatedBalance = server.dUpdatedBalance,
          .dLossLimit = server.dLossLimit,
          .dtLastUpdate = server.dtUpdatedDate};
}

}  // namespace velmar

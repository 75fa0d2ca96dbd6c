// The runs of fields that a request and its answer have in common. `io` is a TKrovanWriter or a TKrovanReader.
#pragma once

#include "routing/protocol/krovan_wire.h"

namespace velmar {

// Of a StopOrderRule.
void StopRuleFields(auto& io, auto& rule) {
  io.Fields(rule.bEnabledBreak, rule.bEnabledTrail, rule.dBreakTrigger, rule.dBreakOffset, rule.dTrailTrigger,
            rule.dTrailOffset, rule.dTrailFreq, rule.PriceAdjust);
}

// Of a SubAccountPlanEditRequest or a SubAccountPlanDesc: what follows the plan's name.
void PlanLimitFields(auto& io, auto& plan) {
  io.Fields(plan.nProfileID, plan.nPosicaoMaximaMiniBMF, plan.curLimitePerdaDiaria, plan.curLimitePerdaMes);
  io.Fields(plan.bHabilitadoBovespa, plan.bHabilitadoBMF, plan.bVendaDescoberto, plan.bHabilitadoFracionario,
            plan.bHabilitadoOpcoes, plan.bVendaDescobertoOpcoes);
  io.Fields(plan.nLongCapitalPosition, plan.nShortCapitalPosition, plan.nLongCapitalPositionOpcoes,
            plan.nShortCapitalPositionOpcoes, plan.curLimiteDrawdownDiario, plan.curLimiteDrawdownMensal, plan.bValid);
}

// Of a plan or a risk group.
inline constexpr std::size_t c_nZeroingFieldsSize = 7;
void ZeroingFields(auto& io, auto& rules) {
  io.Fields(rules.bZeragemEnabled, rules.bZeragemBMF, rules.bZeragemBovespa, rules.nZeragemMinutos);
}

inline constexpr std::size_t c_nPlanBlockFieldsSize = 34;
void PlanBlockFields(auto& io, auto& plan) {
  io.Fields(plan.bBloqueiaPrecoMedio, plan.curLimitePerdaTotal, plan.curLimiteGanhoTotal,
            plan.nLimitePerdasConsecutivas, plan.nLimiteNumeroOperacoes, plan.dtHorarioBloqueio, plan.RiskCurrency);
}

void PnlBlockFields(auto& io, auto& plan) {
  io.Fields(plan.strAccountID, Ansi16BE(plan.strNome), plan.RiskCurrency, plan.nProfileID, plan.nLimiteNumeroOperacoes,
            plan.nLimitePerdasConsecutivas, plan.curLimitePerdaDiaria, plan.curLimiteDrawdownDiario,
            plan.curLimitePerdaMes, plan.curLimiteDrawdownMensal, plan.curLimitePerdaTotal, plan.curLimiteGanhoTotal,
            plan.bBloqueiaPrecoMedio);
}

// Of a SubAccountAsset.
void AssetClassFields(auto& io, auto& asset) {
  io.Fields(asset.strAccountID, Ansi16BE(asset.strNome), asset.nProfileID, asset.curMarginBuy, asset.curMarginSell,
            asset.bDelete, asset.acAssetClass, asset.rcRiskCurrency, asset.bAllow, asset.bAllowShortSelling,
            asset.rpPermission);
}

// Of any of the three kinds of brokerage rule.
void BrokerageFields(auto& io, auto& rule) {
  io.Fields(rule.curBrokerage, rule.sISSTax, rule.sEmoluments, rule.dtStart);
}

// Of a KrovanRiskAccountRec: what follows the account.
void RiskAccountFields(auto& io, auto& risk) {
  io.Fields(risk.nGroupID, risk.bEnabled, risk.bHabilitadoOperarNegativo, risk.curBovCapitalPerOrder,
            risk.curBovLongCapitalMargin, risk.curBovShortCapitalMargin, risk.curBovOptionsCapitalPerOrder,
            risk.curBovOptionsLongCapitalMargin, risk.curBovOptionsShortCapitalMargin);
}

// Of a KrovanRiskGroupRec: what follows its name.
void RiskGroupFlags(auto& io, auto& group) {
  io.Fields(group.bValid, group.bEnabled, group.bHabilitadoBov, group.bHabilitadoBMF, group.bVendaDescoberto,
            group.bHabilitadoOpc, group.bHabilitadoFrac, group.bHabilitadoTermo, group.bHabilitadoIndices,
            group.bVendaDescobertoOpc, group.bHabilitadoETF, group.bHabilitadoOpcBMF);
}

// Of a TVelmarRiskInner: what follows the message id.
void RiskRuleFields(auto& io, auto& rules) {
  io.Fields(Reserved{1}, Ansi16(rules.strAccount), Ansi16(rules.strSubAccount), rules.nWalletID,
            rules.bMarketPriceBaseline);
  io.Fields(rules.bEnableMaxLoss, rules.dMaxLoss, rules.bEnableMaxGain, rules.dMaxGain, rules.bEnableMaxDrawDown,
            rules.dMaxDrawDown, rules.bEnableMaxConsecutiveLosses, rules.nMaxConsecutiveLosses,
            rules.bEnableMaxClosedOperations, rules.nMaxClosedOperations);
  io.Fields(rules.bEnableRejectOrders, rules.dtRejectOrders, rules.bEnableRejectChanges, rules.dtRejectChanges,
            rules.bNotifyNear, rules.bPlotRisk, rules.pcCurrency);
  io.Fields(rules.bEnableBatchQty, rules.dBatchQty, rules.bEnableBatchPos, rules.dBatchPos, rules.RiskType,
            rules.bBlockDay);
}

// Order prices travel as ten-thousandths until this version of a broker's protocol.
inline constexpr std::uint8_t c_nFirstVersionWithRealPrices = 3;

}  // namespace velmar

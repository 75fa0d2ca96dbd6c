// The runs of fields that a request and its answer have in common. `io` is a TKrovanWriter or a TKrovanReader.
#pragma once

#include "routing/protocol/krovan_wire.h"

namespace velmar {

// Of a StopOrderRule:
//   break-even enabled, trailing enabled       byte each
//   break-even trigger, break-even offset      double each
//   trailing trigger, offset and step          double each
//   price adjustment                           byte     PriceAdjustType
void StopRuleFields(auto& io, auto& rule) {
  io.Fields(rule.bEnabledBreak, rule.bEnabledTrail, rule.dBreakTrigger, rule.dBreakOffset, rule.dTrailTrigger,
            rule.dTrailOffset, rule.dTrailFreq, rule.PriceAdjust);
}

// Of a SubAccountPlanEditRequest or a SubAccountPlanDesc: what follows the plan's name.
//   profile id                                 int32
//   most mini contracts                        int32
//   daily loss limit, monthly loss limit       currency each
//   spot, futures, short selling, odd lots, options, uncovered options enabled   byte each
//   long and short capital position            int32 each
//   the same for options                       int32 each
//   daily drawdown limit, monthly drawdown     currency each
//   valid                                      byte
void PlanLimitFields(auto& io, auto& plan) {
  io.Fields(plan.nProfileID, plan.nPosicaoMaximaMiniBMF, plan.curLimitePerdaDiaria, plan.curLimitePerdaMes);
  io.Fields(plan.bHabilitadoBovespa, plan.bHabilitadoBMF, plan.bVendaDescoberto, plan.bHabilitadoFracionario,
            plan.bHabilitadoOpcoes, plan.bVendaDescobertoOpcoes);
  io.Fields(plan.nLongCapitalPosition, plan.nShortCapitalPosition, plan.nLongCapitalPositionOpcoes,
            plan.nShortCapitalPositionOpcoes, plan.curLimiteDrawdownDiario, plan.curLimiteDrawdownMensal, plan.bValid);
}

// Of a plan or a risk group:
//   zeroing enabled, of futures, of spot       byte each
//   zeroing minutes                            int32
inline constexpr std::size_t c_nZeroingFieldsSize = 7;
void ZeroingFields(auto& io, auto& rules) {
  io.Fields(rules.bZeragemEnabled, rules.bZeragemBMF, rules.bZeragemBovespa, rules.nZeragemMinutos);
}

// Of a plan's blocks:
//   blocks by average price                    byte
//   total loss limit, total gain limit         currency each
//   most consecutive losses                    int32
//   most operations                            int32
//   blocking time                              double   a date-time
//   risk currency                              byte     TPropRiskCurrency
inline constexpr std::size_t c_nPlanBlockFieldsSize = 34;
void PlanBlockFields(auto& io, auto& plan) {
  io.Fields(plan.bBloqueiaPrecoMedio, plan.curLimitePerdaTotal, plan.curLimiteGanhoTotal,
            plan.nLimitePerdasConsecutivas, plan.nLimiteNumeroOperacoes, plan.dtHorarioBloqueio, plan.RiskCurrency);
}

// Of a plan's result blocks:
//   account                                    str8
//   plan name                                  str16be
//   risk currency                              byte     TPropRiskCurrency
//   profile id                                 int32
//   most operations, most consecutive losses   int32 each
//   daily loss and drawdown limits             currency each
//   monthly loss and drawdown limits           currency each
//   total loss limit, total gain limit         currency each
//   blocks by average price                    byte
void PnlBlockFields(auto& io, auto& plan) {
  io.Fields(plan.strAccountID, Ansi16BE(plan.strNome), plan.RiskCurrency, plan.nProfileID, plan.nLimiteNumeroOperacoes,
            plan.nLimitePerdasConsecutivas, plan.curLimitePerdaDiaria, plan.curLimiteDrawdownDiario,
            plan.curLimitePerdaMes, plan.curLimiteDrawdownMensal, plan.curLimitePerdaTotal, plan.curLimiteGanhoTotal,
            plan.bBloqueiaPrecoMedio);
}

// Of a SubAccountAsset:
//   account                                    str8
//   plan name                                  str16be
//   profile id                                 int32
//   margin to buy, margin to sell              currency each, per contract
//   delete                                     byte
//   asset class                                byte     TAssetClass
//   risk currency                              byte     TPropRiskCurrency
//   allowed, short selling allowed             byte each
//   permission                                 byte     TAssetClassPermissions
void AssetClassFields(auto& io, auto& asset) {
  io.Fields(asset.strAccountID, Ansi16BE(asset.strNome), asset.nProfileID, asset.curMarginBuy, asset.curMarginSell,
            asset.bDelete, asset.acAssetClass, asset.rcRiskCurrency, asset.bAllow, asset.bAllowShortSelling,
            asset.rpPermission);
}

// Of any of the three kinds of brokerage rule:
//   brokerage                                  currency
//   ISS tax, exchange fees                     double each
//   from                                       double   a date-time
void BrokerageFields(auto& io, auto& rule) {
  io.Fields(rule.curBrokerage, rule.sISSTax, rule.sEmoluments, rule.dtStart);
}

// Of a KrovanRiskAccountRec: what follows the account.
//   group id                                   int32
//   enabled, may trade with a negative balance byte each
//   spot capital per order, long and short margin       currency each
//   options capital per order, long and short margin    currency each
void RiskAccountFields(auto& io, auto& risk) {
  io.Fields(risk.nGroupID, risk.bEnabled, risk.bHabilitadoOperarNegativo, risk.curBovCapitalPerOrder,
            risk.curBovLongCapitalMargin, risk.curBovShortCapitalMargin, risk.curBovOptionsCapitalPerOrder,
            risk.curBovOptionsLongCapitalMargin, risk.curBovOptionsShortCapitalMargin);
}

// Of a KrovanRiskGroupRec: what follows its name, twelve flags of a byte each:
//   valid, enabled, spot, futures, short selling, options, odd lots, forwards, indices, uncovered options, ETFs,
//   futures options
void RiskGroupFlags(auto& io, auto& group) {
  io.Fields(group.bValid, group.bEnabled, group.bHabilitadoBov, group.bHabilitadoBMF, group.bVendaDescoberto,
            group.bHabilitadoOpc, group.bHabilitadoFrac, group.bHabilitadoTermo, group.bHabilitadoIndices,
            group.bVendaDescobertoOpc, group.bHabilitadoETF, group.bHabilitadoOpcBMF);
}

// Of a TVelmarRiskInner: what follows the message id.
//   reserved                                   1 byte
//   account, sub-account                       str16 each, ANSI
//   wallet id                                  int64
//   against the market price                   byte
//   most loss, most gain, most drawdown        a byte that enables it and a double each
//   most consecutive losses, most operations   a byte that enables it and an int32 each
//   refuse orders, refuse changes              a byte that enables it and a double date-time each
//   notify when near, plot                     byte each
//   currency                                   byte     the server's own numbering (RiskCurrencyToString)
//   largest order, largest position            a byte that enables it and a double each
//   risk type                                  byte     TRiskProfileType
//   blocks the day                             byte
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

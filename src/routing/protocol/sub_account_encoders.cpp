// The requests that list and edit sub-accounts, their plans, groups and brokerage.
#include "logging/log.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/request_encoders.h"
#include "routing/protocol/shared_layouts.h"

namespace velmar {

std::size_t BuildSubAccountPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccount, request).Fields(request.strAccountID).Finish();
}

std::size_t BuildSubAccountDescPacket(TFrameBuffer buffer, const SubAccountEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountDesc, request)
      .Fields(request.strAccountID, request.strSubAccountID, Ansi16BE(request.strNomeTitular), request.bValid,
              request.bHabilitado, request.nSubAccountPlanoID)
      .Finish();
}

std::size_t BuildSubAccountLimitResetPacket(TFrameBuffer buffer, const SubAccountEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountLimitReset, request)
      .Fields(request.strAccountID, request.strSubAccountID, request.ResetType)
      .Finish();
}

std::size_t BuildSubAccountPlanDescPacket(TFrameBuffer buffer, const SubAccountPlanEditRequest& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountPlanDesc, request);
  out.Fields(request.strAccountID, Ansi16BE(request.strNome));
  PlanLimitFields(out, request);
  out.Fields(request.nPosicaoMaximaDIBMF);
  ZeroingFields(out, request);
  PlanBlockFields(out, request);
  out.Fields(Currency::FromFloat(request.dOperationalLimit), request.bAllowedAllAssets);
  return out.Finish();
}

std::size_t BuildSubAccountPlanPrefixPacket(TFrameBuffer buffer, const ForexPrefixRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountPlanPrefix, request)
      .Fields(request.nPlanoID, As<std::uint16_t>(request.nBrokerID), request.strAccountID, request.nBolsa,
              request.strPrefix, request.bHabilitado, request.nQtd, request.bValid, Reserved{1})
      .Finish();
}

std::size_t BuildSubAccountGroupDescPacket(TFrameBuffer buffer, const SubAccountGroupEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountGroupDesc, request)
      .Fields(request.strAccountID, request.strSubAccountID, Ansi16BE(request.strName), request.nSubAccountGroupID,
              request.bValid)
      .Finish();
}

std::size_t BuildSubAccountGroupInsertionPacket(TFrameBuffer buffer, const SubAccountGroupEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountGroupInsertion, request)
      .Fields(request.strAccountID, request.strSubAccountID, request.nSubAccountGroupID, request.bValid)
      .Finish();
}

std::size_t BuildSubAccountPropEditPacket(TFrameBuffer buffer, const SubAccountPropEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountPropEdit, request)
      .Fields(request.strAccountID, request.bBlocked)
      .Finish();
}

std::size_t BuildSubAccountBrokeragePacket(TFrameBuffer buffer, const KrovanSubAccountBrokerageRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountBrokerage, request);
  out.Fields(request.strAccountID);
  BrokerageFields(out, request);
  return out.Finish();
}

std::size_t BuildSubAccountBrokeragePrefixPacket(TFrameBuffer buffer,
                                                 const KrovanSubAccountBrokeragePrefixRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountBrokeragePrefix, request);
  out.Fields(request.strAccountID, request.nBolsa, request.strPrefix, request.bValid, request.bPerOrder);
  BrokerageFields(out, request);
  return out.Finish();
}

std::size_t BuildSubAccountCriptoBrokeragePacket(TFrameBuffer buffer,
                                                 const KrovanSubAccountCriptoBrokerageRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountCriptoBrokerage, request);
  out.Fields(request.strAccountID, request.nAssetClass, request.CostCurrency);
  BrokerageFields(out, request);
  return out.Finish();
}

std::size_t BuildSubAccountAssetClassPacket(TFrameBuffer buffer, const SubAccountAsset& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountAssetClass, request);
  out.Fields(Reserved{1});
  AssetClassFields(out, request);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildSubAccountAssetClassPacket : BrokerID={} Account={} ProfileID={} Name={} "
      "MarginBuy={} MarginSell={} Delete={} Allow={} AllowShortSelling={}",
      request.nBrokerID, request.strAccountID, request.nProfileID, request.strNome, CurrToStr(request.curMarginBuy),
      CurrToStr(request.curMarginSell), BoolToStr(request.bDelete), BoolToStr(request.bAllow),
      BoolToStr(request.bAllowShortSelling));
  return out.Finish();
}

std::size_t BuildSubAccountPnlBlockPacket(TFrameBuffer buffer, const SubAccountPlanEditRequest& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountPnlBlock, request);
  out.Fields(Reserved{1});
  PnlBlockFields(out, request);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildSubAccountPnlBlockPacket : BrokerID={} Account={} ProfileID={} Name={} DailyLoss={} "
      "MonthlyLoss={} TotalLoss={} TotalGain={}",
      request.nBrokerID, request.strAccountID, request.nProfileID, request.strNome,
      CurrToStr(request.curLimitePerdaDiaria), CurrToStr(request.curLimitePerdaMes),
      CurrToStr(request.curLimitePerdaTotal), CurrToStr(request.curLimiteGanhoTotal));
  return out.Finish();
}

std::size_t BuildSubAccountAssetRiskPacket(TFrameBuffer buffer, const SubAssetRisk& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountAssetRisk, request);
  out.Fields(Reserved{1}, request.strAccountID, request.nProfileID, request.acAssetClass, request.strAssetName,
             request.bEnabled, request.bDelete, request.rpRiskPermission);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildSubAccountAssetRiskPacket : BrokerID={} Account={} ProfileID={} Asset={} Enabled={} "
      "Delete={}",
      request.nBrokerID, request.strAccountID, request.nProfileID, request.strAssetName, BoolToStr(request.bEnabled),
      BoolToStr(request.bDelete));
  return out.Finish();
}

std::size_t BuildSubAccountPlanAssetListPacket(TFrameBuffer buffer, const SubAccountPlanListRequest& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountPlanAssetList, request);
  constexpr std::int32_t c_nLayoutVersion = 1;
  const auto& assets = request.lstAssetsAllowed;
  out.Fields(c_nLayoutVersion, request.strAccountID, request.nProfileID, static_cast<std::int32_t>(assets.size()));
  for (const AssetAllowedRequest& asset : assets) out.Fields(asset.strTicker, asset.nBolsa, asset.bEnabled);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.BuildSubAccountPlanAssetListPacket : BrokerID={} Account={} ProfileID={} Count={}",
      request.nBrokerID, request.strAccountID, request.nProfileID, assets.size());
  return out.Finish();
}

}  // namespace velmar

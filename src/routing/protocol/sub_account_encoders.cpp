// The requests that list and edit sub-accounts, their plans, groups and brokerage.
#include "routing/protocol/sub_account_encoders.h"

#include "logging/log.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/shared_layouts.h"

namespace velmar {

// The sub-accounts of an account, after the broker header:
//   account          str8
std::size_t BuildSubAccountPacket(TFrameBuffer buffer, const KrovanOrderHistoryRec& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccount, request).Fields(request.strAccountID).Finish();
}

// A new or edited sub-account, after the broker header:
//   account          str8
//   sub-account      str8
//   holder's name    str16be
//   valid            byte
//   enabled          byte
//   plan id          int32
std::size_t BuildSubAccountDescPacket(TFrameBuffer buffer, const SubAccountEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountDesc, request)
      .Fields(request.strAccountID, request.strSubAccountID, Ansi16BE(request.strNomeTitular), request.bValid,
              request.bHabilitado, request.nSubAccountPlanoID)
      .Finish();
}

// A reset of the loss limits of a sub-account, after the broker header:
//   account          str8
//   sub-account      str8
//   reset kind       byte     TResetType
std::size_t BuildSubAccountLimitResetPacket(TFrameBuffer buffer, const SubAccountEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountLimitReset, request)
      .Fields(request.strAccountID, request.strSubAccountID, request.ResetType)
      .Finish();
}

// A new or edited plan, after the broker header:
//   account                      str8
//   plan name                    str16be
//   limits                       (PlanLimitFields): profile id, maximum mini-contract position, int32 each; daily
//                                and monthly loss limits, currency each; six market flags, byte each; long and
//                                short capital position, of stocks and of options, int32 each; daily and monthly
//                                drawdown limits, currency each; valid, byte
//   maximum interest-rate position  int32
//   zeroing                      (ZeroingFields): enabled, for futures, for stocks, byte each; minutes before the
//                                close, int32
//   blocks                       (PlanBlockFields): block average-price orders, byte; total loss and gain limits,
//                                currency each; consecutive losses and operations, int32 each; blocking time,
//                                double; risk currency, byte
//   operational limit            currency, from the double to the nearest ten-thousandth
//   all assets allowed           byte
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

// An asset prefix of a plan, after the broker header:
//   plan id          int32
//   broker id        uint16   its low 16 bits, again
//   account          str8
//   exchange         byte
//   prefix           str8
//   enabled          byte
//   quantity         int64
//   valid            byte
//   reserved         1 byte of zero
std::size_t BuildSubAccountPlanPrefixPacket(TFrameBuffer buffer, const ForexPrefixRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountPlanPrefix, request)
      .Fields(request.nPlanoID, As<std::uint16_t>(request.nBrokerID), request.strAccountID, request.nBolsa,
              request.strPrefix, request.bHabilitado, request.nQtd, request.bValid, Reserved{1})
      .Finish();
}

// A new or edited group, after the broker header:
//   account          str8
//   sub-account      str8
//   group name       str16be
//   group id         int32
//   valid            byte
std::size_t BuildSubAccountGroupDescPacket(TFrameBuffer buffer, const SubAccountGroupEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountGroupDesc, request)
      .Fields(request.strAccountID, request.strSubAccountID, Ansi16BE(request.strName), request.nSubAccountGroupID,
              request.bValid)
      .Finish();
}

// A sub-account put into a group, or taken out, after the broker header:
//   account          str8
//   sub-account      str8
//   group id         int32
//   valid            byte     whether it belongs
std::size_t BuildSubAccountGroupInsertionPacket(TFrameBuffer buffer, const SubAccountGroupEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountGroupInsertion, request)
      .Fields(request.strAccountID, request.strSubAccountID, request.nSubAccountGroupID, request.bValid)
      .Finish();
}

// An account blocked or unblocked, after the broker header:
//   account          str8
//   blocked          byte
std::size_t BuildSubAccountPropEditPacket(TFrameBuffer buffer, const SubAccountPropEditRequest& request) {
  return TBrokerRequest(buffer, TKrovanBrokerRequest::SubAccountPropEdit, request)
      .Fields(request.strAccountID, request.bBlocked)
      .Finish();
}

// The brokerage of an account, after the broker header:
//   account          str8
//   brokerage        (BrokerageFields): brokerage, currency; service tax and exchange fees, double each; start,
//                    double
std::size_t BuildSubAccountBrokeragePacket(TFrameBuffer buffer, const KrovanSubAccountBrokerageRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountBrokerage, request);
  out.Fields(request.strAccountID);
  BrokerageFields(out, request);
  return out.Finish();
}

// The brokerage of an asset prefix, after the broker header:
//   account          str8
//   exchange         byte
//   prefix           str8
//   valid            byte
//   per order        byte
//   brokerage        (BrokerageFields)
std::size_t BuildSubAccountBrokeragePrefixPacket(TFrameBuffer buffer,
                                                 const KrovanSubAccountBrokeragePrefixRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountBrokeragePrefix, request);
  out.Fields(request.strAccountID, request.nBolsa, request.strPrefix, request.bValid, request.bPerOrder);
  BrokerageFields(out, request);
  return out.Finish();
}

// The brokerage of an asset class of a crypto account, after the broker header:
//   account          str8
//   asset class      byte     TAssetClass
//   cost currency    byte     TPropRiskCurrency
//   brokerage        (BrokerageFields)
std::size_t BuildSubAccountCriptoBrokeragePacket(TFrameBuffer buffer,
                                                 const KrovanSubAccountCriptoBrokerageRec& request) {
  TBrokerRequest out(buffer, TKrovanBrokerRequest::SubAccountCriptoBrokerage, request);
  out.Fields(request.strAccountID, request.nAssetClass, request.CostCurrency);
  BrokerageFields(out, request);
  return out.Finish();
}

// The rules of an asset class under a plan, after the broker header:
//   reserved         1 byte of zero
//   rules            (AssetClassFields): account, str8; plan name, str16be; profile id, int32; buying and selling
//                    margins, currency each; delete, asset class, risk currency, allowed, short selling allowed,
//                    permission, byte each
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

// The result limits of a plan, after the broker header:
//   reserved         1 byte of zero
//   limits           (PnlBlockFields): account, str8; plan name, str16be; risk currency, byte; profile id,
//                    operations and consecutive losses, int32 each; daily loss and drawdown, monthly loss and
//                    drawdown, total loss and gain limits, currency each; block average-price orders, byte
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

// The risk of one asset under a plan, after the broker header:
//   reserved         1 byte of zero
//   account          str8
//   profile id       int32
//   asset class      byte     TAssetClass
//   asset            str8
//   enabled          byte
//   delete           byte
//   permission       byte     TAssetRiskPermissions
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

// The assets that a plan allows, after the broker header:
//   layout           int32, always 1
//   account          str8
//   profile id       int32
//   count            int32
//   and that many:   ticker, str8; exchange, byte; enabled, byte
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

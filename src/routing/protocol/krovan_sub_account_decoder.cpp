// Sub-accounts with their plans, groups, brokerage and limits.
#include "routing/protocol/krovan_sub_account_decoder.h"

#include "routing/protocol/decoding_state.h"
#include "routing/protocol/shared_layouts.h"

namespace velmar {
namespace {

// An item comes alone, or as one of a list whose last item says so.
struct TListFlags {
  explicit TListFlags(TKrovanReader& in) { in.Fields(bList, bLast); }
  bool IsComplete() const { return !bList || bLast; }

  bool bList = false;
  bool bLast = false;
};

SubAccountGroupDesc& GetSubAccountGroup(std::vector<SubAccountGroupDesc>& groups, std::int32_t nGroupID) {
  const auto found = std::ranges::find(groups, nGroupID, &SubAccountGroupDesc::nSubAccountGroupID);
  return found != groups.end() ? *found : groups.emplace_back(SubAccountGroupDesc{.nSubAccountGroupID = nGroupID});
}

}  // namespace

template <class Return, class Item>
void TKrovanSubAccountDecoder::CollectListItem(BrokerDecodingRec& broker, std::string_view decoder,
                                               std::vector<Item> AccountDecodingRec::*list, Item item, bool bComplete,
                                               TMessageID id) {
  AccountDecodingRec* account = TKrovanProtocolDecoder::RequireAccount(broker, item.strAccountID, decoder);
  if (!account) return;
  const std::string strAccountID = (account->*list).emplace_back(std::move(item)).strAccountID;
  if (bComplete) m_Decoder.Post(id, broker.nBrokerID, Return{broker.nBrokerID, strAccountID, Detach(account->*list)});
}

// A sub-account:
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   holder             str16be, Latin-1
//   valid              byte
//   enabled            byte
//   plan id            int32
//   in a list, last    byte each (TListFlags)
void TKrovanSubAccountDecoder::ProcessSubAccountInfo(BrokerDecodingRec& broker, TKrovanReader& in) {
  SubAccountDesc sub;
  in.Fields(Wide(sub.strAccountID), Wide(sub.strSubAccountID), Wide16BE(sub.strNomeTitular), sub.bValid,
            sub.bHabilitado, sub.nSubAccountPlanoID);
  const TListFlags flags(in);
  LogStructured(
      "TKrovanProtocolDecoder.ProcessSubAccountInfo AccountID=%s SubAccountID=%s NomeTitular=%s Valid=%d Habilitado=%d "
      "SubAccPlanoID=%d List=%d Last=%d",
      {sub.strAccountID, sub.strSubAccountID, sub.strNomeTitular, sub.bValid, sub.bHabilitado, sub.nSubAccountPlanoID,
       flags.bList, flags.bLast});
  CollectListItem<KrovanSubAccountReturn>(broker, "ProcessSubAccountInfo", &AccountDecodingRec::lstSubAccounts,
                                          std::move(sub), flags.IsComplete(), WM_KROVAN_SUBACCOUNT_LIST_RETURN);
}

// A plan:
//   account            str8, Latin-1
//   name               str16be, Latin-1
//   limits             (PlanLimitFields), as a plan is sent
//   in a list, last    byte each (TListFlags)
//   maximum interest-rate position  int32
//   zeroing            (ZeroingFields), only as a whole; off, with 15 minutes, otherwise
//   blocks             (PlanBlockFields), only as a whole
//   operational limit  currency, when the message holds it
//   all assets allowed byte, the same
void TKrovanSubAccountDecoder::ProcessSubAccountPlan(BrokerDecodingRec& broker, TKrovanReader& in) {
  SubAccountPlanDesc plan{.nBrokerID = broker.nBrokerID, .nZeragemMinutos = 15};
  in.Fields(Wide(plan.strAccountID), Wide16BE(plan.strNome));
  PlanLimitFields(in, plan);
  const TListFlags flags(in);
  in.Fields(plan.nPosicaoMaximaDIBMF);
  if (in.Holds(c_nZeroingFieldsSize)) ZeroingFields(in, plan);
  if (in.Holds(c_nPlanBlockFieldsSize)) PlanBlockFields(in, plan);
  Currency curOperationalLimit;
  in.OptionalFields(curOperationalLimit, plan.bAllowedAllAssets);
  plan.dOperationalLimit = curOperationalLimit.ToDouble();
  LogRecord("ProcessSubAccountPlan: ", "TKrovanProtocolDecoder.ProcessSubAccountPlan: List=%d Last=%d ",
            {flags.bList, flags.bLast}, plan);
  CollectListItem<KrovanSubAccountPlanReturn>(broker, "ProcessSubAccountPlan", &AccountDecodingRec::lstPlans,
                                              std::move(plan), flags.IsComplete(),
                                              WM_KROVAN_SUBACCOUNT_PLAN_LIST_RETURN);
}

// The rules of an asset class under a plan:
//   rules              (AssetClassFields), as they are sent
//   in a list, last    byte each (TListFlags)
void TKrovanSubAccountDecoder::ProcessSubAccountAssetClass(BrokerDecodingRec& broker, TKrovanReader& in) {
  SubAccountAsset asset{.nBrokerID = broker.nBrokerID};
  AssetClassFields(in, asset);
  const TListFlags flags(in);
  LogStructured(
      "TKrovanProtocolDecoder.ProcessSubAccountAssetClass AccountID=%s ProfileID=%d Name=%s AssetClass=%d MarginBuy=%f "
      "MarginSell=%f Delete=%d Allow=%d List=%d Last=%d",
      {asset.strAccountID, asset.nProfileID, asset.strNome, Ord(asset.acAssetClass), asset.curMarginBuy,
       asset.curMarginSell, asset.bDelete, asset.bAllow, flags.bList, flags.bLast});
  CollectListItem<KrovanSubAccountAssetClassReturn>(broker, "ProcessSubAccountAssetClass",
                                                    &AccountDecodingRec::lstSubAcccountAsset, std::move(asset),
                                                    flags.IsComplete(), WM_KROVAN_SUBACCOUNT_ASSETCLASS);
}

// The result limits of a plan:
//   limits             (PnlBlockFields), as they are sent
//   in a list, last    byte each (TListFlags)
void TKrovanSubAccountDecoder::ProcessSubAccountPnlBlock(BrokerDecodingRec& broker, TKrovanReader& in) {
  SubAccountPlanDesc plan{.nBrokerID = broker.nBrokerID};
  PnlBlockFields(in, plan);
  const TListFlags flags(in);
  LogRecord("ProcessSubAccountPnlBlock: ", "TKrovanProtocolDecoder.ProcessSubAccountPnlBlock: List=%d Last=%d ",
            {flags.bList, flags.bLast}, plan);
  CollectListItem<KrovanSubAccountPlanReturn>(broker, "ProcessSubAccountPnlBlock",
                                              &AccountDecodingRec::lstSubAccountPnlBlock, std::move(plan),
                                              flags.IsComplete(), WM_KROVAN_SUBACCOUNT_PNLBLOCK);
}

// A group of sub-accounts, or a part of one:
//   group id           int32
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   name               str16be, Latin-1
//   members            an int32 count, then that many str8, Latin-1
//   valid              byte
//   in a list, last    byte each (TListFlags)
void TKrovanSubAccountDecoder::ProcessSubAccountGroup(BrokerDecodingRec& broker, TKrovanReader& in) {
  SubAccountGroupDesc part;
  in.Fields(part.nSubAccountGroupID, Wide(part.strAccountID), Wide(part.strSubAccountID), Wide16BE(part.strName));
  std::vector<std::string> members(in.Count32());
  for (std::string& member : members) in.Fields(Wide(member));
  in.Fields(part.bValid);
  const TListFlags flags(in);
  LogStructured(
      "TKrovanProtocolDecoder.ProcessSubAccountGroup AccountID=%s GroupID=%d Name=%s Count=%d Valid=%d List=%d Last=%d",
      {part.strAccountID, part.nSubAccountGroupID, part.strName, members.size(), part.bValid, flags.bList,
       flags.bLast});
  AccountDecodingRec* account =
      TKrovanProtocolDecoder::RequireAccount(broker, part.strAccountID, "ProcessSubAccountGroup");
  if (!account) return;

  // A large group comes in several messages.
  SubAccountGroupDesc& group = GetSubAccountGroup(account->lstGroups, part.nSubAccountGroupID);
  part.lstSubAccounts = std::move(group.lstSubAccounts);
  MoveToEnd(part.lstSubAccounts, members);
  group = std::move(part);
  if (!flags.IsComplete()) return;
  KrovanSubAccountGroupReturn groups{.nBrokerID = broker.nBrokerID, .strAccountID = group.strAccountID};
  groups.lstSubAccountGroups = Detach(account->lstGroups);
  m_Decoder.Post(WM_KROVAN_SUBACCOUNT_GROUP_LIST_RETURN, broker.nBrokerID, std::move(groups));
}

// Whether an account is blocked:
//   account            str8, Latin-1
//   blocked            byte
void TKrovanSubAccountDecoder::ProcessSubAccountProp(BrokerDecodingRec& broker, TKrovanReader& in) {
  SubAccountPropDesc prop;
  in.Fields(Wide(prop.strAccountID), prop.bBlocked);
  LogStructured("TKrovanProtocolDecoder.ProcessSubAccountProp AccountID=%s Blocked=%d",
                {prop.strAccountID, prop.bBlocked});
  m_Decoder.Post(WM_KROVAN_SUBACCOUNT_PROPINFO_RETURN, std::move(prop), broker.nBrokerID);
}

// The brokerage of an account:
//   account            str8, Latin-1
//   brokerage          (BrokerageFields), as it is sent
void TKrovanSubAccountDecoder::ProcessSubAccountBrokerage(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanSubAccountBrokerageRec rule{.nBrokerID = broker.nBrokerID};
  in.Fields(Wide(rule.strAccountID));
  BrokerageFields(in, rule);
  LogRecord("ProcessSubAccountBrokerage: ", "TKrovanProtocolDecoder.ProcessSubAccountBrokerage: ", {}, rule);
  if (auto* account = TKrovanProtocolDecoder::RequireAccount(broker, rule.strAccountID, "ProcessSubAccountBrokerage")) {
    account->lstSubAccountsBrok.push_back(std::move(rule));
  }
}

// The brokerage of asset prefixes:
//   account            str8, Latin-1
//   last               byte
//   and while 35 bytes remain:
//     exchange         byte
//     prefix           str8, Latin-1
//     valid            byte
//     per order        byte
//     brokerage        (BrokerageFields)
// Its last message also closes the list of the account's plain brokerage rules.
void TKrovanSubAccountDecoder::ProcessSubAccountBrokeragePrefixResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  constexpr std::size_t c_nLeastEntrySize = 35;
  const std::string strAccountID = in.Text(Str8);
  const bool bLast = in.Boolean();
  AccountDecodingRec* account =
      TKrovanProtocolDecoder::RequireAccount(broker, strAccountID, "ProcessSubAccountBrokeragePrefixResult");
  if (!account) return;
  while (in.Has(c_nLeastEntrySize)) {
    KrovanSubAccountBrokeragePrefixRec rule{.nBrokerID = broker.nBrokerID, .strAccountID = strAccountID};
    in.Fields(rule.nBolsa, Wide(rule.strPrefix), rule.bValid, rule.bPerOrder);
    BrokerageFields(in, rule);
    LogStructured(
        "TKrovanProtocolDecoder.ProcessSubAccountBrokeragePrefixResult AccountID=%s Prefix=%s Bolsa=%d Valid=%d "
        "PerOrder=%d Brokerage=%f",
        {strAccountID, rule.strPrefix, rule.nBolsa, rule.bValid, rule.bPerOrder, rule.curBrokerage});
    account->lstSubAccountsBrokPrefix.push_back(std::move(rule));
  }
  if (!bLast) return;
  m_Decoder.Post(WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN, broker.nBrokerID,
                 KrovanSubAccountBrokerageReturn{.nBrokerID = broker.nBrokerID,
                                                 .strAccountID = strAccountID,
                                                 .lstBrokerages = Detach(account->lstSubAccountsBrok),
                                                 .lstBrokeragesPrefix = Detach(account->lstSubAccountsBrokPrefix)});
}

// The brokerage of an asset class of a crypto account:
//   account            str8, Latin-1
//   asset class        byte     TAssetClass
//   cost currency      byte     TPropRiskCurrency
//   brokerage          (BrokerageFields)
//   last               byte
void TKrovanSubAccountDecoder::ProcessSubAccountCriptoBrokerageResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanSubAccountCriptoBrokerageRec rule{.nBrokerID = broker.nBrokerID};
  in.Fields(Wide(rule.strAccountID), rule.nAssetClass, rule.CostCurrency);
  BrokerageFields(in, rule);
  const bool bLast = in.Boolean();
  LogStructured(
      "TKrovanProtocolDecoder.ProcessSubAccountCriptoBrokerageResult AccountID=%s AssetClass=%d Currency=%d "
      "Brokerage=%f Last=%d",
      {rule.strAccountID, Ord(rule.nAssetClass), Ord(rule.CostCurrency), rule.curBrokerage, bLast});
  AccountDecodingRec* account =
      TKrovanProtocolDecoder::RequireAccount(broker, rule.strAccountID, "ProcessSubAccountCriptoBrokerageResult");
  if (!account) return;
  account->lstSubAccountsCriptoBrok.push_back(rule);
  if (!bLast) return;
  m_Decoder.Post(WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN, broker.nBrokerID,
                 KrovanSubAccountBrokerageReturn{.nBrokerID = broker.nBrokerID,
                                                 .strAccountID = rule.strAccountID,
                                                 .lstCriptoBrokerages = Detach(account->lstSubAccountsCriptoBrok)});
}

// The loss limits of a sub-account:
//   account            str8
//   sub-account        str8
//   monthly loss       currency
//   total loss         currency
//   reserved           1 byte, skipped
//   last               byte
//   last update        double   when the message holds it
void TKrovanSubAccountDecoder::ProcessSubAccountLosses(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanSubAccountLosses losses{.nBrokerID = broker.nBrokerID};
  bool bLast = false;
  in.Fields(losses.strAccountID, losses.strSubAccountID, losses.curMaxMonthlyLoss, losses.curMaxTotalLoss, Reserved{1},
            bLast);
  in.OptionalFields(losses.dtLastUpdate);
  LogStructured(
      "TKrovanProtocolDecoder.ProcessSubAccountLosses AccountID=%s SubAccountID=%s MaxMonthlyLoss=%f MaxTotalLoss=%f "
      "Last=%d",
      {losses.strAccountID, losses.strSubAccountID, losses.curMaxMonthlyLoss, losses.curMaxTotalLoss, bLast});
  AccountDecodingRec* account =
      TKrovanProtocolDecoder::RequireAccount(broker, losses.strAccountID, "ProcessSubAccountLosses");
  if (!account) return;
  account->lstSubAccountsLosses.push_back(std::move(losses));
  if (bLast) m_Decoder.Post(WM_KROVAN_SUBACCOUNT_LOSSES, broker.nBrokerID, Detach(account->lstSubAccountsLosses));
}

// An asset prefix of a plan:
//   account            str8
//   plan id            int32
//   prefix             str8
//   exchange           byte
//   quantity           int64
//   enabled            byte
// A result message closes this list and the next.
void TKrovanSubAccountDecoder::ProcessSubAccountPrefix(BrokerDecodingRec& broker, TKrovanReader& in) {
  ForexPrefixRequest prefix{.nBrokerID = broker.nBrokerID, .bValid = true};
  in.Fields(prefix.strAccountID, prefix.nPlanoID, prefix.strPrefix, prefix.nBolsa, prefix.nQtd, prefix.bHabilitado);
  LogStructured(
      "TKrovanProtocolDecoder.ProcessSubAccountPrefix AccountID=%s PlanoID=%d Prefix=%s Bolsa=%d Qtd=%d Habilitado=%d",
      {prefix.strAccountID, prefix.nPlanoID, prefix.strPrefix, prefix.nBolsa, prefix.nQtd, prefix.bHabilitado});
  if (auto* account = TKrovanProtocolDecoder::RequireAccount(broker, prefix.strAccountID, "ProcessSubAccountPrefix")) {
    account->lstReceivingPrefixes.push_back(std::move(prefix));
  }
}

// The risk of one asset under a plan:
//   account            str8
//   profile id         int32
//   asset class        byte     TAssetClass
//   asset              str8
//   enabled            byte
//   permission         byte     TAssetRiskPermissions
//   last update        double
void TKrovanSubAccountDecoder::ProcessSubAccountAssetRisk(BrokerDecodingRec& broker, TKrovanReader& in) {
  SubAssetRisk risk{.nBrokerID = broker.nBrokerID};
  in.Fields(risk.strAccountID, risk.nProfileID, risk.acAssetClass, risk.strAssetName, risk.bEnabled,
            risk.rpRiskPermission, risk.dtLastUpdate);
  LogStructured(
      "TKrovanProtocolDecoder.ProcessSubAccountAssetRisk AccountID=%s ProfileID=%d AssetClass=%d Asset=%s Enabled=%d "
      "Permission=%d",
      {risk.strAccountID, risk.nProfileID, Ord(risk.acAssetClass), risk.strAssetName, risk.bEnabled,
       Ord(risk.rpRiskPermission)});
  if (auto* account = TKrovanProtocolDecoder::RequireAccount(broker, risk.strAccountID, "ProcessSubAccountAssetRisk")) {
    account->lstReceivingAssetRisks.push_back(std::move(risk));
  }
}

// A part of the assets that a plan allows:
//   reserved           4 bytes, skipped
//   account            str8
//   profile id         int32
//   assets             an int32 count, then that many: ticker, str8; exchange, byte
//   last               byte
void TKrovanSubAccountDecoder::ProcessSubAccountPlanAssetList(BrokerDecodingRec& broker, TKrovanReader& in) {
  SubAccountPlanListRequest head{.nBrokerID = broker.nBrokerID, .nMessageID = -1};
  in.Fields(Reserved{4}, head.strAccountID, head.nProfileID);
  std::vector<AssetAllowedRequest> assets(in.Count32(2), {.bEnabled = true});
  for (AssetAllowedRequest& asset : assets) in.Fields(asset.strTicker, asset.nBolsa);
  const bool bLast = in.Boolean();
  LogStructured("TKrovanProtocolDecoder.ProcessSubAccountPlanAssetList AccountID=%s ProfileID=%d Count=%d Last=%d",
                {head.strAccountID, head.nProfileID, assets.size(), bLast});

  const auto entry = broker.dctPlanAssetLists.try_emplace({head.strAccountID, head.nProfileID}, head).first;
  MoveToEnd(entry->second.lstAssetsAllowed, assets);
  if (!bLast) return;
  m_Decoder.Post(WM_KROVAN_SUBACCOUNT_ASSETLIST, broker.nBrokerID, std::move(entry->second));
  broker.dctPlanAssetLists.erase(entry);
}

}  // namespace velmar

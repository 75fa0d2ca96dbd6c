/*
 * Takes an account's position records in, keeps its brokerage current and fills the host's records
 * from its assets. Incoming records are routed by sub-account id; one whose sub-account is not
 * known yet is copied to a pending list that ProcessPendingList later sends through the same
 * update methods. The control risk is recalculated here only once the full position has arrived
 * and no history is awaited, whichever comes last. Brokerage work covers the account's own
 * position, its sub-accounts' positions and its wallets, and the open-position clock set by an
 * incoming record decides which sub-accounts are recalculated.
 */
#include <fmt/format.h>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/host_text.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "routing/accounts/account_positions.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/account_wallets.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"
#include "routing/settings/rot_session_values.h"

namespace velmar {
// Keeps copies, because the caller's records need not outlive the call. Either pointer may be
// null; the update methods here pass one record at a time, so their entries hold either a daily or
// an intraday record.
void TAccountPositions::AddToPendingList(const AccountOpenPositionRec* PIntra, const AccountTotalPositionRec* PDaily) {
  TPedingPosition pending;
  if (PIntra) {
    pending.PIntra = std::make_unique<AccountOpenPositionRec>(*PIntra);
    if (TRoteamentoAccount::DetailedOrderLogging()) {
      AppendLogRotOptional("TRoteamentoAccount.AddToPendingList : PIntra : CorretoraID={} AccountID={} SubAccountID={}",
                           PIntra->nBrokerID, PIntra->strAccountID, PIntra->strSubAccountID);
    }
  }
  if (PDaily) {
    pending.PDaily = std::make_unique<AccountTotalPositionRec>(*PDaily);
    if (TRoteamentoAccount::DetailedOrderLogging()) {
      AppendLogRotOptional("TRoteamentoAccount.AddToPendingList : PDaily : CorretoraID={} AccountID={} SubAccountID={}",
                           PDaily->nBrokerID, PDaily->strAccountID, PDaily->strSubAccountID);
    }
  }
  // The list exists only while something waits: a null pointer is how ProcessPendingList knows
  // there is nothing to do.
  if (!m_lstPendingListPosition) m_lstPendingListPosition = std::make_unique<std::vector<TPedingPosition>>();
  m_lstPendingListPosition->push_back(std::move(pending));
}

// Position assets and position records.

TRoteamentoAccountAsset* TAccountPositions::GetPositionAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) {
  TRoteamentoAccountPosition* position = m_Account.Position();
  if (!position) return nullptr;
  // A crypto account's futures of another hedge are priced through the collateral of hedge 0.
  if (m_Account.IsCripto() && nHedgeID != 0 && IsCriptoFutureAssetID(AssetID, true)) {
    // Both a missing asset and one of another type give null here, and the search then goes on
    // with the hedge that was asked for. For example, hedge 2 of a crypto future returns the hedge
    // 0 asset when that one is collateral, and otherwise the asset of hedge 2.
    auto* collateral = dynamic_cast<TRoteamentoAccountAsset*>(position->GetBasicAsset(AssetID, 0));
    if (collateral && collateral->Kind().GetIsCollateral()) return collateral;
  }
  return position->GetPositionAsset(AssetID, nHedgeID);
}

// Null when the sub-account is unknown or has no position. The collateral replacement of
// GetPositionAsset is not applied here.
TRoteamentoAccountAsset* TAccountPositions::GetSubPositionAsset(const std::string& strSubAccountID,
                                                                const TAssetIdentifier& AssetID,
                                                                std::int32_t nHedgeID) {
  TRoteamentoSubAccount* sub = m_Account.SubAccounts().GetSubAccountByID(strSubAccountID);
  TRoteamentoAccountPosition* position = sub ? sub->Position() : nullptr;
  return position ? position->GetPositionAsset(AssetID, nHedgeID) : nullptr;
}

void TAccountPositions::PositionList(KrovanAccountPositionReturnRec&& AccountPosition) {
  // The record is moved from only when there is a position; without one the list is not kept for
  // later.
  if (TRoteamentoAccountPosition* position = m_Account.Position())
    position->UpdatePositionList(std::move(AccountPosition));
}

// An empty sub-account id means the account's own position. An unknown sub-account gives rrPending
// and the record waits; a holder without a position gives rrFail and the record is not queued.
TRotResultType TAccountPositions::UpdateDailyPosition(const AccountTotalPositionRec& PPosition) {
  TRoteamentoAccountPosition* position = m_Account.Position();
  if (!PPosition.strSubAccountID.empty()) {
    TRoteamentoSubAccount* sub = m_Account.SubAccounts().GetSubAccountByID(PPosition.strSubAccountID);
    if (!sub) {
      AddToPendingList(nullptr, &PPosition);
      return TRotResultType::rrPending;
    }
    position = sub->Position();
  }
  if (!position) return TRotResultType::rrFail;
  const TRotResultType result = position->UpdateDailyPosition(PPosition);
  // For a sub-account this check runs whatever the update returned; the account's own position is
  // checked only after a success, further down.
  if (!PPosition.strSubAccountID.empty()) position->VerifyHasAnyOpenPosition();
  // The steps below read the updated figures, so they run only after a success, and the maximum is
  // brought up to date before the risk rules are evaluated.
  if (result != TRotResultType::rrSucess) return result;
  position->UpdateMaxPositionValue();
  position->VerifyHasAnyOpenPosition();
  position->RiskRules().EvaluateControlRiskProximit();
  // Both conditions are the main account's, even when the position is a sub-account's. While
  // either is unmet the recalculation is skipped, and a later daily record, or
  // SetFullUpdatedPosition for the account's own position, makes up for it.
  if (!m_Account.HistoryRequests().WaitingHistory() && m_bFullUpdatedPosition)
    position->RiskRules().UpdateControlRisk();
  return result;
}

TRotResultType TAccountPositions::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  // Starts as the account itself and is replaced by the sub-account when the record names one, so
  // the clock and the position below belong to the same holder.
  TRoteamentoBasicAccount* holder = &m_Account;
  if (!PPosition.strSubAccountID.empty()) {
    holder = m_Account.SubAccounts().GetSubAccountByID(PPosition.strSubAccountID);
    if (!holder) {
      AddToPendingList(&PPosition, nullptr);
      return TRotResultType::rrPending;
    }
  }
  // Stamped before the update and whatever its result. For a sub-account, this is what makes the
  // next RecalcOpenBrokerage take it up again.
  holder->OpenBrokerage().SetClockLastUpdate(GetNanoTickCount());
  TRoteamentoAccountPosition* position = holder->Position();
  return position ? position->UpdateOpenPosition(PPosition) : TRotResultType::rrFail;
}

void TAccountPositions::ProcessPendingList() {
  if (!m_lstPendingListPosition) return;
  AppendLogRotOptional("TRoteamentoAccount.ProcessPendingList : CorretoraID={} AccountID={}",
                       m_Account.GetCorretoraID(), m_Account.AccountID());
  // Detached first: a record whose sub-account is still unknown waits again in a new list.
  const auto pending = std::move(m_lstPendingListPosition);
  std::string errors;
  for (const TPedingPosition& entry : *pending) {
    // Each entry is guarded on its own, so an error in one is noted and the remaining entries are
    // still processed.
    Guarded(
        [&] {
          // The result needs no test for the pending case: a record whose sub-account is still
          // unknown has already been queued again by the update itself.
          if (entry.PDaily) UpdateDailyPosition(*entry.PDaily);
          if (entry.PIntra) UpdateOpenPosition(*entry.PIntra);
        },
        [&](const std::string& error) { errors += " " + error; });
  }
  // The errors of the whole run are joined into one report instead of one for each entry.
  if (!errors.empty())
    TExceptionObject::SilentException(&m_Account, "TRoteamentoAccount.ProcessPendingList : Error=" + errors);
}

// An empty id addresses the account's own position. False also covers an unknown sub-account and a
// holder that has no position.
bool TAccountPositions::ClearAccountPositions(const std::string& strSubAccountID, TKrovanResultType ResultType) {
  if (strSubAccountID.empty()) {
    TRoteamentoAccountPosition* position = m_Account.Position();
    return position && position->ClearAccountPositions(ResultType);
  }
  TRoteamentoSubAccount* sub = m_Account.SubAccounts().GetSubAccountByID(strSubAccountID);
  TRoteamentoAccountPosition* position = sub ? sub->Position() : nullptr;
  return position && position->ClearAccountPositions(ResultType);
}

void TAccountPositions::SetFullUpdatedPosition(bool Value) {
  // Setting the same value again does nothing, so the risk is recalculated on the change from
  // false to true and not on each call.
  if (Value == m_bFullUpdatedPosition) return;
  m_bFullUpdatedPosition = Value;
  // If history is still awaited, only the flag is kept; the next successful daily update after the
  // history has come finds it set and recalculates.
  if (Value && !m_Account.HistoryRequests().WaitingHistory()) {
    if (TRoteamentoAccountPosition* position = m_Account.Position()) position->RiskRules().UpdateControlRisk();
  }
}

bool TAccountPositions::RemoveMockedPosition(const TAssetIdentifier& RemovedAssetID) {
  TRoteamentoAccountPosition* position = m_Account.Position();
  // The two removals are separate statements on purpose of effect: joined in a single ||
  // expression, a true from the position would keep the account from dropping the asset.
  const bool bPosition = position && position->AssetRemoved(RemovedAssetID, m_Account.Broker().IsMocked());
  const bool bAccount = m_Account.AssetRemoved(RemovedAssetID);
  return bPosition || bAccount;
}

void TAccountPositions::ClearZeroOrders(bool bPasswordError) {
  // Clears the account's own position first and then the sub-accounts', passing the same password
  // flag to each.
  if (TRoteamentoAccountPosition* position = m_Account.Position()) position->ClearZeroOrders(bPasswordError);
  m_Account.ForEachSubAccountPosition(
      [&](TRoteamentoAccountPosition& position) { position.ClearZeroOrders(bPasswordError); });
}

// The host's position records.

bool TAccountPositions::PopulateOpenPositionAPI(TOpenPositionRec& a_Position) const {
  // Without an asset the call still returns true and leaves the record as the host sent it. False
  // is returned only for a found asset with a version above 3, so version 4 gives false for a
  // known asset and true for an unknown one.
  TRoteamentoAccountAsset* asset = HostRecordAsset(a_Position.AssetID, a_Position.HedgeID);
  if (!asset) return true;
  if (a_Position.Version > 3) return false;
  const auto type = static_cast<TPositionType>(a_Position.PositionType);
  TPositionResult result;
  // Each version adds fields to those before it: 1 the back-office wallet, 2 the tick result, 3
  // the brokerage. A version 1 record thus gets the wallet, while its ResultTick and Brokerage are
  // not written.
  if (a_Position.Version >= 2) {
    asset->Results().GetOpenResult(result, nullptr, type, TResultMode::rmAuto);
    a_Position.ResultTick = result.dResultTick;
  } else {
    asset->Results().GetOpenResult(result, nullptr, type);
  }
  FillResults(result, a_Position);
  a_Position.PositionSide = Ord(asset->GetSideOpenPosition(type));
  a_Position.AveragePrice = asset->AvgPrices().GetAvgPriceOpenPosition(std::string(), type);
  a_Position.Quantity = asset->GetQtdOpenPosition(type);
  FillCustody(*asset, type, a_Position);
  if (a_Position.Version >= 1) FillBackOfficeWallet(*asset, type, a_Position);
  if (a_Position.Version >= 3) {
    a_Position.Brokerage = asset->Trades().OpenBrokerage();
    a_Position.ServerBrokerage = asset->ServerBrokerage().OpenServerBrokerage().ToDouble();
  }
  return true;
}

// Works like PopulateOpenPositionAPI, with buy and sell sides apart and one version more: 4 adds
// the total average prices. A version 3 record gets the brokerage but not those totals, and
// version 5 is refused once the asset is found.
bool TAccountPositions::PopulateDailyPositionAPI(TDailyPositionRec& a_Position) const {
  TRoteamentoAccountAsset* asset = HostRecordAsset(a_Position.AssetID, a_Position.HedgeID);
  if (!asset) return true;
  if (a_Position.Version > 4) return false;
  const auto type = static_cast<TPositionType>(a_Position.PositionType);
  TPositionResult result;
  if (a_Position.Version >= 2) {
    asset->Results().GetDailyResult(result, nullptr, type, TResultMode::rmAuto);
    a_Position.ResultTick = result.dResultTick;
  } else {
    asset->Results().GetDailyResult(result, nullptr, type);
  }
  FillResults(result, a_Position);
  a_Position.AverageBuyPrice = asset->DayTotals().GetBuyAvgPriceDaily(std::string(), type);
  a_Position.AverageSellPrice = asset->DayTotals().GetSellAvgPriceDaily(std::string(), type);
  a_Position.QuantityBuy = asset->DayTotals().GetBuyQtdDaily(type);
  a_Position.QuantitySell = asset->DayTotals().GetSellQtdDaily(type);
  FillCustody(*asset, type, a_Position);
  if (a_Position.Version >= 1) FillBackOfficeWallet(*asset, type, a_Position);
  if (a_Position.Version >= 3) {
    a_Position.Brokerage = asset->Trades().TodayBrokerage();
    a_Position.ServerBrokerage = asset->ServerBrokerage().TodayServerBrokerage().ToDouble();
  }
  if (a_Position.Version >= 4) {
    a_Position.AverageTotalBuyPrice = asset->DayTotals().AvgBuyPriceTotalVosk();
    a_Position.AverageTotalSellPrice = asset->DayTotals().AvgSellPriceTotalVosk();
  }
  return true;
}

// The account's own position only, never a sub-account's.
TRoteamentoAccountAsset* TAccountPositions::HostRecordAsset(const TAssetIdentifierRec& AssetID,
                                                            std::int32_t nHedgeID) const {
  TRoteamentoAccountPosition* position = m_Account.Position();
  if (!position) return nullptr;
  // The host's ticker is UTF-16, while asset identifiers here hold UTF-8; without the conversion
  // the lookup could not match. The search goes straight to the position, so no collateral stands
  // in for another hedge.
  const TAssetIdentifier asset{Utf16ToUtf8(AssetID.Ticker), AssetID.Exchange, static_cast<TFeedType>(AssetID.FeedType)};
  return position->GetPositionAsset(asset, nHedgeID);
}

// One body serves the open and the daily record, so both must keep these field names. The tick
// result is left to the callers because it depends on the record's version.
template <class Record>
void TAccountPositions::FillResults(const TPositionResult& Result, Record& a_Position) {
  a_Position.Result = Result.dResult;
  a_Position.ResultConverted = Result.dResultRS;
  a_Position.ResultPoints = Result.dResultPt;
  a_Position.ResultPerc = Result.dResultPerc;
  a_Position.ResultPip = Result.dResultPip;
}

// An intraday record leaves here with its custody fields untouched; they are not set to zero.
template <class Record>
void TAccountPositions::FillCustody(TRoteamentoAccountAsset& Asset, TPositionType Type, Record& a_Position) {
  // Today's trades hold no custody.
  if (Type == TPositionType::ptIntraday) return;
  a_Position.QuantityDisp = Asset.GetQtdDisp();
  a_Position.QuantityD1 = Asset.Custody().QtdD1();
  a_Position.QuantityD2 = Asset.Custody().QtdD2();
  a_Position.QuantityD3 = Asset.Custody().QtdD3();
  a_Position.QuantityBlocked = Asset.Custody().QtdBlocked();
  a_Position.QuantityPending = Asset.Custody().QtdPending();
  a_Position.QuantityAlloc = Asset.Custody().QtdAlloc();
  a_Position.QuantityProvision = Asset.Custody().QtdProvision();
}

template <class Record>
void TAccountPositions::FillBackOfficeWallet(const TRoteamentoAccountAsset& Asset, TPositionType Type,
                                             Record& a_Position) {
  // Unlike the custody fields, these are reset for an intraday record: the zero length marks the
  // description as empty, and the buffer itself is not written.
  if (Type == TPositionType::ptIntraday) {
    a_Position.BackOfficeWalletCode = 0;
    a_Position.BackOfficeWalletDescriptionLength = 0;
    return;
  }
  a_Position.BackOfficeWalletCode = Asset.Custody().CodCarteira();
  // The record borrows the host's buffer, which the host gave us to fill.
  a_Position.BackOfficeWalletDescriptionLength = StrToWideArrayChecked(
      Asset.Custody().DescCarteira(), const_cast<char16_t*>(a_Position.BackOfficeWalletDescription),
      a_Position.BackOfficeWalletDescriptionLength);
}

// Brokerage.

void TAccountPositions::RefreshAccountBrokerage(bool bSave) {
  if (TRotSessionValues* session = m_Account.Broker().SessionValues()) {
    // The clean-up comes before the reload, so that the rules are read from the registry as it
    // stands after cleaning. The flag is then cleared in the session, so the next refresh does not
    // clean again; the reload flag is left as it is.
    if (session->ForceBrokerageClean()) {
      m_Account.BrokerageRules().CleanEmptyRegistryOnce();
      session->SetForceBrokerageClean(false);
    }
    if (session->ReloadBrokerageFromReg()) m_Account.BrokerageRules().LoadFromReg();
  }
  // The assets are refreshed only after the rules may have been reloaded, since their brokerage is
  // worked out from those rules. The account's own position, the wallets and the sub-accounts'
  // positions all have to be covered before the services are told below.
  if (TRoteamentoAccountPosition* position = m_Account.Position()) position->RefreshBrokerage();
  ForEachWalletAsset([](TRoteamentoBasicAsset& asset) { asset.Trades().RefreshBrokerage(); });
  m_Account.ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.RefreshBrokerage(); });
  if (bSave) m_Account.BrokerageRules().SaveToReg();
  // Every asset of the account, with its brokerage, in both the custody and the day's results.
  IAccountServices& services = m_Account.Services();
  services.PositionServices().UpdateFinancialResult(&m_Account.Corretora(), &m_Account, nullptr,
                                                    TFinancialResultChangeType::frcBoth, true);
  services.PositionChange();
}

// Runs in three stages: the account's own position, the sub-accounts with new records, and the
// wallets. The last two stages and the whole run are timed apart and logged only when slower than
// c_nSlowBrokerageNs.
void TAccountPositions::RecalcOpenBrokerage() {
  const TStopwatch whole;
  using enum TBrokerageTypes;
  // A bit set of the markets that have brokerage rules. With rules for BMF and crypto only, it
  // holds those two bits, and the own position recalculates just these; with no rules at all, the
  // own position is skipped.
  TBrokerageTypeSet kinds = 0;
  if (!m_Account.BrokerageRules().BrokerageBovespa().IsEmpty()) kinds |= Ord(brktBovespa);
  if (!m_Account.BrokerageRules().BrokerageBMF().IsEmpty()) kinds |= Ord(brktBMF);
  if (!m_Account.BrokerageRules().BrokerageCripto().IsEmpty()) kinds |= Ord(brktCripto);
  if (!m_Account.BrokerageRules().BrokerageMarlow().IsEmpty()) kinds |= Ord(brktMarlow);
  if (kinds != 0) {
    if (TRoteamentoAccountPosition* position = m_Account.Position()) {
      // True only when this call built the index of orders by asset. It is freed below only in
      // that case, so an index that someone else built and still uses stays in place.
      const bool bBuilt = m_Account.CreateOrderByAsset();
      position->RecalcOpenBrokerage(kinds);
      if (bBuilt) m_Account.FreeOrdersByAsset();
    }
  }
  std::size_t nCount = 0;
  if (m_Account.SubAccounts().SubAccountItems()) {
    const TStopwatch watch;
    for (const auto& [id, sub] : *m_Account.SubAccounts().SubAccountItems()) {
      TRoteamentoAccountPosition* position = sub->Position();
      // Only after new open-position records.
      if (!position || sub->OpenBrokerage().ClockLastBrokerageRecalc() >= sub->OpenBrokerage().ClockLastUpdate())
        continue;
      const bool bBuilt = sub->CreateOrderByAsset();
      // Sub-accounts are recalculated for any kind of brokerage, without the test for empty rules
      // made for the account's own position.
      position->RecalcOpenBrokerage(Ord(brktAny));
      // Stamped after the work and compared with the clock that UpdateOpenPosition sets. With a
      // last update at 100 and a recalculation at 150 the sub-account is skipped; a new record at
      // 200 makes it due again. Equal clocks also count as done.
      sub->OpenBrokerage().SetClockLastBrokerageRecalc(GetNanoTickCount());
      if (bBuilt) sub->FreeOrdersByAsset();
    }
    // Counts all the sub-accounts, including those skipped above, so the logged number is not the
    // number recalculated.
    nCount = m_Account.SubAccounts().SubAccountItems()->Count();
    if (watch.ElapsedNanos() > c_nSlowBrokerageNs) {
      AppendLogPerformance(fmt::format("TRoteamentoAccount.RecalcOpenBrokerage SubsAccs Count={} AccountID={}", nCount,
                                       m_Account.AccountID()),
                           PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
    }
  }
  const TStopwatch watch;
  std::size_t nWallets = 0;
  ForEachWallet([&](TWalletPosition& wallet) {
    ++nWallets;
    // The cast is unchecked: it relies on a wallet's assets all being TRoteamentoWalletAsset
    // objects, and another type in a wallet would be undefined behaviour here.
    for (const auto& asset : wallet.AssetValues())
      static_cast<TRoteamentoWalletAsset&>(*asset).Brokerage().RecalcOpenBrokerage();
  });
  if (watch.ElapsedNanos() > c_nSlowBrokerageNs) {
    AppendLogPerformance(fmt::format("TRoteamentoAccount.RecalcOpenBrokerage Wallets Count={} AccountID={}", nWallets,
                                     m_Account.AccountID()),
                         PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
  }
  // The closing log line carries one count: the wallets when there are some, otherwise the
  // sub-accounts. Three sub-accounts and two wallets log 2; three sub-accounts and no wallet log
  // 3.
  if (nWallets > 0) nCount = nWallets;
  if (whole.ElapsedNanos() > c_nSlowBrokerageNs) {
    AppendLogPerformance(
        fmt::format("TRoteamentoAccount.RecalcOpenBrokerage Full Count={} AccountID={}", nCount, m_Account.AccountID()),
        PerformanceLogType::pltRoteamento, whole.ElapsedNanos());
  }
}

// The account's wallets, with the wallet manager that the account's services give.

template <class Visit>
void TAccountPositions::ForEachWallet(Visit&& visit) {
  const TAccountDescription AccDesc = m_Account.GetAccountDescription();
  // Plain pointers, not owned here, gathered before the first visit. Each is dereferenced without
  // a test, so the manager must not put a null in the list; when it finds no wallets, visit is not
  // called.
  std::vector<TWalletPosition*> wallets;
  if (!m_Account.Services().Wallets().TryGetWallets(AccDesc.nCorretoraID, AccDesc.strAccountID, AccDesc.strSubAccountID,
                                                    wallets)) {
    return;
  }
  for (TWalletPosition* wallet : wallets) visit(*wallet);
}

// Flattens the wallets into their assets, for callers that do not need to know which wallet an
// asset is in.
template <class Visit>
void TAccountPositions::ForEachWalletAsset(Visit&& visit) {
  ForEachWallet([&](TWalletPosition& wallet) {
    for (const auto& asset : wallet.AssetValues()) visit(*asset);
  });
}

void TAccountPositions::ZeroDailyBrokerage(std::int64_t nWalletID) {
  ForEachWallet([&](TWalletPosition& wallet) {
    // An id of -1 selects all the wallets. Any other value, 0 included, is compared with each
    // wallet's id, and no match leaves everything unchanged.
    if (nWalletID != -1 && wallet.WalletID() != nWalletID) return;
    for (const auto& asset : wallet.AssetValues()) asset->Trades().ZeroDailyBrokerage();
  });
}

void TAccountPositions::RefreshWallet(const TAccountDescription& AccDesc) {
  // Wallet id 0 is taken as no wallet, so nothing is refreshed for it.
  if (AccDesc.nWalletID == 0) return;
  m_Account.Services().Wallets().RefreshWalletTradeList(AccDesc, m_Account.AccountTrades());
}

// Uses the account's own description and, unlike RefreshWallet, passes it on without testing its
// wallet id.
void TAccountPositions::RefreshWalletTrades() {
  m_Account.Services().Wallets().RefreshWalletTradeList(m_Account.GetAccountDescription(), m_Account.AccountTrades());
}

}  // namespace velmar

/*
 * Carries out requests to zero, reverse, cancel or bracket a position by handing them to the
 * broker. An action looks up broker and position, turns follower wallets away, gets the password,
 * sends, and on failure picks one text for the log. Cancel then zero either leaves the zero
 * pending on the position until its cancels are answered or runs ZeroPosition at once. Two member
 * flags join these paths: m_bFromCancelThen stops a second attempt at wallet netting, and
 * m_bHasCanceledOrders stays set from a sent cancel until ZeroPosition ends.
 */
#include "routing/manager/routing_position_actions.h"

#include <fmt/format.h>

#include <cmath>

#include "core/enum_names.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/routing/order_status_sets.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/order_validation.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/request_password.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_position_lookups.h"
#include "routing/manager/routing_utils.h"
#include "routing/manager/wallets/multi_account.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_utils.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// AddOCOToPosition allows adjustment for this origin alone. ZeroPosition and
// TryZeroByWalletTransfer test the same value as a plain 28, so a change here has to be made there
// too.
constexpr auto c_ostAdjustedOCO = TOrderOrigin{28};

// Puts the unit's prefix before the key: "ErrorUserAbort" is looked up as
// "RoteamentoManagerU.ErrorUserAbort".
const std::string& ManagerText(std::string_view key) { return RotText(std::string("RoteamentoManagerU.").append(key)); }

void SetShowLoginMessage(TRotConfigManager* settings) {
  if (settings) settings->Session().SetShowLoginMessage(true);
}

// Takes the setting as a pointer to its getter, so that one null test serves them all; without
// settings the answer is false, and no confirmation is demanded.
bool RotSetting(const TRotConfigManager* settings, bool (TConfirmSettings::*getter)() const) {
  return settings && (settings->Confirmations().*getter)();
}

bool IsReplayAsset(const TAssetIdentifier& AssetID) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  // Without an exchange manager no asset counts as a replay one.
  return exchanges && exchanges->IsReplay(AssetID);
}

// The market's asset, which an action never creates: a position of the asset holds it already.
TAsset* LoadedAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  return loader ? loader->GetAsset(AssetID, {.strFromClass = "TRoteamentoManager"}) : nullptr;
}

// Wraps the call's out parameter in a value. Callers assign the result over the very id they
// passed in, which is then not written while it is still being read.
TAssetIdentifier PositionAssetID(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  TAssetIdentifier result;
  GetPositionAssetID(loader, AssetID, result);
  return result;
}

// The position of a description; a wallet's is looked up under hedge 0.
TRoteamentoBasicAsset* DescribedPosition(TRoteamentoManager& Routing, const TAccountDescription& AccDesc,
                                         const TAssetIdentifier& AssetID, std::int32_t nHedgeID) {
  if (AccDesc.nWalletID != 0) return GetBasicAssetByDesc(Routing, AccDesc, AssetID, 0);
  return GetPositionAssetByDesc(Routing, AccDesc, AssetID, nHedgeID);
}

// Why a follower wallet sends no order of its own; empty for any other description.
std::string FollowerWalletRefusal(TRoteamentoManager& Routing, const TAccountDescription& AccDesc) {
  // The call fills the type in, and it is read only after the call has said that the wallet is a
  // follower's.
  TWalletType type{};
  if (!IsFollowerWalletOrder(Routing, AccDesc, type)) return {};
  return ManagerText(type == TWalletType::wtFollowerMAM ? "ErrorFollowWalletLink" : "ErrorFollowWallet");
}

// The text of a refused action: the first rule that holds.
std::string RefusalText(TRoteamentoManager& Routing, const TCorretora* broker, std::string_view strNoBroker,
                        std::uint8_t passwordState, bool confirmed, const TAccountDescription& AccDesc,
                        const std::string& brokerText) {
  // The order of the tests matters. Without a broker nothing else was tried, so that comes first.
  // A follower wallet never gets as far as the password and leaves its state at ready, so it falls
  // through to its own text. The broker's text comes last, since it exists only when the request
  // reached the broker.
  if (!broker) return ManagerText(strNoBroker);
  if (passwordState == c_nPasswordMissing) return ManagerText("PasswordMustNotBeEmpty");
  if (!confirmed) return ManagerText("ErrorUserAbort");
  if (std::string text = FollowerWalletRefusal(Routing, AccDesc); !text.empty()) return text;
  return brokerText;
}

// The side that closes a crypto spot position, or none.
TOrderSide CriptoClosingSide(TOrderSide OpenSide) {
  // Open sides 1 and 3 close with a sell, 2 and 5 with a buy. Any other value, such as that of a
  // position with no side, gives bosUnknown.
  switch (Ord(OpenSide)) {
    case 1:
    case 3: return TOrderSide::bosSell;
    case 2:
    case 5: return TOrderSide::bosBuy;
    default: return TOrderSide::bosUnknown;
  }
}

std::string NameOf(const TCorretora* broker) { return broker ? broker->GetNome() : std::string(); }

}  // namespace

// Zero.

bool TRoutingPositionActions::ZeroPositionOfSupportedValidity(ZeroOrderRec zorZeroRec, TRoteamentoOrder*& Order) {
  // Only an unknown validity is filled in; one that the caller chose goes through as it is. The
  // record came by value, so the caller's own does not change.
  if (zorZeroRec.btfValidity == TOrderValidity::btfUnknown) {
    zorZeroRec.btfValidity = static_cast<TOrderValidity>(
        GetSupportedValidity(m_Manager, zorZeroRec.AssetID.nBolsa, zorZeroRec.AccDesc.nCorretoraID, 200));
  }
  return ZeroPosition(std::move(zorZeroRec), Order);
}

bool TRoutingPositionActions::ZeroPosition(ZeroOrderRec zorZeroRec, TRoteamentoOrder*& Order) {
  ZeroOrderRec& request = zorZeroRec;
  // Read before the crypto step below, which writes a quantity of its own into the request. -1 is
  // the mark for no quantity given.
  const bool bQtdGiven = request.nParcQtd != -1;
  bool result = false;
  std::string error;
  Order = nullptr;
  const bool bFollower = IsFollowerWalletOrder(m_Manager, request.AccDesc);
  // The id is mapped to that of the position's asset before any look-up, so that the position, the
  // market's asset and the netting all use the same one.
  request.AssetID = PositionAssetID(m_Manager.DataLoader(), request.AssetID);
  SetShowLoginMessage(m_Manager.Settings());

  TRoteamentoBasicAsset* position = DescribedPosition(m_Manager, request.AccDesc, request.AssetID, request.nHedgeID);
  TAsset* asset = LoadedAsset(m_Manager.DataLoader(), request.AssetID);
  // For a wallet's description this differs from the position above, which is then the wallet's.
  // The netting takes this one, as it must know whether quantity is open outside the wallets'
  // books.
  const TRoteamentoBasicAsset* own = GetPositionAssetByDesc(m_Manager, request.AccDesc, request.AssetID, 0);
  // Netting replaces the order, so Order stays null and the result is false on this way out too. A
  // caller cannot take false alone to mean that the position is untouched.
  if (TryZeroByWalletTransfer(own, request.AccDesc, request.ostOrderSource, request.AssetID)) {
    m_bHasCanceledOrders = false;
    return false;
  }
  const bool confirmed = ConfirmeZero(request);
  TCorretora* broker = m_Manager.Brokers().FindBroker(request.AccDesc.nCorretoraID);
  std::uint8_t passwordState = c_nPasswordReady;
  if (broker && confirmed && !bFollower) {
    // Only a crypto position zeroed without a given quantity is sized here; a caller's quantity is
    // never rounded, and other assets keep the -1.
    if (position && asset && asset->IsCripto() && !bQtdGiven) {
      request.nParcQtd = std::abs(position->GetQtdOpenPosition(request.ptPositionType));
      if (const TAsset* own_asset = position->Asset()) {
        // The lot is that of the position's own asset, unless that one is crypto too, when the
        // requested asset's counts. Integer division then cuts to whole lots: 1057 with a lot of
        // 100 gives 10 * 100 = 1000.
        const std::int64_t lot = own_asset->IsCripto() ? asset->RotLote() : own_asset->RotLote();
        // A lot of 0 or less cuts nothing: the whole quantity stays.
        if (lot > 0) request.nParcQtd = request.nParcQtd / lot * lot;
        // Less than one lot, such as 57 with a lot of 100, was cut to 0. It goes back to -1, so
        // the broker gets the request as one without a quantity.
        if (request.nParcQtd == 0) request.nParcQtd = -1;
      }
    }
    // The lambda leaves its outcome in Order and error, and the call returns the password's state
    // for RefusalText. Order remains null when the password stops the sending, so the result can
    // be read from it alone.
    passwordState = SendWithPassword(m_Manager, *broker, request.Sender, request.AccDesc, request.strPassword, [&] {
      Order = broker->PositionActions().ZeroPositionByOrder(request, error);
      if (!Order) return;
      StopCopyStrategiesAfterZero();
      m_Manager.Queries().OrderSentToSender(request.Sender, Order->ClOrdID(), Order->VelmarID());
      // The wallets are told only after an order exists, and not for the origins 16, 28 and 206.
      // FindWalletManager may give null, so it is tested before GetWalletManager is used.
      if (m_Manager.FindWalletManager() && !IsOneOf(Ord(request.ostOrderSource), 16, 28, 206)) {
        m_Manager.GetWalletManager()->Orders().AfterZeroWalletPosition(request.AccDesc, request.AssetID);
      }
    });
    result = Order != nullptr;
  }
  if (!result) {
    // The broker's refusal goes in as the last choice and the chosen text comes back into the same
    // variable for the log line.
    error = RefusalText(m_Manager, broker, "ErrorSendZero", passwordState, confirmed, request.AccDesc, error);
    AppendLogRoteamento(
        "TRoteamentoManager.ZeroPosition : Corretora={} BrokerID={} Conta={} SubConta={} WalletID={} Ativo={} "
        "Bolsa={} Origem={} Lote={} Qtd={} ERROR={}",
        NameOf(broker), request.AccDesc.nCorretoraID, request.AccDesc.strAccountID, request.AccDesc.strSubAccountID,
        request.AccDesc.nWalletID, request.AssetID.strTicker, BolsaToStr(request.AssetID.nBolsa),
        OrderOriginToString(request.ostOrderSource), asset ? std::to_string(asset->RotLote()) : "Asset is nil",
        request.nParcQtd, error);
  }
  // Cleared after a refusal as well, so the cancels that led up to this zero do not count for the
  // next one.
  m_bHasCanceledOrders = false;
  return result;
}

// Netting of a wallet position against the opposite one of the account's default wallet, in place of an order.
bool TRoutingPositionActions::TryZeroByWalletTransfer(const TRoteamentoBasicAsset* Position,
                                                      const TAccountDescription& AccDesc, TOrderOrigin Origin,
                                                      const TAssetIdentifier& AssetID) {
  const TWalletManager* wallets = m_Manager.FindWalletManager();
  // CancelThenZeroPositionByOrder has tried the netting itself before it comes to ZeroPosition;
  // the flag keeps the same position from being netted twice. Origin 28 is never netted.
  if (m_bFromCancelThen || !wallets || Ord(Origin) == 28) return false;
  // Quantity open in the position passed in rules the netting out. No position at all, or one with
  // 0 open, lets it go on.
  if (Position && Position->GetQtdOpenPosition(TPositionType::ptUndefined) != 0) return false;
  const TWalletPosition* general = wallets->GetWalletDefault(AccDesc);
  // The default wallet cannot be netted against itself, so a request made for that very wallet
  // goes on as an order.
  if (!general || general->GetAccDesc() == AccDesc) return false;
  const TRoteamentoWalletAsset* generalAsset = general->GetPositionAsset(AssetID);
  const TWalletPosition* wallet = wallets->GetWalletByDescription(AccDesc);
  const TRoteamentoWalletAsset* walletAsset = wallets->GetPositionAsset(AccDesc, AssetID);
  // Both sides of the transfer must already hold the asset. A wallet of type wtSignalAdmin never
  // nets.
  if (!generalAsset || !wallet || !walletAsset || wallet->WalletType() == TWalletType::wtSignalAdmin) return false;
  // A wallet of this type nets only when the multi-account manager exists and says that no
  // follower of the wallet is active.
  if (wallet->WalletType() == TWalletType::wtSignalMAM) {
    const TMultiAccountManagementManager* mam = MultiAccountManagementManager();
    if (!mam || mam->HasWalletFollowerActive(wallet->WalletID())) return false;
  }
  // The two positions must cancel out exactly. A wallet with +300 against a default wallet with
  // -300 nets 300. Against -200 the sizes differ, and against +300 the sides are equal, so both
  // give false and the caller goes on to an order.
  const std::int64_t nWalletQtd = walletAsset->GetQtdOpenPosition(TPositionType::ptUndefined);
  if (walletAsset->GetSideOpenPosition(TPositionType::ptUndefined) ==
          generalAsset->GetSideOpenPosition(TPositionType::ptUndefined) ||
      std::abs(nWalletQtd) != std::abs(generalAsset->GetQtdOpenPosition(TPositionType::ptUndefined))) {
    return false;
  }
  if (!IsOneOf(wallet->WalletType(), TWalletType::wtSignalFollower, TWalletType::wtSubAccountFollower,
               TWalletType::wtSignalMAM, TWalletType::wtFollowerMAM)) {
    // The position moves at the asset's current price, not at the wallet's average.
    return TransferBetweenWallets(m_Manager.GetWalletManager()->WalletServices(), AccDesc, general->GetAccDesc(),
                                  walletAsset->AssetID(), std::abs(nWalletQtd), false, true);
  }
  // The four wallet types excluded above do not move the position here; the broker's copy requests
  // ask for the transfer. The && matters: the broker pointer is used only after the look-up has
  // filled it in.
  TCorretora* broker = nullptr;
  std::string strError;
  return m_Manager.Brokers().TryGetBrokerByID(AccDesc.nCorretoraID, broker) &&
         broker->CopyRequests().SendZeroTransferWallet(
             AccDesc, 0, wallet->WalletID(), wallet->CopyFields().InstanceID(), walletAsset->AssetID(), strError);
}

// No form asks anybody here, so no time is spent in the confirmation.
bool TRoutingPositionActions::ConfirmeZero(const ZeroOrderRec& Request) {
  // The fixed values in the line say that no form was shown and that neither swing, auction nor
  // wallet was asked about.
  AppendLogRoteamento(
      "TRoteamentoManager.ConfirmeZero : Origem={} Janela= ConfirmForm=False Confirmed=True ZeroSwing=False "
      "AuctionConfirm=False ConfirmWallet=False",
      OrderOriginToString(Request.ostOrderSource));
  return true;
}

bool TRoutingPositionActions::ConfirmeReverse(TOrderOrigin Origin) {
  AppendLogRoteamento("TRoteamentoManager.ConfirmeReverse : Origem={} Janela= ConfirmForm=False Confirmed=True",
                      OrderOriginToString(Origin));
  return true;
}

// The warning that a zero would invert or open a wallet position has no wallets to speak of here, and no form.
bool TRoutingPositionActions::BuildZeroConfirmText(const ZeroOrderRec&) const { return true; }

// No stop of copy strategies is ever prepared here.
bool TRoutingPositionActions::PrepareCopyStrategiesStop() { return true; }
// A zero that goes through ZeroAtOnce comes here twice, once from ZeroPosition and once after it,
// so a body given to this must bear being repeated.
void TRoutingPositionActions::StopCopyStrategiesAfterZero() {}

// Reverse.

bool TRoutingPositionActions::ReversePosition(ReverseOrderRec Request, TRoteamentoOrder*& Order) {
  // Order is also the result: it is set only by an accepted request, and the end of the method
  // tests it, so it has to start out null whatever the caller passed.
  Order = nullptr;
  std::string error;
  // The record is the method's own copy, so the mapped id can be written into it. The references
  // below point into that copy and therefore show the id after the mapping.
  Request.AssetID = PositionAssetID(m_Manager.DataLoader(), Request.AssetID);
  const TAccountDescription& AccDesc = Request.AccDesc;
  const TAssetIdentifier& assetID = Request.AssetID;
  const TOrderOrigin Origin = Request.ostOrderSource;
  const bool bFollower = IsFollowerWalletOrder(m_Manager, AccDesc);
  SetShowLoginMessage(m_Manager.Settings());
  const bool confirmed = ConfirmeReverse(Origin);
  TCorretora* broker = m_Manager.Brokers().FindBroker(AccDesc.nCorretoraID);
  std::uint8_t passwordState = c_nPasswordReady;
  // A follower wallet asks for no password and sends nothing; the state stays at ready, which lets
  // RefusalText reach the follower's text.
  if (broker && confirmed && !bFollower) {
    passwordState = SendWithPassword(m_Manager, *broker, Request.Sender, AccDesc, Request.strSenha, [&] {
      Order = broker->PositionActions().ReversePositionByOrder(Request, error);
      // The sender is told of the order's ids only after the broker has accepted the reversal.
      if (Order) m_Manager.Queries().OrderSentToSender(Request.Sender, Order->ClOrdID(), Order->VelmarID());
    });
  }
  if (Order) return true;
  // Reached without an order; the broker's text in error is used only when no earlier rule
  // explains the refusal.
  error = RefusalText(m_Manager, broker, "ErrorSendReverse", passwordState, confirmed, AccDesc, error);
  AppendLogRoteamento(
      "TRoteamentoManager.ReversePosition : Corretora={} BrokerID={} Conta={} Ativo={} Bolsa={} Origem={} ERROR={}",
      NameOf(broker), AccDesc.nCorretoraID, AccDesc.strAccountID, assetID.strTicker, BolsaToStr(assetID.nBolsa),
      OrderOriginToString(Origin), error);
  return false;
}

// Cancels.

bool TRoutingPositionActions::CancelOrders(const TAccountDescription& AccDesc, const std::string& strPassword,
                                           const TAssetIdentifier& AssetID, std::int32_t nHedgeID, TOrderOrigin Origin,
                                           const IRequestSender* Sender, TOrderSide Side, bool bConfirm) {
  // Packs the arguments into the record, so that both forms of the call go through the one body
  // below, with its checks and log lines.
  CancelOrdersRec request;
  request.AccDesc = AccDesc;
  request.nHedgeID = nHedgeID;
  request.AssetID = AssetID;
  request.strPassword = strPassword;
  request.Sender = Sender;
  request.ostOrderSource = Origin;
  request.bosSide = Side;
  request.bConfirm = bConfirm;
  return CancelOrders(request);
}

bool TRoutingPositionActions::CancelOrders(const CancelOrdersRec& corParam) {
  bool result = false;
  std::string error;
  const bool bFollower = IsFollowerWalletOrder(m_Manager, corParam.AccDesc);
  SetShowLoginMessage(m_Manager.Settings());
  // Fixed, as nobody is asked, but still passed to the log and to RefusalText. The text of a
  // user's abort therefore never comes out of a cancel.
  const bool confirmed = true;
  AppendLogRoteamento("TRoteamentoManager.CancelOrders : Origem={} Janela= ConfirmForm=False Confirmed={}",
                      OrderOriginToString(corParam.ostOrderSource), BoolToLogText(confirmed));
  TCorretora* broker = m_Manager.Brokers().FindBroker(corParam.AccDesc.nCorretoraID);
  std::uint8_t passwordState = c_nPasswordReady;
  // With a follower wallet, or when the password stops the sending, the lambda does not run and
  // result keeps its false.
  if (broker && !bFollower) {
    passwordState = SendWithPassword(m_Manager, *broker, corParam.Sender, corParam.AccDesc, corParam.strPassword,
                                     [&] { result = broker->PositionActions().CancelOrdersByOrder(corParam, error); });
  }
  if (result) return true;
  // Passes the same fixed confirmation on; what remains to explain is a missing broker, a missing
  // password, a follower wallet or the broker's own refusal.
  error = RefusalText(m_Manager, broker, "ErrorSendCancel", passwordState, confirmed, corParam.AccDesc, error);
  AppendLogRoteamento(
      "TRoteamentoManager.CancelOrders : Corretora={} BrokerID={} Conta={} Ativo={} Bolsa={} Origem={} ERROR={}",
      NameOf(broker), corParam.AccDesc.nCorretoraID, corParam.AccDesc.strAccountID, corParam.AssetID.strTicker,
      BolsaToStr(corParam.AssetID.nBolsa), OrderOriginToString(corParam.ostOrderSource), error);
  return false;
}

// Works like CancelOrders but takes neither asset, side nor hedge id: the account description
// alone says which orders are meant.
bool TRoutingPositionActions::CancelAllOrders(const TAccountDescription& AccDesc, const std::string& strPassword,
                                              const IRequestSender* Sender, TOrderOrigin Origin) {
  bool result = false;
  std::string error;
  const bool bFollower = IsFollowerWalletOrder(m_Manager, AccDesc);
  SetShowLoginMessage(m_Manager.Settings());
  const bool confirmed = true;
  AppendLogRoteamento("TRoteamentoManager.CancelAllOrders : Origem={} ConfirmForm=False Confirmed={}",
                      OrderOriginToString(Origin), BoolToLogText(confirmed));
  TCorretora* broker = m_Manager.Brokers().FindBroker(AccDesc.nCorretoraID);
  std::uint8_t passwordState = c_nPasswordReady;
  if (broker && !bFollower) {
    passwordState = SendWithPassword(m_Manager, *broker, Sender, AccDesc, strPassword, [&] {
      result = broker->PositionActions().CancelAllOrders(AccDesc, strPassword, Origin, error);
    });
  }
  // The result is what the broker returned for the whole account; a follower wallet or a password
  // that was not given leaves it false, and the text is then picked as for CancelOrders.
  if (result) return true;
  error = RefusalText(m_Manager, broker, "ErrorSendCancel", passwordState, confirmed, AccDesc, error);
  AppendLogRoteamento("TRoteamentoManager.CancelAllOrders : Corretora={} BrokerID={} Conta={} Origem={} ERROR={}",
                      NameOf(broker), AccDesc.nCorretoraID, AccDesc.strAccountID, OrderOriginToString(Origin), error);
  return false;
}

// Cancel then zero.

bool TRoutingPositionActions::CancelThenZeroPosition(const ZeroOrderRec& zoZero, TRoteamentoOrder*& a_Order,
                                                     bool bSkipConfirm) {
  // Only this entry sets the login message flag here; a caller that goes to
  // CancelThenZeroPositionByOrder directly gets it set only if the zero is sent at once, by
  // ZeroPosition.
  SetShowLoginMessage(m_Manager.Settings());
  return CancelThenZeroPositionByOrder(zoZero, a_Order, bSkipConfirm);
}

// One cancel then zero on its way: what was looked up for it, the orders it cancels and its refusal text.
struct TRoutingPositionActions::TCancelThenZero {
  // A copy of the caller's record, which the steps share by reference with the look-ups below, so
  // that each look-up is made once and all the steps see the same result.
  ZeroOrderRec request;
  // The broker, account and position are borrowed, not owned, and null when not found. The steps
  // that run before a null one is ruled out have to test for it.
  TCorretora* broker = nullptr;
  TRoteamentoAccount* account = nullptr;
  TRoteamentoBasicAsset* position = nullptr;
  // For a crypto spot asset each order is marked with the zeroed asset before its cancel is sent.
  bool bCriptoSpot = false;
  bool bNetted = false;  // zeroed against the opposite position of a wallet: nothing is sent
  // Client order ids of the orders that can be cancelled at once; the pending ones are kept as
  // pointers instead.
  std::vector<std::string> lstToCancel;
  // The orders in a transitional state, which the account cancels once they settle; its existence alone, even
  // empty, makes the zero wait.
  std::unique_ptr<std::vector<TRoteamentoOrder*>> lstPending;
  std::string error;
};

namespace {

// Whether an open order is one that a cancel then zero of the request cancels. A follower wallet's order is the copy
// service's to cancel.
bool IsOrderOfTheZero(TRoteamentoManager& Routing, const ZeroOrderRec& request, const TRoteamentoOrder& order) {
  // A side of bosUnknown, an empty sub-account or a wallet of 0 in the request matches any order,
  // but the hedge id is always compared. A request with no side, wallet 0 and hedge id 7 takes
  // buys and sells of every wallet under 7, and leaves those under 0 alone.
  return order.Status() != TOrderStatus::bstFilled && !IsFollowerWalletOrder(Routing, order.AccDesc()) &&
         (request.bosSide == TOrderSide::bosUnknown || request.bosSide == order.m_Entry.m_Side) &&
         (!request.bOCOOnly || order.m_OCO.IsOCO()) &&
         (request.AccDesc.strSubAccountID.empty() || request.AccDesc.strSubAccountID == order.SubConta()) &&
         IsSamePositionAsset(Routing.DataLoader(), order.AssetID(), request.AssetID) &&
         (request.AccDesc.nWalletID == 0 || request.AccDesc.nWalletID == order.WalletID()) &&
         order.HedgeID() == request.nHedgeID;
}

// The account's open orders of the request, newest first: those the server can cancel now, by client order id, and
// the others. Closed orders stand before the open ones, so the walk ends at the first of them.
void SelectOrdersToCancel(TRoteamentoManager& Routing, const ZeroOrderRec& request, TRoteamentoAccount& account,
                          std::vector<std::string>& lstToCancel,
                          std::unique_ptr<std::vector<TRoteamentoOrder*>>& lstPending) {
  // Replay orders are counted and indexed apart from the real ones, so the same flag must go to
  // the count and to each item.
  const bool bReplay = IsReplayAsset(request.AssetID);
  // The index is tested and then lowered: a count of 3 visits 2, 1 and 0, and a count of 0 visits
  // nothing.
  for (std::int32_t i = account.OrderQueries().GetOrderCount(bReplay); i-- > 0;) {
    TRoteamentoOrder* order = account.OrderQueries().GetOrderItems(bReplay, i);
    if (!order) continue;
    // This has to be a break and not a continue: it saves the walk through the whole history of
    // closed orders, and it relies on their standing before the open ones.
    if (order->CloseDate() != 0) break;
    if (!IsOrderOfTheZero(Routing, request, *order)) continue;
    if (c_CancellableStatuses.Contains(order->Status())) {
      lstToCancel.push_back(order->ClOrdID());
    } else {
      // Made only for the first such order, since the callers take the mere existence of the list
      // as a reason to wait.
      if (!lstPending) lstPending = std::make_unique<std::vector<TRoteamentoOrder*>>();
      lstPending->push_back(order);
    }
  }
}

// The position sends the zero when the last awaited cancel is answered.
void LeaveZeroPending(TRoteamentoBasicAsset& position, const ZeroOrderRec& request) {
  // Both calls belong together: the type says that a zero is waiting, and the request holds what
  // to send then, from the password and strategy to the wallet.
  position.ZeroRequest().SetPendingType(TPendingOrderType::potZeroPosition);
  // The quantity that is to be left after the execution is read from the position itself and
  // handed back with the new request, since the caller's record does not bring one.
  position.ZeroRequest().SetPendingRequest(
      request.ostOrderSource, request.nParcQtd, position.ZeroRequest().QtdAfterExecPending(), request.strPassword,
      request.Strategy, request.AssetID, request.AccDesc.nWalletID, request.ptPositionType);
}

}  // namespace

bool TRoutingPositionActions::CancelThenZeroPositionByOrder(const ZeroOrderRec& zoZero, TRoteamentoOrder*& a_Order,
                                                            bool bSkipConfirm) {
  // A zero left pending gives no order yet, so the caller can get true together with a null order.
  a_Order = nullptr;
  TCancelThenZero action{.request = zoZero};
  const ZeroOrderRec& request = action.request;
  // A missing broker does not end the call here; the later steps test for it, and the refusal is
  // logged at the end.
  action.broker = m_Manager.Brokers().FindBroker(request.AccDesc.nCorretoraID);
  // The asset id is used as the caller gave it. ZeroPosition maps it to the position's asset by
  // itself, if the zero goes out at once.
  const TAsset* asset = LoadedAsset(m_Manager.DataLoader(), request.AssetID);
  action.bCriptoSpot = asset && asset->IsCriptoSpot();
  AppendLogRoteamento(
      "TRoteamentoManager.CancelThenZeroPositionByOrder : Corretora={} BrokerID={} Conta={} WalletID={} SubConta={} "
      "Ativo={} Bolsa={} Origem={}",
      NameOf(action.broker), request.AccDesc.nCorretoraID, request.AccDesc.strAccountID, request.AccDesc.nWalletID,
      request.AccDesc.strSubAccountID, request.AssetID.strTicker, BolsaToStr(request.AssetID.nBolsa),
      OrderOriginToString(request.ostOrderSource));

  // Tried before the confirmation and the cancels. When it succeeds the confirmation is skipped,
  // while the position's open orders are still cancelled and no zero is left waiting for them.
  action.bNetted = TryZeroByWalletTransfer(GetPositionAssetByDesc(m_Manager, request.AccDesc, request.AssetID, 0),
                                           request.AccDesc, request.ostOrderSource, request.AssetID);
  action.account =
      action.broker ? action.broker->Accounts().GetAccountByID(request.AccDesc.strAccountID, TAccountLookup::alFind, {})
                    : nullptr;
  action.position = DescribedPosition(m_Manager, request.AccDesc, request.AssetID, request.nHedgeID);
  // For a crypto spot position the side is the one that closes it. It serves only the
  // confirmation's search for orders; the request keeps its own side, by which the walk through
  // the account selects.
  const TOrderSide side = action.bCriptoSpot && action.position
                              ? CriptoClosingSide(action.position->GetSideOpenPosition(TPositionType::ptUndefined))
                              : request.bosSide;
  // These stay null unless the confirmation searches for orders itself, which is how the code
  // below knows whether the walk is still to be made.
  std::unique_ptr<std::vector<std::string>> lstConfirmed;
  std::unique_ptr<std::vector<TRoteamentoOrder*>> lstConfirmedPending;
  const bool confirmed =
      action.bNetted || ConfirmeCancelThenZero(request, side, bSkipConfirm, lstConfirmed, lstConfirmedPending);

  bool result = false;
  if (confirmed && !IsFollowerWalletOrder(m_Manager, request.AccDesc)) {
    // The confirmation's lists, when it made them, take the place of the walk through the account's orders.
    if (lstConfirmed) {
      action.lstToCancel = std::move(*lstConfirmed);
      action.lstPending = std::move(lstConfirmedPending);
    }
    // The move above emptied the vector, not the pointer, so lstConfirmed still tells that the
    // lists came from the confirmation and the walk is to be left out.
    result = CancelThenZeroConfirmed(action, !lstConfirmed, a_Order);
  } else if (action.bNetted) {
    // A follower wallet whose position was netted counts as done: there is nothing left to zero,
    // and its orders are not cancelled from here.
    result = true;
  } else {
    // Two things lead here: a follower wallet, which has a text of its own, and a confirmation
    // that was not given, which takes the abort text.
    action.error = FollowerWalletRefusal(m_Manager, request.AccDesc);
    if (action.error.empty()) action.error = ManagerText("ErrorUserAbort");
  }
  if (!result) {
    AppendLogRoteamento(
        "TRoteamentoManager.CancelThenZeroPositionByOrder : Corretora={} BrokerID={} Conta={} WalletID={} "
        "SubConta={} Ativo={} HedgeIdD={} Bolsa={} Origem={} ERROR={}",
        NameOf(action.broker), request.AccDesc.nCorretoraID, request.AccDesc.strAccountID, request.AccDesc.nWalletID,
        request.AccDesc.strSubAccountID, request.AssetID.strTicker, request.nHedgeID,
        BolsaToStr(request.AssetID.nBolsa), OrderOriginToString(request.ostOrderSource), action.error);
  }
  return result;
}

bool TRoutingPositionActions::CancelThenZeroConfirmed(TCancelThenZero& action, bool bSelectOrders,
                                                      TRoteamentoOrder*& a_Order) {
  const ZeroOrderRec& request = action.request;
  // The password is asked for only once there is a position to zero, and kept only when it was asked for.
  const bool bAsked = action.position && action.broker;
  // When nothing was asked the state counts as ready, so the branches below come down to the
  // missing position or the missing broker.
  const std::uint8_t passwordState =
      bAsked ? m_Manager.RoutingPassword().GetSenhaMD5(request.Sender, request.AccDesc, false, request.strPassword,
                                                       action.broker->FeedID())
             : c_nPasswordReady;
  bool result = false;
  if (!action.position) {
    action.error = RotText("ErrorNoPosition");
  } else if (passwordState == c_nPasswordMissing) {
    action.error = ManagerText("PasswordMustNotBeEmpty");
  } else if (passwordState == c_nPasswordReady && action.broker) {
    // The orders are selected only now, after the password is there, so that the lists show their
    // states close to the moment of sending. Without an account there are none to select.
    if (bSelectOrders && action.account) {
      SelectOrdersToCancel(m_Manager, request, *action.account, action.lstToCancel, action.lstPending);
    }
    // Live orders come first: zeroing beside them could let one fill afterwards and open the
    // position again. With nothing to cancel and nothing to wait for, the zero goes out in this
    // same call.
    if (!action.lstToCancel.empty() || action.lstPending) {
      result = CancelOrdersThenZero(action);
    } else if (!action.bNetted) {
      result = ZeroAtOnce(request, a_Order);
    }
  }
  // Kept whether or not the cancels or the zero went well; a cancelled request for the password
  // and an empty one do not replace the password kept before.
  if (bAsked && passwordState != c_nPasswordCancelled && !request.strPassword.empty()) {
    m_Manager.RoutingPassword().SetPassword(request.strPassword);
  }
  return result;
}

bool TRoutingPositionActions::CancelOrdersThenZero(TCancelThenZero& action) {
  const ZeroOrderRec& request = action.request;
  // One refused cancel makes the result false but does not stop the others. With three orders and
  // the second refused, nSent is 2, the result is false, and the zero still waits for the two
  // cancels that were sent.
  bool result = true;
  std::size_t nSent = 0;
  for (const std::string& clOrdID : action.lstToCancel) {
    if (CancelOrderOfZero(action, clOrdID)) {
      ++nSent;
    } else {
      result = false;
    }
  }
  // The list may exist and be empty; it then counts 0 here, although its existence led to this
  // path.
  const std::size_t nPending = action.lstPending ? action.lstPending->size() : 0;
  // The account gets a plain pointer, null when there are no such orders. The list belongs to the
  // action and goes with it when the call ends, so the pointer serves only for the length of this
  // call.
  if (action.account) {
    action.account->CancelThenZero().AddPendingCancelOrders(action.lstPending.get(), request.ostOrderSource,
                                                            request.strPassword, request.AccDesc.strSubAccountID);
  }
  // The zero waits for what was sent or is still to be cancelled; with nothing of either, no answer would ever come to
  // send it, and the next report of the asset would send it while the orders it was to cancel are live.
  if (!action.bNetted && (nSent > 0 || nPending > 0)) LeaveZeroPending(*action.position, request);
  // Comes after the zero has been left pending, and also when all the cancels were refused.
  StopCopyStrategiesAfterZero();
  // The position can be used without a test here, because CancelThenZeroConfirmed refuses a
  // request that has none.
  if (!action.lstToCancel.empty()) {
    AppendLogRoteamento(
        "TRoteamentoManager.CancelThenZeroPositionByOrder : OrderToCancel={} SentCancels={} PendingCancels={} "
        "PendingType={}",
        action.lstToCancel.size(), nSent, nPending,
        EnumStem(action.position->ZeroRequest().PendingType()).value_or("Unknown"));
  }
  return result;
}

bool TRoutingPositionActions::CancelOrderOfZero(TCancelThenZero& action, const std::string& clOrdID) {
  const ZeroOrderRec& request = action.request;
  // The mark is set before the cancel is sent, so that it is already on the order when the answer
  // comes. An order no longer found is not marked, but its cancel is still sent.
  if (action.bCriptoSpot && action.account) {
    if (TRoteamentoOrder* order = action.account->OrderQueries().GetOrder(clOrdID, -1, -1))
      order->SetCancelingAssetID(request.AssetID);
  }
  std::string refusal;
  const std::int64_t nMessageID =
      action.broker->OrderRequests().SendCancel(request.AccDesc.strAccountID, clOrdID, request.strPassword,
                                                request.ostOrderSource, request.strOperatorID, 0, refusal);
  // A message id of -1 means that the cancel did not go out, and the refusal says why.
  if (nMessageID == -1) {
    AppendLogRoteamento("TRoteamentoManager.CancelThenZeroPositionByOrder SendCancel Error Msg={}", refusal);
    // Moved only after the log line has used it. When several cancels are refused, the text of the
    // last one remains.
    action.error = std::move(refusal);
    return false;
  }
  // Added only for a cancel that went out: the zero waits for an answer to each id here, and a
  // refused cancel would never bring one.
  action.position->ZeroRequest().AddToPendingCancelResponse(clOrdID);
  // Only the client order id is passed for a cancel; -1 stands where an order's VelmarID goes when
  // a zero is sent.
  m_Manager.Queries().OrderSentToSender(request.Sender, clOrdID, -1);
  // One cancel sent is enough to set it; it stays set across calls until ZeroPosition next ends.
  m_bHasCanceledOrders = true;
  return true;
}

bool TRoutingPositionActions::ZeroAtOnce(const ZeroOrderRec& request, TRoteamentoOrder*& a_Order) {
  // Set only around the call, since the netting was already tried at the start. Left set, it would
  // keep later plain zeros from being netted.
  m_bFromCancelThen = true;
  TRoteamentoOrder* order = nullptr;
  // The returned bool is not needed: the order tells whether something was sent.
  ZeroPosition(request, order);
  m_bFromCancelThen = false;
  // ZeroPosition has logged its own reason by now; a_Order keeps the null it was given at the
  // start.
  if (!order) return false;
  a_Order = order;
  StopCopyStrategiesAfterZero();
  m_Manager.Queries().OrderSentToSender(request.Sender, order->ClOrdID(), order->VelmarID());
  return true;
}

bool TRoutingPositionActions::ConfirmeCancelThenZero(const ZeroOrderRec& Request, TOrderSide Side, bool bSkipConfirm,
                                                     std::unique_ptr<std::vector<std::string>>& lstClOrdIDs,
                                                     std::unique_ptr<std::vector<TRoteamentoOrder*>>& lstOrders) {
  bool confirmed = true;
  bool swing = false;
  bool auction = false;
  bool wallet = false;
  // Without this flag nothing is checked and the answer is yes, and the lists stay null, so the
  // caller walks through the account's orders itself.
  if (Request.bForceUserConfirm) {
    // True means that the auction does not stand in the way: it is one of the three answers that
    // must all be yes.
    auction = m_Manager.Queries().AuctionWarn(Request.AssetID, true);
    // bSkipConfirm spares only the wallet's confirmation text; the auction and the copy strategies
    // are still asked about.
    wallet = bSkipConfirm || BuildZeroConfirmText(Request);
    const TRoteamentoBasicAsset* position = DescribedPosition(m_Manager, Request.AccDesc, Request.AssetID, 0);
    const TRotConfigManager* settings = m_Manager.Settings();
    // A swing counts only when the results are shown by consolidated position; with another
    // setting, or without settings, it stays false.
    swing = position && settings && settings->Results().PositionType() == TPositionType::ptConsolidated &&
            position->ClosingSwing();
    const bool stop = PrepareCopyStrategiesStop();
    confirmed = auction && wallet && stop;
    if (confirmed) {
      // True when no question would be needed. As there is no form to ask with, a closing swing or
      // the setting that demands a confirmation makes the answer no.
      const bool plain = !swing && !RotSetting(m_Manager.Settings(), &TConfirmSettings::ConfirmCancelThenZero);
      const TAsset* asset = LoadedAsset(m_Manager.DataLoader(), Request.AssetID);
      TCorretora* broker = m_Manager.Brokers().FindBroker(Request.AccDesc.nCorretoraID);
      TRoteamentoAccount* account =
          broker ? broker->Accounts().GetAccountByID(Request.AccDesc.strAccountID, TAccountLookup::alFind, {})
                 : nullptr;
      // The orders that hold the asset's coins are listed ahead, and no form asks about cancelling them here.
      if (asset && asset->IsCriptoSpot() &&
          m_Manager.PositionWalks().HasOrdersCriptoSpot(Request.AssetID, account, lstClOrdIDs, lstOrders,
                                                        Request.AccDesc.strSubAccountID,
                                                        static_cast<std::uint8_t>(Side), Request.bOCOOnly, true)) {
        // Refused when the setting wants to ask about crypto orders and the search has made a list
        // of ids to cancel. With the setting off, or with pending orders only, plain decides
        // alone. The lists stay with the caller in either case.
        confirmed =
            !(RotSetting(m_Manager.Settings(), &TConfirmSettings::ConfirmCancelCriptoOrders) && lstClOrdIDs) && plain;
      } else {
        // For other assets, and for a spot asset without orders, no list came from here and only
        // the general rule counts.
        confirmed = plain;
      }
    }
  }
  // Logged for every outcome; without bForceUserConfirm the three flags read false beside a
  // confirmation of true, as they were never worked out.
  AppendLogRoteamento(
      "TRoteamentoManager.ConfirmeCancelThenZero : Origem={} Janela= ConfirmForm=False Confirmed={} ZeroSwing={} "
      "AuctionConfirm={} ConfirmWallet={}",
      OrderOriginToString(Request.ostOrderSource), BoolToLogText(confirmed), BoolToLogText(swing),
      BoolToLogText(auction), BoolToLogText(wallet));
  return confirmed;
}

// An OCO bracket on an open position.

bool TRoutingPositionActions::AddOCOToPosition(OCOToPositionRec& opOCO, bool) {
  bool result = false;
  std::string error;
  bool bOutOfSession = false;
  const bool bFollower = IsFollowerWalletOrder(m_Manager, opOCO.AccDesc);
  // A definition that the client sent goes before the name of a strategy. The name is looked up
  // only when there is none, and its definition is copied, so the record does not depend on the
  // manager's own.
  std::optional<StrategyDefinitionRec> definition = opOCO.ClientDefinition;
  if (!definition && !opOCO.strEntyExitStrategy.empty() && m_Manager.SpecialOrderManager()) {
    if (const auto* named = m_Manager.SpecialOrderManager()->GetStrategyDefinition(opOCO.strEntyExitStrategy)) {
      definition = *named;
    }
  }
  // Confirmed whatever the caller asks: no bracket needs a confirmation here.
  TCorretora* broker = m_Manager.Brokers().FindBroker(opOCO.AccDesc.nCorretoraID);
  // Null for an unknown broker or account, which leaves the whole sending step out; the text for
  // it is chosen at the end.
  TRoteamentoBasicAccount* account =
      broker ? broker->Accounts().GetBasicAccountByID(opOCO.AccDesc.strAccountID, opOCO.AccDesc.strSubAccountID)
             : nullptr;
  std::uint8_t passwordState = c_nPasswordReady;
  if (account && !bFollower) {
    // The asset that holds a position of any hedge id is the one kept under hedge id 0; the bracket keeps its own.
    TRoteamentoBasicAsset* position = GetBasicAssetByDesc(m_Manager, opOCO.AccDesc, opOCO.AssetID, 0);
    // A bracket closes what is open, so without an open position it is refused before any password
    // is asked for.
    if (!position || !position->HasOpenPosition(TPositionType::ptUndefined)) {
      error = ManagerText("ErrorNoOpenPosition");
    } else if (definition && !AreSendableLegs(*definition)) {
      // The legs are also checked ahead of the password, so nobody is asked for one for a bracket
      // that could not be sent.
      error = InvalidPriceText();
    } else {
      passwordState = m_Manager.RoutingPassword().GetSenhaMD5(opOCO.Sender, opOCO.AccDesc, false, opOCO.strPassword,
                                                              broker->FeedID());
      if (passwordState == c_nPasswordReady && definition) {
        StrategyPositionRec record;
        record.nBrokerID = opOCO.AccDesc.nCorretoraID;
        record.strAccountID = opOCO.AccDesc.strAccountID;
        record.strSubAccountID = opOCO.AccDesc.strSubAccountID;
        record.strOperatorID = opOCO.strOperatorID;
        record.AssetID = opOCO.AssetID;
        record.nMessageID = broker->OrderSupport().GetNewMessageID(opOCO.AccDesc.strAccountID, opOCO.AccDesc.nWalletID);
        record.strPassword = opOCO.strPassword;
        // The record has its own copy of the definition, which the step for international assets
        // below may change without touching the caller's.
        record.Strategy = *definition;
        record.stStrategy = opOCO.stStrategy;
        record.nWalletID = opOCO.AccDesc.nWalletID;
        record.bAdjustAlowed = opOCO.ostOrderSource == c_ostAdjustedOCO;
        record.nHedgeID = opOCO.nHedgeID;
        record.ostOrigin = opOCO.ostOrderSource;
        // The event's id and date are read from one copy of the server's position, so that the two
        // belong to the same event.
        const TAssetServerPosition server = position->ServerPosition();
        record.nEventID = server.GetLastEventID();
        record.dtEventDate = server.GetLastEventDate();
        // The sign holds the side: -300 becomes a quantity of 300 on the sell side, and 200 stays
        // 200 on the buy side.
        const std::int64_t nOpen = position->GetQtdOpenPosition(TPositionType::ptUndefined);
        record.nCurrPos = std::abs(nOpen);
        record.bosCurrPosSide = nOpen < 0 ? TOrderSide::bosSell : TOrderSide::bosBuy;
        if (opOCO.AssetID.IsInternational()) {
          // For international assets each loss rule is sent as a stop limit, whatever type its
          // definition gave; the other rules keep theirs.
          for (StrategyOrderRule& rule : record.Strategy.lstLossRules) rule.OrderType = TOrderType::botStopLimit;
        }
        // The caller gets the id before the session is checked, so an id in opOCO does not show
        // that the bracket was sent; the returned bool does.
        opOCO.nMessageID = record.nMessageID;
        if (TBaseDataLoader* loader = m_Manager.DataLoader()) {
          // For a replay asset the clock is that of the replay. The same instant serves to find
          // the session and to test it, so the two cannot fall on different sides of its end.
          const TDateTime now = m_Manager.Clock().ServerClock(IsReplayAsset(opOCO.AssetID));
          TMarketSession session;
          loader->AfterManager().GetSession(opOCO.AssetID.nBolsa, session, opOCO.AssetID.strTicker, now);
          if (session.IsInSession(now)) {
            std::string brokerText;
            result = broker->OrderRequests().AddOCOToPosition(record, brokerText);
            if (!result) error = "Broker add Oco";
          } else {
            // Only noted here; the text is chosen further down together with those of the other
            // refusals.
            bOutOfSession = true;
          }
        }
      }
      // The password is kept even when the market was closed or the broker refused; only a
      // cancelled request or an empty password leaves the one kept before.
      if (passwordState != c_nPasswordCancelled && !opOCO.strPassword.empty())
        m_Manager.RoutingPassword().SetPassword(opOCO.strPassword);
    }
  }
  // A text that was set where the refusal arose is kept. Otherwise the first rule that holds gives
  // it, beginning with the missing broker or account, without which none of the later states was
  // reached.
  if (!result && error.empty()) {
    if (!broker || !account) {
      error = ManagerText("ErrorAddOCO");
    } else if (passwordState == c_nPasswordMissing) {
      error = ManagerText("PasswordMustNotBeEmpty");
    } else if (bFollower) {
      error = FollowerWalletRefusal(m_Manager, opOCO.AccDesc);
    } else if (bOutOfSession) {
      error = ManagerText("ErrorMarketSession");
    }
  }
  // Written for a success as well, with an empty Error, so each request for a bracket leaves one
  // line.
  AppendLogRoteamento("TRoteamentoManager.AddOCOToPosition: {} Asset={} Source={} Error=\"{}\"",
                      opOCO.AccDesc.ToString(), opOCO.AssetID.ToString(), OrderOriginToString(opOCO.ostOrderSource),
                      error);
  return result;
}

// OCO strategy listeners.

void TRoutingPositionActions::AddOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* a_Notifiable) {
  m_Manager.Subscribers().AddOCOStrategyNotifiable(a_Notifiable);
}

void TRoutingPositionActions::RemoveOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* a_Notifiable) {
  // The removal runs inside the guard, with its own prefix for the log line; the adding above has
  // none.
  GuardedLog("TRoteamentoManager.RemoveOCOStrategyNotifiable Error=",
             [&] { m_Manager.Subscribers().RemoveOCOStrategyNotifiable(a_Notifiable); });
}

// Asset references.

void TRoutingPositionActions::AddAssetReference(const TAssetIdentifier& a_MainAssetID,
                                                const TAssetIdentifier& a_RefAssetID) {
  // An expired reference, or one from an exchange that is not a priority one, is ignored, and
  // whatever the main asset referred to before stays.
  if (!m_Manager.Queries().IsAssetNotExpired(a_RefAssetID) || !IsReferencePriorityExchange(a_RefAssetID.nBolsa)) return;
  // The map is made with the first reference, so it can be null for as long as none was added;
  // RemoveAssetReference tests for that.
  if (!m_dctAssetReference) m_dctAssetReference = std::make_unique<std::unordered_map<std::string, TAssetDate>>();
  auto& references = *m_dctAssetReference;
  const std::string mainKey = a_MainAssetID.ToString();
  const auto found = references.find(mainKey);
  // The same reference given again keeps its first date; only a different one is written with a
  // new date.
  if (found != references.end() && found->second.AssetID == a_RefAssetID) return;
  const TDateTime now = Now();
  references[mainKey] = {a_RefAssetID, now};
  // The reference also points to itself, so either id leads to it: for main A and reference B the
  // map holds A to B and B to B, both with the same date.
  if (!(a_MainAssetID == a_RefAssetID)) references[a_RefAssetID.ToString()] = {a_RefAssetID, now};
}

void TRoutingPositionActions::RemoveAssetReference(const TAssetIdentifier& a_AssetID) {
  // Takes away only the entry under this asset's own key. Others that refer to the asset stay:
  // after removing B, the entry from A to B is still there.
  if (m_dctAssetReference) m_dctAssetReference->erase(a_AssetID.ToString());
}

}  // namespace velmar

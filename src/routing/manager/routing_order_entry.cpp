// The routing manager's entry for new orders, changes and cancels. Each request passes the checks here in a fixed
// order, asks the password state, and goes to its broker; a request that is not sent ends in one rejection text and one
// log line with all its fields. Nothing is raised.
//
// The library shows no confirmation form and keeps no last routing error: a confirmation that would need the user
// leaves the request unconfirmed, and the chosen text reaches the log line.
#include "routing/manager/routing_order_entry.h"

#include <fmt/format.h>

#include "assets/asset_quote.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/safe_post.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/performance_log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/order_validation.h"
#include "routing/brokers/special_order_manager.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/order_asset_validation.h"
#include "routing/manager/request_password.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// A broker's text that means the request was taken elsewhere and needs no text of its own.
constexpr std::string_view c_strIntercepted = "###TESSEN-INTERCEPTED###";
constexpr std::size_t c_nDigestLength = 32;

const std::string& ManagerText(std::string_view key) { return RotText(std::string("RoteamentoManagerU.").append(key)); }

std::string LogPrice(double value) { return FloatToStrF(value, TFloatFormat::ffNumber, 18, 4); }

// Why a follower wallet's order is left to the copy service.
const std::string& FollowerWalletText(TWalletType type) {
  return ManagerText(type == TWalletType::wtFollowerMAM ? "ErrorFollowWalletLink" : "ErrorFollowWallet");
}

// Whether the order, when there is one, belongs to a follower wallet, and of which type.
bool IsFollowerOrder(TRoteamentoManager& Routing, const TRoteamentoOrder* order, TWalletType& type) {
  type = TWalletType::wtUnknown;
  return order && IsFollowerWalletOrder(Routing, order->AccDesc(), type);
}

void SetShowLoginMessage(TRotConfigManager* settings) {
  if (settings) settings->Session().SetShowLoginMessage(true);
}

// The order that a cancel or a change names, if it is known here, and whether it belongs to a follower wallet, which
// only the copy service may touch. Either request asks for the login message again.
struct TNamedOrder {
  const TRoteamentoOrder* order = nullptr;
  TWalletType walletType{};
  bool bFollower = false;
};

TNamedOrder FindNamedOrder(TRoteamentoManager& Routing, const std::string& strClOrdID) {
  TNamedOrder named{.order = Routing.GetOrder(strClOrdID, -1)};
  named.bFollower = IsFollowerOrder(Routing, named.order, named.walletType);
  SetShowLoginMessage(Routing.Settings());
  return named;
}

bool RotSetting(const TRotConfigManager* settings, bool (TConfirmSettings::*getter)() const) {
  return settings && (settings->Confirmations().*getter)();
}

// The market order of a crypto asset is valued at the close, when there is one; an order given by its value then
// becomes the quantity that the best opposite offer gives for it.
bool AcceptsCriptoMarketValue(const TRoteamentoManager& Routing, SendOrderRec& request, std::string& error) {
  if (request.TipoOrdem != TOrderType::botMarket || !request.AssetID.IsCripto()) return true;
  TBaseDataLoader* loader = Routing.DataLoader();
  TAsset* asset = loader ? loader->GetAsset(request.AssetID) : nullptr;
  if (!asset) return true;
  const double close = asset->Quote().GetClose();
  if (close == 0) return true;
  if (!ValidateTotalValueOrder(Routing, error, request.AssetID, -1, close, request.nQtd)) return false;
  if (request.bIsFinancial) request.nQtd = GetMarketOrderQtd(loader, Routing.Settings(), request);
  return true;
}

// A crypto or international asset knows no plain stop: the order and the strategy's loss legs become stop limits.
void AdjustStopOrders(SendOrderRec& request) {
  if (!request.AssetID.IsInternational()) return;
  if (IsOneOf(request.TipoOrdem, TOrderType::botStop, TOrderType::botStopLimit)) {
    request.TipoOrdem = TOrderType::botStopLimit;
  }
  if (request.ClientDefinition) {
    for (StrategyOrderRule& rule : request.ClientDefinition->lstLossRules) rule.OrderType = TOrderType::botStopLimit;
  }
}

}  // namespace

// A new order.

TRoteamentoOrder* TRoutingOrderEntry::SendOrder(SendOrderRec OrderRec, const TSendOrderOptions& Options) {
  return SendOwnedOrder(OrderRec, Options);
}

TRoteamentoOrder* TRoutingOrderEntry::SendOwnedOrder(SendOrderRec& request, const TSendOrderOptions& Options) {
  const bool bSkipConfirm = Options.bSkipConfirm;
  TRoteamentoOrder* order = nullptr;
  std::uint8_t passwordState = c_nPasswordReady;
  std::string error;
  if (!request.strPassword.empty() && request.strPassword.size() != c_nDigestLength) {
    TExceptionObject::SilentException(
        this, fmt::format("TRoteamentoManager.SendOrder : Password not in MD5: {}", request.strPassword.size()));
  }
  AdjustStopOrders(request);
  const bool confirmed =
      Options.bForceShowConfirm ? ConfirmSendOrder(request, true) : bSkipConfirm || ConfirmSendOrder(request, false);
  const bool bPassForm = request.strPassword.empty();
  std::int64_t mark = GetNanoTickCount();

  TCorretora* broker = m_Manager.Brokers().FindBroker(request.AccDesc.nCorretoraID);
  // Only the copy service sends for a follower wallet, and a wallet may restrict what it trades.
  TWalletType walletType{};
  const bool bFollower = IsFollowerWalletOrder(m_Manager, request.AccDesc, walletType);
  std::string walletRefusal;
  const bool bWalletAccepts = ValidateWalletAsset(m_Manager, request.AccDesc, request.AssetID, walletRefusal);
  // A price or a quantity that cannot be carried is refused here, before anything rounds it or values the order by it.
  const bool bPricesSendable = AreSendablePrices({request.dPrice, request.dStopPrice});
  const bool bQtdSendable = IsSendableQtd(request.nQtd);
  if (broker && confirmed && request.nQtd > 0 && bQtdSendable && !bFollower && bWalletAccepts && bPricesSendable) {
    passwordState = m_Manager.RoutingPassword().GetSenhaMD5(request.Sender, request.AccDesc, bSkipConfirm,
                                                            request.strPassword, broker->FeedID());
    mark = GetNanoTickCount();
    const bool totalAccepted = AcceptsCriptoMarketValue(m_Manager, request, error);
    if (passwordState == c_nPasswordReady && totalAccepted) {
      order = broker->OrderRequests().SendOrder(request, error, Options.pPriceInfo);
      if (order) SetShowLoginMessage(m_Manager.Settings());
    }
    if (passwordState != c_nPasswordCancelled && !request.strPassword.empty())
      m_Manager.RoutingPassword().SetPassword(request.strPassword);
    if (TRotConfigManager* settings = m_Manager.Settings()) {
      settings->UpdateOperationSummary(request.AssetID, request.bifValidade, request.AccDesc, request.nQtd);
    }
  }

  if (!order) {
    if (!broker) {
      error = ManagerText("ErrorCantComplete");
    } else if (request.nQtd <= 0) {
      error = ManagerText("QtdInvalid");
    } else if (!bQtdSendable) {
      error = UnsendableQtdText();
    } else if (request.nMaxFloor < 0) {
      error = ManagerText("MaxFloorInvalid");
    } else if (passwordState == c_nPasswordMissing) {
      error = ManagerText("PasswordMustNotBeEmpty");
    } else if (!confirmed) {
      error = ManagerText("ErrorUserAbort");
    } else if (bFollower) {
      error = FollowerWalletText(walletType);
    } else if (!bWalletAccepts) {
      error = walletRefusal;
    } else if (!bPricesSendable) {
      error = InvalidPriceText();
    } else if (error == c_strIntercepted) {
      error.clear();
    }
    AppendLogRoteamento(
        "TRoteamentoManager.SendOrder : Corretora={} BrokerID={} Conta={} ClOrdID= Origem={} Ticker={} HedgeID={} "
        "Preco={} Qtd={} MaxFloor={} Validade={} DataValidade={} Tipo={} Lado={} StopPrice={} Estrategia={} Janela= "
        "CallID={} QuoteID={} OperatorID={} DeskID={} MEMO={} Route={} ERROR={}",
        broker ? broker->GetNome() : std::string(), request.AccDesc.nCorretoraID, request.AccDesc.strAccountID,
        OrderOriginToString(request.ostOrderSource), request.AssetID.ToString(), request.nHedgeID,
        LogPrice(request.dPrice), request.nQtd, request.nMaxFloor, ValidityToString(request.bifValidade),
        DateToStr(request.dtValidityDate), ToString(request.TipoOrdem), ToString(request.Side),
        LogPrice(request.dStopPrice), OperationTypeToString(Ord(request.Strategy)), request.nCallID, request.strQuoteID,
        request.strOperatorID, request.strDeskID, request.strMEMO, request.strRoute, error);
  }
  m_dtLastSendUtc = NowUtc();
  AppendLogPerformance({PerformanceLogType::pltRoteamento, GetNanoTickCount() - mark},
                       "TRoteamentoManager.SendOrder : PassForm={}", BoolToLogText(bPassForm));
  return order;
}

TDateTime TRoutingOrderEntry::LastSend() const { return m_dtLastSendUtc == 0 ? 0 : UtcToLocal(m_dtLastSendUtc); }

// A definition that the request carries goes as it is; a named one is the special-order manager's, with its stop rules
// filled in. The names of missing stop templates would become the library's last routing error, which it does not
// keep: the order goes all the same.
TRoteamentoOrder* TRoutingOrderEntry::SendOrder(SendOrderRec OrderRec, const std::string& strStrategy) {
  TSpecialOrderManager* special = m_Manager.SpecialOrderManager();
  if (!OrderRec.ClientDefinition && !strStrategy.empty() && special) {
    if (const StrategyDefinitionRec* named = special->GetStrategyDefinition(strStrategy)) {
      StrategyDefinitionRec definition = *named;
      std::string missingStops;
      special->PopulateStopRules(definition, missingStops);
      OrderRec.ClientDefinition = std::move(definition);
    }
  }
  return SendOwnedOrder(OrderRec, {});
}

// Nothing here asks the user. Only a forced confirmation looks at the wallet warning: without one to give, an order of
// an account that is not a follower wallet is refused.
bool TRoutingOrderEntry::ConfirmSendOrder(SendOrderRec& soOrderRec, bool bForceShow) {
  bool confirmed = true;
  // Only a forced confirmation takes time to count among the confirmations'; without one, nothing is looked at.
  if (bForceShow) {
    const std::int64_t start = GetNanoTickCount();
    const TAccountDescription& AccDesc = soOrderRec.AccDesc;
    TWalletManager* wallets = m_Manager.FindWalletManager();
    const bool bWalletWarning =
        AccDesc.nWalletID != 0 || !wallets || wallets->Orders().ShowWarningWallet(AccDesc, soOrderRec.AssetID);
    confirmed = bWalletWarning || IsFollowerWalletOrder(m_Manager, AccDesc);
    m_nTimeInConfirmOrder += GetNanoTickCount() - start;
  }
  if (AppendLogRoteamento.Enabled()) {
    const TRotConfigManager* settings = m_Manager.Settings();
    AppendLogRoteamento(
        "TRoteamentoManager.ConfirmSendOrderWitParam : Origem={} Janela= ConfirmForm=False Confirmed={} "
        "UseGraphicAutoStop={} GraphicAutoStopByBook={} GraphicAutoStopLevels={}",
        OrderOriginLogName(soOrderRec.ostOrderSource), BoolToLogText(confirmed),
        BoolToLogText(settings && settings->ChartOrders().UseGraphicAutoStop()),
        BoolToLogText(settings && settings->ChartOrders().GraphicAutoStopByBook()),
        settings ? settings->ChartOrders().GraphicAutoStopLevels() : 0);
  }
  return confirmed;
}

// A cancel.

std::int64_t TRoutingOrderEntry::SendCancel(const CancelOrderRec& coOrderRec, const TConfirmOptions& Options) {
  std::int64_t result = -1;
  std::uint8_t passwordState = c_nPasswordReady;
  std::string error;
  // Only the copy service cancels a follower wallet's order: it counts as confirmed and never reaches the broker.
  const auto [order, walletType, bFollower] = FindNamedOrder(m_Manager, coOrderRec.strClOrdID);

  // An order that is not known here goes to the broker as it is: only the server can refuse it.
  const std::int64_t start = GetNanoTickCount();
  const bool needed =
      !Options.bIgnoreConfirmation && RotSetting(m_Manager.Settings(), &TConfirmSettings::ConfirmCancel);
  const bool confirmed = !needed || !order || bFollower;
  m_nTimeInConfirmOrder += GetNanoTickCount() - start;
  AppendLogRoteamento("TRoteamentoManager.SendCancel : Origem={} Janela= ConfirmForm=False Confirmed={}",
                      OrderOriginToString(coOrderRec.ostOrderSource), BoolToLogText(confirmed));

  TCorretora* broker = m_Manager.Brokers().FindBroker(coOrderRec.AccDesc.nCorretoraID);
  if (broker && confirmed && !bFollower) {
    const TAccountDescription accDesc =
        order ? order->AccDesc() : broker->Accounts().GetAccDescByID(coOrderRec.AccDesc.strAccountID, {});
    passwordState = SendWithPassword(m_Manager, *broker, coOrderRec.Sender, accDesc, coOrderRec.strPassword,
                                     [&] { result = broker->OrderRequests().SendCancel(coOrderRec, error); });
  }
  if (result == -1) {
    if (!broker) {
      error = ManagerText("ErrorSendCancel");
    } else if (passwordState == c_nPasswordMissing) {
      error = ManagerText("PasswordMustNotBeEmpty");
    } else if (!confirmed) {
      error = ManagerText("ErrorUserAbort");
    } else if (bFollower) {
      error = FollowerWalletText(walletType);
    }
    AppendLogRoteamento(
        "TRoteamentoManager.SendCancel : Corretora={} BrokerID={} Conta={} ClOrdID={} TaskID=-1 Origem={} ERROR={}",
        broker ? broker->GetNome() : std::string(), coOrderRec.AccDesc.nCorretoraID, coOrderRec.AccDesc.strAccountID,
        coOrderRec.strClOrdID, OrderOriginToString(coOrderRec.ostOrderSource), error);
  }
  return result;
}

// A change.

std::int64_t TRoutingOrderEntry::SendOrderChange(const ChangeOrderRec& coOrderRec, const TConfirmOptions& Options) {
  std::int64_t result = -1;
  std::uint8_t passwordState = c_nPasswordReady;
  std::string error;
  auto [order, walletType, bFollower] = FindNamedOrder(m_Manager, coOrderRec.strClOrdID);

  // A stop whose price the broker cannot edit, and a follower wallet's order, which only the copy service changes,
  // are refused here: the order counts as missing from now on.
  const bool bStopOrder = order && IsOneOf(order->m_Entry.m_TipoOrdem, TOrderType::botStop, TOrderType::botStopLimit);
  const bool refused = order && (bFollower || (bStopOrder && !order->CanEditStopPrice()));
  if (refused) order = nullptr;
  bool confirmed = false;
  if (order) {
    const std::int64_t start = GetNanoTickCount();
    confirmed = Options.bIgnoreConfirmation || !RotSetting(m_Manager.Settings(), &TConfirmSettings::ConfirmChange);
    m_nTimeInConfirmOrder += GetNanoTickCount() - start;
    AppendLogRoteamento("TRoteamentoManager.SendOrderChange : Origem={} Janela= ConfirmForm=False Confirmed={}",
                        OrderOriginToString(coOrderRec.ostOrderSource), BoolToLogText(confirmed));
  }
  const std::int64_t nTaskID = order ? order->TaskID() : -1;

  TCorretora* broker = m_Manager.Brokers().FindBroker(coOrderRec.AccDesc.nCorretoraID);
  if (broker && order && !AreSendablePrices({coOrderRec.dNewPrice, coOrderRec.dNewStopPrice})) {
    // The markers that keep the order's price and stop are numbers; what cannot be carried is no price at all.
    error = InvalidPriceText();
  } else if (broker && order && !IsSendableQtd(coOrderRec.nNewQtd)) {
    // Whatever the price, as a new order's quantity is.
    error = UnsendableQtdText();
  } else if (broker && order) {
    const std::int64_t nQtd = coOrderRec.nNewQtd == -1 ? order->Qtd() : coOrderRec.nNewQtd;
    const double dPrice = coOrderRec.dNewPrice == GetNoPriceValue(m_Manager.DataLoader(), order->AssetID())
                              ? order->Price()
                              : coOrderRec.dNewPrice;
    const bool totalAccepted =
        ValidateTotalValueOrder(m_Manager, error, order->AssetID(), coOrderRec.AccDesc.nCorretoraID, dPrice, nQtd);
    if (totalAccepted && confirmed) {
      passwordState = SendWithPassword(m_Manager, *broker, coOrderRec.Sender, order->AccDesc(), coOrderRec.strPassword,
                                       [&] { result = broker->OrderRequests().SendOrderChange(coOrderRec, error); });
    }
  }
  if (result == -1) {
    if (bFollower) {
      error = FollowerWalletText(walletType);
    } else if (refused) {
      error = ManagerText("CannotChangeStop");
    } else if (!broker || !order) {
      error = ManagerText("ErrorSendModify");
    } else if (passwordState == c_nPasswordMissing) {
      error = ManagerText("PasswordMustNotBeEmpty");
    } else if (!confirmed) {
      error = ManagerText("ErrorUserAbort");
    }
    AppendLogRoteamento(
        "TRoteamentoManager.SendOrderChange : Corretora={} BrokerID={} Conta={} ClOrdID={} TaskID={} Origem={} "
        "ERROR={} Order nil={}",
        broker ? broker->GetNome() : std::string(), coOrderRec.AccDesc.nCorretoraID, coOrderRec.AccDesc.strAccountID,
        coOrderRec.strClOrdID, nTaskID, OrderOriginToString(coOrderRec.ostOrderSource), error, BoolToLogText(!order));
  }
  return result;
}

}  // namespace velmar

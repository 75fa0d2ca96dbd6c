#include "indicators/framework/language_roteamento_data_types.h"

#include "core/translator.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/strategy_definition.h"

namespace velmar {

TLanguageActionRequest::TLanguageActionRequest(std::int32_t a_nRobotID, std::int64_t a_nWalletID,
                                               TOrderOrigin a_ostOrigin, TActionRequestType a_artActionType,
                                               TOrderSide a_bosOriginalSide)
    : m_nRobotID(a_nRobotID),
      m_nWalletID(a_nWalletID),
      m_ostOrigin(a_ostOrigin),
      m_artActionType(a_artActionType),
      m_bosOriginalSide(a_bosOriginalSide) {}

TLanguageActionRequest::~TLanguageActionRequest() = default;

TLanguageCancelZeroRequest::TLanguageCancelZeroRequest(std::int32_t a_nRobotID, std::int64_t a_nWalletID,
                                                       TOrderOrigin a_ostOrigin, TOrderSide a_bosOriginalSide,
                                                       std::unique_ptr<StrategyDefinitionRec> a_osOCOStrategy)
    : TLanguageActionRequest(a_nRobotID, a_nWalletID, a_ostOrigin, TActionRequestType::artCancelThenZero,
                             a_bosOriginalSide),
      m_osOCOStrategy(std::move(a_osOCOStrategy)) {}

TLanguageCancelZeroRequest::~TLanguageCancelZeroRequest() = default;

const TLanguageRoteamentoTexts& LanguageRoteamentoTexts() {
  static const TLanguageRoteamentoTexts texts = [] {
    constexpr std::string_view c_strUnit = "LanguageRoteamentoDataTypesU";
    TLanguageRoteamentoTexts texts;
    texts.LotBuySell = Translate(c_strUnit, "LotBuySell");
    texts.LotBuyOnly = Translate(c_strUnit, "LotBuyOnly");
    texts.LotSellOnly = Translate(c_strUnit, "LotSellOnly");
    texts.LotBuySell2 = Translate(c_strUnit, "LotBuySell2");
    texts.LotBuyOnly2 = Translate(c_strUnit, "LotBuyOnly2");
    texts.LotSellOnly2 = Translate(c_strUnit, "LotSellOnly2");
    texts.EventStrategy = Translate(c_strUnit, "EventStrategy");
    texts.EventRobotCreated = Translate(c_strUnit, "EventRobotCreated");
    texts.EventRobotConfigured = Translate(c_strUnit, "EventRobotConfigured");
    texts.EventRobotRemoved = Translate(c_strUnit, "EventRobotRemoved");
    texts.EventRobotChanged = Translate(c_strUnit, "EventRobotChanged");
    texts.EventRobotEnabled = Translate(c_strUnit, "EventRobotEnabled");
    texts.EventRobotInvalid = Translate(c_strUnit, "EventRobotInvalid");
    texts.EventRobotDisabled = Translate(c_strUnit, "EventRobotDisabled");
    texts.EventRobotCreating = Translate(c_strUnit, "EventRobotCreating");
    texts.EventRobotEnabling = Translate(c_strUnit, "EventRobotEnabling");
    texts.EventRobotConfiguring = Translate(c_strUnit, "EventRobotConfiguring");
    texts.EventRobotDisabling = Translate(c_strUnit, "EventRobotDisabling");
    texts.EventRobotFunctionChanged = Translate(c_strUnit, "EventRobotFunctionChanged");
    texts.EventRobotFunctionDeleted = Translate(c_strUnit, "EventRobotFunctionDeleted");
    texts.EventRobotFunctionRenamed = Translate(c_strUnit, "EventRobotFunctionRenamed");
    texts.EventRobotConfigChanged = Translate(c_strUnit, "EventRobotConfigChanged");
    texts.EventBuy = Translate(c_strUnit, "EventBuy");
    texts.EventSell = Translate(c_strUnit, "EventSell");
    texts.EventBoth = Translate(c_strUnit, "EventBoth");
    texts.EventZero = Translate(c_strUnit, "EventZero");
    texts.EventReverse = Translate(c_strUnit, "EventReverse");
    texts.EventStop = Translate(c_strUnit, "EventStop");
    texts.EventOrderCreated = Translate(c_strUnit, "EventOrderCreated");
    texts.EventOrderFilled = Translate(c_strUnit, "EventOrderFilled");
    texts.EventOrderPartial = Translate(c_strUnit, "EventOrderPartial");
    texts.EventOrderCanceled = Translate(c_strUnit, "EventOrderCanceled");
    texts.EventConfirmRequest = Translate(c_strUnit, "EventConfirmRequest");
    texts.EventConfirmAccepted = Translate(c_strUnit, "EventConfirmAccepted");
    texts.EventConfirmNegated = Translate(c_strUnit, "EventConfirmNegated");
    texts.EventConfirmExpired = Translate(c_strUnit, "EventConfirmExpired");
    texts.EventConfirmNegateAndStop = Translate(c_strUnit, "EventConfirmNegateAndStop");
    texts.EventConfirmTryAgain = Translate(c_strUnit, "EventConfirmTryAgain");
    texts.EventMessageMedium = Translate(c_strUnit, "EventMessageMedium");
    texts.EventMessageLong = Translate(c_strUnit, "EventMessageLong");
    texts.EventMessageLongStop = Translate(c_strUnit, "EventMessageLongStop");
    texts.Disabled = Translate(c_strUnit, "Disabled");
    texts.Disabling = Translate(c_strUnit, "Disabling");
    texts.Loading = Translate(c_strUnit, "Loading");
    texts.Configuring = Translate(c_strUnit, "Configuring");
    texts.Enabling = Translate(c_strUnit, "Enabling");
    texts.Running = Translate(c_strUnit, "Running");
    texts.InternalRejection = Translate(c_strUnit, "InternalRejection");
    texts.RejectDisorderedExecution = Translate(c_strUnit, "RejectDisorderedExecution");
    texts.RejectOrderWhilePending = Translate(c_strUnit, "RejectOrderWhilePending");
    texts.RejectExceededLimit = Translate(c_strUnit, "RejectExceededLimit");
    texts.RejectGhostCandle = Translate(c_strUnit, "RejectGhostCandle");
    texts.CancelZeroAll = Translate(c_strUnit, "CancelZeroAll");
    texts.AssetRemoved = Translate(c_strUnit, "AssetRemoved");
    texts.UserZero = Translate(c_strUnit, "UserZero");
    texts.AuthenticationFailed = Translate(c_strUnit, "AuthenticationFailed");
    texts.ToolbarDisabled = Translate(c_strUnit, "ToolbarDisabled");
    texts.AutomatedChanged = Translate(c_strUnit, "AutomatedChanged");
    texts.LocalRefenceUpdated = Translate(c_strUnit, "LocalRefenceUpdated");
    texts.ClosedCandle = Translate(c_strUnit, "ClosedCandle");
    texts.OpenCandle = Translate(c_strUnit, "OpenCandle");
    texts.EventOrderRejected = Translate(c_strUnit, "EventOrderRejected");
    texts.EventOrderSuspended = Translate(c_strUnit, "EventOrderSuspended");
    texts.EventOrderExpired = Translate(c_strUnit, "EventOrderExpired");
    texts.Invalid = Translate(c_strUnit, "Invalid");
    texts.RunningCopilot = Translate(c_strUnit, "RunningCopilot");
    texts.CopilotEnabled = Translate(c_strUnit, "CopilotEnabled");
    texts.CopilotDisabled = Translate(c_strUnit, "CopilotDisabled");
    texts.CopilotEnabling = Translate(c_strUnit, "CopilotEnabling");
    texts.ConnectionWarning = Translate(c_strUnit, "ConnectionWarning");
    texts.Market = Translate(c_strUnit, "Market");
    texts.Limit = Translate(c_strUnit, "Limit");
    texts.PausedRisk = Translate(c_strUnit, "PausedRisk");
    return texts;
  }();
  return texts;
}

}  // namespace velmar

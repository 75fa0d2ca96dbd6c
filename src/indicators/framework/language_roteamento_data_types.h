// The requests through which a strategy robot asks for order actions, the totals of its closed trades, and the
// translated texts of its events and states. The main-side hub keeps pending requests; nothing here is shared
// between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/routing/order_enums.h"

namespace velmar {

struct KrovanNewOrderRec;
struct StrategyDefinitionRec;

// One order action that a strategy robot asks for.
class TLanguageActionRequest {
 public:
  TLanguageActionRequest(std::int32_t a_nRobotID, std::int64_t a_nWalletID, TOrderOrigin a_ostOrigin,
                         TActionRequestType a_artActionType, TOrderSide a_bosOriginalSide);
  virtual ~TLanguageActionRequest();
  TLanguageActionRequest(const TLanguageActionRequest&) = delete;
  TLanguageActionRequest& operator=(const TLanguageActionRequest&) = delete;

  std::int32_t RobotID() const { return m_nRobotID; }
  std::int64_t WalletID() const { return m_nWalletID; }
  TOrderOrigin Origin() const { return m_ostOrigin; }
  bool WasSent() const { return m_bWasSent; }
  void SetWasSent(bool Value) { m_bWasSent = Value; }
  TActionRequestType ActionType() const { return m_artActionType; }
  // The routing message that carried the request; 0 until it is sent.
  std::int64_t MessageID() const { return m_nMessageID; }
  void SetMessageID(std::int64_t Value) { m_nMessageID = Value; }
  TOrderSide OriginalSide() const { return m_bosOriginalSide; }

 private:
  std::int32_t m_nRobotID;
  std::int64_t m_nWalletID;
  TOrderOrigin m_ostOrigin;
  bool m_bWasSent = false;
  TActionRequestType m_artActionType;
  std::int64_t m_nMessageID = 0;
  TOrderSide m_bosOriginalSide;
};

// Cancel the orders and zero the position, then apply an OCO strategy to the zeroing order.
class TLanguageCancelZeroRequest final : public TLanguageActionRequest {
 public:
  // The strategy, when given, is the request's.
  TLanguageCancelZeroRequest(std::int32_t a_nRobotID, std::int64_t a_nWalletID, TOrderOrigin a_ostOrigin,
                             TOrderSide a_bosOriginalSide, std::unique_ptr<StrategyDefinitionRec> a_osOCOStrategy);
  ~TLanguageCancelZeroRequest() override;

  // The zeroing order's record; its owner keeps it, and clears this before it frees it.
  KrovanNewOrderRec* KrovanOrder() const { return m_hoKrovanOrder; }
  void SetKrovanOrder(KrovanNewOrderRec* Value) { m_hoKrovanOrder = Value; }
  // Null without a strategy.
  const StrategyDefinitionRec* OCOStrategy() const { return m_osOCOStrategy.get(); }

 private:
  KrovanNewOrderRec* m_hoKrovanOrder = nullptr;
  std::unique_ptr<StrategyDefinitionRec> m_osOCOStrategy;
};

// The totals of the closed trades of one execution of a strategy.
struct TInfoClosedTradesToExecution {
  double dHistoryClosedTradesResult = 0;
  std::int32_t nCountHistoryClosedTrades = 0;
  double dDailyClosedTradesResult = 0;
  std::int32_t nCountDailyClosedTrades = 0;
  double dReplayClosedTradesResult = 0;
  std::int32_t nCountReplayClosedTrades = 0;
};

// The texts of the strategy runtime's events and states, each under its translation key.
struct TLanguageRoteamentoTexts {
  std::string LotBuySell;
  std::string LotBuyOnly;
  std::string LotSellOnly;
  std::string LotBuySell2;
  std::string LotBuyOnly2;
  std::string LotSellOnly2;
  std::string EventStrategy;
  std::string EventRobotCreated;
  std::string EventRobotConfigured;
  std::string EventRobotRemoved;
  std::string EventRobotChanged;
  std::string EventRobotEnabled;
  std::string EventRobotInvalid;
  std::string EventRobotDisabled;
  std::string EventRobotCreating;
  std::string EventRobotEnabling;
  std::string EventRobotConfiguring;
  std::string EventRobotDisabling;
  std::string EventRobotFunctionChanged;
  std::string EventRobotFunctionDeleted;
  std::string EventRobotFunctionRenamed;
  std::string EventRobotConfigChanged;
  std::string EventBuy;
  std::string EventSell;
  std::string EventBoth;
  std::string EventZero;
  std::string EventReverse;
  std::string EventStop;
  std::string EventOrderCreated;
  std::string EventOrderFilled;
  std::string EventOrderPartial;
  std::string EventOrderCanceled;
  std::string EventConfirmRequest;
  std::string EventConfirmAccepted;
  std::string EventConfirmNegated;
  std::string EventConfirmExpired;
  std::string EventConfirmNegateAndStop;
  std::string EventConfirmTryAgain;
  std::string EventMessageMedium;
  std::string EventMessageLong;
  std::string EventMessageLongStop;
  std::string Disabled;
  std::string Disabling;
  std::string Loading;
  std::string Configuring;
  std::string Enabling;
  std::string Running;
  std::string InternalRejection;
  std::string RejectDisorderedExecution;
  std::string RejectOrderWhilePending;
  std::string RejectExceededLimit;
  std::string RejectGhostCandle;
  std::string CancelZeroAll;
  std::string AssetRemoved;
  std::string UserZero;
  std::string AuthenticationFailed;
  std::string ToolbarDisabled;
  std::string AutomatedChanged;
  std::string LocalRefenceUpdated;
  std::string ClosedCandle;
  std::string OpenCandle;
  std::string EventOrderRejected;
  std::string EventOrderSuspended;
  std::string EventOrderExpired;
  std::string Invalid;
  std::string RunningCopilot;
  std::string CopilotEnabled;
  std::string CopilotDisabled;
  std::string CopilotEnabling;
  std::string ConnectionWarning;
  std::string Market;
  std::string Limit;
  std::string PausedRisk;
};

// Fetched from the translator on first use, in the order of the keys; any thread may read them afterwards.
const TLanguageRoteamentoTexts& LanguageRoteamentoTexts();

}  // namespace velmar

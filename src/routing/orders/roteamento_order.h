// One order of one broker account: the request the user sent and all that the routing server has reported about it
// since, with its status machine, its executions, the copy kept to undo a change or cancel, and its checksum. Lives on
// the connector thread; its account creates, owns and frees it. The host's threads read its texts only under
// `LockData`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/list_map.h"
#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/broker_records.h"
#include "model/routing/order_enums.h"
#include "model/routing/order_records.h"
#include "model/routing/position_records.h"
#include "platform/date_time.h"
#include "platform/numbers.h"
#include "routing/orders/order_asset_values.h"
#include "routing/orders/order_checksum.h"
#include "routing/orders/order_events.h"
#include "routing/orders/order_executions.h"
#include "routing/orders/order_fields.h"
#include "routing/orders/order_list_place.h"
#include "routing/orders/order_oco.h"
#include "routing/orders/order_services.h"

namespace velmar {

class TAsset;
class TBaseDataLoader;
class TOrderList;
struct SendOrderRec;

// The identifiers that a broker draws for a new request before its account records it.
struct TNewOrderIDs {
  std::int64_t nMessageID = 0;
  std::int64_t nVelmarID = 0;
};

// The terms of an order that the account records for a request of its own, before the server has seen it.
struct TNewOrderTerms {
  TNewOrderIDs IDs;
  std::string strSubAccountID;
  TAssetIdentifier AssetID;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::int64_t nMaxFloor = 0;
  TOrderType TipoOrdem{};
  TOrderSide Side{};
  TOrderValidity Validade{};
  TDateTime dtValidityDate = 0;
  TStopType TipoStop = TStopType::sttUnknown;
  double dStopPrice = 0;  // the trigger, and the stop-loss price too
  double dLossPrice = 0;
  double dStopGainPrice = 0;
  double dGainPrice = 0;
  TBrokerStrategyType TradeStrategy{};
  TOCOType OCOType = TOCOType::ocoNone;
  std::int64_t nWalletID = 0;
  std::int32_t nHedgeID = 0;
  // Whether the asset's prices may be negative, when whoever set the terms has asked already; the order asks it
  // otherwise.
  std::optional<bool> bAllowsNegativePrice;
  // The asset of AssetID, when whoever set the terms has found it since the last change to the assets; the order
  // looks for it otherwise.
  TAsset* pAsset = nullptr;
};

// What a quantity at a price of the asset `AssetID` is worth: by the asset's contract when the asset is known, else by
// the exchange's defaults.
double OrderValue(const TAsset* asset, const TAssetIdentifier& AssetID, double Price, std::int64_t Qtd);

// Where an order's memory comes from: a pool of orders, cut from blocks. The host thread makes new orders and hardly
// frees anything, so each took the allocator's slow path. When an order is made and ends is as with the heap. Only
// `TRoteamentoOrder` derives from it.
class TOrderMemory {
 public:
  static void* operator new(std::size_t nSize);
  static void operator delete(void* Order) noexcept;

 protected:
  TOrderMemory() = default;
};

class TRoteamentoOrder final : public TOrderMemory {
 public:
  // Hedge ids outside this range, and brokerages beyond this many currency units, are garbage from a misread frame.
  static constexpr std::int32_t c_nMinHedgeID = -1;
  static constexpr std::int32_t c_nMaxHedgeID = 5;
  static constexpr std::int64_t c_nMaxBrokerageUnits = 10'000 * Currency::c_Scale;

  // Lifetime: from a report of the server, or empty (null report) for `FromStream` to fill. The account that makes the
  // order owns it and outlives it.
  TRoteamentoOrder(const IOrderServices& Services, KrovanOrderRec* KrovanOrder);
  // Lifetime: for a new request of the account; the order waits for the server's first report.
  TRoteamentoOrder(const IOrderServices& Services, const TNewOrderTerms& Terms);
  // The same for a new order of the host or a service, with the terms that its request gives. bAllowsNegativePrice is
  // the asset's answer to AllowsNegativePrice when the request's checks have asked it already, and pAsset the
  // request's asset when they have found it.
  TRoteamentoOrder(const IOrderServices& Services, const SendOrderRec& Request, const TNewOrderIDs& IDs,
                   std::optional<bool> bAllowsNegativePrice = std::nullopt, TAsset* pAsset = nullptr);
  ~TRoteamentoOrder();

  // Process-wide: orders alive now.
  static std::int64_t LiveCount();
  // Process-wide: the one lock under which the order texts are written and the host's threads copy them. Held for
  // assignments and copies only, never across a call to another object.
  static void LockData();
  static void UnlockData();
  class TDataLock {
   public:
    TDataLock() { LockData(); }
    ~TDataLock() { UnlockData(); }
    TDataLock(const TDataLock&) = delete;
    TDataLock& operator=(const TDataLock&) = delete;
  };

  // Status.
  TOrderStatus Status() const { return m_Events.Status(); }
  bool IsOrderActive() const;

  // Values.
  double CalcOrderValue(double Price, std::int64_t Qtd) const;
  std::int64_t GetLastMessageID() const { return m_Identity.m_nMessageID; }
  // A new report built from the order; the caller owns it.
  std::unique_ptr<KrovanOrderRec> GetKrovanOrderRec() const;
  void SetStrategyID(std::int64_t StrategyID) { m_Details.m_nStrategyID = StrategyID; }
  std::string ToString() const;
  std::string ToStringShort() const;

  // Questions that consult the account.
  std::int32_t Corretora() const;
  std::int32_t Agent() const;
  const std::string& Conta() const;
  std::string Titular() const;
  std::string SubTitular() const;
  TUserType UserType() const;
  TAccountDescription AccDesc() const;
  bool CanEditStopPrice() const;
  bool BrokerIsTest() const;
  bool IsFinancial() const;
  bool IsEncilhado() const;
  // The library's own text when it has one, else the server's.
  std::string TextMessage() const;
  void SetCustomTextMessage(const std::string& Value);
  const std::string& CustomTextMessage() const { return m_strCustomMessage; }

  // Read-only views of the fields.
  // What the order asks of its account.
  const IOrderServices& Services() const { return m_Services; }
  // The data loader of the manager that owns the order's account; null while the manager has none.
  TBaseDataLoader* DataLoader() const;
  const std::string& SubConta() const { return m_Identity.m_strSubAccountID; }
  const TAssetIdentifier& AssetID() const { return m_Identity.m_AssetID; }
  std::int32_t HedgeID() const { return m_Identity.m_nHedgeID; }
  const std::string& ClOrdID() const { return m_Identity.m_strClOrdID; }
  const std::string& OrderID() const { return m_Identity.m_strOrderID; }
  const std::string& SecondaryOrderID() const { return m_Identity.m_strSecondaryOrderID; }
  std::int64_t MessageID() const { return m_Identity.m_nMessageID; }
  std::int64_t VelmarID() const { return m_Identity.m_nVelmarID; }
  std::int64_t TaskID() const { return m_Identity.m_nTaskID; }
  std::int64_t StrategyID() const { return m_Details.m_nStrategyID; }
  std::int64_t LastEventID() const { return m_Details.m_nLastEventID; }
  const std::string& OperatorID() const { return m_Details.m_strOperatorID; }
  const std::string& CrossID() const { return m_Details.m_strCrossID; }
  const std::string& SenderName() const { return m_Details.m_strSenderName; }
  const std::string& Memo() const { return m_Details.m_strMemo; }
  TDumbarSourceType DumbarSource() const { return m_Details.m_cstDumbarSource; }
  double Price() const { return m_Entry.m_dPrice; }
  std::int64_t Qtd() const { return m_Entry.m_nQtd; }
  std::int64_t MaxFloor() const { return m_Entry.m_nMaxFloor; }
  TDateTime ValidityDate() const { return m_Entry.m_dtValidityDate; }
  std::int64_t LeavesQtd() const { return m_Fill.m_nLeavesQtd; }
  std::int64_t TradedQtd() const { return m_Fill.m_nTradedQtd; }
  std::int64_t PrevTradedQtd() const { return m_Fill.m_nPrevTradedQtd; }
  double AvgPrice() const { return m_Fill.m_sAvgPrice; }
  double TotalValue() const { return m_Entry.m_dTotalValue; }
  double TotalTradedValue() const { return m_Fill.m_dTotalTradedValue; }
  double TotalLeaveValue() const { return m_Fill.m_dTotalLeaveValue; }
  double StopPrice() const { return m_Entry.m_dStopPrice; }
  double StopLossPrice() const { return m_Entry.m_dStopLossPrice; }
  double LossPrice() const { return m_Entry.m_dLossPrice; }
  double StopGainPrice() const { return m_Entry.m_dStopGainPrice; }
  double GainPrice() const { return m_Entry.m_dGainPrice; }
  double CommissionValue() const { return m_Details.m_dCommissionValue; }
  const std::string& Route() const { return m_Details.m_strRoute; }
  const std::string& TradingSession() const { return m_Details.m_strTradingSession; }
  std::int64_t GroupID() const { return m_Details.m_nGroupID; }
  TDateTime Date() const { return m_Details.m_dtCreationDate; }
  TDateTime LastQueueEvent() const { return m_Details.m_dtLastQueueEvent; }
  bool QueueChanged() const { return m_Details.m_bQueueChanged; }
  TDateTime LastUpdate() const { return m_Details.m_dtLastUpdate; }
  TDateTime CloseDate() const { return m_Details.m_dtCloseDate; }

  // Read and written by the account and the manager.
  const TAssetIdentifier& CancelingAssetID() const { return m_CancelingAssetID; }
  void SetCancelingAssetID(const TAssetIdentifier& Value) { m_CancelingAssetID = Value; }
  const std::string& CustomErrorTitle() const { return m_strCustomErrorTitle; }
  void SetCustomErrorTitle(const std::string& Value) { m_strCustomErrorTitle = Value; }
  bool HasSendStatistic() const { return m_bHasSendStatistic; }
  void SetHasSendStatistic(bool Value) { m_bHasSendStatistic = Value; }
  std::int64_t WalletID() const { return m_Details.m_nWalletID; }
  void SetWalletID(std::int64_t Value) { m_Details.m_nWalletID = Value; }

  // Around a change of the order's ids, last update or close date, the list that holds it is told, so that its index
  // follows; only the outermost of nested changes tells it.
  class TListChange {
   public:
    explicit TListChange(TRoteamentoOrder& Order);
    ~TListChange();
    TListChange(const TListChange&) = delete;
    TListChange& operator=(const TListChange&) = delete;

   private:
    TRoteamentoOrder& m_Order;
    TOrderList* m_pList;
  };

 private:
  // Declared first: the parts below ask it for their asset's data loader until they end.
  const IOrderServices& m_Services;  // given by the account that owns the order

 public:
  // The parts the order owns, reached as members; a const order gives them const. Its stored record
  // (`TOrderRecord`), its brokerage (`TOrderBrokerage`) and its report steps (`TOrderReports`) are views that their
  // callers build on the order.
  // Where the order stands in the list that holds it; the list writes it.
  TOrderListPlace m_ListPlace;
  // The order's fields: who it is, the request, what has been executed, and the rest of what the reports carry. The
  // report steps and the stored record write them, and so do the callers that set one field that no setter names.
  TOrderIdentity m_Identity;
  TOrderEntry m_Entry;
  TOrderFill m_Fill;
  TOrderReportDetails m_Details;
  // The executions and their stored form.
  TOrderExecutions m_Executions{*this};
  // The status and the events that change it.
  TOrderEvents m_Events{*this};
  TOrderChecksum m_Checksum{*this};
  // The OCO role, strategies and legs.
  TOrderOCO m_OCO{*this};
  // The values that the asset's contract prices, and the watch on the asset's information that keeps them; it ends
  // its watch before the parts above go.
  TOrderAssetValues m_AssetValues{*this};

 private:
  std::uint8_t m_pcPriceCurrency = 0;
  TAssetIdentifier m_CancelingAssetID;

  // What the account and the host set.
  bool m_bHasSendStatistic = false;
  std::string m_strCustomErrorTitle;
  std::string m_strCustomMessage;
};

}  // namespace velmar

// Order baskets: named lists of prepared orders that the user keeps between runs, and the file that holds them in
// the user's profile folder. The manager reads the file once when it is made and writes it back when told to.
// One thread uses a manager and its baskets at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/sectioned_binary.h"
#include "model/market/asset_identifier.h"
#include "model/market/asset_listeners.h"
#include "model/routing/account_description.h"
#include "model/routing/strategy_definition.h"
#include "platform/date_time.h"

namespace velmar {

// One prepared order.
struct BasketOrdersRec {
  std::int32_t nItemID = 0;  // place in its basket, renumbered after loading
  std::string strAgent;
  TAssetIdentifier AssetID;
  TAccountDescription AccDesc;
  TAccountDescription AccBuyer;  // of a cross order
  TAccountDescription AccSeller;
  std::int64_t Qtd = 0;
  std::int64_t MaxFloor = 0;  // visible quantity
  double Price = 0;
  std::uint8_t TipoOrdem = 0;  // routing order type: 1 market, 2 limit, 3 stop, 4 stop limit
  std::uint8_t Side = 0;
  std::uint8_t PreviousSide = 0;
  std::uint8_t Validade = 0;  // routing validity: 6 good till date
  TDateTime dtValidityDate = 0;
  double dLossPrice = 0;
  double dStopPrice = 0;
  double dGainPrice = 0;
  double dStopGainPrice = 0;
  std::uint8_t TipoStop = 0;
  double dTotal = 0;
  std::uint16_t Strategy = 0;  // trade strategy: 0 normal, 1002 day trade
  std::uint8_t MessageResult = 0;
  std::uint8_t Status = 0;
  bool bNewOrder = false;
  std::string ClOrdID;
  std::int64_t VelmarID = 0;
  std::int64_t MessageID = 0;
  bool bValidOrder = false;
  bool bSelectedOrder = false;  // chosen for sending
  std::string strValidateMsg;   // empty when valid
  std::int32_t nHedgeID = 0;
  std::string strStrategy;                               // name of the OCO strategy
  std::uint8_t sotBestOffer = 0;                         // 1 and 2 take the price from the book
  std::unique_ptr<StrategyDefinitionRec> OCODefinition;  // the order's own strategy; none after loading
  std::string strOperatorID;
  std::string strDeskID;
  std::string strMemoID;
  std::string strRoute;
};
using PBasketOrdersRec = std::unique_ptr<BasketOrdersRec>;

inline constexpr std::uint16_t c_nBasketDayTradeStrategy = 1002;

class TOrderBasket;

// Told about changes to the orders of a basket.
class IOrderBasketNotifiable {
 public:
  virtual void BasketOrderChange(std::int32_t nItemID, const BasketOrdersRec& order, std::uint8_t kind) = 0;

 protected:
  ~IOrderBasketNotifiable() = default;
};

class IBasketServices;
class TOrderBasketManager;

// Told when the best bid or ask of an asset of the basket moves.
using TOrderBasketTinyChange = std::function<void(TOrderBasket& Basket, TAssetQuote& Sender)>;

// Listens to the quotes of its orders' assets once its owner subscribes it to them.
class TOrderBasket final : public IAssetCotationNotifiable {
 public:
  // The manager is the one whose services the basket's orders are checked against; it outlives the basket.
  explicit TOrderBasket(TOrderBasketManager& pManager, std::string strName = {});
  // Leaves the quotes of its orders' assets.
  ~TOrderBasket();
  TOrderBasket(const TOrderBasket&) = delete;
  TOrderBasket& operator=(const TOrderBasket&) = delete;

  const TOrderBasketTinyChange& TinyChange() const { return m_Notifiable; }
  void SetTinyChange(TOrderBasketTinyChange notifiable) { m_Notifiable = std::move(notifiable); }
  bool SkipReloadTimer() const { return m_bSkipReloadTimer; }
  void SetSkipReloadTimer(bool skip) { m_bSkipReloadTimer = skip; }

  void AssetTinyBookChange(TAssetQuote& Sender) override;
  void AssetCotationChange(TAssetQuote&) override {}
  // A new theoretical price revalidates every order and tells the listeners of those whose verdict changed.
  void AssetTheoreticalChange(TAssetQuote& Sender) override;

  const std::string& BasketName() const { return m_strName; }
  void SetBasketName(std::string name) { m_strName = std::move(name); }
  TOrderBasketManager& BasketManager() const { return m_BasketManager; }
  // The services of the basket's manager.
  IBasketServices& Services() const;

  const std::vector<PBasketOrdersRec>& Orders() const { return m_lstOrders; }
  const TAssetIDList& Tickers() const { return m_lstTickers; }
  // Takes the order; its asset joins the tickers when new.
  void AddOrder(PBasketOrdersRec order);

  int OrderCount() const { return static_cast<int>(m_lstOrders.size()); }
  int ValidOrderCount() const;
  int SelectedOrderCount() const;
  int SendOrderCount() const;  // valid and selected
  void FixOrdersID();
  // Whether sending needs the routing password: some order's broker asks for it, or no order names a known broker.
  bool NeedShowPassword() const;
  // Checks the order against its account and asset and stores the verdict; true when the verdict or its text changed.
  bool ValidateItem(BasketOrdersRec& order) const;

  void Subscribe(IOrderBasketNotifiable* listener);
  void Unsubscribe(IOrderBasketNotifiable* listener);
  // A listener that throws is dropped.
  void NotifyBasketOrderChange(std::int32_t nItemID, const BasketOrdersRec& order, std::uint8_t kind);

  // The orders block, version 3.
  void ToStream(TByteWriter& out) const;
  // The extension block, version 5: the fields that the orders block lacks, one section per order.
  void ToStreamV2(TSectionedBinaryWriter& out) const;
  void FromStreamV2(TSectionedBinaryReader& in);
  // Applies the sections to the orders already read.
  void FromStreamV3(TSectionedBinaryReader& in);
  // The orders block of the old file.
  void FromOldStream(TByteReader& in);

 private:
  std::vector<PBasketOrdersRec> m_lstOrders;
  std::string m_strName;
  TOrderBasketManager& m_BasketManager;
  std::vector<IOrderBasketNotifiable*> m_lstSubscribers;
  TAssetIDList m_lstTickers;
  bool m_bShowing = false;
  TOrderBasketTinyChange m_Notifiable;
  bool m_bSkipReloadTimer = false;
};

// The routing manager makes it on first use and owns it, under the engine lock; it owns its baskets.
class TOrderBasketManager {
 public:
  // Loads the baskets of the user that strProfileCode names. The services outlive it.
  TOrderBasketManager(IBasketServices& Services, std::string strProfileCode);
  // Saves first when bChanged is set.
  ~TOrderBasketManager();
  TOrderBasketManager(const TOrderBasketManager&) = delete;
  IBasketServices& Services() const { return m_Services; }
  TOrderBasketManager& operator=(const TOrderBasketManager&) = delete;

  bool bChanged() const { return m_bChanged; }
  void SetChanged(bool changed) { m_bChanged = changed; }
  int BasketCount() const { return static_cast<int>(m_lstBaskets.size()); }
  TOrderBasket& Basket(int index) { return *m_lstBaskets.at(static_cast<std::size_t>(index)); }
  TOrderBasket& AddBasket(std::string strName);

  void UpdateBasketsFile() { SaveAllBasketsToFile(); }

  // The current file, and the two places of the old one in the order they are tried.
  std::string BasketsFileName() const;
  std::vector<std::string> OldBasketsFileNames() const;

 private:
  std::string ProfileFolder() const;
  void SaveAllBasketsToFile();
  void LoadAllBasketsFromFileV2(const std::string& path);
  void LoadAllBasketsFromFileV1();
  void ParseOldBasketFrames(TBytes& pending);

  std::vector<std::unique_ptr<TOrderBasket>> m_lstBaskets;
  bool m_bChanged = false;
  IBasketServices& m_Services;  // the owner's
  std::string m_strProfileCode;
};

}  // namespace velmar

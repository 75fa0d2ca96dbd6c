// The corporate events of one asset with their multipliers: what the connector thread's copy and the calculation
// thread's have in common. Owned by that side's adjustment manager, and used on its thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/guarded.h"
#include "core/subscriber_list.h"
#include "model/market/adjustments.h"

namespace velmar {

class TCustomAdjustAsset;
class TCustomAsset;

class IAdjustListNotifiable {
 public:
  virtual void AdjustListChange(TCustomAdjustAsset& Sender) = 0;

 protected:
  ~IAdjustListNotifiable() = default;
};

class IAdjustAssetNotifiable {
 public:
  virtual void AdjustAssetChange(const TAssetIdentifier& AssetID, bool bRemoved) = 0;

 protected:
  ~IAdjustAssetNotifiable() = default;
};

// A price closer to zero than this is no price.
inline constexpr double c_dAdjustZeroPrice = 1e-8;

// Calls `call(item)` for each listener. One that throws is dropped and logged under the name `function`.
template <class Listener, class Call>
void NotifyAdjustSubscribers(TListSubscriber<Listener>& listeners, std::string_view function, Call&& call) {
  listeners.ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    Guarded([&] { call(item); },
            [&](const std::string& error) {
              AppendLogError("{}: nIndex={} Class={} Exception=\"{}\"", function, listeners.Remove(item), item.strName,
                             error);
            });
  });
}

class TCustomAdjustAsset {
 public:
  virtual ~TCustomAdjustAsset() = default;

  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  void SetAssetID(const TAssetIdentifier& Value) { m_AssetID = Value; }

  // Listeners are not owned, and are dropped when they throw.
  void AddAdjustListSubscriber(IAdjustListNotifiable* a_Notifiable) { m_lstSubscribers.Add(a_Notifiable); }
  void RemoveAdjustListSubscriber(const IAdjustListNotifiable* a_Notifiable) { m_lstSubscribers.Remove(a_Notifiable); }

  // The first event that applies to a quote of that date. One dated exactly then does not.
  std::optional<std::size_t> TryGetFirstAdjustAfter(TDateTime dtDate) const;
  // The identity while the multipliers do not match the events.
  TAdjustMultiplier FindAdjustMultiplierForDate(TDateTime dtDate) const;

 protected:
  explicit TCustomAdjustAsset(TAssetIdentifier a_AssetID) : m_AssetID(std::move(a_AssetID)) {}

  // This side's asset, for its sessions; null when it is not loaded.
  virtual TCustomAsset* FindMarketAsset() const = 0;
  bool HasMultipliers() const { return !m_lstAdjusts.empty() && m_lstAdjustMultipliers.size() == m_lstAdjusts.size(); }

  TAssetIdentifier m_AssetID;
  std::vector<TAdjustmentRec> m_lstAdjusts;               // ascending by date, as the server sends them
  std::vector<TAdjustMultiplier> m_lstAdjustMultipliers;  // each is the product for its event and all later ones
  TListSubscriber<IAdjustListNotifiable> m_lstSubscribers;

 private:
  TDateTime ToTradingDay(TDateTime dtDate) const;
};

}  // namespace velmar

#include "assets/adjustment_data.h"

#include "assets/custom_asset.h"
#include "model/ports/data_manager.h"

namespace velmar {

const TAssetIdentifier& TAdjustmentData::GetAssetID() const { return m_Asset.AssetID(); }

void TAdjustmentData::NewAdjustmentData(double a_dAdjustPrice, bool a_bPreview) {
  if (a_dAdjustPrice == m_dAdjustPrice && a_bPreview == m_bPreview) return;
  m_dAdjustPrice = a_dAdjustPrice;
  m_bPreview = a_bPreview;
  NotifySubscribers();
}

void TAdjustmentData::NotifySubscribers() {
  m_lstNotifiable.ForEachSubscriber("TAdjustmentData.NotifySubscribers", TWalkOrder::Forward,
                                    [this](IAdjustmentDataNotifiable& listener) { listener.UpdateAdjustment(*this); });
  if (!m_lstNotifiable.IsEmpty()) return;
  if (IDataManager* manager = g_DataManager) manager->UnrequestAdjustmentData(GetAssetID());
}

}  // namespace velmar

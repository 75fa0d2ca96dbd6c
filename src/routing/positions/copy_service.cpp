/*
 * Keeps what the copy-trading service tells of one instance and logs each change. An instance
 * starts either from a full record or from an id alone, and UpdateInfo is the one path that fills
 * in the description and marks it valid. The connection state travels apart from the record,
 * through ChangeCopyState, so a new description does not alter it.
 */
#include "routing/positions/copy_service.h"

#include <utility>

#include <fmt/format.h>

#include "logging/log.h"
#include "model/market/currency.h"

namespace velmar {
namespace {

// "[a,b]"; a list that is empty or absent alike gives "[]".
template <class Item, class Text>
std::string ListText(const std::vector<Item>& items, Text&& text) {
  std::string line = "[";
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (index > 0) line += ',';
    line += text(items[index]);
  }
  return line + "]";
}

std::string BrokerNames(const std::vector<InstanceBroker>& brokers) {
  return ListText(brokers, [](const InstanceBroker& broker) { return broker.strBrokerName; });
}

}  // namespace

TWalletInstance::TWalletInstance(InstanceCopyRec&& InstanceRec) {
  UpdateInfo(std::move(InstanceRec));
  AppendLogRoteamento("TWalletInstance.Create : {}", LogString());
}

// The other members keep the defaults of the class, so the instance stays invalid until a record
// reaches UpdateInfo.
TWalletInstance::TWalletInstance(std::int64_t nInstanceID) : m_nInstanceID(nInstanceID) {
  AppendLogRoteamento("TWalletInstance.Create : {}", LogString());
}

void TWalletInstance::UpdateInfo(InstanceCopyRec&& InstanceRec) {
  // The record replaces the id too, also on an instance that was created by id.
  m_nInstanceID = InstanceRec.nInstanceID;
  m_strInstanceName = InstanceRec.strInstanceName;
  m_lstBrokerFollow = std::move(InstanceRec.lstBrokerFollow);
  m_lstBrokerSignal = std::move(InstanceRec.lstBrokerSignal);
  m_lstCurrencies = std::move(InstanceRec.lstCurrencies);
  m_lstAssetGroups = std::move(InstanceRec.lstAssetGroups);
  m_bAdmin = InstanceRec.bAdmin;
  m_apType = InstanceRec.apType;
  // Also makes an instance valid again after SetIsValid(false).
  m_bIsValid = true;
  AppendLogRoteamento("TWalletInstance.UpdateInfo : {}", LogString());
}

bool TWalletInstance::ChangeCopyState(TBrokerConnectionState NewState) {
  // A repeated state is neither logged nor reported as a change. The state held at first is
  // hcsDisconnected, so a first report of that same state gives false.
  if (NewState == m_LastCopyServiceState) return false;
  AppendLogRoteamento("TWalletInstance.ChangeCopyState : OldState={} NewState={}", ToString(m_LastCopyServiceState),
                      ToString(NewState));
  m_LastCopyServiceState = NewState;
  return true;
}

std::string TWalletInstance::LogString() const {
  return fmt::format(
      "InstanceID={} lstBrokersSignal={} lstBrokersFollow={} lstCurrencies={} lstAssetGroups={} apType={}",
      m_nInstanceID, BrokerNames(m_lstBrokerSignal), BrokerNames(m_lstBrokerFollow),
      ListText(m_lstCurrencies, [](TPriceCurrency currency) { return CurrencyToStr(currency); }),
      ListText(m_lstAssetGroups, [](TBrivantoType group) { return BrivantoTypeToStr(group); }),
      CopyKindToString(m_apType));
}

}  // namespace velmar

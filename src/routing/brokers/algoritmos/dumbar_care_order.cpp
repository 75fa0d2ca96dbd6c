/*
 * Keeps a private copy of a care record and turns it back into a record, a log line or an asset on
 * request. The sender's identity takes its own path: the constructor resolves it through the
 * services into an account description, and both AsRecord and ToLog read it from there.
 */
#include "routing/brokers/algoritmos/dumbar_care_order.h"

#include <fmt/format.h>

#include "core/globals.h"
#include "loaders/base_data_loader.h"
#include "model/routing/algo_enums.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "routing/brokers/broker_services.h"

namespace velmar {

TDumbarCareOrder::TDumbarCareOrder(const IBrokerServices& Services, const TCareRec& Care)
    : m_Care(Care), m_Services(Services) {
  // Cleared in the copy, so a record later made by AsRecord carries both flags as false even if
  // the incoming one had them set.
  m_Care.bHistory = false;
  m_Care.bCancel = false;
  Services.MakeAccountDescription(Care.nBrokerID, Care.strSenderAccID, "", m_SenderAccDesc);
}

TCareRec TDumbarCareOrder::AsRecord() const {
  TCareRec record = m_Care;
  // The description wins over the broker and account ids still held in m_Care.
  record.nBrokerID = m_SenderAccDesc.nCorretoraID;
  record.strSenderAccID = m_SenderAccDesc.strAccountID;
  return record;
}

std::string TDumbarCareOrder::ToLog() const {
  const TCareRec& c = m_Care;
  return fmt::format(
      " OperatorID={} OperatorName{} SenderAccDesc={} MessageID={} CareID={} ExternID={} Status={} AssetID={} Qtd={} "
      "Side={} Price={} Orders.Count={} Tasks.Count={} Instruction={} OldInstruction={} QtdExec={} AvgPrice={} "
      "Message={} dtCreation={} dyClose={} QtdManual={} AvgManual={} nAllocatedQtd={}",
      c.strOperatorID, c.strOperatorName, m_SenderAccDesc.ToString(), c.nMessageID, c.nCareID, c.strExternID,
      CareStatusToString(c.ccsStatus), c.AssetID.ToString(), c.nQtd, ToString(c.bosSide), FloatToStr(c.dPrice),
      c.lstOrders.size(), c.lstTasks.size(), c.strInstruction, c.strNewInstruction, c.nQtdExec, FloatToStr(c.dAvgPrice),
      c.strMessage, DateTimeToStr(c.dtCreation), DateTimeToStr(c.dtClose), c.nQtdManual, FloatToStr(c.dAvgManual),
      c.nAllocatedQtd);
}

// Nothing is cached: each call asks the loader again, so a null result can become an asset once a
// loader exists.
TAsset* TDumbarCareOrder::GetAsset() const {
  TBaseDataLoader* loader = m_Services.DataLoader();
  return loader ? loader->GetAsset(m_Care.AssetID, {.bCreateAsset = true, .strFromClass = "TDumbarCareOrder.GetAsset"})
                : nullptr;
}

}  // namespace velmar

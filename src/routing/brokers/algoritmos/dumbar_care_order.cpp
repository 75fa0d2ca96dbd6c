#include "routing/brokers/algoritmos/dumbar_care_order.h"

#include <fmt/format.h>

#include "core/globals.h"
#include "loaders/base_data_loader.h"
#include "model/routing/algo_enums.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "routing/manager/routing_utils.h"

namespace velmar {

TDumbarCareOrder::TDumbarCareOrder(const TCareRec& Care)
    : m_strOperatorID(Care.strOperatorID),
      m_strOperatorName(Care.strOperatorName),
      m_nMessageID(Care.nMessageID),
      m_nCareID(Care.nCareID),
      m_strExternID(Care.strExternID),
      m_ccsStatus(Care.ccsStatus),
      m_AssetID(Care.AssetID),
      m_nQtd(Care.nQtd),
      m_dPrice(Care.dPrice),
      m_nNewQtd(Care.nNewQtd),
      m_dNewPrice(Care.dNewPrice),
      m_bosSide(Care.bosSide),
      m_lstOrders(Care.lstOrders),
      m_lstTasks(Care.lstTasks),
      m_strInstruction(Care.strInstruction),
      m_strNewInstruction(Care.strNewInstruction),
      m_nQtdExec(Care.nQtdExec),
      m_dAvgPrice(Care.dAvgPrice),
      m_strMessage(Care.strMessage),
      m_dtCreation(Care.dtCreation),
      m_dtClose(Care.dtClose),
      m_nQtdManual(Care.nQtdManual),
      m_dAvgManual(Care.dAvgManual),
      m_nAllocatedQtd(Care.nAllocatedQtd) {
  MakeAccountDescription(Care.nBrokerID, Care.strSenderAccID, "", m_SenderAccDesc);
}

TCareRec TDumbarCareOrder::AsRecord() const {
  TCareRec record;
  record.Clear();
  record.nBrokerID = m_SenderAccDesc.nCorretoraID;
  record.strSenderAccID = m_SenderAccDesc.strAccountID;
  record.strOperatorID = m_strOperatorID;
  record.strOperatorName = m_strOperatorName;
  record.nMessageID = m_nMessageID;
  record.nCareID = m_nCareID;
  record.strExternID = m_strExternID;
  record.ccsStatus = m_ccsStatus;
  record.AssetID = m_AssetID;
  record.nQtd = m_nQtd;
  record.dPrice = m_dPrice;
  record.nNewQtd = m_nNewQtd;
  record.dNewPrice = m_dNewPrice;
  record.bosSide = m_bosSide;
  record.lstOrders = m_lstOrders;
  record.lstTasks = m_lstTasks;
  record.strInstruction = m_strInstruction;
  record.strNewInstruction = m_strNewInstruction;
  record.nQtdExec = m_nQtdExec;
  record.dAvgPrice = m_dAvgPrice;
  record.strMessage = m_strMessage;
  record.dtCreation = m_dtCreation;
  record.dtClose = m_dtClose;
  record.nQtdManual = m_nQtdManual;
  record.dAvgManual = m_dAvgManual;
  record.nAllocatedQtd = m_nAllocatedQtd;
  return record;
}

std::string TDumbarCareOrder::ToLog() const {
  return fmt::format(
      " OperatorID={} OperatorName{} SenderAccDesc={} MessageID={} CareID={} ExternID={} Status={} AssetID={} Qtd={} "
      "Side={} Price={} Orders.Count={} Tasks.Count={} Instruction={} OldInstruction={} QtdExec={} AvgPrice={} "
      "Message={} dtCreation={} dyClose={} QtdManual={} AvgManual={} nAllocatedQtd={}",
      m_strOperatorID, m_strOperatorName, m_SenderAccDesc.ToString(), m_nMessageID, m_nCareID, m_strExternID,
      CareStatusToString(m_ccsStatus), m_AssetID.ToString(), m_nQtd, ToString(m_bosSide), FloatToStr(m_dPrice),
      m_lstOrders.size(), m_lstTasks.size(), m_strInstruction, m_strNewInstruction, m_nQtdExec, FloatToStr(m_dAvgPrice),
      m_strMessage, DateTimeToStr(m_dtCreation), DateTimeToStr(m_dtClose), m_nQtdManual, FloatToStr(m_dAvgManual),
      m_nAllocatedQtd);
}

TAsset* TDumbarCareOrder::GetAsset() const {
  TBaseDataLoader* loader = g_DataLoader;
  return loader ? loader->GetAsset(m_AssetID, {.bCreateAsset = true, .strFromClass = "TDumbarCareOrder.GetAsset"})
                : nullptr;
}

}  // namespace velmar

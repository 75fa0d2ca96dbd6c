/*
 * Builds the text of a care order as one chain of label and value pairs, closed by Take. The
 * labels start with a blank, which keeps a value apart from the next label.
 */
#include "model/routing/care_order.h"

#include "core/log_text.h"
#include "model/routing/record_text.h"

namespace velmar {

// Orders and tasks appear as counts, so their ids are not in the text. The side needs
// velmar::ToString in full: inside the class the bare name finds this member, which takes no
// argument.
std::string TCareRec::ToString() const {
  return TRecordText()
      .Add(" nBrokerID=", nBrokerID)
      .Add(" strSenderAccID=", strSenderAccID)
      .Add(" GHP=", strOperatorID)
      .Add(" strOperatorName=", strOperatorName)
      .Add(" nMessageID=", nMessageID)
      .Add(" nCareID=", nCareID)
      .Add(" strExternID=", strExternID)
      .Add(" ccsStatus=", CareStatusToString(ccsStatus))
      .Add(" AssetID=", AssetID.ToString())
      .Add(" nQtd=", nQtd)
      .Add(" dPrice=", dPrice)
      .Add(" nNewQtd=", nNewQtd)
      .Add(" dNewPrice=", dNewPrice)
      .Add(" bosSide=", velmar::ToString(bosSide))
      .Add(" lstOrders.Count=", lstOrders.size())
      .Add(" lstTasks.Count=", lstTasks.size())
      .Add(" strInstruction=", strInstruction)
      .Add(" strNewInstruction=", strNewInstruction)
      .Add(" nQtdExec=", nQtdExec)
      .Add(" dAvgPrice=", dAvgPrice)
      .Add(" nQtdManual=", nQtdManual)
      .Add(" dAvgManual=", dAvgManual)
      .Add(" strMessage=", strMessage)
      .Add(" bHistory=", bHistory)
      .Add(" dtCreation=", DateTimeToLogStr(dtCreation))
      .Add(" dtClose=", DateTimeToLogStr(dtClose))
      .Add(" bCancel=", bCancel)
      .Take();
}

}  // namespace velmar

/*
 * Applies records from the service to the held task and renders that task as a record, filter
 * text, ticker text, log line or statistics. Create runs Initialize, which sizes the asset list
 * and then applies the record in two passes: identity and settings first, executions second. Later
 * changes come in through the same update methods. Assets are looked up through the services'
 * loader, which may be absent, so the code that uses an asset has to cope with null.
 */
#include "routing/brokers/algoritmos/dumbar_task.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/log_text.h"
#include "core/number_utils.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/brokers/broker_services.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_texts.h"

namespace velmar {
namespace {

constexpr std::string_view c_strModule = "DumbarTaskU";
// Spot and option instruments lead the ticker text of a task.
constexpr std::uint8_t c_nLeadingSecurityTypes[] = {5, 15};
constexpr std::size_t c_nOptionsPrefix = 4;  // the underlying's root, which the options form leaves out
constexpr auto c_stTaskFinancial = TVelmarStatisticType::stAlgoFinancial;

// A held asset as it is; a missing one is created with its data.
TAsset* LoadedAsset(const IBrokerServices& Services, const TAssetIdentifier& AssetID) {
  TBaseDataLoader* loader = Services.DataLoader();
  // Callers treat null as an asset to pass over, so a missing loader costs them a value, not the
  // whole update.
  if (!loader) return nullptr;
  // The first lookup passes no creation options; the creating one runs only after a miss.
  if (TAsset* held = loader->GetAsset(AssetID)) return held;
  return loader->GetAsset(AssetID, {.bCreateAsset = true, .bCreateData = true, .strFromClass = "TDumbarTask"});
}

// The word by which a user filters tasks of a status; empty for the statuses that have none.
std::string FilterWord(TAlgoTaskStatus status) {
  using enum TAlgoTaskStatus;
  // The six open statuses share one word, so a single filter term finds them all. An empty result
  // tells AsFilterableStr to add nothing.
  switch (status) {
    case ctsSent:
    case ctsWaiting:
    case ctsWorking:
    case ctsInactive:
    case ctsWaitingAuction:
    case ctsWaitingQuit: return Translate(c_strModule, "Open");
    case ctsDone: return Translate(c_strModule, "Executed");
    case ctsPartiallyDone: return Translate(c_strModule, "PartiallyDone");
    case ctsRejected: return Translate(c_strModule, "Rejected");
    case ctsCanceled: return Translate(c_strModule, "Canceled");
    case ctsPartiallyCanceled: return Translate(c_strModule, "PartiallyCanceled");
    case ctsPaused: return TaskStatusToString(status);
    case ctsEncilhado: return Translate(c_strModule, "Encilhado");
    default: return {};
  }
}

}  // namespace

void TDumbarTask::Initialize(const TTaskRec& PTask) {
  m_dtCreation = Today();
  // The size has to be set before UpdateTaskResp, which fills existing entries and never adds one.
  // The clamp matters because a count of -1 cast to size_t would become a huge length; here it
  // gives an empty list.
  m_lstAssetStatus.assign(static_cast<std::size_t>(std::max(GetAssetCount(), 0)), TResponseAsset{});
  UpdateTaskFull(PTask);
  // UpdateTaskFull does not touch the asset entries, so this second pass is what fills them and
  // the profit from the same record.
  UpdateTaskResp(PTask);
}

// Overwrites the fields with the record's values, empty ones included, so the record must be
// complete. The events, the last copy, the request result and the asset executions stay as they
// are.
void TDumbarTask::UpdateTaskFull(const TTaskRec& PTask) {
  m_ttType = PTask.ttType;
  m_Services.MakeAccountDescription(PTask.nCorretoraID, PTask.strAccountID, "", m_AccDesc);
  // Set after the description is made, since that call is given no wallet id.
  m_AccDesc.nWalletID = PTask.nWalletID;
  m_strName = PTask.strName;
  m_strSenderName = PTask.strSenderName;
  m_strOperatorID = PTask.strOperatorID;
  m_strDeskID = PTask.strDeskID;
  m_strMemoID = PTask.strMemoID;
  m_nWalletID = PTask.nWalletID;
  m_nMessageID = PTask.nMessageID;
  m_nTaskID = PTask.nTaskID;
  m_nVelmarID = PTask.nVelmarID;
  // Care ids only accumulate.
  for (const std::int64_t id : PTask.lstCareID) {
    // Ids already held are skipped and none is dropped: with 7 and 9 held, a record with 9 and 12
    // leaves 7, 9, 12.
    if (std::ranges::find(m_lstCareID, id) == m_lstCareID.end()) m_lstCareID.push_back(id);
  }
  m_dtCreation = PTask.dtCreation;
  m_dtClose = PTask.dtClose;
  m_dtLastUpdate = PTask.dtLastUpdate;
  m_dtStart = PTask.dtStart;
  m_dtEnd = PTask.dtEnd;
  m_tsSource = PTask.tsSource;
  m_stTradeStrategy = PTask.TradeStrategy;
  m_bUseTradingHour = PTask.bUseTradingHour;
  m_bUseCrossMatch = PTask.bUseCrossMatch;
  m_bStartPaused = PTask.bStartPaused;
  m_bSendFractionalOrder = PTask.bSendFractionalOrder;
  m_acAutomaticCheckbox = PTask.nAutomaticCheckbox;
  m_vsValidStatus = PTask.vsValidStatus;
  m_strValidationUser = PTask.strValidationUser;
  m_dtValidation = PTask.dtValidation;
  // Without a status block the old status and message stay, and nothing is notified.
  if (!PTask.Status) return;
  const TAlgoTaskStatus old = m_ctsStatus;
  m_ctsStatus = PTask.Status->ctsStatus;
  m_strMessage = PTask.Status->strMessage;
  NotifyUpdateTaskStatus(old, PTask.bHistory);
}

void TDumbarTask::UpdateTaskResp(const TTaskRec& PTask) {
  m_nTaskID = PTask.nTaskID;
  m_strSenderName = PTask.strSenderName;
  if (!PTask.Status) return;
  const TDumbarResp& block = *PTask.Status;
  const TAlgoTaskStatus old = m_ctsStatus;
  m_ctsStatus = block.ctsStatus;
  m_strMessage = block.strMessage;
  if (!block.lstAssets.empty()) {
    // The sum is rebuilt from the whole block. Without the reset, a repeated response would count
    // the same executions twice. A block with no assets skips this and keeps the earlier entries
    // and sum.
    m_dProfitLoss = 0;
    // Entries are paired by position, up to the shorter list: a task of two assets given three
    // takes the first two.
    const std::size_t count = std::min(m_lstAssetStatus.size(), block.lstAssets.size());
    for (std::size_t i = 0; i < count; ++i) {
      TResponseAsset& entry = m_lstAssetStatus[i];
      entry = block.lstAssets[i];
      const TAsset* asset = LoadedAsset(m_Services, entry.AssetID);
      // The entry has already been copied, so an asset that cannot be loaded is missing from the
      // sum only.
      if (!asset) continue;
      // A sale brings money in, a purchase takes it out.
      const double value = asset->ContractMultiplier() * static_cast<double>(entry.nExecutedQtd) * entry.dAveragePrice;
      // With a multiplier of 10, buying 100 at 2.50 gives -2500 and selling 100 at 2.60 gives
      // +2600, which leaves 100. Any other side adds nothing.
      if (entry.bosSide == TOrderSide::bosBuy) m_dProfitLoss -= value;
      if (entry.bosSide == TOrderSide::bosSell) m_dProfitLoss += value;
    }
  }
  NotifyUpdateTaskStatus(old, PTask.bHistory);
}

// Touches the validation fields alone; the task's status and message do not change and no one is
// notified.
void TDumbarTask::UpdateTaskValidResp(const TTaskValidateRec& PTask) {
  m_vsValidStatus = PTask.vsValid;
  m_strValidationUser = PTask.strValidationUser;
  m_dtValidation = PTask.dtValidation;
}

void TDumbarTask::AddEvents(std::vector<AlgoTaskEventDesc> lstEvents) { m_lstEvents = std::move(lstEvents); }

// A status update only makes sure that the algorithmic-order manager is there to hear of it.
void TDumbarTask::NotifyUpdateTaskStatus(TAlgoTaskStatus, bool) { m_Services.MakeAlgoritmosManager(); }

TTaskRec TDumbarTask::AsRecord() const {
  TTaskRec record;
  // Cleared first, so that fields not assigned below hold the record's cleared values. The task's
  // status, message and asset executions are not written to the record.
  record.Clear();
  record.nCorretoraID = m_AccDesc.nCorretoraID;
  record.ftFeedID = m_AccDesc.ftFeedID;
  record.strAccountID = m_AccDesc.strAccountID;
  record.strName = m_strName;
  record.strSenderName = m_strSenderName;
  record.nWalletID = m_nWalletID;
  record.strOperatorID = m_strOperatorID;
  record.strDeskID = m_strDeskID;
  record.strMemoID = m_strMemoID;
  record.nMessageID = m_nMessageID;
  record.nVelmarID = m_nVelmarID;
  record.nTaskID = m_nTaskID;
  record.lstCareID = m_lstCareID;
  record.ttType = m_ttType;
  record.dtCreation = m_dtCreation;
  record.dtClose = m_dtClose;
  record.dtLastUpdate = m_dtLastUpdate;
  record.dtStart = m_dtStart;
  record.dtEnd = m_dtEnd;
  record.tsSource = m_tsSource;
  record.TradeStrategy = m_stTradeStrategy;
  record.bSendFractionalOrder = m_bSendFractionalOrder;
  record.nAutomaticCheckbox = m_acAutomaticCheckbox;
  record.vsValidStatus = m_vsValidStatus;
  record.strValidationUser = m_strValidationUser;
  record.dtValidation = m_dtValidation;
  return record;
}

std::string TDumbarTask::AsFilterableStr() const {
  std::string text;
  // When the broker is not found, the account, holder, task name, creation date and status word
  // are left out; the ids, message and execution figures still go in.
  if (const TCorretora* broker = m_Services.BrokerOfAccount(m_AccDesc)) {
    text = m_AccDesc.strAccountID + " " + m_AccDesc.strTitular + " " + broker->GetNome() + " " + m_strName + " " +
           DateToStr(m_dtCreation) + " ";
    if (const std::string word = FilterWord(m_ctsStatus); !word.empty()) text += " " + word;
  }
  text += " " + std::to_string(m_nTaskID) + " " + m_strMessage + " " + DateTimeToLogStr(m_dtEnd) + " " +
          DateTimeToLogStr(m_dtStart) + " " + std::to_string(m_nMessageID) + " " + FloatToStr(m_dProfitLoss);
  for (const std::int64_t id : m_lstCareID) text += " " + std::to_string(id);
  for (const std::string* value : {&m_strSenderName, &m_strOperatorID, &m_strMemoID}) {
    // Trim only decides whether the value is blank; the text added is the untrimmed one.
    if (!Trim(*value).empty()) text += " " + *value;
  }
  for (const TResponseAsset& a : m_lstAssetStatus) {
    text += " " + SideDisplayText(Ord(a.bosSide)) + " " + std::to_string(a.nTotalQuantity) + " " +
            std::to_string(a.nExecutedQtd) + " " + std::to_string(a.nRemainingQtd) + " " + std::to_string(a.nOpenQtd) +
            " " + FloatToStr(a.dOpenPrice) + " " + FloatToStr(a.dAveragePrice) + " " +
            ResponseAssetStatusToString(a.asStatus) + " " + a.strReason + " " + std::to_string(a.nCrossQtd) + " " +
            FloatToStr(a.dCrossFinancial) + " " + FloatToStr(a.dExecutedFin);
  }
  return text;
}

std::string TDumbarTask::AsFilterableStrTickers() const {
  std::string text;
  for (const TResponseAsset& a : m_lstAssetStatus) text += a.AssetID.strTicker + " ";
  return text;
}

std::string TDumbarTask::GetTickersStr(bool bPretty, const std::string& strSymbol, bool bUseSource) const {
  std::ptrdiff_t leading = -1;
  // Stops at the first match, and -1 stands for no leading asset. An asset that cannot be loaded
  // has no known type and so cannot lead.
  for (std::size_t i = 0; i < m_lstAssetStatus.size() && leading < 0; ++i) {
    const TAsset* asset = LoadedAsset(m_Services, m_lstAssetStatus[i].AssetID);
    if (asset &&
        std::ranges::find(c_nLeadingSecurityTypes, Ord(asset->SecurityType())) != std::end(c_nLeadingSecurityTypes)) {
      leading = static_cast<std::ptrdiff_t>(i);
    }
  }
  const bool bDropRoot = bUseSource && m_tsSource == TTaskSource::atsOptionsExecutionForm;
  // strSymbol is ignored when bPretty is set.
  const std::string separator = bPretty ? " " : strSymbol;
  std::string text;
  if (leading >= 0) text = m_lstAssetStatus[static_cast<std::size_t>(leading)].AssetID.strTicker;
  for (std::size_t i = 0; i < m_lstAssetStatus.size(); ++i) {
    if (static_cast<std::ptrdiff_t>(i) == leading) continue;
    const std::string& ticker = m_lstAssetStatus[i].AssetID.strTicker;
    // With no leading asset, the first ticker opens the text whole, without a separator and
    // without losing its root.
    if (text.empty()) {
      text = ticker;
      continue;
    }
    // With ABCD4 leading and the root dropped, ABCDK25 adds K25, giving "ABCD4 K25" in the pretty
    // form. The min keeps substr in range, as it throws when the start lies past the end; a
    // three-letter ticker adds only the separator.
    text += separator + (bDropRoot ? ticker.substr(std::min(c_nOptionsPrefix, ticker.size())) : ticker);
  }
  return text;
}

void TDumbarTask::SendFinancialStatistics() const {
  // The kind supplies the total and the filled quantity. The sign is dropped, so -2600 is reported
  // as 2600.
  SendStatistic(c_stTaskFinancial, "TOTAL", FloatToStrFFixed(18, 2, std::fabs(GetFinancialTotal())),
                FloatToStrFixedFormat(static_cast<Extended>(GetFilledQtd())));
  // One more entry per asset follows the total, with its average price and executed quantity.
  for (const TResponseAsset& a : m_lstAssetStatus) {
    SendStatistic(c_stTaskFinancial, a.AssetID.ToString(), FloatToStrFFixed(18, 2, std::fabs(a.dAveragePrice)),
                  std::to_string(a.nExecutedQtd));
  }
}

std::string TDumbarTask::ToLog() const {
  std::string careIDs;
  for (const std::int64_t id : m_lstCareID) careIDs += " " + std::to_string(id);
  // Values match the labels by position, so a new label needs its argument at the same place in
  // the list. Care ids each bring a leading space: 7 and 9 print as "nCareID= 7 9".
  return fmt::format(
      " nCorretoraID={} strAccountID={} strTitular={} nVelmarID={} nTaskID={} nCareID={} nWalletID={} GHP={} "
      "strDeskID={} strMemoID={} bUseTradingHour={} ttType={} ctsStatus={} dtCreation={} dtClose={} dtLastUpdate={} "
      "dtStart={} dtEnd={} tsSource={} TradeStrategy={} SendFractionalOrder={} AutomaticCheckbox={} vsValidState={} "
      "strValidationUser{} dtValidation{}",
      m_AccDesc.nCorretoraID, m_AccDesc.strAccountID, m_AccDesc.strTitular, m_nVelmarID, m_nTaskID, careIDs,
      m_nWalletID, m_strOperatorID, m_strDeskID, m_strMemoID, BoolToLogText(m_bUseTradingHour),
      AlgorithmKindToString(m_ttType), TaskStatusToString(m_ctsStatus), DateTimeToStr(m_dtCreation),
      DateTimeToStr(m_dtClose), DateTimeToStr(m_dtLastUpdate), DateTimeToStr(m_dtStart), DateTimeToStr(m_dtEnd),
      TaskSourceToCaption(m_tsSource), static_cast<int>(m_stTradeStrategy), BoolToLogText(m_bSendFractionalOrder),
      AutomaticCheckboxesToString(m_acAutomaticCheckbox), ValidationStatusToString(m_vsValidStatus),
      m_strValidationUser, DateTimeToStr(m_dtValidation));
}

}  // namespace velmar

/*
 * Renders tasks and the server's reports on them as single-line text, resets a task, and finds the
 * tickers it trades. A task's text ends with that of its report, if it has one, and the report in
 * turn adds a section for its kind and one for each asset. No separator is set on the builders
 * here, so the labels bring their own leading space. Parameter blocks are not printed; they serve
 * the ticker lookup, which falls back on them when the report names no assets.
 */
#include "model/routing/algo_task.h"

#include "model/routing/record_text.h"

namespace velmar {
namespace {

// Works for any element type with an AssetID, here both report assets and spread legs. Order and
// duplicates are kept: legs A, B, A give "A|B|A".
template <class Asset>
std::string JoinTickers(const std::vector<Asset>& assets) {
  std::vector<std::string> tickers;
  for (const Asset& asset : assets) tickers.push_back(asset.AssetID.strTicker);
  return Join(tickers, "|");
}

std::string AssetText(const TResponseAsset& asset) {
  return TRecordText()
      .Add(" Ativo=", asset.AssetID.ToString())
      .Add(" Status=", ResponseAssetStatusToString(asset.asStatus))
      .Add(" Msg=", asset.strReason)
      .Add(" TotalQuantity=", asset.nTotalQuantity)
      .Add(" ExecutedQtd=", asset.nExecutedQtd)
      .Add(" RemainingQtd=", asset.nRemainingQtd)
      .Add(" OpenQtd=", asset.nOpenQtd)
      .Add(" OpenPrice=", asset.dOpenPrice)
      .Add(" AveragePrice=", asset.dAveragePrice)
      .Take();
}

std::string ParticipativaProgressText(const TDumbarResp& report) {
  return TRecordText()
      .Add(" ctsStatus=", TaskStatusToString(report.ctsStatus))
      .Add(" nRemainWouldQtd=", report.nRemainWouldQtd)
      .Add(" dRemainFinancial=", report.dRemainFinancial)
      .Add(" dAvgWouldPrice=", report.dAvgWouldPrice)
      .Add(" nExecQtdWould=", report.nExecQtdWould)
      .Add(" nOpenQtdWould=", report.nOpenQtdWould)
      .Add(" dOpenWouldPrice=", report.dOpenWouldPrice)
      .Add(" nQtdLate=", report.nQtdLate)
      .Add(" dWouldFinancial=", report.dWouldFinancial)
      .Take();
}

std::string SpreadProgressText(const TDumbarResp& report) {
  return TRecordText()
      .Add(" ctsStatus=", TaskStatusToString(report.ctsStatus))
      .Add(" dEffective=", report.dEffective)
      .Add(" dSpreadMarket=", report.dSpreadMarket)
      .Take();
}

}  // namespace

// Depends on tptType alone, so it gives the same answer when the Brisan block is empty.
std::string TCustomRec::ToString() const { return tptType == TCustomType::tptBrisan ? "MSO" : ""; }

// Goes by the report's own ttType, not that of the task holding it. Kinds other than participative
// and spread get just the heading and the assets, without ctsStatus.
std::string TDumbarResp::ToString() const {
  std::string text = AlgorithmKindToString(ttType) + " :";
  if (ttType == TAlgoTaskType::ttParticipativa) text += ParticipativaProgressText(*this) + " > ";
  if (ttType == TAlgoTaskType::ttSpread) text += SpreadProgressText(*this) + " > ";
  for (const TResponseAsset& asset : lstAssets) text += AssetText(asset);
  return text;
}

// The temporary is complete before the assignment starts, so the names can be moved out of this
// object and back into it. Every other field returns to its declared default, which is -1 rather
// than 0 for the message, order and task ids.
void TTaskRec::Clear() { *this = {.strName = std::move(strName), .strSenderName = std::move(strSenderName)}; }

std::string TTaskRec::ToString() const {
  std::string careIDs;
  // Each id brings a leading space: 7 and 9 become " 7 9", and an empty list leaves the value
  // blank.
  for (const std::int64_t id : lstCareID) careIDs += ' ' + std::to_string(id);
  return TRecordText()
      .Add(" nCorretoraID=", nCorretoraID)
      .Add(" strAccountID=", strAccountID)
      .Add(" GHP=", strOperatorID)
      .Add(" strDeskID=", strDeskID)
      .Add(" strMemoID=", strMemoID)
      .Add(" nMessageID=", nMessageID)
      .Add(" nVelmarID=", nVelmarID)
      .Add(" nTaskID=", nTaskID)
      .Add(" nCareID=", careIDs)
      .Add(" nWalletID=", nWalletID)
      .Add(" bUseTradingHour=", bUseTradingHour)
      .Add(" bUseCrossMatch=", bUseCrossMatch)
      .Add(" bStartPaused=", bStartPaused)
      .Add(" bHistory=", bHistory)
      .Add(" ttType=", AlgorithmKindToString(ttType))
      .Add(" dtCreation=", DateTimeToStr(dtCreation))
      .Add(" dtClose=", DateTimeToStr(dtClose))
      .Add(" dtLastUpdate=", DateTimeToStr(dtLastUpdate))
      .Add(" dtStart=", DateTimeToStr(dtStart))
      .Add(" dtEnd=", DateTimeToStr(dtEnd))
      .Add(" tsSource=", TaskSourceToCaption(tsSource))
      .Add(" TradeStrategy=", Ord(TradeStrategy))
      .Add(" : ", Status ? Status->ToString() : "")
      .Take();
}

// Tickers come from the report first, then from the parameters of the task's kind. A spread whose
// report has no assets yet therefore still shows its legs.
std::string TaskAssetListToString(const TTaskRec& task) {
  using enum TAlgoTaskType;
  if (task.Status && !task.Status->lstAssets.empty()) return JoinTickers(task.Status->lstAssets);
  // The kind and the block are set independently (NewParticipativa leaves ttType alone), so both
  // are tested before the block is read.
  if (task.ttType == ttParticipativa && task.Participativa) return task.Participativa->AssetID.strTicker;
  if (task.ttType == ttSpread && task.Spread) return JoinTickers(task.Spread->lstAssets);
  if (task.ttType == ttCustom && task.Custom && task.Custom->tptType == TCustomType::tptBrisan && task.Custom->Brisan) {
    return task.Custom->Brisan->AssetID.strTicker;
  }
  // Also reached by direct, conditional and basket tasks whose report lists no assets.
  return "";
}

}  // namespace velmar

// The corporate events of one asset on the calculation thread: kept equal to the server's by a checksum, and turned
// into multipliers against the asset's daily bars. TCalcAdjustManager owns it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/bytes.h"
#include "platform/numbers.h"
#include "series/custom_adjust_asset.h"

namespace velmar {

class IDailyHistory;
class TByteWriter;
class TCalcAdjustManager;

// The server computes the same sums. The order of the events and their asset take no part.
std::uint32_t AdjustmentChecksum(const TAdjustmentRec& Adjust);
std::uint32_t ListChecksum(std::span<const TAdjustmentRec> lstAdjusts);

class TCalcAdjustAsset final : public TCustomAdjustAsset {
 public:
  TCalcAdjustAsset(TAssetIdentifier a_AssetID, TCalcAdjustManager& a_Manager);

  // The data is not owned: unbind it, with null, before it goes.
  void SetData(IDailyHistory* a_Data);

  // Valid until the next reply is taken in.
  const std::vector<TAdjustmentRec>& lstAdjusts() const { return m_lstAdjusts; }
  std::size_t AdjustCount() const { return m_lstAdjusts.size(); }
  std::uint32_t Checksum() const { return m_nChecksum; }
  // A full reload has been asked for.
  bool Restore() const { return m_bRestore; }
  TShownAdjustments Shown() const { return m_Shown; }

  // A server's reply: the events from some day on, and the checksum of all of them.
  void AddAdjustList(std::span<const TAdjustmentRec> lstAdjusts, std::uint32_t nChecksum);
  void RequestHistory(bool bChecksumReload) const;
  // Gives the connector thread a copy, if that is due.
  void SendAdjusts(bool bForceCalc);
  // Takes over the manager's view settings.
  void ChangeAdjustView();
  void NotifyAdjustListChange();

  // By the view settings; with bForce, for every event. They give their input back while there are no multipliers.
  double AjustaPreco(bool bForce, TDateTime dtDate, double dPrice);
  double DesajustaPreco(bool bForce, TDateTime dtDate, double dPrice);
  double AjustaQuantidadeDouble(bool bForce, TDateTime dtDate, double dQtd);
  double DesajustaQuantidadeDouble(bool bForce, TDateTime dtDate, double dQtd);
  std::int64_t AjustaQuantidade(bool bForce, TDateTime dtDate, std::int64_t nQtd);
  std::int64_t DesajustaQuantidade(bool bForce, TDateTime dtDate, std::int64_t nQtd);
  Extended AjustaQuantidadeExtended(TDateTime dtDate, Extended dQtd);
  double AjustaVolume(bool bForce, TDateTime dtDate, double dVolume);
  // By the series' own type, whatever the view settings.
  double AddAdjustPrice(TDataserieAdjustType type, TDateTime dtDate, double dPrice);
  std::int64_t AddAdjustQtd(TDataserieAdjustType type, TDateTime dtDate, std::int64_t nQtd) const;

  // Writes one block with the events from nNext on that fit, leaving a byte of the capacity free. Returns the index of
  // the first event left out, which is still nNext when none fits.
  std::size_t ToStream(TByteWriter& out, std::size_t nCapacity, std::size_t nNext) const;
  // Appends a block's events. A block that claims more than it holds is discarded whole, and gives false.
  bool FromStream(TByteSpan block);

 private:
  TCustomAsset* FindMarketAsset() const override;

  void AddAdjust(TAdjustmentRec Adjust);
  void KeepFirstAdjusts(std::size_t nCount);
  void ReplaceAdjusts(std::span<const TAdjustmentRec> lstAdjusts);
  void ReportDifferences(std::span<const TAdjustmentRec> lstServer) const;
  void MergeAdjusts(std::span<const TAdjustmentRec> lstAdjusts, std::uint32_t nChecksum);

  // Whether the multipliers are up to date, after one more try.
  bool Prepare();
  void CalcValues();
  void StoreMultipliers(std::vector<TAdjustMultiplier> lstOwn);
  void LogCalcValues(std::string_view strState, std::string_view strTail) const;
  TShownAdjustments ShownOrAll(bool bForce) const;

  TCalcAdjustManager& m_Manager;
  IDailyHistory* m_Data = nullptr;
  std::uint32_t m_nChecksum = 0;
  bool m_bRestore = false;
  bool m_bNeedSendAdjusts = false;
  bool m_bRecalculate = false;
  TShownAdjustments m_Shown;
  TAdjustMultiplierChecksum m_amcAdjustMultipliersChecksum;
  std::optional<TStopwatch> m_SinceCalcValuesLog;
};

}  // namespace velmar

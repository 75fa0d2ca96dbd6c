// The market profile by time-price opportunities of an asset: one profile per session, a ladder of price rows one
// increment apart, and in every row one cell per period of the session; a touched cell is one TPO of its row. Each
// profile has its point of control, value area and initial balance. It computes from a series of its own on the
// asset's data (bars of the period, or the trades for the volume heat) and hands whole profiles or changed rows to
// the main side; it has no lines. The indicator manager of the asset owns each calculator, which owns its series and
// profiles; only the calculation thread touches one. The bodies: tpo_profile_calc.cpp (creation, series, the full
// passes and the ladder) and _update.cpp (statistics, real-time update, hand-over).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/calc_records.h"
#include "model/market/indicator_data_types.h"

namespace velmar {

class TCalcAsset;
class TCustomCalcPriceSGDB;
struct TMarketSession;

class TTPOProfileCalc final : public TCalcIndicatorData {
 public:
  TTPOProfileCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TTPOProfileCalc() override;

  // Oldest first.
  const std::vector<MarketProfileRec>& Profiles() const { return m_lstProfiles; }
  TCustomCalcPriceSGDB* OwnSerie() const { return m_SGDB.get(); }
  double MinIncrement() const { return m_curMinIncrement; }
  TDateTime StartDate() const { return m_dtStartDate; }
  // How many whole and partial hand-overs went to the main side.
  std::int64_t FullSent() const { return m_nFullSent; }
  std::int64_t PartialSent() const { return m_nPartialSent; }

  // Point of control and value area, then the initial balance, of one profile.
  void CalculateValueArea(MarketProfileRec& Profile) const;
  static void CalculateInitialBalance(MarketProfileRec& Profile);

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void SerieFrequencyChanged() override;
  void CreateIndicatorValues() override;
  void LoadParams() override;
  bool OwnSerieProgress(TCustomCalcSGDB*& a_pdbOwn) const override;

 private:
  // tpo_profile_calc.cpp
  double ComputeIncrement() const;
  bool HasIncrement();
  void CreateOwnSerie();
  TDateTime HistoryStart();
  TMarketSession SessionAt(TDateTime dtDate) const;
  bool AcceptTrade();
  MarketProfileRec NewProfile(TDateTime dtDate) const;
  // The row of the price, the ladder grown to it; -1 for a price too far off.
  std::int32_t FindMarketPrice(MarketProfileRec& Profile, double dPrice);
  void AddTPO(MarketPriceRec& Row, MarketProfileRec& Profile, std::int32_t k);
  void CalculateByCandle();
  void CalculateByTrade();
  void EndSession(MarketProfileRec* Profile, double dOpen);
  void ReportPassProgress(std::int32_t nDone, std::int32_t nTotal, std::int32_t& nReported);
  std::string SerieLogText() const;

  // tpo_profile_calc_update.cpp
  void UpdateFromIndex(std::int32_t a_nStart);
  MarketProfileRec* ProfileHolding(TDateTime dtDate);
  void SendFullProfiles();
  void SendPartialProfile();

  TCalcAsset* m_Asset = nullptr;  // not owned
  std::unique_ptr<TCustomCalcPriceSGDB> m_SGDB;
  TPaintType m_ptType = TPaintType::ptAchromatic;
  std::vector<MarketProfileRec> m_lstProfiles;
  std::int32_t m_nLastStart = 0;
  double m_curMinIncrement = 0;
  double m_sPercValueArea = 0;
  std::int32_t m_nInterval = 30;
  bool m_bShowCross = false;
  bool m_bShowAuction = false;
  bool m_bShowStandard = true;
  std::int32_t m_nAgentFilter = -1;
  std::int32_t m_nTradeType = 0;
  TDateTime m_dtStartDate = 0;
  std::int32_t m_nProfilesCount = 0;
  // The prices of the rows of the newest profile that the running update touched, each once.
  std::vector<double> m_arChanged;
  std::int64_t m_nFullSent = 0;
  std::int64_t m_nPartialSent = 0;
};

}  // namespace velmar

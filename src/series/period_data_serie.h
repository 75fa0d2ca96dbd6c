// Bars of N days (level 2), weeks (level 3), months (level 4) and years (level 5). The plain daily series has no base
// and the server fills it; every other one is built on the calculation thread from the plain daily series of the
// asset by merging whole days, adjusted by the corporate events that its Factor selects. At creation each converts,
// once, the page files of the first file version of its level. The asset's calculation data owns the series.
#pragma once

#include <string_view>

#include "series/custom_data_serie.h"

namespace velmar {

// What the four kinds share; each says where its bars begin and what it calls itself.
class TPeriodDataSerie : public TCustomDataSerie {
 public:
  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override;
  std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan pOldItem,
                                         TDataserieAdjustType a_datType) override;
  // An edit of the last day updates the last bar in place.
  std::int32_t EditSerieValues(std::int32_t nIndex, TByteSpan pOldItem, TDataserieAdjustType a_datType) override;
  void DeleteSerieFiles() override;

  // Page files of the first version become files of the current one when they are recent and no current file
  // exists; they go in every case.
  void ConvertSerieV0();

 protected:
  // BasicDataSerie is the plain daily series of the asset, null for that series itself.
  TPeriodDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel, TFrequencySerieUpdate a_fsuMainFrequency,
                   std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  // Whether base item nIndex, whose adjusted copy is given, begins a bar after the bar that begins at dtBar: by
  // default when it lies outside that bar's period.
  virtual bool StartsBarWhileBuilding(std::int32_t, const DailyQuoteRec& item, TDateTime dtBar) {
    return !InPeriodOfBar(item, dtBar);
  }
  virtual bool StartsBarWhenAdded(std::int32_t, const DailyQuoteRec& item, TDateTime dtBar) {
    return !InPeriodOfBar(item, dtBar);
  }
  // Whether the edited day lies in the period of the bar that begins at dtBar.
  virtual bool InPeriodOfBar(const DailyQuoteRec& item, TDateTime dtBar) const = 0;
  // The daily series continues its last bar and builds nothing from an empty start but the first fill.
  virtual bool ContinuesLastBar() const { return false; }
  virtual bool KeepsQuoteType() const { return true; }
  virtual std::string_view ClassName() const = 0;
  virtual std::string_view OldExtension() const = 0;

  bool HasTakenIn(std::int32_t nIndex) override;

  TDateTime MarketDateOf(TDateTime dtDate) { return m_Data.GetMarketSession(dtDate).dtMarket; }
  // The market days of the two dates are a week or more apart.
  bool WeekOrMoreApart(TDateTime a, TDateTime b);

 private:
  DailyQuoteRec BaseItem(std::int32_t nIndex);
  DailyQuoteRec InitDailyCandle(const DailyQuoteRec& item) const;
  void TakeOut(DailyQuoteRec& bar, const DailyQuoteRec& old) const;
  void ConvertFile(const std::string& strOldFile, TDateTime dtDate) const;

  // The latest base day that went into the bars; invalid before the first.
  TQuoteIdentifier m_qidLastDayTakenIn = TQuoteIdentifier::Invalid();
};

class TDailyDataSerie : public TPeriodDataSerie {
 public:
  TDailyDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                  std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  TDateTime GetMinRequestDate() override;

 protected:
  bool StartsBarWhileBuilding(std::int32_t nIndex, const DailyQuoteRec&, TDateTime) override;
  bool StartsBarWhenAdded(std::int32_t nIndex, const DailyQuoteRec& item, TDateTime dtBar) override {
    return StartsBarWhileBuilding(nIndex, item, dtBar);
  }
  bool InPeriodOfBar(const DailyQuoteRec&, TDateTime) const override { return true; }
  bool ContinuesLastBar() const override { return true; }
  std::string_view ClassName() const override { return "TDailyDataSerie"; }
  std::string_view OldExtension() const override { return ".day"; }
};

class TWeeklyDataSerie : public TPeriodDataSerie {
 public:
  TWeeklyDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                   std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

 protected:
  bool StartsBarWhileBuilding(std::int32_t nIndex, const DailyQuoteRec& item, TDateTime dtBar) override;
  bool StartsBarWhenAdded(std::int32_t nIndex, const DailyQuoteRec& item, TDateTime dtBar) override;
  bool InPeriodOfBar(const DailyQuoteRec& item, TDateTime dtBar) const override;
  std::string_view ClassName() const override { return "TWeeklyDataSerie"; }
  std::string_view OldExtension() const override { return ".wek"; }
};

class TMonthlyDataSerie : public TPeriodDataSerie {
 public:
  TMonthlyDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                    std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

 protected:
  bool InPeriodOfBar(const DailyQuoteRec& item, TDateTime dtBar) const override;
  std::string_view ClassName() const override { return "TMonthlyDataSerie"; }
  std::string_view OldExtension() const override { return ".mon"; }
};

class TYearlyDataSerie : public TPeriodDataSerie {
 public:
  TYearlyDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                   std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

 protected:
  bool InPeriodOfBar(const DailyQuoteRec& item, TDateTime dtBar) const override;
  // A year spans every part of the session.
  bool KeepsQuoteType() const override { return false; }
  std::string_view ClassName() const override { return "TYearlyDataSerie"; }
  std::string_view OldExtension() const override { return ".yea"; }
};

}  // namespace velmar

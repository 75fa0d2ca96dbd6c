// Makes an indicator calculator look like a calculated series, so that other calculators can be built on it exactly as
// on a price series. It keeps the series the calculator computes over (the data series, to which every series
// operation goes) and the series its results belong to (the base series, to which it listens), and gives back at its
// end the reference that was taken for it. It is the base of TCalcIndicatorData and is never created on its own. Only
// the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "series/custom_calc_sgdb.h"
#include "series/serie_listeners.h"

namespace velmar {

class TCalcIndicatorData;
class TCalcIndicatorManager;

// A price series that shows the lines of a calculator as bars (the Heikin-Ashi candles), so that other calculators
// compute over them. The calculator that takes it as base builds it through the constructor entered below, and the
// last of its subscribers frees it and gives the calculator back (TCalcIndicatorSGDB::ReleaseBaseSerie).
class ICalculatorPriceView {
 public:
  // The calculator it shows; not owned.
  virtual TCalcIndicatorData* pdbData() const = 0;

 protected:
  ~ICalculatorPriceView() = default;
};

inline bool IsCalculatorPriceView(const TCustomCalcSGDB* Serie) {
  return dynamic_cast<const ICalculatorPriceView*>(Serie) != nullptr;
}

// The price view of a base calculator that is shown as bars, or nothing for any other calculator. The folder of
// that calculator enters it at start-up, before the calculation thread runs.
using TPriceViewConstructor = std::unique_ptr<TCustomCalcSGDB> (*)(TCalcIndicatorData& Base);
void RegisterPriceViewConstructor(TPriceViewConstructor a_Constructor);
std::unique_ptr<TCustomCalcSGDB> MakePriceView(TCalcIndicatorData& Base);

// The reference that a calculator holds on its base series, and gives back when it goes.
VELMAR_ENUM(TBaseSerieReference, std::uint8_t, bsrNone, bsrPriceSerie, bsrCalculator);

class TCalcIndicatorSGDB : public TCustomCalcSGDB, public ICalcSGDBNotifiable, public ICalcSGDBIntervalNotifiable {
 public:
  // a_pdbData may be null; such an adaptor answers every operation with its default. The series is not owned.
  explicit TCalcIndicatorSGDB(TCustomCalcSGDB* a_pdbData);
  ~TCalcIndicatorSGDB() override;

  // The series the calculator computes over; null without one.
  TCustomCalcSGDB* DataSource() const { return m_pdbData; }
  // The series the results belong to; null without one.
  TCustomCalcSGDB* BaseSource() const { return m_pdbBase; }
  std::int32_t BaseIndicatorID() const { return m_nBaseIndicatorID; }
  TBaseSerieReference BaseReference() const { return m_BaseReference; }
  // Set by the indicator manager before the calculator initialises: the reference it took for the calculator.
  void SetBaseReference(TBaseSerieReference Value) { m_BaseReference = Value; }
  // Set by the factory before the calculator initialises: the manager that makes it, which outlives it; not owned.
  void SetMaker(TCalcIndicatorManager* Value) { m_Maker = Value; }

  // The operations of TCustomCalcSGDB that go to the data series.

  TDateTime GetDate() override;
  TQuoteIdentifier GetQuoteID() override;
  std::int32_t GetSize() override;
  std::int32_t GetValidSize() override;
  void SetRange(std::int32_t Value) override;
  std::int32_t GetRange() override;
  void SetFirstIndex(std::int32_t Value) override;
  std::int32_t GetFirstIndex() override;
  std::int32_t GetActualIndex() override;
  std::int32_t GetFloatDigits() override;
  TSerieLevel GetLevel() override;
  std::int32_t GetOffset() override;
  std::int32_t GetFactor() override;
  TDataSerieIdentifier GetDataSerieID() override;
  void OnNewProgress(std::int32_t nProgress) override;
  void FullProgress() override;
  void RefreshFrequency() override;
  void NextAll() override;
  void PriorAll() override;
  void First() override;
  bool HasNext() override;
  bool Next() override;
  bool Prior() override;
  std::int32_t PriorN(std::int32_t offset) override;
  std::int32_t NextN(std::int32_t offset) override;
  bool GoToIndex(std::int32_t nIndex) override;
  bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) override;
  using TCustomCalcSGDB::DeltaBetweenActualData;
  bool DeltaBetweenFirstData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override;
  bool DeltaBetweenActualData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override;
  bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) override;
  bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) override;
  double GetValueByType(TSerieValueType a_ValueType) override;

  // The listener interfaces, each passed to its virtual operation below.

  void OnIntervalChange(TDateTime dtNow) override;
  void OnNewData(TCustomCalcSGDB& Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) final {
    OnNewData(&Sender, a_nStart, a_atType, a_nExtra);
  }
  void OnDataConsistent(TCustomCalcSGDB& Sender, bool bConsistent) final { OnDataConsistent(&Sender, bConsistent); }

  // The virtual operations that this class adds, in their order. Sender is null when the calculator asks itself.

  // The interval change is passed on by OnIntervalChange above.
  virtual void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                         std::int32_t a_nExtra);
  virtual void OnNewDataSmoothArray(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                    std::int32_t a_nExtra);
  virtual void OnDataConsistent(TCustomCalcSGDB* Sender, bool bConsistent);
  virtual void SerieFrequencyChanged() {}

 protected:
  // Called first by the destructor of TCalcIndicatorData, while the calculator is still whole: leaves the base series
  // and gives back the reference that was taken for the calculator. Runs once.
  void ReleaseBaseSerie();
  // The manager that serves the calculator's requests and takes back what it gave: the program's manager that made
  // it, which has no calculation asset, or else the calculation thread's manager of that asset; null when none.
  TCalcIndicatorManager* ManagerOf(const TAssetIdentifier& AssetID) const;
  // Made by a program's manager.
  bool MadeByProgram() const;

  TCustomCalcSGDB* m_pdbData = nullptr;
  TCustomCalcSGDB* m_pdbBase = nullptr;
  std::int32_t m_nBaseIndicatorID = -1;  // a calculator ID above 9,999,999, else a main-side ID; -1 for none
  TBaseSerieReference m_BaseReference = TBaseSerieReference::bsrNone;
  TCalcIndicatorManager* m_Maker = nullptr;
};

}  // namespace velmar

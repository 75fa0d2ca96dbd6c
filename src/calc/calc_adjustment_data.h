// The settlement price of the day of a futures asset: the server's settlement once the asset's quote reports one,
// and until then a preview, the volume-weighted average of the asset's minute bars of the last minutes before the
// session's close. The asset's indicator manager owns it while a preview of the asset is asked for; only the
// calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>

#include "model/market/quote_identifier.h"
#include "series/serie_listeners.h"

namespace velmar {

class TCalcAsset;
class TCustomCalcPriceSGDB;

class TCalcAdjustmentData final : public ICalcSGDBNotifiable {
 public:
  // Null for an asset without calculation data: the minute bars live there.
  static std::unique_ptr<TCalcAdjustmentData> Create(TCalcAsset& Asset);
  explicit TCalcAdjustmentData(TCalcAsset& Asset);
  ~TCalcAdjustmentData();
  TCalcAdjustmentData(const TCalcAdjustmentData&) = delete;
  TCalcAdjustmentData& operator=(const TCalcAdjustmentData&) = delete;

  double Adjustment() const { return m_dAdjustPrice; }
  bool IsPreview() const { return m_bPreview; }
  // Minutes before the close that the preview averages.
  std::int32_t Interval() const { return m_nInterval; }

  // ICalcSGDBNotifiable
  void OnNewData(TCustomCalcSGDB& Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void OnNewProgress(std::int32_t) override {}
  void OnDataConsistent(TCustomCalcSGDB&, bool) override {}
  void FullProgress() override {}

 private:
  // True when the value changed.
  bool CreateValue();
  bool UpdateValue();
  double Preview() const;
  bool TakePreview();
  // The end of the window on the day of a date.
  TDateTime WindowEnd(TDateTime dtDate) const;
  void AddBar(std::int64_t nSign);
  // Hands the value to the main side.
  void SendValue() const;

  TCalcAsset& m_Asset;
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbData;
  double m_dAdjustPrice = 0;
  bool m_bPreview = true;
  double m_nVolSum = 0;
  std::int64_t m_nQtySum = 0;
  double m_nVolLast = 0;
  std::int64_t m_nQtyLast = 0;
  TDateTime m_dtAdjustment = 0;
  TQuoteIdentifier m_qidFirst;
  TQuoteIdentifier m_qidLast;
  std::int32_t m_nHour = 0;
  std::int32_t m_nMinute = 0;
  std::int32_t m_nInterval = 10;
};

}  // namespace velmar

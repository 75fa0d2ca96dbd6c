// What the strategy runtime reads of a price series: the connector thread's chart view and the calculation thread's
// view both offer it. The view that implements it owns itself; the runtime only borrows it, on the view's thread.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "model/market/asset_identifier.h"
#include "model/market/quote_identifier.h"
#include "model/market/serie_identifier.h"
#include "platform/numbers.h"
#include "series/serie_value_type.h"

namespace velmar {

class TCustomAsset;
class TCustomCalcPriceSGDB;
class TCustomPriceSGDB;

// One dated value that the strategy engine keeps beside a bar.
struct SeriesRec {
  TDateTime dtDate = 0;
  double dValue = 0;
};

// The view behind the interface.
using TLanguageSerieObject = std::variant<TCustomPriceSGDB*, TCustomCalcPriceSGDB*>;

class ILanguageDataSerie {
 public:
  virtual TLanguageSerieObject GetObject() = 0;
  virtual std::string GetName() = 0;
  virtual const TAssetIdentifier& GetAssetID() const = 0;
  // Null without data.
  virtual TCustomAsset* GetCustomAsset() = 0;
  virtual std::int32_t Period() = 0;
  virtual TSerieLevel GetInterval() = 0;
  virtual std::string Description() = 0;
  virtual std::int64_t GetRotLote() = 0;
  virtual std::int64_t GetMinRotOrderQtd() = 0;
  virtual std::int64_t GetMaxRotOrderQtd() = 0;
  virtual double GetRotIncrement() = 0;
  virtual double GetPriceIncrement() = 0;
  virtual std::int32_t GetValidSize() = 0;
  virtual std::uint64_t GetUniqueHash() = 0;
  virtual std::int64_t GetMinOrderQty() = 0;
  virtual double GetQtdIncrement() = 0;
  virtual double GetMinOrderIncrement() = 0;
  virtual std::int32_t Count() = 0;
  virtual std::int32_t CurrIndex() const = 0;
  // Moves the cursor and nothing else.
  virtual void SetCurrIndex(std::int32_t nIndex) = 0;
  // The best offers of the asset's quote; true when the value is not 0.
  virtual bool GetBidPrice(double& dValue) = 0;
  virtual bool GetBidSize(double& dValue) = 0;
  virtual bool GetAskPrice(double& dValue) = 0;
  virtual bool GetAskSize(double& dValue) = 0;
  virtual bool GetBookSpread(double& dValue) = 0;
  virtual TDateTime IncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) = 0;
  virtual TDateTime CachedIncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) = 0;
  virtual TDateTime DateOfMarket(TDateTime dtDate) = 0;
  virtual bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) = 0;
  virtual bool GoToNext() = 0;
  virtual bool GoToPrior() = 0;
  virtual bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) = 0;
  virtual bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) = 0;
  // Items 0 to 5 are close, volume, converted quantity, open, high and low; keys 6 to 13 the values kept per bar.
  virtual bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) = 0;
  // The value of a kind at bar nPos as the view's calculators read it there, indexed and adjusted as they see it;
  // false, with 0, outside the series. The cursor stays.
  virtual bool GetBasicValue(std::int32_t nPos, double& dValue, TSerieValueType a_ValueType) = 0;
  virtual bool GetNeg(std::int32_t nPos, std::int64_t& nValue) = 0;
  virtual bool GetIndex(TDateTime dtDate, std::int32_t& nPos) = 0;
  virtual bool GetIndex(const TQuoteIdentifier& qidPos, std::int32_t& nPos) = 0;
  virtual void SetBasicItem(std::int32_t nPos, const SeriesRec& Item, std::int64_t nItemIndex) = 0;
  virtual void AddValue(double dValue, std::int32_t nItemPos) = 0;
  virtual void Reset() = 0;
  virtual bool GetCustom() const = 0;
  virtual void SetCustom(bool Value) = 0;

 protected:
  ~ILanguageDataSerie() = default;
};

}  // namespace velmar

// What a price series tells the objects built on it: the series built over it, the calculation views that read it,
// and the asset's calculation data that owns it. All of them live on the calculation thread; the series owns none.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/market_session.h"
#include "model/market/serie_identifier.h"
#include "platform/bytes.h"

namespace velmar {

class TCalcAdjustAsset;
class TCalcAssetQuote;
class TCustomAfterDateManager;
class TCustomAsset;
class TCustomCalcSGDB;
class TCustomDataSerie;

// The largest number of items that one series request may ask for.
constexpr std::int32_t GetMaxSerieRequestCount() { return 100'000; }

// A series built on another, which tells it of every change. TCustomDataSerie implements it.
class IDataSerieNotifiable {
 public:
  // Items of the sender changed from nIndex on. pOldItem is the item before an edit, or empty.
  virtual void OnNewData(TCustomDataSerie& Sender, std::int32_t nIndex, TDataChangeAction action,
                         TByteSpan pOldItem) = 0;
  // Built here from its base rather than downloaded.
  virtual bool IsLocal() const = 0;
  virtual bool WaitingBaseSerie() const = 0;
  virtual void BaseSerieReceived() = 0;
  // For log lines.
  virtual std::string ToString() const = 0;

 protected:
  ~IDataSerieNotifiable() = default;
};

// A calculation view over a price series. TCustomCalcPriceSGDB implements it.
class IPriceSerieView {
 public:
  virtual const TAssetIdentifier& AssetID() const = 0;
  virtual TFrequencySerieUpdate GetCurrentFrequency() const = 0;
  virtual void OnNewProgress(std::int32_t nProgress) = 0;
  virtual void RefreshConsistency(bool bConsistent) = 0;
  // Everything may have changed.
  virtual void RefreshData() = 0;
  // From an index of the series, or, for a view over several assets, from an item's identifier.
  virtual void RefreshData(bool bForce, std::int32_t nStart, TDataChangeAction action, std::int32_t nExtra) = 0;
  virtual void RefreshData(bool bForce, const TQuoteIdentifier& qidStart, TDataChangeAction action,
                           std::int32_t nExtra) = 0;
  // Bar nIndexClosed of the series will not change any more. Only views that asked for closes get it.
  virtual void NotifyCandleClose(std::int32_t nIndexClosed) = 0;
  // A request of the series ended without new items. bNotifyCSV: it was a history request, which a CSV export
  // waits for.
  virtual void NotifyEmptyData(bool bNotifyCSV) = 0;

 protected:
  ~IPriceSerieView() = default;
};

// An asset's calculation data, as the price series that it owns use it. TCalcData implements it.
class IPriceSerieData {
 public:
  virtual const TAssetIdentifier& AssetID() const = 0;
  // These two live as long as the data; the quote may be missing.
  virtual TCustomAsset& ParentAsset() const = 0;
  virtual TCalcAssetQuote* ParentQuote() const = 0;
  virtual bool IsIndexAsset() const = 0;
  // Null while the asset has no corporate events.
  virtual TCalcAdjustAsset* AdjustAsset() const = 0;
  virtual bool IsReplay() const = 0;
  // The session that holds the date, kept until a date outside it is asked for.
  virtual TMarketSession GetMarketSession(TDateTime dtDate) = 0;
  virtual TCustomAfterDateManager& SessionManager() const = 0;
  // An empty daily history: the asset may be an initial public offering.
  virtual bool GetIsIPO() const = 0;
  virtual void SetIsIPO(bool bValue) = 0;
  virtual void SetHistoryReceived() = 0;

 protected:
  ~IPriceSerieData() = default;
};

// A calculation that reads a calculated series: it hears of new items, loading progress and consistency. It
// registers with TCustomCalcSGDB::AddNotifiable and must leave before it goes.
class ICalcSGDBNotifiable {
 public:
  // A request of the series ended without new items: a listener that waited for data waits no more.
  virtual void StopWaitingForNewData() {}
  // Items from a_nStart on changed; a_nExtra is the sender's own figure, passed through.
  virtual void OnNewData(TCustomCalcSGDB& Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                         std::int32_t a_nExtra) = 0;
  virtual void OnNewProgress(std::int32_t nProgress) = 0;
  virtual void OnDataConsistent(TCustomCalcSGDB& Sender, bool bConsistent) = 0;
  // The new items were taken in.
  virtual void FullProgress() = 0;
  // An indicator calculator. Only calculators are held back from some changes (TCustomCalcSGDB::NotificaNewData);
  // every other listener hears of all of them.
  virtual bool IsIndicatorResult() const { return false; }
  // A calculator that waits for the series to have data hears only of changes from the start or of complete ones.
  virtual bool WaitingForNewData() const { return false; }
  // Asked of a calculator before FullProgress follows a new-data call.
  virtual bool CanNotifyFullProgress() const { return true; }
  // A CSV export also hears that a history request brought nothing.
  virtual bool IsCSVExport() const { return false; }

 protected:
  ~ICalcSGDBNotifiable() = default;
};

// A calculation that waits for the bars of a calculated series to close.
class ICandleCloseNotifiable {
 public:
  // Bar nClosedIndex of the sender will not change any more.
  virtual void OnCandleClose(TCustomCalcSGDB& Sender, std::int32_t nClosedIndex) = 0;

 protected:
  ~ICandleCloseNotifiable() = default;
};

// A calculation that is told when the interval of the bars it reads moves on.
class ICalcSGDBIntervalNotifiable {
 public:
  virtual void OnIntervalChange(TDateTime dtNow) = 0;

 protected:
  ~ICalcSGDBIntervalNotifiable() = default;
};

}  // namespace velmar

// The listeners through which assets, quotes, books and the market-data hub announce their changes. A listener is
// called on the notifier's thread and is not owned by it; what it is handed lasts for the call.
#pragma once

#include <cstdint>
#include <vector>

#include "model/market/book_records.h"
#include "model/market/currency_converter_base.h"
#include "model/market/iv_rank.h"
#include "model/market/market_signals.h"

namespace velmar {

class IOfferBook;
class IPriceBook;
class TAsset;
class TAssetQuote;
class TCalcAssetQuote;
class TCalcIndicatorData;
class TCustomAsset;
class TCustomAssetQuote;
struct TNewTickerInfo;

class IAssetInfoNotifiable {
 public:
  virtual void AssetInfoChange(TCustomAsset& Sender) = 0;

 protected:
  ~IAssetInfoNotifiable() = default;
};

class IAssetIconNotifiable {
 public:
  virtual void AssetIconChange(TAsset& Sender) = 0;

 protected:
  ~IAssetIconNotifiable() = default;
};

class IAssetCotationNotifiable {
 public:
  // The best bid or ask.
  virtual void AssetTinyBookChange(TAssetQuote& Sender) = 0;
  virtual void AssetCotationChange(TAssetQuote& Sender) = 0;
  virtual void AssetTheoreticalChange(TAssetQuote& Sender) = 0;

 protected:
  ~IAssetCotationNotifiable() = default;
};

class ICalcAssetCotationNotifiable {
 public:
  virtual void CalcAssetTinyBookChange(TCalcAssetQuote& Sender) = 0;
  virtual void CalcAssetCotationChange(TCalcAssetQuote& Sender) = 0;
  virtual void CalcAssetTheoreticalChange(TCalcAssetQuote& Sender) = 0;

 protected:
  ~ICalcAssetCotationNotifiable() = default;
};

class IAssetLevelNotifiable {
 public:
  virtual void AssetLevelChange(TCustomAssetQuote& Sender) = 0;

 protected:
  ~IAssetLevelNotifiable() = default;
};

class IAssetStateNotifiable {
 public:
  // The state, the reopening time or the reason.
  virtual void AssetStateChange(TCustomAssetQuote& Sender, TTickerState a_tsPrevious) = 0;

 protected:
  ~IAssetStateNotifiable() = default;
};

class IAssetBandNotifiable {
 public:
  virtual void AssetBandChange(TCustomAssetQuote& Sender, TKindBandType a_kbType) = 0;

 protected:
  ~IAssetBandNotifiable() = default;
};

class IAssetIVRankNotifiable {
 public:
  virtual void AssetIVRankChange(TAssetQuote& Sender, TIVRankSubscribeType stType, TDateTime dtMaturity) = 0;

 protected:
  ~IAssetIVRankNotifiable() = default;
};

class ICalcAssetIVRankNotifiable {
 public:
  virtual void CalcAssetIVRankChange(TCalcAssetQuote& Sender, TIVRankSubscribeType stType, TDateTime dtMaturity) = 0;

 protected:
  ~ICalcAssetIVRankNotifiable() = default;
};

class IAssetBookNotifiable {
 public:
  virtual void PriceBookChange(IPriceBook& Sender, TBookSide Side, std::int32_t nLevel, TBookChangeKind Kind) = 0;
  virtual void OfferBookChange(IOfferBook& Sender, TBookSide Side, TBookChangeRange Range, TBookChangeKind Kind) = 0;

 protected:
  ~IAssetBookNotifiable() = default;
};

class IAssetReleasable {
 public:
  // Lets go of what is unused. True when nothing is left to wait for, and the listener may be dropped.
  virtual bool ReleaseObjects() = 0;

 protected:
  ~IAssetReleasable() = default;
};

class IFrequencyUpdater {
 public:
  virtual void RefreshFrequencies() = 0;

 protected:
  ~IFrequencyUpdater() = default;
};

class IVMNotifiable {
 public:
  // The calculator is being destroyed.
  virtual void ReleaseVM(TCalcIndicatorData& Sender) = 0;

 protected:
  ~IVMNotifiable() = default;
};

class ITickerInfoNotifiable {
 public:
  virtual void UpdateTickerInfoChange(const TNewTickerInfo& Info) = 0;

 protected:
  ~ITickerInfoNotifiable() = default;
};

class IAssetStateListNotifiable {
 public:
  virtual void UpdateAssetStateList(TTickerState State, const TAssetStateAssetIDList& lstAssets, bool bRemoved) = 0;

 protected:
  ~IAssetStateListNotifiable() = default;
};

class IAgentSummaryExchangeNotifiable {
 public:
  virtual void OnAgentSummaryExchange(std::uint8_t nExchange) = 0;

 protected:
  ~IAgentSummaryExchangeNotifiable() = default;
};

class ICurrencyConverterNotifiable {
 public:
  // A rate changed. lstSources are the uses that the listener registered for that asset and date.
  virtual void AssetCurrencyConverterChange(TAsset& Sender, TDateTime dtDate,
                                            const std::vector<TSourceConvType>& lstSources) = 0;

 protected:
  ~ICurrencyConverterNotifiable() = default;
};

// A quote-board row with its listeners, which it does not own.
struct TFastTickerReg {
  TickerSignal Signal;
  std::vector<IAssetCotationNotifiable*> List;
};

}  // namespace velmar

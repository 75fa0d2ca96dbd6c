// The main side's copy of one indicator's results: the value lines, colours, widths, texts, drawing types and styles,
// study lines and the loading progress that the calculation thread produced for a main-side indicator. It merges the
// result records that the asset indicator manager hands it, keeps per-item extremes where they apply, tells its
// listeners what changed, and answers ILibraryIndicatorData, through which indicators are read from outside the
// engine. The asset indicator manager owns it. The connector thread applies results and calls the listeners; the
// library interface is answered on its caller's thread and reads the lines without a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/component_support.h"
#include "core/subscriber_list.h"
#include "model/market/asset_keys.h"
#include "model/market/indicator_data_types.h"
#include "model/market/indicator_results.h"
#include "model/market/indicator_type.h"
#include "model/market/param_rec.h"
#include "model/market/serie_identifier.h"

namespace velmar {

class ILibraryIndicatorData;
class TAssetIndicatorManager;
class TCustomAsset;
class TIndicatorData;

// Whatever listens to a holder: it answers one of the two interfaces below, which are asked in that order.
class IIndicatorDataListener {
 public:
  virtual ~IIndicatorDataListener() = default;
};

class IIndicatorDataNotifiable : public virtual IIndicatorDataListener {
 public:
  // Values, colours or widths changed from the item nIndex on.
  virtual void OnNewData(TIndicatorData& Sender, std::int32_t nIndex) = 0;
  virtual void OnNewColor(TIndicatorData& Sender, std::int32_t nIndex) = 0;
  virtual void OnNewWidth(TIndicatorData& Sender, std::int32_t nIndex) = 0;
  virtual void OnLoadingProgress(TIndicatorData& Sender) = 0;
};

// The listener of a reader outside the engine.
class ILibraryIndicatorNotifiable : public virtual IIndicatorDataListener {
 public:
  virtual void OnNewData(ILibraryIndicatorData& Sender, std::int32_t nIndex) = 0;
  virtual void OnLoadingProgress(ILibraryIndicatorData& Sender) = 0;
};

// A price series as a reader outside the engine names it: the ticker as UTF-16 units with their count.
struct TDataSerieIdentifierInRec {
  struct TAssetRec {
    std::u16string Ticker;
    std::int32_t nTickerLength = 0;
    std::uint8_t nBolsa = 0;
    std::uint8_t nFeedType = 0;
  };
  struct TIntervalRec {
    std::uint8_t IntervalType = 0;  // the level
    std::int32_t Offset = 0;
    std::int32_t Factor = 1;
  };

  TAssetRec AssetID;
  TIntervalRec IntervalID;
  std::uint8_t AdjustType = 1;
};

// How a reader outside the engine reads an indicator's results. Each operation answers BV_OK or an error code and
// never throws.
class ILibraryIndicatorData {
 public:
  // The listener is not owned and must leave before it goes.
  virtual std::int32_t LibraryAddNotifiable(ILibraryIndicatorNotifiable* a_Notifiable) = 0;
  virtual std::int32_t LibraryGetDataSerieID(TDataSerieIdentifierInRec& a_DataSerieID) = 0;
  virtual std::int32_t LibraryGetIndicatorType(std::uint16_t& a_nIndicatorType) = 0;
  virtual std::int32_t LibraryGetLoadingProgress(std::int32_t& a_nProgress) = 0;
  virtual std::int32_t LibraryGetIndicatorSize(std::int32_t& a_nValuesSize, std::int32_t& a_nItemsSize) = 0;
  // BV_OUT_OF_RANGE for a line or item that does not exist.
  virtual std::int32_t LibraryGetIndicatorValue(std::int32_t a_nValueIndex, std::int32_t a_nItemIndex,
                                                double& a_dValue) = 0;

 protected:
  ~ILibraryIndicatorData() = default;
};

// What a new holder keeps of its request.
struct TIndicatorDataRequest {
  std::int32_t nID = -1;  // below 0 when nothing was requested from the calculation side
  TSerieLevel Level{};
  std::int32_t nOffset = 0;
  std::int32_t nFactor = 0;  // its low byte is the adjustment code
  IndicatorType itpIndicator{};
  ParamArray lstParam;
  std::optional<TAssetIndexer> AssetIndexer;
};

// What a holder that shows alarms adds to the operations of a holder: the asset indicator manager hands it each
// alarm of its indicator, which the caller keeps.
class IIndicatorAlarmHolder {
 public:
  virtual ~IIndicatorAlarmHolder() = default;
  virtual void AddAlarm(const AlarmResultRec& Alarm) = 0;
};

class TIndicatorData : public ILibraryIndicatorData, public IAnimationCaller {
 public:
  // The asset and the manager outlive the holder.
  TIndicatorData(TCustomAsset& a_Asset, TAssetIndicatorManager* a_IndicatorManager, TIndicatorDataRequest a_Request);
  virtual ~TIndicatorData();
  TIndicatorData(const TIndicatorData&) = delete;
  TIndicatorData& operator=(const TIndicatorData&) = delete;

  // Properties.

  TCustomAsset& Asset() const { return m_Asset; }
  TAssetIndicatorManager* IndicatorManager() const { return m_IndicatorManager; }
  std::int32_t ID() const { return m_nID; }
  TSerieLevel Level() const { return m_Level; }
  std::int32_t Offset() const { return m_nOffset; }
  std::int32_t Factor() const { return m_nFactor; }
  IndicatorType GetIndicatorType() const { return m_itpIndicator; }
  const ParamArray& Params() const { return m_lstParam; }
  const TAssetIndexer* AssetIndexer() const { return m_AssetIndexer ? &*m_AssetIndexer : nullptr; }
  const TDoubleListArray& Data() const { return m_arData; }
  const TColorListArray& Colors() const { return m_arColor; }
  const TTextListArray& Texts() const { return m_arText; }
  const TIntegerListArray& Width() const { return m_arWidth; }
  const TIntegerArray& Types() const { return m_arType; }
  const TIntegerArray& Styles() const { return m_arStyle; }
  const TDoubleListArray& StudyLines() const { return m_arStudyLines; }
  const std::vector<std::int32_t>& IndicatorOffsets() const { return m_lstIndicatorOffset; }
  std::int32_t LoadingProgress() const { return m_nLoadingProgress; }
  // The asset indicator manager resets it.
  void SetLoadingProgress(std::int32_t Value) { m_nLoadingProgress = Value; }
  std::int32_t AnimationID() const { return m_nAnimationID; }
  // The series identifier of the holder's request, for log lines.
  TDataSerieIdentifier DataSerieID() const;

  // Listeners. They are not owned, and are dropped when they throw.
  void AddSubscriber(IIndicatorDataListener* a_Subscriber) { m_lstSubscribers.Add(a_Subscriber); }
  void RemoveSubscriber(const IIndicatorDataListener* a_Subscriber) { m_lstSubscribers.Remove(a_Subscriber); }
  std::int32_t SubscriberCount() const { return m_lstSubscribers.Count(); }

  // Merging results. Each takes the records it is given.

  // A given offset list replaces the holder's.
  void AddSerie(std::vector<IndicatorResultRec> lstIndicator,
                std::optional<std::vector<std::int32_t>> lstIndicatorOffset = std::nullopt);
  void AddColor(std::vector<IndicatorColorResultRec> lstIndicator);
  void AddWidth(std::vector<IndicatorWidthResultRec> lstIndicator);
  void AddText(std::vector<IndicatorTextResultRec> lstIndicator);
  void AddType(std::vector<IndicatorTypeResultRec> lstIndicator);
  void AddStyle(std::vector<IndicatorStyleResultRec> lstIndicator);
  void AddStudyLines(std::vector<IndicatorResultRec> lstIndicator);
  // A progress report of the calculation, 0 to 100; shown between 10 and 100.
  void AddProgress(std::int32_t nProgress);
  // A step of the progress animation that the holder started.
  void Animate(std::int32_t nAnimationID, std::int32_t nValue, bool bLast, std::int32_t nProg) override;
  // The extremes of item nIndexCandle over the lines; only strategy-language indicators have them.
  void CalculateMaxMin(std::int32_t nIndexCandle, double& dMaxPrice, double& dMinPrice, bool bResetToZero);
  double DataMax(std::int32_t nIndex) const;
  double DataMin(std::int32_t nIndex) const;

  // The virtual operations, in their order.

  // The items of line 0.
  virtual std::int32_t Count() const;
  virtual bool Equals(TSerieLevel a_Level, std::int32_t a_nOffset, std::int32_t a_nFactor, IndicatorType a_itType,
                      const ParamArray& a_lstParams, const TAssetIndexer* a_AssetIndexer, bool a_bLenient) const;

  // ILibraryIndicatorData.

  std::int32_t LibraryAddNotifiable(ILibraryIndicatorNotifiable* a_Notifiable) override;
  std::int32_t LibraryGetDataSerieID(TDataSerieIdentifierInRec& a_DataSerieID) override;
  std::int32_t LibraryGetIndicatorType(std::uint16_t& a_nIndicatorType) override;
  std::int32_t LibraryGetLoadingProgress(std::int32_t& a_nProgress) override;
  std::int32_t LibraryGetIndicatorSize(std::int32_t& a_nValuesSize, std::int32_t& a_nItemsSize) override;
  std::int32_t LibraryGetIndicatorValue(std::int32_t a_nValueIndex, std::int32_t a_nItemIndex,
                                        double& a_dValue) override;

 protected:
  TListSubscriber<IIndicatorDataListener>& Subscribers() { return m_lstSubscribers; }
  void NotifyNewData(std::int32_t nIndex);
  void NotifyNewColor(std::int32_t nIndex);
  void NotifyNewWidth(std::int32_t nIndex);
  void NotifyLoadingProgress();

 private:
  // Walks the listeners that answer Interface; one that throws is logged with strContext and dropped.
  template <class Interface, class Call>
  void ForEachListener(std::string_view strContext, Call&& call);
  // The values of one partial record.
  void PlaceValues(const IndicatorResultRec& record);
  void RecalculateMaxMin(std::int32_t nFrom);
  // Runs a library operation; an exception is reported under strContext and answered with BV_INTERNAL_ERROR.
  template <class Body>
  std::int32_t Answer(std::string_view strContext, Body&& body) noexcept;

  TCustomAsset& m_Asset;
  TAssetIndicatorManager* m_IndicatorManager;
  std::int32_t m_nID;
  TSerieLevel m_Level;
  std::int32_t m_nOffset;
  std::int32_t m_nFactor;
  IndicatorType m_itpIndicator;
  ParamArray m_lstParam;
  std::optional<TAssetIndexer> m_AssetIndexer;
  std::vector<double> m_arDataMax;
  std::vector<double> m_arDataMin;
  TDoubleListArray m_arData;
  TColorListArray m_arColor;
  TTextListArray m_arText;
  TIntegerListArray m_arWidth;
  TIntegerArray m_arType;
  TIntegerArray m_arStyle;
  TDoubleListArray m_arStudyLines;
  TListSubscriber<IIndicatorDataListener> m_lstSubscribers;
  std::int32_t m_nLoadingProgress = 0;
  std::int32_t m_nAnimationID = -1;
  std::vector<std::int32_t> m_lstIndicatorOffset;
};

}  // namespace velmar

// The connector thread's data of one asset: its price series as the calculation thread last sent them, lent to the
// chart and strategy views through numbered registrations, with range-checked readers of a bar of a registration and
// the asset's chart studies. The asset owns it; only the connector thread touches it, under the engine lock.
//
// The bodies: asset_data.cpp (creation, registrations, release, frequency), _values.cpp (readers), _intake.cpp (what
// the hub hands over) and _studies.cpp (the studies).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/asset_listeners.h"
#include "model/market/calc_records.h"
#include "model/market/market_session.h"
#include "model/market/serie_identifier.h"
#include "platform/bytes.h"
#include "platform/numbers.h"
#include "series/custom_adjust_asset.h"
#include "series/studies_file.h"

namespace velmar {

class TAdjustAsset;
class TAsset;
class TCustomAfterDateManager;
class TCustomPriceSGDB;
class TPageDataSerie;
struct SerieResultRec;

// The shipped library refuses to create an asset's data. Tests alone lift the refusal, so that the main-side series
// and their views run for real under them.
bool AssetDataRefused();
class TAssetDataRefusalLifted {
 public:
  TAssetDataRefusalLifted();
  ~TAssetDataRefusalLifted();
  TAssetDataRefusalLifted(const TAssetDataRefusalLifted&) = delete;
  TAssetDataRefusalLifted& operator=(const TAssetDataRefusalLifted&) = delete;
};

class EDataUException : public Exception {
 public:
  using Exception::Exception;
};

class TData final : public IFrequencyUpdater, public IAssetReleasable, public IAdjustListNotifiable {
 public:
  // One registration of a view.
  struct ListMGR {
    bool bInUse = false;
    TPageDataSerie* PriceSerie = nullptr;  // the shared series lent to it; null until built
    TDataSerieIdentifier DataSerieID;
    TCustomPriceSGDB* PriceSGDB = nullptr;  // not owned
    TDateTime dtFirstRef = 0;
    std::int32_t nProgress = 0;
    std::int32_t nAnimationID = -1;
  };

  // One series, shared by every registration of its identifier.
  struct CompositeSerieRec {
    std::shared_ptr<TPageDataSerie> Serie;
    TDataSerieIdentifier DataSerieID;
    std::int32_t nRefCount = 0;
    TDateTime dtRelease = 0;  // 0 while in use; else when the last user left
    std::int32_t nProgress = 0;
    TFrequencySerieUpdate fsuFrequency = TFrequencySerieUpdate::fsuRealTime;
    bool bMaxCandle = false;
  };

  // Raises "AssetData is not supposed to be created" unless the refusal is lifted. The folder ends in "/". The
  // session manager and the parent asset, which may be null, must outlive the object. No study file is named at
  // creation, so bCreateStudies finds nothing to load.
  TData(const std::string& strPathToFile, const TAssetIdentifier& AssetID, TCustomAfterDateManager& aAfterDateManager,
        TAsset* a_ParentAsset, bool bCreateStudies);
  ~TData();
  TData(const TData&) = delete;
  // How many exist in the process.
  static std::int64_t LiveCount();
  TData& operator=(const TData&) = delete;

  TAsset* ParentAsset() const { return m_ParentAsset; }
  void SetParentAsset(TAsset* Value) { m_ParentAsset = Value; }
  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  const std::string& PathToFile() const { return m_strPathToFile; }
  bool IsCripto() const { return m_bIsCripto; }
  bool IsRemoving() const { return m_bIsRemoving; }
  bool HasDailyData() const { return m_bHasDaily; }
  bool HasIntraData() const { return m_bHasIntra; }
  bool HasFirstTrade() const { return m_bHasFirstTrade; }
  bool IsIPO() const { return m_bIsIPO; }
  void SetIsIPO(bool Value) { m_bIsIPO = Value; }
  bool RecvdHistory() const { return m_bRecvdHistory; }
  void SetRecvdHistory(bool Value) { m_bRecvdHistory = Value; }
  bool IsDeferred() const { return m_bIsDeferred; }
  void SetDeferred(bool Value) { m_bIsDeferred = Value; }
  // Null for a crypto asset and without the adjustment manager.
  TAdjustAsset* AdjustAsset() const { return m_AdjustAsset; }
  std::int32_t RegistrationCount() const { return static_cast<std::int32_t>(m_lstCompositeLists.size()); }
  const std::vector<std::unique_ptr<CompositeSerieRec>>& CompositeSeries() const { return m_lstCompositeBasicLists; }

  // Registrations. A view passes itself; it is called back on this thread until it leaves.

  std::int32_t Registrate(TSerieLevel level, std::int32_t offset, std::int32_t factor, TCustomPriceSGDB* view,
                          TDateTime dtStart);
  // Moves an in-use registration to another series.
  void Reset(TSerieLevel level, std::int32_t offset, TCustomPriceSGDB* view, std::int32_t nRegID, std::int32_t factor);
  void Unreg(std::int32_t RegId);
  std::int32_t GetCount(std::int32_t RegId);
  TDataSerieIdentifier GetDataSerieID(std::int32_t RegId) const;
  // 100 for an unknown registration.
  std::int32_t GetLoadingProgress(std::int32_t nRegId) const;
  bool GetMaxCandle(std::int32_t nRegId) const;
  bool HasHistory(const TDataSerieIdentifier&) const { return true; }
  void ResetProgress(std::int32_t nRegId);
  void AnimateProgress(std::int32_t nRegId);
  // Has every view refresh everything.
  void RefreshAll();
  // The fastest frequency that the views of the series want; fsuUnknown without a view.
  TFrequencySerieUpdate GetDesiredFrequency(const TDataSerieIdentifier& a_DataSerieID) const;

  // Readers of bar nIndex of a registration. None throws: a bad registration is reported and reads 0; an index is
  // clamped into the series.

  TCandleInfo GetPrice(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  TDateTime GetDate(std::int32_t nIndex, std::int32_t nRegId);
  std::uint32_t GetQuoteNumber(std::int32_t nIndex, std::int32_t nRegId);
  TQuoteIdentifier GetQuoteID(std::int32_t nIndex, std::int32_t nRegId);
  double GetOpen(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  double GetMax(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  double GetMin(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  double GetClose(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  double GetVolume(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  std::int64_t GetQuantidade(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  Extended GetQuantidadeExtended(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  std::uint32_t GetNegocios(std::int32_t nIndex, std::int32_t nRegId);
  double GetVolBuy(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  double GetVolSell(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  std::int64_t GetQtdBuy(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  std::int64_t GetQtdSell(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  std::uint32_t GetNegBuy(std::int32_t nIndex, std::int32_t nRegId);
  std::uint32_t GetNegSell(std::int32_t nIndex, std::int32_t nRegId);
  double GetAjuste(std::int32_t nIndex, std::int32_t nRegId);
  std::int64_t GetContratosOpen(std::int32_t nIndex, std::int32_t nRegId);
  std::int32_t GetBuyAgent(std::int32_t nIndex, std::int32_t nRegId);
  std::int32_t GetSellAgent(std::int32_t nIndex, std::int32_t nRegId);
  TTradeType GetTradeType(std::int32_t nIndex, std::int32_t nRegId);
  TQuoteType GetQuoteType(std::int32_t nIndex, std::int32_t nRegId);
  TMaxMinInfo GetMaxMinInfo(std::int32_t nIndex, std::int32_t nRegId, bool bConsiderAdjust);
  TExtHoursInfo GetExtendedHoursInfo(std::int32_t nIndex, std::int32_t nRegId);
  // Valid until the series changes; null without such an item.
  const BMCotacao* GetBookMapCote(std::int32_t nIndex, std::int32_t nRegId);
  const QuoteRec* GetLastCotation(std::int32_t nRegId);
  // The highest high and lowest low of the bars nIndexStart .. nIndexEnd - 1, with their bars.
  TMaxMinCompleteInfo GetMaxMinOfRange(std::int32_t nRegId, std::int32_t nIndexStart, std::int32_t nIndexEnd);
  TMaxMinCompleteInfo GetMaxMinOfRangeAdjusted(std::int32_t nRegId, std::int32_t nIndexStart, std::int32_t nIndexEnd);
  // Corporate events, for a crypto asset none.
  double AjustaDado(double fValue, TDateTime dtData, bool bAllowedNegativeValues);

  // Searches: true with the bar of exactly that key, else false with the last bar before it, or -1.
  bool IndexOf(std::int32_t nRegId, const TQuoteIdentifier& QuoteID, std::int32_t& nIndex);
  bool IndexOf(std::int32_t nRegId, std::uint32_t nTradeNumber, TDateTime dtDate, std::int32_t& nIndex) {
    return IndexOf(nRegId, TQuoteIdentifier{dtDate, nTradeNumber}, nIndex);
  }
  bool GetIndex(TDateTime dtDate, std::int32_t nRegId, std::int32_t& nIndex);

  TMarketSession GetMarketSession(TDateTime dtDate);
  // The effective open of the session of that date.
  TDateTime GetStartDate(TDateTime dtDate);

  // From the hub.

  void AddQuoteSerie(SerieResultRec pResult, bool bLog);
  void AddQuoteSerieProgress(const TDataSerieIdentifier& DataSerieID, std::int32_t nProgress);
  void AddSerieConsistent(const TDataSerieIdentifier& DataSerieID, bool bConsistent);
  void AddSerieMaxCandle(const TDataSerieIdentifier& DataSerieID, bool bMaxCandle);
  void RefreshDataSerieFrequency(const TDataSerieIdentifier& a_DataSerieID);
  // Frees every released series at once.
  void ReleasePending();
  // IAssetReleasable: frees the series released at least ten seconds ago.
  bool ReleaseObjects() override;
  // IFrequencyUpdater
  void RefreshFrequencies() override;
  // IAdjustListNotifiable: the views read again.
  void AdjustListChange(TCustomAdjustAsset& a_Sender) override;

  // Studies, in insertion order. The file is the one named by StudyPath; none is given in this library.

  const std::string& StudyPath() const { return m_strStudyPathToFile; }
  void SetStudyPath(std::string Value) { m_strStudyPathToFile = std::move(Value); }
  void LoadStudy(const std::string& filepath);
  std::int32_t AddStudy(TByteSpan a_ByteStream, bool bShouldSave);
  void Remove(std::int32_t ID, bool bShouldSave);
  void Modified(std::int32_t ID, TByteSpan a_ByteStream, bool bShouldSave);
  void EndOfModification(std::int32_t ID);
  // Valid until the studies change; null outside 0 .. count - 1.
  const RecStudy* GetStudy(std::int32_t Index) const;
  std::int32_t GetStudyCount() const { return static_cast<std::int32_t>(m_StudyList.size()); }
  bool HasStudy(std::int32_t ID) const { return m_StudyDict.contains(ID); }
  void RefreshStudyList();
  void SaveStudies(bool a_bForce);
  void SaveStudies(const std::string& filepath);
  void RemoveAllAlarms();
  void ClearStudies();

 private:
  // The series and the item that a reader looks at.
  struct TItemRef {
    TPageDataSerie* Serie = nullptr;
    std::int32_t nIndex = -1;
  };

  // asset_data.cpp
  bool IsValidRegID(std::int32_t nRegId) const {
    return nRegId >= 0 && nRegId < static_cast<std::int32_t>(m_lstCompositeLists.size());
  }
  CompositeSerieRec* FindComposite(const TDataSerieIdentifier& DataSerieID) const;
  void BuildCustomPriceList(std::int32_t nRegId, TDateTime dtStart);
  void ReleasePriceList(std::int32_t nRegId);
  void FreeComposite(std::size_t nPosition, std::string_view strWhere);
  void MarkConsistentWhenLoaded(const ListMGR& entry);
  // A view may register or leave while it is told, so the table is walked by index.
  template <class Visit>
  void ForEachViewOn(const TDataSerieIdentifier& DataSerieID, Visit&& visit) {
    for (std::size_t index = 0; index < m_lstCompositeLists.size(); ++index) {
      ListMGR& entry = m_lstCompositeLists[index];
      if (entry.bInUse && entry.PriceSGDB && entry.DataSerieID == DataSerieID) visit(entry);
    }
  }

  // asset_data_values.cpp
  // Reports a bad registration in the name of the reader; an empty reference for no item.
  TItemRef Locate(std::string_view strGetter, std::int32_t nIndex, std::int32_t nRegId);
  std::string ReaderErrorPrefix(std::string_view strGetter, std::int32_t nRegId) const;
  static TExtHoursInfo ExtendedHoursOf(const DailyQuoteRec& daily);
  // read(bar) of the located bar, or a default value; a failure is reported, not thrown.
  template <class Read>
  auto ReadItem(std::string_view strGetter, std::int32_t nIndex, std::int32_t nRegId, Read&& read);
  bool ShouldAdjust(bool bConsiderAdjust) const;
  double AdjustPrice(double dValue, TDateTime dtDate, bool bConsiderAdjust);
  double AdjustVolume(double dValue, TDateTime dtDate, bool bConsiderAdjust);
  std::int64_t AdjustQuantity(std::int64_t nValue, TDateTime dtDate, bool bConsiderAdjust);
  TMaxMinCompleteInfo ScanRange(std::int32_t nRegId, std::int32_t nIndexStart, std::int32_t nIndexEnd,
                                bool bConsiderAdjust);

  // asset_data_intake.cpp
  void TakeWholeSerie(CompositeSerieRec& composite, SerieResultRec& result);
  void TakeItems(CompositeSerieRec& composite, SerieResultRec& result);
  struct TTakeIn;
  TTakeIn StoreItems(CompositeSerieRec& composite, const SerieResultRec& result);
  static void StoreRepairedItems(TPageDataSerie& serie, const std::vector<TSerieItem>& items, TTakeIn& takeIn);
  void ReportLostTrack(CompositeSerieRec& composite, std::int32_t nStart, const TQuoteIdentifier& first);

  // asset_data_studies.cpp
  void ReplaceStudies(std::optional<TStudyList> studies);
  RecStudy* FindStudy(std::int32_t ID) const;

  TAsset* m_ParentAsset = nullptr;
  TAssetIdentifier m_AssetID;
  std::string m_strPathToFile;
  std::string m_strStudyPathToFile;
  bool m_bIsCripto = false;
  std::vector<ListMGR> m_lstCompositeLists;                                  // by registration
  std::vector<std::unique_ptr<CompositeSerieRec>> m_lstCompositeBasicLists;  // one per identifier
  TCustomAfterDateManager& m_AfterDateManager;
  TMarketSession m_MarketSession;
  TStudyList m_StudyList;
  std::int32_t m_StudyIndex = 0;
  bool m_bStudysChanged = false;
  std::map<std::int32_t, RecStudy*> m_StudyDict;
  bool m_bHasDaily = false;
  bool m_bHasIntra = false;
  bool m_bHasFirstTrade = false;
  bool m_bIsRemoving = false;
  bool m_bIsIPO = false;
  bool m_bStudiesLoaded = false;
  bool m_bIsDeferred = false;
  std::int32_t m_nDeferredTime = 0;
  bool m_bRecvdHistory = false;
  TAdjustAsset* m_AdjustAsset = nullptr;
  bool m_bAdjustRefresh = false;  // while an adjustment change refreshes the views
  std::string m_strLastTakeIn;    // the case of the last real-time take-in, for the log
};

}  // namespace velmar

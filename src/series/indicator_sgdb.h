// A view that stands for an indicator computed over another view, its base view. It has no items of its own: it
// passes every navigation, item and study operation to the base view, and the base view's events on to its own
// listeners. The strategy language's machine keeps its indicators in a list of these. Its owner creates and frees it;
// the base view is not owned and must outlive it. Only the connector thread touches one.
#pragma once

#include "series/custom_sgdb.h"

namespace velmar {

class TIndicatorSGDB final : public TCustomSGDB, public ISGDBNotifiable {
 public:
  // a_pdbData may be null: such a view answers only what needs no base view.
  explicit TIndicatorSGDB(TCustomSGDB* a_pdbData);
  ~TIndicatorSGDB() override;

  bool ShouldNotify() const { return m_bShouldNotifyLanguage; }
  std::int32_t Count() { return Base().GetSize(); }

  // Answered here.
  std::int32_t GetValidSize() override { return Base().GetSize(); }
  std::int32_t GetFloatDigits() override;
  TSerieLevel GetLevel() override;
  std::int32_t GetOffset() override { return m_pdbData ? m_pdbData->GetOffset() : 0; }
  std::int32_t GetFactor() override { return m_pdbData ? m_pdbData->GetFactor() : 0; }
  TDataSerieIdentifier GetDataSerieID() override;
  bool IsIndicator() override { return true; }
  bool GetValue(const TCustomSGDB* Sender, double& a_sValue) override;
  // An indicator of this class has no values of its own.
  virtual bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex);

  // Passed to the base view.
  TDateTime GetDate() override { return Base().GetDate(); }
  TQuoteIdentifier GetQuoteID() override { return Base().GetQuoteID(); }
  std::int32_t GetQuoteNumber() override { return Base().GetQuoteNumber(); }
  std::int32_t GetSize() override { return Base().GetSize(); }
  std::int32_t GetActualIndex() override { return Base().GetActualIndex(); }
  std::int32_t GetMaxPriceIndex() override { return Base().GetMaxPriceIndex(); }
  std::int32_t GetMinPriceIndex() override { return Base().GetMinPriceIndex(); }
  TDateTime GetExchangeDate() override { return Base().GetExchangeDate(); }
  TQuoteIdentifier GetExchangeQuoteID() override { return Base().GetExchangeQuoteID(); }
  void SetRange(std::int32_t Value) override { Base().SetRange(Value); }
  std::int32_t GetRange() override { return Base().GetRange(); }
  void SetFirstIndex(std::int32_t Value) override { Base().SetFirstIndex(Value); }
  std::int32_t GetFirstIndex() override { return Base().GetFirstIndex(); }
  bool NextAll() override { return Base().NextAll(); }
  bool PriorAll() override { return Base().PriorAll(); }
  void First() override { Base().First(); }
  void Last() override { Base().Last(); }
  bool Next() override { return Base().Next(); }
  bool Prior() override { return Base().Prior(); }
  bool HasNext() override { return Base().HasNext(); }
  bool HasPrior() override { return Base().HasPrior(); }
  bool FirstBefore() override { return Base().FirstBefore(); }
  std::int32_t PriorN(std::int32_t offset) override { return Base().PriorN(offset); }
  std::int32_t NextN(std::int32_t offset) override { return Base().NextN(offset); }
  bool GoToIndex(std::int32_t nIndex) override { return Base().GoToIndex(nIndex); }
  void MoveBy(std::int32_t a_nCount) override { Base().MoveBy(a_nCount); }
  bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) override { return Base().GoToQuoteID(a_QuoteID); }
  bool GoToExchangeQuoteID(const TQuoteIdentifier& a_QuoteID) override { return Base().GoToExchangeQuoteID(a_QuoteID); }
  bool DeltaBetweenFirstData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override {
    return Base().DeltaBetweenFirstData(Data, nTradeNumber, delta);
  }
  bool DeltaBetweenFirstDataE(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override {
    return Base().DeltaBetweenFirstDataE(Data, nTradeNumber, delta);
  }
  using TCustomSGDB::DeltaBetweenActualData;
  bool DeltaBetweenActualData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override {
    return Base().DeltaBetweenActualData(Data, nTradeNumber, delta);
  }
  bool DeltaBetweenActualDataE(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& delta) override {
    return Base().DeltaBetweenActualDataE(Data, nTradeNumber, delta);
  }
  void SaveStudies() override { Base().SaveStudies(); }
  std::int32_t AddStudy(TByteSpan a_ByteStream) override { return Base().AddStudy(a_ByteStream); }
  void RemoveStudy(std::int32_t ID, bool bShouldSave) override { Base().RemoveStudy(ID, bShouldSave); }
  void ModifiedStudy(std::int32_t ID, TByteSpan a_ByteStream, bool bShouldSave) override {
    Base().ModifiedStudy(ID, a_ByteStream, bShouldSave);
  }
  void EndOfModification(std::int32_t ID) override { Base().EndOfModification(ID); }
  const RecStudy* GetStudy(std::int32_t Index) override { return Base().GetStudy(Index); }
  std::int32_t GetStudyCount() override { return Base().GetStudyCount(); }
  bool HasStudy(std::int32_t ID) override { return Base().HasStudy(ID); }
  bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) override {
    return Base().GetBasicDate(nPos, dtDate, bExchangeTime, bRawValue);
  }
  bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) override {
    return Base().GetBasicQuoteID(nPos, qidPos);
  }

  // The base view's events.
  void OnDataChange(TCustomSGDB& Sender, double a_curMax, double a_curMin, bool a_bUserChange) override;
  void OnRangeChange(TCustomSGDB& Sender, std::int32_t a_nRange, RangeChangeType a_RangeChangeType) override;
  void OnNewData(TCustomSGDB& Sender, std::int32_t a_nStart, TDataChangeAction a_atType) override;
  void BeforePaperChange(TCustomSGDB& Sender) override;
  void AfterPaperChange(TCustomSGDB& Sender) override;
  void OnLoadingProgress(TCustomSGDB&) override {}
  void OnDataConsistent(TCustomSGDB&, bool) override {}

 private:
  // Throws without a base view.
  TCustomSGDB& Base() const;

  TCustomSGDB* m_pdbData;
  bool m_bShouldNotifyLanguage = false;
};

}  // namespace velmar

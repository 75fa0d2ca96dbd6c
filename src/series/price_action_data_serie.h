// The price-action series (level 15) of an asset: items that the server computes and sends as history answers, kept
// in a paged storage of 88-byte items. It has no base series. The asset's calculation data creates and owns it; only
// the calculation thread touches it.
#pragma once

#include "series/custom_data_serie.h"

namespace velmar {

class TPriceActionDataSerie final : public TCustomDataSerie {
 public:
  // The calculation data passes no base series.
  TPriceActionDataSerie(IPriceSerieData& a_Data, TCustomDataSerie* a_BasicDataSerie, std::int32_t a_nOffset,
                        std::int32_t a_nFactor, TFrequencySerieUpdate a_fsuMainFrequency)
      : TCustomDataSerie(a_Data, a_BasicDataSerie, TSerieLevel::lvPriceAction, a_nOffset, a_nFactor,
                         a_fsuMainFrequency) {}

  // Every new series starts without local files and is filled from the server.
  void DeleteSerieFiles() override;
  void AddHistory(std::shared_ptr<TPageDataSerie> lstQuotes, const DataSerieRequest& a_Request) override;

  // An item has one price: open, high, low and close all read it.
  TDateTime GetDate(std::int32_t nIndex) override;
  TQuoteIdentifier GetQuoteID(std::int32_t nIndex) override;
  double GetOpen(std::int32_t nIndex) override { return GetClose(nIndex); }
  double GetMax(std::int32_t nIndex) override { return GetClose(nIndex); }
  double GetMin(std::int32_t nIndex) override { return GetClose(nIndex); }
  double GetClose(std::int32_t nIndex) override;
  double GetCloseRaw(std::int32_t nIndex) override;
  double GetVolume(std::int32_t nIndex) override;
  std::int64_t GetQuantidade(std::int32_t nIndex) override;
  Extended GetQuantidadeExtended(std::int32_t nIndex) override;
  std::uint32_t GetNegocios(std::int32_t nIndex) override;
  double GetAjuste(std::int32_t) override { return 0; }
  std::int64_t GetContratosOpen(std::int32_t) override { return 0; }
  std::int32_t GetBuyAgent(std::int32_t) override { return 0; }
  std::int32_t GetSellAgent(std::int32_t) override { return 0; }
  TTradeType GetTradeType(std::int32_t) override { return TTradeType::ttNone; }
  const QuoteRec* GetLastQuote() override { return nullptr; }
  double GetVolBuy(std::int32_t nIndex) override;
  double GetVolSell(std::int32_t nIndex) override;
  std::int64_t GetQtdBuy(std::int32_t nIndex) override;
  std::int64_t GetQtdSell(std::int32_t nIndex) override;
  std::int64_t GetNegBuy(std::int32_t nIndex) override;
  std::int64_t GetNegSell(std::int32_t nIndex) override;
  const BMCotacao* GetBookMapCote(std::int32_t) override { return nullptr; }

 private:
  // The stored value, through the asset's corporate events when this series is adjusted here.
  template <class Value, class Method>
  Value Adjusted(const PriceActionRec* item, Value PriceActionRec::*field, Method method) const;

  // The steps of a history answer. Each names the way it merged the batch.
  struct TMerge;
  void DiscardStoredForPartial(const TQuoteIdentifier& first);
  const char* MergeBatch(TMerge& merge);
  const char* MergeInside(TMerge& merge);
  void AdoptBatch(std::shared_ptr<TPageDataSerie> batch);
};

}  // namespace velmar

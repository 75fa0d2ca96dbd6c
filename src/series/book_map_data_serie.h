// The book map (level 200) of an asset: a heat map of its price book over time, in slots of 50 ms built on the
// asset's trade series. Each item holds the slot's trades, a price window around the last price, the best offers and,
// for the 35 best levels of each side, the level's price and a heat byte that says how large its quantity is against
// the rest of the book. A timer keeps adding slots while the market is quiet. The asset's calculation data owns the
// series; only the calculation thread touches it.
#pragma once

#include <cstdint>

#include "series/custom_data_serie.h"

namespace velmar {

class IPriceBook;

class TBookMapDataSerie final : public TCustomDataSerie, public IAssetBookNotifiable {
 public:
  static constexpr std::int32_t c_nSlotMs = 50;

  // BasicDataSerie is the asset's trade series and must outlive this one. The offset is the number of price steps
  // above and below the reference price that an item's window spans.
  TBookMapDataSerie(IPriceSerieData& a_Data, TCustomDataSerie* BasicDataSerie, std::int32_t a_nOffset,
                    std::int32_t a_nFactor, TFrequencySerieUpdate a_fsuMainFrequency);
  ~TBookMapDataSerie() override;

  bool TimerEnabled() const { return m_tmrBookMap.Enabled(); }
  double PriceIncrement() const { return m_sPriceIncrement; }
  // The slot timer's handler.
  void OnSlotTimer();
  // Heat and price of the 35 best levels of each side, or all 0 for an empty map.
  void FillHeatMaps(THeatMapArray& arBuyHeat, THeatMapArray& arSellHeat, TPriceMapArray& arBuyPrice,
                    TPriceMapArray& arSellPrice, bool bEmpty);

  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override;
  std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan pOldItem,
                                         TDataserieAdjustType a_datType) override;
  // Both build the map here from the last ten minutes of trades: the server keeps no book maps.
  void CreateSerieValues(bool bUpdateFromReplay) override;
  void CreateSerieValues(const TQuoteIdentifier& a_qidEnd) override;
  void Release() override;
  void Unrelease() override;
  void OnNewData(TCustomDataSerie& Sender, std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem) override;

  // The item's own fields: a book-map item is no bar.
  double GetOpen(std::int32_t nIndex) override;
  double GetMax(std::int32_t nIndex) override;
  double GetMin(std::int32_t nIndex) override;
  double GetClose(std::int32_t nIndex) override;
  double GetCloseRaw(std::int32_t nIndex) override { return GetClose(nIndex); }
  double GetVolume(std::int32_t nIndex) override;
  std::int64_t GetQuantidade(std::int32_t nIndex) override;
  Extended GetQuantidadeExtended(std::int32_t nIndex) override { return static_cast<Extended>(GetQuantidade(nIndex)); }
  std::uint32_t GetNegocios(std::int32_t nIndex) override;
  double GetAjuste(std::int32_t) override { return 0; }
  std::int64_t GetContratosOpen(std::int32_t) override { return 0; }
  const QuoteRec* GetLastQuote() override { return nullptr; }
  double GetVolBuy(std::int32_t nIndex) override;
  double GetVolSell(std::int32_t nIndex) override;
  std::int64_t GetQtdBuy(std::int32_t nIndex) override;
  std::int64_t GetQtdSell(std::int32_t nIndex) override;
  std::int64_t GetNegBuy(std::int32_t nIndex) override;
  std::int64_t GetNegSell(std::int32_t nIndex) override;

  // IAssetBookNotifiable: the timer, not the book, drives the map.
  void PriceBookChange(IPriceBook&, TBookSide, std::int32_t, TBookChangeKind) override {}
  void OfferBookChange(IOfferBook&, TBookSide, TBookChangeRange, TBookChangeKind) override {}

 private:
  IPriceBook& Book() const;
  // An item without trades around a reference price.
  BMCotacao SlotItem(TDateTime dtDate, double dReference) const;
  // An item without trades around the best offers, with the book's heat.
  BMCotacao LiveItem(TDateTime dtDate);
  void AddTrade(BMCotacao& item, const IntraSignal& trade) const;
  const IntraSignal* BaseTrade(std::int32_t nIndex) const;
  void UpdateBookStatistics();
  std::uint8_t HeatOf(std::int64_t nQtd) const;
  TDateTime ExchangeNow() const;
  template <class Value>
  Value Field(std::int32_t nIndex, Value BMCotacao::*field);

  TVelmarTimer m_tmrBookMap;
  std::int32_t m_nQtdLevels;
  std::int64_t m_nLastTriggered = 0;  // nanosecond clock of the last book statistics
  double m_dMean = 0;
  double m_dStandardDeviation = 1.0;
};

}  // namespace velmar

// The raw series of every trade of one asset (level 0, Offset 1), over which the intraday bar series are built. It
// takes history batches, real-time trades, cancellations and replay actions on the calculation thread, keeps them in
// day pages, and tells its views, the series built on it and the connector thread of every change. It subscribes to
// the real-time trades itself. The asset's calculation data creates, owns and frees it.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/market/market_signals.h"
#include "platform/exceptions.h"
#include "series/custom_data_serie.h"

namespace velmar {

VELMAR_EXCEPTION(EDataUException, Exception);

class TTradeDataSerie : public TCustomDataSerie {
 public:
  // The series, created and then checked: a stored series without a consistent point is not trusted.
  static std::unique_ptr<TTradeDataSerie> Create(IPriceSerieData& a_Data);
  explicit TTradeDataSerie(IPriceSerieData& a_Data);

  std::int32_t DaysToRequest() const { return m_DaysToRequest; }

  // Real-time trades and cancellations of one delivery; the first changed index, or -1. The series always notifies.
  std::int32_t AddQuotes(std::span<const QuoteAssetSignal> lstQuotes, bool bNotify);
  // The changed index, or -1.
  std::int32_t AddTrade(const IntraSignal& pTrade, bool bNotify);
  std::int32_t DelTrade(const TradeCancel& pTradeCancel);
  void NotifyEmptyData();
  // Deletes the day pages before the kept window and sets how many sessions to ask for.
  void TrimSerie();

  // The virtual operations.

  TDateTime GetMinRequestDate() override;
  void NotificaNewData(std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem = {}) override;
  void DeleteSerieFiles() override { TrimSerie(); }
  void CreateSerieValues(bool bUpdateFromReplay) override;
  void CreateSerieValues(const TQuoteIdentifier& a_qidEnd) override;
  void PrepareReplayAction(const ReplayActionRec& a_repActionRec) override;
  void ResetDataSerieState() override;
  void AddHistory(std::shared_ptr<TPageDataSerie> lstQuotes, const DataSerieRequest& a_Request) override;
  std::int32_t AddQuote(TByteSpan a_pQuote, bool a_bNotify) override;
  TQuoteIdentifier GetSerieRequestBeginDate() override;
  TDateTime GetDate(std::int32_t nIndex) override;
  double GetOpen(std::int32_t nIndex) override { return GetPrice(nIndex); }
  double GetMax(std::int32_t nIndex) override { return GetPrice(nIndex); }
  double GetMin(std::int32_t nIndex) override { return GetPrice(nIndex); }
  double GetClose(std::int32_t nIndex) override { return GetPrice(nIndex); }
  double GetCloseRaw(std::int32_t nIndex) override;
  double GetVolume(std::int32_t nIndex) override;
  std::int64_t GetQuantidade(std::int32_t nIndex) override;
  Extended GetQuantidadeExtended(std::int32_t nIndex) override;
  std::uint32_t GetNegocios(std::int32_t) override { return 1; }
  double GetAjuste(std::int32_t) override { return 0; }
  std::int64_t GetContratosOpen(std::int32_t) override { return 0; }
  std::int32_t GetBuyAgent(std::int32_t nIndex) override;
  std::int32_t GetSellAgent(std::int32_t nIndex) override;
  TTradeType GetTradeType(std::int32_t nIndex) override;
  const QuoteRec* GetLastQuote() override { return nullptr; }
  double GetVolBuy(std::int32_t nIndex) override;
  double GetVolSell(std::int32_t nIndex) override;
  std::int64_t GetQtdBuy(std::int32_t nIndex) override;
  std::int64_t GetQtdSell(std::int32_t nIndex) override;
  std::int64_t GetNegBuy(std::int32_t nIndex) override;
  std::int64_t GetNegSell(std::int32_t nIndex) override;
  const BMCotacao* GetBookMapCote(std::int32_t) override { return nullptr; }
  TQuoteType GetQuoteType(std::int32_t) override { return TQuoteType::qtLegacy; }

 private:
  // The trade at the index, or none; a read that fails counts as none.
  std::optional<IntraSignal> TradeAt(std::int32_t nIndex);
  double GetPrice(std::int32_t nIndex);
  // The trade at the index when an aggressor made it.
  std::optional<IntraSignal> AggressorTradeAt(std::int32_t nIndex);
  void Report(std::int32_t nIndex, TDataChangeAction action, TByteSpan pOldItem = {});

  // One delivery of AddQuotes, sorted: the trades that extend the series, and the trades and cancellations that change
  // what it holds.
  struct TDelivery {
    std::vector<const QuoteAssetSignal*> lstAppend;
    std::vector<const QuoteAssetSignal*> lstEdit;
    std::array<std::int32_t, 7> arDiscarded{};  // one counter per kind, and one for kinds that have no name
    bool bSort = false;                         // the appended trades came out of order
  };
  struct TDeliveryOutcome {
    std::int32_t nFirstChanged = -1;
    std::int32_t nAppended = 0;
    std::int32_t nEdited = 0;
    std::int32_t nCancelled = 0;

    void NoteChange(std::int32_t index);  // keeps the smallest index changed
  };
  TDelivery SortDelivery(std::span<const QuoteAssetSignal> lstQuotes);
  TDeliveryOutcome ApplyDelivery(const TDelivery& delivery);
  void AppendOneTrade(const IntraSignal& trade, TDeliveryOutcome& outcome);
  void AppendTrades(const TDelivery& delivery, TDeliveryOutcome& outcome);
  void ApplyEdits(const std::vector<const QuoteAssetSignal*>& lstEdit, TDeliveryOutcome& outcome);
  void SendEditStatistic(std::string_view strKind);
  // Whether the trade can be ordered against the stored ones; throws the first time per series that it cannot.
  bool Comparable(const IntraSignal& trade);

  // History answers: the ways a batch joins the stored trades.
  std::string MergeHistory(std::shared_ptr<TPageDataSerie>& lstQuotes);
  void MergeOverlap(TPageDataSerie& batch);

  std::int32_t m_DaysToRequest = 0;
  std::int32_t m_nSendStatitic = 3;
  bool m_bLogNoVolume = true;
  bool m_bOverflowRaised = false;
};

}  // namespace velmar

// The trades of the day's market in which one agent bought or sold on one exchange, in arrival order, each with a
// position number that the connector thread uses to refer to it. Trades sit in frames of 4096 grouped by calendar
// day, so that appending never moves a stored trade and a position is found with one division. The agent-trade
// series that holds a store owns it, and so does whoever receives a copy; each is used on one thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/market/agent_records.h"

namespace velmar {

class TPlayerTradeHistory {
 public:
  static constexpr std::int64_t c_nFrameItems = 4096;

  explicit TPlayerTradeHistory(const TPlayerSerieIdentifier& PlayerSerieID);
  ~TPlayerTradeHistory();
  TPlayerTradeHistory(const TPlayerTradeHistory&) = delete;
  TPlayerTradeHistory& operator=(const TPlayerTradeHistory&) = delete;

  const TPlayerSerieIdentifier& PlayerSerieID() const { return m_PlayerSerieID; }
  std::int32_t Count() const { return m_nTotalItemCount; }
  // Slots from the first day that holds trades to the last; an empty day has none.
  std::int32_t DayCount() const { return static_cast<std::int32_t>(m_lstFiles.size()); }

  // The new position, or -1 when the trade is dated before the last day that holds trades.
  std::int32_t Add(const TPlayerTrade& trade);
  // In place: valid until the store changes. Null outside the positions.
  const TPlayerTrade* GetItem(std::int32_t nIndex);
  void Delete(std::int32_t nIndex);
  // True with the trade's position; else false with the position of the last trade before it, or -1.
  bool Find(const TAssetIdentifier& AssetID, const TQuoteIdentifier& qidQuoteID, std::int32_t& nPos);
  std::unique_ptr<TPlayerTradeHistory> Clone() const;

 private:
  // One calendar day of trades.
  struct TDataSerieFile {
    TDateTime Date = 0;
    std::int64_t ItemIndexStart = 0;
    std::int64_t ItemCount = 0;
    // Each holds up to c_nFrameItems trades and never grows past that, so its trades never move.
    std::vector<std::vector<TPlayerTrade>> Frames;
    std::uint32_t nIdentity = 0;  // for log lines

    std::int64_t FrameCount() const { return std::ssize(Frames); }
    const TPlayerTrade& At(std::int64_t nItem) const {
      return Frames[static_cast<std::size_t>(nItem / c_nFrameItems)][static_cast<std::size_t>(nItem % c_nFrameItems)];
    }
  };
  using PDataSerieFile = std::unique_ptr<TDataSerieFile>;

  std::string Name() const { return m_PlayerSerieID.ToString(); }
  PDataSerieFile NewFile(TDateTime dtDay, std::int64_t nItemIndexStart) const;
  // The slot of a date's day, or -1 before the first day. It may lie past the last slot.
  std::int32_t GetListIndex(TDateTime dtDate) const;
  // The slot that holds a position, or -1.
  std::int32_t FindSlot(std::int32_t nIndex);
  void LogMissingIndex(std::int32_t nIndex) const;
  void DeleteFile(std::int32_t nSlot);
  // The last position of the last day before the slot that holds trades, or -1.
  std::int64_t LastPositionBefore(std::int32_t nSlot) const;
  // Where the key lies in one day.
  bool FindInFile(const TDataSerieFile& file, std::int32_t nSlot, const TAssetIdentifier& AssetID,
                  const TQuoteIdentifier& qidQuoteID, std::int32_t& nPos) const;

  TPlayerSerieIdentifier m_PlayerSerieID;
  std::int32_t m_nTotalItemCount = 0;
  std::vector<PDataSerieFile> m_lstFiles;
  std::int32_t m_nLastAccessedIndex = -1;
};

}  // namespace velmar

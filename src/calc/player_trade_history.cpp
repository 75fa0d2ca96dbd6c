#include "calc/player_trade_history.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>

#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/serie_files.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowCloneNs = 50 * NanosPerMilli;

std::atomic<std::uint32_t> g_nNextFileIdentity = 0;

std::int32_t CompareKey(const TPlayerTrade& trade, const TAssetIdentifier& AssetID, const TQuoteIdentifier& qid) {
  return CompareQuoteIDAndAsset(trade.qidQuoteID, qid, trade.AssetID, AssetID);
}

}  // namespace

TPlayerTradeHistory::TPlayerTradeHistory(const TPlayerSerieIdentifier& PlayerSerieID)
    : m_PlayerSerieID(PlayerSerieID) {}

TPlayerTradeHistory::~TPlayerTradeHistory() = default;

TPlayerTradeHistory::PDataSerieFile TPlayerTradeHistory::NewFile(TDateTime dtDay, std::int64_t nItemIndexStart) const {
  auto file = std::make_unique<TDataSerieFile>();
  file->Date = dtDay;
  file->ItemIndexStart = nItemIndexStart;
  file->nIdentity = ++g_nNextFileIdentity;
  return file;
}

std::int32_t TPlayerTradeHistory::GetListIndex(TDateTime dtDate) const {
  std::int32_t result = -1;
  Guarded(
      [&] {
        if (m_lstFiles.empty() || !m_lstFiles.front() || m_lstFiles.front()->ItemCount == 0) return;
        const TDateTime dtFirst = m_lstFiles.front()->Date;
        if (CompareDateTimeMS(DateOf(dtDate), dtFirst) < 0) return;
        result = static_cast<std::int32_t>(std::llround(DateOf(dtDate) - dtFirst));
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this,
            fmt::format("TPlayerTradeHistory.GetListIndex: {} | {} | Date: {} MinDate: {}", Name(), error,
                        DateTimeToLogStr(dtDate),
                        m_lstFiles.empty() || !m_lstFiles.front() ? "" : DateTimeToLogStr(m_lstFiles.front()->Date)));
        result = -1;
      });
  return result;
}

// Appending.

std::int32_t TPlayerTradeHistory::Add(const TPlayerTrade& trade) {
  std::int32_t result = -1;
  Guarded(
      [&] {
        const TDateTime dtDay = DateOf(trade.qidQuoteID.dtDate);
        std::size_t nSlot = 0;
        if (m_lstFiles.empty()) {
          m_lstFiles.push_back(NewFile(dtDay, 0));
        } else {
          nSlot = m_lstFiles.size() - 1;
          const int order = CompareDateTimeMS(dtDay, m_lstFiles[nSlot]->Date);
          if (order > 0) {
            const auto nGap = static_cast<std::size_t>(std::llround(dtDay - m_lstFiles[nSlot]->Date)) - 1;
            m_lstFiles.resize(m_lstFiles.size() + nGap);
            m_lstFiles.push_back(NewFile(dtDay, m_nTotalItemCount));
            nSlot = m_lstFiles.size() - 1;
          } else if (order < 0) {
            // Only a day that holds no trade yet may be passed over backwards.
            while (nSlot > 0 && m_lstFiles[nSlot]->ItemCount == 0 &&
                   CompareDateTimeMS(dtDay, m_lstFiles[nSlot]->Date) < 0) {
              do --nSlot;
              while (nSlot > 0 && !m_lstFiles[nSlot]);
            }
            if (!m_lstFiles[nSlot] || CompareDateTimeMS(dtDay, m_lstFiles[nSlot]->Date) < 0) {
              throw Exception("Tentativa de adicionar quote no fim da lista com data menor que o último");
            }
          }
        }
        TDataSerieFile& file = *m_lstFiles[nSlot];
        if (file.ItemCount % c_nFrameItems == 0) {
          file.Frames.emplace_back().reserve(static_cast<std::size_t>(c_nFrameItems));
        }
        file.Frames[static_cast<std::size_t>(file.ItemCount / c_nFrameItems)].push_back(trade);
        ++file.ItemCount;
        for (std::size_t later = nSlot + 1; later < m_lstFiles.size(); ++later) {
          if (m_lstFiles[later]) ++m_lstFiles[later]->ItemIndexStart;
        }
        result = m_nTotalItemCount++;
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TPlayerTradeHistory.Add: {} | {}", Name(), error));
        result = -1;
      });
  return result;
}

// Looking up by position.

std::int32_t TPlayerTradeHistory::FindSlot(std::int32_t nIndex) {
  const auto holds = [&](std::int32_t nSlot) {
    const TDataSerieFile* file = m_lstFiles[static_cast<std::size_t>(nSlot)].get();
    return file && nIndex >= file->ItemIndexStart && nIndex < file->ItemIndexStart + file->ItemCount;
  };
  if (m_nLastAccessedIndex >= 0 && m_nLastAccessedIndex < DayCount() && holds(m_nLastAccessedIndex)) {
    return m_nLastAccessedIndex;
  }
  for (std::int32_t nSlot = DayCount() - 1; nSlot >= 0; --nSlot) {
    if (holds(nSlot)) return m_nLastAccessedIndex = nSlot;
  }
  return -1;
}

const TPlayerTrade* TPlayerTradeHistory::GetItem(std::int32_t nIndex) {
  if (nIndex < 0 || nIndex >= m_nTotalItemCount) return nullptr;
  const std::int32_t nSlot = FindSlot(nIndex);
  if (nSlot < 0) {
    LogMissingIndex(nIndex);
    return nullptr;
  }
  const TDataSerieFile& file = *m_lstFiles[static_cast<std::size_t>(nSlot)];
  return &file.At(nIndex - file.ItemIndexStart);
}

void TPlayerTradeHistory::LogMissingIndex(std::int32_t nIndex) const {
  LogCalcPerformance(fmt::format("TPlayerTradeHistory.GetItem: nIndex: {} | Serie: {} | TotalItemCount {}", nIndex,
                                 Name(), m_nTotalItemCount));
  for (std::int32_t nSlot = 0; nSlot < DayCount(); ++nSlot) {
    if (const TDataSerieFile* file = m_lstFiles[static_cast<std::size_t>(nSlot)].get()) {
      LogCalcPerformance(fmt::format("    {}: Date: {} | IndexStart {} | ItemCount {}", nSlot, DateToStr(file->Date),
                                     file->ItemIndexStart, file->ItemCount));
    } else {
      AppendLogError("    {}: Nil", nSlot);
    }
  }
  TExceptionObject::SilentException(
      this, fmt::format("TPlayerTradeHistory.GetItem: Index ({}/{}) not found inside serie {}", nIndex,
                        m_nTotalItemCount, Name()));
}

// Removing.

void TPlayerTradeHistory::DeleteFile(std::int32_t nSlot) {
  Guarded(
      [&] {
        PDataSerieFile& file = m_lstFiles[static_cast<std::size_t>(nSlot)];
        if (!file) return;
        LogCalcPerformance(fmt::format("TPlayerTradeHistory.DeleteFile: {} | {:08X}", Name(), file->nIdentity));
        file.reset();
      },
      [&](const std::string&) {
        m_lstFiles[static_cast<std::size_t>(nSlot)].reset();
        TExceptionObject::SilentException(this,
                                          fmt::format("TPlayerTradeHistory.DeleteFile : {}/{}", nSlot, DayCount()));
      });
}

void TPlayerTradeHistory::Delete(std::int32_t nIndex) {
  if (nIndex < 0 || nIndex >= m_nTotalItemCount) return;
  const std::int32_t nSlot = FindSlot(nIndex);
  if (nSlot < 0) return;
  TDataSerieFile& file = *m_lstFiles[static_cast<std::size_t>(nSlot)];
  // Later trades of the day move down by one, across the frames.
  const std::int64_t nItem = nIndex - file.ItemIndexStart;
  auto nFrame = static_cast<std::size_t>(nItem / c_nFrameItems);
  auto& first = file.Frames[nFrame];
  first.erase(first.begin() + static_cast<std::ptrdiff_t>(nItem % c_nFrameItems));
  for (++nFrame; nFrame < file.Frames.size(); ++nFrame) {
    auto& frame = file.Frames[nFrame];
    file.Frames[nFrame - 1].push_back(std::move(frame.front()));
    frame.erase(frame.begin());
  }
  if (file.Frames.back().empty()) file.Frames.pop_back();
  --file.ItemCount;
  --m_nTotalItemCount;
  for (std::size_t later = static_cast<std::size_t>(nSlot) + 1; later < m_lstFiles.size(); ++later) {
    if (m_lstFiles[later]) --m_lstFiles[later]->ItemIndexStart;
  }
  if (file.ItemCount > 0) return;

  const auto nLast = static_cast<std::int32_t>(m_lstFiles.size()) - 1;
  if (nSlot == nLast) {
    // The day goes with the empty days before it.
    std::int32_t nKeep = nSlot;
    do {
      DeleteFile(nKeep--);
    } while (nKeep >= 0 && !m_lstFiles[static_cast<std::size_t>(nKeep)]);
    m_lstFiles.resize(static_cast<std::size_t>(nKeep + 1));
    m_nLastAccessedIndex = -1;
  } else if (nSlot == 0) {
    // The next day that holds trades becomes the first slot.
    std::int32_t nNext = 0;
    do {
      DeleteFile(nNext++);
    } while (nNext <= nLast && !m_lstFiles[static_cast<std::size_t>(nNext)]);
    m_lstFiles.erase(m_lstFiles.begin(), m_lstFiles.begin() + nNext);
    m_nLastAccessedIndex = -1;
  } else {
    DeleteFile(nSlot);
  }
}

// Looking up by quote identifier.

std::int64_t TPlayerTradeHistory::LastPositionBefore(std::int32_t nSlot) const {
  for (std::int32_t slot = std::min(nSlot, DayCount()) - 1; slot >= 0; --slot) {
    if (const TDataSerieFile* file = m_lstFiles[static_cast<std::size_t>(slot)].get()) {
      return file->ItemIndexStart + file->ItemCount - 1;
    }
  }
  return -1;
}

bool TPlayerTradeHistory::Find(const TAssetIdentifier& AssetID, const TQuoteIdentifier& qidQuoteID,
                               std::int32_t& nPos) {
  nPos = -1;
  if (!IsValidSearchDate(qidQuoteID.dtDate)) return false;
  const std::int32_t nSlot = GetListIndex(qidQuoteID.dtDate);
  if (nSlot < 0 || nSlot >= DayCount() || !m_lstFiles[static_cast<std::size_t>(nSlot)]) {
    // The last trade of an earlier day.
    if (nSlot >= 0) {
      const TDateTime dtDay = DateOf(qidQuoteID.dtDate);
      for (std::int32_t slot = std::min(nSlot, DayCount() - 1); slot >= 0; --slot) {
        const TDataSerieFile* file = m_lstFiles[static_cast<std::size_t>(slot)].get();
        if (file && CompareDateTimeMS(file->Date, dtDay) < 0) {
          nPos = static_cast<std::int32_t>(file->ItemIndexStart + file->ItemCount - 1);
          break;
        }
      }
    }
    return false;
  }
  return FindInFile(*m_lstFiles[static_cast<std::size_t>(nSlot)], nSlot, AssetID, qidQuoteID, nPos);
}

bool TPlayerTradeHistory::FindInFile(const TDataSerieFile& file, std::int32_t nSlot, const TAssetIdentifier& AssetID,
                                     const TQuoteIdentifier& qidQuoteID, std::int32_t& nPos) const {
  if (file.FrameCount() == 0) {
    AppendLogError("TPlayerTradeHistory.Find: Não achou frame nem arquivo {} DtFile={} ListIndex={} dtSerach={}",
                   Name(), DateToStr(file.Date), nSlot, DateTimeToLogStr(qidQuoteID.dtDate));
    return false;
  }
  const auto compare = [&](const TPlayerTrade& trade) { return CompareKey(trade, AssetID, qidQuoteID); };
  // The frame: the last one whose first trade does not sort after the key.
  std::int64_t nFrame = -1;
  const std::int64_t nLastFrame = file.FrameCount() - 1;
  if (compare(file.Frames.back().front()) <= 0) {
    nFrame = nLastFrame;
  } else {
    std::int64_t low = 0;
    std::int64_t high = nLastFrame - 1;
    while (low <= high) {
      const std::int64_t middle = (low + high) / 2;
      const std::int32_t order = compare(file.Frames[static_cast<std::size_t>(middle)].front());
      if (order == 0) {
        nPos = static_cast<std::int32_t>(file.ItemIndexStart + middle * c_nFrameItems);
        return true;
      }
      if (order < 0) {
        nFrame = middle;
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
  }
  if (nFrame < 0) {
    const bool bSameDay = CompareDateTimeMS(DateOf(qidQuoteID.dtDate), file.Date) == 0;
    nPos = bSameDay && nSlot > 0 ? static_cast<std::int32_t>(LastPositionBefore(nSlot)) : -1;
    return false;
  }
  // Within the frame: the exact trade, or else the last one before the key.
  const auto& frame = file.Frames[static_cast<std::size_t>(nFrame)];
  std::int64_t low = 0;
  std::int64_t high = std::ssize(frame) - 1;
  std::int64_t nBefore = -1;
  while (low <= high) {
    const std::int64_t middle = (low + high) / 2;
    const std::int32_t order = compare(frame[static_cast<std::size_t>(middle)]);
    if (order == 0) {
      nPos = static_cast<std::int32_t>(file.ItemIndexStart + nFrame * c_nFrameItems + middle);
      return true;
    }
    if (order < 0) {
      nBefore = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  nPos = static_cast<std::int32_t>(file.ItemIndexStart + nFrame * c_nFrameItems + nBefore);
  return false;
}

// Copying.

std::unique_ptr<TPlayerTradeHistory> TPlayerTradeHistory::Clone() const {
  const TStopwatch stopwatch;
  auto clone = std::make_unique<TPlayerTradeHistory>(m_PlayerSerieID);
  clone->m_nTotalItemCount = m_nTotalItemCount;
  std::int64_t nFrames = 0;
  clone->m_lstFiles.reserve(m_lstFiles.size());
  for (const PDataSerieFile& file : m_lstFiles) {
    if (!file) {
      clone->m_lstFiles.emplace_back();
      continue;
    }
    PDataSerieFile copy = NewFile(file->Date, file->ItemIndexStart);
    copy->ItemCount = file->ItemCount;
    for (const auto& frame : file->Frames) {
      copy->Frames.emplace_back().reserve(static_cast<std::size_t>(c_nFrameItems));
      copy->Frames.back().assign(frame.begin(), frame.end());
      ++nFrames;
    }
    clone->m_lstFiles.push_back(std::move(copy));
  }
  if (const std::int64_t ns = stopwatch.ElapsedNanos(); ns >= c_nSlowCloneNs) {
    LogCalcPerformance(
        fmt::format("TPlayerTradeHistory.Clone: {} | {} Frames Copied | 0 Files Copied | 0 Files Delayed |", Name(),
                    nFrames),
        ns);
  }
  return clone;
}

}  // namespace velmar

// Searching a paged series by date and number.
#include <algorithm>

#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/page_data_serie.h"

namespace velmar {

bool TPageDataSerie::Find(const TQuoteIdentifier& qidQuoteID, int& nPos) {
  const TQuoteIdentifier key{qidQuoteID.dtDate, m_DataSerieID.IsBookMapSerie() ? 0 : qidQuoteID.nQuoteNumber};
  nPos = -1;
  if (!IsValidSearchDate(key.dtDate)) return false;

  const int position = GetListIndex(key.dtDate);
  if (const TDataSerieFile* previous = GetPreviousFile(position)) nPos = static_cast<int>(previous->ItemIndexEnd() - 1);
  TDataSerieFile* file = FileAt(position);
  if (!file) return false;
  if (file->FrameCount() == 0) {
    AppendLogError("TPageDataSerie.Find: Não achou frame nem arquivo {} DtFile={} ListIndex={} dtSerach={}",
                   m_DataSerieID.ToString(), DateTimeToLogStr(file->Date), position, DateTimeToLogStr(key.dtDate));
    return false;
  }

  if (file->DelayedCopy) EnsureFile(*file);
  std::int64_t frame = FindFrameInMemory(*file, key);
  if (frame < 0 && file->FirstLoadedFrame() > 0) frame = FindFrameInFile(*file, key);
  return frame >= 0 && FindInFrame(*file, key, frame, nPos);
}

TQuoteIdentifier TPageDataSerie::KeyAt(TDataSerieFile& file, std::int64_t nItem) {
  return QuoteIDOf(TByteSpan(ItemAt(file, nItem), m_nItemSize));
}

// From the first frame in memory on, the last one whose first item is not later than the key.
std::int64_t TPageDataSerie::FindFrameInMemory(TDataSerieFile& file, const TQuoteIdentifier& key) {
  const auto startsLater = [&](std::int64_t frame) { return KeyAt(file, frame * m_nPageItemCount) > key; };
  std::int64_t found = -1;
  Guarded(
      [&] {
        std::int64_t low = file.FirstLoadedFrame();
        std::int64_t high = file.FrameCount() - 1;
        // Most searches are for recent items, so the last frame is tried first.
        for (std::int64_t probe = high; low <= high; probe = (low + high) / 2) {
          if (startsLater(probe)) {
            high = probe - 1;
          } else {
            found = probe;
            low = probe + 1;
          }
        }
      },
      [&](const std::string& error) {
        found = -1;
        TExceptionObject::SilentException(
            this, fmt::format("TPageDataSerie.FindFrameInMemory: DataSerie:{} Date:{}TradeNumber={} Error={}",
                              m_DataSerieID.ToString(), DateTimeToLogStr(key.dtDate), key.nQuoteNumber, error));
      });
  return found;
}

// Reads backwards in steps of 1, 32, 243, ... frames, so that a recent key does not load the whole file.
std::int64_t TPageDataSerie::FindFrameInFile(TDataSerieFile& file, const TQuoteIdentifier& key) {
  std::int64_t found = -1;
  GuardedSilent("TPageDataSerie.FindFrameInFile: ", [&] {
    std::int64_t start = file.FirstLoadedFrame();
    for (std::int64_t step = 1; found < 0 && start > 0; ++step) {
      start = std::max<std::int64_t>(start - step * step * step * step * step, 0);
      LoadFrameFromPos(file, start);
      found = FindFrameInMemory(file, key);
    }
  });
  return found;
}

// The frame's first item is not later than the key.
bool TPageDataSerie::FindInFrame(TDataSerieFile& file, const TQuoteIdentifier& key, std::int64_t nFrame, int& nPos) {
  std::int64_t low = nFrame * m_nPageItemCount;
  std::int64_t high = KeyAt(file, low) == key ? low : low + ItemsInFrame(file, nFrame) - 1;
  while (low <= high) {
    const std::int64_t middle = (low + high) / 2;
    const int order = CompareQuoteID(KeyAt(file, middle), key);
    if (order == 0) {
      nPos = static_cast<int>(file.ItemIndexStart + middle);
      return true;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  nPos = static_cast<int>(file.ItemIndexStart + high);
  return false;
}

}  // namespace velmar

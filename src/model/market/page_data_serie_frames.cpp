// The block operations on a file's frames that every change of a paged series is made of. Each loads the frames that
// it needs before it changes anything, so a frame that cannot be read leaves the series as it was.
#include <fmt/core.h>

#include <algorithm>

#include "model/market/page_data_serie.h"

namespace velmar {

int TPageDataSerie::ItemsInFrame(const TDataSerieFile& file, std::int64_t nFrame) const {
  return static_cast<int>(std::min<std::int64_t>(m_nPageItemCount, file.ItemCount - nFrame * m_nPageItemCount));
}

TSerieFrame TPageDataSerie::AllocFrame() const {
  return std::make_unique_for_overwrite<std::uint8_t[]>(BytesOf(m_nPageItemCount));
}

TSerieFrame TPageDataSerie::CloneFrame(const TDataSerieFile& file, std::int64_t nFrame) const {
  TSerieFrame copy = AllocFrame();
  std::memcpy(copy.get(), file.Frames[nFrame].get(), BytesOf(ItemsInFrame(file, nFrame)));
  return copy;
}

std::uint8_t* TPageDataSerie::TryItemAt(TDataSerieFile& file, std::int64_t nItem) {
  const std::int64_t number = nItem / m_nPageItemCount;
  const TSerieFrame& frame = CheckedAt(file.Frames, number);
  if (!frame) LoadFrameAtPos(file, number);
  return frame ? frame.get() + BytesOf(nItem % m_nPageItemCount) : nullptr;
}

std::uint8_t* TPageDataSerie::ItemAt(TDataSerieFile& file, std::int64_t nItem) {
  if (std::uint8_t* item = TryItemAt(file, nItem)) return item;
  throw EReadError(fmt::format("Cannot read frame {} of \"{}\"", nItem / m_nPageItemCount, PathOf(file)));
}

// Loads the frame that holds, or has room for, the item, and all later ones.
void TPageDataSerie::RequireItemsFrom(TDataSerieFile& file, std::int64_t nItem) {
  for (std::int64_t frame = nItem / m_nPageItemCount; frame < file.FrameCount(); ++frame) {
    ItemAt(file, frame * m_nPageItemCount);
  }
}

// After a cut at a frame border the last frame still counts as changed, or the save would not shorten the file.
void TPageDataSerie::MarkChanged(TDataSerieFile& file, std::int64_t nItem) {
  const std::int64_t changed = std::max<std::int64_t>(file.FrameCount() - nItem / m_nPageItemCount, 1);
  file.InvalidFrameCount = std::min(std::max(file.InvalidFrameCount, changed), file.FrameCount());
  m_nInvalidFrameListIndex = std::min(m_nInvalidFrameListIndex, PositionOf(file));
}

// Adds or cuts items at the end of the file, and moves the indices of the later files along.
void TPageDataSerie::ResizeFile(TDataSerieFile& file, std::int64_t nItemCount) {
  const std::int64_t growth = nItemCount - file.ItemCount;
  if (growth > MaxInt - Count()) ThrowArgumentOutOfRange();

  const std::int64_t frames = FramesFor(nItemCount);
  file.InvalidFrameCount = std::max<std::int64_t>(file.InvalidFrameCount + frames - file.FrameCount(), 0);
  while (file.FrameCount() < frames) file.Frames.push_back(AllocFrame());
  file.Frames.resize(frames);
  AddToItemCount(file, growth);
}

void TPageDataSerie::AddToItemCount(TDataSerieFile& file, std::int64_t nGrowth) {
  file.ItemCount += nGrowth;
  m_nTotalItemCount += static_cast<int>(nGrowth);
  for (auto later = m_lstFiles.rbegin(); later->get() != &file; ++later) {
    if (*later) (*later)->ItemIndexStart += nGrowth;
  }
}

// Makes room for nCount items, which the caller fills, in front of nItem.
void TPageDataSerie::OpenGap(TDataSerieFile& file, std::int64_t nItem, std::int64_t nCount) {
  RequireItemsFrom(file, nItem);
  std::int64_t end = file.ItemCount;
  ResizeFile(file, file.ItemCount + nCount);
  MarkChanged(file, nItem);

  const auto itemsUpToBorder = [&](std::int64_t runEnd) { return (runEnd - 1) % m_nPageItemCount + 1; };
  while (end > nItem) {
    const std::int64_t run = std::min({end - nItem, itemsUpToBorder(end), itemsUpToBorder(end + nCount)});
    end -= run;
    CopyRun(file, file, {.nSource = end, .nTarget = end + nCount, .nCount = run});
  }
}

void TPageDataSerie::RemoveItems(TDataSerieFile& file, std::int64_t nItem, std::int64_t nCount) {
  const std::int64_t following = file.ItemCount - nItem - nCount;
  if (following > 0) RequireItemsFrom(file, nItem);
  CopyItems(file, file, {.nSource = nItem + nCount, .nTarget = nItem, .nCount = following});
  ResizeFile(file, file.ItemCount - nCount);
  MarkChanged(file, nItem);
}

// The items lie within one loaded frame on either side.
void TPageDataSerie::CopyRun(const TDataSerieFile& source, TDataSerieFile& target, TCopyRun run) {
  m_LastRun = run;
  const auto at = [&](const TDataSerieFile& file, std::int64_t item) {
    return file.Frames[item / m_nPageItemCount].get() + BytesOf(item % m_nPageItemCount);
  };
  std::memmove(at(target, run.nTarget), at(source, run.nSource), BytesOf(run.nCount));
}

// From the first item to the last, between loaded frames.
void TPageDataSerie::CopyItems(const TDataSerieFile& source, TDataSerieFile& target, TCopyRun items) {
  const auto room = [&](std::int64_t item) { return m_nPageItemCount - item % m_nPageItemCount; };
  while (items.nCount > 0) {
    const std::int64_t run = std::min({items.nCount, room(items.nSource), room(items.nTarget)});
    CopyRun(source, target, {items.nSource, items.nTarget, run});
    items = {items.nSource + run, items.nTarget + run, items.nCount - run};
  }
}

void TPageDataSerie::InsertItems(TPageDataSerie& remote, TDataSerieFile& source, TDataSerieFile& target,
                                 TCopyRun items) {
  if (items.nCount <= 0) return;
  for (std::int64_t frame = items.nSource / m_nPageItemCount; frame < FramesFor(items.nSource + items.nCount);
       ++frame) {
    remote.ItemAt(source, frame * m_nPageItemCount);
  }
  OpenGap(target, items.nTarget, items.nCount);
  CopyItems(source, target, items);
}

void TPageDataSerie::ReleaseMemory() {
  for (const auto& file : m_lstFiles) {
    if (!file) continue;
    // New items go to the last frame of the last file.
    const std::int64_t kept = std::max<std::int64_t>(file->InvalidFrameCount, file == m_lstFiles.back() ? 1 : 0);
    for (std::int64_t frame = 0; frame < file->FrameCount() - kept; ++frame) file->Frames[frame].reset();
  }
  if (m_Parent) m_Parent->ResetLastAccessedQuote();
}

}  // namespace velmar

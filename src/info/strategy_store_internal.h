// What the three sources of the strategy-store decoder share.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/byte_writer.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"

namespace velmar::store {

// Every request is built in a buffer of this size.
inline constexpr std::size_t c_nFrameBuffer = 3072;

// Byte 4 of a request frame.
enum TStoreRequest : std::uint8_t {
  srStrategyList = 1,
  srMediaFile = 2,
  srEditOrCreatePlan = 3,
  srUploadMedia = 4,
  srPlanAction = 5,
  srDeleteMedia = 6,
  srSearchStrategy = 7,
  srNameCheck = 8,
  srSignContract = 9,
  srContract = 10,
  srGalleryMedia = 11,
};

// The front end's main window takes every result; the library has none, so each post is logged and dropped.
template <class... Values>
void PostToMainWindow(TMessageID id, Values&&... payload) {
  SafePostMessage(MainWindowHandle, id, std::forward<Values>(payload)...);
}

// A whole list goes only to a window that exists; without one it is dropped here.
template <class List>
void PostListToMainWindow(TMessageID id, List&& list, std::uint8_t flag) {
  if (MainWindowHandle != NoWindow) PostToMainWindow(id, std::forward<List>(list), flag);
}

// A text as long as fits before the buffer's end, cut between characters; its count is of the bytes written.
void WriteCutText(TByteWriter& out, std::string_view text);

// The rounded share of `part` in `whole`, at most 100.
std::int32_t Percent(std::int64_t part, std::int64_t whole);

}  // namespace velmar::store

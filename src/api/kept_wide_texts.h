// UTF-16 texts that the callbacks give again and again, one for each value of a byte: made at their first use and
// kept for the life of the process, so that a callback's argument may point at them. Any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace velmar {

namespace kept_wide_texts_detail {

// Made once for each value, out of the callers' way.
template <class Make>
[[gnu::noinline]] const std::u16string& MakeKept(std::atomic<const std::u16string*>& slot, Make& make) {
  auto made = std::make_unique<const std::u16string>(make());
  const std::u16string* kept = nullptr;
  if (slot.compare_exchange_strong(kept, made.get(), std::memory_order_acq_rel)) return *made.release();
  return *kept;
}

}  // namespace kept_wide_texts_detail

// The text of `value` among those of `Kind`, made by `make()` when it has none yet. Two threads that make it at once
// make it alike; the first one kept is the one given. A text that is kept already is found in line.
template <class Kind, class Make>
[[gnu::always_inline]] inline const std::u16string& KeptWideText(std::uint8_t value, Make&& make) {
  static constinit std::array<std::atomic<const std::u16string*>, 256> s_Texts{};
  std::atomic<const std::u16string*>& slot = s_Texts[value];
  if (const std::u16string* text = slot.load(std::memory_order_acquire)) [[likely]]
    return *text;
  return kept_wide_texts_detail::MakeKept(slot, make);
}

}  // namespace velmar

#include "core/log_name.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "core/process_wide.h"

namespace velmar {

constinit log_name_detail::TNameSlots log_name_detail::g_arNameSlots{};
static_assert(std::is_trivially_destructible_v<log_name_detail::TNameSlots>);

namespace {

using log_name_detail::g_arNameSlots;
using log_name_detail::TNameEntry;

// The names that log lines showed, each made once by its naming function, which gives it from the value alone, in
// the slots from its own on; two threads that add the same name at once both make it, and the first to fill the slot
// keeps it.
class TRememberedNames {
 public:
  // Found or added in the slots from the name's own on. Null once they are all taken by others, which the library's
  // few hundred names do not come near.
  static const TNameEntry* Find(log_name_detail::TAnyNameOf nameOf, std::int64_t value,
                                log_name_detail::TCallNameOf call) {
    std::size_t slot = log_name_detail::NameSlotOf(nameOf, value);
    for (std::size_t probe = 0; probe < c_nMaxProbes; ++probe, slot = (slot + 1) % g_arNameSlots.size()) {
      const TNameEntry* entry = g_arNameSlots[slot].load(std::memory_order_acquire);
      if (!entry) entry = Add(g_arNameSlots[slot], nameOf, value, call);
      if (IsOf(*entry, nameOf, value)) return entry;
    }
    return nullptr;
  }

 private:
  static constexpr std::size_t c_nMaxProbes = 16;

  static bool IsOf(const TNameEntry& entry, log_name_detail::TAnyNameOf nameOf, std::int64_t value) {
    return entry.NameOf == nameOf && entry.nValue == value;
  }

  // The slot's entry: this one, or the one that another thread put there first.
  static const TNameEntry* Add(std::atomic<const TNameEntry*>& slot, log_name_detail::TAnyNameOf nameOf,
                               std::int64_t value, log_name_detail::TCallNameOf call) {
    auto entry = std::make_unique<TNameEntry>(TNameEntry{nameOf, value, call(nameOf, value)});
    const TNameEntry* found = nullptr;
    if (!slot.compare_exchange_strong(found, entry.get(), std::memory_order_acq_rel)) return found;
    return entry.release();
  }
};

// The names that find no slot, which only a process that knows more names than the slots hold has: kept under a
// lock, and as long as the process runs, like those in the slots.
struct TNamesBeyondSlots {
  std::mutex csNames;
  std::map<std::pair<log_name_detail::TAnyNameOf, std::int64_t>, std::string> dctNames;
};

}  // namespace

// Found or added in the slots from its own on, or else among those that find no slot.
std::string_view log_name_detail::NameBeyondOwnSlot(TAnyNameOf nameOf, std::int64_t value, TCallNameOf call) {
  if (const auto* entry = TRememberedNames::Find(nameOf, value, call)) return entry->strName;
  auto& beyond = ProcessWide<TNamesBeyondSlots>();
  const auto key = std::pair(nameOf, value);
  {
    const std::scoped_lock lock(beyond.csNames);
    if (const auto found = beyond.dctNames.find(key); found != beyond.dctNames.end()) return found->second;
  }
  // Made outside the lock, which a naming function that shows a name of its own would otherwise wait for; of two
  // threads that make the same name at once, the first to keep it keeps it.
  std::string name = call(nameOf, value);
  const std::scoped_lock lock(beyond.csNames);
  return beyond.dctNames.try_emplace(key, std::move(name)).first->second;
}

}  // namespace velmar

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
namespace {

// The names that log lines showed, each made once by its naming function, which gives it from the value alone. An
// entry once in its slot is never changed nor removed, so that finding one takes no lock; two threads that add the
// same name at once both make it, and the first to fill the slot keeps it.
class TRememberedNames {
 public:
  struct TEntry {
    log_name_detail::TAnyNameOf NameOf;
    std::int64_t nValue;
    std::string strName;
  };

  // The entry in the name's own slot, where nearly every name is kept, or else in the slot after it, where most of
  // the others are; null when neither holds it. A name of an order's way that another had taken the slot of was
  // otherwise looked for out of line in every line that showed it.
  const TEntry* InNearSlots(log_name_detail::TAnyNameOf nameOf, std::int64_t value) const {
    const std::size_t slot = SlotOf(nameOf, value);
    const TEntry* const entry = m_arSlots[slot].load(std::memory_order_acquire);
    if (entry && IsOf(*entry, nameOf, value)) [[likely]]
      return entry;
    const TEntry* const next = m_arSlots[(slot + 1) % m_arSlots.size()].load(std::memory_order_acquire);
    return next && IsOf(*next, nameOf, value) ? next : nullptr;
  }

  // Found or added in the slots from the name's own on. Null once they are all taken by others, which the library's
  // few hundred names do not come near.
  const TEntry* Find(log_name_detail::TAnyNameOf nameOf, std::int64_t value, log_name_detail::TCallNameOf call) {
    std::size_t slot = SlotOf(nameOf, value);
    for (std::size_t probe = 0; probe < c_nMaxProbes; ++probe, slot = (slot + 1) % m_arSlots.size()) {
      const TEntry* entry = m_arSlots[slot].load(std::memory_order_acquire);
      if (!entry) entry = Add(m_arSlots[slot], nameOf, value, call);
      if (IsOf(*entry, nameOf, value)) return entry;
    }
    return nullptr;
  }

 private:
  static constexpr int c_nSlotBits = 12;
  static constexpr std::uint64_t c_nSpread = 0x9E37'79B9'7F4A'7C15U;  // 2^64 over the golden ratio
  static constexpr std::uint64_t c_nValueSpread = 0xC2B2'AE3D'27D4'EB4FU;
  static constexpr std::size_t c_nMaxProbes = 16;

  static std::size_t SlotOf(log_name_detail::TAnyNameOf nameOf, std::int64_t value) {
    const std::uint64_t key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(nameOf)) ^
                              static_cast<std::uint64_t>(value) * c_nValueSpread;
    return (key * c_nSpread) >> (64 - c_nSlotBits);
  }

  static bool IsOf(const TEntry& entry, log_name_detail::TAnyNameOf nameOf, std::int64_t value) {
    return entry.NameOf == nameOf && entry.nValue == value;
  }

  // The slot's entry: this one, or the one that another thread put there first.
  static const TEntry* Add(std::atomic<const TEntry*>& slot, log_name_detail::TAnyNameOf nameOf, std::int64_t value,
                           log_name_detail::TCallNameOf call) {
    auto entry = std::make_unique<TEntry>(TEntry{nameOf, value, call(nameOf, value)});
    const TEntry* found = nullptr;
    if (!slot.compare_exchange_strong(found, entry.get(), std::memory_order_acq_rel)) return found;
    return entry.release();
  }

  std::array<std::atomic<const TEntry*>, std::size_t{1} << c_nSlotBits> m_arSlots{};
};

// Zeroed before any code of the library runs, so that no call asks whether it is built, and never ended: a thread
// may still show a name while a host that did not finalise is exiting.
constinit TRememberedNames g_RememberedNames;
static_assert(std::is_trivially_destructible_v<TRememberedNames>);

}  // namespace

namespace {

// The names that find no slot, which only a process that knows more names than the slots hold has: kept under a
// lock, and as long as the process runs, like those in the slots.
struct TNamesBeyondSlots {
  std::mutex csNames;
  std::map<std::pair<log_name_detail::TAnyNameOf, std::int64_t>, std::string> dctNames;
};

// A name that is in neither of its near slots: found or added in the slots from its own on, or else among those that
// find no slot. Away from the look at the near slots, which then saves no registers.
[[gnu::noinline]] std::string_view NameBeyondOwnSlot(log_name_detail::TAnyNameOf nameOf, std::int64_t value,
                                                     log_name_detail::TCallNameOf call) {
  if (const auto* entry = g_RememberedNames.Find(nameOf, value, call)) return entry->strName;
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

}  // namespace

std::string_view log_name_detail::RememberedName(TAnyNameOf nameOf, std::int64_t value, TCallNameOf call) {
  if (const auto* entry = g_RememberedNames.InNearSlots(nameOf, value)) [[likely]]
    return entry->strName;
  return NameBeyondOwnSlot(nameOf, value, call);
}

}  // namespace velmar

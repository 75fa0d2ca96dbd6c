/*
 * Passes usage statistics to one process-wide writer, or to a diversion callback, which goes first
 * when set. With neither, a statistic is dropped. InitializeStatisticWriter starts the writer and
 * then opens the route for statistics sent by number; FreeStatisticWriter closes that route before
 * it takes the writer away.
 */
#include "logging/usage_statistics.h"

#include <memory>

#include "core/build_profile.h"
#include "core/guarded.h"
#include "core/statistics.h"
#include "logging/sink_slot.h"
#include "logging/statistic_writer.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

// Owns the writer, but not as a global destructor would: a host that exits without finalising must not wait for it.
constinit TSinkSlot<TStatisticWriter> g_StatisticWriter;
constinit std::atomic<TStatisticCallback> g_StatisticDiversion = nullptr;

void SendNumberedStatistic(int type, const std::string& message, const std::string& value, const std::string& value2) {
  GuardedSilent(
      "StatisticWriter.SendStatistic: Statistic not found in TVelmarStatisticType. This may have happened due to a "
      "missing type on ComponentStatisticWriter : Error=",
      [&] {
        // Must come before the cast, as SendStatistic checks no range itself.
        CheckIndex(type, c_nStatisticTypeCount);
        SendStatistic(static_cast<TVelmarStatisticType>(type), message, value, value2);
      });
}

}  // namespace

// A value outside the enum comes back as its number, and a known name loses its first two
// characters.
std::string StatisticTypeName(TVelmarStatisticType type) {
  if (!IsKnownEnum(type)) return std::to_string(static_cast<unsigned>(type));
  return EnumName(type).substr(2);
}

void SendStatistic(TVelmarStatisticType type, std::string_view message, std::string_view value,
                   std::string_view value2) noexcept {
  // Runs outside the guard in a noexcept function, so an exception leaving the callback would end
  // the program.
  if (const TStatisticCallback diversion = g_StatisticDiversion) return diversion(type, message, value, value2);
  if (!g_StatisticWriter.IsSet()) return;
  Guarded("StatisticWriter.SendStatistic", [&] {
    g_StatisticWriter.With([&](TStatisticWriter& writer) { writer.WriterSendStatistic(type, message, value, value2); });
  });
}

bool StatisticsTaken() noexcept {
  if (g_StatisticDiversion.load() != nullptr) return true;
  bool taken = false;
  g_StatisticWriter.With([&](const TStatisticWriter& writer) { taken = writer.Takes(); });
  return taken;
}

void RefreshStatisticInfo(std::string_view product, bool bIsDeveloper) {
  g_StatisticWriter.With([&](TStatisticWriter& writer) { writer.WriterRefreshStatisticInfo(product, bIsDeveloper); });
}

void SetStatisticClock(const TServerTimeMarker& marker) {
  g_StatisticWriter.With([&](TStatisticWriter& writer) { writer.SetClock(marker); });
}

bool InitializeStatisticWriter() {
  if (g_StatisticWriter.IsSet()) return true;
  auto writer = std::make_unique<TStatisticWriter>(GetVersionText());
  // The writer is started and waited for before it goes into the slot, so no sender meets one that
  // is not yet running. The pointer then takes over what the slot held before, to delete it on
  // return.
  writer->Start();
  writer->WaitStart();
  writer.reset(g_StatisticWriter.Exchange(writer.release()));
  SetGlobalProvider(&SendNumberedStatistic);
  return true;
}

void FreeStatisticWriter() {
  SetGlobalProvider(nullptr);
  const std::unique_ptr<TStatisticWriter> writer(g_StatisticWriter.Exchange(nullptr));
}

// Gives back the callback that was set before, so the caller can restore it; null ends the
// diversion.
TStatisticCallback DivertStatistics(TStatisticCallback callback) { return g_StatisticDiversion.exchange(callback); }

}  // namespace velmar

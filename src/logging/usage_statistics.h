// Usage statistics for the maker's statistics service. Any thread. Reporting only queues; while there is no statistics
// writer, or the setting "statistics.server" is empty, it does nothing.
#pragma once

#include <string>
#include <string_view>

#include "logging/statistic_types.h"

namespace velmar {

class TServerTimeMarker;

void SendStatistic(TVelmarStatisticType type, std::string_view message, std::string_view value = {},
                   std::string_view value2 = {}) noexcept;
// Whether a statistic sent now may be queued, so that a caller need not build texts for nothing: false while there is
// no writer or its thread has ended, true while statistics are diverted.
bool StatisticsTaken() noexcept;
// The name under which the service receives a type: the member's name less its "st", or the number of a value that
// has no name.
std::string StatisticTypeName(TVelmarStatisticType type);

// Names the installation in the documents that are built from now on.
void RefreshStatisticInfo(std::string_view product, bool bIsDeveloper);
// Gives the writer the server's clock, by which it stamps the documents.
void SetStatisticClock(const TServerTimeMarker& marker);

// Starts the writer unless it exists. Always true.
bool InitializeStatisticWriter();
// Sends what is pending and waits for the writer's thread.
void FreeStatisticWriter();

// Gives every statistic to `callback` in place of the writer; null ends that. Returns the callback that it replaced.
using TStatisticCallback = void (*)(TVelmarStatisticType type, std::string_view message, std::string_view value,
                                    std::string_view value2) noexcept;
TStatisticCallback DivertStatistics(TStatisticCallback callback);

}  // namespace velmar

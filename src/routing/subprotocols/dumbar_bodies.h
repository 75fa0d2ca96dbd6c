// How the Dumbar server describes a task or a care order: the bodies of its task and care-order frames, which the
// Dumbar decoder reads on the Krovan client thread. They keep no state; the requests share the look at a spread.
#pragma once

#include "model/routing/algo_requests.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

// The bodies of tasks and care orders, from the reader's position on. A block that is longer or shorter than what
// this client reads is realigned to its stated end and logged.
void DecodeDumbarTask(TKrovanReader& in, TTaskRec& task);
void DecodeDumbarTaskStatus(TKrovanReader& in, TTaskRec& task);
void DecodeDumbarCare(TKrovanReader& in, TCareRec& care);
void DecodeDumbarCareStatus(TKrovanReader& in, TCareRec& care);

// The spread strategies that cross a buyer and a seller; their bodies carry both sides.
bool IsCrossSpreadStrategy(TSpreadStrategyType strategy);

}  // namespace velmar

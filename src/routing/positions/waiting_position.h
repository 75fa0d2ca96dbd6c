// The event that a position asset calls once a result it could not compute yet (a currency rate was still missing)
// can be had. Positions pass one of their own callbacks; an empty event means that the caller does not wait.
#pragma once

#include <functional>

namespace velmar {

class TRoteamentoBasicAsset;

// Sender is the asset whose result became available; null when the call comes from elsewhere.
using TWaitingPositionEvent = std::function<void(TRoteamentoBasicAsset* Sender)>;

}  // namespace velmar

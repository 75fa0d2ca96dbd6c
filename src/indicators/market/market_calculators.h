// Enters the market and structure calculators into the indicator factory: swings, candles, reference series, pairs
// and the structure family. The start-up sequencer calls it once, before the calculation thread runs.
#pragma once

namespace velmar {

void RegisterMarketCalculators();

}  // namespace velmar

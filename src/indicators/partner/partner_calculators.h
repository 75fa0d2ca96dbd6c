// Enters the partners' calculators into the indicator factory. The start-up sequencer calls it once, before the
// calculation thread runs.
#pragma once

namespace velmar {

void RegisterPartnerCalculators();

}  // namespace velmar

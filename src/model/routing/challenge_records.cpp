/*
 * Compares and hashes challenge account keys by broker id and trimmed account id.
 */
#include "model/routing/challenge_records.h"

#include "platform/hashes.h"
#include "platform/text.h"

namespace velmar {

bool TChallengeAccountKey::operator==(const TChallengeAccountKey& other) const {
  return nCorretoraID == other.nCorretoraID && TrimView(strAccountID) == TrimView(other.strAccountID);
}

// Must trim as operator== does, or equal keys such as "7" and " 7" could hash apart.
std::int32_t TChallengeAccountKeyComparer::GetHashCode(const TChallengeAccountKey& key) {
  return Lookup3Text(TrimView(key.strAccountID), static_cast<std::uint32_t>(key.nCorretoraID));
}

}  // namespace velmar

// A nested record that counts its own two-byte size, as the servers write the entries of their lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sandbox/wire.h"

namespace velmar::test {

// The record's fields behind their size, the two size bytes included, and the nNewerBytes that a newer server adds
// after the fields this client knows, counted in the size and sent as zeros.
inline sandbox::TFields Sized(const sandbox::TFields& fields, std::size_t nNewerBytes = 0) {
  return sandbox::TFields()
      .U16(static_cast<std::uint16_t>(2 + fields.Size() + nNewerBytes))
      .Append(fields)
      .Zeros(nNewerBytes);
}

}  // namespace velmar::test

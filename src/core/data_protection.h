// Keeps credentials encrypted, in memory and in the registry. Any thread. A failure is reported as a silent error and
// gives false. What was protected with an entropy opens only with that entropy, and only in the same data folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace velmar {

// Both work in place and leave empty data alone. After a failed protection `data` is wiped and empty; after a failed
// unprotection it is unchanged.
bool ProtectData(TBytes& data, TByteSpan entropy = {});
bool UnprotectData(TBytes& data, TByteSpan entropy = {});

// The empty text is stored as no bytes. A failure leaves the output empty.
bool ProtectText(std::string_view text, TBytes& data, TByteSpan entropy = {});
bool UnprotectText(std::string& text, TByteSpan data, TByteSpan entropy = {});

TBytes NewRandomEntropy();

// Zeroes the bytes, then empties the array.
void WipeBytes(TBytes& data);

}  // namespace velmar

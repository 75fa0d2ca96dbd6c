// The entry point of a fuzz target. libFuzzer calls it for every input it makes; the replay driver (replay_main.cpp)
// calls it for every file of a corpus, and for the shortened and flipped copies of each.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Replays a corpus through a fuzz target where libFuzzer is not linked in, as the g++ builds and CI do. Each file runs
// as it is, then cut short at every length (at most 512 cuts), then with each of its first 512 bytes flipped, so that
// even a small corpus tries the frames shortened and mutated. With --mutate it then runs that many random mutants of
// the corpus, the same for the same --seed, for long runs on builds without libFuzzer.
//
//   fuzz_krovan_frames [--mutate COUNT] [--seed N] [file or folder]...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

// A single allocation of more than this is a finding: sizes must come from counts checked against the bytes.
constexpr std::size_t c_nAllocationLimit = 256u << 20;
constexpr std::size_t c_nMaxVariants = 512;

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t Replay(const std::vector<std::uint8_t>& input) {
  LLVMFuzzerTestOneInput(input.data(), input.size());
  std::size_t runs = 1;
  const std::size_t step = std::max<std::size_t>(1, input.size() / c_nMaxVariants);
  for (std::size_t length = 0; length < input.size(); length += step, ++runs) {
    LLVMFuzzerTestOneInput(input.data(), length);
  }
  auto mutated = input;
  for (std::size_t at = 0; at < std::min(mutated.size(), c_nMaxVariants); ++at, ++runs) {
    mutated[at] ^= 0xFF;
    LLVMFuzzerTestOneInput(mutated.data(), mutated.size());
    mutated[at] ^= 0xFF;
  }
  return runs;
}

// One to four random edits: flip, set, insert or erase a byte, cut the tail, or copy a piece within.
std::vector<std::uint8_t> Mutant(std::vector<std::uint8_t> input, std::mt19937_64& random) {
  const auto below = [&](std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(random() % bound); };
  for (std::size_t edits = 1 + below(4); edits > 0; --edits) {
    const std::size_t at = below(input.size() + 1);
    switch (below(6)) {
      case 0:
        if (at < input.size()) input[at] ^= static_cast<std::uint8_t>(1u << below(8));
        break;
      case 1:
        if (at < input.size()) input[at] = static_cast<std::uint8_t>(random());
        break;
      case 2: input.insert(input.begin() + at, static_cast<std::uint8_t>(random())); break;
      case 3:
        if (at < input.size()) input.erase(input.begin() + at);
        break;
      case 4: input.resize(at); break;
      default: {
        const std::size_t from = below(input.size()), length = below(std::min<std::size_t>(input.size() - from, 64));
        const std::vector<std::uint8_t> piece(input.begin() + from, input.begin() + from + length);
        input.insert(input.begin() + std::min(at, input.size()), piece.begin(), piece.end());
      }
    }
  }
  return input;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer its option max_allocation_size_mb does the same.
void* operator new(std::size_t size) {
  if (size > c_nAllocationLimit) {
    std::fprintf(stderr, "fuzz replay: an allocation of %zu bytes\n", size);
    std::abort();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

int main(int argc, char** argv) {
  std::size_t files = 0, runs = 0, mutants = 0;
  std::uint64_t seed = 1;
  std::vector<std::vector<std::uint8_t>> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if ((argument == "--mutate" || argument == "--seed") && i + 1 < argc) {
      (argument == "--mutate" ? mutants : seed) = std::strtoull(argv[++i], nullptr, 10);
      continue;
    }
    const std::filesystem::path path(argument);
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
      std::ranges::sort(inputs);
    } else {
      inputs.push_back(path);
    }
    for (const auto& input : inputs) {
      corpus.push_back(ReadFile(input));
      runs += Replay(corpus.back());
      ++files;
    }
  }
  std::printf("replayed %zu files in %zu runs\n", files, runs);
  std::mt19937_64 random(seed);
  for (std::size_t done = 0; done < mutants && !corpus.empty(); ++done) {
    const auto input = Mutant(corpus[random() % corpus.size()], random);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  if (mutants > 0) std::printf("ran %zu mutants of seed %llu\n", mutants, static_cast<unsigned long long>(seed));
  return files == 0 ? 1 : 0;
}

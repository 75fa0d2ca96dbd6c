#include "fuzz/client_harness.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "net/custom_client_processor.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace velmar::fuzz {

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what.c_str());
  std::abort();
}

namespace {

// Memory where there is some: every saved file is synced to the disk, which would otherwise set the pace.
std::filesystem::path TemporaryRoot() {
  const std::filesystem::path memory = "/dev/shm";
  std::error_code error;
  return std::filesystem::is_directory(memory, error) && access(memory.c_str(), W_OK) == 0
             ? memory
             : std::filesystem::temp_directory_path();
}

std::string& ProcessRoot() {
  static std::string root;
  return root;
}

void RemoveProcessRoot() {
  std::error_code error;
  std::filesystem::remove_all(ProcessRoot(), error);
}

}  // namespace

void PrepareProcess() {
  static const bool prepared = [] {
    std::string& root = ProcessRoot();
    root = TemporaryRoot() / "velmar-fuzz-XXXXXX";
    if (!mkdtemp(root.data())) Fail("cannot create " + root);
    std::atexit(RemoveProcessRoot);
    ForceDirectories(JoinPath(root, "data"));
    setenv("VELMAR_DATA_DIR", JoinPath(root, "data").c_str(), 1);
    setenv("VELMAR_CONFIG_DIR", JoinPath(root, "config").c_str(), 1);
    LoadSettings();
    // Time stands still: heartbeats and time-outs would otherwise depend on how fast the machine runs.
    clock_control::Freeze();
    return true;
  }();
  (void)prepared;
}

namespace {

std::vector<std::uint64_t>& InputsByReader() {
  static std::vector<std::uint64_t> counts;
  return counts;
}

void PrintInputsByReader() {
  std::string text;
  for (std::size_t reader = 0; reader < InputsByReader().size(); ++reader) {
    text += " " + std::to_string(reader) + ":" + std::to_string(InputsByReader()[reader]);
  }
  std::fprintf(stderr, "fuzz harness: inputs by format%s\n", text.c_str());
}

// VELMAR_FUZZ_FORMAT=N sends every input to the reader N, for a run of one format; its first byte is still passed
// over. Anything else leaves the choice to the inputs.
std::optional<std::size_t> PinnedReader(std::size_t readers) {
  const char* text = std::getenv("VELMAR_FUZZ_FORMAT");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const unsigned long reader = std::strtoul(text, &end, 10);
  if (*end != 0 || reader >= readers) Fail(fmt::format("VELMAR_FUZZ_FORMAT={} names no format", text));
  return reader;
}

}  // namespace

void ReadAsFile(std::span<const TFileReader> readers, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  PrepareProcess();
  static const bool counting = (InputsByReader().resize(readers.size()), std::atexit(PrintInputsByReader), true);
  (void)counting;
  static const std::optional<std::size_t> pinned = PinnedReader(readers.size());
  const std::size_t reader = pinned.value_or(data[0] % readers.size());
  ++InputsByReader()[reader];
  try {
    readers[reader](TByteSpan(data + 1, size - 1));
  } catch (const std::exception&) {
    // What the loaders log before they go on without the file.
  }
}

TClientHarness::TClientHarness(const TClientFactory& factory, TProtocolRules rules)
    : m_Rules(std::move(rules)), m_Client(factory(m_Parent.Handle(), m_Ping)) {
  m_Client->Start();
  // The thread has its loop from its construction, so this waits for the client's own start-up to have run.
  OnClientThread([] {});
}

TClientHarness::~TClientHarness() {
  m_Client.reset();
  TMessageLoop::Current().RunPending();
}

void TClientHarness::OnClientThread(const std::function<void()>& work) const {
  auto job = std::make_shared<std::packaged_task<void()>>(work);
  auto done = job->get_future();
  if (!PostTask(m_Client->ThreadID(), [job] { (*job)(); })) Fail("the client thread is gone");
  // A hang is a finding too: a fuzzer's own time-out catches it, and so does the test's.
  done.get();
}

TBytes TClientHarness::Stream(TByteSpan input) const {
  if (input.empty()) return {};
  const std::uint8_t mode = input[0];
  auto rest = input.subspan(1);
  if (mode & 1) return ToBytes(rest);

  std::optional<std::uint8_t> cut;
  if ((mode & 2) && !rest.empty()) {
    cut = rest.back();
    rest = rest.first(rest.size() - 1);
  }
  TBytes stream;
  while (rest.size() >= 2) {
    const std::uint8_t id = rest[0];
    const std::size_t length = std::min<std::size_t>(rest[1], rest.size() - 2);
    const auto frame = m_Rules.Frame(id, rest.subspan(2, length));
    stream.insert(stream.end(), frame.begin(), frame.end());
    rest = rest.subspan(2 + length);
  }
  if (cut) stream.resize(stream.size() * *cut / 256);
  return stream;
}

void TClientHarness::Run(TByteSpan input) {
  const auto stream = Stream(input);
  const std::size_t block = input.empty() ? 256 : (input[0] >> 2) * 4 + 4;
  OnClientThread([&] {
    auto& processor = m_Client->Processor();
    processor.Connected();
    for (std::size_t at = 0; at < stream.size(); at += block) {
      processor.ProcessBuffer(TByteSpan(stream).subspan(at, std::min(block, stream.size() - at)));
    }
    // Whatever the stream did, the next connection must read good frames again.
    processor.Disconnect();
    processor.Connected();
    processor.ProcessBuffer(m_Rules.GoodFrame);
    if (processor.LastDecodedMsg() != m_Rules.nGoodFrameID) Fail("a new connection no longer decodes a good frame");
    processor.Disconnect();
  });
  // What the client posted to its parent.
  TMessageLoop::Current().RunPending();
}

}  // namespace velmar::fuzz

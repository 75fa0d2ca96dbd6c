#include "logging/event_log_file.h"

#include <fmt/format.h>

#include "core/byte_reader.h"
#include "core/pseudo_rng.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace velmar {
namespace {

constexpr std::size_t c_nBufferSize = 32'768;  // characters
constexpr std::size_t c_nLongLine = 31'130;    // 95 % of the buffer
// What is kept for a later file while none can be opened.
constexpr std::size_t c_nMaxUnwrittenBytes = 4 << 20;
// The most that is moved to the file of the server's day once its clock is known.
constexpr std::int64_t c_nMaxMovedBytes = 64 << 20;

constexpr std::size_t c_nTagWidth = 17;
constexpr std::size_t c_nThreadColumnEnd = 5;
constexpr int c_nOpenAttempts = 6;
constexpr int c_nOpenRetryStepMs = 50;

std::optional<TFile> TryOpen(const std::string& path) {
  try {
    ForceDirectories(ExtractFilePath(path));
    return TFile(path, TFileMode::fmAppend, TFileShare::fsExclusive);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

std::optional<TFile> OpenWithRetries(const std::string& path) {
  // A file that cannot be created will not become creatable by waiting; one that is held may be let go.
  if (!FileExists(path)) return TryOpen(path);
  for (int attempt = 1; attempt < c_nOpenAttempts; ++attempt) {
    if (auto file = TryOpen(path)) return file;
    Sleep(attempt * c_nOpenRetryStepMs);
  }
  return TryOpen(ChangeFileExt(path, "") + "_B.log");
}

std::string LinePrefix(const TLineOrigin& origin) {
  const TLocalTime& local = origin.LocalTime;
  const TServerTime& server = origin.ServerTime;
  return fmt::format(
      "#{:.4} {:02}/{:02} {:02}:{:02}:{:02}.{:03} | {:02}:{:02}:{:02}.{:03} : ", fmt::format("{:04x}", origin.ThreadID),
      local.wDay, local.wMonth, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds, server.wHour,
      server.wMinute, server.wSecond, server.wMilliseconds);
}

std::string TagOf(std::string_view text) {
  if (!text.starts_with('#') || Utf16Length(text) <= c_nTagWidth) return "";
  // A line break this early must not be repeated inside the continuation lines.
  const std::string tag = LeftStr(text, c_nTagWidth);
  return tag.substr(0, tag.find_first_of("\r\n"));
}

}  // namespace

std::uint32_t TLineCheckChain::Next(std::string_view line) {
  std::uint32_t seed = 0;
  for (const std::uint8_t byte : AsBytes(line)) {
    seed = seed * 31 + byte;
    m_nPrevChecksum = (m_nPrevChecksum ^ byte) * 0x100'0000'01B3U;
  }
  if (m_nPrevChecksum == 0) m_nPrevChecksum = 1;  // 0 stands for the start

  TPseudoRNG random(seed);
  const std::uint64_t high = random.Next(0, UINT32_MAX);
  const std::uint64_t low = random.Next(0, UINT32_MAX);
  try {
    m_SHA256.Update(RecordBytes(m_nPrevChecksum ^ (high << 32 | low)));
    const TBytes digest = m_SHA256.Finish();
    return TByteReader(digest).UInt32();
  } catch (const std::exception&) {
    Restart();
    return 0;
  }
}

void TEventLogFile::Open(const std::string& path) {
  Flush();
  m_File.reset();
  m_File = OpenWithRetries(path);
  m_nOwnStart = m_File ? m_File->Size() : 0;
  m_Chain.Restart();
}

bool TEventLogFile::MoveTo(const std::string& path) {
  Flush();
  if (!m_File || m_File->Size() - m_nOwnStart > c_nMaxMovedBytes) return false;
  std::optional<TFile> target = OpenWithRetries(path);
  if (!target) return false;
  const std::int64_t targetStart = target->Size();
  try {
    TBytes own(static_cast<std::size_t>(m_File->Size() - m_nOwnStart));
    m_File->Seek(m_nOwnStart);
    if (m_File->Read(own) != own.size()) return false;
    target->Write(own);
  } catch (const Exception&) {
    try {
      target->Resize(targetStart);
    } catch (const Exception&) {
      // The lines are then in both files, which is better than in neither.
    }
    return false;
  }
  try {
    m_File->Resize(m_nOwnStart);
    if (m_nOwnStart == 0) DeleteFile(m_File->Path());
  } catch (const Exception&) {
    // As above.
  }
  m_File = std::move(target);
  m_nOwnStart = targetStart;
  return true;
}

void TEventLogFile::Append(std::string_view text, const TLineOrigin& origin) {
  const std::string prefix = LinePrefix(origin);
  bool bFirst = true;
  std::optional<std::string> continuation;
  for (std::size_t start = 0; (start = text.find_first_not_of("\r\n", start)) != text.npos;) {
    const std::string_view piece = text.substr(start, text.find_first_of("\r\n", start) - start);
    if (!std::exchange(bFirst, false) && !continuation) continuation = TagOf(text) + "    ";
    AppendLine(fmt::format("{}{}{}", prefix, continuation.value_or(""), piece));
    start += piece.size();
  }
}

void TEventLogFile::AppendLine(std::string line) {
  line.insert(c_nThreadColumnEnd, fmt::format(" #{:08x}", m_Chain.Next(line)));
  line += "\r\n";

  const std::size_t chars = Utf16Length(line);
  if (m_nBufferedChars + chars >= c_nBufferSize) Flush();
  if (!m_File && m_strBuffer.size() > c_nMaxUnwrittenBytes) return;
  m_strBuffer += line;
  m_nBufferedChars += chars;
  if (chars >= c_nLongLine) Flush();
}

void TEventLogFile::Flush() {
  if (!m_File || m_strBuffer.empty()) return;
  try {
    m_File->Write(m_strBuffer);
  } catch (const Exception&) {
    // The log is the only place where a full disk could be reported.
  }
  m_strBuffer.clear();
  m_nBufferedChars = 0;
  m_dtLastWrite = Now();
}

}  // namespace velmar

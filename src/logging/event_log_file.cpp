#include "logging/event_log_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <iterator>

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

// At least `width` digits, with leading zeros.
void AppendPadded(std::string& line, std::uint16_t value, std::size_t width) {
  char digits[8];
  const std::size_t count = static_cast<std::size_t>(std::to_chars(digits, std::end(digits), value).ptr - digits);
  if (count < width) line.append(width - count, '0');
  line.append(digits, count);
}

// Written out by hand: this runs for every line, and a general formatter took most of the time of a short one.
void AppendLinePrefix(std::string& line, const TLineOrigin& origin) {
  char thread[16];
  const std::string_view hex(thread, fmt::format_to_n(thread, sizeof thread, "{:04x}", origin.ThreadID).out);
  line += '#';
  line += hex.substr(0, 4);
  const auto clock = [&](const auto& time) {
    AppendPadded(line, time.wHour, 2);
    line += ':';
    AppendPadded(line, time.wMinute, 2);
    line += ':';
    AppendPadded(line, time.wSecond, 2);
    line += '.';
    AppendPadded(line, time.wMilliseconds, 3);
  };
  line += ' ';
  AppendPadded(line, origin.LocalTime.wDay, 2);
  line += '/';
  AppendPadded(line, origin.LocalTime.wMonth, 2);
  line += ' ';
  clock(origin.LocalTime);
  line += " | ";
  clock(origin.ServerTime);
  line += " : ";
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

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
  std::string prefix;
  AppendLinePrefix(prefix, origin);
  bool bFirst = true;
  std::optional<std::string> continuation;
  for (auto start = text.begin(); (start = std::find_if_not(start, text.end(), IsLineBreak)) != text.end();) {
    const auto stop = std::find_if(start, text.end(), IsLineBreak);
    if (!std::exchange(bFirst, false) && !continuation) continuation = TagOf(text) + "    ";
    m_strLine.assign(prefix);
    if (continuation) m_strLine += *continuation;
    m_strLine.append(start, stop);
    AppendLine();
    start = stop;
  }
}

// The check value goes in after the thread column and covers the line as it was without it.
void TEventLogFile::AppendLine() {
  char check[16];
  const std::string_view value(check, fmt::format_to_n(check, sizeof check, " #{:08x}", m_Chain.Next(m_strLine)).out);
  const std::size_t chars = Utf16Length(m_strLine) + value.size() + 2;
  if (m_nBufferedChars + chars >= c_nBufferSize) Flush();
  if (!m_File && m_strBuffer.size() > c_nMaxUnwrittenBytes) return;
  const std::string_view line(m_strLine);
  m_strBuffer.append(line.substr(0, c_nThreadColumnEnd)).append(value).append(line.substr(c_nThreadColumnEnd));
  m_strBuffer += "\r\n";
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

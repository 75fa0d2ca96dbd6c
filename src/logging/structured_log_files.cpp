/*
 * Turns each log entry into a fixed-size record plus two variable parts: its format's text, which
 * entries with the same format share, and the texts of its arguments. Append looks up or stores
 * the format, writes the arguments, and then writes the record holding the offsets of both. The
 * three writers buffer their bytes, and their offsets count buffered bytes too, so a record may
 * name a place that is not yet on the disk. That is why Flush has a fixed order, and why a failed
 * flush forgets the known formats.
 */
#include "logging/structured_log_files.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"

namespace velmar {
namespace {

// Compared after an entry is appended, so a buffer may grow past it by that entry's size.
constexpr std::size_t c_nBufferBytes = 32'768;

#pragma pack(push, 1)
// This is the layout on the disk, without padding. The entries writer cuts its file to a multiple
// of this size when it opens it, so another size would misread the records already in a day's
// file.
struct TEntryRecord {
  std::uint32_t pAddr;
  std::uint32_t nThreadId;
  TLogTags arTags;
  TLogLevel llLevel;
  TDateTime dtTimestamp;
  std::uint32_t nFormatOffset;
  std::uint32_t nArgumentOffset;
};
#pragma pack(pop)
static_assert(sizeof(TEntryRecord) == 28);

}  // namespace

TEnhancedBinaryWriter::TEnhancedBinaryWriter(std::string path, std::int64_t recordSize)
    : m_File(std::move(path), TFileMode::fmAppend, TFileShare::fsExclusive),
      m_nFileSize(m_File.Size() / recordSize * recordSize) {
  // With 28-byte records, a file of 100 bytes counts as 84 and the last 16 are cut. With the
  // default size of 1 nothing is.
  if (m_nFileSize != m_File.Size()) m_File.Resize(m_nFileSize);
}

void TEnhancedBinaryWriter::Flush() {
  if (Buffered() == 0) return;
  try {
    m_File.Write(m_Buffer.Written());
  } catch (const Exception&) {
    // Part of the buffer may have been written. The file goes back to the size that m_nFileSize
    // still holds, so the offsets stay true.
    m_File.Resize(m_nFileSize);
    throw;
  }
  // Must come before Discard, which empties the count. Offset() stays the same across a flush:
  // 1000 on the disk and 200 buffered become 1200 and 0.
  m_nFileSize += static_cast<std::int64_t>(Buffered());
  Discard();
}

TStructuredLogFiles::TStructuredLogFiles(const std::string& folder, const std::string& dateText)
    : m_bwEntries(JoinPath(folder, "LogStructuredEnt_" + dateText + ".ent"), sizeof(TEntryRecord)),
      m_bwFmtText(JoinPath(folder, "LogStructuredFmt_" + dateText + ".fmt")),
      m_bwBlob(JoinPath(folder, "LogStructuredBlb_" + dateText + ".blb")) {}

std::size_t TStructuredLogFiles::TFormatTextHash::operator()(std::string_view text) const noexcept {
  constexpr std::uint64_t c_nMultiplier = 0x9E37'79B9'7F4A'7C15;
  const auto word = [&](std::size_t at) {
    std::uint64_t bytes;
    std::memcpy(&bytes, text.data() + at, sizeof(bytes));
    return bytes;
  };
  std::uint64_t hash = text.size();
  if (text.size() >= sizeof(std::uint64_t)) {
    const std::size_t last = text.size() - sizeof(std::uint64_t);
    // A text of 40 bytes is read at 0, 16 and 32. One of 8 bytes is read three times at 0.
    for (const std::size_t at : {std::size_t{0}, last / 2, last}) hash = (hash ^ word(at)) * c_nMultiplier;
  } else {
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * c_nMultiplier;
  }
  // Multiplying carries bits only upwards, so the high half is folded into the low one.
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

// The reference given back points into the map, whose elements stay in place when it grows, and
// holds until a failed Flush clears it. The join waits in a lambda, so a literal that is already
// known never pays for it.
const TStructuredLogFiles::TKnownFormat& TStructuredLogFiles::FormatOf(const TFmtBlockView& block) {
  const auto text = [&]() -> std::string_view {
    if (block.strFmtHeading.empty()) return block.strFmtText;
    return m_strJoinedFormat.assign(block.strFmtHeading).append(block.strFmtText);
  };
  if (!block.bLiteralFormat) return WriteFormatString(text());
  const TLiteralFormat literal{block.strFmtHeading.data(), block.strFmtHeading.size(), block.strFmtText.data(),
                               block.strFmtText.size()};
  constexpr std::uint64_t c_nMultiplier = 0x9E37'79B9'7F4A'7C15;
  const std::uint64_t hash =
      ((reinterpret_cast<std::uintptr_t>(literal.pHeading) ^ literal.nHeadingSize) * c_nMultiplier ^
       reinterpret_cast<std::uintptr_t>(literal.pText) ^ literal.nTextSize) *
      c_nMultiplier;
  std::size_t at = (hash >> 32) % c_nLiteralSlots;
  // Ends because at least half of the slots stay empty. It leaves `at` on the empty slot that a
  // new literal may take below.
  for (; m_arLiteralFormats[at].pFormat != nullptr; at = (at + 1) % c_nLiteralSlots) {
    if (m_arLiteralFormats[at].Literal == literal) return *m_arLiteralFormats[at].pFormat;
  }
  const TKnownFormat& stored = WriteFormatString(text());
  if (m_nLiteralFormats < c_nLiteralSlots / 2) {
    m_arLiteralFormats[at] = {literal, &stored};
    ++m_nLiteralFormats;
  }
  return stored;
}

const TStructuredLogFiles::TKnownFormat& TStructuredLogFiles::WriteFormatString(std::string_view text) {
  if (const auto known = m_dictFmtTextOffsets.find(text); known != m_dictFmtTextOffsets.end()) return *known;
  // The offset is taken before WriteString moves it, and the text is parsed before anything is
  // written, so a parse that throws leaves no trace in the file.
  TStoredFormat stored{m_bwFmtText.Offset(), TFormat::Parse(text)};
  m_bwFmtText.WriteString(stored.Format.strFmtText);
  return *m_dictFmtTextOffsets.emplace(text, std::move(stored)).first;
}

void TStructuredLogFiles::Append(TFmtBlockView block, const TBaseLogEntry& entry, TDateTime serverTime) {
  const auto& [text, stored] = FormatOf(block);
  // Takes the blob's offset before the arguments are written, so that it names their count, which
  // comes first.
  const TEntryRecord record{entry.pAddr, entry.nThreadId, entry.arTags,     entry.llLevel,
                            serverTime,  stored.nOffset,  m_bwBlob.Offset()};

  TFormat::TArgumentTexts arguments(
      stored.Format, {.strFmtText = text, .arArgs = block.arArgs, .strTexts = block.strTexts}, m_ArgumentTexts);
  m_bwBlob.Write7BitEncodedInt(static_cast<std::uint32_t>(arguments.Count()));
  for (std::size_t i = 0; i < arguments.Count(); ++i) arguments.WriteNext(m_bwBlob);
  m_bwEntries.Write(RecordBytes(record));

  // Comes last, as a failed flush clears the map that `text` and `stored` refer to.
  if (std::max({m_bwEntries.Buffered(), m_bwFmtText.Buffered(), m_bwBlob.Buffered()}) >= c_nBufferBytes) Flush();
}

// The entries go last, so that none on the disk ever points at bytes that are not.
void TStructuredLogFiles::Flush() {
  const auto files = {&m_bwFmtText, &m_bwBlob, &m_bwEntries};
  try {
    for (TEnhancedBinaryWriter* file : files) file->Flush();
  } catch (const Exception&) {
    // What an earlier file already took stays there with no entry pointing at it. The formats must
    // be forgotten with the buffers, as their offsets may name dropped bytes; the next entry that
    // uses one stores it again.
    for (TEnhancedBinaryWriter* file : files) file->Discard();
    m_arLiteralFormats.fill({});
    m_nLiteralFormats = 0;
    m_dictFmtTextOffsets.clear();
  }
}

}  // namespace velmar

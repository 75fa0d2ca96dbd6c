/*
 * Reads and writes length-prefixed sections. The writer puts a placeholder where the length
 * belongs and patches it when the section ends; spliced pieces stay in their own buffers until
 * Pieces or Take puts them in order. The reader remembers where a section's body starts and its
 * stored length, from which it works out what remains and where to skip to. The file helper owns
 * the bytes that its reader views, so it points the reader at them again after loading or writing.
 */
#include "core/sectioned_binary.h"

#include <algorithm>

#include "logging/log.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nOpenSectionLength = -1;
constexpr int c_nMaxCountBytes = 5;

std::string FileTimeText(TDateTime time) { return FormatDateTime("dd/mm/yyyy hh:mm:ss.zzz", time); }

}  // namespace

// The text is encoded into a scratch writer first, because the count that precedes it is in
// encoded bytes. A count of 300 goes out as 0xAC, 0x02.
void Write7BitString(TByteWriter& out, std::string_view text, TTextEncoding encoding) {
  TByteWriter encoded;
  encoded.Chars(text, encoding);
  std::size_t count = encoded.Position();
  for (; count >= 0x80; count >>= 7) out.Byte(static_cast<std::uint8_t>(count | 0x80));
  out.Byte(static_cast<std::uint8_t>(count));
  out.Bytes(encoded.Written());
}

void TSectionedBinaryWriter::BeginSection() {
  if (m_bInsideSection) throw EAssertionFailed("Não é possível chamar BeginSection recursivamente");
  m_nStartSection = Position();
  m_nSplicedInSection = 0;
  m_bInsideSection = true;
  // Stays in the file if EndSection is never called; SectionEnd then takes the section to run to
  // the end of the bytes.
  Int32(c_nOpenSectionLength);
}

void TSectionedBinaryWriter::EndSection() {
  if (!m_bInsideSection) throw EAssertionFailed("EndSection without BeginSection");
  m_bInsideSection = false;
  // The length leaves out its own four bytes. With the section at 10, Position() at 20 and 20
  // bytes spliced in, it is 20 - 10 - 4 + 20 = 26.
  At(m_nStartSection)
      .Int32(static_cast<std::int32_t>(Position() - m_nStartSection - sizeof(std::int32_t) + m_nSplicedInSection));
}

void TSectionedBinaryWriter::Splice(std::unique_ptr<TByteWriter> piece) {
  if (!piece || piece->Position() == 0) return;
  if (m_bInsideSection) m_nSplicedInSection += piece->Position();
  // Position() never decreases between splices, so the list stays sorted, as Pieces needs.
  m_lstSplices.push_back({Position(), std::move(piece)});
}

std::vector<TByteSpan> TSectionedBinaryWriter::Pieces() const {
  const TByteSpan own = TByteWriter::Written();
  std::vector<TByteSpan> pieces;
  pieces.reserve(2 * m_lstSplices.size() + 1);
  std::size_t from = 0;
  for (const TSplice& splice : m_lstSplices) {
    // Two splices at the same position follow each other with no empty span between. With 10 own
    // bytes and splices A and B at 4, the result is own 0-3, A, B, own 4-9.
    if (splice.nAt > from) pieces.push_back(own.subspan(from, splice.nAt - from));
    pieces.push_back(splice.Piece->Written());
    from = splice.nAt;
  }
  if (own.size() > from) pieces.push_back(own.subspan(from));
  return pieces;
}

TByteSpan TSectionedBinaryWriter::Written() const {
  if (!m_lstSplices.empty()) throw EAssertionFailed("Written of a stream with spliced bytes");
  return TByteWriter::Written();
}

TBytes TSectionedBinaryWriter::Take() {
  if (m_lstSplices.empty()) return TByteWriter::Take();
  TBytes joined;
  for (const TByteSpan piece : Pieces()) joined.insert(joined.end(), piece.begin(), piece.end());
  // Only after the join, since the spans from Pieces point into these buffers.
  m_lstSplices.clear();
  TByteWriter::Take();
  return joined;
}

std::int32_t TSectionedBinaryReader::BeginRead() {
  if (m_bInsideSection) throw EAssertionFailed("Não é possível ler uma sessão recursivamente");
  m_nEndSection = Int32();
  m_nStartSection = Position();
  m_bInsideSection = true;
  return m_nEndSection;
}

std::int32_t TSectionedBinaryReader::SkipCurrent() {
  m_bInsideSection = false;
  const auto consumed = static_cast<std::int32_t>(Position() - m_nStartSection);
  Seek(SectionEnd());
  return consumed;
}

std::size_t TSectionedBinaryReader::SectionEnd() const {
  return m_nEndSection < 0 ? Size() : std::min(m_nStartSection + m_nEndSection, Size());
}

std::size_t TSectionedBinaryReader::SectionRemaining() const {
  // A length of -1 gives 0 here, so optional fields of an unended section count as absent.
  return m_bInsideSection && m_nEndSection > 0 && Position() < SectionEnd() ? SectionEnd() - Position() : 0;
}

std::int32_t Read7BitCount(TByteReader& in) {
  std::uint32_t count = 0;
  for (int i = 0; i < c_nMaxCountBytes; ++i) {
    const std::uint8_t group = in.Byte();
    // The fifth group shifts by 28, so its high bits can make the result negative, which
    // Read7BitString refuses.
    count |= (group & 0x7FU) << (7 * i);
    if (group < 0x80) return static_cast<std::int32_t>(count);
  }
  throw EStreamError("Invalid 7 bit integer stream encoding");
}

std::string Read7BitString(TByteReader& in, TTextEncoding encoding) {
  const std::int32_t count = Read7BitCount(in);
  if (count < 0) throw EStreamError("Invalid string length");
  const auto bytes = in.Bytes(static_cast<std::size_t>(count));
  const std::size_t units = encoding == TTextEncoding::Utf16 ? bytes.size() / sizeof(char16_t) : bytes.size();
  return TByteReader(bytes).Chars(units, encoding);
}

std::string TSectionedBinaryReader::String() { return Read7BitString(*this, TTextEncoding::Utf16); }

TVelmarFileHelper::TVelmarFileHelper(std::string fileName, bool doLog)
    : m_strFileName(std::move(fileName)), m_bLog(doLog) {
  if (FileExists(m_strFileName)) {
    Load();
  } else if (m_bLog) {
    AppendLogVelmar("TVelmarFileHelper File={} does not exist", m_strFileName);
  }
}

void TVelmarFileHelper::Load() {
  m_dtiRead = GetFileTimes(m_strFileName).value_or(TFileTimes{});
  m_MemStream = ReadFileBytes(m_strFileName);
  PointReaderAt(0);
  if (!m_bLog) return;
  AppendLogVelmar("TVelmarFileHelper Reading file={} | Size={} LastAccessed={} Created={}", m_strFileName,
                  m_MemStream.size(), FileTimeText(m_dtiRead.dtAccessed), FileTimeText(m_dtiRead.dtCreated));
}

// The section that the reader is in stays open.
void TVelmarFileHelper::PointReaderAt(std::size_t position) {
  // Assigns the base part only, which renews the view of the bytes and leaves the section fields
  // alone.
  static_cast<TByteReader&>(m_Reader) = TSectionedBinaryReader(m_MemStream);
  m_Reader.Seek(position);
}

bool TVelmarFileHelper::Seek(std::int32_t position) {
  // An empty stream accepts every position from 0 up and stays at 0; otherwise the position equal
  // to the size is refused.
  if (position < 0 || (!m_MemStream.empty() && position >= std::ssize(m_MemStream))) {
    m_strLastError = fmt::format("Invalid position {}, stream size={}", position, m_MemStream.size());
    return false;
  }
  m_Reader.Seek(m_MemStream.empty() ? 0 : position);
  return true;
}

void TVelmarFileHelper::WithWriter(const std::function<void(TSectionedBinaryWriter&)>& write) {
  TSectionedBinaryWriter writer;
  write(writer);
  const std::size_t start = m_Reader.Position();
  const std::size_t end = start + writer.Position();
  // Bytes behind the written range are kept. Writing 5 bytes at position 8 of 10 grows the stream
  // to 13. Growing may move the storage, hence the new view below.
  m_MemStream.resize(std::max(m_MemStream.size(), end));
  std::ranges::copy(writer.Written(), m_MemStream.data() + start);
  PointReaderAt(end);
}

}  // namespace velmar

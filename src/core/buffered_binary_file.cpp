/*
 * Buffers sequential file access in both directions. The writer gathers bytes in memory and passes
 * them to the file once the threshold is reached, on Flush or on destruction. The reader refills a
 * fixed buffer and serves every typed read and string from it, while its position counts the bytes
 * handed out, not those read ahead.
 */
#include "core/buffered_binary_file.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "logging/silent_error.h"
#include "platform/encodings.h"
#include "platform/exceptions.h"

namespace velmar {

TVelmarBinaryWriter::TVelmarBinaryWriter(std::string fileName, bool append, TTextEncoding encoding,
                                         std::size_t bufferSize)
    : m_File(std::move(fileName), append ? TFileMode::fmAppend : TFileMode::fmCreate),
      m_Encoding(encoding),
      m_nBufferSize(bufferSize) {}

TVelmarBinaryWriter::~TVelmarBinaryWriter() {
  Guarded("TVelmarBinaryWriter.Destroy", [this] { Flush(); });
}

void TVelmarBinaryWriter::WriteBytes(TByteSpan bytes) {
  m_Buffer.Bytes(bytes);
  FlushIfFull();
}

void TVelmarBinaryWriter::WriteString(std::string_view text) {
  Write7BitString(m_Buffer, text, m_Encoding);
  FlushIfFull();
}

void TVelmarBinaryWriter::FlushIfFull() {
  // The size is a threshold, not a limit: with 4096 set and 4000 bytes waiting, a write of 200
  // sends all 4200 at once.
  if (m_Buffer.Position() >= m_nBufferSize) Flush();
}

void TVelmarBinaryWriter::Flush() {
  // Emptied first, so that a write that failed half-way is not repeated.
  const TByteSpan pending = m_Buffer.Written();
  // The pending span still points into the buffer, so nothing may be added before the file has
  // taken it.
  m_Buffer.Rewind();
  m_File.Write(pending);
}

TVelmarBinaryReader::TVelmarBinaryReader(std::string fileName, std::size_t bufferSize)
    : m_File(std::move(fileName), TFileMode::fmOpenRead),
      m_nSize(m_File.Size()),
      m_Buffer(std::max<std::size_t>(bufferSize, 1)) {}

std::size_t TVelmarBinaryReader::ReadSome(std::span<std::uint8_t> target) {
  std::size_t done = 0;
  while (done < target.size()) {
    // Refilling overwrites the buffer, so it waits until nothing is unread.
    if (m_Unread.empty()) m_Unread = TByteSpan(m_Buffer).first(m_File.Read(m_Buffer));
    if (m_Unread.empty()) break;
    const std::size_t count = std::min(m_Unread.size(), target.size() - done);
    std::ranges::copy(m_Unread.first(count), target.data() + done);
    m_Unread = m_Unread.subspan(count);
    done += count;
  }
  m_nPosition += static_cast<std::int64_t>(done);
  return done;
}

void TVelmarBinaryReader::ReadExactly(std::span<std::uint8_t> target) {
  if (ReadSome(target) < target.size()) throw EReadError("Attempt to read past end of stream");
}

// Only width 4 is signed and can yield a negative length.
std::int32_t TVelmarBinaryReader::ReadLength(int width) {
  switch (width) {
    case 1: return ReadByte();
    case 2: return Read<std::uint16_t>();
    case 4: return ReadInteger();
    default: ThrowArgumentOutOfRange();
  }
}

std::string TVelmarBinaryReader::ReadAnsiString(int width) {
  const std::int32_t length = ReadLength(width);
  if (length < 0) {
    TExceptionObject::SilentException(this, fmt::format("TVelmarBinaryReader.ReadString: Invalid length ({})", length));
    return {};
  }
  // Limited to what the file still holds, so a corrupt length of 2,000,000,000 with 10 bytes left
  // allocates 10.
  TBytes bytes(std::clamp<std::int64_t>(m_nSize - m_nPosition, 0, length));
  bytes.resize(ReadSome(bytes));
  if (std::ssize(bytes) < length) {
    TExceptionObject::SilentException(this, "TVelmarBinaryReader.ReadString: Trying to read past EoF");
  }
  return AnsiToUtf8(AsChars(bytes));
}

}  // namespace velmar

// Large files that are written or read from start to end through a buffer. Numbers are little-endian. One thread
// creates, uses and destroys each object. Failures of the file throw as TFile's do.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/byte_writer.h"
#include "platform/files.h"

namespace velmar {

class TVelmarBinaryWriter {
 public:
  // Without `append` an existing file is emptied. The encoding is that of WriteString.
  TVelmarBinaryWriter(std::string fileName, bool append, TTextEncoding encoding, std::size_t bufferSize);
  // Can only log a failure to write the rest: call Flush first to hear of it.
  ~TVelmarBinaryWriter();

  template <class T>
  requires std::is_arithmetic_v<T>
  void Write(T value) { WriteBytes(RecordBytes(value)); }
  void WriteBytes(TByteSpan bytes);
  // Behind its 7-bit byte count.
  void WriteString(std::string_view text);
  // The bytes as they stand: no conversion, length or terminator.
  void WriteAnsiString(std::string_view bytes) { WriteBytes(AsBytes(bytes)); }

  // Hands the buffer to the file.
  void Flush();

 private:
  void FlushIfFull();

  TFile m_File;
  TTextEncoding m_Encoding;
  std::size_t m_nBufferSize;
  TByteWriter m_Buffer;
};

class TVelmarBinaryReader {
 public:
  TVelmarBinaryReader(std::string fileName, std::size_t bufferSize);

  // As it was when the file was opened.
  std::int64_t Size() const { return m_nSize; }
  std::int64_t Position() const { return m_nPosition; }
  bool AtEnd() const { return m_nPosition >= m_nSize; }

  // These throw EReadError past the end.
  template <class T>
  requires std::is_trivially_copyable_v<T> &&(!std::is_same_v<T, bool>)T Read() {
    T value{};
    ReadExactly({reinterpret_cast<std::uint8_t*>(&value), sizeof value});
    return value;
  }
  std::uint8_t ReadByte() { return Read<std::uint8_t>(); }
  std::int32_t ReadInteger() { return Read<std::int32_t>(); }
  std::int64_t ReadInt64() { return Read<std::int64_t>(); }
  double ReadDouble() { return Read<double>(); }

  // An ANSI text behind a length of 1, 2 or 4 bytes, as UTF-8. A bad length or a text that is cut off is reported as a
  // silent error, and what there is of the text is returned.
  std::string ReadAnsiString(int width);

 private:
  std::size_t ReadSome(std::span<std::uint8_t> target);
  void ReadExactly(std::span<std::uint8_t> target);
  std::int32_t ReadLength(int width);

  TFile m_File;
  std::int64_t m_nSize;
  std::int64_t m_nPosition = 0;
  TBytes m_Buffer;
  TByteSpan m_Unread;  // part of m_Buffer
};

}  // namespace velmar

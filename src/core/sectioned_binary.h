// The format of the library's record files: sections back to back, each behind its Int32 length, so that a reader can
// pass over fields that a newer writer appended. Sections never nest. One thread uses an object at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "platform/files.h"

namespace velmar {

// The text's byte count in groups of 7 bits, lowest first, with the top bit set on all but the last; then its bytes.
// Unlike the protocols' VarInt, the count is unsigned and never counts characters.
void Write7BitString(TByteWriter& out, std::string_view text, TTextEncoding encoding);
// The reverse; a count of more than five groups is an EStreamError, and a text cut off is the reader's short read.
std::int32_t Read7BitCount(TByteReader& in);
std::string Read7BitString(TByteReader& in, TTextEncoding encoding);

// Builds a file in memory; save it with `ReplaceFile(path, out.Written())`.
class TSectionedBinaryWriter : public TByteWriter {
 public:
  // Both throw EAssertionFailed when called out of turn.
  void BeginSection();
  void EndSection();

  // Stored as UTF-16.
  void String(std::string_view text) { Write7BitString(*this, text, TTextEncoding::Utf16); }

  // Bytes that another writer built, a run of records built on another thread, placed at the current position as they
  // stand rather than copied, and counted in the open section's length. Position() counts only what is written here.
  void Splice(std::unique_ptr<TByteWriter> piece);
  // The file in order: what was written here with the spliced bytes in their places. Valid until the next write.
  std::vector<TByteSpan> Pieces() const;
  // The file in one piece, which a writer with spliced bytes does not have: it throws EAssertionFailed.
  TByteSpan Written() const;
  // Hands over a copy of the file, spliced bytes included, and starts again.
  TBytes Take();

 private:
  struct TSplice {
    std::size_t nAt;  // of the bytes written here that the piece stands before
    std::unique_ptr<TByteWriter> Piece;
  };

  std::size_t m_nStartSection = 0;  // of the length field
  std::size_t m_nSplicedInSection = 0;
  bool m_bInsideSection = false;
  std::vector<TSplice> m_lstSplices;
};

// A read past the end of the bytes throws EReadError. The end of a section stops no read: ask SectionRemaining before
// reading a field that older files lack.
class TSectionedBinaryReader : public TByteReader {
 public:
  explicit TSectionedBinaryReader(TByteSpan bytes) : TByteReader(bytes, TShortRead::ThrowPastEnd) {}
  explicit TSectionedBinaryReader(TBytes&&) = delete;

  // Returns the section's length, which is -1 when its writer never ended it. EAssertionFailed inside a section.
  std::int32_t BeginRead();
  // Moves behind the section and returns how many of its bytes were read. After a length that is negative or reaches
  // too far nothing more can be found, so that moves to the end.
  std::int32_t SkipCurrent();
  std::size_t SectionRemaining() const;

  std::string String();

 private:
  std::size_t SectionEnd() const;

  std::size_t m_nStartSection = 0;  // of the first byte after the length field
  std::int32_t m_nEndSection = 0;   // the length, as stored
  bool m_bInsideSection = false;
};

// A whole sectioned file in memory. A missing file is an empty one, and nothing is ever written back.
class TVelmarFileHelper {
 public:
  TVelmarFileHelper(std::string fileName, bool doLog);
  TVelmarFileHelper(const TVelmarFileHelper&) = delete;
  TVelmarFileHelper& operator=(const TVelmarFileHelper&) = delete;

  const std::string& FileName() const { return m_strFileName; }
  const std::string& LastError() const { return m_strLastError; }
  bool DoLog() const { return m_bLog; }
  // Valid until the next WithWriter.
  TByteSpan StreamMem() const { return m_MemStream; }
  TSectionedBinaryReader& Reader() { return m_Reader; }

  // False, with LastError set and the position kept, for a position outside the file.
  bool Seek(std::int32_t position);
  // What `write` writes replaces the bytes at the reader's position, which moves past it. The stream grows as needed.
  void WithWriter(const std::function<void(TSectionedBinaryWriter&)>& write);

 private:
  void Load();
  void PointReaderAt(std::size_t position);

  std::string m_strFileName;
  std::string m_strLastError;
  TFileTimes m_dtiRead;
  bool m_bLog;
  TBytes m_MemStream;
  TSectionedBinaryReader m_Reader{TByteSpan()};
};

}  // namespace velmar

// Zip archives of files, deflated. One archive is used by one thread at a time; failures throw EInOutError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace velmar {

// The files are read when the archive is closed, so they must stay until then.
class TZipWriter {
 public:
  // Replaces any file of that name once closed.
  explicit TZipWriter(const std::string& path);
  // Without Close nothing is written.
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  void AddFile(const std::string& source, std::string_view name);
  // Every file below the folder, named by its path inside it.
  void AddFolder(const std::string& folder);
  void Close();

 private:
  std::unique_ptr<void, void (*)(void*)> m_Archive;
  std::string m_strPath;
};

struct TZipEntry {
  std::string strName;
  TBytes Content;
};

// Every entry, inflated.
std::vector<TZipEntry> ReadZipArchive(const std::string& path);

// Reads the entries of an archive one by one, in pieces, so that none need fit in memory.
class TZipReader {
 public:
  explicit TZipReader(const std::string& path);
  ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  std::size_t Count() const;
  // As the archive names it, with "/" between the steps; a folder's name ends in "/".
  std::string Name(std::size_t index) const;
  // Hands the inflated bytes to `sink` piece by piece; throws when the entry does not inflate whole or `sink` does.
  void Extract(std::size_t index, const std::function<void(TByteSpan piece)>& sink) const;

 private:
  std::unique_ptr<void, void (*)(void*)> m_Archive;
  std::string m_strPath;
};

}  // namespace velmar

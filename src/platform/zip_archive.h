// Zip archives of files, deflated. One archive is used by one thread at a time; failures throw EInOutError.
#pragma once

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

}  // namespace velmar

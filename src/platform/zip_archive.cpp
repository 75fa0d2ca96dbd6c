/*
 * Wraps libzip to write archives and to read them back, and turns its failures into EInOutError.
 * AddFile and AddFolder only queue sources; Close makes libzip read, deflate and write them, and a
 * writer destroyed before that drops the queue. ReadZipArchive holds all inflated content in
 * memory, while TZipReader keeps the archive open between calls and streams an entry through a
 * fixed buffer.
 */
#include "platform/zip_archive.h"

#include <zip.h>

#include <fmt/format.h>

#include "platform/exceptions.h"
#include "platform/files.h"

namespace velmar {
namespace {

// The header keeps the handle as a void pointer, so it need not include zip.h; the cast back
// happens here.
zip_t* Handle(const std::unique_ptr<void, void (*)(void*)>& archive) { return static_cast<zip_t*>(archive.get()); }

// The message is built from the archive's last error before the throw unwinds, so the handle must
// still be open and no other libzip call on it should come between the failure and this one.
[[noreturn]] void Fail(zip_t* archive, std::string_view action, std::string_view path) {
  throw EInOutError(fmt::format("{} \"{}\": {}", action, path, zip_strerror(archive)));
}

// A failed zip_open leaves no archive to ask for a text, only a code, so the code is put into a
// zip_error_t of its own. The text is copied before zip_error_fini, which may free it.
zip_t* OpenForWriting(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    const std::string text = zip_error_strerror(&details);
    zip_error_fini(&details);
    throw EInOutError(fmt::format("Cannot create the archive \"{}\": {}", path, text));
  }
  return archive;
}

}  // namespace

// The deleter discards instead of closing, since zip_close would write a half-filled archive when
// an exception destroys the writer.
TZipWriter::TZipWriter(const std::string& path)
    : m_Archive(OpenForWriting(path), [](void* archive) { zip_discard(static_cast<zip_t*>(archive)); }),
      m_strPath(path) {}

TZipWriter::~TZipWriter() = default;

void TZipWriter::AddFile(const std::string& source, std::string_view name) {
  zip_t* archive = Handle(m_Archive);
  // libzip would meet a missing source only in Close; testing here names the file at the call that
  // added it.
  if (!FileExists(source)) throw EInOutError(fmt::format("Cannot add \"{}\": it does not exist", source));
  // Start 0 and length -1 take the whole file.
  zip_source_t* file = zip_source_file(archive, source.c_str(), 0, -1);
  if (!file) Fail(archive, "Cannot read", source);
  const zip_int64_t index = zip_file_add(archive, std::string(name).c_str(), file, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // The archive owns the source only once zip_file_add succeeds; after a failure it must be
    // freed here, and after a success it must not be.
    zip_source_free(file);
    Fail(archive, "Cannot add", source);
  }
  if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
    Fail(archive, "Cannot deflate", source);
  }
}

// Walks the tree depth first, the prefix growing by one step a level: "b.txt" in the subfolder "a"
// is added as "a/b.txt". Only files become entries, so an empty folder leaves no trace.
void TZipWriter::AddFolder(const std::string& folder) {
  const auto addBelow = [&](const auto& self, const std::string& path, const std::string& prefix) -> void {
    for (const TFileInfo& file : ListFiles(path)) AddFile(file.strPath, prefix + file.strName);
    for (const TFileInfo& inner : ListDirectories(path)) self(self, inner.strPath, prefix + inner.strName + "/");
  };
  addBelow(addBelow, folder, "");
}

void TZipWriter::Close() {
  zip_t* archive = Handle(m_Archive);
  // When zip_close fails the handle stays valid and owned, so the destructor still discards it.
  if (zip_close(archive) != 0) Fail(archive, "Cannot write the archive", m_strPath);
  static_cast<void>(m_Archive.release());  // zip_close has freed it
  MakeFilePrivate(m_strPath);
}

std::vector<TZipEntry> ReadZipArchive(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) throw EInOutError(fmt::format("Cannot open the archive \"{}\": error {}", path, error));
  // Nothing was changed, so zip_close only frees the handle here, also when an entry throws.
  const std::unique_ptr<zip_t, int (*)(zip_t*)> owner(archive, zip_close);
  std::vector<TZipEntry> entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) Fail(archive, "Cannot read", path);
    TZipEntry& entry = entries.emplace_back(TZipEntry{stat.name, TBytes(stat.size)});
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!file) Fail(archive, "Cannot open an entry of", path);
    const zip_int64_t read = zip_fread(file, entry.Content.data(), entry.Content.size());
    zip_fclose(file);
    // One read must fill the buffer sized from the directory; a shorter count means the entry did
    // not inflate whole.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) Fail(archive, "Cannot inflate an entry of", path);
  }
  return entries;
}

namespace {

zip_t* OpenForReading(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) throw EInOutError(fmt::format("Cannot open the archive \"{}\": error {}", path, error));
  return archive;
}

}  // namespace

TZipReader::TZipReader(const std::string& path)
    : m_Archive(OpenForReading(path), [](void* archive) { zip_discard(static_cast<zip_t*>(archive)); }),
      m_strPath(path) {}

TZipReader::~TZipReader() = default;

std::size_t TZipReader::Count() const {
  const zip_int64_t count = zip_get_num_entries(Handle(m_Archive), 0);
  // libzip reports a missing archive as -1, which would turn into a huge count if cast.
  return count < 0 ? 0 : static_cast<std::size_t>(count);
}

std::string TZipReader::Name(std::size_t index) const {
  const char* name = zip_get_name(Handle(m_Archive), index, ZIP_FL_ENC_GUESS);
  if (!name) Fail(Handle(m_Archive), "Cannot read", m_strPath);
  return name;
}

void TZipReader::Extract(std::size_t index, const std::function<void(TByteSpan piece)>& sink) const {
  zip_t* archive = Handle(m_Archive);
  zip_stat_t stat;
  if (zip_stat_index(archive, index, 0, &stat) != 0) Fail(archive, "Cannot read", m_strPath);
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) Fail(archive, "Cannot open an entry of", m_strPath);
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> owner(file, zip_fclose);
  // The buffer is reused, so a piece is valid only during the sink's call. An entry of 150000
  // bytes needs at least three pieces, as each holds at most 65536.
  std::uint8_t buffer[64 * 1024];
  zip_uint64_t total = 0;
  for (;;) {
    const zip_int64_t read = zip_fread(file, buffer, sizeof(buffer));
    if (read < 0) Fail(archive, "Cannot inflate an entry of", m_strPath);
    if (read == 0) break;
    total += static_cast<zip_uint64_t>(read);
    sink(TByteSpan(buffer, static_cast<std::size_t>(read)));
  }
  // The size is compared only when the archive states it; by now the sink has had every piece, so
  // a caller must drop them if this throws.
  if ((stat.valid & ZIP_STAT_SIZE) && total != stat.size) Fail(archive, "Cannot inflate an entry of", m_strPath);
}

}  // namespace velmar

#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/exceptions.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velmar {
namespace {

namespace fs = std::filesystem;

// What the library writes is the user's alone, whatever the host's umask: the day's orders and the logs among it.
constexpr mode_t kPrivatePermissions = 0600;
constexpr mode_t kPrivateFolderPermissions = 0700;

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::string FailureText(std::string_view action, const std::string& path, int error) {
  return fmt::format("Cannot {} \"{}\". {}", action, path, ErrorText(error));
}

int OpenFlags(TFileMode mode) {
  switch (mode) {
    case TFileMode::fmOpenRead: return O_RDONLY;
    case TFileMode::fmOpenReadWrite: return O_RDWR;
    case TFileMode::fmAppend: return O_RDWR | O_CREAT | O_APPEND;
    default: return O_RDWR | O_CREAT;
  }
}

TDateTime LocalFileTime(const timespec& time) {
  return UtcToLocal(UnixMillisecondsToDateTime(time.tv_sec * 1000 + time.tv_nsec / 1'000'000));
}

timespec SystemFileTime(TDateTime local) {
  const std::int64_t milliseconds = std::max<std::int64_t>(DateTimeToUnixMilliseconds(LocalToUtc(local)), 0);
  return {milliseconds / 1000, milliseconds % 1000 * 1'000'000};
}

std::vector<TFileInfo> ListEntries(const std::string& folder, std::string_view mask, bool directories) {
  std::vector<TFileInfo> entries;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    if (!MatchesFileMask(entry->path().filename().native(), mask)) continue;
    auto info = GetFileInfo(entry->path());
    if (info && info->bDirectory == directories) entries.push_back(std::move(*info));
  }
  std::ranges::sort(entries, {},
                    [](const TFileInfo& info) { return std::pair(UpperCase(info.strName), info.strName); });
  return entries;
}

std::string CreateUnique(const std::string& folder, std::string_view prefix, mode_t permissions) {
  for (;;) {
    std::string path = JoinPath(folder, fmt::format("{}{:02X}.tmp", prefix, fmt::join(RandomBytes(3), "")));
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (descriptor >= 0) {
      close(descriptor);
      return path;
    }
    if (errno != EEXIST && errno != EINTR) throw EInOutError(ErrorText(errno));
  }
}

// A file beside its target, so that moving it there is one step. It is removed unless it was moved.
class TStagedFile {
 public:
  TStagedFile(const std::string& target, mode_t permissions) {
    const std::string folder = ExtractFilePath(target);
    try {
      ForceDirectories(folder);
      m_strPath = CreateUnique(folder, ".new", permissions);
    } catch (const EInOutError& error) {
      throw EFCreateError(fmt::format("Cannot create file \"{}\". {}", target, error.what()));
    }
  }
  TStagedFile(const TStagedFile&) = delete;
  TStagedFile& operator=(const TStagedFile&) = delete;
  ~TStagedFile() {
    if (!m_strPath.empty()) DeleteFile(m_strPath);
  }

  const std::string& Path() const { return m_strPath; }

  void Fill(TByteSpan content, TReplaceMode mode = TReplaceMode::rmDurable) {
    TFile file(m_strPath, TFileMode::fmOpenReadWrite);
    file.Write(content);
    if (mode == TReplaceMode::rmDurable) file.Flush();
  }

  bool MoveTo(const std::string& target) {
    if (!RenameFile(m_strPath, target)) return false;
    m_strPath.clear();
    return true;
  }

 private:
  std::string m_strPath;
};

// Reads to the end instead of trusting the size, which is 0 under /proc and stale for a growing file.
template <class TContent>
TContent ReadWholeFile(const std::string& path) {
  TFile file(path, TFileMode::fmOpenRead);
  TContent content;
  std::size_t used = 0;
  for (std::size_t room = file.Size() + 1024; used == content.size(); room *= 2) {
    content.resize(room);
    used += file.Read({reinterpret_cast<std::uint8_t*>(content.data()) + used, room - used});
  }
  content.resize(used);
  return content;
}

// What an earlier run left: opened only by name within an open folder and never through a link, so that neither a
// link nor a folder swapped for one while we walk can take the change outside.
class TPrivateTree {
 public:
  static void MakeEntryPrivate(int folder, const char* name) {
    struct stat status {};
    if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || status.st_uid != ProcessUserId()) return;
    // A device or a pipe is never opened: opening one can have effects of its own.
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) return;
    const bool isFolder = S_ISDIR(status.st_mode);
    const int descriptor =
        OpenEntry(folder, name, isFolder, isFolder ? kPrivateFolderPermissions : kPrivatePermissions);
    if (descriptor < 0) return;
    MakeOpenedPrivate(descriptor);
    close(descriptor);
  }

  // The entries of an open folder, each one that `include` takes.
  template <class TInclude>
  static void MakeEntriesPrivate(int folder, TInclude include) {
    // The listing takes a descriptor of its own, which closing it closes.
    const int listed = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listed < 0 ? nullptr : fdopendir(listed);
    if (!listing) {
      if (listed >= 0) close(listed);
      return;
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe): readdir is safe on a listing that no other thread reads
    while (const dirent* entry = readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != ".." && include(name)) MakeEntryPrivate(dirfd(listing), entry->d_name);
    }
    closedir(listing);
  }

 private:
  // One that this user may not read, the cause of most failures here, is made private before it is opened again.
  static int OpenEntry(int folder, const char* name, bool isFolder, mode_t permissions) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0);
    int descriptor = TEMP_FAILURE_RETRY(openat(folder, name, flags));
    if (descriptor < 0 && errno == EACCES && fchmodat(folder, name, permissions, AT_SYMLINK_NOFOLLOW) == 0) {
      descriptor = TEMP_FAILURE_RETRY(openat(folder, name, flags));
    }
    return descriptor;
  }

  // What was opened is judged again, since the name may have been given to another entry in between.
  static void MakeOpenedPrivate(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_uid != ProcessUserId()) return;
    const bool isFolder = S_ISDIR(status.st_mode);
    if (!isFolder && !S_ISREG(status.st_mode)) return;
    const mode_t permissions = isFolder ? kPrivateFolderPermissions : kPrivatePermissions;
    if ((status.st_mode & 07777) != permissions) fchmod(descriptor, permissions);
    if (isFolder) MakeEntriesPrivate(descriptor, [](std::string_view) { return true; });
  }
};

}  // namespace

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool DirectoryExists(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

void ForceDirectories(const std::string& path) {
  if (path.empty()) return;
  fs::path partial;
  for (const fs::path& part : fs::path(path)) {
    partial /= part;
    if (part.empty() || DirectoryExists(partial)) continue;
    if (mkdir(partial.c_str(), kPrivateFolderPermissions) != 0 && errno != EEXIST) {
      throw EInOutError(FailureText("create folder", path, errno));
    }
    // A folder that another thread made meanwhile is taken as it is; a file of that name is not a folder.
    if (!DirectoryExists(partial)) throw EInOutError(FailureText("create folder", path, ENOTDIR));
  }
}

void MakeEntriesPrivate(const std::string& folder, std::span<const std::string_view> names) {
  const int descriptor = TEMP_FAILURE_RETRY(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (descriptor < 0) return;
  TPrivateTree::MakeEntriesPrivate(descriptor, [names](std::string_view name) {
    const std::string entry(name);
    return std::ranges::any_of(
        names, [&](std::string_view mask) { return fnmatch(std::string(mask).c_str(), entry.c_str(), 0) == 0; });
  });
  close(descriptor);
}

void MakeFilePrivate(const std::string& path) { chmod(path.c_str(), kPrivatePermissions); }

bool CanWriteFolder(const std::string& path) { return access(path.c_str(), W_OK | X_OK) == 0; }

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

void DeleteFileOrThrow(const std::string& path) {
  if (unlink(path.c_str()) != 0) throw EInOutError(std::system_category().message(errno));
}

bool RenameFile(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool CopyFile(const std::string& from, const std::string& to) {
  if (!FileExists(from)) return false;
  try {
    TStagedFile staged(to, kPrivatePermissions);
    // The copy takes the source's permissions.
    if (!fs::copy_file(from, staged.Path(), fs::copy_options::overwrite_existing)) return false;
    MakeFilePrivate(staged.Path());
    return staged.MoveTo(to);
  } catch (const std::exception&) {
    return false;
  }
}

bool DeleteDirectoryTree(const std::string& path) {
  std::error_code error;
  return DirectoryExists(path) && fs::remove_all(path, error) > 0 && !error;
}

std::optional<TFileInfo> GetFileInfo(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return TFileInfo{ExtractFileName(path), path, status.st_size, LocalFileTime(status.st_mtim), S_ISDIR(status.st_mode)};
}

std::optional<TFileTimes> GetFileTimes(const std::string& path) {
  struct statx status {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_ATIME | STATX_MTIME, &status) != 0) return std::nullopt;
  const auto local = [](const statx_timestamp& time) { return LocalFileTime({time.tv_sec, time.tv_nsec}); };
  const bool hasBirthTime = (status.stx_mask & STATX_BTIME) && status.stx_btime.tv_sec != 0;
  return TFileTimes{local(hasBirthTime ? status.stx_btime : status.stx_mtime), local(status.stx_atime),
                    local(status.stx_mtime), hasBirthTime};
}

bool SetFileModifiedTime(const std::string& path, TDateTime local) {
  const timespec times[] = {{0, UTIME_OMIT}, SystemFileTime(local)};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::vector<TFileInfo> ListFiles(const std::string& folder, std::string_view mask) {
  return ListEntries(folder, mask, false);
}

std::vector<TFileInfo> ListDirectories(const std::string& folder, std::string_view mask) {
  return ListEntries(folder, mask, true);
}

std::int64_t FreeDiskSpace(const std::string& folder) {
  std::error_code error;
  const fs::space_info space = fs::space(folder, error);
  return error ? 0 : static_cast<std::int64_t>(space.available);
}

bool FileHolds(const std::string& path, TByteSpan content) { return FileHolds(path, std::span(&content, 1)); }

bool FileHolds(const std::string& path, std::span<const TByteSpan> pieces) {
  std::uint64_t size = 0;
  for (const TByteSpan piece : pieces) size += piece.size();
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) != size) {
    return false;
  }
  const int descriptor = TEMP_FAILURE_RETRY(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (descriptor < 0) return false;
  std::array<std::uint8_t, 65'536> buffer{};
  auto piece = pieces.begin();
  std::size_t inPiece = 0;  // compared of the current piece
  bool same = true;
  ssize_t count = 0;
  while (same && (count = TEMP_FAILURE_RETRY(read(descriptor, buffer.data(), buffer.size()))) > 0) {
    // What was read may end inside a piece or run across several.
    for (TByteSpan got(buffer.data(), static_cast<std::size_t>(count)); same && !got.empty();) {
      for (; piece != pieces.end() && inPiece == piece->size(); ++piece) inPiece = 0;
      if (piece == pieces.end()) {
        same = false;  // the file grew since its size was read
        break;
      }
      const std::size_t step = std::min(got.size(), piece->size() - inPiece);
      same = std::ranges::equal(got.first(step), piece->subspan(inPiece, step));
      inPiece += step;
      got = got.subspan(step);
    }
  }
  close(descriptor);
  for (; same && piece != pieces.end() && inPiece == piece->size(); ++piece) inPiece = 0;
  return same && count == 0 && piece == pieces.end();
}

TBytes ReadFileBytes(const std::string& path) { return ReadWholeFile<TBytes>(path); }

std::string ReadFileText(const std::string& path) { return ReadWholeFile<std::string>(path); }

void ReplaceFile(const std::string& path, TByteSpan content, TReplaceMode mode) {
  // Most saves at release find what the last save or load left, and the disk's flush is the slow part of a save.
  if (FileHolds(path, content)) return;
  TStagedFile staged(path, kPrivatePermissions);
  staged.Fill(content, mode);
  if (!staged.MoveTo(path)) throw EFCreateError(FailureText("create file", path, errno));
}

void ReplaceFile(const std::string& path, std::string_view content, TReplaceMode mode) {
  ReplaceFile(path, AsBytes(content), mode);
}

bool CreatePrivateFile(const std::string& path, TByteSpan content) {
  TStagedFile staged(path, kPrivatePermissions);
  staged.Fill(content);
  // File systems offer one or the other of these two ways to name a file without replacing another.
  if (link(staged.Path().c_str(), path.c_str()) == 0) return true;
  if (errno != EEXIST && renameat2(AT_FDCWD, staged.Path().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  throw EFCreateError(FailureText("create file", path, errno));
}

std::string CreateUniqueFile(const std::string& folder, std::string_view prefix) {
  return CreateUnique(folder, prefix, kPrivatePermissions);
}

TFile::TFile(std::string path, TFileMode mode, TFileShare share) : m_strPath(std::move(path)) {
  const int flags = OpenFlags(mode);
  m_nDescriptor = TEMP_FAILURE_RETRY(open(m_strPath.c_str(), flags | O_CLOEXEC, kPrivatePermissions));
  // Emptied only after the lock is ours, so that a refused open leaves the owner's content alone.
  const bool opened = m_nDescriptor >= 0 &&
                      (share == TFileShare::fsShared || flock(m_nDescriptor, LOCK_EX | LOCK_NB) == 0) &&
                      (mode != TFileMode::fmCreate || ftruncate(m_nDescriptor, 0) == 0);
  if (opened) {
    if (mode == TFileMode::fmAppend) lseek(m_nDescriptor, 0, SEEK_END);
    return;
  }
  const int error = errno;
  if (m_nDescriptor >= 0) close(m_nDescriptor);
  if (flags & O_CREAT) throw EFCreateError(FailureText("create file", m_strPath, error));
  throw EFOpenError(FailureText("open file", m_strPath, error));
}

TFile::TFile(TFile&& other) noexcept
    : m_strPath(std::move(other.m_strPath)), m_nDescriptor(std::exchange(other.m_nDescriptor, -1)) {}

TFile& TFile::operator=(TFile&& other) noexcept {
  TFile taken(std::move(other));
  std::swap(m_strPath, taken.m_strPath);
  std::swap(m_nDescriptor, taken.m_nDescriptor);
  return *this;
}

TFile::~TFile() {
  if (m_nDescriptor >= 0) close(m_nDescriptor);
}

std::int64_t TFile::Size() const {
  struct stat status {};
  Checked(fstat(m_nDescriptor, &status), "measure file");
  return status.st_size;
}

std::int64_t TFile::Position() const { return Checked(lseek(m_nDescriptor, 0, SEEK_CUR), "seek in file"); }

void TFile::Seek(std::int64_t position) { Checked(lseek(m_nDescriptor, position, SEEK_SET), "seek in file"); }

std::size_t TFile::Read(std::span<std::uint8_t> buffer) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const auto rest = buffer.subspan(total);
    const auto count = Checked(TEMP_FAILURE_RETRY(read(m_nDescriptor, rest.data(), rest.size())), "read file");
    if (count == 0) break;
    total += count;
  }
  return total;
}

void TFile::Write(TByteSpan bytes) {
  while (!bytes.empty()) {
    bytes = bytes.subspan(Checked(TEMP_FAILURE_RETRY(write(m_nDescriptor, bytes.data(), bytes.size())), "write file"));
  }
}

void TFile::Write(std::string_view text) { Write(AsBytes(text)); }

void TFile::Resize(std::int64_t size) { Checked(TEMP_FAILURE_RETRY(ftruncate(m_nDescriptor, size)), "resize file"); }

bool TFile::StartWriteBack(std::int64_t offset, std::int64_t length) {
  // A length of 0 would ask for everything up to the end of the file.
  if (length == 0) return true;
  return TEMP_FAILURE_RETRY(sync_file_range(m_nDescriptor, offset, length, SYNC_FILE_RANGE_WRITE)) == 0;
}

void TFile::Flush() { Checked(TEMP_FAILURE_RETRY(fdatasync(m_nDescriptor)), "write file"); }

std::int64_t TFile::Checked(std::int64_t result, std::string_view action) const {
  if (result < 0) throw EInOutError(FailureText(action, m_strPath, errno));
  return result;
}

}  // namespace velmar

// Paths, folders and files. Any thread; one TFile is used by one thread at a time.
// What returns no verdict throws on failure: EFOpenError, EFCreateError or EInOutError, with the system's reason.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/date_time.h"

namespace velmar {

// Exactly one "/" between the parts; an empty `name` thus gives the folder with a trailing "/".
std::string JoinPath(std::string_view folder, std::string_view name);

// For "/data/Logs/day.log": "/data/Logs/", "day.log" and ".log".
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// Makes outside text (a ticker, an account id) safe as one step of a path or of a registry key: separators,
// wildcards, control characters, "%" and the dots of "." and ".." become "%XX". Different names stay different.
std::string EscapeFileName(std::string_view name);
std::string UnescapeFileName(std::string_view name);

// "*" and "?", without regard to case. "*.*" also matches a name without a dot.
bool MatchesFileMask(std::string_view name, std::string_view mask);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Folders it makes are the user's alone (0700), as every file that this library creates is (0600).
void ForceDirectories(const std::string& path);
// Brings what an earlier run or version left open to those permissions, folders 0700 and files 0600: each entry of
// `folder` whose name matches one of `names` ("*" and "?", with regard to case) and everything below it. The folder
// itself, its other entries, links and what they lead to, and what is not this user's are left as they are, and what
// cannot be changed is skipped.
void MakeEntriesPrivate(const std::string& folder, std::span<const std::string_view> names);
// For a file that another library has created.
void MakeFilePrivate(const std::string& path);
// Whether this process may make files in the folder, which exists.
bool CanWriteFolder(const std::string& path);

// False on failure, which includes a missing source. An existing target is replaced in one step.
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
bool CopyFile(const std::string& from, const std::string& to);
bool DeleteDirectoryTree(const std::string& path);
// Throws EInOutError with the system's message when the file cannot be deleted.
void DeleteFileOrThrow(const std::string& path);

struct TFileInfo {
  std::string strName;  // without the folder
  std::string strPath;
  std::int64_t nSize = 0;
  TDateTime dtModified = 0;  // local time
  bool bDirectory = false;
};

std::optional<TFileInfo> GetFileInfo(const std::string& path);
bool SetFileModifiedTime(const std::string& path, TDateTime local);

// In local time. Where the file system keeps no birth time, the last write stands in for it and bBirthTime is false.
struct TFileTimes {
  TDateTime dtCreated = 0;
  TDateTime dtAccessed = 0;
  TDateTime dtModified = 0;
  bool bBirthTime = false;
};
std::optional<TFileTimes> GetFileTimes(const std::string& path);

// The matching entries directly in a folder, sorted by name without regard to case. A missing folder is empty.
std::vector<TFileInfo> ListFiles(const std::string& folder, std::string_view mask = "*");
std::vector<TFileInfo> ListDirectories(const std::string& folder, std::string_view mask = "*");

// Bytes that this user can still write on the folder's volume; 0 when unknown.
std::int64_t FreeDiskSpace(const std::string& folder);

// Whether `path` is a file that holds exactly `content`, or its pieces one after the other; false when it cannot be
// read.
bool FileHolds(const std::string& path, TByteSpan content);
bool FileHolds(const std::string& path, std::span<const TByteSpan> pieces);

TBytes ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);  // the bytes as they are

// What a replaced file must survive. Either way readers, and the next run after the process was killed, see the old
// content or the new, never a mixture: the new content is written beside the file and renamed over it.
enum class TReplaceMode : std::uint8_t {
  rmDurable,  // flushed to the disk before the rename, so that it survives a power cut too: what the user made
  rmCache,    // renamed without waiting for the disk: what the library downloads again when it is lost
};

// Writes nothing when the file already holds exactly `content`. Creates missing folders.
void ReplaceFile(const std::string& path, TByteSpan content, TReplaceMode mode = TReplaceMode::rmDurable);
void ReplaceFile(const std::string& path, std::string_view content, TReplaceMode mode = TReplaceMode::rmDurable);

// Creates a file that only this user can read, whole or not at all. False, and no change, when it already exists.
bool CreatePrivateFile(const std::string& path, TByteSpan content);

// Creates an empty file named `prefix`, six random characters and ".tmp", and returns its path.
std::string CreateUniqueFile(const std::string& folder, std::string_view prefix);

enum class TFileMode : std::uint8_t {
  fmOpenRead,
  fmOpenReadWrite,  // must exist
  fmOpenOrCreate,   // keeps what is there
  fmCreate,         // empties what is there
  fmAppend,         // created when missing; every write goes to the end
};

// An exclusive open fails while another exclusive open of the file, in any process, lasts.
enum class TFileShare : std::uint8_t { fsShared, fsExclusive };

// An open file, unbuffered.
class TFile {
 public:
  TFile(std::string path, TFileMode mode, TFileShare share = TFileShare::fsShared);
  TFile(TFile&& other) noexcept;
  TFile& operator=(TFile&& other) noexcept;
  ~TFile();

  const std::string& Path() const { return m_strPath; }
  std::int64_t Size() const;
  std::int64_t Position() const;
  void Seek(std::int64_t position);

  // Returns the count, which is short only at the end of the file.
  std::size_t Read(std::span<std::uint8_t> buffer);
  void Write(TByteSpan bytes);
  void Write(std::string_view text);
  void Resize(std::int64_t size);
  // Asks the system to start putting the `length` bytes from `offset` on the disk and returns at once, so that the
  // disk works while more is written and Flush waits for less. Only a hint: false where the system would not take it
  // (a file that is not on a disk), and Flush alone still decides and reports whether the bytes reached the disk.
  bool StartWriteBack(std::int64_t offset, std::int64_t length);
  // Waits until what was written is on the disk.
  void Flush();

 private:
  std::int64_t Checked(std::int64_t result, std::string_view action) const;

  std::string m_strPath;
  int m_nDescriptor = -1;
};

}  // namespace velmar

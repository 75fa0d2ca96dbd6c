// What the wallet manager's two files under the user folder have in common: the folder, and the frame of a count and
// a version before the entries, written whole and read with any failure logged. Included by the two files' sources
// only.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "platform/bytes.h"
#include "platform/files.h"

namespace velmar::wallet_files {

inline std::string WalletsFolder() { return GetUserDirPath() + "roteamento/Wallets/"; }

inline void SaveWholeFile(const std::string& strPath, const TByteWriter& Content) {
  ForceDirectories(WalletsFolder());
  ReplaceFile(strPath, Content.Written());
}

// Both files: a count and a version, then the entries; the whole written at once. A failure is logged and ends the
// write, and END is logged in every case.
template <class WriteEntries>
void WriteWalletFile(std::string_view strOperation, const std::string& strPath, std::size_t nCount,
                     std::uint8_t nVersion, WriteEntries&& writeEntries) {
  AppendLogRoteamento("TWalletManager.{} : START", strOperation);
  GuardedLog(fmt::format("TWalletManager.{} : ", strOperation), [&] {
    TSectionedBinaryWriter out;
    out.Int32(static_cast<std::int32_t>(nCount));
    out.Byte(nVersion);
    AppendLogRoteamento("TWalletManager.{} : nCount={} nVersion={}", strOperation, nCount, nVersion);
    writeEntries(out);
    SaveWholeFile(strPath, out);
  });
  AppendLogRoteamento("TWalletManager.{} : END", strOperation);
}

// Both files: the count and the version, then the entries. Any exception ends the reading; what was read so far
// stays.
template <class ReadEntries>
void ReadWalletFileBytes(std::string_view strOperation, TByteSpan File, ReadEntries&& readEntries) {
  GuardedLog(fmt::format("TWalletManager.{} : ", strOperation), [&] {
    TSectionedBinaryReader in(File);
    const std::int32_t nCount = in.Int32();
    const std::uint8_t nVersion = in.Byte();
    AppendLogRoteamento("TWalletManager.{} : nCount={} nVersion={}", strOperation, nCount, nVersion);
    readEntries(in, nCount, nVersion);
  });
}

// A missing file is no error.
template <class ReadBytes>
void ReadWalletFile(std::string_view strOperation, const std::string& strPath, ReadBytes&& readBytes) {
  AppendLogRoteamento("TWalletManager.{} : START", strOperation);
  if (FileExists(strPath)) {
    GuardedLog(fmt::format("TWalletManager.{} : ", strOperation), [&] { readBytes(ReadFileBytes(strPath)); });
  }
  AppendLogRoteamento("TWalletManager.{} : END", strOperation);
}

}  // namespace velmar::wallet_files

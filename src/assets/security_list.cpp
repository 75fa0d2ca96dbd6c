/*
 * Stores a security list in a file of its own and reads it back while it is fresh enough. Saving
 * writes a header and then a frame for each entry; loading checks the header first and lets the
 * frame scanner hand each payload to ReadEntry. Failures stay inside both methods.
 */
#include "assets/security_list.h"

#include "assets/record_frames.h"
#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/guarded.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace velmar {
namespace {

// The file is its version, the local time of writing, and one framed record for each entry.
constexpr std::uint8_t c_nFileVersion = 1;
// One byte of version and eight of time.
constexpr std::size_t c_nHeaderSize = 9;
constexpr TRecordLengths c_EntryLengths{.nMin = 12, .nMax = 10'240};

std::string PathOf(const TSecurityList& list) {
  return JoinPath(JoinPath(GetUserDirPath(), "SecurityLists"),
                  EscapeFileName(SecurityListTypeToStr(list.m_slType) + list.m_strID + ".dat"));
}

bool IsCurrent(TSecurityListType type, TDateTime written) {
  const int days = type == TSecurityListType::slSearch ? 7 : 1;
  // Whole days are compared: a search written on the 1st is read through the 7th, another list on
  // the 1st alone.
  return Today() < DateOf(written) + days;
}

TRecordVerdict ReadEntry(TByteSpan payload, TSecurityAssetIDList& entries) {
  TByteReader in(payload, TShortRead::SkipToEnd);
  TSecurityAssetID entry;
  entry.AssetID.strTicker = in.Text(Str16);
  entry.AssetID.ftFeed = in.Read<TFeedType>();
  entry.AssetID.nBolsa = in.Byte();
  entry.NiceName = in.Text(Str16);
  // A short payload is noticed here, before the entry joins the list, so no half-read entry is
  // kept.
  if (in.Overran()) return TRecordVerdict::NotARecord;
  entries.push_back(std::move(entry));
  return TRecordVerdict::Taken;
}

void WriteEntry(TByteWriter& out, const TSecurityAssetID& entry) {
  WriteFramedRecord(out, [&] {
    // The order of the fields must match ReadEntry.
    out.Text(entry.AssetID.strTicker, AnsiStr16);
    out.Write(entry.AssetID.ftFeed);
    out.Byte(entry.AssetID.nBolsa);
    out.Text(entry.NiceName, AnsiStr16);
  });
}

}  // namespace

void TSecurityList::SaveToFile() const {
  // An absent list leaves the file alone, while an empty one writes a header without records.
  if (!m_lstSecurityList) return;
  const auto save = [this] {
    TByteWriter out;
    out.Byte(c_nFileVersion);
    out.DateTime(Now());
    for (const TSecurityAssetID& entry : *m_lstSecurityList) WriteEntry(out, entry);
    ReplaceFile(PathOf(*this), out.Written(), TReplaceMode::rmCache);
  };
  // Without its file the list is merely asked for again in the next run.
  Guarded(save, [](const std::string&) {});
}

void TSecurityList::LoadFromFile() {
  std::string path;
  const auto load = [&] {
    path = PathOf(*this);
    if (!FileExists(path)) return;
    const TBytes content = ReadFileBytes(path);
    TByteReader in(content);
    // The size test must come first, as the two reads after it rely on those bytes. They also move
    // `in` to the first record.
    if (!in.Has(c_nHeaderSize) || in.Byte() == 0 || !IsCurrent(m_slType, in.DateTime())) return;
    if (!m_lstSecurityList) m_lstSecurityList.emplace();
    ScanFramedRecords(in.Rest(), c_EntryLengths,
                      [this](TByteSpan payload) { return ReadEntry(payload, *m_lstSecurityList); });
  };
  Guarded(load, [&](const std::string& error) {
    const std::string text = "TSecurityList.LoadFromFile : Error=" + error;
    AppendLogError(text);
    TExceptionObject::SilentException(this, text + " Path=" + path);
    // Drops what was read before the failure, so the list counts as absent and not as complete.
    m_lstSecurityList.reset();
  });
}

}  // namespace velmar

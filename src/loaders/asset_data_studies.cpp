// The chart studies of an asset's data, kept in insertion order and stored in the studies file.
#include <algorithm>

#include "core/guarded.h"
#include "loaders/asset_data.h"
#include "logging/log.h"
#include "logging/silent_error.h"

namespace velmar {

// Keeps the studies in two structures that must change together: m_StudyList owns the records and
// their order, while m_StudyDict maps an ID to a plain pointer into them. Loading replaces both
// and sets the next free ID. Adding, removing and modifying mark the studies as changed and save
// on request; a successful write clears the mark. A pointer from FindStudy is null for an unknown
// ID and dies with its record.
RecStudy* TData::FindStudy(std::int32_t ID) const {
  const auto found = m_StudyDict.find(ID);
  return found != m_StudyDict.end() ? found->second : nullptr;
}

void TData::ReplaceStudies(std::optional<TStudyList> studies) {
  // Cleared first, because its pointers refer to records that the next line destroys.
  m_StudyDict.clear();
  m_StudyList = studies ? std::move(*studies) : TStudyList{};
  m_StudyIndex = 0;
  for (const auto& study : m_StudyList) {
    m_StudyDict[study->ID] = study.get();
    // The next ID is one past the highest: IDs 0, 4 and 2 give 5.
    m_StudyIndex = std::max(m_StudyIndex, study->ID + 1);
  }
  m_bStudysChanged = false;
  m_bStudiesLoaded = true;
}

void TData::LoadStudy(const std::string& filepath) {
  GuardedLog("TData.LoadStudy : " + filepath + "  Error=", [&] {
    ReplaceStudies(TPriceDiskRW::ReadStudiesFile(filepath));
    AppendLogVelmar("TData.LoadStudy: Path={} Studies={}", filepath, m_StudyList.size());
  });
}

// Changes not yet saved are lost, as the file's content replaces the list.
void TData::RefreshStudyList() {
  if (m_strStudyPathToFile.empty()) return;
  GuardedLog("TData.LoadStudy : " + m_strStudyPathToFile + "  Error=", [&] {
    ReplaceStudies(TPriceDiskRW::ReadStudiesFile(m_strStudyPathToFile));
    AppendLogVelmar("TData.RefreshStudyList: Path={} Studies={}", m_strStudyPathToFile, m_StudyList.size());
  });
}

std::int32_t TData::AddStudy(TByteSpan a_ByteStream, bool bShouldSave) {
  const std::int32_t ID = m_StudyIndex++;
  if (m_StudyDict.contains(ID)) {
    AppendLogError("Data.AddStudy Duplicate Study ID: {}", ID);
    return ID;
  }
  auto study = std::make_unique<RecStudy>(RecStudy{ID, ToBytes(a_ByteStream), TStudyAction::saAdded});
  // The record stays at its heap address when its owner moves into the list, so this pointer
  // remains valid.
  m_StudyDict[ID] = study.get();
  m_StudyList.push_back(std::move(study));
  m_bStudysChanged = true;
  if (bShouldSave) SaveStudies(false);
  return ID;
}

void TData::Remove(std::int32_t ID, bool bShouldSave) {
  if (!m_StudyDict.erase(ID)) return;
  std::erase_if(m_StudyList, [&](const auto& study) { return study->ID == ID; });
  m_bStudysChanged = true;
  if (bShouldSave) SaveStudies(false);
}

void TData::Modified(std::int32_t ID, TByteSpan a_ByteStream, bool bShouldSave) {
  RecStudy* study = FindStudy(ID);
  if (!study) return;
  study->ByteStream = ToBytes(a_ByteStream);
  study->StudyAction = TStudyAction::saModified;
  m_bStudysChanged = true;
  if (bShouldSave) SaveStudies(false);
}

void TData::EndOfModification(std::int32_t ID) {
  if (RecStudy* study = FindStudy(ID)) {
    study->StudyAction = TStudyAction::saNormal;
    m_bStudysChanged = true;
  }
}

// Index is a position, not an ID: once ID 0 is removed, ID 1 may stand at 0.
const RecStudy* TData::GetStudy(std::int32_t Index) const {
  if (Index < 0 || Index >= GetStudyCount()) return nullptr;
  return m_StudyList[static_cast<std::size_t>(Index)].get();
}

void TData::SaveStudies(bool a_bForce) {
  if (!m_bStudysChanged && !a_bForce) return;
  if (m_strStudyPathToFile.empty()) return;
  SaveStudies(m_strStudyPathToFile);
}

void TData::SaveStudies(const std::string& filepath) {
  // A failed write leaves the mark set, so the next save tries again.
  if (!TPriceDiskRW::WriteStudies(filepath, &m_StudyList, false)) return;
  m_bStudysChanged = false;
  AppendLogVelmar("TData.SaveStudies: Path={} Studies={}", filepath, m_StudyList.size());
}

void TData::RemoveAllAlarms() {
  m_bStudysChanged = true;
  SaveStudies(false);
}

void TData::ClearStudies() {
  if (!m_StudyList.empty()) {
    AppendLogVelmar("TData.ClearStudies: Path={} Studies={}", m_strStudyPathToFile, m_StudyList.size());
  }
  m_StudyList.clear();
  m_StudyDict.clear();
}

}  // namespace velmar

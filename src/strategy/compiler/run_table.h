// A table that the language builds on first use and keeps until the run ends: its translated texts, its shared
// built-in descriptions. Any thread may ask for it; Release is for the end of a run.
#pragma once

#include <memory>
#include <mutex>

namespace velmar {

template <class T>
class TRunTable {
 public:
  using TBuild = T (*)();

  explicit constexpr TRunTable(TBuild Build) : m_Build(Build) {}

  // Kept by the caller, the table outlives a release.
  std::shared_ptr<const T> Get() {
    const std::lock_guard lock(m_csTable);
    if (!m_pTable) m_pTable = std::make_shared<const T>(m_Build());
    return m_pTable;
  }

  void Release() {
    std::shared_ptr<const T> released;
    const std::lock_guard lock(m_csTable);
    released.swap(m_pTable);
  }

 private:
  TBuild m_Build;
  std::mutex m_csTable;
  std::shared_ptr<const T> m_pTable;
};

}  // namespace velmar

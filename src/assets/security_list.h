// One stored security list, with its cache file. Owned by the security-list manager and used on the connector thread.
#pragma once

#include <optional>
#include <string>

#include "model/market/security_lists.h"

namespace velmar {

struct TSecurityList {
  TSecurityListType m_slType{};
  std::string m_strID;
  std::optional<TSecurityAssetIDList> m_lstSecurityList;  // absent until the first answer or file
  TDateTime m_dtLastUpdate = 0;                           // the server day of an option list

  bool HasEntries() const { return m_lstSecurityList && !m_lstSecurityList->empty(); }

  // Neither throws. A file is read only while it is current: a search for 7 days, any other list on its own day.
  void SaveToFile() const;
  void LoadFromFile();
};

}  // namespace velmar

#include "support/test_authority.h"

#include <filesystem>

#include "platform/files.h"

namespace velmar {

TTestAuthority::~TTestAuthority() { DeleteFile(m_strFile); }

void TTestAuthority::Trust() {
  if (m_TrustVariable) return;
  m_strFile = CreateUniqueFile(std::filesystem::temp_directory_path(), "velmar-ca-");
  TFile(m_strFile, TFileMode::fmCreate).Write(Certificate());
  m_TrustVariable.emplace("SSL_CERT_FILE", m_strFile);
}

}  // namespace velmar

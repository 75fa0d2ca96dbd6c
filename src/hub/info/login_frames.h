// The login frame of the Info protocol, and the server's answer to it. Values without a lock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/byte_writer.h"
#include "model/session/login_rec.h"
#include "model/session/login_types.h"

namespace velmar {

inline constexpr std::size_t c_nMaxLoginFrameSize = 10'240;

// Holds the plain texts of a login, and wipes them when it goes. The record must outlive it.
class TInfoLoginFrame {
 public:
  TInfoLoginFrame(const TLoginRec& login, bool bHardLogin);
  ~TInfoLoginFrame();

  bool HasLogin() const { return !m_strLogin.empty(); }
  // Of the whole frame.
  std::size_t Size() const;
  void Write(TByteWriter& out) const;

 private:
  bool HasSAMLText() const { return m_LoginRec.LoginType == TLoginType::nltSAMLToken; }

  const TLoginRec& m_LoginRec;
  const bool m_bHardLogin;
  const std::string m_strComputerName;
  const std::string m_strMacAddress;
  std::string m_strLogin;
  std::string m_strCredential;
  std::string m_strHashParam;
};

struct TInfoLoginAnswer {
  LoginInfoType Info;
  bool bCarriesJWT = false;  // so no separate token answer will follow
  // How the server wants the password hashed, after actWrongAlgo.
  std::optional<TPasswordHashType> HashType;
  std::optional<TEncryptedString> HashParam;
};

// Older servers end the frame early, so a field that is missing keeps its default. Without a result code it is actNone.
TInfoLoginAnswer DecodeLoginResult(TByteSpan frame);

}  // namespace velmar

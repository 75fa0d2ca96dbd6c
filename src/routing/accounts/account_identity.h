// The forms under which an account or sub-account is known elsewhere: its description, built once and then served
// from a cache, the host's identifier record with the wide ids it points at, its hash key and text key, and its id as
// a number. The account owns it by value and gives it out by Identity(); it is used on the connector thread, and it
// reads the account's broker, ids, holder, currency and visibility through the account.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/routing/account_description.h"
#include "model/routing/host_records.h"

namespace velmar {

class TRoteamentoBasicAccount;

class TAccountIdentity {
 public:
  // Reads the account id and sub-account id through the account, so those come before it.
  explicit TAccountIdentity(const TRoteamentoBasicAccount& Account);
  TAccountIdentity(const TAccountIdentity&) = delete;
  TAccountIdentity& operator=(const TAccountIdentity&) = delete;

  // Served from the cache once built; an owner clears the cache flag to force a rebuild.
  const TAccountDescription& GetAccountDescription() const;
  bool AccDescriptionCachedValid() const { return m_bAccDescriptionCachedValid; }
  void SetAccDescriptionCachedValid(bool Value) { m_bAccDescriptionCachedValid = Value; }

  // The pointers point at this identity's own copies of the ids and stay valid while the account lives: the ids
  // never change.
  TAccountIdentifier GetAccountID() const;

  // The account id and the holder's name in UTF-16, as the host's callbacks take them, shared with the arguments of a
  // callback, which keep them beyond the engine lock whatever happens meanwhile to the account or its name. The name's
  // text is made anew once the account tells that its name changed.
  const std::shared_ptr<const std::u16string>& WideAccountID() const { return m_wstrAccountID; }
  const std::shared_ptr<const std::u16string>& WideTitular() const;
  void TitularChanged() { ++m_nTitularChanges; }

  // The text key and the hash key of broker and account.
  void UpdateAccountHashKey();
  std::uint64_t AccKey() const { return m_nAccountHashKey; }
  const std::string& AccountHashString() const { return m_strAccountHash; }

  // The account id without thousands separators, or 0 when that is no number.
  std::int64_t NumericAccountID() const { return m_numAccountID; }

 private:
  const TRoteamentoBasicAccount& m_Account;
  std::int64_t m_numAccountID = 0;
  std::uint64_t m_nAccountHashKey = 0;
  std::string m_strAccountHash;
  mutable TAccountDescription m_acDescriptionCache;
  mutable bool m_bAccDescriptionCachedValid = false;
  // The account id and sub-account id as the host sees them, NUL-terminated.
  std::shared_ptr<const std::u16string> m_wstrAccountID;
  std::u16string m_wstrSubAccountID;
  // The holder's name as the host sees it, and how many changes of the name it was made after.
  mutable std::shared_ptr<const std::u16string> m_wstrTitular;
  mutable std::uint32_t m_nWideTitularAfter = 0;
  std::uint32_t m_nTitularChanges = 0;
};

}  // namespace velmar

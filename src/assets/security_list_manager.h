// Keeps the server's lists of securities and asks once for each that is missing. It lives on the connector thread,
// from CreateSecurityListManager to DestroySecurityListManager.
//
// Its window, g_SecurityListManagerHandle, takes WM_ASSET_SECURITY_LIST with a TResultSecurityList.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "assets/security_list.h"
#include "core/mailboxes.h"
#include "core/subscriber_list.h"

namespace velmar {

// Asks for one list.
struct TSecurityListQuestion {
  std::string strTicker;  // the underlying, contract root or search text, where the kind has one
  std::uint8_t nBolsa = 0;
  TSecurityListType slType{};
  TBrivantoType btType = TBrivantoType::btUnknown;

  bool operator==(const TSecurityListQuestion&) const = default;
};

class ISecurityListNotifiable {
 public:
  // Every listener hears every answer. The list is null when none is kept for it, and lasts for the call.
  virtual void SecurityList(const TSecurityAssetIDList* lstAssets, const TSecurityListQuestion& Question) = 0;

 protected:
  ~ISecurityListNotifiable() = default;
};

class TSecurityListManager {
 public:
  TSecurityListManager();

  // Listeners are not owned, and are dropped when they throw. The second form also does RequestSecurityList.
  void AddNotifiable(ISecurityListNotifiable* a_iNotifiable) { m_lstNotifiable.Add(a_iNotifiable); }
  void AddNotifiable(ISecurityListNotifiable* a_iNotifiable, const TSecurityListQuestion& Question);
  void RemoveNotifiable(const ISecurityListNotifiable* a_iNotifiable) { m_lstNotifiable.Remove(a_iNotifiable); }

  // The list when a current one with entries is stored; it changes with the next answer or request for it. Otherwise
  // null, and the server is asked unless the same question is still open.
  const TSecurityAssetIDList* GetSecurityList(const TSecurityListQuestion& Question);
  // The same, handing a stored list to this listener at once.
  void RequestSecurityList(ISecurityListNotifiable& Listener, const TSecurityListQuestion& Question);
  // Stores the server's answer and tells the listeners.
  void SecuritylistResult(TSecurityAssetIDList lstAssets, const TSecurityListQuestion& Answered);
  bool HasPendingResult(const TSecurityListQuestion& Asked) const;

  // Never asks the server. Null until an answer has come, which may have been empty.
  const TSecurityAssetIDList* GetAllTickerList(std::uint8_t a_nBolsa);
  // True the first time that a ticker is asked for since its exchange's list of all tickers arrived.
  bool CandFind(std::uint8_t a_nBolsa, const std::string& a_strTicker);

 private:
  // The kind and the list's id.
  using TListKey = std::pair<TSecurityListType, std::string>;

  struct PendingResult {
    TSecurityListQuestion Asked;    // of the server
    TSecurityListType slTypeLocal;  // what the caller wanted
  };

  struct TLookup {
    const TSecurityAssetIDList* pFound = nullptr;
    TSecurityListType slTypeServer{};  // what to ask for otherwise
  };

  TSecurityList* FindList(const TSecurityListQuestion& Question);
  TSecurityList* FindOrCreateList(const TSecurityListQuestion& Question);
  TSecurityList* FindOptions(const std::string& strKey, TSecurityListType slType);
  TSecurityList& FindOrCreateOptions(const std::string& strKey, TSecurityListType slType);
  TLookup Lookup(const TSecurityListQuestion& Question);
  TLookup LookupOptionSide(const TSecurityListQuestion& Question);
  TLookup LookupBothOptionSides(const std::string& strKey);
  void AskServer(const TSecurityListQuestion& Question, TSecurityListType slTypeServer);

  void StoreAnswer(TSecurityList& list, TSecurityAssetIDList lstAssets, std::uint8_t nBolsa);
  void MergeOptions(const std::string& strKey);
  TSecurityListType RemoveFromPendingList(const TSecurityListQuestion& Answered);
  void NotifySecurityList(const TSecurityAssetIDList* lstAssets, const TSecurityListQuestion& Question);
  void ProcessMessage(TMessage& message);

  std::map<TListKey, TSecurityList> m_dictLists;  // none is ever removed
  std::map<std::uint8_t, std::unordered_set<std::string>> m_dictAlreadySearch;
  TSecurityAssetIDList m_lstKestovaSL;
  TListSubscriber<ISecurityListNotifiable> m_lstNotifiable;
  std::vector<PendingResult> m_lstPendingResult;
  TPublishedWindow m_Window;
};

// Null outside the manager's life. Guarded by the engine lock.
inline TSecurityListManager* g_SecurityListManager = nullptr;

// A failure is reported, not thrown.
void CreateSecurityListManager();
void DestroySecurityListManager();

}  // namespace velmar

// A table of exchanges: the records that the servers sent, which exchanges are replays of which, and what the library
// needs to know about each. Any thread may use it; it guards itself, and the predicates take no lock. Besides the
// process-wide table, each market-data connection and the calculation thread own one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/exchange_info.h"

namespace velmar {

class TSubscriberCollectionLogger;

class IExchangeInfoNotifiable {
 public:
  // On the thread that changed the table, with none of the table's locks held.
  virtual void UpdateExchangeInfo(const ExchangeInfoRec& a_pInfo) = 0;

 protected:
  ~IExchangeInfoNotifiable() = default;
};

// How the derivatives exchange is spelled: "BMF", "BM&F", or "BM&&F" where '&' marks a shortcut key.
enum class TBMFSpelling : std::uint8_t { bsPlain, bsBMFGrid, bsBM2F };

class TExchangeManager {
 public:
  // With the main logger of listener statistics.
  TExchangeManager();
  // The logger must outlive the table.
  explicit TExchangeManager(TSubscriberCollectionLogger& a_sclLogger);
  ~TExchangeManager();

  TSubscriberCollectionLogger& SubscriberLogger() const { return m_sclLogger; }

  // Adds or updates a record, and tells its listeners of a change. True only when it was added.
  bool AddExchangeInfo(const ExchangeInfoRec& Info);
  // The replay exchange of that byte when there is one, else the real exchange.
  void Remove(std::uint8_t nExchange);
  // Real and replay exchanges.
  void Clear();

  // Replaces every record by those of the exchange file, in one step. Without a file nothing changes; one that cannot
  // be read throws.
  void LoadFromFile();
  // Once a server has sent any record in this run, those that none has sent are left out.
  void SaveToFile() const;

  // These know only the real exchanges.
  bool HasExchange(std::uint8_t nExchange) const;
  std::optional<ExchangeInfoRec> FindExchange(std::uint8_t nExchange) const;
  bool GetExchangeName(std::uint8_t nExchange, std::string& strName) const;

  // Copies of the records, in the order of their bytes.
  std::vector<ExchangeInfoRec> Exchanges() const;
  std::vector<ExchangeInfoRec> ReplayExchanges() const;

  bool IsReplay(std::uint8_t nExchange) const { return ReplayLink(nExchange) != c_nNoReplay; }
  bool IsReplay(const TAssetIdentifier& AssetID) const { return IsReplay(AssetID.nBolsa); }
  // These give their argument back when there is nothing to map it to.
  std::uint8_t GetReplayOrigExchange(std::uint8_t nExchange) const {
    const std::uint16_t link = ReplayLink(nExchange);
    return link == c_nNoReplay ? nExchange : static_cast<std::uint8_t>(link);
  }
  TAssetIdentifier GetReplayOrigAssetID(TAssetIdentifier a_AssetID) const;
  std::uint8_t GetReplayExchange(std::uint8_t nExchange) const;

  // A replay exchange also counts as the exchange that it replays.
  bool IsBovespa(std::uint8_t nExchange) const { return Is(nExchange, 'B'); }
  bool BMFSynthetic(std::uint8_t nExchange) const { return Is(nExchange, '#'); }
  bool IsBMF(std::uint8_t nExchange) const { return Is(nExchange, 'F') || BMFSynthetic(nExchange); }
  bool IsIvrandel(std::uint8_t nExchange) const { return Is(nExchange, 'c'); }
  bool IsKestova(std::uint8_t nExchange) const { return IsIn(nExchange, RoutingRBolsas); }
  bool IsLumbrel(std::uint8_t nExchange) const { return Is(nExchange, 'd'); }
  bool IsOrvanex(std::uint8_t nExchange) const { return Is(nExchange, 'e'); }
  bool IsPellorin(std::uint8_t nExchange) const { return Is(nExchange, 'j'); }
  bool IsDovrin(std::uint8_t nExchange) const { return Is(nExchange, 'i'); }
  bool IsOrrinCrypto(std::uint8_t nExchange) const { return Is(nExchange, 16); }
  bool IsBrackel(std::uint8_t nExchange) const { return Is(nExchange, 'b'); }
  // bVisibleOption leaves out 'K', which users are not offered.
  bool IsCripto(std::uint8_t nExchange, bool bVisibleOption = false) const {
    return !(bVisibleOption && nExchange == 'K') && IsIn(nExchange, CriptoBolsas);
  }
  bool IsCriptoFuture(std::uint8_t nExchange) const { return IsIn(nExchange, CriptoFutureBolsas); }
  bool IsHarrowen(std::uint8_t nExchange) const { return IsIn(nExchange, HarrowenBolsas); }
  bool IsBinance(std::uint8_t nExchange) const { return IsIn(nExchange, BinanceBolsas); }
  bool IsMarlow(std::uint8_t nExchange) const { return IsIn(nExchange, MarlowBolsas); }
  bool IsInternational(std::uint8_t nExchange) const { return IsCripto(nExchange) || IsMarlow(nExchange); }

  // A replay exchange counts only as the exchange that it replays.
  bool IsCMEGroup(std::uint8_t nExchange) const { return CMEGroupBolsas.Contains(GetReplayOrigExchange(nExchange)); }
  bool HasNewInfoData(std::uint8_t nExchange) const {
    return TAssetIdentifier{.nBolsa = GetReplayOrigExchange(nExchange)}.HasNewInfoData();
  }

  // Of the byte itself.
  static constexpr bool IsNyse(std::uint8_t nExchange) { return nExchange == 'Y'; }
  static constexpr bool IsCFD(std::uint8_t nExchange) { return nExchange == 'v'; }
  static constexpr bool IsOPRA(std::uint8_t nExchange) { return nExchange == 'w'; }
  static constexpr bool IsA5X(std::uint8_t nExchange) { return nExchange == 's'; }
  static constexpr bool IsAmexB(std::uint8_t nExchange) { return nExchange == 't'; }
  // Its quotes are announced even when they are not of the current session.
  static constexpr bool MustNotify(std::uint8_t nExchange) {
    return nExchange == 'O' || nExchange == 'E' || CriptoBolsas.Contains(nExchange);
  }

  // It has a preview of its settlement price.
  bool HasAdjustPreview(const TAssetIdentifier& AssetID) const { return IsBMF(AssetID.nBolsa); }
  bool IsFullContract(const TAssetIdentifier& AssetID) const;
  bool IsMiniContract(const TAssetIdentifier& AssetID) const;
  double GetDefaultContractMultiplier(const TAssetIdentifier& AssetID) const;
  static double GetDefaultQtdIncrement(const TAssetIdentifier& AssetID) { return AssetID.HasNewInfoData() ? 1e-8 : 1; }

  // Whether a real exchange's data is delayed. With a_bOrig a replay exchange answers for the one that it replays.
  bool IsDeferred(std::uint8_t nExchange, std::int32_t& nDeferringSeconds) const;
  bool IsDeferred(std::uint8_t nExchange, bool a_bOrig) const;
  bool IsDeferred(const TAssetIdentifier& a_AssetID, bool a_bOrig) const {
    return IsDeferred(a_AssetID.nBolsa, a_bOrig);
  }

  // The crypto exchanges whose prices serve as a reference: the preferred ones that the table has, best first.
  std::vector<std::uint8_t> GetlstExchangesPrior() const;
  // Those, then every other that can serve.
  std::vector<std::uint8_t> AllPriorityReferenceLst() const;
  bool IsReferencePriorityExchange(std::uint8_t nExchange) const;

  std::string GetExchangeDisplayName(std::uint8_t nExchange, TBMFSpelling spelling = TBMFSpelling::bsPlain) const;
  std::string GetExchangeDisplayName(const TAssetIdentifier& AssetID) const {
    return GetExchangeDisplayName(AssetID.nBolsa);
  }
  std::string ExchangeIconName(std::uint8_t nExchange) const;

  // Listeners are not owned. Removal does not wait for a call that another thread has already begun.
  void AddInfoSubscriber(std::uint8_t a_nExchange, IExchangeInfoNotifiable* Notifiable, bool a_bPriority);
  void RemoveInfoSubscriber(std::uint8_t a_nExchange, const IExchangeInfoNotifiable* a_Notifiable);
  void RemoveInfoSubscriberAll(const IExchangeInfoNotifiable* a_Notifiable);

 private:
  using TRecords = std::map<std::uint8_t, ExchangeInfoRec>;
  struct TSubscriberLists;

  enum class TStoreResult : std::uint8_t { srUnchanged, srChanged, srAdded };

  // A link is 0, or the replayed exchange's byte with the bit above it set.
  static constexpr std::uint16_t c_nNoReplay = 0;
  static constexpr std::uint16_t c_nReplayBit = 0x100;

  std::uint16_t ReplayLink(std::uint8_t nExchange) const {
    return m_arReplayLinks[nExchange].load(std::memory_order_relaxed);
  }
  bool Is(std::uint8_t nExchange, std::uint8_t wanted) const {
    return nExchange == wanted || GetReplayOrigExchange(nExchange) == wanted;
  }
  bool IsIn(std::uint8_t nExchange, const TByteSet& set) const {
    return set.Contains(nExchange) || set.Contains(GetReplayOrigExchange(nExchange));
  }

  static TStoreResult Store(TRecords& records, const ExchangeInfoRec& info);
  static void LogStored(const ExchangeInfoRec& info, TStoreResult result);
  void ReplaceAll(const std::vector<ExchangeInfoRec>& records);
  void PublishReplayLinks();
  std::optional<std::string> RecordedName(std::uint8_t nExchange) const;
  void NotifyInfoSubscribers(const ExchangeInfoRec& info);
  void DropEmptySubscriberLists();

  mutable std::mutex m_csRecords;
  TRecords m_dicExchange;
  TRecords m_dicReplayExchange;
  std::array<std::atomic<std::uint16_t>, 256> m_arReplayLinks{};  // mirrors m_dicReplayExchange

  std::mutex m_csSubscribers;
  std::map<std::uint8_t, std::unique_ptr<TSubscriberLists>> m_dicSubscribers;
  TSubscriberCollectionLogger& m_sclLogger;
};

// The process-wide table: null before CreateExchangeManager and after DestroyExchangeManager.
inline std::atomic<TExchangeManager*> g_ExchangeManager = nullptr;

// Creates the table unless it exists, and loads the exchange file. A failure is reported, not thrown.
void CreateExchangeManager();
// Once no other thread uses the table. It does not save.
void DestroyExchangeManager();

// Asks the process-wide table; true while there is none.
bool IsReferencePriorityExchange(std::uint8_t nExchange);

}  // namespace velmar

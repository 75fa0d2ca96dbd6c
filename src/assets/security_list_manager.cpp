/*
 * Answers questions for security lists from memory or file, and asks the market data feed for what
 * is not at hand. Lookup finds the entries and the kind to ask the server for, which for options
 * can differ from the kind the caller wanted; a pending entry remembers both. The answer comes
 * back as a window message, is stored, may complete a merged option list, and is then announced to
 * the listeners under the wanted kind. Lists are kept by kind and ID, and an answer is stored only
 * in a list that already exists.
 */
#include "assets/security_list_manager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/messages.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/ports/market_data_feed.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

using enum TSecurityListType;

// Lookup serves these without the server, for slslExchangeTickers on an exchange of RoutingRBolsas
// with btUnknown. The constructor turns the strings into identifiers.
constexpr std::array c_arKestovaAssets{
    "USATEC_R_0", "GOLD_R_0",    "BTC/USD_R_0", "USD/JPY_R_0", "HKIND_R_0",   "JP225_R_0",   "USA500_R_0",
    "SILVER_R_0", "EUR/USD_R_0", "USD/BRL_R_0", "LCRUDE_R_0",  "ETH/USD_R_0", "BRENT_R_0",   "USARUS_R_0",
    "GER40_R_0",  "FRA40_R_0",   "BRA50_R_0",   "UK100_R_0",   "USAIND_R_0",  "GBP/USD_R_0", "PLATINUM_R_0",
    "TSLA_\\_0",  "ESP35_R_0",   "AMZN_\\_0",   "MSFT_\\_0",   "NVDA_\\_0",   "QQQ_\\_0",    "GOOG_\\_0",
    "SPY_\\_0",   "AAPL_\\_0",   "GOOGL_\\_0",  "AMD_\\_0",    "EURO50_R_0",  "JPM_\\_0",    "DIS_\\_0",
    "PYPL_\\_0",  "V_\\_0",      "NKE_\\_0",    "UBER_\\_0"};

// The kinds of which there is one list, which exists from the start.
constexpr std::array c_arFixedLists{slMetrics, slHashAlgorithms, slProofOfType,         slDI1, slDAP, slFRC,
                                    slRR,      slMetricsBases,   slMainCryptoCurrencies};

bool IsOptionSide(TSecurityListType type) { return IsOneOf(type, slOptionBuy, slOptionSell); }
bool IsOptionList(TSecurityListType type) { return IsOptionSide(type) || type == slOptionBuyAndSell; }

// What tells the lists of the question's kind apart, which also names a list's file. Nothing for a kind that is not
// kept.
std::optional<std::string> ListID(const TSecurityListQuestion& question) {
  const TSecurityListType type = question.slType;
  // The empty ID is a valid one: the kind alone tells these lists apart. It differs from nullopt,
  // which means that no list is kept.
  if (std::ranges::count(c_arFixedLists, type) > 0) return "";
  // The exchange is left out of the ID, and FindOptions relies on that, since it has just the
  // ticker to go by.
  if (IsOptionList(type) || type == c_slFuturesContracts) return question.strTicker;
  if (type == slSearch) return TAssetIdentifier{question.strTicker, question.nBolsa}.ToFileName();
  // Exchange 5 gives "5_" and the name of the type, so the lists of one exchange are kept apart by
  // type.
  if (type == slslExchangeTickers) return fmt::format("{}_{}", question.nBolsa, BrivantoTypeToStr(question.btType));
  if (IsOneOf(type, slAllTickers, slslSynthetic, slCurrencyAsset, slBaseAsset, c_slCurrencyAssetNiceName,
              c_slBaseAssetNiceName, slAllTickersNicename)) {
    return std::to_string(question.nBolsa);
  }
  return std::nullopt;
}

TDateTime ServerDay() { return DateOf(GetServerDateTime()); }

bool HasEntries(const TSecurityList* list) { return list && list->HasEntries(); }

const TSecurityAssetIDList* EntriesOf(const TSecurityList* list) {
  return list && list->m_lstSecurityList ? &*list->m_lstSecurityList : nullptr;
}

// An option list lasts for the server day of its answer. True when it had to be emptied.
bool EmptyIfOutdated(TSecurityList* list) {
  // A null or empty list is not outdated, so true means that entries were really dropped. The
  // emptied list stays present, and GetSecurityList treats it like an absent one.
  if (!HasEntries(list) || list->m_dtLastUpdate == ServerDay()) return false;
  list->m_lstSecurityList->clear();
  return true;
}

std::string Subject(const TSecurityListQuestion& question) {
  return fmt::format("Ticker=\"{}\" Exchange={}", question.strTicker, BolsaToStr(question.nBolsa));
}

void LogKinds(std::string_view head, const TSecurityListQuestion& question, TSecurityListType server,
              TSecurityListType local) {
  AppendLogVelmar("TSecurityListManager.{} | {} TypeServer={} TypeLocal={} BrivantoType={}", head, Subject(question),
                  SecurityListTypeToStr(server), SecurityListTypeToStr(local), BrivantoTypeToStr(question.btType));
}

void LogResult(const TSecurityListQuestion& answered, const TSecurityAssetIDList* entries) {
  if (!AppendLogVelmar.Enabled()) return;
  std::string content = "List=nil";
  if (entries) {
    content = fmt::format("Count={} Tickers=", entries->size());
    for (const TSecurityAssetID& entry : *entries) {
      if (&entry != entries->data()) content += ' ';
      content += entry.AssetID.ToString();
    }
  }
  AppendLogVelmar("TSecurityListManager.SecuritylistResult: [Result] | {} Type={} {}", Subject(answered),
                  SecurityListTypeToStr(answered.slType), content);
}

void LogSlowMessage(TMessageID id, std::int64_t elapsed) {
  // Over 200 ms is logged, and over one second also goes to the statistics.
  if (elapsed <= 200 * NanosPerMilli) return;
  const std::string name = GetWindowMessageName(id);
  AppendLogPerformance("TSecurityListManager.ProcessMessage(" + name + ")", PerformanceLogType::pltVelmar, elapsed);
  if (elapsed <= NanosPerSecond) return;
  const double seconds = static_cast<double>(elapsed) / NanosPerSecond;
  // The bucket is the highest bound reached: 7.3 seconds falls in "5sec".
  const char* bucket = seconds >= 10 ? "10sec" : seconds >= 5 ? "5sec" : "1sec";
  SendStatistic(TVelmarStatisticType::stDelayMain, name, FloatToStrF(seconds, TFloatFormat::ffFixed, 15, 2), bucket);
}

}  // namespace

TSecurityListManager::TSecurityListManager()
    : m_Window(g_SecurityListManagerHandle, [this](TMessage& message) { ProcessMessage(message); }) {
  // An answer is stored only where a list exists, so these are made up front and need no question
  // first.
  for (const TSecurityListType type : c_arFixedLists) FindOrCreateList({.slType = type});
  for (const char* asset : c_arKestovaAssets) m_lstKestovaSL.push_back({TAssetIdentifier::FromString(asset)});
  AppendLogMessages("TSecurityListManager Creation Completed");
}

// Storage

TSecurityList* TSecurityListManager::FindList(const TSecurityListQuestion& Question) {
  const auto id = ListID(Question);
  // Without an ID the search is skipped. This lookup creates nothing, which LookupOptionSide uses
  // to tell whether a side was ever asked for.
  const auto found = id ? m_dictLists.find({Question.slType, *id}) : m_dictLists.end();
  return found != m_dictLists.end() ? &found->second : nullptr;
}

TSecurityList* TSecurityListManager::FindOrCreateList(const TSecurityListQuestion& Question) {
  const auto id = ListID(Question);
  if (!id) return nullptr;
  // An existing list is left untouched. Callers such as MergeOptions hold pointers to lists while
  // another is added, so the container must keep its entries in place.
  const auto [entry, isNew] = m_dictLists.try_emplace({Question.slType, *id}, TSecurityList{Question.slType, *id});
  // The file is tried once, when the list is first made. If it gives nothing, the entries stay
  // absent and the question goes to the server.
  if (isNew && IsOneOf(Question.slType, slslExchangeTickers, slSearch)) entry->second.LoadFromFile();
  return &entry->second;
}

TSecurityList* TSecurityListManager::FindOptions(const std::string& strKey, TSecurityListType slType) {
  return FindList({.strTicker = strKey, .slType = slType});
}

TSecurityList& TSecurityListManager::FindOrCreateOptions(const std::string& strKey, TSecurityListType slType) {
  // The result is dereferenced unchecked, so slType must be an option kind, for which ListID gives
  // an ID.
  return *FindOrCreateList({.strTicker = strKey, .slType = slType});
}

const TSecurityAssetIDList* TSecurityListManager::GetAllTickerList(std::uint8_t a_nBolsa) {
  // Looks only at what is stored: null means no list or no answer yet, and the server is not
  // asked.
  return EntriesOf(FindList({.nBolsa = a_nBolsa, .slType = slAllTickers}));
}

bool TSecurityListManager::CandFind(std::uint8_t a_nBolsa, const std::string& a_strTicker) {
  // True the first time a ticker is tried on an exchange and false after that, until StoreAnswer
  // takes in a new slAllTickers list for the exchange and forgets its tickers.
  return m_dictAlreadySearch[a_nBolsa].insert(a_strTicker).second;
}

// Questions

void TSecurityListManager::AddNotifiable(ISecurityListNotifiable* a_iNotifiable,
                                         const TSecurityListQuestion& Question) {
  if (!a_iNotifiable) return;
  // The listener must be registered before the question is put, because a server answer reaches it
  // through the list of listeners.
  AddNotifiable(a_iNotifiable);
  RequestSecurityList(*a_iNotifiable, Question);
}

void TSecurityListManager::RequestSecurityList(ISecurityListNotifiable& Listener,
                                               const TSecurityListQuestion& Question) {
  // Entries at hand go to this listener alone, within the call. Otherwise it hears nothing now,
  // and the answer is announced later by NotifySecurityList.
  if (const auto* entries = GetSecurityList(Question)) Listener.SecurityList(entries, Question);
}

const TSecurityAssetIDList* TSecurityListManager::GetSecurityList(const TSecurityListQuestion& Question) {
  const auto [entries, slTypeServer] = Lookup(Question);
  // An empty list counts as missing, so it is asked for again. Null tells the caller that there is
  // nothing to show yet.
  if (!entries || entries->empty()) {
    AskServer(Question, slTypeServer);
    return nullptr;
  }
  AppendLogVelmar("TSecurityListManager.RequestSecurityList: [Found] | {} Type={} BrivantoType={} Count={}",
                  Subject(Question), SecurityListTypeToStr(Question.slType), BrivantoTypeToStr(Question.btType),
                  entries->size());
  // Points into the stored list, which a later answer replaces, so it should be read at once and
  // not kept.
  return entries;
}

TSecurityListManager::TLookup TSecurityListManager::Lookup(const TSecurityListQuestion& Question) {
  if (IsOptionSide(Question.slType)) return LookupOptionSide(Question);
  if (Question.slType == slOptionBuyAndSell) return LookupBothOptionSides(Question.strTicker);
  const bool allOfKestova = Question.slType == slslExchangeTickers && RoutingRBolsas.Contains(Question.nBolsa) &&
                            Question.btType == TBrivantoType::btUnknown;
  // Creating the list here matters even when it has no entries, as it gives the coming answer a
  // place to be stored.
  return {allOfKestova ? &m_lstKestovaSL : EntriesOf(FindOrCreateList(Question)), Question.slType};
}

// A side that was never asked for by itself is served from the list of both sides.
TSecurityListManager::TLookup TSecurityListManager::LookupOptionSide(const TSecurityListQuestion& Question) {
  const TSecurityList* both = FindOptions(Question.strTicker, slOptionBuyAndSell);
  // FindList has to be asked before FindOrCreateList below makes the side exist. From then on the
  // side is looked up by itself, even if the list of both is current.
  if (!FindList(Question) && HasEntries(both) && both->m_dtLastUpdate == ServerDay()) {
    return {EntriesOf(both), Question.slType};
  }
  TSecurityList* side = FindOrCreateList(Question);
  EmptyIfOutdated(side);
  return {EntriesOf(side), Question.slType};
}

// With one side at hand, only the other is asked for.
TSecurityListManager::TLookup TSecurityListManager::LookupBothOptionSides(const std::string& strKey) {
  TSecurityList* calls = FindOptions(strKey, slOptionBuy);
  TSecurityList* puts = FindOptions(strKey, slOptionSell);
  // Sides from an earlier server day are emptied before the choice below, so that they count as
  // missing.
  EmptyIfOutdated(calls);
  EmptyIfOutdated(puts);
  // With calls at hand, slOptionSell is asked for while the pending entry keeps slOptionBuyAndSell
  // as the wanted kind. When the puts arrive they are merged with the calls, and the listeners are
  // given the merged list.
  const auto missing = HasEntries(calls) ? slOptionSell : HasEntries(puts) ? slOptionBuy : slOptionBuyAndSell;
  // Makes the list in which the answer for the missing side will be stored.
  FindOrCreateOptions(strKey, missing);

  TSecurityList& both = FindOrCreateOptions(strKey, slOptionBuyAndSell);
  // An outdated list of both is asked for whole. It is empty afterwards, so a later question takes
  // the path by sides.
  if (EmptyIfOutdated(&both)) return {nullptr, slOptionBuyAndSell};
  return {EntriesOf(&both), missing};
}

void TSecurityListManager::AskServer(const TSecurityListQuestion& Question, TSecurityListType slTypeServer) {
  TSecurityListQuestion asked = Question;
  asked.slType = slTypeServer;
  // The comparison uses the server's kind, so two questions that lead to the same request send it
  // once. The entry keeps the wanted kind of the first.
  if (HasPendingResult(asked)) {
    return LogKinds("RequestSecurityList: [HasPendingResult]", Question, Question.slType, Question.slType);
  }
  // Entered before the feed is called, so the entry is there whenever the answer comes.
  m_lstPendingResult.push_back({asked, Question.slType});
  if (IMarketDataFeed* feed = g_MarketDataFeed) {
    feed->RequestSecurityList(asked.strTicker, asked.nBolsa, asked.slType, asked.btType);
  }
  LogKinds("RequestSecurityList: [Request]", Question, slTypeServer, Question.slType);
}

bool TSecurityListManager::HasPendingResult(const TSecurityListQuestion& Asked) const {
  return std::ranges::find(m_lstPendingResult, Asked, &PendingResult::Asked) != m_lstPendingResult.end();
}

// Answers

void TSecurityListManager::ProcessMessage(TMessage& message) {
  if (message.ID() != WM_ASSET_SECURITY_LIST) return;
  const TStopwatch watch;
  GuardedSilent("TSecurityListManager.ProcessMessage: ", [&] {
    auto result = message.Take<TResultSecurityList>();
    const auto& security = result.Security;
    // An answer without a list becomes an empty one, which replaces the stored entries like any
    // other answer.
    SecuritylistResult(std::move(result.AssetList).value_or(TSecurityAssetIDList()),
                       {security.strTicker, security.nBolsa, security.slType, security.btType});
  });
  // Outside the guard, so a message whose handling failed is timed as well.
  LogSlowMessage(message.ID(), watch.ElapsedNanos());
}

void TSecurityListManager::SecuritylistResult(TSecurityAssetIDList lstAssets, const TSecurityListQuestion& Answered) {
  // Finds and does not create, so an answer without a list of its own is not stored.
  TSecurityList* list = FindList(Answered);
  if (list) StoreAnswer(*list, std::move(lstAssets), Answered.nBolsa);
  // Must come before the notification below, which looks up the list of both when that is the
  // wanted kind.
  if (IsOptionSide(Answered.slType)) MergeOptions(Answered.strTicker);
  LogResult(Answered, EntriesOf(list));

  TSecurityListQuestion wanted = Answered;
  // From here on the question carries the caller's kind. An answer for slOptionSell that was
  // wanted for slOptionBuyAndSell is announced as the latter, with the merged entries.
  wanted.slType = RemoveFromPendingList(Answered);
  NotifySecurityList(EntriesOf(FindList(wanted)), wanted);
}

void TSecurityListManager::StoreAnswer(TSecurityList& list, TSecurityAssetIDList lstAssets, std::uint8_t nBolsa) {
  list.m_lstSecurityList = std::move(lstAssets);
  // The day is what EmptyIfOutdated compares, so an option list without it would be emptied at the
  // next lookup.
  if (IsOptionList(list.m_slType)) list.m_dtLastUpdate = ServerDay();
  // With a new full list, tickers that were searched before may be searched again, and CandFind
  // gives true for them once more.
  if (list.m_slType == slAllTickers) m_dictAlreadySearch.erase(nBolsa);
  if (list.m_slType == slslExchangeTickers) list.SaveToFile();
}

// Does nothing until both sides are there, or when the list of both already is.
void TSecurityListManager::MergeOptions(const std::string& strKey) {
  const TSecurityList* calls = FindOptions(strKey, slOptionBuy);
  const TSecurityList* puts = FindOptions(strKey, slOptionSell);
  if (!HasEntries(calls) || !HasEntries(puts) || HasEntries(FindOptions(strKey, slOptionBuyAndSell))) return;

  const TStopwatch watch;
  TSecurityList& both = FindOrCreateOptions(strKey, slOptionBuyAndSell);
  // Starts from a copy of the calls, so the list of calls itself stays as it was.
  both.m_lstSecurityList = calls->m_lstSecurityList;
  both.m_dtLastUpdate = ServerDay();
  TSecurityAssetIDList& merged = *both.m_lstSecurityList;
  merged.reserve(merged.size() + puts->m_lstSecurityList->size());
  for (const TSecurityAssetID& put : *puts->m_lstSecurityList) {
    // Each put goes to its sorted place: calls A and C with put B give A, B, C. The calls must
    // already be in the comparer's order for lower_bound to work, while the puts may come in any
    // order. Equal entries are both kept.
    merged.insert(std::lower_bound(merged.begin(), merged.end(), put, TSecurityAssetIDComparer()), put);
  }
  AppendLogPerformance(
      fmt::format("TSecurityListManager.MergeOptions: [Merge] | Ticker=\"{}\" Count={}", strKey, merged.size()),
      PerformanceLogType::pltVelmar, watch.ElapsedNanos());
}

// The kind that the caller wanted.
TSecurityListType TSecurityListManager::RemoveFromPendingList(const TSecurityListQuestion& Answered) {
  const auto pending = std::ranges::find(m_lstPendingResult, Answered, &PendingResult::Asked);
  // An answer that was not pending is announced under its own kind.
  if (pending == m_lstPendingResult.end()) return Answered.slType;
  // Read before the erase, which ends the iterator's validity.
  const TSecurityListType wanted = pending->slTypeLocal;
  if (wanted != Answered.slType) LogKinds("RemoveFromPendingList: [Result]", Answered, Answered.slType, wanted);
  m_lstPendingResult.erase(pending);
  return wanted;
}

void TSecurityListManager::NotifySecurityList(const TSecurityAssetIDList* lstAssets,
                                              const TSecurityListQuestion& Question) {
  const auto describe = [&] {
    return fmt::format("strTicker={} nBolsa={} slType={} btType={}", Question.strTicker, BolsaToStr(Question.nBolsa),
                       SecurityListTypeToStr(Question.slType), BrivantoTypeToStr(Question.btType));
  };
  // Each listener gets each answer, whoever asked, so it has to check the question. The walk
  // starts at the last one because a listener that throws is removed on the way, and that shifts
  // just those already visited.
  m_lstNotifiable.ForEachItem(TWalkOrder::Reverse, [&](const auto& item) {
    const auto drop = [&](const std::string& error) {
      const int index = m_lstNotifiable.Remove(item);
      const auto text = fmt::format("TSecurityListManager.NotifySecurityList: nIndex={} {} Exception=\"{}\"", index,
                                    describe(), error);
      AppendLogError(text);
      TExceptionObject::SilentException(this, text);
    };
    const TStopwatch watch;
    // After a drop the item is no longer in the list, so the lambda returns before it would read
    // the item's name.
    if (!Guarded([&] { item.pValue->SecurityList(lstAssets, Question); }, drop)) return;
    const std::int64_t elapsed = watch.ElapsedNanos();
    if (!lstAssets || lstAssets->empty()) AppendLogError("TSecurityListManager.NotifySecurityList: {}", describe());
    // Calls under 30 ms are not logged.
    if (elapsed < 30 * NanosPerMilli) return;
    AppendLogPerformance("TSecurityListManager.NotifySecurityList : Form=" + item.strName,
                         PerformanceLogType::pltVelmar, elapsed);
  });
}

// Only the global owns the manager, so that a host that exits without finalising runs no destructor of ours.
void CreateSecurityListManager() {
  // A second call keeps the existing manager. If the constructor throws, the global stays null and
  // the guard takes the error.
  if (g_SecurityListManager) return;
  GuardedSilent("CreateSecurityListManager Failed | ",
                [] { g_SecurityListManager = std::make_unique<TSecurityListManager>().release(); });
}

void DestroySecurityListManager() {
  // The global is null before the destructor runs, so code reached from it finds no manager.
  // Without a manager this does nothing.
  const std::unique_ptr<TSecurityListManager> manager(std::exchange(g_SecurityListManager, nullptr));
}

}  // namespace velmar

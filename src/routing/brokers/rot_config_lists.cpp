// The lists that the routing preferences keep beside the settings: desk-id and memo texts per account, the old recent
// and favourite accounts, the default strategy type of each broker account, the currency view, the last quantity and
// validity sent per asset (the operation summary, kept in a file) and the recent validity periods.
#include <fmt/format.h>

#include <algorithm>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/guarded.h"
#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/quiet_log.h"
#include "logging/silent_error.h"
#include "model/market/currency.h"
#include "platform/encodings.h"
#include "platform/files.h"
#include "platform/format_settings.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_group_account.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_texts.h"

namespace velmar {
namespace {

// Stands in a stored item for whatever key GetDeskIDMEMOKey returns. SaveTextListMap writes the
// word and LoadTextListMap turns it back, so the two must agree on it and no other list may be
// stored under this name.
constexpr std::string_view c_strAllAccountsItem = "all";
// LoadAccountEntries finds no count in the registry, so it tries the numbers 0 to 99 by name.
constexpr int c_nMaxAccountEntries = 100;
// Applied both when the list is set and when it is loaded, so m_lstLastPeriods never holds more
// than ten texts from either path.
constexpr std::size_t c_nMaxLastPeriods = 10;
// GetStrategyType answers c_stDayTrade for this agent, whatever is cached or stored for the
// account.
constexpr std::int32_t c_nDayTradeAgentID = 4090;
constexpr TBrokerStrategyType c_stDayTrade{1002};

// The operation summary file: a header, then framed records of n + 17 bytes.
constexpr std::uint8_t c_nRecordStart = 0x02;
constexpr std::uint8_t c_nRecordEnd = 0x03;
// Start mark 1, record length 4, key length 2, quantity 8, validity 1 and end mark 1 make 17; the
// key's own bytes come on top.
constexpr std::size_t c_nRecordOverhead = 17;
// A length field above this is taken as stray bytes and not as a record, which keeps the loader
// from trusting a number read out of the middle of other data.
constexpr std::uint32_t c_nMaxRecordLength = 10'240;
// Loading goes on past this number; only the log line per entry stops once the map holds 200 of
// them.
constexpr std::size_t c_nMaxLoggedSummary = 200;

std::string SummaryFilePath() { return JoinPath(JoinPath(GetUserDirPath(), "roteamento"), "OpResume.dat"); }

std::string RoutingKey() { return TRotConfigKeys::Current().strR; }

// The currency view's symbol and code, shared by every caller with or without a manager.
struct TCurrencyTexts {
  // Held for each write and each copy of the two texts below.
  std::mutex csLock;
  std::string strSymbol;
  std::string strCode;
};

// The static is built on the first call, which the language makes thread-safe, so the texts can be
// asked for before any manager exists.
TCurrencyTexts& CurrencyTexts() {
  static TCurrencyTexts texts;
  return texts;
}

// Symbol and code change under one lock, so that both belong to the same currency once it is
// released.
void SetCurrencyTexts(std::uint8_t pcCurrency) {
  TCurrencyTexts& texts = CurrencyTexts();
  const std::lock_guard lock(texts.csLock);
  texts.strSymbol = CurrencySymbol(pcCurrency);
  texts.strCode = CurrencyToStr(pcCurrency);
}

// The text that a nil manager answers, first filled from the default currency.
std::string ProcessCurrencyText(bool bCode) {
  TCurrencyTexts& texts = CurrencyTexts();
  const std::lock_guard lock(texts.csLock);
  std::string& text = bCode ? texts.strCode : texts.strSymbol;
  // Empty means that no manager has set the texts yet; currency 1 is also what GetCurrencyView
  // answers for a null manager.
  if (text.empty()) text = bCode ? CurrencyToStr(1) : CurrencySymbol(1);
  // The copy is made before the lock is released; handing out the reference would let a caller
  // read the text while SetCurrencyTexts replaces it.
  return text;
}

}  // namespace

// Desk-id and memo lists.

void TRotConfigManager::LoadDeskIDList() { LoadTextListMap(m_lstDeskID, "DeskID", "LoadDeskIDList"); }
void TRotConfigManager::LoadMEMOList() { LoadTextListMap(m_lstMEMO, "MEMO", "LoadMEMOList"); }
void TRotConfigManager::SaveDeskIDList() const { SaveTextListMap(m_lstDeskID, "DeskID"); }
void TRotConfigManager::SaveMEMOList() const { SaveTextListMap(m_lstMEMO, "MEMO"); }

// An item is a key and its texts joined by ";". "123;A;B" gives account 123 the texts A and B,
// while "all;A" files A under the key for all accounts. The map is emptied first, so a second load
// does not add to the first.
void TRotConfigManager::LoadTextListMap(TTextListMap& Map, std::string_view strPrefix, std::string_view strWhere) {
  Map.Clear();
  GuardedSilent(this, fmt::format("TRotConfigManager.{} : Exception= ", strWhere), [&] {
    const TRegConfigSaver saver(RoutingKey());
    const std::string allAccounts = GetDeskIDMEMOKey();
    const std::int32_t count = saver.LoadConfig(fmt::format("{}Count", strPrefix), std::int32_t{0});
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string item = saver.LoadConfig(fmt::format("{}Item_{}", strPrefix, i), std::string_view());
      if (item.empty()) continue;
      std::vector<std::string> parts = Split(item, ';');
      // An item without ";" has no key, so its text joins the list for all accounts, which is
      // created by the first such item. Several of them add up in that one list.
      if (parts.size() == 1) {
        std::vector<std::string>* texts = Map.Find(allAccounts);
        if (!texts) texts = &Map.Add(allAccounts, {});
        texts->push_back(parts.front());
        continue;
      }
      const std::string key = parts.front() == c_strAllAccountsItem ? allAccounts : parts.front();
      // A second list under a key already read is a fault of the stored data.
      Map.Add(key, std::vector<std::string>(parts.begin() + 1, parts.end()));
    }
  });
}

// Numbers go only to lists that hold something, so they have no gaps: of three lists with the
// second empty, items 0 and 1 are written and the count is 2. The count goes last, and the loader
// stops at it, so higher items from a longer earlier save are not read.
void TRotConfigManager::SaveTextListMap(const TTextListMap& Map, std::string_view strPrefix) const {
  const std::string key = RoutingKey();
  const std::string allAccounts = GetDeskIDMEMOKey();
  std::int32_t written = 0;
  for (const auto& [name, texts] : Map) {
    if (texts.empty()) continue;
    std::string text = texts.front();
    for (std::size_t i = 1; i < texts.size() && !text.empty(); ++i) text += ";" + texts[i];
    const std::string prefix = name == allAccounts ? std::string(c_strAllAccountsItem) : name;
    WriteRegString(key, fmt::format("{}Item_{}", strPrefix, written++), prefix + ";" + text);
  }
  WriteRegInteger(key, fmt::format("{}Count", strPrefix), written);
}

// Recent and favourite accounts.

// Account groups, as the routing manager saves them: "GroupCount", then per group "Group_" + i holding the name and,
// after each ";", a member's key with "|" and its holder name when there is one.

std::vector<std::unique_ptr<TRoteamentoGroupAccount>> TRotConfigManager::LoadGroupList() const {
  // A stored "Swing;K1|Holder;K2" becomes the group Swing with two members, the first with a
  // holder name. A name alone gives a group without members. The caller owns the groups returned.
  std::vector<std::unique_ptr<TRoteamentoGroupAccount>> groups;
  GuardedSilent(this, "TRotConfigManager.LoadGroupList : Exception= ", [&] {
    const TRegIniFile settings(ProgramRegistryKey());
    const std::int32_t count = settings.ReadInteger("Roteamento", "GroupCount", 0);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string text = settings.ReadString("Roteamento", fmt::format("Group_{}", i), "");
      if (text.empty()) continue;
      const std::vector<std::string> parts = Split(text, ';');
      std::vector<TAccountDescription> members;
      for (std::size_t n = 1; n < parts.size(); ++n) {
        const std::string_view part = parts[n];
        const std::size_t bar = part.find('|');
        // Without a bar, find answers npos and substr takes the whole part, so the same line
        // serves both forms.
        TAccountDescription member = TAccountDescription::FromString2(part.substr(0, bar));
        if (bar != std::string_view::npos) member.strTitular = std::string(part.substr(bar + 1));
        // The first of two equal members wins; a repeated one is dropped together with its holder
        // name.
        if (std::ranges::none_of(members, [&](const TAccountDescription& each) { return SameAccount(each, member); })) {
          members.push_back(std::move(member));
        }
      }
      groups.push_back(std::make_unique<TRoteamentoGroupAccount>(m_Roteamento, parts.front(), members, true));
    }
  });
  return groups;
}

std::optional<std::vector<TAccountDescription>> TRotConfigManager::LoadRecentAccounts() {
  return LoadAccountEntries("RecentAccounts", "RecentAccount_");
}

std::optional<std::vector<TAccountDescription>> TRotConfigManager::LoadFavoriteAccounts() {
  return LoadAccountEntries("FavoriteAccounts", "FavoriteAccount_");
}

// Hands the stored entries over once: each one that leads to an account is returned and deleted.
// The result is nullopt, never an empty vector, when none did.
std::optional<std::vector<TAccountDescription>> TRotConfigManager::LoadAccountEntries(std::string_view strKey,
                                                                                      std::string_view strPrefix) {
  const TRegistryKey key = TRegistryKey(RoutingKey()).SubKey(strKey);
  std::optional<std::vector<TAccountDescription>> result;
  for (int i = 0; i < c_nMaxAccountEntries; ++i) {
    const std::string name = fmt::format("{}{}", strPrefix, i);
    std::string text;
    Guarded("TRotConfigManager.LoadAccountEntries", [&] { text = key.ReadString(name).value_or(""); });
    const TAccountDescription description = ParseAccountEntry(text);
    // An entry that is blank, malformed or not matched to an account is left in the registry, so a
    // later call can still pick it up. A gap in the numbers does not end the scan.
    if (description == TAccountDescription::Empty()) continue;
    // Deleting has a guard of its own, so that a value that cannot be removed does not cost the
    // user the account just found.
    Guarded("TRotConfigManager.LoadAccountEntries", [&] { key.DeleteValue(name); });
    if (!result) result.emplace();
    result->push_back(description);
  }
  return result;
}

// "C|account", "S|account|sub-account" or "W|wallet|...".
TAccountDescription TRotConfigManager::ParseAccountEntry(std::string_view strText) const {
  const std::vector<std::string> parts = Split(strText, '|');
  const TRoteamentoManager* manager = m_Roteamento;
  // Without a manager no entry can be looked up, so each one reads as Empty and LoadAccountEntries
  // deletes nothing.
  if (parts.size() < 2 || !manager) return TAccountDescription::Empty();
  if (parts[0] == "C") return manager->Queries().TryGetAccDescByAccountID(parts[1]);
  if (parts.size() < 3) return TAccountDescription::Empty();
  if (parts[0] == "S") return manager->Queries().TryGetAccDescBySubAccountID(parts[1], parts[2]);
  if (parts[0] == "W") {
    // The id was written with the user's digit grouping.
    std::string strWalletID = parts[1];
    // With "." as the separator, "1.234.567" becomes "1234567"; left in, the dots would keep the
    // text from being read as a plain integer.
    if (const char separator = FormatSettings().ThousandSeparator; separator != '\0')
      std::erase(strWalletID, separator);
    return manager->Queries().TryGetAccDescByWalletID(TryStrToInt64(strWalletID).value_or(0));
  }
  return TAccountDescription::Empty();
}

// Strategy types.

TBrokerStrategyType TRotConfigManager::GetStrategyType(std::int32_t nBrokerID, const std::string& strAccountID,
                                                       std::string_view strFromClass, std::int32_t nKind,
                                                       std::int32_t nAgentID) {
  // Kind 1, broker 5 and account 77 give "Strategy_Type_DOM_5_77"; every other kind gives "Chart".
  // The same text is the cache key and the registry name, so the registry is read once per key and
  // later changes to it are not seen here.
  const std::string key = fmt::format("Strategy_Type_{}_{}_{}", nKind == 1 ? "DOM" : "Chart", nBrokerID, strAccountID);
  bool fromRegistry = false;
  auto cached = m_dctStrategyTypes.find(key);
  if (cached == m_dctStrategyTypes.end()) {
    const TRoteamentoManager* manager = m_Roteamento;
    const std::int32_t fallback = manager ? manager->Queries().GetDefaultStrategyType(nBrokerID) : 0;
    // Starting from the fallback means that a failed read still leaves a usable type, which is
    // then cached like a stored one.
    std::int32_t stored = fallback;
    Guarded("TRotConfigManager.GetStrategyType",
            [&] { stored = TRegIniFile(RoutingKey()).ReadInteger("", key, fallback); });
    cached = m_dctStrategyTypes.emplace(key, static_cast<TBrokerStrategyType>(stored)).first;
    fromRegistry = true;
  }
  // The override touches the answer and not the cache, so the same account asked about with
  // another agent still gets its own type.
  const TBrokerStrategyType result = nAgentID == c_nDayTradeAgentID ? c_stDayTrade : cached->second;
  if (!QuietLogSwitches.AnySet()) {
    AppendLogRoteamento("TRotConfigManager.GetStrategyType : Day Trade {} Path={} AgentID={} FromClass={} bReg={}",
                        Ord(result), key, nAgentID, strFromClass, BoolToLogText(fromRegistry));
  }
  return result;
}

// The currency view.

void TRotConfigManager::SetCurrency(std::uint8_t pcCurrency) {
  // Setting the currency already in use writes nothing and tells nobody.
  if (pcCurrency == m_pcCurrency) return;
  m_pcCurrency = pcCurrency;
  WriteRegInteger(RoutingKey(), "Currency", pcCurrency);
  SetCurrencyTexts(pcCurrency);
  m_strCurrency = CurrencyViewString(this, false);
  m_nCurrencyQtdDigits = 2;
  const std::string code = CurrencyViewString2(this);
  // The manager is told after the field, the registry and the shared texts have changed, so
  // whatever it reads back from here is already the new currency.
  if (TRoteamentoManager* manager = m_Roteamento) manager->Queries().ChangeCurrency(code);
  AppendLogRoteamento("TRotConfigManager.SetCurrency : CurrencyView= {}", code);
}

// Brings the texts in line with m_pcCurrency without storing it or telling the manager. It serves
// the constructor and the loader, where the field may have been set without SetCurrency.
void TRotConfigManager::RefreshCurrencyTexts() {
  SetCurrencyTexts(m_pcCurrency);
  m_strCurrency = CurrencyViewString(this, false);
}

std::uint8_t TRotConfigManager::GetCurrencyView(const TRotConfigManager* Manager) {
  return Manager ? Manager->m_pcCurrency : 1;
}

// With isCripto the currency's code takes the place of its symbol. A null manager always gets the
// symbol, whatever isCripto says.
std::string TRotConfigManager::CurrencyViewString(const TRotConfigManager* Manager, bool isCripto) {
  if (!Manager) return ProcessCurrencyText(false);
  return isCripto ? CurrencyToStr(Manager->m_pcCurrency) : CurrencySymbol(Manager->m_pcCurrency);
}

std::string TRotConfigManager::CurrencyViewString2(const TRotConfigManager* Manager) {
  if (!Manager) return ProcessCurrencyText(true);
  return CurrencyToStr(Manager->m_pcCurrency);
}

// Currency numbers from 200 up count as crypto; a null manager reads as 1 and so answers false.
bool TRotConfigManager::IsCurrencyViewCripto(const TRotConfigManager* Manager) {
  return GetCurrencyView(Manager) >= 200;
}

// The operation summary.

void TRotConfigManager::UpdateOperationSummary(const TAssetIdentifier& AssetID, TOrderValidity Validity,
                                               const TAccountDescription& AccountDesc, std::int64_t nQtd) {
  // What is sent through a test broker must not replace the quantity remembered from a real one.
  if (AccountDesc.bCorretoraIsTest) return;
  const std::string key = AssetID.ToString();
  {
    const std::lock_guard lock(m_csSummary);
    // The latest order wins: an asset has one entry, overwritten by each call.
    m_lstAssets[key] = {.nQtd = nQtd, .Validity = Validity};
    m_bUpdateSummary = true;
  }
  AppendLogRotOptional("TRotConfigManager.UpdateOperationSummary : AssetID={} NewQtd={} Validade={}", key, nQtd,
                       ValidityToString(Validity));
}

void TRotConfigManager::OnSaveSummaryTimer() {
  {
    const std::lock_guard lock(m_csSummary);
    if (!m_bUpdateSummary) return;
  }
  // The lock is released before this call because the save takes it again through
  // OperationSummary.
  SaveOperationSummary();
  {
    const std::lock_guard lock(m_csSummary);
    m_bUpdateSummary = false;
  }
  AppendLogRotOptional("TRotConfigManager.OnSaveSummaryTimer");
}

// A copy, so that SaveOperationSummary can build and write the file while new orders go on
// updating the map.
std::map<std::string, TRotConfigManager::TOperationSummaryEntry> TRotConfigManager::OperationSummary() const {
  const std::lock_guard lock(m_csSummary);
  return m_lstAssets;
}

void TRotConfigManager::SaveOperationSummary() const {
  try {
    TByteWriter out;
    // The header is two bytes. The loader skips the first and takes the second as the
    // save-password choice.
    out.Byte(0);
    out.Boolean(m_OrderEntry.SavePassword());
    for (const auto& [key, entry] : OperationSummary()) {
      // The lengths count the stored bytes, one per character, not those of the text in memory.
      const std::string stored = Utf8ToAnsi(key);
      out.Byte(c_nRecordStart);
      // The length covers the whole record, marks included: a key of 4 bytes gives 4 + 17 = 21,
      // and the key length that follows is 4.
      out.UInt32(static_cast<std::uint32_t>(stored.size() + c_nRecordOverhead));
      out.Word(static_cast<std::uint16_t>(stored.size()));
      out.Bytes(AsBytes(stored));
      out.Int64(entry.nQtd);
      out.Byte(Ord(entry.Validity));
      out.Byte(c_nRecordEnd);
    }
    ReplaceFile(SummaryFilePath(), out.Written());
  } catch (...) {
    // The summary only spares the user some typing; a failed write is not worth a report.
  }
}

// Scans for records instead of trusting their order. At each position the start mark, the length,
// the key length and the end mark must all fit; if one does not, the scan moves one byte on, so a
// damaged stretch costs only the records it touches.
void TRotConfigManager::LoadOperationSummary() {
  const std::string path = SummaryFilePath();
  if (!FileExists(path)) return;
  try {
    const TBytes content = ReadFileBytes(path);
    // A file too short for its header leaves the password choice as it was.
    if (content.size() >= 2) m_OrderEntry.RestoreSavePassword(content[1] != 0);
    const TByteSpan rest = content.size() > 2 ? TByteSpan(content).subspan(2) : TByteSpan();
    std::size_t p = 0;
    // Five bytes are the start mark and the length field. The subtraction cannot wrap, because p
    // moves by one or by a length already checked against what is left.
    while (rest.size() - p >= 5) {
      const std::uint32_t d = TByteReader(rest.subspan(p + 1, 4)).UInt32();
      if (rest[p] != c_nRecordStart || d > c_nMaxRecordLength) {
        ++p;
        continue;
      }
      // What runs past the end is a record cut short there, or no record at all: the scan goes on byte by byte.
      if (d > rest.size() - p) {
        ++p;
        continue;
      }
      // A record shorter than its own key and fields is no record, and the scan moves on by one byte.
      const std::size_t n = d >= 7 ? TByteReader(rest.subspan(p + 5, 2)).Word() : 0;
      if (d < 7 || d < n + c_nRecordOverhead || rest[p + d - 1] != c_nRecordEnd) {
        ++p;
        continue;
      }
      // What remains after the first 7 bytes: for a record of 21 with a key of 4 these are 14
      // bytes, namely key 4, quantity 8, validity 1 and the end mark.
      TByteReader record(rest.subspan(p + 7, d - 7));
      std::string key = record.Chars(n, TTextEncoding::Latin1);
      const std::int64_t quantity = record.Int64();
      const TOrderValidity validity{record.Byte()};
      // A key without "_" is parsed and written out again in the form that UpdateOperationSummary
      // uses; otherwise one asset could have two entries.
      if (key.find('_') == std::string::npos) key = TAssetIdentifier::FromString(key).ToString();
      std::size_t count = 0;
      {
        const std::lock_guard lock(m_csSummary);
        // Does not overwrite: an entry already in the map stands, and of two records for one asset
        // the first is kept.
        m_lstAssets.try_emplace(key, TOperationSummaryEntry{.nQtd = quantity, .Validity = validity});
        count = m_lstAssets.size();
      }
      if (count < c_nMaxLoggedSummary) {
        AppendLogRoteamento("TRotConfigManager.UpdateOperationSummary : Init AssetID={} NewQtd={} Validade={}", key,
                            quantity, ValidityToString(validity));
      }
      // Jumps over the whole record; the checks above make d at least 17, so the loop always
      // advances.
      p += d;
    }
  } catch (...) {
    // An unreadable summary is as good as none.
  }
}

// Recent validity periods.

void TRotConfigManager::SetLastPeriods(const std::vector<std::string>* lstPeriods) {
  // Null leaves the current list alone, while an empty list clears it.
  if (!lstPeriods) return;
  // The first ten are kept in the caller's order; of twelve texts the last two are dropped.
  m_lstLastPeriods.assign(lstPeriods->begin(), lstPeriods->begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                         lstPeriods->size(), c_nMaxLastPeriods)));
}

void TRotConfigManager::SaveLastPeriods() const {
  const std::string key = RoutingKey() + "LastPeriods";
  WriteRegInteger(key, "lstLastPeriodCount", static_cast<std::int32_t>(m_lstLastPeriods.size()));
  for (std::size_t i = 0; i < m_lstLastPeriods.size(); ++i) {
    WriteRegString(key, fmt::format("LastPeriod({})", i), m_lstLastPeriods[i]);
  }
}

// The periods moved to a key of their own; what an older version left in key R goes first.
void TRotConfigManager::LoadLastPeriods(const TRegConfigSaver& saver) {
  const std::string routing = RoutingKey();
  const std::int32_t old = saver.LoadConfig("lstLastPeriodCount", std::int32_t{0});
  DeleteRegValue(routing, "lstLastPeriodCount");
  for (std::int32_t i = 0; i < old; ++i) DeleteRegValue(routing, fmt::format("LastPeriod({})", i));
  const TRegistryKey key(routing);
  // Runs once per user: it removes every value in the routing key whose name starts with
  // "LastPeriod", including those that the count above did not cover, and then leaves a mark.
  if (!key.ValueExists("DeprecatedLastPeriodKeys_Deleted")) {
    int deleted = 0;
    for (const std::string& name : key.ValueNames()) {
      if (name.starts_with("LastPeriod") && key.DeleteValue(name)) ++deleted;
    }
    WriteBoolValue(saver.RegPath(), {}, "DeprecatedLastPeriodKeys_Deleted", true);
    AppendLogError("TRotConfigManager.LoadAllConfigs: {} Deprecated Last Period Keys Deleted", deleted);
  }
  const TRegConfigSaver periods(routing + "LastPeriods");
  // A negative count is raised to 0 before the cast; cast first, -1 would turn into a huge number
  // and be cut to 10.
  const auto count = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(periods.LoadConfig("lstLastPeriodCount", std::int32_t{0}), 0)),
      c_nMaxLastPeriods);
  m_lstLastPeriods.clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::string text = periods.LoadConfig(fmt::format("LastPeriod({})", i), std::string_view());
    // Blank entries are skipped, so the list can end up shorter than the count.
    if (!text.empty()) m_lstLastPeriods.push_back(std::move(text));
  }
}

}  // namespace velmar

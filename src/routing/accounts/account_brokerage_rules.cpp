// The brokerage rules of an account, per market, below the routing preferences key, and the date of its last closing
// trade of the month. Read when the account is created, which the broker's loader threads also do, and written when
// the broker saves its accounts.
#include "routing/accounts/account_brokerage_rules.h"

#include <fmt/format.h>

#include <mutex>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/process_formats.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// The first account built on any thread may clean the old empty keys, and only one may.
std::mutex g_csBrokerageClean;

// 82 as a number, which is also the name of its subkey below "Marlow".
constexpr std::uint8_t c_nKestovaExchange = 'R';
// Collects the kinds outside 0, 1 and 3 in the tables that are read with known kinds.
constexpr TAtivoType c_btOther{255};

std::string RoutingKey() { return TRotConfigKeys::Current().strR; }
// Below this key the levels are the broker id, the escaped account id, the market and then one
// section a rule; "Marlow" has one more level, the exchange number, before its sections.
TRegistryKey BrokerageRoot() { return TRegistryKey(RoutingKey()).SubKey("Brokerage"); }

// Decimal texts carry a comma; a dot is a stray thousands mark, and what does not parse is 0.
double ReadDecimal(const TRegistryKey& key, std::string_view name) {
  std::string text = key.ReadString(name).value_or("");
  // "1.234,56" becomes "1234,56" and parses as 1234.56.
  std::erase(text, '.');
  return StrToFloatDef(text, 0, PtBRFormatSettings());
}

// The counterpart of ReadDecimal. The comma matters: a stored "0.5" would lose its dot on reading
// and come back as 5.
std::string DecimalText(double value) { return FloatToStr(value, PtBRFormatSettings()); }

// The fallback serves only a value that is absent; one that is present but no number gives 0.
std::int32_t ReadInteger(const TRegistryKey& key, std::string_view name, std::int32_t fallback) {
  const std::optional<std::string> stored = key.ReadString(name);
  if (!stored) return fallback;
  std::string text = *stored;
  std::erase(text, '.');
  return StrToIntDef(text, 0);
}

// "d/m/yyyy", without leading zeros. Anything else is no date and throws.
TDateTime ParseStart(std::string_view text) {
  const std::vector<std::string> parts = Split(text, '/');
  if (parts.size() == 3) {
    const auto day = TryStrToInt(parts[0]);
    const auto month = TryStrToInt(parts[1]);
    const auto year = TryStrToInt(parts[2]);
    // Three numbers are not enough, the calendar must accept them too: "5/3/2024" is 5 March,
    // while "31/2/2024" falls through to the throw.
    if (day && month && year) {
      if (const auto date = TryEncodeDate(*year, *month, *day)) return *date;
    }
  }
  throw EConvertError(fmt::format("'{}' is not a valid date", text));
}

// Writes the form that ParseStart reads, day first and without padding.
std::string StartText(TDateTime value) {
  const TDateParts date = DecodeDate(value);
  return fmt::format("{}/{}/{}", date.nDay, date.nMonth, date.nYear);
}

TBrokerageDesc ReadBrokerageDesc(const TRegistryKey& section, const std::string& position, bool bKnownKinds) {
  TBrokerageDesc desc;
  // A section without a stored kind takes its own name as the kind, so a section named "3" is of
  // kind 3.
  std::int32_t kind = ReadInteger(section, "BrokerageType", StrToIntDef(position, 0));
  // With known kinds a stored 2 becomes 255. Such kinds then share one place in the table, and
  // only the first of them with an amount is kept.
  if (bKnownKinds && kind != 0 && kind != 1 && kind != 3) kind = Ord(c_btOther);
  desc.btBrokerage = static_cast<TAtivoType>(kind);
  desc.curOrder = Currency::FromFloat(ReadDecimal(section, "Brokerage"));
  desc.sISSTax = ReadDecimal(section, "ISSTax");
  desc.sPercentage = ReadDecimal(section, "Percentage");
  desc.dtStart = ParseStart(section.ReadString("Start").value_or(position));
  return desc;
}

// A rule whose amounts are all zero is not entered in a table, so it cannot keep a later rule of
// the same kind out.
bool HasAmount(const TBrokerageDesc& desc) {
  return desc.curOrder.nUnits != 0 || desc.sISSTax != 0 || desc.sPercentage != 0;
}

// The sections of a market key, each an entry; the first entry of a kind wins. A failure keeps what was read.
void ReadKindTable(const TRegistryKey& market, TListMap<TAtivoType, TBrokerageDesc>& table, std::uint8_t nExchangeID,
                   bool bKnownKinds, bool bStoredExchange = false) {
  for (const std::string& position : market.SubKeyNames()) {
    const TRegistryKey section = market.SubKey(position);
    TBrokerageDesc desc = ReadBrokerageDesc(section, position, bKnownKinds);
    desc.nExchangeID =
        bStoredExchange ? static_cast<std::uint8_t>(ReadInteger(section, "nExchangeID", 0)) : nExchangeID;
    if (HasAmount(desc) && !table.ContainsKey(desc.btBrokerage)) table.Add(desc.btBrokerage, desc);
  }
}

// Kinds are kept as stored here, none is turned into 255. The table is local, so a section that
// throws loses the whole table, whereas ReadKindTable called on a member keeps the entries before
// it.
TListMap<TAtivoType, TBrokerageDesc> ReadInnerTable(const TRegistryKey& market, std::uint8_t nExchangeID,
                                                    bool bStoredExchange) {
  TListMap<TAtivoType, TBrokerageDesc> table;
  ReadKindTable(market, table, nExchangeID, false, bStoredExchange);
  return table;
}

// Sections are named 0, 1, 2 by position, and the kind goes into a value of its own. The exchange
// is not written: on loading it follows from the market key. The caller must have removed the old
// sections, as higher positions would otherwise survive.
void WriteKindTable(const TRegistryKey& market, const TListMap<TAtivoType, TBrokerageDesc>& table) {
  std::size_t position = 0;
  for (const TBrokerageDesc& desc : table.Values()) {
    const TRegistryKey section = market.SubKey(std::to_string(position++));
    section.WriteString("BrokerageType", std::to_string(Ord(desc.btBrokerage)));
    section.WriteString("Brokerage", DecimalText(desc.curOrder.ToDouble()));
    section.WriteString("ISSTax", DecimalText(desc.sISSTax));
    section.WriteString("Percentage", DecimalText(desc.sPercentage));
    section.WriteString("Start", StartText(desc.dtStart));
  }
}

// The last closing is kept as a day number with a decimal comma.
void WriteLastClosing(std::string_view name, TDateTime value) {
  // Midday of day 45292 is written as "45292,5". The value sits on the routing key itself, not
  // below an account, so the accounts share it.
  TRegistryKey(RoutingKey()).WriteString(name, DecimalText(value));
}

template <class Table>
void LogRules(const Table& table, std::string_view head) {
  if (table.IsEmpty()) return AppendLogRoteamento("TRoteamentoAccount.LogBrokerage : Brokerage {}= nil", head);
  for (const auto& rule : table.Values())
    AppendLogRoteamento("TRoteamentoAccount.LogBrokerage : Brokerage {}= {}", head, rule.ToString());
}

bool IsLastMomentOfMonth(TDateTime moment) {
  // Whole milliseconds are compared, as two day fractions for the same moment may differ in their
  // last bits. Only the month's final millisecond matches: 23:59:59.999 does, 23:59:59.998 does
  // not.
  return DateTimeToMilliseconds(moment) == DateTimeToMilliseconds(EndOfTheMonth(moment));
}

}  // namespace

// Finds the key that holds an account's rules, or names the one to write. With bFind the exact id
// comes first, then the part before its first dash, then the first key that continues it with a
// dash: "123-4" may find "123", and "123" may find "123-4". If none exists the exact path is
// returned, so a caller has to test the keys below it. Saving passes false and so writes under the
// exact id even when loading found a relative.
std::string TAccountBrokerageRules::GetBrokerageRegPath(bool bFind) const {
  const TRegistryKey broker = BrokerageRoot().SubKey(std::to_string(m_Account.GetCorretoraID()));
  // The id comes from the server, so it is escaped before it names a key.
  const std::string id = EscapeFileName(m_Account.AccountID());
  std::string exact = broker.SubKey(id).Path();
  if (!bFind) return exact;
  if (broker.SubKey(id).Exists()) return exact;
  if (const std::size_t dash = id.find('-'); dash != std::string::npos) {
    if (const TRegistryKey head = broker.SubKey(id.substr(0, dash)); head.Exists()) return head.Path();
  }
  const std::string prefix = id + "-";
  for (const std::string& name : broker.SubKeyNames()) {
    if (name.starts_with(prefix)) return broker.SubKey(name).Path();
  }
  return exact;
}

// Rebuilds the rules from the registry. The tables are emptied first, so a broker without a key
// ends with none, though the last closing is still read. An exception in a table leaves the lambda
// at once, and neither the last closing nor the log is reached.
void TAccountBrokerageRules::LoadFromReg() {
  GuardedSilent(this, "TRoteamentoAccount.LoadFromReg: Exception=", [this] {
    CleanEmptyRegistryOnce();
    // True empties m_lstBrokerageMarlowV2 as well, which nothing here reads back; UpdateAssetRules
    // fills it again.
    ClearBrokerage(true);
    if (BrokerageRoot().SubKey(std::to_string(m_Account.GetCorretoraID())).Exists()) {
      const TRegistryKey account(GetBrokerageRegPath(true));
      if (m_Account.BrokerFacts().IsCripto()) {
        if (const TRegistryKey market = account.SubKey("CRIPTO"); market.Exists()) {
          ReadKindTable(market, m_lstBrokerageCripto, 0, false);
        }
      } else {
        ReadMarketTables(account);
      }
    }
    ReadLastClosing();
    LogBrokerage();
  });
}

// The markets are read in a fixed order straight into the members, so when one throws, those
// before it stay loaded and those after it stay empty. The exchange of a rule comes from its
// market: 'B', 'c' or 'F', or the subkey's number for "Marlow".
void TAccountBrokerageRules::ReadMarketTables(const TRegistryKey& account) {
  if (const TRegistryKey market = account.SubKey("BOV"); market.Exists()) {
    ReadKindTable(market, m_lstBrokerageBovespa, 'B', true);
  }
  if (const TRegistryKey market = account.SubKey("IVRANDEL"); market.Exists()) {
    ReadKindTable(market, m_lstBrokerageIVRANDEL, 'c', true);
  }
  // The legacy key is taken over once into the Marlow rules of its exchange.
  if (const TRegistryKey market = account.SubKey("KESTOVA"); market.Exists()) {
    // The key is deleted only after its table was added, so a section that cannot be read leaves
    // it for a later load. The rules keep the exchange stored in their sections, while the table
    // is filed under 82.
    AddMarlowTable(c_nKestovaExchange, ReadInnerTable(market, c_nKestovaExchange, true));
    market.DeleteTree();
  }
  if (const TRegistryKey marlow = account.SubKey("Marlow"); marlow.Exists()) {
    for (const std::string& name : marlow.SubKeyNames()) {
      // The subkey is a decimal number, "82" for 'R'. A name that is no number counts as exchange
      // 0.
      const auto exchange = static_cast<std::uint8_t>(StrToIntDef(name, 0));
      AddMarlowTable(exchange, ReadInnerTable(marlow.SubKey(name), exchange, false));
    }
  }
  if (const TRegistryKey market = account.SubKey("BMF"); market.Exists()) {
    // These rules are keyed by the subkey's name, a prefix, instead of a kind, and have an amount
    // per contract in place of a percentage.
    for (const std::string& prefix : market.SubKeyNames()) {
      const TRegistryKey section = market.SubKey(prefix);
      TBrokeragePrefixDesc desc;
      desc.strPrefix = prefix;
      desc.curOrder = Currency::FromFloat(ReadDecimal(section, "Order"));
      desc.curContract = Currency::FromFloat(ReadDecimal(section, "Contract"));
      desc.sISSTax = ReadDecimal(section, "ISSTax");
      desc.dtStart = ParseStart(section.ReadString("Start").value_or("0"));
      desc.nExchangeID = 'F';
      const bool hasAmount = desc.curOrder.nUnits != 0 || desc.sISSTax != 0 || desc.curContract.nUnits != 0;
      if (hasAmount && !m_lstBrokerageBMF.ContainsKey(prefix)) m_lstBrokerageBMF.Add(prefix, desc);
    }
  }
}

// Tables of one exchange are not merged: a second one throws, which ends the reading of the
// markets.
void TAccountBrokerageRules::AddMarlowTable(std::uint8_t nExchange, TListMap<TAtivoType, TBrokerageDesc> Table) {
  if (m_dctBrokerageMarlow.ContainsKey(nExchange)) {
    throw EListError(fmt::format("Duplicates not allowed: Marlow exchange {}", nExchange));
  }
  m_dctBrokerageMarlow.Add(nExchange, std::move(Table));
}

void TAccountBrokerageRules::ReadLastClosing() {
  const TRegistryKey routing(RoutingKey());
  std::string text = routing.ReadString("dtLastClosing").value_or("0");
  std::erase(text, '.');
  m_Account.SetLastClosing(StrToFloatDef(text, 0, PtBRFormatSettings()));
  const TDateParts server = DecodeDate(GetServerDateTime());
  const TDateParts closing = DecodeDate(m_Account.LastClosing());
  // The year is compared first, since the month alone would mislead: a closing of 28/12/2023 seen
  // on 3/1/2024 is older although 1 is less than 12. Within the same month nothing is copied.
  if (server.nYear > closing.nYear || (server.nYear == closing.nYear && server.nMonth > closing.nMonth)) {
    WriteLastClosing("dtLastClosingLastMonth", m_Account.LastClosing());
  }
}

void TAccountBrokerageRules::SaveToReg() {
  // An account without an id has no key of its own, and the code below deletes the key it names.
  if (m_Account.AccountID().empty()) return;
  try {
    const TRegistryKey account(GetBrokerageRegPath(false));
    // Sections are written by position, so the old tree goes first. When a table shrinks from five
    // rules to three, sections 3 and 4 would otherwise be loaded again.
    if (account.Exists()) account.DeleteTree();
    // An empty table writes no key at all, which the loader reads as no rules.
    if (m_lstBrokerageBovespa.Count() > 0) WriteKindTable(account.SubKey("BOV"), m_lstBrokerageBovespa);
    if (m_lstBrokerageIVRANDEL.Count() > 0) WriteKindTable(account.SubKey("IVRANDEL"), m_lstBrokerageIVRANDEL);
    if (m_lstBrokerageBMF.Count() > 0) {
      const TRegistryKey market = account.SubKey("BMF");
      for (const TBrokeragePrefixDesc& desc : m_lstBrokerageBMF.Values()) {
        const TRegistryKey section = market.SubKey(desc.strPrefix);
        section.WriteString("Order", DecimalText(desc.curOrder.ToDouble()));
        section.WriteString("Contract", DecimalText(desc.curContract.ToDouble()));
        section.WriteString("ISSTax", DecimalText(desc.sISSTax));
        section.WriteString("Start", StartText(desc.dtStart));
      }
    }
    if (m_lstBrokerageCripto.Count() > 0) WriteKindTable(account.SubKey("CRIPTO"), m_lstBrokerageCripto);
    for (const auto& [exchange, table] : m_dctBrokerageMarlow) {
      // The exchange is a byte, and to_string turns it into digits, so 'R' becomes "82", the form
      // ReadMarketTables parses.
      if (table.Count() > 0) WriteKindTable(account.SubKey("Marlow").SubKey(std::to_string(exchange)), table);
    }
    m_Account.UpdateLastClosing();
    const IAccountBroker& broker = m_Account.Broker();
    // The closing date is shared by the accounts, so one of a simulator must not overwrite that of
    // a real broker.
    if (!broker.IsSimulator()) {
      WriteLastClosing("dtLastClosing", m_Account.LastClosing());
      // The previous month's value follows once the month is over; loading covers a month that went by unseen.
      if (IsLastMomentOfMonth(GetServerDateTime())) WriteLastClosing("dtLastClosingLastMonth", m_Account.LastClosing());
      AppendLogRoteamento("TRoteamentoAccount.SaveToReg: Corretora: {}Último fechamento mês atual: {}",
                          broker.NomeCompleto(), DateTimeToStr(m_Account.LastClosing()));
    }
  } catch (...) {
    // Saving never reports: what was written stays.
  }
}

// Removes account and broker keys that hold no rules, normally once for the whole registry: the
// NeedClean flag outlives the process and later calls return early. The lock covers both the test
// and the cleaning, so an account loading on another thread waits and then sees the flag.
void TAccountBrokerageRules::CleanEmptyRegistryOnce() {
  const std::lock_guard lock(g_csBrokerageClean);
  GuardedSilent(this, "TRoteamentoAccount.CleanEmptyRegistryOnce: Exception=", [this] {
    const TRegistryKey root = BrokerageRoot();
    const TRegIniFile settings(root.Path());
    const TRotConfigManager* config = m_Account.BrokerFacts().Settings();
    // The settings may be null, which counts as not forced. A forced clean ignores the flag and
    // runs again for each account loaded.
    const bool force = config && config->Session().ForceBrokerageClean();
    if (!settings.ReadBool("", "NeedClean", true) && !force) return;
    for (const std::string& brokerName : root.SubKeyNames()) {
      const TRegistryKey broker = root.SubKey(brokerName);
      bool anyKept = false;
      for (const std::string& accountName : broker.SubKeyNames()) {
        const TRegistryKey account = broker.SubKey(accountName);
        bool kept = false;
        for (const char* name : {"BOV", "BMF", "KESTOVA", "CRIPTO"}) {
          const TRegistryKey market = account.SubKey(name);
          if (!market.Exists()) continue;
          // Only a market with at least one section counts as rules; an empty one is removed even
          // if its account stays.
          if (market.SubKeyNames().empty()) {
            market.DeleteTree();
          } else {
            kept = true;
          }
        }
        // Rules of these markets keep the account as well, or they would go with it.
        for (const char* name : {"Marlow", "IVRANDEL"}) {
          const TRegistryKey market = account.SubKey(name);
          if (market.Exists() && !market.SubKeyNames().empty()) kept = true;
        }
        if (kept) {
          anyKept = true;
        } else {
          // Deletes the account key with whatever else is in it, so a market key added to the
          // format has to join one of the two lists above, or its rules are lost.
          account.DeleteTree();
        }
      }
      // This also removes a broker key that has no accounts at all.
      if (!anyKept) broker.DeleteTree();
    }
    // Written last, so that a clean broken off by an exception is tried again by the next account.
    settings.WriteBool("", "NeedClean", false);
  });
}

// The rules in use.

void TAccountBrokerageRules::ClearBrokerage(bool bMarlow) {
  m_lstBrokerageBovespa.Clear();
  m_lstBrokerageIVRANDEL.Clear();
  m_lstBrokerageBMF.Clear();
  m_lstBrokerageCripto.Clear();
  m_dctBrokerageMarlow.Clear();
  if (bMarlow) m_lstBrokerageMarlowV2.Clear();
}

void TAccountBrokerageRules::LogBrokerage() const {
  LogRules(m_lstBrokerageBovespa, "Bovespa");
  LogRules(m_lstBrokerageIVRANDEL, "IVRANDEL");
  LogRules(m_lstBrokerageBMF, "BM&F");
  LogRules(m_lstBrokerageCripto, "Cripto");
  if (m_dctBrokerageMarlow.IsEmpty())
    return AppendLogRoteamento("TRoteamentoAccount.LogBrokerage : Brokerage Kestova= nil");
  // The rules are nested by exchange, so each line names the exchange along with the rule, which
  // LogRules has no place for.
  for (const auto& [exchange, rules] : m_dctBrokerageMarlow) {
    for (const TBrokerageDesc& rule : rules.Values()) {
      AppendLogRoteamento("TRoteamentoAccount.LogBrokerage : Marlow Exchange= {} Brokerage= {}", exchange,
                          rule.ToString());
    }
  }
}

// A full response replaces the table, so one without rules empties it; a partial one touches just
// the groups it names. With groups 1, 2, 3 in the table, a partial response for 2 leaves the order
// 1, 3, 2.
void TAccountBrokerageRules::UpdateAssetRules(const TKrovanSimAssetRuleResponse* pSimRisk) {
  if (!pSimRisk) return;
  if (pSimRisk->bFull) m_lstBrokerageMarlowV2.Clear();
  for (const TKrovanSimAssetRuleConfig& rule : pSimRisk->lstRulesConfig) {
    // A group that is named again goes to the end of the table.
    if (!pSimRisk->bFull) m_lstBrokerageMarlowV2.RemoveStable(rule.nGroupID);
    m_lstBrokerageMarlowV2.AddOrSetValue(rule.nGroupID, rule);
  }
}

// The rules of the sub-accounts, as the server lists them.

bool TAccountBrokerageRules::UpdateSubAccountBrokerage(
    const std::vector<KrovanSubAccountBrokerageRec>* lstBrokerages,
    const std::vector<KrovanSubAccountBrokeragePrefixRec>* lstBrokeragesPrefix,
    const std::vector<KrovanSubAccountCriptoBrokerageRec>* lstCriptoBrokerages) {
  // Each call replaces all three lists. A null argument therefore empties its list just as an
  // empty one does; it does not mean unchanged.
  m_lstSubAccountBrokerage.clear();
  m_lstSubAccountBrokeragePrefix.clear();
  m_lstSubAccountCriptoBrokerage.clear();
  if (lstBrokerages) {
    for (const auto& rule : *lstBrokerages) {
      // The fields are given by position here and in the two loops below, so their order must
      // follow the entry types; two swapped amounts of one type would still compile.
      m_lstSubAccountBrokerage.push_back({rule.curBrokerage, rule.sISSTax, rule.sEmoluments, rule.dtStart});
    }
  }
  if (lstBrokeragesPrefix) {
    for (const auto& rule : *lstBrokeragesPrefix) {
      m_lstSubAccountBrokeragePrefix.push_back({rule.strPrefix, rule.nBolsa, rule.bValid, rule.bPerOrder,
                                                rule.curBrokerage, rule.sISSTax, rule.sEmoluments, rule.dtStart});
    }
  }
  if (lstCriptoBrokerages) {
    for (const auto& rule : *lstCriptoBrokerages) {
      m_lstSubAccountCriptoBrokerage.push_back(
          {rule.nAssetClass, rule.curBrokerage, rule.sISSTax, rule.sEmoluments, rule.dtStart, rule.CostCurrency});
    }
  }
  return true;
}

}  // namespace velmar

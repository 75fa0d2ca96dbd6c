/*
 * Helpers that order routing shares: matching of orders, broker and market classes, the sets of
 * challenge brokers and accounts, and above all the mapping of one asset to another and the value
 * of its results. The asset functions resolve an identifier through the loader and read the global
 * exchange manager, which they test for null first. GetAssetReference is the largest: it tries
 * related pairs one after another until one can give a price. The fractional, position and balance
 * functions rewrite the ticker or exchange of an identifier. The points, pips and value functions
 * at the end follow the user's display settings, where null settings mean that values are shown.
 */
#include "routing/common/routing_utils.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "assets/ticker_info_manager.h"
#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/cripto_coins.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "model/market/ticker_info.h"
#include "model/routing/challenge_records.h"
#include "model/routing/wallet_enums.h"
#include "platform/text.h"

namespace velmar {
namespace {

// The exchange that GetBolsaByBrokerID gives for its crypto brokers; IsCriptoBroker then asks the
// exchange manager about it.
constexpr std::uint8_t c_nCriptoBrokerExchange = 39;

// Changed by the broker objects on the connector thread.
std::unordered_set<std::int32_t> g_setChallengeBrokers;

// The account set is also changed by accounts built on the workers that read account files.
std::mutex g_csChallengeAccounts;
// Null until the first account is added and again after ClearChallengeSets, so null and empty both
// mean that there is none. The second template argument is the hash; equality is the default one
// of the key type.
std::unique_ptr<std::unordered_set<TChallengeAccountKey, TChallengeAccountKeyComparer>> g_setChallengeAccounts;

// Tells whether the asset is a fractional one. Ticker information is asked first and settles the
// question when it exists; only without it is the asset itself looked up. bHasInfo is true only in
// the first case, so a caller can tell an answer from ticker information from one that rests on
// the asset or on nothing.
bool IsFractional(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, bool& bHasInfo) {
  bHasInfo = false;
  const TExchangeManager* exchanges = g_ExchangeManager;
  // Replay exchanges are answered before any lookup: nothing there counts as fractional, and
  // bHasInfo stays false.
  if (exchanges && exchanges->IsReplay(AssetID.nBolsa)) return false;
  if (!Loader) return false;
  if (exchanges) {
    if (const TNewTickerInfo* info = Loader->TickerInfoManager().GetTicker(AssetID)) {
      bHasInfo = true;
      return AtivoTypeFromTickerInfo(*info, *exchanges) == TAtivoType::atFracionario;
    }
  }
  // A cleared identifier names no asset, so the loader is not asked for it.
  if (AssetID == TAssetIdentifier::Clear()) return false;
  const TAsset* asset = Loader->GetAsset(AssetID);
  return asset && asset->TipoAtivo() == TAtivoType::atFracionario;
}

bool IsUnusableQuote(const TAsset& asset) {
  return asset.Quote().TickerState() == TTickerState::tsClosed || !asset.IsValid();
}

// The lookups of GetAssetReference, each with the tag that names it in the loader's diagnostics.
class TReferenceSearch {
 public:
  // Keeps a reference to the identifier, not a copy, so the search must not outlive the caller's
  // AssetID. That holds in GetAssetReference, where it is a local.
  TReferenceSearch(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID) : m_Loader(Loader), m_AssetID(AssetID) {}

  // Looks up the ticker with the other fields of the original identifier; nBolsa 0 keeps the
  // original exchange. Every call replaces the last result, also with null, so the order of calls
  // decides what Last returns at the end.
  TAsset* Fetch(const std::string& ticker, std::string_view tag, std::uint8_t nBolsa = 0) {
    TAssetIdentifier id = m_AssetID;
    id.strTicker = ticker;
    if (nBolsa != 0) id.nBolsa = nBolsa;
    m_pLast = FindOrCreateAsset(m_Loader, id, tag);
    return m_pLast;
  }

  TAsset* Last() const { return m_pLast; }
  bool LastIsValid() const { return m_pLast && m_pLast->HasValidDataFromServer(); }
  // Present, but of no use for a price.
  bool LastIsUnusable() const { return m_pLast && (IsUnusableQuote(*m_pLast) || !m_pLast->HasValidDataFromServer()); }

 private:
  TBaseDataLoader* const m_Loader;
  const TAssetIdentifier& m_AssetID;
  TAsset* m_pLast = nullptr;
};

// A coin balance is priced by its pairs on the crypto exchanges.
TAsset* CoinBalanceReference(TReferenceSearch& search, const std::string& T, const std::string& C,
                             std::uint8_t nCurrency) {
  // Tries the coin against the wanted currency, then USDT, then BRL, on the asset's own exchange,
  // and returns the first with valid data. For T "ABC" and C "BRL" that is ABC/BRL and then
  // ABC/USDT; the third step is left out because it would repeat the first. A coin is never paired
  // with itself.
  if (T != C && search.Fetch(T + "/" + C, "GetAssetReference9") && search.LastIsValid()) return search.Last();
  if (C != "USDT" && T != "USDT" && search.Fetch(T + "/USDT", "GetAssetReference10") && search.LastIsValid()) {
    return search.Last();
  }
  if (C != "BRL" && T != "BRL" && search.Fetch(T + "/BRL", "GetAssetReference11") && search.LastIsValid()) {
    return search.Last();
  }
  const TExchangeManager* exchanges = g_ExchangeManager;
  // The second round repeats the pairs on another exchange. 255 is used only for currency 2 and
  // only when the manager knows that exchange, and only for the first pair; otherwise it is 'Q'.
  const std::uint8_t nPairExchange = nCurrency == 2 && exchanges && exchanges->HasExchange(255) ? 255 : 'Q';
  if (search.Fetch(T + "/" + C, "GetAssetReference12", nPairExchange) && search.LastIsValid()) return search.Last();
  if (C != "USDT" && T != "USDT" && search.Fetch(T + "/USDT", "GetAssetReference13", 'Q') && search.LastIsValid()) {
    return search.Last();
  }
  if (C != "BRL" && T != "BRL" && search.Fetch(T + "/BRL", "GetAssetReference14", 'Q') && search.LastIsValid()) {
    return search.Last();
  }
  // As a last try, a T that is itself a known currency is looked up the other way round, as
  // USDT/T. Whatever was fetched last is returned even without valid data, so the caller may get
  // null or an asset that has no price yet.
  if (C != T && T != "USDT" && IsKnownCurrencyCode(T)) search.Fetch("USDT/" + T, "GetAssetReference15", 'Q');
  return search.Last();
}

// Chooses the currency for the second half of SpotReference by exchange first, then by the wanted
// currency. On 'Q', for example, USDT gives 1 and any other coin 200.
std::uint8_t FallbackCurrency(std::uint8_t nBolsa, std::uint8_t nCurrency, const std::string& T) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  if ((exchanges && exchanges->IsHarrowen(nBolsa)) || IsOneOf(nBolsa, 255, '!', '-', 'S')) return 2;
  if (nCurrency == 2 || IsOneOf(nBolsa, 'Q', '3')) return T == "USDT" ? 1 : 200;
  return 1;
}

// A spot coin is priced by its pair with the currency, the inverse pair, or the pairs with a currency that converts.
TAsset* SpotReference(TReferenceSearch& search, const TAssetIdentifier& AssetID, const std::string& T,
                      const std::string& C, std::uint8_t nCurrency) {
  const std::uint8_t nBolsa = AssetID.nBolsa;
  // On these exchanges the dollar is looked up as USDT/USD instead of as T against the currency.
  if (T == "USD" && IsOneOf(nBolsa, '-', 'S', 255))
    search.Fetch("USDT/USD", "GetAssetReference16");
  else
    search.Fetch(T + "/" + C, "GetAssetReference17");
  // Goes on to the inverse pair, the USDT pair and the inverse USDT pair only while the last asset
  // exists but is unusable. A lookup that gives null ends this chain, because LastIsUnusable is
  // false for null, and the search continues with the fallback currency below.
  if (search.LastIsUnusable()) {
    search.Fetch(C + "/" + T, "GetAssetReference18");
    if (search.LastIsUnusable() && T != "USDT") {
      search.Fetch(T + "/USDT", "GetAssetReference19");
      if (search.LastIsUnusable() && T != "USDT") search.Fetch("USDT/" + T, "GetAssetReference20");
    }
  }
  // A close other than zero is enough here, even when the data is not marked valid. It also keeps
  // the later lookups from replacing an asset that already has a price.
  if (search.Last() && search.Last()->Quote().GetClose() != 0) return search.Last();

  const std::string C2 = CurrencyToStr(FallbackCurrency(nBolsa, nCurrency, T));
  if (T != C2) search.Fetch(T + "/" + C2, "GetAssetReference21");
  const auto missingOrInvalid = [&] { return !search.Last() || !search.Last()->HasValidDataFromServer(); };
  // The BTC and ETH pairs are tried only while the last result is missing or invalid, and not when
  // it is a fiat asset.
  const auto needsCrossPair = [&] { return missingOrInvalid() && !(search.Last() && search.Last()->IsFiat()); };
  if (needsCrossPair() && T != "BTC") search.Fetch(T + "/BTC", "GetAssetReference22");
  if (needsCrossPair() && T != "ETH") search.Fetch(T + "/ETH", "GetAssetReference23");
  // Asks again for the pair with the fallback currency. The BTC and ETH attempts have replaced the
  // last result, and this makes that pair the one returned when neither of them had valid data.
  if (missingOrInvalid() && T != C2) search.Fetch(T + "/" + C2, "GetAssetReference24");
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (exchanges && exchanges->IsHarrowen(nBolsa) && missingOrInvalid() && T != "UST" && IsKnownCurrencyCode(T)) {
    search.Fetch("UST/" + T, "GetAssetReference25");
  }
  return search.Last();
}

}  // namespace

// The first order's ClOrdID decides which ids are compared. When it is set, only the ClOrdIDs
// count, even if the numeric ids are equal. When it is empty, the numeric ids must be equal and
// not -1, so two orders that both have no id are not taken for the same one.
bool IsSameOrderID(std::string_view ClOrdID1, std::string_view ClOrdID2, std::int64_t VelmarID1,
                   std::int64_t VelmarID2) {
  if (!ClOrdID1.empty()) return ClOrdID1 == ClOrdID2;
  return VelmarID1 == VelmarID2 && VelmarID2 != -1;
}

// The search ignores case and position: "ab-ext-1" counts as external.
bool IsExternalClOrdID(std::string_view ClOrdID) { return ContainsStr(AnsiUpperCase(ClOrdID), "EXT"); }

// Returns the positions of the largest quantity, and in nGap its distance to the next smaller
// value seen. For {3, 5, 4, 5} the 3 gives gap 3, the first 5 gives gap 2 and index 1, the 4
// narrows the gap to 1 and the last 5 adds index 3. With a single positive quantity the gap is
// that quantity, because the maximum starts at 0. Negative quantities are never returned, and an
// empty list gives no index and gap 0.
std::vector<int> MaxQuantityIndexes(const std::vector<std::int64_t>& Quantities, std::int64_t& nGap) {
  std::vector<int> result;
  std::int64_t nMax = 0;
  nGap = 0;
  for (int i = 0; i < static_cast<int>(Quantities.size()); ++i) {
    const std::int64_t Q = Quantities[i];
    if (Q > nMax) {
      nGap = Q - nMax;
      nMax = Q;
      // A new maximum discards the indexes collected for the smaller one.
      result.assign(1, i);
    } else if (Q == nMax) {
      result.push_back(i);
    } else if (nMax - Q > 0 && nMax - Q < nGap) {
      nGap = nMax - Q;
    }
  }
  return result;
}

// 0 means that the broker has no fixed exchange. Broker 188 has one only when the caller asks for
// the alternate as well.
std::uint8_t GetBolsaByBrokerID(std::int32_t nCorretoraID, bool bIncludeAlternate) {
  if (nCorretoraID == 88) return c_nCriptoBrokerExchange;
  if (nCorretoraID == 188 && bIncludeAlternate) return c_nCriptoBrokerExchange;
  return 0;
}

// True only when the broker has a fixed exchange and the manager counts that exchange as crypto;
// without a manager the answer is false.
bool IsCriptoBroker(std::int32_t nCorretoraID) {
  const std::uint8_t exchange = GetBolsaByBrokerID(nCorretoraID, true);
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchange != 0 && exchanges->IsCripto(exchange);
}

// Gives 0 for Bovespa, 1 for BMF and 2 for everything else, which is also the answer while there
// is no exchange manager.
std::uint8_t GetMarketKind(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (exchanges && exchanges->IsBovespa(nBolsa)) return 0;
  if (exchanges && exchanges->IsBMF(nBolsa)) return 1;
  return 2;
}

bool IsPositionModeBolsa(std::uint8_t nBolsa) { return IsOneOf(nBolsa, 13, '$', '-', 'S'); }

bool UseCriptoRules() { return false; }

bool HasBrokerageProfileFlag() { return false; }

void GetSimulatorName(std::int32_t, std::string&) {}

std::uint8_t GetCriptoStopOrderType(const TAccountDescription&, std::uint8_t) { return Ord(TOrderType::botStopLimit); }

// The index is for tables with one slot per class. A caller has to test for -1 before using it,
// since other classes have no slot.
int AssetClassToIndex(TAssetClass AssetClass) {
  switch (AssetClass) {
    case TAssetClass::acSpot: return 0;
    case TAssetClass::acFutures: return 1;
    case TAssetClass::acOptions: return 2;
    default: return -1;
  }
}

// Takes no lock, so it belongs on the thread that owns the broker set. Adding a broker twice or
// removing an absent one changes nothing.
void UpdateChallengeBrokerSet(std::int32_t nCorretoraID, bool bAdd) {
  if (bAdd)
    g_setChallengeBrokers.insert(nCorretoraID);
  else
    g_setChallengeBrokers.erase(nCorretoraID);
}

// Adds or removes one account under the lock, since workers may call it at the same time. An
// account without an id is ignored. The set is created by the first addition, and a removal before
// that has nothing to do.
void UpdateChallengeAccountSet(std::int32_t nCorretoraID, const std::string& AccountID, bool bAdd) {
  if (AccountID.empty()) return;
  const std::lock_guard lock(g_csChallengeAccounts);
  if (bAdd) {
    if (!g_setChallengeAccounts)
      g_setChallengeAccounts = std::make_unique<decltype(g_setChallengeAccounts)::element_type>();
    g_setChallengeAccounts->insert({nCorretoraID, AccountID});
  } else if (g_setChallengeAccounts) {
    g_setChallengeAccounts->erase({nCorretoraID, AccountID});
  }
}

bool HasAnyChallengeBrokerOrAccount() {
  // The broker set is read outside the lock, which guards the accounts only, so this call belongs
  // on the thread that changes the brokers. A broker found here also spares taking the lock.
  if (!g_setChallengeBrokers.empty()) return true;
  const std::lock_guard lock(g_csChallengeAccounts);
  return g_setChallengeAccounts && !g_setChallengeAccounts->empty();
}

// Empties both sets. The account set is destroyed, not just cleared; the next addition creates it
// again.
void ClearChallengeSets() {
  g_setChallengeBrokers.clear();
  const std::lock_guard lock(g_csChallengeAccounts);
  g_setChallengeAccounts.reset();
}

bool IsCriptoFutureAssetID(const TAssetIdentifier& AssetID, bool) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsCriptoFuture(AssetID.nBolsa);
}

// Gives the fractional identifier of an asset: with a fractional market the ticker gets an F, so
// ABCD4 becomes ABCD4F, and an asset that is fractional already is returned as it is. Otherwise
// the result is the cleared identifier, which callers can test for.
void GetFracionaryAssetID(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, TAssetIdentifier& FracAssetID) {
  // Cleared before AssetID is read, so the two arguments must be different objects.
  FracAssetID = TAssetIdentifier::Clear();
  const TAsset* asset = FindOrCreateAsset(Loader, AssetID, "GetFracionaryAssetID");
  if (!asset) return;
  if (asset->HasFracionary()) {
    FracAssetID = AssetID;
    FracAssetID.strTicker += 'F';
  } else if (asset->TipoAtivo() == TAtivoType::atFracionario) {
    FracAssetID = AssetID;
  }
}

// Positions are kept under the full-lot asset, so the last letter of a fractional ticker is
// dropped: ABCD4F becomes ABCD4. An asset not known to be fractional comes back unchanged, and
// bHasInfo then tells whether ticker information confirmed that.
void GetAccountPositionAssetID(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, bool& bHasInfo,
                               TAssetIdentifier& PositionAssetID) {
  const bool bFractional = IsFractional(Loader, AssetID, bHasInfo);
  PositionAssetID = AssetID;
  if (bFractional && !PositionAssetID.strTicker.empty()) PositionAssetID.strTicker.pop_back();
}

void GetPositionAssetID(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, TAssetIdentifier& PositionAssetID) {
  bool bHasInfo = false;
  GetAccountPositionAssetID(Loader, AssetID, bHasInfo, PositionAssetID);
}

// Equal identifiers need no lookup. Otherwise the second is turned into its position asset and
// then into its fractional one, which covers both directions: ABCD4 against ABCD4F matches in the
// first step, ABCD4F against ABCD4 in the second.
bool IsSamePositionAsset(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID1, const TAssetIdentifier& AssetID2) {
  if (AssetID1 == AssetID2) return true;
  TAssetIdentifier other;
  GetPositionAssetID(Loader, AssetID2, other);
  if (other == AssetID1) return true;
  GetFracionaryAssetID(Loader, AssetID2, other);
  return other == AssetID1;
}

// Finds the asset whose price stands for the given one. The asset itself is used if it has valid
// data. Otherwise a coin balance and a crypto spot asset search for a related pair, and any other
// asset is returned as it is. The result may be null or lack valid data, so the caller has to
// check it.
TAsset* GetAssetReference(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::uint8_t nCurrency) {
  TReferenceSearch search(Loader, AssetID);
  TAsset* A = search.Fetch(AssetID.strTicker, "GetAssetReference1");
  // Without an asset, the identifier itself has to tell whether this is crypto.
  const bool bCripto = A ? A->IsCripto() : AssetID.IsCripto();
  if (A && A->HasValidDataFromServer()) return A;
  std::string T = AssetID.strTicker;
  if (bCripto) {
    const std::string base = GetCriptoBaseSymbol(T);
    // Reduces a pair to its coin: with base BTC and quote BRL, T becomes BTC and new pairs can be
    // built from it. When base and quote are the same the ticker is kept whole.
    if (base != GetCriptoQuoteCoin(T)) T = base;
  }
  // 0 means that the caller names no currency, and 1 takes its place.
  if (nCurrency == 0) nCurrency = 1;
  const std::string C = CurrencyToStr(nCurrency);
  if (AssetID.nBolsa == c_nCoinBalanceExchange) return CoinBalanceReference(search, T, C, nCurrency);
  // A coin wanted in its own currency has no pair to look for, so the asset found first is
  // returned.
  if (A && A->IsCripto() && A->IsCriptoSpot()) return T == C ? A : SpotReference(search, AssetID, T, C, nCurrency);
  return A;
}

void GetAssetReferenceID(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::uint8_t nCurrency,
                         TAssetIdentifier& ReferenceID) {
  // ReferenceID is written only when a reference is found. The caller must give it a start value,
  // or it cannot tell the two outcomes apart.
  if (const TAsset* reference = GetAssetReference(Loader, AssetID, nCurrency)) ReferenceID = reference->AssetID();
}

TAsset* GetAssetReferenceAt(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::uint8_t nBolsa,
                            std::uint8_t nCurrency) {
  TAssetIdentifier id = AssetID;
  id.nBolsa = nBolsa;
  return GetAssetReference(Loader, id, nCurrency);
}

bool MayHaveBalanceAssetID(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsCripto(nBolsa);
}

// Answers true when there is no time zone manager or loader to ask. The server time is converted
// to the exchange's time first, and the same moment both selects the session and is tested against
// it.
bool IsAssetInSession(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID) {
  TRuvTimeZoneManager* zones = g_TimeZoneManager;
  if (!zones || !Loader) return true;
  const TDateTime moment = zones->ServerToExchangeTime(AssetID.nBolsa, GetServerDateTime());
  TMarketSession session;
  Loader->AfterManager().GetSession(AssetID.nBolsa, session, AssetID.strTicker, moment);
  return session.IsInSession(moment);
}

bool IsInvalidCriptoAsset(const TCustomAsset* Asset) {
  // The cast gives null for a null pointer and for an asset that is not a TAsset, and both count
  // as not invalid.
  const auto* asset = dynamic_cast<const TAsset*>(Asset);
  return asset && asset->IsCripto() && IsUnusableQuote(*asset);
}

bool IsAssetInvalid(const TAsset* Asset) { return Asset && IsUnusableQuote(*Asset); }

bool IsClosedAsset(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID) {
  // An asset that is invalid counts as closed too, because the test is the one of IsAssetInvalid.
  // The lookup may create the asset; a null result gives false.
  if (!Loader) return false;
  return IsAssetInvalid(
      Loader->GetAsset(AssetID, {.bCreateAsset = true, .strFromClass = "TBaseRoteamentoUtils.IsClosedAsset"}));
}

TDateTime AdjustDateToExchange(const TAssetIdentifier&, TDateTime dtDate) { return dtDate; }

// Result of a crypto contract position, as an amount or as a percentage of its margin, with a
// formula per exchange; other exchanges give 0. On exchange 14, a linear contract with Q 10, entry
// 100 and exit 110 gives 100. An inverse one with Q 1000, entry 100 and exit 125 gives 10 - 8 = 2
// in the coin, or 250 in the quote currency.
double CalcCriptoContractResult(const TCustomAsset* Asset, bool bPercent, bool bInQuote, std::int64_t nQtd,
                                double dEntryPrice, double dExitPrice, double dLeverage) {
  if (!Asset) return 0;
  const double M = Asset->ContractMultiplier();
  // nQtd counts increments: with an increment of 0.001, 2500 stands for a quantity of 2.5. The
  // sign is kept and marks a short position.
  const double Q = Asset->QtdRotIncrement() * static_cast<double>(nQtd);
  const bool bPricesSet = dEntryPrice != 0 && dExitPrice != 0;
  const bool bMarginSet = dEntryPrice != 0 && dLeverage != 0;
  // A margin of 0 means that it could not be worked out, for lack of a price or leverage. The
  // percentage is then 0 instead of a division by zero.
  const auto percentOf = [](double R, double G) { return G == 0 ? 0 : R * 100 / G; };
  // A short position (Q < 0) gains when the price falls: the signed quantity gives that for both sides, and the
  // margin is taken from the size of the position.
  switch (Asset->Bolsa()) {
    case 13:
    case 14: {
      const double scale = Asset->Bolsa() == 13 ? M : 1;
      const double lever = Asset->Bolsa() == 13 ? dLeverage : 1;
      double R = 0;
      double G = 0;
      if (Asset->IsInverseContract()) {
        // Both prices are divisors here, so the result stays 0 until both are set.
        if (bPricesSet) R = lever * scale * Q / dEntryPrice - lever * scale * Q / dExitPrice;
        if (bInQuote && !bPercent) R = dExitPrice * R;
        if (bMarginSet) G = std::fabs(Q) * scale / (dEntryPrice * dLeverage);
      } else {
        R = scale * Q * (dExitPrice - dEntryPrice);
        if (bMarginSet) G = dEntryPrice * std::fabs(Q) * scale / dLeverage;
      }
      return bPercent ? percentOf(R, G) : R;
    }
    case '3': {
      const double R = bPricesSet ? M * Q * (1 / dEntryPrice - 1 / dExitPrice) : 0;
      if (!bPercent) return bInQuote ? dExitPrice * R : R;
      const double G = dExitPrice != 0 && dLeverage != 0 ? M * std::fabs(Q) / (dExitPrice / dLeverage) : 0;
      return percentOf(R, G);
    }
    default: return 0;
  }
}

std::string GetWalletGroupKey(const TAccountDescription& Description, std::uint8_t WalletType) {
  // Signal and follower MAM wallets share one group, so both types are given the follower's name
  // in the key. The other types keep their own.
  const auto type =
      WalletType == Ord(TWalletType::wtSignalMAM) ? TWalletType::wtFollowerMAM : static_cast<TWalletType>(WalletType);
  return std::to_string(Description.nCorretoraID) + "_" + Description.strAccountID + "_" + ToString(type);
}

// Joins the parts with the control character 1D, so that different parts cannot run together:
// account 1 of broker 23 and account 12 of broker 3 would otherwise both start with 123. Extra is
// added only when it is set, and blanks at the outer ends are removed last. Lookups must build the
// key in the same way.
std::string MakeAccountKey(const std::string& AccountID, std::int32_t nCorretoraID, std::uint8_t nFeedID,
                           const std::string& Extra) {
  std::string key = AccountID + '\x1D' + std::to_string(nCorretoraID) + '\x1D' + std::to_string(nFeedID);
  if (!Extra.empty()) key += " | " + Extra;
  return Trim(key);
}

// Marks the three ids as not set with -1 and allows every asset class until a permission is
// stored.
SubAccountAsset NewSubAccountAsset() {
  SubAccountAsset asset;
  asset.nBrokerID = -1;
  asset.nMessageID = -1;
  asset.nProfileID = -1;
  asset.rpPermission = TAssetClassPermissions::acpAllowAll;
  return asset;
}

// Completes a bare spot coin to a pair: ABC with coin BRL becomes ABC/BRL. Anything that is not
// crypto spot, or that already has a base before a slash, comes back unchanged. The quote is the
// given coin, else the display currency of the settings, else USD.
void GetPositionAssetIDAdjusted(TBaseDataLoader* Loader, const IResultDisplaySettings* Settings,
                                const TAssetIdentifier& AssetID, const std::string& Coin,
                                TAssetIdentifier& AdjustedAssetID) {
  AdjustedAssetID = AssetID;
  if (!AssetID.IsCripto()) return;
  const TAsset* asset = FindOrCreateAsset(Loader, AssetID, "GetPositionAssetIDAdjusted");
  if (!asset || !asset->IsCriptoSpot()) return;
  const auto slash = AssetID.strTicker.find('/');
  if (slash != std::string::npos && slash >= 1) return;
  const std::string quote = !Coin.empty() ? Coin : Settings ? GetCurrencyViewText(Settings) : std::string("USD");
  AdjustedAssetID.strTicker = AssetID.strTicker + "/" + quote;
}

// Maps a crypto spot asset to the identifier of its balance: first the coin-balance exchange, if
// asked for and not in replay, then the completed pair. Other assets come back unchanged.
void GetAssetIDSaldo(TBaseDataLoader* Loader, const IResultDisplaySettings* Settings, const TAssetIdentifier& AssetID,
                     bool bBalanceExchange, TAssetIdentifier& SaldoAssetID) {
  SaldoAssetID = AssetID;
  if (!MayHaveBalanceAssetID(AssetID.nBolsa)) return;
  const TExchangeManager* exchanges = g_ExchangeManager;
  const TAsset* asset = FindOrCreateAsset(Loader, AssetID, "GetAssetIDSaldo");
  if (!asset || !asset->IsCripto() || !asset->IsCriptoSpot()) return;
  // The exchange manager is not null here, because MayHaveBalanceAssetID returned true only after
  // testing it.
  if (bBalanceExchange && !exchanges->IsReplay(AssetID.nBolsa)) SaldoAssetID.nBolsa = c_nCoinBalanceExchange;
  // A copy, because the next call writes its output while it still reads its input, and both would
  // otherwise be the same object.
  const TAssetIdentifier balance = SaldoAssetID;
  GetPositionAssetIDAdjusted(Loader, Settings, balance, "", SaldoAssetID);
}

bool ShowValueResults(const IResultDisplaySettings* Settings) { return !Settings || !Settings->ShowOnlyPercResult(); }

// True when results are shown in points: values must be shown at all, and the asset must be on BMF
// or be of one of the listed types.
bool IsPointsResultAsset(const IResultDisplaySettings* Settings, const TCustomAsset* Asset) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (!ShowValueResults(Settings) || !Asset || !exchanges) return false;
  using enum TBrivantoType;
  return exchanges->IsBMF(Asset->Bolsa()) ||
         IsOneOf(Asset->BrivantoType(), btFutures, btIndex, btBonds, btIndexFutures, btCommodity);
}

bool IsPointsResultAssetID(TBaseDataLoader* Loader, const IResultDisplaySettings* Settings,
                           const TAssetIdentifier& AssetID) {
  if (!ShowValueResults(Settings)) return false;
  const TExchangeManager* exchanges = g_ExchangeManager;
  // The exchange alone settles BMF, so an asset that is not loaded is still recognised. For other
  // exchanges the asset must be found already, as it is not created here.
  if (exchanges && exchanges->IsBMF(AssetID.nBolsa)) return true;
  return IsPointsResultAsset(Settings, FindAsset(Loader, AssetID));
}

bool IsPipsResultAsset(const IResultDisplaySettings* Settings, const TCustomAsset* Asset) {
  return ShowValueResults(Settings) && Asset && Asset->IsForex();
}

bool IsPipsResultAssetID(TBaseDataLoader* Loader, const IResultDisplaySettings* Settings,
                         const TAssetIdentifier& AssetID) {
  // The settings are tested before the lookup, so no asset is created when only percentages are
  // shown.
  return ShowValueResults(Settings) &&
         IsPipsResultAsset(Settings, FindOrCreateAsset(Loader, AssetID, "IsPipsResultAssetID"));
}

double GetContractOrderValue(const IResultDisplaySettings* Settings, const TCustomAsset& Asset, double dQtd,
                             double dPrice) {
  const double M = Asset.ContractMultiplier();
  // The value of an inverse contract does not depend on the price: a multiplier of 100 and 3
  // contracts give 300 at any price. Other contracts multiply by the price too, so at a price of 2
  // they give 600.
  if (Asset.IsContractBased()) return Asset.IsInverseContract() ? M * dQtd : M * dQtd * dPrice;
  return IsPipsResultAsset(Settings, &Asset) ? M * dQtd * dPrice : dQtd * dPrice;
}

// Gives an empty text without settings; GetPositionAssetIDAdjusted tests for them first and uses
// USD instead.
std::string GetCurrencyViewText(const IResultDisplaySettings* Settings) {
  return Settings ? Settings->CurrencyViewCode() : std::string();
}

}  // namespace velmar

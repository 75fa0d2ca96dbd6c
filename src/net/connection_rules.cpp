/*
 * Works out the names, folders and ports of the server connections from the service, the edition
 * and, for market data on staging, the exchanges. Nearly all of it is pure choice among constants;
 * only the file path touches the disk, and the staging address comes from the settings. Where
 * several conditions hold, the first match wins, so the order of the tests is part of the rules.
 */
#include "net/connection_rules.h"

#include <algorithm>

#include "core/user_folder.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace velmar {
namespace {

using enum BrivantoServiceType;
using enum TProductEdition;

// The groups of exchanges that share a staging server.
constexpr std::uint8_t c_CriptoMain[] = {90, 76, 74, 255, 83, 52, 33, 36, 38, 61, 75, 84, 54,
                                         55, 56, 57, 43,  91, 59, 39, 16, 45, 12, 13, 14};
// None of these codes is in c_CriptoMain. Code 16 of that group is in c_Global too, and there the
// order of the tests in MarketDataStagingPort decides.
constexpr std::uint8_t c_CriptoOther[] = {81, 51, 85, 49, 53};
constexpr std::uint8_t c_Global[] = {77, 108, 109, 110, 88,  78,  117, 89,  79,  16, 82,
                                     92, 96,  98,  100, 101, 105, 116, 106, 118, 119};
constexpr std::uint8_t c_GlobalLevel2[] = {77, 108, 109, 110, 78, 117, 89, 116, 106, 119};
// The codes of c_GlobalLevel2 and 118.
constexpr std::uint8_t c_GlobalLevel1[] = {77, 108, 109, 110, 78, 117, 89, 116, 106, 118, 119};
constexpr std::uint8_t c_National[] = {65, 70, 35, 66, 68, 86, 69};
// Codes 70 and 66 are also in c_National: the feed type of the entry tells which of the two groups
// it matches.
constexpr std::uint8_t c_Delayed[] = {70, 66, 77, 108, 109, 110, 88,  78,  117, 89,
                                      82, 92, 96, 98,  100, 101, 106, 105, 118};
constexpr std::uint8_t c_WithDelayed[] = {99};

// Picks the port by the first group of which the list has an entry on the right feed. An empty
// list matches no group and gives 2001 for peCripto and 443 for the others, the same as
// GetServerDefaultPort.
std::int32_t MarketDataStagingPort(TServerExchangeSpan exchanges, TProductEdition edition) {
  // Whole entries are compared, so one counts only when its asset type is 0.
  const auto has = [&](std::uint8_t feed, std::span<const std::uint8_t> group) {
    return std::ranges::any_of(group, [&](std::uint8_t exchange) {
      return std::ranges::count(exchanges, TServerExchangeRec{exchange, feed, 0}) > 0;
    });
  };
  const bool global = has(c_nFeedRealTime, c_Global) || has(c_nFeedBinaryLevel2, c_GlobalLevel2) ||
                      has(c_nFeedBinaryLevel1, c_GlobalLevel1);
  if (edition == peCripto) {
    // With real-time entries for both 90 and 77 the answer is 543, since the main group is tested
    // before the global one.
    if (has(c_nFeedRealTime, c_CriptoMain)) return 543;
    if (has(c_nFeedRealTime, c_CriptoOther)) return 643;
    return global ? 743 : 2001;
  }
  const bool marlow = edition == peMarlow;
  // Ahead of the global test: real-time entries for 70 and 77 together give 843, or 743 for
  // peMarlow, and not the 643 that 77 alone would give.
  if (has(c_nFeedRealTime, c_National)) return marlow ? 743 : 843;
  if (has(c_nFeedDelayed, c_Delayed) || has(c_nFeedRealTime, c_WithDelayed)) return marlow ? 943 : 543;
  if (global) return marlow ? 743 : 643;
  return 443;
}

// An edition may have a name of its own for some services only: peTessen with nstInfo falls
// through to "Velmar".
std::string EditionWord(BrivantoServiceType service, TProductEdition edition) {
  if (edition == peCripto) return "Cripto";
  if (edition == peMarlow) return "Marlow";
  if (edition == peHalvard && service == nstKrovan) return "Halvard";
  if (edition == peTessen && IsOneOf(service, nstZephel, nstKrovan)) return "Tessen";
  return "Velmar";
}

std::string_view ApiServerFolder(TProductEdition edition) {
  switch (edition) {
    case peMarlow: return "server/global";
    case peCripto: return "server/cripto";
    default: return "server/national";
  }
}

}  // namespace

// Builds the path from the outside in: user folder, API folder, staging folder, file. An API
// product of peMarlow with bAlpha set gets "server/global", "staging" and "ServerAddr7.dat" under
// the user folder for nstZephel. The forced production mode leaves "staging" out, which keeps the
// two lists in separate files.
std::string TConnectionBusinessRules::GetServerFilePath(BrivantoServiceType service, TConnectionMode mode,
                                                        const TProductProfile& profile) {
  auto folder = GetUserDirPath();
  if (profile.bAPIProduct) folder = JoinPath(folder, ApiServerFolder(profile.Edition));
  if (profile.bAlpha && mode != TConnectionMode::cmForceProduction) folder = JoinPath(folder, "staging");
  ForceDirectories(folder);
  return JoinPath(folder, GetServerFileName(service, profile));
}

// Editions without a case of their own share the files of peVelmar: peCripto has its own name only
// for nstZephel. A service without a stored list gives an empty name.
std::string TConnectionBusinessRules::GetServerFileName(BrivantoServiceType service, const TProductProfile& profile) {
  const auto edition = profile.Edition;
  const bool marlow = edition == peMarlow;
  switch (service) {
    case nstZephel:
      if (edition == peCripto) return "ServerAddr8.dat";
      if (edition == peTessen) return "ServerAddr9.dat";
      return marlow ? "ServerAddr7.dat" : "ServerAddr6.dat";
    case nstZephelReplay: return marlow ? "ReplayServerAddr4.dat" : "ReplayServerAddr3.dat";
    case nstKrovan:
      if (edition == peTessen) return "KrovanSSLServerAddr5.dat";
      return marlow ? "KrovanSSLServerAddr4.dat" : "KrovanSSLServerAddr3.dat";
    case nstInfo: return marlow ? "InfoSSLServerAddr4.dat" : "InfoSSLServerAddr3.dat";
    default: return {};
  }
}

std::string TConnectionBusinessRules::GetServerDefaultName(BrivantoServiceType service,
                                                           const TProductProfile& profile) {
  return EditionWord(service, profile.Edition) + "Server" + ServerTypeToStr(service);
}

// The port of nstInfo is the same in all editions, so it is settled before the edition counts.
std::int32_t TConnectionBusinessRules::GetServerDefaultPort(BrivantoServiceType service,
                                                            const TProductProfile& profile) {
  const bool cripto = profile.Edition == peCripto;
  if (service == nstInfo) return 9547;
  if (service == nstKrovan) return cripto ? 23300 : 543;
  return cripto ? 2001 : 443;
}

std::string TConnectionBusinessRules::GetStagingAddress(BrivantoServiceType service) {
  return SettingText("staging_servers." + ServerTypeToStr(service));
}

std::int32_t TConnectionBusinessRules::GetStagingPort(BrivantoServiceType service, TServerExchangeSpan exchanges,
                                                      const TProductProfile& profile) {
  // Only the default branch, market data, looks at the exchanges; for the other services the list
  // may be empty.
  switch (service) {
    case nstKrovan: return IsOneOf(profile.Edition, peHalvard, peCripto) ? 543 : 643;
    case nstInfo: return 9547;
    case nstZephelReplay: return 2043;
    default: return MarketDataStagingPort(exchanges, profile.Edition);
  }
}

}  // namespace velmar

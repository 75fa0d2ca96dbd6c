/*
 * Turns the host's option string into the settings of one client, and keeps a connection mode per
 * service in the registry. The parser walks the tokens once: a key that addresses the client takes
 * the one or two tokens behind it, and whatever it does not know is skipped. Later options
 * overwrite earlier ones of the same kind.
 */
#include "net/connection_options.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/registry_keys.h"
#include "logging/log.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace velmar {
namespace {

std::string OptionKey(BrivantoServiceType service) {
  switch (service) {
    case BrivantoServiceType::nstZephelReplay: return "-mr";
    case BrivantoServiceType::nstKrovan: return "-h";
    case BrivantoServiceType::nstInfo: return "-i";
    default: return "-m";
  }
}

bool AddressesClient(std::string_view token, BrivantoServiceType service, int clientIndex) {
  if (service != BrivantoServiceType::nstZephel) return token == OptionKey(service);
  // Client 0 answers to both "-m" and "-m1", client 1 only to "-m2".
  return (clientIndex == 0 && token == "-m") || token == fmt::format("-m{}", clientIndex + 1);
}

// Takes what follows a key and returns how many tokens that was.
std::size_t ReadKeyArguments(std::span<const std::string> rest, TServerOptions& options) {
  // An environment word is tried first and takes one token; otherwise two tokens are needed, an
  // address and a port. A single token that is no such word is not consumed, and the caller looks
  // at it as a key.
  if (rest.empty()) return 0;
  const bool production = SameText(rest[0], "production") || SameText(rest[0], "prod");
  if (production || SameText(rest[0], "staging")) {
    options.bProduction = production;
    return 1;
  }
  if (rest.size() < 2) return 0;
  options.Endpoint = {rest[0], rest[1]};
  return 2;
}

// Reading and writing both take the name from here; a change to it would leave the modes already
// stored unread.
std::string ConnModeValueName(BrivantoServiceType service) { return "ConnMode" + ServerTypeToStr(service); }

}  // namespace

TServerOptions ParseServerOptions(std::string_view text, BrivantoServiceType service, int clientIndex) {
  auto tokens = Split(text, ' ');
  // An empty token would otherwise be taken for an address or a port.
  std::erase(tokens, "");
  const auto key = OptionKey(service);

  TServerOptions options;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // These keys carry no client number, so "-m-ssl" holds for each market-data client, whatever
    // its index.
    if (tokens[i] == key + "-ssl") {
      options.bSSL = true;
    } else if (tokens[i] == key + "-nossl") {
      options.bSSL = false;
    } else if (AddressesClient(tokens[i], service, clientIndex)) {
      i += ReadKeyArguments(std::span(tokens).subspan(i + 1), options);
    }
  }
  return options;
}

TConnectionMode ReadServiceConnMode(BrivantoServiceType service) {
  const auto name = ConnModeValueName(service);
  auto mode = TConnectionMode::cmDefault;
  Guarded(
      [&] {
        // The value is anyone's to edit: one that names no mode is the default, not a mode of its own.
        const auto stored = TRegIniFile(RegistryKeys().strMainForm).ReadInteger("", name, 0);
        if (stored > 0 && stored <= Ord(TConnectionMode::cmForceStaging)) mode = static_cast<TConnectionMode>(stored);
      },
      [&](const std::string&) {
        AppendLogError(
            "TCustomClient.ReadServiceConnMode Failed to read from Registry. Setting to default strService={}", name);
      });
  return mode;
}

void WriteServiceConnMode(BrivantoServiceType service, TConnectionMode mode) {
  const auto name = ConnModeValueName(service);
  GuardedLog(fmt::format("TCustomClient.WriteServiceConnMode Failed to write to Registry. strService={} Error=", name),
             [&] { TRegIniFile(RegistryKeys().strMainForm).WriteInteger("", name, Ord(mode)); });
}

}  // namespace velmar

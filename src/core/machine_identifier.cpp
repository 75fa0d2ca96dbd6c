/*
 * Turns the machine's id into a short digest text and holds the process's one copy behind a mutex;
 * computing stores nothing, so its result must be handed to the setter.
 */
#include "core/machine_identifier.h"

#include <mutex>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::size_t c_nDigits = 32;

struct TMachineIdentifier {
  std::mutex Lock;
  std::string strText;
};

TMachineIdentifier& Identifier() {
  static TMachineIdentifier identifier;
  return identifier;
}

}  // namespace

std::string ComputeMachineIdentifierText(const std::string& machineIdPath) {
  // Trimmed, because a line break at the file's end would change the digest.
  const std::string source = FileExists(machineIdPath) ? Trim(ReadFileText(machineIdPath)) : HostName();
  // Of SHA-256's 64 digits 32 stay, so the text has 39 characters.
  return HexDigest(THashAlgorithm::haSHA256, source).substr(0, c_nDigits) + ":velmar";
}

void SetMachineIdentifierText(std::string text) {
  auto& identifier = Identifier();
  const std::lock_guard lock(identifier.Lock);
  identifier.strText = std::move(text);
}

std::string MachineIdentifierText() {
  auto& identifier = Identifier();
  const std::lock_guard lock(identifier.Lock);
  return identifier.strText;
}

}  // namespace velmar

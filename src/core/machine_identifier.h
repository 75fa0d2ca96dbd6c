// The text that names this computer to the profile service. The connector thread makes it once when it starts; any
// thread reads it after that.
#pragma once

#include <string>

namespace velmar {

// The first 32 hexadecimal digits, in lower case, of the SHA-256 digest of the machine's id (the host's name where the
// system keeps none), followed by ":velmar". `machineIdPath` is for tests.
std::string ComputeMachineIdentifierText(const std::string& machineIdPath = "/etc/machine-id");
void SetMachineIdentifierText(std::string text);
// Empty until it is set.
std::string MachineIdentifierText();

}  // namespace velmar

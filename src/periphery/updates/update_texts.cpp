#include "periphery/updates/update_texts.h"

#include "core/translator.h"
#include "platform/text.h"

namespace velmar {

const std::string& UpdateText(std::string_view key) { return Translate("UpdateManagerU", key); }

std::string FileCorruptedText(std::string_view name) { return ReplaceFirst(UpdateText("FileCorrupted"), "%s", name); }

}  // namespace velmar

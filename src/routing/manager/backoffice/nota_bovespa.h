// The layout of the equities brokerage note: it turns a note into HTML. Pure functions, used by the report renderer
// on the connector thread.
#pragma once

#include <cstdint>
#include <string>

#include "routing/manager/backoffice/report_html.h"

namespace velmar {

struct KrovanBovespaNotaRec;

// The head once per document, then the pages of each note.
void AppendNotaBovespaHead(std::string& out);
void BuildNotaBovespa(std::string& out, const KrovanBovespaNotaRec& nota, const TNotasTexts& texts);
void BuildNotaBovespaVosk(std::string& out, const KrovanBovespaNotaRec& nota, const TNotasTexts& texts);
// The number of pages of a note of so many lines.
std::int64_t NotaBovespaPageCount(std::int64_t nLines);

}  // namespace velmar

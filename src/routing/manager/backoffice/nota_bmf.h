// The layout of the derivatives brokerage note: it turns a note into HTML. Pure functions, used by the report
// renderer on the connector thread.
#pragma once

#include <string>

#include "routing/manager/backoffice/report_html.h"

namespace velmar {

struct KrovanBMFNotaRec;

// The head once per document, then the pages of each note. A note without lines has no page.
void AppendNotaBMFHead(std::string& out);
void BuildNotaBMF(std::string& out, const KrovanBMFNotaRec& nota, const TNotasTexts& texts);
void BuildNotaBMFVosk(std::string& out, const KrovanBMFNotaRec& nota, const TNotasTexts& texts);

}  // namespace velmar

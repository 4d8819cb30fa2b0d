#pragma once

#include <string>

#include "core/status.hpp"
#include "documents/document_model.hpp"
#include "documents/document_style.hpp"

namespace korvane::server::documents {

// The PDF and DOCX writers (pdf_writer, docx_writer) live in a module of their own,
// korvane-documents.so beside the server, opened with the first export: they bring cairo,
// pango, libzip and some thirty libraries behind them, which a server that exports nothing
// would otherwise load at start (about 4.4 MB resident).
struct DocumentWriters {
  Result<std::string> (*pdf)(const Document& document, const DocumentStyle& style);
  Result<std::string> (*docx)(const Document& document, const DocumentStyle& style);
};

// The module's writers, opened once; unavailable (naming what failed) when the module is
// missing or is not one.
Result<const DocumentWriters*> document_writers();

}  // namespace korvane::server::documents

// The module's one entry point.
extern "C" const korvane::server::documents::DocumentWriters* korvane_document_writers();

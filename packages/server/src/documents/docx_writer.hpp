#pragma once

#include <string>

#include "core/status.hpp"
#include "documents/document_model.hpp"
#include "documents/document_style.hpp"

namespace korvane::server::documents {

// Writes the document as Office Open XML (a .docx zip made with libzip): real Title and
// Heading styles, bulleted lists from a numbering definition, external hyperlinks, A4 pages
// with the style's margins, font and colours. Safe to call from several threads.
Result<std::string> write_docx(const Document& document, const DocumentStyle& style);

}  // namespace korvane::server::documents

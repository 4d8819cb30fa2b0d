#pragma once

#include <string>

#include "core/status.hpp"
#include "documents/document_model.hpp"
#include "documents/document_style.hpp"

namespace korvane::server::documents {

// Lays the document out on A4 pages with cairo and pango and returns the PDF bytes. Text is
// real text in reading order (selectable, extractable by applicant-tracking systems), fonts
// are embedded as subsets, links are clickable, and a block too long for the page continues
// on the next one between two lines, never through one. Safe to call from several threads.
Result<std::string> write_pdf(const Document& document, const DocumentStyle& style);

}  // namespace korvane::server::documents

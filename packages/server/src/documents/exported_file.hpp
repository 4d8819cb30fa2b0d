#pragma once

#include <string>
#include <optional>
#include <string_view>

#include "core/status.hpp"
#include "documents/document_model.hpp"
#include "documents/document_style.hpp"

namespace korvane::server::documents {

enum class DocumentFormat { pdf, docx };

// A finished download: its bytes, media type and a file name safe on every file system.
struct ExportedFile {
  std::string bytes;
  std::string content_type;
  std::string file_name;
};

// "pdf" or "docx" (as the export requests send it); nothing for anything else.
std::optional<DocumentFormat> document_format(std::string_view name);

// The document written in the format, named `file_stem` (see safe_file_stem) plus its
// extension.
Result<ExportedFile> render_document(const Document& document, const DocumentStyle& style,
                                     DocumentFormat format, const std::string& file_stem);

}  // namespace korvane::server::documents

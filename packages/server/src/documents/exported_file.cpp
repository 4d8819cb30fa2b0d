#include "documents/exported_file.hpp"

#include "documents/document_writers.hpp"

namespace korvane::server::documents {

std::optional<DocumentFormat> document_format(std::string_view name) {
  if (name == "pdf") return DocumentFormat::pdf;
  if (name == "docx") return DocumentFormat::docx;
  return std::nullopt;
}

Result<ExportedFile> render_document(const Document& document, const DocumentStyle& style,
                                     DocumentFormat format, const std::string& file_stem) {
  auto writers = document_writers();
  if (!writers) return fail(writers.error());
  if (format == DocumentFormat::docx) {
    auto bytes = (*writers)->docx(document, style);
    if (!bytes) return fail(bytes.error());
    return ExportedFile{
        std::move(*bytes),
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        file_stem + ".docx"};
  }
  auto bytes = (*writers)->pdf(document, style);
  if (!bytes) return fail(bytes.error());
  return ExportedFile{std::move(*bytes), "application/pdf", file_stem + ".pdf"};
}

}  // namespace korvane::server::documents

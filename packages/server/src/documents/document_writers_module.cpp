// The entry point of korvane-documents.so: the writers, for the server to open (document_writers).
#include "documents/document_writers.hpp"
#include "documents/docx_writer.hpp"
#include "documents/pdf_writer.hpp"

extern "C" __attribute__((visibility("default")))
const korvane::server::documents::DocumentWriters* korvane_document_writers() {
  static constexpr korvane::server::documents::DocumentWriters writers{
      .pdf = korvane::server::documents::write_pdf,
      .docx = korvane::server::documents::write_docx,
  };
  return &writers;
}

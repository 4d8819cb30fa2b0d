/*
 * Renders a stored resume to a document file. export_resume works on a record already in memory,
 * while resume_pdf loads one by id and hands it over with its saved template. Rendering starts
 * after the database read has returned.
 */
#include "resumes/resume_export.hpp"

#include "documents/career_documents.hpp"
#include "documents/download_name.hpp"
#include "resumes/resume_store.hpp"
#include "storage/database.hpp"

namespace korvane::server {

Result<documents::ExportedFile> export_resume(const nlohmann::json& resume,
                                              documents::DocumentFormat format,
                                              std::string_view template_id) {
  // Gives an empty string for a missing member, a null or a non-string, so an absent personalInfo
  // needs no check of its own.
  const auto text_at = [](const nlohmann::json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string()
               ? object[key].get<std::string>()
               : std::string();
  };
  const auto person = resume.contains("personalInfo") ? resume["personalInfo"] : nlohmann::json();
  // The inner call runs first, and its result is the fallback for the outer one.
  const auto stem = documents::safe_file_stem(
      text_at(resume, "name"), documents::safe_file_stem(text_at(person, "name"), "resume"));
  return documents::render_document(documents::resume_document(resume),
                                    documents::resume_style(template_id), format, stem);
}

Result<std::string> resume_pdf(Database& database, std::string_view resume_id) {
  auto resume =
      database.read([&](Connection& connection) { return find_resume(connection, resume_id); });
  if (!resume) return fail(resume.error());
  // Two layers: the outer result holds a database error, the inner optional is empty for an
  // unknown id.
  if (!*resume) return fail(Status::not_found("Resume not found"));
  auto file = export_resume(**resume, documents::DocumentFormat::pdf,
                            (**resume).value("template", std::string("modern")));
  if (!file) return fail(file.error());
  return std::move(file->bytes);
}

}  // namespace korvane::server

#include "cover_letters/cover_letter_export.hpp"

#include <array>
#include <cstdlib>

#include "cover_letters/cover_letter_ai.hpp"
#include "cover_letters/cover_letter_store.hpp"
#include "cover_letters/letter_sections.hpp"
#include "documents/career_documents.hpp"
#include "documents/download_name.hpp"
#include "storage/database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// "2025-12-15T…" → "December 15, 2025"; the text as it is when it is not a date.
std::string letter_date(const std::string& timestamp) {
  static constexpr std::array<std::string_view, 12> months{
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  if (timestamp.size() < 10) return timestamp;
  const int month = std::atoi(timestamp.substr(5, 2).c_str());
  const int day = std::atoi(timestamp.substr(8, 2).c_str());
  if (month < 1 || month > 12 || day < 1) return timestamp;
  return std::string(months[static_cast<std::size_t>(month - 1)]) + " " + std::to_string(day) +
         ", " + timestamp.substr(0, 4);
}

}  // namespace

Result<json> stored_cover_letter(Database& database, std::string_view id) {
  auto letter =
      database.read([&](Connection& connection) { return find_cover_letter(connection, id); });
  if (!letter) return fail(letter.error());
  if (!*letter) return fail(Status::not_found("Cover letter not found"));
  return std::move(**letter);
}

Result<documents::ExportedFile> export_cover_letter(Database& database, const json& letter,
                                                    documents::DocumentFormat format,
                                                    std::string_view template_id) {
  auto sender = letter_sender(database, letter);
  if (!sender) return fail(sender.error());
  const auto stem = documents::safe_file_stem(
      "Cover Letter " + letter["company"].get<std::string>() + " " +
          letter["position"].get<std::string>(),
      "cover-letter");
  return documents::render_document(
      documents::cover_letter_document(letter, *sender,
                                       letter_date(letter["updatedAt"].get<std::string>())),
      documents::cover_letter_style(template_id), format, stem);
}

Result<std::string> cover_letter_pdf(Database& database, std::string_view id) {
  auto letter = stored_cover_letter(database, id);
  if (!letter) return fail(letter.error());
  auto file = export_cover_letter(database, *letter, documents::DocumentFormat::pdf,
                                  letter->value("template", std::string()));
  if (!file) return fail(file.error());
  return std::move(file->bytes);
}

Result<std::string> cover_letter_text(Database& database, std::string_view id) {
  auto letter = stored_cover_letter(database, id);
  if (!letter) return fail(letter.error());
  std::string text;
  for (const auto& section : ordered_sections(letter->value("content", json::object()))) {
    if (!text.empty()) text += "\n\n";
    text += section;
  }
  return text;
}

}  // namespace korvane::server

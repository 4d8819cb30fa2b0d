#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/status.hpp"
#include "documents/exported_file.hpp"
#include "http/router.hpp"

namespace korvane::server {

// The body of an export request, { format?, template? }, each checked against its list;
// the format defaults to the first of its list, the template to the record's own.
struct ExportRequest {
  std::string format;
  std::optional<std::string> template_id;
};

Result<ExportRequest> export_request(const RequestContext& context,
                                     std::span<const std::string_view> formats,
                                     std::span<const std::string_view> templates);

// The PDF and DOCX formats every export offers.
inline constexpr std::array<std::string_view, 2> document_formats{"pdf", "docx"};

// The documentation of an export route: its optional body { format?, template? } with an
// example, and the file it answers.
RouteDoc export_doc(RouteDoc doc, std::span<const std::string_view> formats,
                    std::span<const std::string_view> templates, nlohmann::json example);

// A file download: its bytes with their media type and an attachment Content-Disposition.
HttpResponse file_response(std::string bytes, std::string content_type,
                           std::string_view file_name);
Result<HttpResponse> file_answer(Result<documents::ExportedFile> file);

}  // namespace korvane::server

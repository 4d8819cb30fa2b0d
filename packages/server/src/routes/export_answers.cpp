/*
 * Holds what export routes share: reading and checking the request, documenting it, and answering
 * with a file. One shape, built from the caller's format and template lists, drives both the check
 * and the documentation, so the two agree when a route passes the same lists to export_request and
 * export_doc.
 */
#include "routes/export_answers.hpp"

#include "core/json_shape.hpp"
#include "docs/schema.hpp"
#include "documents/download_name.hpp"

namespace korvane::server {

namespace {

// Both members are optional, and additionalProperties false makes the shape refuse unknown ones,
// such as a misspelt templete.
nlohmann::json export_shape(std::span<const std::string_view> formats,
                            std::span<const std::string_view> templates) {
  // Started as an explicit array so that an empty list gives [] and not null.
  nlohmann::json format_names = nlohmann::json::array();
  for (const auto format : formats) format_names.push_back(format);
  nlohmann::json template_names = nlohmann::json::array();
  for (const auto name : templates) template_names.push_back(name);
  return {{"type", "object"},
          {"additionalProperties", false},
          {"properties",
           {{"format", {{"type", "string"}, {"enum", format_names}}},
            {"template", {{"type", "string"}, {"enum", template_names}}}}}};
}

}  // namespace

Result<ExportRequest> export_request(const RequestContext& context,
                                     std::span<const std::string_view> formats,
                                     std::span<const std::string_view> templates) {
  auto body = context.object_body();
  if (!body) return fail(body.error());
  if (auto checked = check_shape(export_shape(formats, templates), *body); !checked) {
    return fail(checked.error());
  }
  // formats must not be empty, because its first entry is the default. With document_formats, the
  // body {} gives format pdf and no template_id, which leaves the choice of template to the
  // caller. The shape check above has made sure that members present are strings.
  ExportRequest request{body->value("format", std::string(formats.front())), std::nullopt};
  if (body->contains("template")) request.template_id = (*body)["template"].get<std::string>();
  return request;
}

RouteDoc export_doc(RouteDoc doc, std::span<const std::string_view> formats,
                    std::span<const std::string_view> templates, nlohmann::json example) {
  return std::move(doc)
      .accepts(schema::from_shape(export_shape(formats, templates)), std::move(example), false)
      .answers(AnswerDoc{.media_type = "application/octet-stream",
                         .schema = {{"type", "string"}, {"format", "binary"}},
                         .description = "The file, named in Content-Disposition"});
}

HttpResponse file_response(std::string bytes, std::string content_type,
                           std::string_view file_name) {
  HttpResponse response;
  response.body = std::move(bytes);
  response.content_type = std::move(content_type);
  response.set_header("Content-Disposition", documents::attachment_disposition(file_name));
  // Tells browsers and proxies not to keep a copy, so a later export is not answered with an old
  // file.
  response.set_header("Cache-Control", "no-store");
  return response;
}

Result<HttpResponse> file_answer(Result<documents::ExportedFile> file) {
  if (!file) return fail(file.error());
  // The bytes and the type are moved out, while file_name is only viewed; file lives until the
  // call has returned.
  return file_response(std::move(file->bytes), std::move(file->content_type), file->file_name);
}

}  // namespace korvane::server

/*
 * Builds a multipart/form-data body in memory, with the boundary in its content type, by appending
 * each field's headers and value in the order given.
 */
#include "speech/multipart_form.hpp"

#include <algorithm>

#include "core/crypto.hpp"

namespace korvane::server {

FormBody multipart_form(const std::vector<FormField>& fields) {
  std::string boundary;
  // A value containing the boundary would end its part early, so a new token is drawn until no
  // value contains it.
  do {
    boundary = "korvane-" + random_token(18);
  } while (std::ranges::any_of(fields, [&](const FormField& field) {
    return field.value.find(boundary) != std::string::npos;
  }));
  FormBody form{"multipart/form-data; boundary=" + boundary, {}};
  for (const auto& field : fields) {
    form.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.name + "\"";
    if (field.filename) {
      form.body += "; filename=\"" + *field.filename + "\"\r\nContent-Type: " + field.content_type;
    }
    form.body += "\r\n\r\n" + field.value + "\r\n";
  }
  form.body += "--" + boundary + "--\r\n";
  return form;
}

}  // namespace korvane::server

#pragma once

#include <string>
#include <string_view>

namespace korvane::server::documents {

// A file name stem every file system takes, made from a title: Latin letters with accents
// lose them ("Zoë Müller" → "Zoe-Muller"), other letters, digits, "-", "_" and "." stay as
// they are only when ASCII, everything else separates words with "-". No leading or trailing
// dots or dashes, never a reserved Windows device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9),
// at most 80 characters. `fallback` when nothing usable is left.
std::string safe_file_stem(std::string_view title, std::string_view fallback);

// The Content-Disposition value offering `file_name` (already safe) as an attachment, with
// the RFC 6266 extended parameter as well as the plain one.
std::string attachment_disposition(std::string_view file_name);

}  // namespace korvane::server::documents

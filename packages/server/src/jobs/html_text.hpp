#pragma once

#include <string>
#include <string_view>

namespace korvane::server {

// Character references (&amp; &lt; &#39; &#x2019; &nbsp;…) as the characters they stand for;
// unknown ones stay as written.
std::string decode_entities(std::string_view text);

// Plain text of an HTML fragment for a job description: tags removed (script and style with
// their content), blocks and <br> as line breaks (paragraphs end up apart by an empty line),
// list items as "• " lines, entities decoded, spaces evened out and at most one empty line in
// a row. Text that arrives entity-escaped (&lt;p&gt;…, as some boards send it) is unescaped
// first.
std::string html_to_text(std::string_view html);

}  // namespace korvane::server

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::server {

// Without leading and trailing spaces, tabs and line breaks.
std::string trim(std::string_view text);

// ASCII letters in lower case; other bytes as they are.
std::string to_lower(std::string_view text);

// Whether the two are equal but for the case of ASCII letters (header names and tokens).
bool equals_ignoring_case(std::string_view a, std::string_view b);

// Whether `term` occurs in `text` as a whole word: an edge of the term that is a letter or a
// digit must not touch another letter or digit ("c++" is found in "c++/c#", "ea" is not found
// in "team"). Both are expected in lower case; an empty term is never found.
bool contains_term(std::string_view text, std::string_view term);

// Lower-case ASCII letters and digits with single hyphens between runs ("Riot Games!" gives
// "riot-games"); other characters only separate. Empty when nothing is left.
std::string slugify(std::string_view text);

// Runs of white space as one space, no space at either end.
std::string collapse_spaces(std::string_view text);

// Appends `text` as a JSON string: quoted, with quotes, backslashes and control characters
// escaped.
void append_json_string(std::string& out, std::string_view text);

// Whether the text is an http or https address that a page may link to: the scheme (any case),
// something after it, and no white space or control character anywhere. Boards and users send
// links; anything else (javascript:, data:, a scheme-relative //host) must never become one.
bool is_web_url(std::string_view text);

// At most `max_chars` code points of UTF-8 text, never cutting a character in two.
std::string truncate_utf8(std::string_view text, std::size_t max_chars);

}  // namespace korvane::server

/*
 * Keeps the templates as compile-time tables and looks one up by its id. Rows of the resume table
 * are the base for the other two: the cover-letter and portfolio tables copy them by index,
 * renaming or adjusting some. A change to a resume row therefore shows in the copies too, and
 * moving a row means changing the indexes. The references handed out point into these tables, so
 * they stay valid for the life of the process.
 */
#include "documents/document_style.hpp"

#include <array>

namespace korvane::server::documents {
namespace {

constexpr std::string_view sans = "Calibri, Carlito, DejaVu Sans";
constexpr std::string_view times = "Times New Roman, Liberation Serif, DejaVu Serif";
constexpr std::string_view georgia = "Georgia, Liberation Serif, DejaVu Serif";
constexpr std::string_view mono = "Consolas, Liberation Mono, DejaVu Sans Mono";
constexpr std::string_view garamond = "Garamond, EB Garamond 12, EB Garamond, DejaVu Serif";

using enum HeaderLayout;
using enum Divider;
using enum SkillsLayout;

// The values are positional, in the order of the fields in DocumentStyle. Rgb parts run from 0 to
// 1 for one writer and the hex strings serve the DOCX one, so a colour changed in one form needs
// the other changed by hand: modern's primary {.16, .38, 1} is 2962FF, since 0x29 / 255 is about
// .16.
constexpr std::array<DocumentStyle, 8> resume_table{{
    {"modern", "Modern", 24, 14, 10.5, 9, {.16, .38, 1}, {.39, .39, .39}, {0, .59, .53},
     {.13, .13, .13}, {1, 1, 1}, 16, 1.4, 50, left_aligned, line, two_column, "Calibri", sans,
     "2962FF", "009688", "666666", "999999"},
    {"classic", "Classic", 22, 13, 10.5, 9, {.2, .2, .2}, {.35, .35, .35}, {.45, .45, .45},
     {.12, .12, .12}, {1, 1, 1}, 14, 1.35, 48, left_aligned, line, two_column, "Times New Roman",
     times, "333333", "555555", "555555", "777777"},
    {"creative", "Creative", 24, 14, 10.5, 9, {.91, .12, .39}, {.35, .35, .35}, {1, .6, 0},
     {.13, .13, .13}, {1, 1, 1}, 16, 1.4, 48, centered, accent_bar, inline_tags, "Georgia",
     georgia, "E91E63", "FF9800", "666666", "999999"},
    {"minimal", "Minimal", 20, 12, 10, 8.5, {.26, .26, .26}, {.46, .46, .46}, {.55, .55, .55},
     {.12, .12, .12}, {1, 1, 1}, 12, 1.25, 36, left_aligned, none, inline_tags, "Calibri", sans,
     "424242", "757575", "666666", "999999"},
    {"google-xyz", "Google XYZ", 18, 12, 10, 8.5, {.26, .52, .96}, {.37, .39, .41}, {.2, .66, .33},
     {.13, .13, .14}, {1, 1, 1}, 12, 1.2, 36, left_aligned, none, inline_tags, "Calibri", sans,
     "4285F4", "34A853", "5F6368", "80868B"},
    {"gaming", "Gaming", 28, 16, 10.5, 9, {.54, .17, .89}, {0, 1, .53}, {1, 0, .39},
     {.94, .94, .94}, {.1, .1, .14}, 18, 1.3, 40, banner, accent_bar, grouped, "Consolas", mono,
     "8A2BE2", "FF0064", "00FF88", "B8B8C4"},
    {"executive", "Executive", 24, 14, 10.5, 9, {.1, .14, .49}, {.35, .35, .35}, {.79, .69, .22},
     {.12, .12, .12}, {1, 1, 1}, 16, 1.35, 48, centered, accent_bar, two_column, "Garamond",
     garamond, "1A237E", "C9B037", "555555", "888888"},
    {"technical", "Technical", 22, 13, 10, 8.5, {0, .41, .36}, {.35, .35, .35}, {.01, .47, .74},
     {.12, .12, .12}, {1, 1, 1}, 14, 1.25, 40, left_aligned, line, grouped, "Consolas", mono,
     "00695C", "0277BD", "555555", "888888"},
}};

// A resume template under another id and name.
constexpr DocumentStyle renamed(const DocumentStyle& style, std::string_view id,
                                std::string_view name) {
  DocumentStyle copy = style;
  copy.id = id;
  copy.name = name;
  return copy;
}

// Professional is the classic resume row under another name; it comes first because find_style
// falls back to the first row.
constexpr std::array<DocumentStyle, 5> cover_letter_table{{
    renamed(resume_table[1], "professional", "Professional"),
    renamed(resume_table[2], "creative", "Creative"),
    renamed(resume_table[5], "gaming", "Gaming"),
    renamed(resume_table[6], "executive", "Executive"),
    renamed(resume_table[7], "technical", "Technical"),
}};

// Creative with a larger name (30 points for 24), larger headings, wider gaps and a banner for the
// centred header; colours and fonts stay the same.
constexpr DocumentStyle showcase_style() {
  DocumentStyle style = renamed(resume_table[2], "showcase", "Showcase");
  style.name_size = 30;
  style.header_size = 16;
  style.section_gap = 20;
  style.header = banner;
  return style;
}

// Modern, gaming and minimal keep their resume ids, so they need no renaming.
constexpr std::array<DocumentStyle, 4> portfolio_table{{
    resume_table[0],
    resume_table[5],
    resume_table[3],
    showcase_style(),
}};

// The match is exact and case-sensitive, so "Classic" misses "classic" and gets the first row. The
// table must not be empty, because front() needs a row to return.
const DocumentStyle& find_style(std::span<const DocumentStyle> table, std::string_view id) {
  for (const auto& style : table) {
    if (style.id == id) return style;
  }
  return table.front();
}

}  // namespace

std::span<const DocumentStyle> resume_styles() {
  return resume_table;
}

const DocumentStyle& resume_style(std::string_view id) {
  return find_style(resume_table, id);
}

const DocumentStyle& cover_letter_style(std::string_view id) {
  return find_style(cover_letter_table, id);
}

const DocumentStyle& portfolio_style(std::string_view id) {
  return find_style(portfolio_table, id);
}

}  // namespace korvane::server::documents

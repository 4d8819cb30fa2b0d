#pragma once

#include <span>
#include <string_view>

namespace korvane::server::documents {

struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
};

enum class HeaderLayout { left_aligned, centered, banner };
enum class Divider { line, accent_bar, none };
enum class SkillsLayout { two_column, inline_tags, grouped };

// How one template looks on paper. Sizes are points on an A4 page (595.28 × 841.89).
struct DocumentStyle {
  std::string_view id;
  std::string_view name;
  double name_size, header_size, body_size, accent_size;
  Rgb primary, secondary, accent, text, background;
  double section_gap, line_height, margin;
  HeaderLayout header;
  Divider divider;
  SkillsLayout skills;
  // The DOCX font, and the families the PDF asks for in order (the DOCX font first, then
  // metric-compatible free fonts; any script missing from them falls back, CJK included).
  std::string_view docx_font;
  std::string_view pdf_families;
  // DOCX colours as RRGGBB.
  std::string_view docx_primary, docx_accent, docx_secondary, docx_muted;
};

inline constexpr double page_width = 595.28;
inline constexpr double page_height = 841.89;

// The eight resume templates; an unknown id gets modern.
std::span<const DocumentStyle> resume_styles();
const DocumentStyle& resume_style(std::string_view id);

// Cover-letter templates: professional, creative, gaming, executive, technical.
const DocumentStyle& cover_letter_style(std::string_view id);

// Portfolio templates: modern, gaming, minimal, showcase.
const DocumentStyle& portfolio_style(std::string_view id);

}  // namespace korvane::server::documents

#include "documents/pdf_writer.hpp"

#include <cairo-pdf.h>
#include <fmt/format.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace korvane::server::documents {
namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoFree {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
struct GObjectFree {
  void operator()(void* object) const { g_object_unref(object); }
};
struct FontFree {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Cairo = std::unique_ptr<cairo_t, CairoFree>;
using Layout = std::unique_ptr<PangoLayout, GObjectFree>;
using PangoContextHandle = std::unique_ptr<PangoContext, GObjectFree>;
using Font = std::unique_ptr<PangoFontDescription, FontFree>;

constexpr double paragraph_gap = 2.5;
constexpr double entry_gap = 7;
constexpr double heading_gap = 5;
constexpr double bullet_indent = 12;
constexpr double banner_padding = 16;
constexpr double column_gap = 18;
// Room a heading keeps below it on its page, so it never ends a page alone.
constexpr double heading_keep = 42;

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

guint16 channel(double value) {
  return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535.0);
}

double luminance(const Rgb& colour) {
  return 0.2126 * colour.red + 0.7152 * colour.green + 0.0722 * colour.blue;
}

bool is_white(const Rgb& colour) {
  return colour.red >= 1 && colour.green >= 1 && colour.blue >= 1;
}

// The colours a block's tones take: on the page, or inside a banner where every tone is the
// banner's text colour.
struct Palette {
  Rgb text, primary, accent, secondary;

  const Rgb& of(Tone tone) const {
    switch (tone) {
      case Tone::primary:
        return primary;
      case Tone::accent:
        return accent;
      case Tone::secondary:
        return secondary;
      case Tone::text:
        break;
    }
    return text;
  }
};

Palette page_palette(const DocumentStyle& style) {
  return {style.text, style.primary, style.accent, style.secondary};
}

Palette banner_palette(const DocumentStyle& style) {
  const Rgb on_banner = luminance(style.text) > 0.5 ? style.text : Rgb{1, 1, 1};
  return {on_banner, on_banner, on_banner, on_banner};
}

struct LinkRange {
  int start = 0;
  int end = 0;
  std::string uri;
};

struct TextLook {
  double size = 10;
  Tone tone = Tone::text;  // the tone of spans that keep the default
  bool bold = false;
  PangoAlignment align = PANGO_ALIGN_LEFT;
};

struct TextBlock {
  Layout layout;
  std::vector<LinkRange> links;
};

// cairo reads link attributes as name=value pairs with single-quoted strings.
std::string quoted_uri(std::string_view uri) {
  std::string out;
  for (char c : uri) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

class Typesetter {
 public:
  Typesetter(cairo_t* cairo, const DocumentStyle& style)
      : context_(pango_cairo_create_context(cairo)), style_(style) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_.get(), options);
    cairo_font_options_destroy(options);
  }

  TextBlock set(const Line& spans, const TextLook& look, const Palette& palette,
                double width) const {
    TextBlock block{Layout(pango_layout_new(context_.get())), {}};
    std::string text;
    PangoAttrList* attributes = pango_attr_list_new();
    for (const auto& span : spans) {
      const auto start = static_cast<guint>(text.size());
      text += span.text;
      const auto end = static_cast<guint>(text.size());
      const auto add = [&](PangoAttribute* attribute) {
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(attributes, attribute);
      };
      const Rgb& colour = palette.of(span.tone == Tone::text ? look.tone : span.tone);
      add(pango_attr_foreground_new(channel(colour.red), channel(colour.green),
                                    channel(colour.blue)));
      if (span.bold) add(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
      if (span.italic) add(pango_attr_style_new(PANGO_STYLE_ITALIC));
      if (!span.link.empty()) {
        add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        block.links.push_back({static_cast<int>(start), static_cast<int>(end), span.link});
      }
    }
    Font font(pango_font_description_from_string(std::string(style_.pdf_families).c_str()));
    pango_font_description_set_absolute_size(font.get(), look.size * PANGO_SCALE);
    if (look.bold) pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
    PangoLayout* layout = block.layout.get();
    pango_layout_set_font_description(layout, font.get());
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, look.align);
    pango_layout_set_line_spacing(layout, static_cast<float>(style_.line_height));
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return block;
  }

 private:
  PangoContextHandle context_;
  const DocumentStyle& style_;
};

double layout_height(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return static_cast<double>(logical.height) / PANGO_SCALE;
}

// The cursor down the pages: text is drawn line by line, and a line that would cross the
// bottom margin starts the next page instead.
class PageFlow {
 public:
  PageFlow(cairo_t* cairo, const DocumentStyle& style) : cairo_(cairo), style_(style) {
    start_page();
  }

  double y() const { return y_; }
  double left() const { return style_.margin; }
  double width() const { return page_width - 2 * style_.margin; }
  void advance(double distance) { y_ += distance; }
  // Starts a new page unless `height` still fits below the cursor (or the page is empty).
  void keep(double height) {
    if (y_ + height > bottom() && y_ > top()) next_page();
  }

  // Draws the text at x, breaking pages between lines; `marker` (a bullet) goes with the
  // first line, `marker_x` to its left.
  void draw(const TextBlock& block, double x, const TextBlock* marker = nullptr,
            double marker_x = 0) {
    PangoLayoutIter* iter = pango_layout_get_iter(block.layout.get());
    std::optional<double> origin;
    bool first = true;
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
      int line_top = 0;
      int line_bottom = 0;
      pango_layout_iter_get_line_yrange(iter, &line_top, &line_bottom);
      const double top_pt = static_cast<double>(line_top) / PANGO_SCALE;
      const double bottom_pt = static_cast<double>(line_bottom) / PANGO_SCALE;
      if (!origin) origin = y_ - top_pt;
      if (*origin + bottom_pt > bottom() && *origin + top_pt > top()) {
        next_page();
        origin = y_ - top_pt;
      }
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      const double baseline =
          *origin + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
      cairo_move_to(cairo_, x + static_cast<double>(logical.x) / PANGO_SCALE, baseline);
      pango_cairo_show_layout_line(cairo_, line);
      if (first && marker != nullptr) {
        cairo_move_to(cairo_, marker_x, baseline);
        pango_cairo_show_layout_line(cairo_,
                                     pango_layout_get_line_readonly(marker->layout.get(), 0));
      }
      link_line(line, block.links, x, *origin + top_pt, bottom_pt - top_pt);
      y_ = *origin + bottom_pt;
      first = false;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
  }

  void rule(double height, const Rgb& colour, double length) {
    cairo_set_source_rgb(cairo_, colour.red, colour.green, colour.blue);
    cairo_rectangle(cairo_, left(), y_, length, height);
    cairo_fill(cairo_);
    y_ += height;
  }

  void box(double height, const Rgb& colour, double radius) {
    const double x = left();
    const double w = width();
    cairo_new_sub_path(cairo_);
    cairo_arc(cairo_, x + w - radius, y_ + radius, radius, -G_PI / 2, 0);
    cairo_arc(cairo_, x + w - radius, y_ + height - radius, radius, 0, G_PI / 2);
    cairo_arc(cairo_, x + radius, y_ + height - radius, radius, G_PI / 2, G_PI);
    cairo_arc(cairo_, x + radius, y_ + radius, radius, G_PI, 3 * G_PI / 2);
    cairo_close_path(cairo_);
    cairo_set_source_rgb(cairo_, colour.red, colour.green, colour.blue);
    cairo_fill(cairo_);
  }

  void finish() { cairo_show_page(cairo_); }

 private:
  double top() const { return style_.margin; }
  double bottom() const { return page_height - style_.margin; }

  void start_page() {
    if (!is_white(style_.background)) {
      const auto& colour = style_.background;
      cairo_set_source_rgb(cairo_, colour.red, colour.green, colour.blue);
      cairo_paint(cairo_);
    }
    y_ = top();
  }

  void next_page() {
    cairo_show_page(cairo_);
    start_page();
  }

  void link_line(PangoLayoutLine* line, const std::vector<LinkRange>& links, double x,
                 double line_top, double line_height) {
    for (const auto& link : links) {
      const int from = std::max(link.start, line->start_index);
      const int to = std::min(link.end, line->start_index + line->length);
      if (from >= to) continue;
      int* ranges = nullptr;
      int count = 0;
      pango_layout_line_get_x_ranges(line, from, to, &ranges, &count);
      for (int i = 0; i < count; ++i) {
        const double start = static_cast<double>(ranges[2 * i]) / PANGO_SCALE;
        const double end = static_cast<double>(ranges[2 * i + 1]) / PANGO_SCALE;
        const auto attributes = fmt::format("rect=[{:.2f} {:.2f} {:.2f} {:.2f}] uri='{}'",
                                            x + start, line_top, end - start, line_height,
                                            quoted_uri(link.uri));
        cairo_tag_begin(cairo_, CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(cairo_, CAIRO_TAG_LINK);
      }
      g_free(ranges);
    }
  }

  cairo_t* cairo_;
  const DocumentStyle& style_;
  double y_ = 0;
};

class DocumentPainter {
 public:
  DocumentPainter(cairo_t* cairo, const DocumentStyle& style)
      : style_(style), type_(cairo, style), flow_(cairo, style) {}

  void header(const std::vector<Block>& blocks) {
    const bool banner = style_.header == HeaderLayout::banner;
    const double inset = banner ? banner_padding : 0;
    const auto palette = banner ? banner_palette(style_) : page_palette(style_);
    std::vector<std::pair<TextBlock, double>> lines;  // text and the gap above it
    double height = 0;
    for (const auto& block : blocks) {
      auto text = type_.set(block.spans, header_look(block.kind), palette, flow_.width() - 2 * inset);
      const double gap = lines.empty() ? 0 : (block.kind == BlockKind::contact ? 4 : 2);
      height += gap + layout_height(text.layout.get());
      lines.emplace_back(std::move(text), gap);
    }
    if (banner) flow_.box(height + 2 * inset, style_.primary, 8);
    flow_.advance(inset);
    for (const auto& [text, gap] : lines) {
      flow_.advance(gap);
      flow_.draw(text, flow_.left() + inset);
    }
    flow_.advance(inset + 8);
    switch (style_.divider) {
      case Divider::line:
        flow_.rule(0.75, style_.secondary, flow_.width());
        break;
      case Divider::accent_bar:
        flow_.rule(3, style_.accent, flow_.width());
        break;
      case Divider::none:
        break;
    }
  }

  void body(const std::vector<Block>& blocks) {
    bool first_section = true;
    for (const auto& block : blocks) {
      switch (block.kind) {
        case BlockKind::section:
          flow_.advance(first_section ? style_.section_gap * 0.75 : style_.section_gap);
          first_section = false;
          section(block);
          break;
        case BlockKind::entry:
          flow_.advance(entry_gap);
          flow_.keep(heading_keep);
          text(block, {.size = style_.body_size, .bold = true});
          break;
        case BlockKind::meta:
          text(block, {.size = style_.accent_size, .tone = Tone::secondary});
          break;
        case BlockKind::bullets:
          bullets(block);
          break;
        case BlockKind::skills:
          skills(block);
          break;
        default:
          flow_.advance(paragraph_gap);
          text(block, {.size = style_.body_size});
          break;
      }
    }
  }

  void finish() { flow_.finish(); }

 private:
  TextLook header_look(BlockKind kind) const {
    const auto align = style_.header == HeaderLayout::left_aligned ? PANGO_ALIGN_LEFT
                                                                   : PANGO_ALIGN_CENTER;
    if (kind == BlockKind::title) {
      return {.size = style_.name_size, .tone = Tone::primary, .bold = true, .align = align};
    }
    if (kind == BlockKind::subtitle) {
      return {.size = style_.header_size * 0.85, .tone = Tone::accent, .align = align};
    }
    return {.size = style_.accent_size + 0.5, .tone = Tone::secondary, .align = align};
  }

  void text(const Block& block, const TextLook& look) {
    flow_.draw(type_.set(block.spans, look, page_palette(style_), flow_.width()), flow_.left());
  }

  void section(const Block& block) {
    flow_.keep(heading_keep + style_.header_size);
    text(block, {.size = style_.header_size, .tone = Tone::primary, .bold = true});
    flow_.advance(2);
    switch (style_.divider) {
      case Divider::line:
        flow_.rule(0.5, style_.secondary, flow_.width());
        break;
      case Divider::accent_bar:
        flow_.rule(2, style_.accent, 28);
        break;
      case Divider::none:
        break;
    }
    flow_.advance(heading_gap - 2);
  }

  void bullets(const Block& block) {
    const auto palette = page_palette(style_);
    const auto marker =
        type_.set({{.text = "•", .tone = Tone::accent}}, {.size = style_.body_size}, palette, 20);
    for (const auto& item : block.items) {
      flow_.advance(1.5);
      const auto line =
          type_.set(item, {.size = style_.body_size}, palette, flow_.width() - bullet_indent);
      flow_.draw(line, flow_.left() + bullet_indent, &marker, flow_.left() + 2);
    }
  }

  void skills(const Block& block) {
    const auto palette = page_palette(style_);
    flow_.advance(paragraph_gap);
    for (const auto& group : block.groups) {
      switch (style_.skills) {
        case SkillsLayout::grouped: {
          Line line;
          if (!group.label.empty()) {
            line.push_back({.text = group.label + ": ", .tone = Tone::primary, .bold = true});
          }
          line.push_back({.text = join(group.items, ", ")});
          flow_.draw(type_.set(line, {.size = style_.body_size}, palette, flow_.width()),
                     flow_.left());
          break;
        }
        case SkillsLayout::inline_tags:
          flow_.draw(type_.set({{.text = join(group.items, "  ·  "), .tone = Tone::primary}},
                               {.size = style_.body_size}, palette, flow_.width()),
                     flow_.left());
          break;
        case SkillsLayout::two_column:
          two_columns(group.items, palette);
          break;
      }
      flow_.advance(1.5);
    }
  }

  // Row by row, so a long list breaks between rows and reads left to right.
  void two_columns(const std::vector<std::string>& items, const Palette& palette) {
    const double column = (flow_.width() - column_gap) / 2;
    const auto marker =
        type_.set({{.text = "•", .tone = Tone::accent}}, {.size = style_.body_size}, palette, 20);
    const std::size_t rows = (items.size() + 1) / 2;
    for (std::size_t row = 0; row < rows; ++row) {
      std::vector<std::pair<TextBlock, double>> cells;  // text and its column's left edge
      double height = 0;
      for (std::size_t side = 0; side < 2; ++side) {
        const std::size_t index = row + side * rows;
        if (index >= items.size()) continue;
        auto cell = type_.set({{.text = items[index]}}, {.size = style_.body_size}, palette,
                              column - bullet_indent);
        height = std::max(height, layout_height(cell.layout.get()));
        cells.emplace_back(std::move(cell), flow_.left() + side * (column + column_gap));
      }
      flow_.keep(height);
      const double top = flow_.y();
      double lowest = top;
      for (const auto& [cell, x] : cells) {
        flow_.advance(top - flow_.y());
        flow_.draw(cell, x + bullet_indent, &marker, x + 2);
        lowest = std::max(lowest, flow_.y());
      }
      flow_.advance(lowest - flow_.y());
    }
  }

  static std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : std::string(separator)) + item;
    return out;
  }

  const DocumentStyle& style_;
  Typesetter type_;
  PageFlow flow_;
};

}  // namespace

Result<std::string> write_pdf(const Document& document, const DocumentStyle& style) {
  std::string bytes;
  Surface surface(
      cairo_pdf_surface_create_for_stream(append_bytes, &bytes, page_width, page_height));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, document.title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR,
                                 document.author.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Korvane");
  {
    Cairo cairo(cairo_create(surface.get()));
    DocumentPainter painter(cairo.get(), style);
    painter.header(document.header);
    painter.body(document.body);
    painter.finish();
    if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) {
      return fail(Status::io_error(std::string("PDF drawing failed: ") +
                                   cairo_status_to_string(cairo_status(cairo.get()))));
    }
  }
  cairo_surface_finish(surface.get());
  if (const auto status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    return fail(Status::io_error(std::string("PDF writing failed: ") +
                                 cairo_status_to_string(status)));
  }
  return bytes;
}

}  // namespace korvane::server::documents

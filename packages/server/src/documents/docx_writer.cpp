/*
 * Turns a document and a style into the bytes of a .docx package: each part is built as an XML
 * string, then all are zipped in memory. DocxBody walks the header and body blocks, collecting
 * paragraphs in one string and link addresses in a list, from which the main part and its
 * relationships are then written. The parts refer to each other by id: paragraphs name styles
 * defined in styles_xml and the list defined in numbering_xml, so an id changed in one place must
 * change in the other.
 */
#include "documents/docx_writer.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <cmath>
#include <memory>

namespace korvane::server::documents {
namespace {

constexpr std::string_view xml_declaration =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n";
// The r prefix is needed in the main part, where each hyperlink names its relationship with r:id.
constexpr std::string_view word_namespaces =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// Text as XML character data: markup characters escaped, characters XML 1.0 forbids dropped.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Tab, newline and carriage return are the only characters below 0x20 that XML 1.0 allows. The
    // comparison uses the unsigned byte because the bytes of a multi-byte UTF-8 character can be
    // negative as char and would then be dropped as control characters.
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // Quotes are escaped because the result also goes into a double-quoted attribute, the Target
      // of a link in relationships_xml.
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Font sizes in WordprocessingML count half points, so 10.5 points is written as 21. Rounding
// matters for derived sizes: a subtitle at 14 × 0.85 = 11.9 points gives 23.8, written as 24.
int half_points(double points) {
  return static_cast<int>(std::lround(points * 2));
}

// Margins, spacing and table widths count twentieths of a point: a 48-point margin is written as
// 960.
int twips(double points) {
  return static_cast<int>(std::lround(points * 20));
}

// Builds the main part in the order of the calls, so header comes before body, and both come
// before the two functions that return XML. It keeps a reference to the style, which must outlive
// it.
class DocxBody {
 public:
  explicit DocxBody(const DocumentStyle& style) : style_(style) {}

  // Just the title and subtitle take a named style here; other kinds, contact included, use the
  // default paragraph style, whereas body gives contact the Meta style. The text comes from spans
  // alone, so a bullets or skills block in the header would give an empty paragraph.
  void header(const std::vector<Block>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const auto& block = blocks[i];
      std::string properties;
      if (block.kind == BlockKind::title) properties += R"(<w:pStyle w:val="Title"/>)";
      if (block.kind == BlockKind::subtitle) properties += R"(<w:pStyle w:val="Subtitle"/>)";
      // Shading belongs to a paragraph, so the banner is made by filling each header paragraph
      // with the primary colour. The text is then forced to white below, since a title in its own
      // primary colour would vanish against the fill.
      if (style_.header == HeaderLayout::banner) {
        properties += fmt::format(R"(<w:shd w:val="clear" w:color="auto" w:fill="{}"/>)",
                                  style_.docx_primary);
      }
      // The divider is the bottom border of the last header paragraph, so an empty header has
      // none.
      if (i + 1 == blocks.size()) properties += divider();
      if (style_.header != HeaderLayout::left_aligned) properties += R"(<w:jc w:val="center"/>)";
      paragraph(properties, block.spans, style_.header == HeaderLayout::banner ? "FFFFFF" : "");
    }
  }

  void body(const std::vector<Block>& blocks) {
    for (const auto& block : blocks) {
      switch (block.kind) {
        case BlockKind::title:
          paragraph(R"(<w:pStyle w:val="Title"/>)", block.spans);
          break;
        case BlockKind::subtitle:
          paragraph(R"(<w:pStyle w:val="Subtitle"/>)", block.spans);
          break;
        case BlockKind::section:
          paragraph(R"(<w:pStyle w:val="Heading1"/>)", block.spans);
          break;
        case BlockKind::entry:
          paragraph(R"(<w:pStyle w:val="Heading2"/>)", block.spans);
          break;
        case BlockKind::meta:
        case BlockKind::contact:
          paragraph(R"(<w:pStyle w:val="Meta"/>)", block.spans);
          break;
        case BlockKind::paragraph:
          paragraph("", block.spans);
          break;
        // Each item is a paragraph of its own that points to list 1 of numbering_xml at its first
        // level; an empty list writes nothing.
        case BlockKind::bullets:
          for (const auto& item : block.items) {
            paragraph(R"(<w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="0"/>)"
                      R"(<w:numId w:val="1"/></w:numPr>)",
                      item);
          }
          break;
        case BlockKind::skills:
          skills(block.groups);
          break;
      }
    }
  }

  // The page size is A4 in twentieths of a point: 595.28 × 20 rounds to 11906 and 841.89 × 20 to
  // 16838. One margin serves all four sides, so a style with 36 points gets 720. The section
  // properties must be the last element of the body, which is why they follow the collected
  // paragraphs.
  std::string document_xml() const {
    return fmt::format(
        R"({}<w:document {}><w:body>{}<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>)"
        R"(<w:pgMar w:top="{m}" w:right="{m}" w:bottom="{m}" w:left="{m}" w:header="708" )"
        R"(w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>)",
        xml_declaration, word_namespaces, body_, fmt::arg("m", twips(style_.margin)));
  }

  // The number in each id is the position in links_ plus one, the same number runs gave the
  // hyperlink when it added the address. The rIdLink prefix keeps these ids apart from the three
  // fixed ones. TargetMode External marks the target as an address outside the package rather than
  // a part in it.
  std::string relationships_xml() const {
    std::string links;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      links += fmt::format(
          R"(<Relationship Id="rIdLink{}" Type="http://schemas.openxmlformats.org/officeDocument/)"
          R"(2006/relationships/hyperlink" Target="{}" TargetMode="External"/>)",
          i + 1, escaped(links_[i]));
    }
    return fmt::format(
        R"({}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/)"
        R"(2006/relationships/styles" Target="styles.xml"/>)"
        R"(<Relationship Id="rIdNumbering" Type="http://schemas.openxmlformats.org/officeDocument/)"
        R"(2006/relationships/numbering" Target="numbering.xml"/>)"
        R"(<Relationship Id="rIdSettings" Type="http://schemas.openxmlformats.org/officeDocument/)"
        R"(2006/relationships/settings" Target="settings.xml"/>{}</Relationships>)",
        xml_declaration, links);
  }

 private:
  // Border widths count eighths of a point, so 6 draws a line of 0.75 points and 24 a bar of 3
  // points.
  std::string divider() const {
    switch (style_.divider) {
      case Divider::line:
        return fmt::format(
            R"(<w:pBdr><w:bottom w:val="single" w:sz="6" w:space="6" w:color="{}"/></w:pBdr>)",
            style_.docx_secondary);
      case Divider::accent_bar:
        return fmt::format(
            R"(<w:pBdr><w:bottom w:val="single" w:sz="24" w:space="6" w:color="{}"/></w:pBdr>)",
            style_.docx_accent);
      case Divider::none:
        break;
    }
    return {};
  }

  // The text tone gives an empty string, which makes runs leave out the colour element, so the
  // text takes the colour of its paragraph style: a plain span in a title still comes out in the
  // primary colour.
  std::string_view colour_of(Tone tone) const {
    switch (tone) {
      case Tone::primary:
        return style_.docx_primary;
      case Tone::accent:
        return style_.docx_accent;
      case Tone::secondary:
        return style_.docx_secondary;
      case Tone::text:
        break;
    }
    return {};
  }

  // Line breaks inside a span become <w:br/>.
  static std::string text_runs(std::string_view properties, std::string_view text) {
    std::string out;
    std::size_t start = 0;
    // A run holds its text without line breaks, so "a\nb" becomes three runs, for a, the break and
    // b, each repeating the same properties to keep the look. An empty text still gives one empty
    // run. The preserve attribute keeps spaces at the ends of a piece, such as the one after a
    // skill label's colon.
    for (;;) {
      const auto end = text.find('\n', start);
      const auto piece = text.substr(start, end == std::string_view::npos ? end : end - start);
      out += fmt::format(R"(<w:r>{}<w:t xml:space="preserve">{}</w:t></w:r>)", properties,
                         escaped(piece));
      if (end == std::string_view::npos) return out;
      out += fmt::format("<w:r>{}<w:br/></w:r>", properties);
      start = end + 1;
    }
  }

  // A forced colour replaces the tone of every span. The properties are added in the order the
  // schema sets for a run: style, bold, italic, colour.
  std::string runs(const Line& spans, std::string_view forced_colour) {
    std::string out;
    for (const auto& span : spans) {
      std::string properties;
      if (!span.link.empty()) properties += R"(<w:rStyle w:val="Hyperlink"/>)";
      if (span.bold) properties += "<w:b/>";
      if (span.italic) properties += "<w:i/>";
      const auto colour = forced_colour.empty() ? colour_of(span.tone) : forced_colour;
      // A link normally takes its colour from the Hyperlink style, so its tone is ignored. With a
      // forced colour it is set on the run itself, or a link in a banner would show in the accent
      // colour instead of white.
      if (!colour.empty() && (span.link.empty() || !forced_colour.empty())) {
        properties += fmt::format(R"(<w:color w:val="{}"/>)", colour);
      }
      if (!properties.empty()) properties = "<w:rPr>" + properties + "</w:rPr>";
      const auto text = text_runs(properties, span.text);
      if (span.link.empty()) {
        out += text;
      } else {
        // The address is added first, so the size of the list is already this link's number: the
        // first link gets rIdLink1. An address used twice gets two entries.
        links_.push_back(span.link);
        out += fmt::format(R"(<w:hyperlink r:id="rIdLink{}" w:history="1">{}</w:hyperlink>)",
                           links_.size(), text);
      }
    }
    return out;
  }

  // The properties are inserted as ready-made XML without escaping, so callers must pass markup
  // and not document text; the span texts are escaped on the way through text_runs.
  void paragraph(std::string_view properties, const Line& spans,
                 std::string_view forced_colour = {}) {
    body_ += "<w:p>";
    if (!properties.empty()) body_ += fmt::format("<w:pPr>{}</w:pPr>", properties);
    body_ += runs(spans, forced_colour);
    body_ += "</w:p>";
  }

  // Each group is laid out by itself. Only the grouped layout prints the label, in bold and the
  // primary colour, as in "Technical: C++, Go"; the other two show just the items.
  void skills(const std::vector<SkillGroup>& groups) {
    for (const auto& group : groups) {
      switch (style_.skills) {
        case SkillsLayout::grouped: {
          Line line;
          if (!group.label.empty()) {
            line.push_back({.text = group.label + ": ", .tone = Tone::primary, .bold = true});
          }
          line.push_back({.text = joined(group.items, ", ")});
          paragraph("", line);
          break;
        }
        case SkillsLayout::inline_tags:
          paragraph("", {{.text = joined(group.items, "  ·  "), .tone = Tone::primary}});
          break;
        case SkillsLayout::two_column:
          two_column_table(group.items);
          break;
      }
    }
  }

  // A borderless two-column table, filled down the left column first.
  void two_column_table(const std::vector<std::string>& items) {
    // Rounding up gives the left column the extra item: 5 items make 3 rows, with items 0 to 2 on
    // the left and 3 and 4 on the right. The index of the last right cell is 2 + 3 = 5, past the
    // end, so that cell stays empty.
    const std::size_t rows = (items.size() + 1) / 2;
    // Half of the width between the margins: with a margin of 50 points, (595.28 - 100) / 2 =
    // 247.64 points, or 4953 twips.
    const int column = twips((page_width - 2 * style_.margin) / 2);
    body_ += fmt::format(
        R"(<w:tbl><w:tblPr><w:tblW w:w="{}" w:type="dxa"/><w:tblBorders>)"
        R"(<w:top w:val="nil"/><w:left w:val="nil"/><w:bottom w:val="nil"/>)"
        R"(<w:right w:val="nil"/><w:insideH w:val="nil"/><w:insideV w:val="nil"/>)"
        R"(</w:tblBorders><w:tblLook w:val="0000"/></w:tblPr><w:tblGrid>)"
        R"(<w:gridCol w:w="{}"/><w:gridCol w:w="{}"/></w:tblGrid>)",
        2 * column, column, column);
    for (std::size_t row = 0; row < rows; ++row) {
      body_ += "<w:tr>";
      for (std::size_t side = 0; side < 2; ++side) {
        const std::size_t index = row + side * rows;
        body_ += fmt::format(R"(<w:tc><w:tcPr><w:tcW w:w="{}" w:type="dxa"/></w:tcPr>)", column);
        if (index < items.size()) {
          paragraph(R"(<w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="0"/>)"
                    R"(<w:numId w:val="1"/></w:numPr>)",
                    {{.text = items[index]}});
        } else {
          // A table cell must contain at least one paragraph, so an empty one is written where no
          // item is left.
          body_ += "<w:p/>";
        }
        body_ += "</w:tc>";
      }
      body_ += "</w:tr>";
    }
    body_ += "</w:tbl>";
  }

  static std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    // The separator depends on whether anything has been written yet, not on the position, so
    // empty items at the start bring no separator: "", "C++" and "Go" give "C++, Go" with ", "
    // between.
    for (const auto& item : items) out += (out.empty() ? "" : std::string(separator)) + item;
    return out;
  }

  const DocumentStyle& style_;
  std::string body_;
  // Link addresses in the order they were met. The position is the link's id, so entries must not
  // be sorted, removed or merged once runs has written their numbers into the body.
  std::vector<std::string> links_;
};

// Defines every style id that DocxBody uses. Font, body size and line spacing sit in the document
// defaults, so a style such as ListParagraph, which sets no size, inherits them. The strings of
// the style are inserted unescaped and must hold no markup characters.
std::string styles_xml(const DocumentStyle& style) {
  const auto font = fmt::format(R"(<w:rFonts w:ascii="{0}" w:hAnsi="{0}" w:cs="{0}"/>)",
                                style.docx_font);
  // Section headings repeat the header's divider in a thinner form: 0.5 points for a line and 1.5
  // for an accent bar, against 0.75 and 3 in the header.
  const auto heading_rule =
      style.divider == Divider::none
          ? std::string()
          : fmt::format(
                R"(<w:pBdr><w:bottom w:val="single" w:sz="{}" w:space="2" w:color="{}"/></w:pBdr>)",
                style.divider == Divider::line ? 4 : 12,
                style.divider == Divider::line ? style.docx_secondary : style.docx_accent);
  // With the auto rule, line spacing counts 240ths of a single line, so 1.4 becomes 336. keepNext
  // holds a heading on the same page as the paragraph after it, and the outline levels let Word
  // show sections and entries in its navigation pane.
  return fmt::format(
      R"({decl}<w:styles {ns}><w:docDefaults><w:rPrDefault><w:rPr>{font})"
      R"(<w:sz w:val="{body}"/><w:szCs w:val="{body}"/><w:lang w:val="en-US"/></w:rPr>)"
      R"(</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="60" w:line="{line}" )"
      R"(w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>)"
      R"(<w:qFormat/></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/>)"
      R"(<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr>)"
      R"(<w:spacing w:after="80"/></w:pPr><w:rPr><w:b/><w:color w:val="{primary}"/>)"
      R"(<w:sz w:val="{name}"/><w:szCs w:val="{name}"/></w:rPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Subtitle"><w:name w:val="Subtitle"/>)"
      R"(<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:rPr>)"
      R"(<w:color w:val="{accent}"/><w:sz w:val="{sub}"/><w:szCs w:val="{sub}"/></w:rPr>)"
      R"(</w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>)"
      R"(<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/>)"
      R"({rule}<w:spacing w:before="{gap}" w:after="80"/><w:outlineLvl w:val="0"/></w:pPr>)"
      R"(<w:rPr><w:b/><w:color w:val="{primary}"/><w:sz w:val="{head}"/>)"
      R"(<w:szCs w:val="{head}"/></w:rPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/>)"
      R"(<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/>)"
      R"(<w:spacing w:before="140" w:after="20"/><w:outlineLvl w:val="1"/></w:pPr>)"
      R"(<w:rPr><w:b/></w:rPr></w:style>)"
      R"(<w:style w:type="paragraph" w:customStyle="1" w:styleId="Meta"><w:name w:val="Meta"/>)"
      R"(<w:basedOn w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="40"/></w:pPr>)"
      R"(<w:rPr><w:color w:val="{muted}"/><w:sz w:val="{small}"/><w:szCs w:val="{small}"/>)"
      R"(</w:rPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/>)"
      R"(<w:basedOn w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="20"/>)"
      R"(<w:ind w:left="360" w:hanging="240"/></w:pPr></w:style>)"
      R"(<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/>)"
      R"(<w:rPr><w:color w:val="{accent}"/><w:u w:val="single"/></w:rPr></w:style>)"
      R"(</w:styles>)",
      fmt::arg("decl", xml_declaration), fmt::arg("ns", word_namespaces), fmt::arg("font", font),
      fmt::arg("body", half_points(style.body_size)),
      fmt::arg("line", static_cast<int>(std::lround(style.line_height * 240))),
      fmt::arg("primary", style.docx_primary), fmt::arg("accent", style.docx_accent),
      fmt::arg("muted", style.docx_muted), fmt::arg("name", half_points(style.name_size)),
      fmt::arg("sub", half_points(style.header_size * 0.85)),
      fmt::arg("head", half_points(style.header_size)), fmt::arg("rule", heading_rule),
      fmt::arg("gap", twips(style.section_gap)), fmt::arg("small", half_points(style.accent_size)));
}

// Paragraphs cannot name the abstract definition directly: they use num 1, which points to
// abstract list 0. Bullets do not count, so one instance serves all lists. The indents match those
// of ListParagraph: text 18 points in, with the bullet 12 points to its left.
std::string numbering_xml() {
  return fmt::format(
      R"({}<w:numbering {}><w:abstractNum w:abstractNumId="0"><w:multiLevelType )"
      R"(w:val="singleLevel"/><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/>)"
      R"(<w:lvlText w:val="•"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="360" )"
      R"(w:hanging="240"/></w:pPr></w:lvl></w:abstractNum><w:num w:numId="1">)"
      R"(<w:abstractNumId w:val="0"/></w:num></w:numbering>)",
      xml_declaration, word_namespaces);
}

std::string settings_xml() {
  return fmt::format(R"({}<w:settings {}><w:defaultTabStop w:val="720"/></w:settings>)",
                     xml_declaration, word_namespaces);
}

// Parts without an Override get the type of their file extension, plain XML for .xml. A new part
// with a type of its own needs an entry here, under the name write_docx gives it and with a
// leading slash.
std::string content_types_xml() {
  return fmt::format(
      R"({}<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" )"
      R"(ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" ContentType="application/)"
      R"(vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
      R"(<Override PartName="/word/styles.xml" ContentType="application/)"
      R"(vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
      R"(<Override PartName="/word/numbering.xml" ContentType="application/)"
      R"(vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>)"
      R"(<Override PartName="/word/settings.xml" ContentType="application/)"
      R"(vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>)"
      R"(<Override PartName="/docProps/core.xml" )"
      R"(ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
      R"(<Override PartName="/docProps/app.xml" ContentType="application/)"
      R"(vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>)",
      xml_declaration);
}

// A reader starts here to find the main part and the properties. These targets are relative to the
// root of the package, while those in relationships_xml are relative to the word folder.
std::string package_relationships_xml() {
  return fmt::format(
      R"({}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
      R"(relationships/officeDocument" Target="word/document.xml"/>)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/)"
      R"(relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
      R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
      R"(relationships/extended-properties" Target="docProps/app.xml"/></Relationships>)",
      xml_declaration);
}

std::string core_properties_xml(const Document& document) {
  return fmt::format(
      R"({}<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/)"
      R"(metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
      R"(<dc:title>{}</dc:title><dc:creator>{}</dc:creator></cp:coreProperties>)",
      xml_declaration, escaped(document.title), escaped(document.author));
}

std::string app_properties_xml() {
  return fmt::format(
      R"({}<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/)"
      R"(extended-properties"><Application>Korvane</Application></Properties>)",
      xml_declaration);
}

// zip_source_free drops one reference, and the source goes away with the last.
struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using ZipSource = std::unique_ptr<zip_source_t, SourceFree>;

// The zip archive of the given parts, in memory.
Result<std::string> zipped(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  ZipSource buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) return fail(Status::io_error("could not create a zip buffer"));
  // Closing the archive releases the reference it took over when opened. This extra one keeps the
  // buffer alive after zip_close, when the finished bytes are read from it.
  zip_source_keep(buffer.get());
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (archive == nullptr) return fail(Status::io_error("could not open a zip archive in memory"));
  for (const auto& [name, content] : parts) {
    // The final 0 tells libzip not to free the data. It keeps a pointer without copying and reads
    // it in zip_close, so the strings in parts must stay unchanged until then.
    zip_source_t* part = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (part == nullptr ||
        zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // zip_file_add takes over the source only when it succeeds, so after a failure it must be
      // freed here.
      if (part != nullptr) zip_source_free(part);
      zip_discard(archive);
      return fail(Status::io_error("could not add " + name + " to the document"));
    }
  }
  // The archive is written at this point. When that fails, zip_close leaves it open, and
  // zip_discard has to release it.
  if (zip_close(archive) < 0) {
    zip_discard(archive);
    return fail(Status::io_error("could not finish the document archive"));
  }
  zip_stat_t stat;
  if (zip_source_stat(buffer.get(), &stat) < 0 || zip_source_open(buffer.get()) < 0) {
    return fail(Status::io_error("could not read the document archive"));
  }
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  const auto read = zip_source_read(buffer.get(), bytes.data(), bytes.size());
  zip_source_close(buffer.get());
  // A short read counts as a failure, so a truncated document is not returned.
  if (read < 0 || static_cast<std::size_t>(read) != bytes.size()) {
    return fail(Status::io_error("could not read the document archive"));
  }
  return bytes;
}

}  // namespace

// Both walks must be finished before the list of parts is built, because document_xml and
// relationships_xml return what has been collected so far.
Result<std::string> write_docx(const Document& document, const DocumentStyle& style) {
  DocxBody body(style);
  body.header(document.header);
  body.body(document.body);
  // The package content types come first, as Office expects.
  return zipped({{"[Content_Types].xml", content_types_xml()},
                 {"_rels/.rels", package_relationships_xml()},
                 {"docProps/core.xml", core_properties_xml(document)},
                 {"docProps/app.xml", app_properties_xml()},
                 {"word/document.xml", body.document_xml()},
                 {"word/_rels/document.xml.rels", body.relationships_xml()},
                 {"word/styles.xml", styles_xml(style)},
                 {"word/numbering.xml", numbering_xml()},
                 {"word/settings.xml", settings_xml()}});
}

}  // namespace korvane::server::documents

#pragma once

#include <string>
#include <vector>

// What an exported document says, apart from how it looks: the resume, cover-letter and
// portfolio builders fill one in, and the PDF and DOCX writers lay it out in a style.
namespace korvane::server::documents {

// Which of the style's colours a piece of text takes.
enum class Tone { text, primary, accent, secondary };

struct Span {
  std::string text;
  std::string link;  // an http(s) or mailto address the text opens; empty for plain text
  Tone tone = Tone::text;
  bool bold = false;
  bool italic = false;
};

using Line = std::vector<Span>;

struct SkillGroup {
  std::string label;  // "Technical"; empty when the skills are not grouped
  std::vector<std::string> items;
};

enum class BlockKind {
  title,      // the person's (or the portfolio's) name, largest
  subtitle,   // one line under the title
  contact,    // contact details and links, separated by dots
  section,    // a section heading
  entry,      // the heading of one item: a role, a degree, a project
  meta,       // dates, places, technologies: small and muted
  paragraph,  // running text
  bullets,    // a list, one line per item
  skills,     // skill groups, laid out as the style says
};

struct Block {
  BlockKind kind = BlockKind::paragraph;
  Line spans;                      // every kind but bullets and skills
  std::vector<Line> items;         // bullets
  std::vector<SkillGroup> groups;  // skills
};

struct Document {
  std::string title;   // document metadata
  std::string author;  // document metadata
  std::vector<Block> header;
  std::vector<Block> body;
};

// The text of a line, its spans joined.
std::string plain_text(const Line& line);

}  // namespace korvane::server::documents

/*
 * Turns resume, cover letter and portfolio JSON records into the block-based Document model. Each
 * public function creates one DocumentBuilder, adds header blocks, appends body blocks in reading
 * order and ends with finish, which hands the document over. Fields are read with the member_text,
 * member_texts and member_list helpers, and empty values are mostly filtered out before a block is
 * made. Section functions collect or test their content before calling section(), so that a
 * heading does not stand alone.
 */
#include "documents/career_documents.hpp"

#include "core/json_read.hpp"
#include "core/text.hpp"
#include "cover_letters/letter_sections.hpp"

namespace korvane::server::documents {
namespace {

using nlohmann::json;

// Pieces are trimmed and empty ones dropped: "A; ;B;" split at ';' gives A and B. The loop
// condition allows start to equal the size, which happens after a trailing separator; substr then
// yields an empty piece and the missing next separator ends the loop.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find(separator, start);
    auto piece = trim(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// Running text split into paragraphs at blank lines; single line breaks stay inside.
std::vector<std::string> paragraphs(std::string_view text) {
  // "a\nb\n\nc" gives two paragraphs, "a\nb" and "c". Lines are trimmed first, so a line of spaces
  // also ends a paragraph, and several blank lines in a row add no empty ones because current is
  // checked before it is pushed.
  std::vector<std::string> out;
  std::string current;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const auto line = trim(text.substr(start, end - start));
    if (line.empty()) {
      if (!current.empty()) out.push_back(std::move(current));
      // The moved-from string has an unspecified value, so it is cleared before the next paragraph
      // is collected.
      current.clear();
    } else {
      current += (current.empty() ? "" : "\n") + line;
    }
    start = end + 1;
  }
  // The last paragraph has no blank line after it to push it.
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  // The separator depends on whether any text has been written yet, not on the index, so empty
  // items at the front bring no separator with them.
  for (const auto& item : items) out += (out.empty() ? "" : std::string(separator)) + item;
  return out;
}

// Builds a document block by block.
class DocumentBuilder {
 public:
  // The test, here and in block(), is on the number of spans and not on their text: an empty Line
  // is dropped, but one span with empty text still makes a block.
  void header(BlockKind kind, Line spans) {
    if (!spans.empty()) document_.header.push_back({.kind = kind, .spans = std::move(spans)});
  }
  // Adds the heading unconditionally, so callers must already know that content follows.
  void section(const std::string& title) {
    document_.body.push_back({.kind = BlockKind::section, .spans = {{.text = title}}});
  }
  void block(BlockKind kind, Line spans) {
    if (!spans.empty()) document_.body.push_back({.kind = kind, .spans = std::move(spans)});
  }
  // One paragraph block per blank-line-separated part; empty text adds nothing.
  void text(std::string_view text) {
    for (auto& paragraph : paragraphs(text)) {
      block(BlockKind::paragraph, {{.text = std::move(paragraph)}});
    }
  }
  void meta(const std::vector<std::string>& parts) {
    if (!parts.empty()) block(BlockKind::meta, {{.text = joined(parts, "  ·  ")}});
  }
  void bullets(const std::vector<std::string>& items) {
    if (items.empty()) return;
    Block list{.kind = BlockKind::bullets};
    for (const auto& item : items) list.items.push_back({{.text = item}});
    document_.body.push_back(std::move(list));
  }
  // Unlike bullets() and meta(), this adds its block even for an empty list, so skills_section
  // checks the groups first.
  void skills(std::vector<SkillGroup> groups) {
    document_.body.push_back({.kind = BlockKind::skills, .groups = std::move(groups)});
  }
  // Moves the document out of the builder, so it has to be the last call made on it.
  Document finish(std::string title, std::string author) {
    document_.title = std::move(title);
    document_.author = std::move(author);
    return std::move(document_);
  }

 private:
  Document document_;
};

// An entry heading: the main text in bold, then the place in the accent colour.
Line entry_line(const std::string& main, const std::string& place) {
  // "Engineer" and "Acme" give three spans: bold Engineer, the dash, and Acme in the accent tone.
  // Without a place neither the dash nor an empty span is added.
  Line line{{.text = main, .bold = true}};
  if (!place.empty()) {
    line.push_back({.text = "  —  "});
    line.push_back({.text = place, .tone = Tone::accent});
  }
  return line;
}

// Contact details and links of a personalInfo record, separated by dots.
Line contact_line(const json& person) {
  Line line;
  // The separator goes in before a span only when the line already holds one, so a missing email
  // or phone leaves no stray dot at the start, middle or end.
  const auto add = [&](Span span) {
    if (span.text.empty()) return;
    if (!line.empty()) line.push_back({.text = "  ·  "});
    line.push_back(std::move(span));
  };
  const auto email = member_text(person, "email");
  // With no email the link stays empty too, rather than becoming a bare "mailto:".
  add({.text = email, .link = email.empty() ? "" : "mailto:" + email});
  add({.text = member_text(person, "phone")});
  add({.text = member_text(person, "location")});
  static const std::array<std::pair<const char*, const char*>, 4> links{
      {{"linkedIn", "LinkedIn"}, {"github", "GitHub"}, {"portfolio", "Website"},
       {"website", "Website"}}};
  // The same address may be stored under several keys, such as portfolio and website. It is shown
  // once, under the label of the first key in table order; different addresses under those two
  // both appear as Website.
  std::vector<std::string> seen;
  for (const auto& [key, label] : links) {
    const auto address = member_text(person, key);
    if (address.empty() || std::ranges::find(seen, address) != seen.end()) continue;
    seen.push_back(address);
    add({.text = label, .link = address});
  }
  return line;
}

void experience_section(DocumentBuilder& builder, const json& resume) {
  const auto& items = member_list(resume, "experience");
  if (items.empty()) return;
  builder.section("Experience");
  for (const auto& item : items) {
    builder.block(BlockKind::entry, entry_line(member_text(item, "title"), member_text(item, "company")));
    const auto start = member_text(item, "startDate");
    auto end = member_text(item, "endDate");
    // An empty end date reads as a job still held: a start of "2021" alone prints "2021 –
    // Present". The range depends on the start, so without one neither date is printed.
    if (end.empty()) end = "Present";
    std::vector<std::string> meta;
    if (!start.empty()) meta.push_back(start + " – " + end);
    if (const auto place = member_text(item, "location"); !place.empty()) meta.push_back(place);
    builder.meta(meta);
    builder.text(member_text(item, "description"));
    builder.bullets(member_texts(item, "achievements"));
    if (const auto tools = member_texts(item, "technologies"); !tools.empty()) {
      builder.meta({"Technologies: " + joined(tools, ", ")});
    }
  }
}

void education_section(DocumentBuilder& builder, const json& resume) {
  const auto& items = member_list(resume, "education");
  if (items.empty()) return;
  builder.section("Education");
  for (const auto& item : items) {
    builder.block(BlockKind::entry, entry_line(member_text(item, "degree"), member_text(item, "school")));
    std::vector<std::string> meta;
    const auto field = member_text(item, "field");
    // A field that merely repeats the degree, already in the entry heading, is not printed again.
    if (!field.empty() && field != member_text(item, "degree")) meta.push_back(field);
    if (const auto year = member_text(item, "year"); !year.empty()) meta.push_back(year);
    if (const auto place = member_text(item, "location"); !place.empty()) meta.push_back(place);
    if (const auto gpa = member_text(item, "gpa"); !gpa.empty()) meta.push_back("GPA: " + gpa);
    builder.meta(meta);
  }
}

void skills_section(DocumentBuilder& builder, const json& resume) {
  // The two branches have different value categories, so the conditional produces a temporary
  // copy, and binding it to the const reference keeps it alive for the whole function. The same
  // holds for the other lookups of this form below.
  const json& skills = resume.contains("skills") ? resume["skills"] : json::object();
  std::vector<SkillGroup> groups;
  static const std::array<std::pair<const char*, const char*>, 3> named{
      {{"technical", "Technical"}, {"soft", "Soft Skills"}, {"gaming", "Gaming"}}};
  for (const auto& [key, label] : named) {
    auto items = member_texts(skills, key);
    if (!items.empty()) groups.push_back({label, std::move(items)});
  }
  // The groups are collected before the heading is written, so a record whose lists are all empty
  // produces no Skills section.
  if (groups.empty()) return;
  builder.section("Skills");
  builder.skills(std::move(groups));
}

void projects_section(DocumentBuilder& builder, const json& resume) {
  const auto& items = member_list(resume, "projects");
  if (items.empty()) return;
  builder.section("Projects");
  for (const auto& item : items) {
    builder.block(BlockKind::entry, {{.text = member_text(item, "title"), .bold = true}});
    if (const auto link = member_text(item, "link"); !link.empty()) {
      // The address is both the visible text and the link target.
      builder.block(BlockKind::meta, {{.text = link, .link = link, .tone = Tone::accent}});
    }
    builder.text(member_text(item, "description"));
    if (const auto tools = member_texts(item, "technologies"); !tools.empty()) {
      builder.meta({"Technologies: " + joined(tools, ", ")});
    }
  }
}

void gaming_section(DocumentBuilder& builder, const json& resume) {
  const json& gaming =
      resume.contains("gamingExperience") ? resume["gamingExperience"] : json::object();
  // The printed labels differ from the keys: gameEngines is shown as Target Roles and
  // shippedTitles, cut at semicolons, as the bullets under Key Achievements. Changing a key or a
  // label here does not change the other.
  const auto roles = member_text(gaming, "gameEngines");
  const auto genres = member_text(gaming, "genres");
  const auto titles = split(member_text(gaming, "shippedTitles"), ';');
  // titles is tested after splitting, so a value made up only of semicolons and spaces counts as
  // empty.
  if (roles.empty() && genres.empty() && titles.empty()) return;
  builder.section("Gaming Career Context");
  if (!roles.empty()) {
    builder.block(BlockKind::paragraph,
                  {{.text = "Target Roles: ", .bold = true}, {.text = roles}});
  }
  if (!genres.empty()) {
    builder.block(BlockKind::paragraph,
                  {{.text = "Preferred Genres: ", .bold = true}, {.text = genres}});
  }
  if (!titles.empty()) {
    builder.block(BlockKind::paragraph, {{.text = "Key Achievements:", .bold = true}});
    builder.bullets(titles);
  }
}

}  // namespace

Document resume_document(const json& resume) {
  DocumentBuilder builder;
  const json& person = resume.contains("personalInfo") ? resume["personalInfo"] : json::object();
  auto name = member_text(person, "name");
  // The person's own name comes first and the record's name is the fallback, for both the header
  // and the author.
  if (name.empty()) name = member_text(resume, "name");
  builder.header(BlockKind::title, {{.text = name}});
  builder.header(BlockKind::contact, contact_line(person));
  if (const auto summary = member_text(resume, "summary"); !summary.empty()) {
    builder.section("Professional Summary");
    builder.text(summary);
  }
  experience_section(builder, resume);
  education_section(builder, resume);
  skills_section(builder, resume);
  projects_section(builder, resume);
  gaming_section(builder, resume);
  // The title reverses that preference: with a record named "Studio CV" and a person named "Ann",
  // the title is Studio CV while header and author say Ann.
  return builder.finish(member_text(resume, "name").empty() ? name : member_text(resume, "name"), name);
}

Document cover_letter_document(const json& letter, const json& sender, const std::string& date) {
  DocumentBuilder builder;
  const auto name = member_text(sender, "name");
  // The fallback affects only the visible heading; the author passed to finish stays empty when
  // the sender has no name.
  builder.header(BlockKind::title, {{.text = name.empty() ? "Cover Letter" : name}});
  builder.header(BlockKind::contact, contact_line(sender));
  const auto company = member_text(letter, "company");
  const auto position = member_text(letter, "position");
  builder.block(BlockKind::meta, {{.text = date}});
  builder.block(BlockKind::entry, entry_line(position, company));
  // value() substitutes an empty object when content is absent, but it throws if letter is not a
  // JSON object. Each section may itself hold several paragraphs, which text() separates.
  for (const auto& section : ordered_sections(letter.value("content", json::object()))) {
    builder.text(section);
  }
  return builder.finish("Cover letter: " + position + " at " + company, name);
}

Document portfolio_document(const json& portfolio) {
  DocumentBuilder builder;
  const json& metadata =
      portfolio.contains("metadata") ? portfolio["metadata"] : json::object();
  auto title = member_text(metadata, "title");
  if (title.empty()) title = "My Portfolio";
  builder.header(BlockKind::title, {{.text = title}});
  builder.header(BlockKind::subtitle, {{.text = member_text(metadata, "author")}});
  builder.header(BlockKind::contact, contact_line(metadata));
  // The bio wins, and the description is used only when the bio is empty.
  const auto about = !member_text(metadata, "bio").empty() ? member_text(metadata, "bio")
                                                       : member_text(metadata, "description");
  if (!about.empty()) {
    builder.section("About");
    builder.text(about);
  }
  const auto& projects = member_list(portfolio, "projects");
  bool any_featured = false;
  // Two passes over the same list put featured projects first while keeping the stored order
  // within each group: A, B (featured), C comes out as B, then A, C.
  for (const bool featured : {true, false}) {
    bool titled = false;
    for (const auto& project : projects) {
      // A missing flag counts as not featured. If present it must be a boolean, since nlohmann's
      // value() throws on another type, null included.
      if (project.value("featured", false) != featured) continue;
      // The heading waits for the first matching project, so a pass without matches leaves none.
      // The second pass is titled More Projects if the first found something and Projects
      // otherwise, which is why any_featured outlives the pass and titled does not.
      if (!titled) {
        builder.section(featured ? "Featured Projects" : any_featured ? "More Projects" : "Projects");
        titled = true;
        any_featured = any_featured || featured;
      }
      builder.block(BlockKind::entry,
                    entry_line(member_text(project, "title"), member_text(project, "role")));
      std::vector<std::string> meta;
      for (const char* key : {"platforms", "engines"}) {
        if (const auto items = member_texts(project, key); !items.empty()) {
          meta.push_back(joined(items, ", "));
        }
      }
      builder.meta(meta);
      builder.text(member_text(project, "description"));
      if (const auto tools = member_texts(project, "technologies"); !tools.empty()) {
        builder.meta({"Technologies: " + joined(tools, ", ")});
      }
      Line links;
      for (const auto& [key, label] :
           std::array<std::pair<const char*, const char*>, 2>{
               {{"liveUrl", "View Project"}, {"githubUrl", "Source Code"}}}) {
        const auto address = member_text(project, key);
        if (address.empty()) continue;
        if (!links.empty()) links.push_back({.text = "  ·  "});
        links.push_back({.text = label, .link = address, .tone = Tone::accent});
      }
      // Without either address links is empty and block() drops it.
      builder.block(BlockKind::meta, std::move(links));
    }
  }
  return builder.finish(title, member_text(metadata, "author"));
}

}  // namespace korvane::server::documents

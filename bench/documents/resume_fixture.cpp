#include "resume_fixture.hpp"

#include <fmt/format.h>

namespace korvane::bench {

using nlohmann::json;
using namespace korvane::server::documents;

json two_page_resume(const std::string& name) {
  json experience = json::array();
  for (int i = 1; i <= 6; ++i) {
    experience.push_back(
        {{"title", i == 1 ? "Senior Gameplay Programmer" : "Gameplay Programmer"},
         {"company", fmt::format("Studio {}", i)},
         {"startDate", fmt::format("20{}-03", 24 - 2 * i)},
         {"endDate", i == 1 ? "" : fmt::format("20{}-02", 26 - 2 * i)},
         {"location", "Montréal, QC"},
         {"description",
          "Owned the melee combat, hit reactions and enemy behaviour of a third-person action "
          "game across two shipped titles, working daily with design, animation and audio to "
          "keep combat readable and responsive at sixty frames per second on console."},
         {"achievements",
          {"Cut combat frame time by 3 ms on console by moving hit queries to jobs",
           "Built the combo editor designers used to author 140 attack chains",
           "Mentored two junior programmers through their first shipped title"}},
         {"technologies", {"C++", "Unreal Engine", "Perforce", "Jira"}}});
  }
  return {
      {"name", name + " — Gameplay"},
      {"personalInfo",
       {{"name", name},
        {"email", "ada.park@example.com"},
        {"phone", "+1 514 555 0100"},
        {"location", "Montréal, QC"},
        {"linkedIn", "https://www.linkedin.com/in/ada-park"},
        {"github", "https://github.com/ada-park"},
        {"portfolio", "https://ada-park.dev"}}},
      {"summary",
       "Gameplay programmer with eight years in action games, from prototype to certification. "
       "I build combat and AI systems that feel good in the hands and stay fast on every "
       "platform, and I like making tools that let designers iterate without waiting on me."},
      {"experience", experience},
      {"education",
       {{{"degree", "B.Sc."}, {"school", "McGill University"}, {"field", "Computer Science"},
         {"year", "2016"}}}},
      {"skills",
       {{"technical", {"C++", "Unreal Engine", "Gameplay Ability System", "Behavior trees",
                       "Profiling", "Perforce", "Python", "HLSL"}},
        {"soft", {"Mentoring", "Design collaboration", "Clear writing"}},
        {"gaming", {"Speedrunning", "Fighting games"}}}},
      {"projects",
       {{{"title", "Ember Jam"},
         {"description", "A 48-hour jam game about a lantern that burns brighter with risk."},
         {"link", "https://ada.itch.io/ember"},
         {"technologies", {"Godot", "GDScript"}}},
        {{"title", "Open combat toolkit"},
         {"description", "An open-source Unreal plugin for data-driven hit boxes and combos."},
         {"link", "https://github.com/ada-park/combat-toolkit"},
         {"technologies", {"Unreal Engine", "C++"}}}}},
      {"gamingExperience",
       {{"gameEngines", "Gameplay Engineer, AI Programmer"},
        {"genres", "Action, RPG, Fighting"},
        {"shippedTitles", "Ember Saga; Night Runner; Iron Tide"}}}};
}

namespace {

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string spans(const Line& line) {
  std::string out;
  for (const auto& span : line) {
    std::string text = escaped(span.text);
    if (span.bold) text = "<strong>" + text + "</strong>";
    if (!span.link.empty()) text = "<a href=\"" + escaped(span.link) + "\">" + text + "</a>";
    out += text;
  }
  return out;
}

std::string block_html(const Block& block) {
  switch (block.kind) {
    case BlockKind::title:
      return "<h1>" + spans(block.spans) + "</h1>";
    case BlockKind::subtitle:
    case BlockKind::contact:
    case BlockKind::meta:
      return "<p class=\"meta\">" + spans(block.spans) + "</p>";
    case BlockKind::section:
      return "<h2>" + spans(block.spans) + "</h2>";
    case BlockKind::entry:
      return "<h3>" + spans(block.spans) + "</h3>";
    case BlockKind::paragraph:
      return "<p>" + spans(block.spans) + "</p>";
    case BlockKind::bullets: {
      std::string out = "<ul>";
      for (const auto& item : block.items) out += "<li>" + spans(item) + "</li>";
      return out + "</ul>";
    }
    case BlockKind::skills: {
      std::string out = "<div class=\"skills\">";
      for (const auto& group : block.groups) {
        for (const auto& item : group.items) out += "<span>" + escaped(item) + "</span>";
      }
      return out + "</div>";
    }
  }
  return {};
}

}  // namespace

std::string resume_html(const Document& document) {
  std::string body;
  for (const auto& block : document.header) body += block_html(block);
  body += "<hr>";
  for (const auto& block : document.body) body += block_html(block);
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + escaped(document.title) +
         "</title><style>@page{size:A4;margin:50pt}body{font:10.5pt/1.4 'DejaVu Sans',sans-serif;"
         "color:#212121}h1{font-size:24pt;color:#2961ff;margin:0}h2{font-size:14pt;color:#2961ff;"
         "border-bottom:1px solid #636363;margin:16pt 0 4pt}h3{font-size:10.5pt;margin:7pt 0 0}"
         ".meta{font-size:9pt;color:#636363;margin:0}ul{margin:2pt 0;padding-left:12pt}"
         ".skills{display:grid;grid-template-columns:1fr 1fr}hr{border:0;border-top:1px solid "
         "#636363}</style></head><body>" +
         body + "</body></html>";
}

}  // namespace korvane::bench

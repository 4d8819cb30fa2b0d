#include "jobs/job_taxonomy.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace korvane::server {
namespace {

using nlohmann::json;

struct KeywordGroup {
  std::string_view category;
  std::vector<std::string_view> labels;
};

const std::array<KeywordGroup, 7>& default_keywords() {
  static const std::array<KeywordGroup, 7> groups{{
      {"remote-location", {"remote", "work from home", "wfh", "anywhere"}},
      {"hybrid-location", {"hybrid"}},
      {"requirement",
       {"C++", "C#", "Unity", "Unreal Engine", "Python", "Java", "JavaScript",
        "Graphics Programming", "Game Design", "Level Design", "3D Modeling", "Animation", "UI/UX",
        "Networking", "Multiplayer", "AI Programming"}},
      {"technology", {"Unity",     "Unreal Engine", "Godot",   "CryEngine",
                      "Blender",   "Maya",          "3ds Max", "Substance Painter",
                      "ZBrush",    "Photoshop",     "Git",     "Perforce",
                      "Jira",      "C++",           "C#",      "Python",
                      "Lua",       "DirectX",       "OpenGL",  "Vulkan",
                      "Metal",     "AWS",           "Azure",   "Docker",
                      "Kubernetes"}},
      {"genre",
       {"RPG", "FPS", "MMORPG", "MOBA", "Battle Royale", "Strategy", "Simulation", "Sports",
        "Racing", "Horror", "Platformer", "Puzzle"}},
      {"platform",
       {"PC", "Console", "Mobile", "PlayStation", "Xbox", "Switch", "Steam", "VR", "AR", "Web"}},
      {"role",
       {"Game Designer",
        "Level Designer",
        "Systems Designer",
        "Narrative Designer",
        "Quest Designer",
        "Combat Designer",
        "Economy Designer",
        "UI/UX Designer",
        "Gameplay Programmer",
        "Engine Programmer",
        "Graphics Programmer",
        "AI Programmer",
        "Network Programmer",
        "Tools Programmer",
        "Build Engineer",
        "Technical Artist",
        "Concept Artist",
        "3D Modeler",
        "Animator",
        "VFX Artist",
        "Environment Artist",
        "Character Artist",
        "Texture Artist",
        "Sound Designer",
        "Music Composer",
        "Audio Engineer",
        "Producer",
        "Associate Producer",
        "Executive Producer",
        "QA Tester",
        "QA Lead",
        "QA Automation Engineer",
        "Community Manager",
        "DevOps Engineer",
        "Data Analyst",
        "Live Ops Manager",
        "Monetization Designer",
        "Localization Specialist",
        "Art Director",
        "Creative Director",
        "Technical Director",
        "Game Director",
        "Studio Head",
        "Project Manager"}},
  }};
  return groups;
}

struct RuleGroup {
  std::string_view studio_type;
  std::vector<std::string_view> keywords;
};

const std::array<RuleGroup, 5>& default_rules() {
  static const std::array<RuleGroup, 5> groups{{
      {"AAA",
       {"riot",
        "epic",
        "blizzard",
        "electronic arts",
        "ea",
        "activision",
        "ubisoft",
        "rockstar",
        "bungie",
        "naughty dog",
        "insomniac",
        "respawn",
        "guerrilla",
        "treyarch",
        "sledgehammer",
        "infinity ward",
        "2k",
        "square enix",
        "obsidian",
        "gearbox",
        "playground games",
        "sucker punch",
        "arkane",
        "machinegames",
        "machine games",
        "cd projekt",
        "wargaming",
        "mojang",
        "firaxis",
        "avalanche",
        "amplitude",
        "cloud imperium",
        "cloud chamber",
        "netflix games",
        "lightspeed",
        "striking distance",
        "bandai namco",
        "capcom",
        "sega",
        "konami",
        "take-two",
        "take two",
        "bethesda",
        "larian",
        "double fine",
        "second dinner",
        "archetype entertainment"}},
      {"Mobile",
       {"supercell", "zynga", "king", "jam city", "wildlife", "playq", "voodoo", "niantic",
        "pokemon", "demiurge"}},
      {"VR/AR", {"meta", "oculus"}},
      {"Platform", {"valve", "unity", "unreal", "nvidia", "roblox", "discord"}},
      {"Esports", {"esl", "faceit", "hitmarker"}},
  }};
  return groups;
}

std::vector<std::string> text_members(const json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& item : list) {
    if (item.is_string() &&
        item.get_ref<const std::string&>().find_first_not_of(" \t\r\n") != std::string::npos) {
      out.push_back(item.get<std::string>());
    }
  }
  return out;
}

std::string text_member(const json& item, const char* key, std::string fallback) {
  const auto found = item.find(key);
  return found != item.end() && found->is_string() ? found->get<std::string>() : fallback;
}

// Enabled items of a stored list, in sort order (list order breaks ties).
std::vector<const json*> enabled_in_order(const json& list) {
  std::vector<const json*> items;
  for (const auto& item : list) {
    if (!item.is_object()) continue;
    const auto enabled = item.find("enabled");
    if (enabled != item.end() && enabled->is_boolean() && !enabled->get<bool>()) continue;
    items.push_back(&item);
  }
  std::ranges::stable_sort(items, {}, [](const json* item) {
    const auto order = item->find("sortOrder");
    return order != item->end() && order->is_number() ? order->get<double>() : 0.0;
  });
  return items;
}

}  // namespace

JobTaxonomy default_job_taxonomy() {
  JobTaxonomy taxonomy;
  for (const auto& group : default_keywords()) {
    for (auto label : group.labels) {
      taxonomy.keywords.push_back({std::string(group.category), std::string(label), {}});
    }
  }
  for (const auto& group : default_rules()) {
    for (auto keyword : group.keywords) {
      taxonomy.studio_rules.push_back({std::string(group.studio_type), std::string(keyword)});
    }
  }
  return taxonomy;
}

JobTaxonomy job_taxonomy_from_settings(const json& stored_settings) {
  JobTaxonomy taxonomy = default_job_taxonomy();
  const auto stored = stored_settings.find("jobTaxonomy");
  if (stored == stored_settings.end() || !stored->is_object()) return taxonomy;
  if (const auto keywords = stored->find("keywords");
      keywords != stored->end() && keywords->is_array()) {
    taxonomy.keywords.clear();
    for (const json* item : enabled_in_order(*keywords)) {
      const auto label = text_member(*item, "label", "");
      if (label.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      const auto synonyms = item->find("synonyms");
      taxonomy.keywords.push_back(
          {text_member(*item, "category", "technology"), label,
           synonyms == item->end() ? std::vector<std::string>{} : text_members(*synonyms)});
    }
  }
  if (const auto rules = stored->find("studioRules"); rules != stored->end() && rules->is_array()) {
    taxonomy.studio_rules.clear();
    for (const json* item : enabled_in_order(*rules)) {
      const auto keyword = text_member(*item, "keyword", "");
      if (keyword.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      taxonomy.studio_rules.push_back({text_member(*item, "studioType", "Indie"), keyword});
    }
  }
  return taxonomy;
}

}  // namespace korvane::server

#include "jobs/job_classifier.hpp"

#include <algorithm>
#include <array>

#include "core/text.hpp"
#include "jobs/job_vocabulary.hpp"

namespace korvane::server {
namespace {

struct LevelRule {
  std::string_view level;
  std::array<std::string_view, 7> words;
};

// First rule that names a word of the title wins: "Lead Producer" is senior, "Associate
// Producer" junior.
constexpr std::array<LevelRule, 6> level_rules{{
    {"director", {"director", "head of", "vp", "vice president", "chief"}},
    {"principal", {"principal", "staff", "distinguished"}},
    {"senior", {"senior", "sr", "sr.", "lead", "expert"}},
    {"junior", {"junior", "jr", "jr.", "associate"}},
    {"entry",
     {"entry", "entry-level", "graduate", "intern", "internship", "trainee", "apprentice"}},
    {"mid", {"mid", "mid-level", "intermediate"}},
}};

void add_unique(std::vector<std::string>& list, std::string value) {
  if (std::ranges::find(list, value) == list.end()) list.push_back(std::move(value));
}

bool keyword_found(const TaxonomyKeyword& keyword, std::string_view lowered_text) {
  if (contains_term(lowered_text, to_lower(keyword.label))) return true;
  return std::ranges::any_of(keyword.synonyms, [&](const std::string& synonym) {
    return contains_term(lowered_text, to_lower(synonym));
  });
}

// The member of `values` equal to `label` ignoring case.
template <std::size_t N>
std::optional<std::string> member_of(const std::array<std::string_view, N>& values,
                                     std::string_view label) {
  const auto lowered = to_lower(label);
  for (auto value : values) {
    if (to_lower(value) == lowered) return std::string(value);
  }
  return std::nullopt;
}

bool any_word(std::string_view lowered_text, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](auto word) { return contains_term(lowered_text, word); });
}

}  // namespace

std::string classify_studio(std::string_view company, const JobTaxonomy& taxonomy) {
  const auto name = to_lower(company);
  for (const auto& rule : taxonomy.studio_rules) {
    if (contains_term(name, to_lower(trim(rule.keyword)))) return rule.studio_type;
  }
  return "Unknown";
}

std::optional<std::string> experience_level_of(std::string_view title,
                                               const std::optional<std::string>& source_label) {
  const auto lowered = to_lower(title);
  for (const auto& rule : level_rules) {
    for (auto word : rule.words) {
      if (!word.empty() && contains_term(lowered, word)) return std::string(rule.level);
    }
  }
  if (!source_label) return std::nullopt;
  const auto label = to_lower(*source_label);
  if (label.find("intern") != std::string::npos || label.find("entry") != std::string::npos) {
    return "entry";
  }
  if (label.find("director") != std::string::npos || label.find("executive") != std::string::npos) {
    return "director";
  }
  if (label.find("associate") != std::string::npos || label.find("junior") != std::string::npos) {
    return "junior";
  }
  if (label.find("principal") != std::string::npos) return "principal";
  if (label.find("senior") != std::string::npos && label.find("mid") == std::string::npos) {
    return "senior";
  }
  if (label.find("mid") != std::string::npos) return "mid";
  return std::nullopt;
}

std::string employment_type_of(const std::optional<std::string>& source_wording,
                               std::string_view title) {
  if (source_wording) {
    const auto wording = to_lower(*source_wording);
    const auto has = [&](std::string_view part) { return wording.find(part) != std::string::npos; };
    if (has("intern")) return "internship";
    if (has("freelance")) return "freelance";
    if (has("part")) return "part-time";
    if (has("contract") || has("temporary") || has("fixed")) return "contract";
    if (has("full") || has("permanent") || has("regular")) return "full-time";
  }
  const auto lowered = to_lower(title);
  if (any_word(lowered, {"intern", "internship"})) return "internship";
  if (any_word(lowered, {"freelance", "freelancer"})) return "freelance";
  if (any_word(lowered, {"contract", "contractor"})) return "contract";
  if (any_word(lowered, {"part-time", "part time"})) return "part-time";
  return "full-time";
}

JobTraits classify_job(const JobPosting& posting, const JobTaxonomy& taxonomy) {
  JobTraits traits;
  traits.studio_type = classify_studio(posting.company, taxonomy);
  traits.experience_level = experience_level_of(posting.title, posting.experience_label);
  traits.job_type = employment_type_of(posting.employment_type, posting.title);
  traits.requirements = posting.requirements;

  const auto place = to_lower(posting.location + " " + posting.title);
  std::string content = posting.title + " " + posting.description;
  for (const auto& tag : posting.tags) content += " " + tag;
  content = to_lower(content);
  const auto title = to_lower(posting.title);

  bool remote_named = false;
  bool hybrid_named = false;
  for (const auto& keyword : taxonomy.keywords) {
    const auto& category = keyword.category;
    if (category == "remote-location") {
      remote_named = remote_named || keyword_found(keyword, place);
    } else if (category == "hybrid-location") {
      hybrid_named = hybrid_named || keyword_found(keyword, place);
    } else if (category == "platform") {
      if (!keyword_found(keyword, content)) continue;
      if (auto value = member_of(job_platforms, keyword.label)) {
        add_unique(traits.platforms, *value);
      }
    } else if (category == "genre") {
      if (!keyword_found(keyword, content)) continue;
      const auto value = to_lower(keyword.label) == "fps" ? std::optional<std::string>("Shooter")
                                                          : member_of(job_genres, keyword.label);
      if (value) add_unique(traits.genres, *value);
    } else if (category == "technology") {
      if (keyword_found(keyword, content)) add_unique(traits.technologies, keyword.label);
    } else if (category == "requirement") {
      if (posting.requirements.empty() && keyword_found(keyword, content)) {
        add_unique(traits.requirements, keyword.label);
      }
    } else if (category == "role") {
      if (keyword_found(keyword, title)) add_unique(traits.roles, keyword.label);
    }
  }
  traits.remote = posting.remote.value_or(false) || remote_named;
  if (posting.hybrid.value_or(false) || hybrid_named) {
    traits.hybrid = true;
  } else if (posting.hybrid) {
    traits.hybrid = false;
  }
  return traits;
}

}  // namespace korvane::server

/*
 * Builds a set of interview questions from a table compiled into the program, without calling a
 * model. bank_questions works out the craft from the role and job title, drops the rows the brief
 * rules out, gives each remaining row a numeric fit and sorts them best first. Each pick then
 * walks that list from the top and skips texts already used, so the sort has to come before the
 * first pick. Picks are laid out as opening, middle and closing and turned into InterviewQuestion
 * records at the end. Nothing is kept between calls.
 */
#include "interview/question_bank.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

#include "core/text.hpp"

namespace korvane::server {
namespace {

// The views point at string literals, so pointers to rows stay valid for the whole run. The first
// three strings are compared by exact text: a family that is neither general nor named in
// family_words is not admitted for any role, and difficulty_fit can place only easy, medium and
// hard.
struct BankEntry {
  std::string_view family;  // a craft, or general for every role
  // The middle of a set asks for behavioral, technical and studio-specific, its ends for intro and
  // closing. A row with another type would pass the filter but be reached only by the final
  // top-up, which asks for no type.
  std::string_view type;
  std::string_view difficulty;
  // Becomes the expected_duration of the finished question; it plays no part in choosing one.
  int seconds;
  std::string_view text;  // {studio} and {role} are filled in
  // Written in lower case because interests are lowered before they are matched against tags. A
  // row with fewer than four tags leaves empty views at the end, which every loop over them has to
  // skip.
  std::array<std::string_view, 4> tags;
  std::array<std::string_view, 2> follow_ups;
};

// clang-format off
constexpr auto bank = std::to_array<BankEntry>({
  {"general", "intro", "easy", 90, "Tell me about yourself and what brought you to {role} work in games.", {"motivation", "background"}, {"What kind of games do you most enjoy working on?"}},
  {"general", "intro", "easy", 90, "Walk me through a project you are proud of and the part you personally played in it.", {"portfolio", "ownership"}, {"What would you do differently if you started it again?"}},
  {"general", "intro", "medium", 90, "What has shaped the way you approach {role} work the most so far?", {"growth", "background"}, {"Who or what taught you that?"}},

  {"general", "behavioral", "medium", 150, "Tell me about a time you disagreed with a teammate about a design or technical decision. How did you resolve it?", {"collaboration", "conflict", "communication"}, {"What did you learn about working with that person?"}},
  {"general", "behavioral", "medium", 150, "Describe a time a milestone was at risk. What did you do, and what was the outcome?", {"deadlines", "prioritization", "planning"}, {"What would you change in how the milestone was planned?"}},
  {"general", "behavioral", "easy", 120, "Tell me about feedback you received that changed how you work.", {"feedback", "growth"}, {"How do you ask for feedback now?"}},
  {"general", "behavioral", "medium", 150, "Describe a time you had to learn a new tool or technology quickly to deliver something.", {"learning", "adaptability", "tools"}, {"How did you know you had learned enough?"}},
  {"general", "behavioral", "medium", 150, "Tell me about a mistake of yours that reached a build or players. How did you handle it?", {"ownership", "quality", "accountability"}, {"What did you put in place so it would not happen again?"}},
  {"general", "behavioral", "medium", 150, "Give an example of working closely with a discipline very different from yours. What made it work?", {"collaboration", "cross-discipline", "communication"}, {"What did you adapt in how you communicate?"}},
  {"general", "behavioral", "easy", 120, "Tell me about a school, game jam or personal project you finished under a tight deadline.", {"deadlines", "game-jam", "scope"}, {"What did you cut to finish on time?"}},
  {"general", "behavioral", "hard", 180, "Tell me about a time you helped a struggling team member improve.", {"leadership", "mentoring", "feedback"}, {"How did you measure that they had improved?"}},
  {"general", "behavioral", "hard", 180, "Describe a decision you made that was unpopular with the team. How did you carry it through?", {"leadership", "decision-making", "communication"}, {"Would you make the same call today?"}},
  {"general", "behavioral", "hard", 180, "Tell me about a time you had to change the direction of a project midway. How did you bring people along?", {"leadership", "change", "vision"}, {"What signals told you the direction had to change?"}},
  {"general", "behavioral", "medium", 150, "Describe a time you went beyond your assigned task to improve the player experience.", {"initiative", "player-experience", "ownership"}, {"How did the team react?"}},

  {"general", "studio-specific", "easy", 120, "What draws you to {studio}, and which of its games or projects would you most like to contribute to?", {"motivation", "studio"}, {"What would you change in that game if you could?"}},
  {"general", "studio-specific", "medium", 120, "How would you adapt to {studio}'s way of working if it differs from what you are used to?", {"culture", "adaptability", "studio"}, {"What do you need from a team to do your best work?"}},
  {"general", "studio-specific", "medium", 150, "What do you think {studio}'s players value most, and how would your work as {role} serve them?", {"player-experience", "studio"}, {"How would you check that assumption?"}},
  {"general", "studio-specific", "hard", 150, "If you joined {studio} as {role}, what would you focus on in your first 90 days?", {"planning", "impact", "studio"}, {"How would you know those 90 days went well?"}},

  {"general", "closing", "easy", 60, "What questions do you have for us about the team or the role?", {"curiosity"}, {}},
  {"general", "closing", "easy", 60, "Is there anything about your experience we have not covered that you want us to know?", {"summary"}, {}},

  {"programming", "technical", "medium", 180, "How would you track down a frame-rate drop that only appears on one target platform?", {"performance", "profiling", "optimization", "console"}, {"Which profiler would you reach for first, and why?"}},
  {"programming", "technical", "medium", 180, "How would you structure gameplay code so designers can tune it without a programmer?", {"architecture", "data-driven", "tools", "gameplay"}, {"How do you stop tuning data from breaking the build?"}},
  {"programming", "technical", "hard", 210, "Walk me through how you would design a save system that survives game updates.", {"systems", "architecture", "serialization"}, {"How would you test migrations between versions?"}},
  {"programming", "technical", "hard", 210, "How do you keep memory usage under control during a long play session?", {"memory", "performance", "c++"}, {"How would you find a slow leak that only shows after hours?"}},
  {"programming", "technical", "hard", 210, "How would you implement client-side prediction and reconciliation for a networked character?", {"networking", "multiplayer", "netcode"}, {"How would you hide corrections from the player?"}},
  {"programming", "technical", "easy", 150, "What does a good code review look like to you, and what do you look for first?", {"code-quality", "collaboration", "review"}, {"How do you give feedback on code you think is wrong?"}},
  {"programming", "technical", "medium", 180, "How would you debug a crash players report that you cannot reproduce?", {"debugging", "crash", "telemetry"}, {"What would you add to the game to catch it next time?"}},
  {"programming", "technical", "medium", 180, "How do you decide whether a feature belongs in C++ or in a scripting layer such as Blueprints or Lua?", {"unreal engine", "c++", "scripting", "blueprints"}, {"What goes wrong when that line is drawn badly?"}},
  {"programming", "technical", "medium", 180, "How would you remove garbage-collection hitches from a Unity project?", {"unity", "c#", "performance", "memory"}, {"How would you keep them from coming back?"}},
  {"programming", "technical", "hard", 210, "How would you design a rendering feature so it scales from low-end hardware to high-end PCs?", {"graphics", "rendering", "shaders", "scalability"}, {"Which settings would you expose to players?"}},
  {"programming", "behavioral", "medium", 150, "Tell me about the hardest bug you have fixed. How did you find it?", {"debugging", "persistence"}, {"What would have found it sooner?"}},

  {"design", "technical", "easy", 150, "How do you take a mechanic from an idea on paper to a playable prototype?", {"prototyping", "iteration", "mechanics"}, {"When do you stop prototyping and commit?"}},
  {"design", "technical", "hard", 210, "How would you balance a progression curve or an in-game economy, and what data would you watch?", {"balancing", "economy", "systems design", "analytics"}, {"How would you react if players found an exploit at launch?"}},
  {"design", "technical", "medium", 180, "Walk me through how you would design a level that teaches a new mechanic without any text.", {"level design", "onboarding", "teaching"}, {"How would you tell whether players actually learned it?"}},
  {"design", "technical", "medium", 150, "How do you decide what to cut when a feature is too big for the schedule?", {"scope", "prioritization"}, {"How do you keep the feature's intent after cutting?"}},
  {"design", "technical", "medium", 150, "How do you use playtest feedback when players say conflicting things?", {"playtesting", "user research", "iteration"}, {"Which feedback do you ignore, and why?"}},
  {"design", "technical", "medium", 180, "How would you structure branching dialogue so it stays maintainable as the story grows?", {"narrative", "writing", "dialogue"}, {"Which tools would you want for it?"}},
  {"design", "technical", "medium", 180, "How do you document a system so engineers and artists can build it without you in the room?", {"documentation", "communication", "systems design"}, {"How do you keep the document current?"}},

  {"art", "technical", "easy", 150, "Walk me through your process from a concept to an asset in the engine.", {"pipeline", "workflow", "3d"}, {"Where does that pipeline usually slow you down?"}},
  {"art", "technical", "hard", 180, "How do you keep a consistent art style across a team of artists?", {"art direction", "style guide", "leadership"}, {"How do you handle work that drifts from the style?"}},
  {"art", "technical", "medium", 180, "How do you work within polygon, texture and draw-call budgets?", {"optimization", "technical art", "performance"}, {"Which budget do you find hardest to keep?"}},
  {"art", "behavioral", "medium", 150, "Tell me about art-direction feedback you disagreed with. What did you do?", {"feedback", "art direction", "communication"}, {"Looking back, who was right?"}},
  {"art", "technical", "medium", 180, "How do you balance animation quality against gameplay responsiveness?", {"animation", "game feel", "gameplay"}, {"Which frames would you cut first?"}},
  {"art", "technical", "medium", 180, "How would you make a visual effect readable in the middle of a chaotic fight?", {"vfx", "readability", "game feel"}, {"How do you test readability?"}},

  {"audio", "technical", "medium", 180, "How would you design the audio for a moment where the player must react quickly?", {"sound design", "feedback", "game feel"}, {"How do you keep it from tiring the player?"}},
  {"audio", "technical", "hard", 210, "How would you implement adaptive music that follows the state of play?", {"music", "middleware", "wwise", "fmod"}, {"How do you avoid abrupt transitions?"}},
  {"audio", "technical", "medium", 150, "How do you manage audio memory and voice limits on a constrained platform?", {"optimization", "mixing", "platforms"}, {"Which sounds do you sacrifice first?"}},

  {"production", "technical", "medium", 180, "How do you build and keep a schedule when estimates are uncertain?", {"scheduling", "planning", "estimation"}, {"How do you communicate the uncertainty upward?"}},
  {"production", "behavioral", "medium", 150, "Tell me about a stakeholder who kept changing requirements late. How did you handle it?", {"stakeholders", "communication", "scope"}, {"What would you set up earlier next time?"}},
  {"production", "technical", "hard", 180, "Which signals tell you a team is healthy, beyond velocity?", {"team health", "leadership", "metrics"}, {"What do you do when those signals turn bad?"}},
  {"production", "technical", "medium", 180, "How would you plan a release that must ship on several platforms at once?", {"release", "certification", "platforms"}, {"Where do platform releases usually slip?"}},

  {"qa", "technical", "medium", 180, "How would you write a test plan for a new multiplayer feature?", {"testing", "multiplayer", "test plan"}, {"What would you automate?"}},
  {"qa", "technical", "easy", 150, "What makes a bug report actionable? Walk me through one you wrote.", {"bug reporting", "communication"}, {"How do you report a bug you can reproduce only sometimes?"}},
  {"qa", "technical", "medium", 180, "With little time before a release, how do you decide what to regression-test?", {"risk", "regression", "prioritization"}, {"What do you do when you find a blocker the day before?"}},

  {"community", "technical", "medium", 180, "How would you handle a community backlash after an unpopular update?", {"community", "communication", "crisis"}, {"What would you tell the development team?"}},
  {"community", "technical", "medium", 180, "Which figures would you use to judge whether a launch campaign worked?", {"marketing", "analytics", "launch"}, {"Which of them can mislead you?"}},
  {"community", "behavioral", "medium", 150, "Tell me about a time you turned player feedback into a change the team made.", {"player feedback", "advocacy", "collaboration"}, {"How did you convince the team?"}},
});
// clang-format on

struct FamilyWords {
  // Must be spelt as in the bank's family column, since role_family returns this text and the
  // filter compares the two.
  std::string_view family;
  // Lower-case terms, because the title is lowered before the search. Eight is the limit per
  // family; unused places are empty views.
  std::array<std::string_view, 8> words;
};

// Tried in order: "technical artist" is an artist, "technical director" a programmer.
constexpr std::array<FamilyWords, 7> family_words{{
    {"audio", {"audio", "sound", "music", "composer"}},
    {"art", {"artist", "animator", "animation", "vfx", "concept", "rigger", "modeler", "modeller"}},
    {"qa", {"qa", "quality", "tester", "test"}},
    {"production", {"producer", "production", "project manager", "scrum", "program manager"}},
    {"community", {"community", "marketing", "social media", "brand", "publishing", "pr"}},
    {"design", {"designer", "design", "writer", "narrative"}},
    {"programming",
     {"programmer", "engineer", "developer", "coder", "programming", "technical", "devops"}},
}};

// Scores how near a question's difficulty lies to what the level calls for: 2 for a match, 1 for
// one step away, 0 for two. Entry and junior want easy, mid wants medium and every other level
// wants hard. A hard question for a junior gives 2 - |2 - 0| = 0, a medium one for a senior 2 - |1
// - 2| = 1.
int difficulty_fit(std::string_view difficulty, std::string_view level) {
  // The index in this array is used as a number, so it must run from easiest to hardest.
  static constexpr std::array<std::string_view, 3> order{"easy", "medium", "hard"};
  const auto wanted = (level == "entry" || level == "junior") ? 0
                      : (level == "mid")                      ? 1
                                                              : 2;
  const auto at = std::ranges::find(order, difficulty) - order.begin();
  return 2 - static_cast<int>(std::abs(at - wanted));
}

// Replaces every {studio} in the text, then every {role}; a text without markers comes back
// unchanged. The same studio and role give the same result, which lets the duplicate check compare
// finished texts.
std::string filled(std::string_view text, std::string_view studio, std::string_view role) {
  std::string out(text);
  for (const auto& [marker, value] : {std::pair{std::string_view("{studio}"), studio},
                                      std::pair{std::string_view("{role}"), role}}) {
    for (auto at = out.find(marker); at != std::string::npos; at = out.find(marker, at)) {
      out.replace(at, marker.size(), value);
      // Continues behind the inserted value. Searching from its start again would never end for a
      // value that itself contains the marker.
      at += value.size();
    }
  }
  return out;
}

// Points into the static bank instead of copying the row, so sorting moves just a pointer and a
// number.
struct Candidate {
  const BankEntry* entry;
  // The weighted score with the seed's mix in its lowest part; it has meaning only beside other
  // fits from the same call.
  int fit;
};

}  // namespace

// Returns the first family with a word found in the title, so the order of family_words decides,
// not the order within the title: "Sound Designer" is audio although "designer" is a design word.
// The returned view points at a literal and may outlive the argument.
std::string_view role_family(std::string_view role) {
  const auto lower = to_lower(role);
  for (const auto& [family, words] : family_words) {
    for (const auto word : words) {
      // Empty places in the word array are padding, not terms to look for.
      if (!word.empty() && contains_term(lower, word)) return family;
    }
  }
  return "general";
}

// A count of zero or less gives an empty list, because none of the picking loops below then runs.
std::vector<InterviewQuestion> bank_questions(const SessionBrief& brief, std::string_view studio,
                                              int count, std::size_t seed, int first_number,
                                              const std::vector<std::string>& exclude) {
  // Role and job title are read as one text, so the title can settle a vague role: Generalist with
  // the job Sound Designer gives audio. When both name a craft, the order of family_words decides,
  // so Designer with the job Sound Engineer is audio too.
  const auto family = role_family(brief.role + " " + brief.job_title);
  // Senior is not counted here, although difficulty_fit gives it hard questions like these two.
  const bool lead = brief.level == "lead" || brief.level == "principal";
  // Focus areas and technologies weigh the same from here on. An item present in both lists stays
  // in twice and so scores twice for each tag it matches.
  std::vector<std::string> interests;
  for (const auto& item : brief.focus_areas) interests.push_back(to_lower(item));
  for (const auto& item : brief.technologies) interests.push_back(to_lower(item));

  // Decides what may be asked at all, while the fit below only ranks. A switched-off type
  // therefore cannot come back through a high score or through the later fallbacks, as they all
  // draw from the filtered list.
  auto allowed = [&](const BankEntry& entry) {
    if (entry.family != "general" && entry.family != family) return false;
    if (entry.type == "technical") return brief.technical;
    if (entry.type == "behavioral") return brief.behavioral;
    if (entry.type == "studio-specific") return brief.studio_specific && !trim(studio).empty();
    // Intro and closing rows have no switch in the brief, so they stay available whatever it turns
    // off.
    return true;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < bank.size(); ++i) {
    const auto& entry = bank[i];
    if (!allowed(entry)) continue;
    // Difficulty adds 0 to 4, the craft 6 and each matching pair of tag and interest 5, so a craft
    // question at the wrong level still beats a general one at the right level, 6 to 4. For a
    // mid-level programmer interested in Unity, the row on Unity garbage collection gets 4 + 6 + 5
    // = 15, while a medium general row without a matching tag gets 4.
    int fit = difficulty_fit(entry.difficulty, brief.level) * 2;
    // When the craft itself is general, every admitted row gets these points and the order does
    // not change.
    if (entry.family == family) fit += 6;
    for (const auto tag : entry.tags) {
      if (tag.empty()) continue;
      // Moves questions about leading up for a lead or principal and down for everyone else. For a
      // role with a craft, a hard general one scores 4 + 4 = 8 for a lead but 4 - 3 = 1 for a
      // senior, before interests are added.
      if (tag == "leadership") fit += lead ? 4 : -3;
      // Matching runs both ways, so either side may be the longer one: "unreal engine 5" contains
      // the tag "unreal engine", and that tag contains the interest "unreal". A pair counts once
      // even when both directions hold.
      for (const auto& interest : interests) {
        if (contains_term(interest, tag) || contains_term(tag, interest)) fit += 5;
      }
    }
    // A fixed mix per session: equally fitting questions change order from seed to seed.
    fit = fit * 64 + static_cast<int>(std::hash<std::size_t>{}(seed * 131 + i) % 64);
    // The mix is 0 to 63 and one point of score is worth 64, so the seed reorders equal scores but
    // cannot lift a row over a better one: a score of 15 becomes 960 to 1023, and 16 starts at
    // 1024. Raising the range of the mix means raising the factor with it. The values of std::hash
    // depend on the standard library, so a seed may give another order in another build.
    candidates.push_back({&entry, fit});
  }
  // Best first. The picks below rely on this, since they take the first row that passes and
  // compare no scores.
  std::ranges::sort(candidates, std::ranges::greater{}, &Candidate::fit);

  // Starts with the caller's excluded texts and grows with each pick, so one check covers both.
  // Texts are compared after filling, letter for letter, so exclude has to hold questions as they
  // were returned; a text still containing {studio} would not match.
  std::vector<std::string> used = exclude;
  // Finds the best unused row of the given types and marks it used in the same step, so a result
  // that is not added to the set is lost to later picks. An empty list of types accepts any row.
  // Null means that nothing suitable is left.
  auto take = [&](std::initializer_list<std::string_view> types) -> const BankEntry* {
    for (const auto& candidate : candidates) {
      const auto& entry = *candidate.entry;
      if (types.size() > 0 && std::ranges::find(types, entry.type) == types.end()) continue;
      const auto text = filled(entry.text, studio, brief.role);
      if (std::ranges::find(used, text) != used.end()) continue;
      used.push_back(text);
      return &entry;
    }
    return nullptr;
  };

  std::vector<const BankEntry*> picked;
  // Short sets spend no slot on framing: one or two questions begin directly with the middle
  // types, three or four open with an intro, and from five on a slot is also kept for a closing
  // question.
  const bool framed = count >= 3;
  const bool closed = count >= 5;
  if (framed) {
    if (const auto* entry = take({"intro"})) picked.push_back(entry);
  }
  const std::array<std::string_view, 3> rotation{"behavioral", "technical", "studio-specific"};
  // Counts what was really picked, so when no intro is left its slot goes to the middle. For count
  // 5 this is 5 - 1 - 1 = 3, one turn for each type; for count 8 it is 6, two turns each.
  const int middle = count - static_cast<int>(picked.size()) - (closed ? 1 : 0);
  for (int i = 0; i < middle; ++i) {
    const auto* entry = take({rotation[static_cast<std::size_t>(i) % rotation.size()]});
    // The type whose turn it is may be switched off or used up. The slot then goes to the best row
    // left among all three, so the set keeps its length; with technical off, the second middle
    // slot goes to the better of behavioral and studio-specific.
    if (entry == nullptr) entry = take({"behavioral", "technical", "studio-specific"});
    if (entry == nullptr) break;
    picked.push_back(entry);
  }
  if (closed) {
    if (const auto* entry = take({"closing"})) picked.push_back(entry);
  }
  // Fills a set that is still short with rows of any type, intro and closing included, appended at
  // the end. With all three middle types switched off, count 3 gets its intro above and two more
  // rows here. It stops once every admitted row is used, which is how the result can be shorter
  // than count.
  while (static_cast<int>(picked.size()) < count) {
    const auto* entry = take({});
    if (entry == nullptr) break;
    picked.push_back(entry);
  }

  std::vector<InterviewQuestion> questions;
  for (const auto* entry : picked) {
    InterviewQuestion question;
    // The size before the push is the offset, so with first_number 6 the third question becomes
    // q8. A caller that extends a set passes the next free number to keep ids distinct.
    question.id = "q" + std::to_string(first_number + static_cast<int>(questions.size()));
    // Filled again with the same studio and role as during picking, so this equals the text
    // recorded as used and can be passed back later in exclude.
    question.question = filled(entry->text, studio, brief.role);
    question.type = entry->type;
    question.difficulty = entry->difficulty;
    question.expected_duration = entry->seconds;
    for (const auto tag : entry->tags) {
      if (!tag.empty()) question.tags.emplace_back(tag);
    }
    for (const auto follow_up : entry->follow_ups) {
      if (!follow_up.empty()) question.follow_ups.emplace_back(follow_up);
    }
    question.source = "bank";
    questions.push_back(std::move(question));
  }
  return questions;
}

}  // namespace korvane::server

#include "apply/apply_run.hpp"

#include <fstream>
#include <set>

#include "apply/field_matcher.hpp"
#include "apply/page_script.hpp"
#include "automation/apply_policy.hpp"
#include "automation/run_requests.hpp"
#include "browser/browser.hpp"
#include "core/text.hpp"

namespace korvane::runner {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A posting rarely needs more than two clicks to reach its form, or more than a few form
// pages; beyond that the flow is lost, not slow.
constexpr int max_hand_offs = 3;
constexpr int max_form_pages = 6;

std::string text_of(const json& object, const char* key) {
  const auto found = object.is_object() ? object.find(key) : object.end();
  return object.is_object() && found != object.end() && found->is_string()
             ? server::trim(found->get<std::string>())
             : "";
}

// Why the flow stopped early, as the result reports it.
struct Stop {
  std::string step;
  std::string message;
};

class ApplicationFlow {
 public:
  ApplicationFlow(RunContext& run, Page& page)
      : run_(run),
        page_(page),
        context_(run.request.context),
        facts_(context_.value("applicant", json::object())),
        screenshot_dir_(text_of(context_, "screenshotDir")),
        screenshots_enabled_(context_.value("screenshots", true) && !screenshot_dir_.empty()),
        smart_fields_(context_.value("smartFields", true)),
        submit_(context_.value("submit", false)) {}

  json run() {
    const auto url = text_of(run_.request.input, "jobUrl");
    if (auto failed = open(url, "Opening the job posting")) return stopped(*failed);
    posting_ = facts();
    if (auto blocked = blocked_company(); !blocked.empty()) {
      return stopped({"apply.policy", "\"" + blocked + "\" is on your do-not-apply list, so no "
                                      "application is made"});
    }
    if (auto reached = reach_form(); !reached) return stopped(*reached.error_value());
    for (int page = 1; page <= max_form_pages; ++page) {
      if (auto filled = fill_page(page); !filled) return stopped(*filled.error_value());
      const auto next = evaluate_text("__korvane.findButton('next')");
      const auto submit = evaluate_text("__korvane.findButton('submit')");
      if (!next.empty() && submit != next) {
        progress("apply.next", "Continuing to form page " + std::to_string(page + 1));
        if (auto moved = press(next, "page-" + std::to_string(page + 1)); !moved) {
          return stopped(*moved.error_value());
        }
        continue;
      }
      if (submit.empty()) return stopped({"apply.submit", "No submit button was found on the form"});
      return finish(submit);
    }
    return stopped({"apply.form", "The form kept asking for more pages than expected"});
  }

 private:
  // An Outcome-like value carrying a Stop.
  struct Step {
    std::optional<Stop> stop;
    explicit operator bool() const { return !stop; }
    const Stop* error_value() const { return &*stop; }
    static Step ok() { return {}; }
    static Step fail(Stop stop) { return {std::move(stop)}; }
  };

  void progress(const std::string& action, const std::string& message) {
    run_.events.progress({.action = action, .message = message, .step = ++step_, .total_steps = total_steps()});
  }
  std::int64_t total_steps() const { return std::max<std::int64_t>(step_ + 2, 6); }

  void screenshot(const std::string& name) {
    if (!screenshots_enabled_) return;
    auto png = page_.screenshot();
    if (!png) return;
    const auto file = (screenshots_.size() < 9 ? "0" : "") + std::to_string(screenshots_.size() + 1) +
                      "-" + name + ".png";
    std::ofstream(std::filesystem::path(screenshot_dir_) / file, std::ios::binary) << *png;
    screenshots_.push_back(file);
  }

  std::optional<Stop> install() {
    auto installed = page_.evaluate(apply_page_script);
    if (!installed) return Stop{"apply.page", "The page could not be read: " + installed.error().message()};
    return std::nullopt;
  }

  std::optional<Stop> open(const std::string& url, const std::string& message) {
    progress("apply.open", message);
    if (auto opened = page_.navigate(url, 30s); !opened) {
      steps_.error("apply.open", opened.error().message());
      return Stop{"apply.open", opened.error().message()};
    }
    steps_.ok("apply.open", url);
    if (auto failed = install()) return failed;
    screenshot("posting");
    return std::nullopt;
  }

  json facts() {
    auto value = page_.evaluate("__korvane.facts()");
    return value && value->is_object() ? *value : json::object();
  }

  std::string blocked_company() {
    server::ApplyPolicy policy;
    for (const auto& entry : context_.value("doNotApply", json::array())) {
      if (entry.is_string()) policy.do_not_apply.push_back(entry.get<std::string>());
    }
    const auto current = page_.url();
    return server::blocking_entry(policy, text_of(posting_, "company"),
                                  server::url_host(current ? *current : ""));
  }

  std::string evaluate_text(const std::string& expression) {
    auto value = page_.evaluate(expression);
    return value && value->is_string() ? value->get<std::string>() : "";
  }

  // Clicks what the page script found and waits for what follows: a new page, or the same
  // page changed by its scripts.
  Step press(const std::string& key, const std::string& shot) {
    const auto before = page_.url();
    (void)page_.evaluate("__korvane.click(" + json(key).dump() + ")");
    (void)page_.wait_for_load(5s);
    const auto after = page_.url();
    if (!before || !after || *before != *after) {
      if (auto failed = install()) return Step::fail(*failed);
    } else {
      page_.wait_until("document.readyState === 'complete'", 5s);
      (void)install();
    }
    screenshot(shot);
    return Step::ok();
  }

  // From the posting to the application form, through at most a few hand-offs (the posting's
  // "Apply" to the applicant-tracking system, its landing page's "Apply for this job").
  Step reach_form() {
    for (int hop = 0; hop <= max_hand_offs; ++hop) {
      auto has_form = page_.evaluate("__korvane.hasForm()");
      if (has_form && *has_form == true) {
        steps_.ok("apply.form", "Application form found");
        return Step::ok();
      }
      if (hop == max_hand_offs) break;
      auto link = page_.evaluate("__korvane.findApplyLink()");
      if (!link || !link->is_object()) break;
      const auto href = text_of(*link, "href");
      progress("apply.handoff", "Following \"" + text_of(*link, "text") + "\"");
      steps_.ok("apply.handoff", text_of(*link, "text"));
      if (!href.empty() && !href.starts_with("javascript:")) {
        // The same tab, also for links that would open a new one.
        if (auto opened = page_.navigate(href, 30s); !opened) {
          return Step::fail({"apply.handoff", opened.error().message()});
        }
        if (auto failed = install()) return Step::fail(*failed);
        screenshot("handoff");
      } else if (auto pressed = press(text_of(*link, "key"), "handoff"); !pressed) {
        return pressed;
      }
      if (auto blocked = blocked_company(); !blocked.empty()) {
        return Step::fail({"apply.policy", "\"" + blocked + "\" is on your do-not-apply list"});
      }
    }
    return Step::fail({"apply.form", "No application form was found from the posting"});
  }

  std::string document_path(const std::string& kind) {
    return text_of(context_.value("files", json::object()), kind.c_str());
  }

  Step fill_page(int page) {
    progress("apply.fill", "Filling form page " + std::to_string(page));
    auto described = page_.evaluate("__korvane.fields()");
    if (!described || !described->is_array()) {
      return Step::fail({"apply.fill", "The form's fields could not be read"});
    }
    std::vector<FormField> fields;
    for (const auto& item : *described) fields.push_back(FormField::from_json(item));
    const auto file_inputs = std::ranges::count_if(fields, [](const auto& f) { return f.type == "file"; });

    std::vector<const FormField*> open_questions;
    for (const auto& field : fields) {
      if (field.type == "file") {
        upload(field, file_inputs == 1);
        continue;
      }
      if (!field.value.empty() || field.key.empty()) continue;
      if (auto fact = fact_for(field)) {
        const auto value = text_of(facts_, fact->c_str());
        if (!value.empty() && fill(field, value)) {
          filled_.push_back({{"label", field.label}, {"source", *fact == "coverLetterText" ? "coverLetter" : "profile"}});
          continue;
        }
      }
      open_questions.push_back(&field);
    }
    answer_with_ai(open_questions);
    screenshot("form-page-" + std::to_string(page));
    steps_.ok("apply.fill", "Form page " + std::to_string(page) + " filled");
    return Step::ok();
  }

  bool fill(const FormField& field, const std::string& value) {
    auto done = page_.evaluate("__korvane.fill(" + json(field.key).dump() + ", " + json(value).dump() + ")");
    return done && *done == true;
  }

  void upload(const FormField& field, bool only_file_input) {
    const auto kind = document_for(field, only_file_input);
    const auto path = kind.empty() ? "" : document_path(kind);
    if (path.empty()) {
      if (field.required) unanswered_.push_back({{"label", field.label}, {"required", true}, {"type", "file"}});
      return;
    }
    if (auto set = page_.set_files("[data-korvane-key=\"" + field.key + "\"]", {path}); !set) {
      steps_.error("apply.upload", set.error().message());
      return;
    }
    uploads_.push_back({{"label", field.label}, {"document", kind},
                        {"file", std::filesystem::path(path).filename().string()}});
    steps_.ok("apply.upload", "Attached the " + std::string(kind == "resume" ? "resume" : "cover letter"));
  }

  // Asks the AI, through the server, only about what the profile could not answer. It may
  // answer only from the profile and resume; a question it cannot answer stays empty and is
  // listed for the user.
  void answer_with_ai(const std::vector<const FormField*>& questions) {
    if (questions.empty()) return;
    json answers = json::object();
    if (smart_fields_) {
      json asked = json::array();
      for (const auto* field : questions) asked.push_back(field->question());
      progress("apply.mapFields", "Asking the AI about " + std::to_string(questions.size()) +
                                      " question(s) the profile does not answer");
      auto mapped = run_.services.call("apply.mapFields",
                                       {{"questions", asked}, {"posting", posting_}});
      if (mapped && (*mapped).contains("answers") && (*mapped)["answers"].is_object()) {
        answers = (*mapped)["answers"];
      } else if (!mapped) {
        steps_.skipped("apply.mapFields", mapped.error().message());
      }
    }
    for (const auto* field : questions) {
      const auto answer = answers.value(field->key, json());
      if (answer.is_string() && !server::trim(answer.get<std::string>()).empty() &&
          fill(*field, answer.get<std::string>())) {
        filled_.push_back({{"label", field->label}, {"source", "ai"}});
        continue;
      }
      unanswered_.push_back({{"label", field->label.empty() ? field->name : field->label},
                             {"required", field->required},
                             {"type", field->type}});
    }
  }

  json finish(const std::string& submit_key) {
    const auto required_open = std::ranges::count_if(
        unanswered_, [](const json& question) { return question.value("required", false); });
    if (submit_ && required_open > 0) {
      progress("apply.review", "Stopped for your review: required questions need your answer");
      screenshot("review");
      steps_.skipped("apply.submit", std::to_string(required_open) +
                                         " required question(s) have no answer in your profile");
      return result(true, false, true, "");
    }
    if (!submit_) {
      progress("apply.review", "Stopped before the final submit for your review");
      screenshot("review");
      steps_.skipped("apply.submit", "Submitting is off: review the filled form and submit it yourself");
      return result(true, false, true, "");
    }
    progress("apply.submit", "Submitting the application");
    if (auto pressed = press(submit_key, "submitted"); !pressed) return stopped(*pressed.error_value());
    const bool confirmed = page_.wait_until("__korvane.confirmation()", 10s);
    if (!confirmed) {
      steps_.error("apply.submit", "No confirmation was shown after submitting");
      return result(false, false, false, "The form was submitted but the site showed no confirmation");
    }
    steps_.ok("apply.submit", "The site confirmed the application");
    return result(true, true, false, "");
  }

  json stopped(const Stop& stop) {
    steps_.error(stop.step, stop.message);
    screenshot("stopped");
    return result(false, false, false, stop.message);
  }

  json result(bool success, bool submitted, bool review, const std::string& error) {
    json artifacts = json::array();
    for (std::size_t i = 0; i < screenshots_.size(); ++i) {
      artifacts.push_back({{"id", "screenshot-" + std::to_string(i + 1)},
                           {"kind", "screenshot"},
                           {"path", screenshots_[i]},
                           {"mimeType", "image/png"}});
    }
    auto final_url = page_.url();
    json out{{"success", success},
             {"submitted", submitted},
             {"reviewRequired", review},
             {"posting", posting_},
             {"finalUrl", final_url ? *final_url : ""},
             {"filled", filled_},
             {"unanswered", unanswered_},
             {"uploads", uploads_},
             {"screenshots", screenshots_},
             {"artifacts", artifacts},
             {"steps", steps_.steps()}};
    if (!error.empty()) out["error"] = server::truncate_utf8(error, 2000);
    return out;
  }

  RunContext& run_;
  Page& page_;
  const json& context_;
  json facts_;
  std::string screenshot_dir_;
  bool screenshots_enabled_;
  bool smart_fields_;
  bool submit_;
  json posting_ = json::object();
  json filled_ = json::array();
  json unanswered_ = json::array();
  json uploads_ = json::array();
  std::vector<std::string> screenshots_;
  StepLog steps_;
  std::int64_t step_ = 0;
};

}  // namespace

int run_job_apply(RunContext& run) {
  const auto& context = run.request.context;
  const auto browser_settings = context.value("browser", json::object());
  const char* temporary = std::getenv("TMPDIR");
  run.events.progress({.action = "apply.browser", .message = "Starting the browser", .step = 0});
  auto browser = Browser::launch(
      {.program = text_of(browser_settings, "path").empty() ? "/usr/bin/chromium"
                                                            : text_of(browser_settings, "path"),
       .headless = browser_settings.value("headless", true),
       .profile_dir = std::filesystem::path(temporary ? temporary : "/tmp") / "browser-profile"});
  if (!browser) {
    run.events.error("AUTOMATION_RUNTIME_ERROR", browser.error().message());
    return exit_run_failed;
  }
  auto page = (*browser)->new_page();
  if (!page) {
    run.events.error("AUTOMATION_RUNTIME_ERROR", page.error().message());
    return exit_run_failed;
  }
  run.events.result(ApplicationFlow(run, *page).run());
  return exit_ok;
}

}  // namespace korvane::runner

// korvane-documents-bench <results.json> [chromium]
//
// Time and peak memory to render a two-page resume as PDF and as DOCX in each of the eight
// templates, and, side by side, the time headless Chromium takes to print the same resume
// from HTML to PDF (what browser-based resume builders do), with the ratio.
//
// Time: the mean of a series of renders after one warm-up render. Peak memory: each case
// runs in a child process of its own, which renders once to load fonts, resets its peak
// resident size (/proc/self/clear_refs), renders again and reports how far the peak rose.
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "documents/career_documents.hpp"
#include "documents/docx_writer.hpp"
#include "documents/pdf_writer.hpp"
#include "resume_fixture.hpp"

extern char** environ;

namespace {

using namespace korvane::server::documents;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int timed_renders = 30;

double elapsed_ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string render(const Document& document, const DocumentStyle& style, bool pdf) {
  auto bytes = pdf ? write_pdf(document, style) : write_docx(document, style);
  if (!bytes) {
    std::fprintf(stderr, "render failed: %s\n", bytes.error().message().c_str());
    std::exit(1);
  }
  return std::move(*bytes);
}

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// Child mode: one render's rise of the peak resident size, in KiB, on standard output.
int measure_peak(const std::string& template_id, bool pdf) {
  const auto document = resume_document(korvane::bench::two_page_resume("Ada Park"));
  const auto& style = resume_style(template_id);
  render(document, style, pdf);  // fonts and caches, as in a server that has exported before
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS:");
  const auto bytes = render(document, style, pdf);
  const long peak = status_kib("VmHWM:");
  std::printf("%ld %zu\n", peak - before, bytes.size());
  return 0;
}

struct Spawned {
  int exit_code = -1;
  std::string out;
};

Spawned spawn(const std::vector<std::string>& argv) {
  Spawned result;
  int ends[2];
  if (::pipe(ends) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
      result.out.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(ends[0]);
  return result;
}

double mean_render_ms(const Document& document, const DocumentStyle& style, bool pdf) {
  render(document, style, pdf);
  const auto start = Clock::now();
  for (int i = 0; i < timed_renders; ++i) render(document, style, pdf);
  return elapsed_ms(start) / timed_renders;
}

// One headless Chromium print of the resume as HTML, in milliseconds (0 when it failed).
double chromium_print_ms(const std::string& chromium, const Document& document,
                         const std::filesystem::path& folder) {
  const auto html = folder / "resume.html";
  std::ofstream(html) << korvane::bench::resume_html(document);
  const auto pdf = folder / "chromium.pdf";
  const auto start = Clock::now();
  const auto printed = spawn({chromium, "--headless", "--disable-gpu", "--no-sandbox",
                              "--no-first-run", "--user-data-dir=" + (folder / "profile").string(),
                              "--print-to-pdf=" + pdf.string(), "--no-pdf-header-footer",
                              "file://" + html.string()});
  const double ms = elapsed_ms(start);
  return printed.exit_code == 0 && std::filesystem::exists(pdf) ? ms : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak") {
    return measure_peak(argv[2], std::string(argv[3]) == "pdf");
  }
  if (argc < 2) {
    std::fputs("usage: korvane-documents-bench <results.json> [chromium]\n", stderr);
    return 2;
  }
  const std::string chromium = argc > 2 ? argv[2] : "chromium";
  const auto document = resume_document(korvane::bench::two_page_resume("Ada Park"));
  const auto folder = std::filesystem::temp_directory_path() /
                      fmt::format("korvane-documents-bench-{}", ::getpid());
  std::filesystem::create_directories(folder);

  json results{{"document", "two-page resume"}, {"timedRenders", timed_renders},
               {"templates", json::array()}};
  std::printf("%-11s %9s %9s %10s %10s %9s %9s\n", "template", "pdf ms", "docx ms",
              "pdf KiB+", "docx KiB+", "pdf KiB", "docx KiB");
  double modern_pdf_ms = 0;
  for (const auto& style : resume_styles()) {
    json row{{"template", style.id}};
    for (const bool pdf : {true, false}) {
      const char* format = pdf ? "pdf" : "docx";
      const double ms = mean_render_ms(document, style, pdf);
      const auto peak = spawn({"/proc/self/exe", "--peak", std::string(style.id), format});
      long peak_kib = -1;
      std::size_t bytes = 0;
      if (std::sscanf(peak.out.c_str(), "%ld %zu", &peak_kib, &bytes) != 2) peak_kib = -1;
      row[format] = {{"meanMs", std::round(ms * 100) / 100},
                     {"peakExtraKiB", peak_kib},
                     {"bytes", bytes}};
      if (pdf && style.id == "modern") modern_pdf_ms = ms;
    }
    std::printf("%-11s %9.2f %9.2f %10ld %10ld %9zu %9zu\n", std::string(style.id).c_str(),
                row["pdf"]["meanMs"].get<double>(), row["docx"]["meanMs"].get<double>(),
                row["pdf"]["peakExtraKiB"].get<long>(), row["docx"]["peakExtraKiB"].get<long>(),
                row["pdf"]["bytes"].get<std::size_t>() / 1024,
                row["docx"]["bytes"].get<std::size_t>() / 1024);
    results["templates"].push_back(std::move(row));
  }
  const double browser_ms = chromium_print_ms(chromium, document, folder);
  results["chromiumPrint"] = {{"ms", std::round(browser_ms)},
                              {"comparedWith", "modern PDF"},
                              {"ratio", modern_pdf_ms > 0 && browser_ms > 0
                                            ? std::round(browser_ms / modern_pdf_ms * 10) / 10
                                            : 0}};
  std::printf("headless Chromium print of the same resume: %.0f ms (%.1f× the modern PDF)\n",
              browser_ms, results["chromiumPrint"]["ratio"].get<double>());
  std::filesystem::remove_all(folder);
  std::ofstream(argv[1]) << results.dump(2) << '\n';
  return browser_ms > 0 ? 0 : 1;
}

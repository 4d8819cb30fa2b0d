#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

class AiService;
class Database;
class SettingsService;

// A resume or cover letter by id as PDF bytes (or a letter as plain text), for applications;
// not_found when there is none.
using DocumentExport = std::function<Result<std::string>(const std::string& id)>;

// What the server-side halves of the runs work with. Owned by main.
struct AutomationServices {
  Database& database;
  SettingsService& settings;
  AiService& ai;
  std::filesystem::path browser;                 // Chromium, driven over the DevTools protocol
  std::optional<std::filesystem::path> scraper_dir;  // per-portal extraction rules
  std::optional<std::filesystem::path> smtp_ca_file;
  DocumentExport resume_pdf;
  DocumentExport cover_letter_pdf;   // may be empty: the letter is attached as text then
  DocumentExport cover_letter_text;
};

}  // namespace korvane::server

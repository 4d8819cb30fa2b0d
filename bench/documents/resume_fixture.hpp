#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "documents/document_model.hpp"

namespace korvane::bench {

// A full resume that fills two A4 pages in the modern template.
nlohmann::json two_page_resume(const std::string& name);

// The document as a styled HTML page, as a browser-based builder would print it.
std::string resume_html(const korvane::server::documents::Document& document);

}  // namespace korvane::bench

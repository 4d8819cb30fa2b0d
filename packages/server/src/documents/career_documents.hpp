#pragma once

#include <nlohmann/json.hpp>

#include "documents/document_model.hpp"

namespace korvane::server::documents {

// The resume record (resume_store) as a document: the name and contact details in the
// header, then Professional Summary, Experience, Education, Skills, Projects and Gaming
// Career Context, each only when it has content.
Document resume_document(const nlohmann::json& resume);

// A cover letter (cover_letter_store record) written by `sender` (a resume's or the
// profile's personalInfo: name, email, phone, location and links; may be empty): the
// sender in the header, then the date, the addressee line and the letter's sections in their
// reading order.
Document cover_letter_document(const nlohmann::json& letter, const nlohmann::json& sender,
                               const std::string& date);

// The portfolio record: its title, author and contact in the header, an About section with
// the bio, then Featured Projects and the other projects in their order.
Document portfolio_document(const nlohmann::json& portfolio);

}  // namespace korvane::server::documents

/*
 * Checks fact_for against a table of sample fields, and document_for against four file inputs. The
 * samples are built directly as FormField values, so JSON parsing is not exercised here. The table
 * covers matches by type, hint and wording, as well as fields that must yield no fact.
 */
#include "apply/field_matcher.hpp"

#include <gtest/gtest.h>

namespace korvane::runner {
namespace {

// Key, placeholder and options stay empty, so a match in these tests can come only from type,
// name, label or autocomplete.
FormField field(std::string type, std::string name, std::string label, std::string autocomplete = "") {
  FormField out;
  out.type = std::move(type);
  out.name = std::move(name);
  out.label = std::move(label);
  out.autocomplete = std::move(autocomplete);
  return out;
}

TEST(FieldMatcherTest, KnowsWhichFactAFieldAsksFor) {
  static const struct {
    FormField field;
    const char* fact;  // empty: none
  } cases[] = {
      {field("text", "first_name", "First Name *"), "firstName"},
      {field("text", "job_application[last_name]", "Surname"), "lastName"},
      {field("text", "x1", "Given name", "given-name"), "firstName"},
      {field("text", "name", "Name"), "fullName"},
      {field("text", "company_name", "Company name"), "currentCompany"},
      {field("email", "contact", "Where can we reach you?"), "email"},
      {field("tel", "p", "Mobile"), "phone"},
      {field("text", "urls[LinkedIn]", "LinkedIn Profile"), "linkedin"},
      {field("text", "urls[GitHub]", "GitHub"), "github"},
      {field("text", "urls[Portfolio]", "Portfolio or website"), "website"},
      {field("text", "loc", "Where are you based?"), "location"},
      {field("text", "yoe", "Years of professional experience"), "yearsExperience"},
      {field("textarea", "cover", "Cover letter"), "coverLetterText"},
      {field("text", "cover", "Cover letter"), ""},  // a one-line field is no letter
      {field("select", "auth", "Are you authorized to work in Canada?"), ""},
      {field("text", "salary", "Expected salary"), ""},
      {field("checkbox", "consent", "I agree to the privacy policy"), ""},
      {field("file", "resume", "Resume/CV"), ""},
  };
  for (const auto& c : cases) {
    const auto fact = fact_for(c.field);
    // value_or turns nullopt into the empty string that marks "none" in the table. The name and
    // label are printed because all cases share this one assertion.
    EXPECT_EQ(fact.value_or(""), c.fact) << c.field.name << " / " << c.field.label;
  }
}

TEST(FieldMatcherTest, FileInputsGetTheRightDocument) {
  EXPECT_EQ(document_for(field("file", "resume", "Resume/CV"), false), "resume");
  // The name "cl" matches nothing, so the label alone decides.
  EXPECT_EQ(document_for(field("file", "cl", "Cover Letter"), false), "coverLetter");
  // "Attachment" matches neither pattern, so the flag settles it: resume when it is the only file
  // input, and an empty string in the next check, when it is not.
  EXPECT_EQ(document_for(field("file", "attachment", "Attachment"), true), "resume");
  EXPECT_EQ(document_for(field("file", "attachment", "Attachment"), false), "");
}

}  // namespace
}  // namespace korvane::runner

#pragma once

namespace korvane::runner {

// The JavaScript helpers the application flow installs in a page: reading the form's fields
// with their labels, filling one, finding the apply link and the next or submit button, the
// posting's facts, whether a confirmation shows.
extern const char* const apply_page_script;

}  // namespace korvane::runner

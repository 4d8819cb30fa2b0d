#pragma once

#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::runner {

// The XPath that selects what a CSS selector does, so extraction rules can be written in
// either. `relative` selects under a context node (".//…") instead of the whole document.
// Supported: type and *, #id, .class, [attr], [attr=|~=|^=|$=|*=||= value], :first-child,
// :last-child, :nth-child(n), :nth-of-type(n), :not(simple), the combinators space, >, + and
// ~, and groups with commas. Anything else is an error naming the selector.
server::Result<std::string> css_to_xpath(std::string_view selector, bool relative);

}  // namespace korvane::runner

#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.hpp"

namespace korvane::runner {

// A parsed HTML page or XML feed (libxml2), with XPath queries over it. Parsing never fetches
// anything: no network, no external entities, no DTD loading.
class Document {
 public:
  static server::Result<Document> html(std::string_view text, const std::string& url);
  static server::Result<Document> xml(std::string_view text, const std::string& url);

  // Nodes an XPath expression selects, under `context` (the whole document when null). An
  // expression that does not compile is an error naming it.
  server::Result<std::vector<xmlNodePtr>> select(const std::string& xpath,
                                                 xmlNodePtr context = nullptr) const;
  // The text of the first node selected, trimmed; empty when none.
  std::string first_text(const std::string& xpath, xmlNodePtr context = nullptr) const;

  xmlNodePtr root() const { return xmlDocGetRootElement(doc_.get()); }
  const std::string& url() const { return url_; }
  // A link of the page made absolute against the page's URL (and its <base>); empty when the
  // link is not http(s).
  std::string absolute(std::string_view link) const;

 private:
  struct FreeDoc {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
  };
  Document(xmlDocPtr doc, std::string url);
  std::unique_ptr<xmlDoc, FreeDoc> doc_;
  std::string url_;
  std::string base_;
};

// All the text under a node, spaces evened out.
std::string node_text(xmlNodePtr node);
// An attribute's value; empty when absent.
std::string attribute(xmlNodePtr node, const char* name);
// The node's name in lower case ("a", "item"), without namespace prefix.
std::string node_name(xmlNodePtr node);
// The markup of a node's children (for descriptions kept as HTML).
std::string inner_html(xmlNodePtr node);

}  // namespace korvane::runner

/*
 * Parses HTML or XML with libxml2 and answers XPath queries over the resulting tree. The two
 * factories check the size, parse, and hand the raw tree to the private constructor, which takes
 * ownership and works out the base for relative links. Queries return raw pointers into that tree,
 * so they are valid only while the tree is alive. The free functions read single nodes, copying
 * libxml2's strings into std::string and freeing the originals.
 */
#include "scrapers/html_document.hpp"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxml/xpathInternals.h>

#include "core/text.hpp"

namespace korvane::runner {
namespace {

using server::fail;
using server::Status;

// 16 MiB also fits easily in an int, which the casts in both parse calls rely on.
constexpr std::size_t max_document = 16 * 1024 * 1024;

// libxml2 returns null for a missing value, and building a std::string from null is undefined.
std::string as_string(const xmlChar* text) {
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace

// base_ copies url_, not url, which has been moved from by then; this depends on url_ being
// declared before base_. The body can already run queries because doc_ is set.
Document::Document(xmlDocPtr doc, std::string url) : doc_(doc), url_(std::move(url)), base_(url_) {
  auto bases = select("//base[@href]");
  if (bases && !bases->empty()) {
    if (auto base = absolute(attribute(bases->front(), "href")); !base.empty()) base_ = base;
  }
}

server::Result<Document> Document::html(std::string_view text, const std::string& url) {
  if (text.size() > max_document) return fail(Status::invalid("The page is too large to read"));
  // Recovery mode builds a tree from broken markup too. The length is passed along, so the text
  // needs no terminating null.
  xmlDocPtr doc = htmlReadMemory(text.data(), static_cast<int>(text.size()), url.c_str(), nullptr,
                                 HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                     HTML_PARSE_RECOVER | HTML_PARSE_NOBLANKS);
  if (!doc) return fail(Status::invalid("The page is not readable HTML"));
  return Document(doc, url);
}

// XML_PARSE_NOCDATA merges CDATA sections into ordinary text nodes. Recovery mode can still give a
// partial tree for a damaged feed, so success does not mean the input was well formed.
server::Result<Document> Document::xml(std::string_view text, const std::string& url) {
  if (text.size() > max_document) return fail(Status::invalid("The feed is too large to read"));
  // No entity expansion beyond the predefined ones and no network: a feed cannot make the
  // parser fetch or blow up.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), url.c_str(), nullptr,
                                XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET |
                                    XML_PARSE_NOCDATA | XML_PARSE_RECOVER);
  if (!doc) return fail(Status::invalid("The feed is not readable XML"));
  return Document(doc, url);
}

server::Result<std::vector<xmlNodePtr>> Document::select(const std::string& xpath,
                                                         xmlNodePtr context) const {
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> search(
      xmlXPathNewContext(doc_.get()), xmlXPathFreeContext);
  if (!search) return fail(Status::unavailable("No memory for XPath"));
  // The context only matters for relative expressions: "./x" stays under the node, while "//x"
  // still searches the whole document.
  if (context) search->node = context;
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), search.get()),
      xmlXPathFreeObject);
  if (!found) return fail(Status::invalid("The selector " + xpath + " is not valid XPath"));
  std::vector<xmlNodePtr> nodes;
  // An expression that yields a string, number or boolean gives an empty list, not an error. The
  // set itself can be null when nothing matches.
  if (found->type == XPATH_NODESET && found->nodesetval) {
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) nodes.push_back(found->nodesetval->nodeTab[i]);
  }
  return nodes;
}

std::string Document::first_text(const std::string& xpath, xmlNodePtr context) const {
  auto nodes = select(xpath, context);
  // A selector that fails to compile looks the same as no match here; call select to tell them
  // apart.
  if (!nodes || nodes->empty()) return "";
  return node_text(nodes->front());
}

std::string Document::absolute(std::string_view link) const {
  const auto trimmed = server::trim(link);
  if (trimmed.empty()) return "";
  xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(trimmed.c_str()),
                               reinterpret_cast<const xmlChar*>(base_.c_str()));
  // A link that cannot be built gives null, which becomes an empty string and then fails the
  // scheme test below.
  std::string out = as_string(built);
  xmlFree(built);
  // Only the test uses the lowered copy; the returned link keeps its case, since paths can depend
  // on it. Links such as mailto: end here.
  const auto lowered = server::to_lower(out);
  if (!lowered.starts_with("http://") && !lowered.starts_with("https://")) return "";
  return out;
}

std::string node_text(xmlNodePtr node) {
  if (!node) return "";
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = as_string(content);
  xmlFree(content);
  return server::collapse_spaces(text);
}

std::string attribute(xmlNodePtr node, const char* name) {
  // Only elements carry attributes, and XPath can also return text or attribute nodes.
  if (!node || node->type != XML_ELEMENT_NODE) return "";
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = as_string(value);
  xmlFree(value);
  return server::trim(text);
}

std::string node_name(xmlNodePtr node) {
  return node && node->name ? server::to_lower(as_string(node->name)) : "";
}

std::string inner_html(xmlNodePtr node) {
  if (!node) return "";
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
  for (xmlNodePtr child = node->children; child; child = child->next) {
    // Level 0 and format 0 write the markup without added indentation.
    xmlNodeDump(buffer.get(), node->doc, child, 0, 0);
  }
  return as_string(xmlBufferContent(buffer.get()));
}

}  // namespace korvane::runner

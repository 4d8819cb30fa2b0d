#include <algorithm>
#include <array>
#include <expected>
#include <set>

#include "jobs/sources/ats_adapter.hpp"
#include "core/json_text.hpp"
#include "jobs/sources/job_source.hpp"

namespace korvane::server {
namespace {

std::string failure_text(const FetchError& error, const SourceRequest& request) {
  switch (error.kind) {
    case FetchFailure::timeout:
      return "no answer within " + std::to_string(request.timeout.count()) + " ms";
    case FetchFailure::unreachable:
      return "could not be reached (" + error.message + ")";
    case FetchFailure::error:
      break;
  }
  return "request failed (" + error.message + ")";
}

// The error of one page, or nothing with the parsed page.
std::expected<BoardPage, std::string> read_page(const AtsAdapter& adapter, const PageCall& call,
                                                const SourceRequest& request,
                                                HttpFetcher& fetcher) {
  const FetchHeaders headers{{"Accept", "application/json"}};
  auto fetched = call.body ? fetcher.post_json(call.url, headers, *call.body, request.timeout)
                           : fetcher.get(call.url, headers, request.timeout);
  if (!fetched) return std::unexpected(failure_text(fetched.error(), request));
  if (fetched->status < 200 || fetched->status > 299) {
    return std::unexpected("answered HTTP " + std::to_string(fetched->status));
  }
  const auto answer = parse_json_or_discarded(fetched->body);
  if (answer.is_discarded()) return std::unexpected(std::string("did not answer with JSON"));
  auto page = adapter.parse(answer, request);
  if (!page) return std::unexpected(page.error().message());
  return std::move(*page);
}

}  // namespace

const AtsAdapter* ats_adapter(std::string_view type) {
  static const std::array<std::pair<std::string_view, const AtsAdapter*>, 8> adapters{{
      {"greenhouse", &greenhouse_adapter},
      {"lever", &lever_adapter},
      {"recruitee", &recruitee_adapter},
      {"workable", &workable_adapter},
      {"ashby", &ashby_adapter},
      {"smartrecruiters", &smartrecruiters_adapter},
      {"teamtailor", &teamtailor_adapter},
      {"workday", &workday_adapter},
  }};
  for (const auto& [name, adapter] : adapters) {
    if (name == type) return adapter;
  }
  return nullptr;
}

bool is_safe_token(std::string_view token) {
  return !token.empty() && std::ranges::all_of(token, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

SourceResult fetch_source(const SourceRequest& request, HttpFetcher& fetcher) {
  SourceResult result;
  const AtsAdapter* adapter = ats_adapter(request.type);
  if (adapter == nullptr) {
    result.error = "is not a known board type";
    return result;
  }
  if (!is_safe_token(request.token)) {
    result.error = "has a token with characters other than letters, digits, '.', '_' and '-'";
    return result;
  }
  std::set<std::string> seen;
  std::optional<BoardPage> previous;
  std::size_t known_total = 0;
  for (int index = 0; index < request.max_pages; ++index) {
    const auto call = adapter->call(request, index, previous ? &*previous : nullptr);
    if (!call) break;
    auto page = read_page(*adapter, *call, request, fetcher);
    if (!page) {
      result.error = page.error();
      break;
    }
    ++result.pages;
    std::size_t added = 0;
    for (auto& posting : page->postings) {
      if (result.postings.size() >= request.result_limit) break;
      if (!seen.insert(posting.id).second) continue;
      result.postings.push_back(std::move(posting));
      ++added;
    }
    // Some boards state the total on the first page only.
    if (known_total == 0 && page->total) known_total = *page->total;
    const bool complete = known_total > 0 && result.postings.size() >= known_total;
    if (added == 0 || !page->more || complete || result.postings.size() >= request.result_limit) {
      break;
    }
    page->postings.clear();
    previous = std::move(*page);
  }
  return result;
}

}  // namespace korvane::server

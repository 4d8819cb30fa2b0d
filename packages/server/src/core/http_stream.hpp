#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/http_client.hpp"

namespace korvane::server {

class CancelSignal;

// How long a streamed answer may take, part by part. A model that is still loading sends
// nothing for a long time and then streams steadily, so the wait for the first byte is its
// own allowance, apart from the gap allowed between two pieces.
struct StreamLimits {
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds first_byte{30'000};
  std::chrono::milliseconds idle{30'000};
  std::chrono::milliseconds total{600'000};
  std::size_t max_body = 8 * 1024 * 1024;
};

enum class StreamFailure {
  unreachable,         // no connection
  first_byte_timeout,  // connected, but no answer within the first-byte allowance
  idle_timeout,        // the answer stopped for longer than the idle allowance
  total_timeout,       // the whole answer took longer than allowed
  too_large,           // more than max_body
  cancelled,           // the CancelSignal fired
  error,               // anything else the transfer reported
};

struct StreamError {
  StreamFailure kind;
  std::string message;  // one sentence, free of credentials
};

// The end of a transfer that got an answer. For a 2xx status every body byte went to the sink;
// for any other status the body (first 64 KiB) is kept here for the error message instead.
struct StreamOutcome {
  long status = 0;
  std::string error_body;
  bool stopped_by_sink = false;  // the sink asked to stop before the body ended
};

// Receives the body as it arrives, in pieces of any size. May block (back-pressure: the
// transfer stops reading meanwhile); returns false to end the transfer early.
using StreamSink = std::function<bool(std::string_view piece)>;

// POSTs a JSON body and hands a 2xx answer's body to `sink` as it arrives (libcurl, no
// redirects, http and https only). A cancel ends the transfer within moments, wherever it is.
std::expected<StreamOutcome, StreamError> stream_post_json(const std::string& url,
                                                           const FetchHeaders& headers,
                                                           const std::string& body,
                                                           const StreamLimits& limits,
                                                           CancelSignal& cancel,
                                                           const StreamSink& sink);

}  // namespace korvane::server

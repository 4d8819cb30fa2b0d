#include "core/http_stream.hpp"

#include <algorithm>
#include <optional>

#include "core/cancel_signal.hpp"
#include "core/curl_api.hpp"

namespace korvane::server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t max_error_body = 64 * 1024;

// What the write callback learns while the body comes in.
struct Transfer {
  const CurlApi* api = nullptr;
  CURL* easy = nullptr;
  const StreamSink* sink = nullptr;
  std::size_t max_body = 0;
  long status = 0;
  std::size_t received = 0;
  std::string error_body;
  bool got_data = false;
  Clock::time_point last_data;
  bool stopped_by_sink = false;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer.status == 0) transfer.api->easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.status);
  transfer.received += bytes;
  if (transfer.received > transfer.max_body) {
    transfer.too_large = true;
    return 0;
  }
  const std::string_view piece(data, bytes);
  if (transfer.status < 200 || transfer.status > 299) {
    transfer.error_body.append(piece.substr(
        0, std::min(piece.size(), max_error_body - std::min(max_error_body, transfer.error_body.size()))));
  } else if (!(*transfer.sink)(piece)) {
    transfer.stopped_by_sink = true;
    return 0;
  }
  // Taken after the sink returns: time the sink spent waiting for a slow reader is not the
  // provider's silence.
  transfer.got_data = true;
  transfer.last_data = Clock::now();
  return bytes;
}

std::string seconds_text(std::chrono::milliseconds duration) {
  const auto tenths = (duration.count() + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") +
         " s";
}

std::unexpected<StreamError> failure(StreamFailure kind, std::string message) {
  return std::unexpected(StreamError{kind, std::move(message)});
}

}  // namespace

std::expected<StreamOutcome, StreamError> stream_post_json(const std::string& url,
                                                           const FetchHeaders& headers,
                                                           const std::string& body,
                                                           const StreamLimits& limits,
                                                           CancelSignal& cancel,
                                                           const StreamSink& sink) {
  const auto opened = curl_api();
  if (!opened) {
    return failure(StreamFailure::error, "HTTP client unavailable: " + opened.error().message());
  }
  const CurlApi& api = **opened;
  CurlMulti multi(api.multi_init(), CurlMultiDeleter{&api});
  CurlEasy easy(api.easy_init(), CurlEasyDeleter{&api});
  if (!multi || !easy) return failure(StreamFailure::error, "HTTP client unavailable");

  CurlHeaderList header_list(api.slist_append(nullptr, "Content-Type: application/json"),
                             CurlHeaderListDeleter{&api});
  header_list.reset(api.slist_append(header_list.release(), "Accept: text/event-stream"));
  for (const auto& [name, value] : headers) {
    const auto line = name + ": " + value;
    header_list.reset(api.slist_append(header_list.release(), line.c_str()));
  }

  Transfer transfer;
  transfer.api = &api;
  transfer.easy = easy.get();
  transfer.sink = &sink;
  transfer.max_body = limits.max_body;
  CURL* curl = easy.get();
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  api.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  api.easy_setopt(curl, CURLOPT_USERAGENT, "korvane-server");
  api.easy_setopt(curl, CURLOPT_POST, 1L);
  api.easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // Small pieces go to the sink as soon as they arrive.
  api.easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
  api.multi_add_handle(multi.get(), curl);

  const auto started = Clock::now();
  std::optional<StreamFailure> timed_out;
  {
    CURLM* handle = multi.get();
    CancelSignal::Hook wake(cancel, [&api, handle] { api.multi_wakeup(handle); });
    int running = 1;
    while (true) {
      if (api.multi_perform(handle, &running) != CURLM_OK) break;
      if (running == 0 || cancel.cancelled()) break;
      const auto now = Clock::now();
      const auto silence_deadline = transfer.got_data ? transfer.last_data + limits.idle
                                                      : started + limits.first_byte;
      const auto total_deadline = started + limits.total;
      if (now >= total_deadline) {
        timed_out = StreamFailure::total_timeout;
        break;
      }
      if (now >= silence_deadline) {
        timed_out =
            transfer.got_data ? StreamFailure::idle_timeout : StreamFailure::first_byte_timeout;
        break;
      }
      const auto wait = std::min({silence_deadline - now, total_deadline - now,
                                  Clock::duration(std::chrono::seconds(1))});
      const auto wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1;
      api.multi_poll(handle, nullptr, 0, static_cast<int>(wait_ms), nullptr);
    }
  }
  CURLcode code = CURLE_OK;
  int left = 0;
  bool finished = false;
  while (CURLMsg* message = api.multi_info_read(multi.get(), &left)) {
    if (message->msg == CURLMSG_DONE) {
      code = message->data.result;
      finished = true;
    }
  }
  api.multi_remove_handle(multi.get(), curl);

  if (cancel.cancelled() && !finished) return failure(StreamFailure::cancelled, "the request was stopped");
  if (timed_out == StreamFailure::total_timeout) {
    return failure(*timed_out, "the answer took longer than " + seconds_text(limits.total));
  }
  if (timed_out == StreamFailure::idle_timeout) {
    return failure(*timed_out, "the answer stopped for more than " + seconds_text(limits.idle));
  }
  if (timed_out == StreamFailure::first_byte_timeout) {
    return failure(*timed_out, "no answer began within " + seconds_text(limits.first_byte));
  }
  if (transfer.too_large) return failure(StreamFailure::too_large, "the answer is too large");
  if (!finished) return failure(StreamFailure::error, "the transfer could not run");
  switch (code) {
    case CURLE_OK:
      break;
    case CURLE_WRITE_ERROR:
      if (transfer.stopped_by_sink) break;
      return failure(StreamFailure::error, api.easy_strerror(code));
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return failure(StreamFailure::unreachable, api.easy_strerror(code));
    case CURLE_OPERATION_TIMEDOUT:
      return failure(StreamFailure::unreachable,
                     "no connection within " + seconds_text(limits.connect));
    default:
      return failure(StreamFailure::error, api.easy_strerror(code));
  }
  if (transfer.status == 0) api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.status);
  return StreamOutcome{transfer.status, std::move(transfer.error_body), transfer.stopped_by_sink};
}

}  // namespace korvane::server

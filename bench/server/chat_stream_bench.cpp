// The chat stream's cost: what the server adds to the time until the first streamed chunk, and
// to each chunk after it. A fake OpenAI-compatible provider in this process stamps every chunk
// with the time it was sent; the same stream is read once straight from the provider (the
// baseline) and once through the real server's chat socket, and the difference is the
// server's. Also the server's CPU time per chunk, from /proc.
//
//   korvane-chat-stream-bench [results.json]   (the korvane-server of the same build)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ai/sse_parser.hpp"
#include "core/cancel_signal.hpp"
#include "core/http_stream.hpp"
#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/temp_dir.hpp"
#include "support/websocket_client.hpp"

namespace {

using namespace korvane::server;
using namespace korvane::server::testing;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// What the fake provider sends for one request.
struct StreamPlan {
  int chunks = 1;
  std::chrono::microseconds gap{0};  // between chunks
};

// An OpenAI-compatible chat endpoint that streams `plan.chunks` chunks, each carrying the time
// it was written ("t<nanoseconds>;"), one connection at a time.
class StampingProvider {
 public:
  StampingProvider() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { serve(); });
  }
  ~StampingProvider() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  void plan(StreamPlan plan) { plan_ = plan; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1"; }

 private:
  void serve() {
    while (!stopping_) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      const int one = 1;
      ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      answer(client);
      ::close(client);
    }
  }
  static void write_all(int client, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      const auto n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }
  void answer(int client) {
    std::string request;
    char buffer[16384];
    // Headers, then the body by its length.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const auto n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const auto head_end = request.find("\r\n\r\n") + 4;
    std::string lowered = request.substr(0, head_end);
    std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto length_at = lowered.find("content-length:");
    const std::size_t length = length_at == std::string::npos ? 0 : std::stoul(lowered.substr(length_at + 15));
    while (request.size() < head_end + length) {
      const auto n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    write_all(client,
              "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n");
    const auto plan = plan_;
    for (int i = 0; i < plan.chunks; ++i) {
      if (plan.gap.count() > 0 && i > 0) std::this_thread::sleep_for(plan.gap);
      write_all(client, R"(data: {"model":"bench","choices":[{"index":0,"delta":{"content":"t)" +
                            std::to_string(now_ns()) + R"(;"}}]})" + "\n\n");
    }
    write_all(client,
              "data: {\"model\":\"bench\",\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":"
              "\"stop\"}]}\n\ndata: [DONE]\n\n");
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_ = false;
  StreamPlan plan_;
  std::thread thread_;
};

// Latencies (ns) of the chunks in a text: receipt time minus the stamp in each.
void collect_latencies(std::string_view text, std::int64_t received, std::vector<std::int64_t>& out) {
  for (auto at = text.find('t'); at != std::string_view::npos; at = text.find('t', at + 1)) {
    const auto end = text.find(';', at);
    if (end == std::string_view::npos) break;
    out.push_back(received - std::stoll(std::string(text.substr(at + 1, end - at - 1))));
    at = end;
  }
}

struct Sample {
  std::int64_t first_chunk_ns = 0;
  std::vector<std::int64_t> chunk_latencies_ns;
};

// Reads one stream straight from the provider, as the server itself does.
Sample read_direct(const StampingProvider& provider) {
  Sample sample;
  CancelSignal cancel;
  SseParser parser;
  const auto started = now_ns();
  const std::string body = R"({"model":"bench","stream":true,"messages":[{"role":"user","content":"hi"}]})";
  (void)stream_post_json(provider.base_url() + "/chat/completions", {}, body, StreamLimits{}, cancel,
                         [&](std::string_view piece) {
                           const auto received = now_ns();
                           parser.feed(piece, [&](const SseEvent& event) {
                             const auto content = json::parse(event.data, nullptr, false);
                             if (!content.is_object() || !content.contains("choices")) return true;
                             const auto& choices = content["choices"];
                             if (choices.empty() || !choices[0]["delta"].contains("content")) return true;
                             if (sample.first_chunk_ns == 0) sample.first_chunk_ns = received - started;
                             collect_latencies(choices[0]["delta"]["content"].get<std::string>(), received,
                                               sample.chunk_latencies_ns);
                             return true;
                           });
                           return true;
                         });
  return sample;
}

// Reads one stream through the server's chat socket.
Sample read_through_server(std::uint16_t port) {
  Sample sample;
  WebSocketClient client;
  if (client.connect(port, "/api/ws/chat") != 101) return sample;
  const auto started = now_ns();
  client.send_text(R"({"content":"hi","sessionId":"bench-session"})");
  while (auto frame = client.receive_text(10'000)) {
    const auto received = now_ns();
    const auto message = json::parse(*frame, nullptr, false);
    if (message.value("type", "") != "stream_chunk") break;
    if (sample.first_chunk_ns == 0) sample.first_chunk_ns = received - started;
    collect_latencies(message["chunk"].get<std::string>(), received, sample.chunk_latencies_ns);
  }
  return sample;
}

double percentile_us(std::vector<std::int64_t> values, double share) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return static_cast<double>(values[index]) / 1000.0;
}

// User plus system CPU time of a process, in microseconds.
std::int64_t cpu_us(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  std::int64_t utime = 0;
  std::int64_t stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return (utime + stime) * 1'000'000 / ::sysconf(_SC_CLK_TCK);
}

}  // namespace

int main(int argc, char** argv) {
  TempDir folder;
  ServerProcess server(folder.path() / "data", {{"KOR_DISABLE_AUTH", "1"}});
  if (!server.start()) {
    std::fprintf(stderr, "the server did not start:\n%s\n", server.standard_error().c_str());
    return 1;
  }
  StampingProvider provider;
  const auto stored = http_request("PUT", server.url("/api/settings/api-keys"),
                                   {{"Content-Type", "application/json"}},
                                   json{{"localModelEndpoint", provider.base_url()},
                                        {"localModelName", "bench"}}
                                       .dump());
  if (stored.status != 200) {
    std::fprintf(stderr, "could not point the server at the fake provider: %s\n", stored.body.c_str());
    return 1;
  }

  // Time to the first chunk: one chunk per stream, many streams, medians compared.
  constexpr int first_chunk_rounds = 200;
  provider.plan({.chunks = 1});
  for (int i = 0; i < 20; ++i) (void)read_through_server(server.port());  // warm up
  std::vector<std::int64_t> direct_first;
  std::vector<std::int64_t> server_first;
  for (int i = 0; i < first_chunk_rounds; ++i) {
    direct_first.push_back(read_direct(provider).first_chunk_ns);
    server_first.push_back(read_through_server(server.port()).first_chunk_ns);
  }

  // Per chunk: chunks a little apart (as a model writes them), latency of each from the moment
  // the provider wrote it; and the server's CPU time over a fast burst.
  constexpr int paced_chunks = 2000;
  provider.plan({.chunks = paced_chunks, .gap = std::chrono::microseconds(200)});
  const auto direct_paced = read_direct(provider);
  const auto server_paced = read_through_server(server.port());

  constexpr int burst_chunks = 20000;
  provider.plan({.chunks = burst_chunks});
  const auto cpu_before = cpu_us(server.pid());
  const auto burst = read_through_server(server.port());
  const auto cpu_per_chunk_us =
      static_cast<double>(cpu_us(server.pid()) - cpu_before) / burst_chunks;

  const double direct_first_us = percentile_us(direct_first, 0.5);
  const double server_first_us = percentile_us(server_first, 0.5);
  const double direct_chunk_us = percentile_us(direct_paced.chunk_latencies_ns, 0.5);
  const double server_chunk_us = percentile_us(server_paced.chunk_latencies_ns, 0.5);
  const json results{
      {"firstChunk",
       {{"rounds", first_chunk_rounds},
        {"directMedianUs", direct_first_us},
        {"throughServerMedianUs", server_first_us},
        {"throughServerP99Us", percentile_us(server_first, 0.99)},
        {"addedByServerUs", server_first_us - direct_first_us}}},
      {"perChunk",
       {{"chunks", paced_chunks},
        {"received", server_paced.chunk_latencies_ns.size()},
        {"directMedianUs", direct_chunk_us},
        {"throughServerMedianUs", server_chunk_us},
        {"throughServerP99Us", percentile_us(server_paced.chunk_latencies_ns, 0.99)},
        {"addedByServerUs", server_chunk_us - direct_chunk_us}}},
      {"burst",
       {{"chunks", burst_chunks},
        {"received", burst.chunk_latencies_ns.size()},
        {"serverCpuUsPerChunk", cpu_per_chunk_us}}},
      {"goals", {{"addedToFirstChunkUs", 1000}, {"addedPerChunkUs", 50}}}};
  std::printf("%s\n", results.dump(2).c_str());
  if (argc > 1) std::ofstream(argv[1]) << results.dump(2) << "\n";
  return 0;
}

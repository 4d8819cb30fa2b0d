/*
 * Scores interview answers sent over a socket. InterviewChannel checks a frame on the calling
 * thread and posts the scoring to the work queue; the job calls InterviewService and sends the
 * result to the peer if it is still there. Unlike a chat socket, this one takes any number of
 * answers and stays open after an error.
 */
#include "sockets/interview_channel.hpp"

#include <array>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/json_text.hpp"
#include "core/work_queue.hpp"
#include "interview/interview_service.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// Every key is present from the start, so success and failure share one layout and later code only
// fills in what it knows.
json feedback_frame(const std::string& session_id) {
  return {{"type", "response_feedback"}, {"sessionId", session_id},
          {"feedback", nullptr},         {"error", nullptr},
          {"questionIndex", 0},          {"isComplete", false},
          {"responseIndex", 0}};
}

void send_to(const std::weak_ptr<SocketPeer>& peer, const json& frame) {
  if (auto open = peer.lock()) open->send(frame.dump());
}

class InterviewChannel : public ChannelHandler {
 public:
  InterviewChannel(InterviewService& interview, WorkQueue& work, std::weak_ptr<SocketPeer> peer)
      : interview_(interview), work_(work), peer_(std::move(peer)) {}

  void on_message(std::string_view text) override {
    const auto frame = parse_json_or_discarded(text);
    // For a non-object both iterators stay default-made; the test below checks is_object first, so
    // they are never compared or read.
    const auto type = frame.is_object() ? frame.find("type") : json::const_iterator();
    const auto id = frame.is_object() ? frame.find("sessionId") : json::const_iterator();
    if (!frame.is_object() || type == frame.end() || *type != "submit_response" ||
        id == frame.end() || !id->is_string()) {
      return send_to(peer_, {{"type", "error"},
                             {"message", "Expected a submit_response frame with a sessionId"}});
    }
    const auto session_id = id->get<std::string>();
    auto reply = feedback_frame(session_id);
    // These two keys belong to the frame, not to the answer, and are named as such to the reader.
    static constexpr std::array<std::string_view, 2> envelope{"type", "sessionId"};
    auto input = read_answer_input(frame, "content", envelope);
    if (!input) {
      reply["error"] = input.error().message();
      return send_to(peer_, reply);
    }
    // The job may outlive the channel, so it owns its data; only the service is held by reference.
    // The reply is copied, not moved, because the refusal below still needs it.
    const bool queued = work_.post([&interview = interview_, peer = peer_, session_id,
                                    input = std::move(*input), reply]() mutable {
      run_for_socket(peer, [&] {
        auto outcome = interview.answer(session_id, input, std::chrono::system_clock::now());
        if (!outcome) {
          reply["error"] = outcome.error().message();
        } else {
          const auto& session = outcome->session;
          // The analysis is found by response index, which is reported separately from the
          // question index.
          reply["feedback"] = analysis_json(
              session.responses[static_cast<std::size_t>(outcome->response_index)].analysis);
          reply["questionIndex"] = outcome->question_index;
          reply["responseIndex"] = outcome->response_index;
          reply["isComplete"] = session.finished() || session.all_answered();
        }
        send_to(peer, reply);
      });
    });
    // The job will not run, so this is the only reply the client gets for the answer.
    if (!queued) {
      reply["error"] = "Too many answers are being scored; try again in a moment";
      send_to(peer_, reply);
    }
  }

 private:
  InterviewService& interview_;
  WorkQueue& work_;
  std::weak_ptr<SocketPeer> peer_;
};

}  // namespace

ChannelFactory interview_channel(InterviewService& interview, WorkQueue& work) {
  return [&interview, &work](std::weak_ptr<SocketPeer> peer) -> std::unique_ptr<ChannelHandler> {
    return std::make_unique<InterviewChannel>(interview, work, std::move(peer));
  };
}

}  // namespace korvane::server

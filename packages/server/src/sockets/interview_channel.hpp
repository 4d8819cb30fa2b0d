#pragma once

#include "sockets/socket_channels.hpp"

namespace korvane::server {

class InterviewService;
class WorkQueue;

// The channel at /api/ws/interview. The client sends
//   { type: "submit_response", sessionId, content }   (questionId / questionIndex optional)
// and once the answer is scored and stored the server answers
//   { type: "response_feedback", sessionId, feedback, error, questionIndex, isComplete,
//     responseIndex }
// where feedback is the answer's analysis (null with an error) and isComplete says whether
// every question now has an answer. Scoring runs on `work`, never on the network thread. A
// frame that is not a JSON object with type "submit_response" and a string sessionId gets an
// { type: "error", message } frame.
ChannelFactory interview_channel(InterviewService& interview, WorkQueue& work);

}  // namespace korvane::server

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interview/session_record.hpp"

namespace korvane::server {

// Scores an answer from its shape alone, for when no model answers. Every point can be traced
// to a rule, and the breakdown lists each criterion with its points, its maximum and what was
// counted:
//   length       25  words (CJK characters count half a word each): 80-250 is the full mark
//   structure    20  sentences, linking words ("because", "then", "as a result"), sentence size
//   specificity  20  figures, the question's own terms (`terms`), first-person ownership
//   STAR         25  situation, task, action ("I built…"), result, and a result with a figure
//   filler words 10  "um", "basically", "you know"… per hundred words
// Opening and closing questions are not stories, so there STAR is left out and the other
// criteria are scaled to 100. The result has source "heuristic"; `reason` says why no model
// scored it.
AnswerAnalysis heuristic_analysis(std::string_view answer, const InterviewQuestion& question,
                                  const std::vector<std::string>& terms, std::string reason);

// The STAR elements the answer names, by the markers above (English phrasing).
StarCheck star_markers(std::string_view answer);

}  // namespace korvane::server

// The last step of every command that works on a frame taken as evidence: its outcome is
// answered only while the frame source is still the one the frame came from. After a camera
// start, stop, switch or control change the answer is "frame_source_changed" and whatever
// was computed is dropped; an error of the work itself is answered first, as it is.
#pragma once

#include <cstdint>
#include <expected>
#include <utility>

#include "app/dispatch/command_outcome.hpp"
#include "app/frame_source/frame_evidence.hpp"

namespace kestrum::app {

// `encode` gives the answer's text of the value; it runs only for an answer that is sent.
template <typename Outcome, typename Encode>
CommandAnswer answer_unless_source_changed(const PreviewSource& source, std::uint64_t generation, Outcome&& outcome,
                                           Encode encode) {
  if (!outcome) return error_answer(outcome.error());
  if (auto unchanged = check_frame_source_unchanged(source, generation); !unchanged) {
    return error_answer(unchanged.error());
  }
  return json_answer(encode(*std::forward<Outcome>(outcome)));
}

// The value answered as its record's compact JSON.
template <typename T>
CommandAnswer answer_unless_source_changed(const PreviewSource& source, std::uint64_t generation,
                                           const std::expected<T, model::CommandError>& outcome) {
  return answer_unless_source_changed(source, generation, outcome,
                                      [](const T& value) { return records::to_json(value); });
}

}  // namespace kestrum::app

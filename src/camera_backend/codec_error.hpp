// Why an image codec or a pixel conversion refused its input, in the codec's own words. It is
// never answered alone: the caller wraps it into the message it answers ("Unable to decode
// MJPEG camera frame: {reason}"), so it carries no code.
#pragma once

#include <string>

namespace kestrum::camera_backend {

struct CodecError {
  std::string reason;
  friend bool operator==(const CodecError&, const CodecError&) = default;
};

}  // namespace kestrum::camera_backend

// Where a buffered writer hands its bytes: a layer that owns a file (the file-system port)
// implements it, so that a writer of another layer writes through that port without knowing
// it. A failure carries the text the caller puts into its message.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kestrum::base {

// A sink's failure to take its bytes, worded by the sink (the system's error text).
struct ByteSinkError {
  std::string message;
  friend bool operator==(const ByteSinkError&, const ByteSinkError&) = default;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes every byte, or fails.
  virtual std::expected<void, ByteSinkError> write(std::string_view bytes) = 0;
};

}  // namespace kestrum::base

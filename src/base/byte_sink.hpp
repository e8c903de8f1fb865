// Where a buffered writer hands its bytes: a layer that owns a file (the file-system port)
// implements it, so that a writer of another layer writes through that port without knowing
// it. A failure is the text the caller puts into its message.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kestrum::base {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes every byte, or fails.
  virtual std::expected<void, std::string> write(std::string_view bytes) = 0;
};

}  // namespace kestrum::base

// The bytes of a buffered writer (json::FileOutput) going to a file opened through the
// file-system port, so that the fault-injecting and power-cut doubles reach every write.
//
//   auto file = file_system.create_exclusive(temp);
//   platform::FileSystemSink sink(file_system, *file);
//   json::FileOutput out(sink);   // 8192-byte buffer; out.flush() reports the first failure
#pragma once

#include "base/byte_sink.hpp"
#include "platform/file_system.hpp"

namespace kestrum::platform {

class FileSystemSink final : public base::ByteSink {
 public:
  FileSystemSink(FileSystem& file_system, FileHandle file) : file_system_(file_system), file_(file) {}

  // The failure is the port's error text ("No space left on device (os error 28)").
  std::expected<void, base::ByteSinkError> write(std::string_view bytes) override {
    auto written = file_system_.write(file_, bytes);
    if (!written) return std::unexpected(base::ByteSinkError{std::move(written.error().message)});
    return {};
  }

 private:
  FileSystem& file_system_;
  FileHandle file_;
};

}  // namespace kestrum::platform

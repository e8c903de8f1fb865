// Test helper: runs a reader over the same text held in memory and read from a file.
#pragma once

#include <cstdio>
#include <string_view>

#include <ostream>

#include "json/read_error.hpp"
#include "json/text_input.hpp"

namespace kestrum::json {
inline void PrintTo(const ReadError& e, std::ostream* os) { *os << '"' << e.display() << '"'; }
}  // namespace kestrum::json

namespace kestrum::json::testing {

// A temporary file holding the text, open for reading from its start.
class TempTextFile {
 public:
  explicit TempTextFile(std::string_view text) : file_(std::tmpfile()) {
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
    std::rewind(file_);
  }
  ~TempTextFile() { std::fclose(file_); }
  TempTextFile(const TempTextFile&) = delete;
  TempTextFile& operator=(const TempTextFile&) = delete;
  int fd() const { return fileno(file_); }

 private:
  std::FILE* file_;
};

}  // namespace kestrum::json::testing

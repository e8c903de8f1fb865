// The user manual for the served page: a browser on the station, or on another machine through
// a forwarded port, cannot reach the desktop's opener, so the loopback host answers
// "/manual/…" with the files of the resource folder's "manual/". Only a regular file inside
// that folder is answered: no "." or ".." component, no symbolic link anywhere on the way
// (a link could lead out of the folder), nothing that would block the reader (a FIFO, a
// device).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrum::shell {

inline constexpr std::string_view kManualPrefix = "/manual/";

struct ManualFile {
  int status = 200;          // 200; 404 for anything that is not such a file; 500 when it cannot be read
  std::string content_type;  // by the file's extension; text/plain for a refusal
  std::string body;
};

// `request_path` is the decoded path of the request, starting with kManualPrefix; a path
// ending in "/" names that folder's "index.html".
ManualFile read_manual_file(const std::filesystem::path& resource_dir, std::string_view request_path);

}  // namespace kestrum::shell

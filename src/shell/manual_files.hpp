// The user manual for the served page: a browser on the station, or on another machine through
// a forwarded port, cannot reach the desktop's opener, so the loopback host answers
// "/manual/…" with the files of the resource folder's "manual/". Only a regular file beneath
// that folder is answered: no "." or ".." component, no symbolic link anywhere on the way (a
// link could lead out of the folder), nothing that would block the reader (a FIFO, a device).
// The page is opened, not read: its sender reads it in bounded pieces, so a large file costs
// no more memory than a small one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/open_beneath.hpp"
#include "platform/unique_descriptor.hpp"

namespace kestrum::shell {

inline constexpr std::string_view kManualPrefix = "/manual/";

struct ManualPage {
  // 200; 404 for anything that is not such a file, or no manual folder at all, or none with
  // its index; 500 when it cannot be opened
  int status = 200;
  std::string content_type;         // by the file's extension; text/plain for a refusal
  std::string body;                 // a refusal's text
  platform::UniqueDescriptor file;  // 200 only: the page, open for reading
  std::uint64_t length = 0;         // 200 only: its size when it was opened
};

// `request_path` is the decoded path of the request, starting with kManualPrefix; a path
// ending in "/" names that folder's "index.html". The manual folder's own index, not there or
// no regular file, is the missing manual: the reinstall text of the desktop's command.
// The page is opened beneath the manual folder (platform/open_beneath.hpp); `walk` is how.
ManualPage open_manual_page(const std::filesystem::path& resource_dir, std::string_view request_path,
                            platform::BeneathWalk walk = platform::BeneathWalk::resolved_by_kernel);

}  // namespace kestrum::shell

// Linux paths are bytes; only their text form is repaired, never the path itself.
#include "application/reports/report_path_text.hpp"

#include "base/utf8.hpp"

namespace kestrum::application {

std::string report_path_text(const platform::Path& path) { return base::to_utf8_lossy(path.native()); }

}  // namespace kestrum::application

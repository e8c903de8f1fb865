// Gunzips one gzip member (RFC 1952) into memory. Refuses data that is no gzip, a damaged
// stream, a stream that ends early and a member whose check value or length does not match,
// with zlib's own description. Bytes after the member are not read.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "pdf/report_font_error.hpp"

namespace kestrum::pdf {

std::expected<std::vector<std::uint8_t>, InflateError> inflate_gzip(std::span<const std::uint8_t> gzip_member);

}  // namespace kestrum::pdf

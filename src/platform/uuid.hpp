// The UUID port: random version-4 UUIDs from the kernel's random source, and fixed or counting
// sources for tests. Texts are lower-case: 32 digits for file and record names, or the
// hyphenated 8-4-4-4-12 form for workflow operations.
//
//   platform::RandomUuidSource uuids;            // production
//   platform::SequenceUuidSource uuids;          // tests: ...0001, ...0002, ...
//   std::string name = platform::uuid_simple_hex(uuids.new_v4());
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::platform {

using Uuid = std::array<std::uint8_t, 16>;

// "0123456789abcdef0123456789abcdef"
std::string uuid_simple_hex(const Uuid& uuid);
// "01234567-89ab-cdef-0123-456789abcdef"
std::string uuid_hyphenated(const Uuid& uuid);

// Reads the four textual forms of RFC 9562, hexadecimal digits in either case: 32 digits,
// the hyphenated 8-4-4-4-12 form, that form in braces, and that form after "urn:uuid:" (the
// prefix in either case). Anything else, surrounding blanks included, is none.
std::optional<Uuid> parse_uuid(std::string_view text);

class UuidSource {
 public:
  virtual ~UuidSource() = default;
  virtual Uuid new_v4() = 0;
};

// getrandom(2), falling back to /dev/urandom. Safe to share between threads.
class RandomUuidSource final : public UuidSource {
 public:
  Uuid new_v4() override;
};

// Counts up from `first`: the n-th UUID carries n in its last 8 bytes (version and variant bits
// set), so tests can name the temporary files an operation will create.
class SequenceUuidSource final : public UuidSource {
 public:
  explicit SequenceUuidSource(std::uint64_t first = 1) : next_(first) {}
  Uuid new_v4() override;
  static Uuid nth(std::uint64_t n);

 private:
  std::uint64_t next_;
};

// Answers the same UUID every time (to provoke name collisions).
class FixedUuidSource final : public UuidSource {
 public:
  explicit FixedUuidSource(Uuid uuid) : uuid_(uuid) {}
  Uuid new_v4() override { return uuid_; }

 private:
  Uuid uuid_;
};

// The process-wide random source.
UuidSource& random_uuid_source();

}  // namespace kestrum::platform

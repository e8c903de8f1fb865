// Version-4 UUIDs: 122 random bits from the kernel with the version nibble 4 and the RFC 4122
// variant. A kernel that gives no random bytes at all ends the process rather than answer a
// predictable identifier.
#include "platform/uuid.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/ascii_case.hpp"
#include "base/hex.hpp"

namespace kestrum::platform {

namespace {

// Makes UUIDs and converts them to and from text. Both sources here fill 16 bytes and then pass
// them through this marking step, which overwrites six bits; it has to come last, or the fill
// would undo it. The random source tries getrandom first and the device file second. Parsing
// reduces each accepted form to plain or hyphenated digits for one shared reader, which does not
// check version or variant.
void mark_version_4(Uuid& uuid) {
  // Keeps the low nibble: 0xAB becomes 0x4B.
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);
  // Keeps the low six bits: 0xFF becomes 0xBF and 0x00 becomes 0x80.
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);
}

bool fill_from_getrandom(Uuid& uuid) {
  std::size_t filled = 0;
  while (filled < uuid.size()) {
    const ssize_t got = ::getrandom(uuid.data() + filled, uuid.size() - filled, 0);
    if (got < 0) {
      // filled is untouched, so the retry goes on where the last call stopped.
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

// Starts again from the first byte, whatever a failed getrandom had already written.
bool fill_from_urandom(Uuid& uuid) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t filled = 0;
  while (filled < uuid.size()) {
    const ssize_t got = ::read(fd, uuid.data() + filled, uuid.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    // End of file stops the loop as an error does, since it would otherwise spin; the length check
    // after the close then reports the short fill.
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return filled == uuid.size();
}

}  // namespace

std::string uuid_simple_hex(const Uuid& uuid) { return base::hex_lower(uuid); }

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 32 digits, with hyphens exactly at the hyphenated form's places when `hyphenated`.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
  if (text.size() != (hyphenated ? 36u : 32u)) return std::nullopt;
  Uuid uuid{};
  std::size_t digit = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // These are positions in the text; digit counts hexadecimal digits alone, so hyphens do not
    // shift the bytes.
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int value = hex_value(text[i]);
    if (value < 0) return std::nullopt;
    // The first digit of a pair is the high nibble: "4b" gives 0x40, then 0x40 | 0x0B = 0x4B. The
    // OR needs the array zeroed beforehand.
    uuid[digit / 2] = static_cast<std::uint8_t>(uuid[digit / 2] | (digit % 2 == 0 ? value << 4 : value));
    ++digit;
  }
  return uuid;
}

}  // namespace

// The length picks the form: 32, 36, 38 with braces, or 9 + 36 = 45 with the prefix.
std::optional<Uuid> parse_uuid(std::string_view text) {
  if (text.size() == 32) return parse_digits(text, false);
  if (text.size() == 36) return parse_digits(text, true);
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    return parse_digits(text.substr(1, 36), true);
  }
  constexpr std::string_view kUrnPrefix = "urn:uuid:";
  if (text.size() == kUrnPrefix.size() + 36 && base::equals_ignoring_ascii_case(text.substr(0, kUrnPrefix.size()), kUrnPrefix)) {
    return parse_digits(text.substr(kUrnPrefix.size()), true);
  }
  return std::nullopt;
}

std::string uuid_hyphenated(const Uuid& uuid) {
  const std::string hex = uuid_simple_hex(uuid);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
         "-" + hex.substr(20);
}

Uuid RandomUuidSource::new_v4() {
  Uuid uuid{};
  if (!fill_from_getrandom(uuid) && !fill_from_urandom(uuid)) {
    std::fputs("KESTRUM Studio: the kernel's random source is unavailable\n", stderr);
    std::abort();
  }
  mark_version_4(uuid);
  return uuid;
}

Uuid SequenceUuidSource::nth(std::uint64_t n) {
  Uuid uuid{};
  // Big-endian into bytes 8 to 15: n = 0x0102 puts 0x02 in byte 15 and 0x01 in byte 14.
  for (int i = 0; i < 8; ++i) uuid[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
  // The variant replaces the top two bits of n, so results are distinct only for n below 2^62.
  mark_version_4(uuid);
  return uuid;
}

// The counter has no lock, so one instance must not be called from several threads at once.
Uuid SequenceUuidSource::new_v4() { return nth(next_++); }

// Built on first use; the language makes that initialisation happen once even when threads race to
// it.
UuidSource& random_uuid_source() {
  static RandomUuidSource instance;
  return instance;
}

}  // namespace kestrum::platform

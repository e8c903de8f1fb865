// The font cell inflates its member once, however many callers arrive at the same time, and
// keeps a failed inflation as its answer for every later caller.
#include "pdf/report_font_cell.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pdf/inflate_gzip.hpp"
#include "pdf_fixture.hpp"

namespace kestrum::pdf {
namespace {

using testing::gzip_member;
using testing::OwnedFontCell;

TEST(ReportFontCell, ConcurrentFirstUsesInflateOnceAndShareTheBytes) {
  // 3 << 20 is 3,145,728 bytes, which gives the inflation some length and makes it likelier that
  // the callers overlap.
  const std::string payload(3 << 20, 'k');
  OwnedFontCell owned(gzip_member(payload));
  EXPECT_EQ(owned.cell.inflation_count(), 0u);
  constexpr int kCallers = 8;
  // Each thread writes only its own slot, and the slots are read after the joins, so no lock is
  // needed. A caller that gets an error or a wrong size leaves its slot null.
  std::vector<const std::uint8_t*> seen(kCallers, nullptr);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      auto bytes = owned.cell.inflated();
      if (bytes && bytes->size() == payload.size()) seen[i] = bytes->data();
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(owned.cell.inflation_count(), 1u);
  // Equal pointers mean one shared buffer, not equal copies. Eight nulls would also pass this
  // loop, so the next assertion rules them out.
  for (const std::uint8_t* p : seen) EXPECT_EQ(p, seen[0]);
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(seen[0]), payload.size()), payload);
}

TEST(ReportFontCell, AFailedInflationIsStoredAndNeverRetried) {
  std::vector<std::uint8_t> damaged = gzip_member(std::string(10000, 'x'));
  damaged[damaged.size() / 2] ^= 0xFF;
  OwnedFontCell owned(std::move(damaged));
  auto first = owned.cell.inflated();
  ASSERT_FALSE(first);
  auto second = owned.cell.inflated();
  ASSERT_FALSE(second);
  // The second call must hand back the stored error; a fresh attempt would raise the count to 2.
  EXPECT_EQ(second.error(), first.error());
  EXPECT_EQ(owned.cell.inflation_count(), 1u);
}

TEST(InflateGzip, RefusesWhatIsNoWholeGzipMember) {
  const std::vector<std::uint8_t> whole = gzip_member("report font bytes");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Works on a copy, because the intact member is needed again at the end. The trailer is eight
  // bytes, CRC-32 then length, so size - 6 is the third CRC byte.
  std::vector<std::uint8_t> bad_crc = whole;
  bad_crc[bad_crc.size() - 6] ^= 0x01;  // inside the CRC-32 of the trailer
  const Case cases[] = {
      {"empty", {}},
      {"not gzip at all", {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"cut in the middle", std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
      {"cut before the trailer", std::vector<std::uint8_t>(whole.begin(), whole.end() - 8)},
      {"a wrong check value", bad_crc},
  };
  for (const Case& c : cases) {
    auto inflated = inflate_gzip(c.bytes);
    EXPECT_FALSE(inflated) << c.what;
    // The expectation above does not stop the test, so error() is read only when there is one.
    if (!inflated) {
      EXPECT_FALSE(inflated.error().message.empty()) << c.what;
    }
  }
  // The undamaged member must inflate, which ties the refusals above to the damage done to it.
  auto good = inflate_gzip(whole);
  ASSERT_TRUE(good) << good.error().message;
  EXPECT_EQ(std::string(good->begin(), good->end()), "report font bytes");
}

}  // namespace
}  // namespace kestrum::pdf

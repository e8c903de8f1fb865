// The asset service over a table built in the test: the page for the root, unknown paths
// and its own key in any spelling; the style sheet without a policy; the page's policy with
// the script hash; a damaged stream read as absent.
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "app/dispatch/dispatcher.hpp"
#include "shell/asset_service.hpp"
#include "shell/percent_decode.hpp"

namespace kestrum::shell {
namespace {

std::vector<unsigned char> compress(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<unsigned char> out(size);
  // `size` goes in as the room in `out` and comes back as the bytes written, which is why the
  // vector is cut to it afterwards.
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

constexpr std::string_view kPage = "<!doctype html><title>page</title>";
constexpr std::string_view kStyle = "body{color:red}";
constexpr std::string_view kScript = "console.log(1)";
constexpr std::string_view kHash = "'sha256-AAAA'";

// The streams and the entry list are members declared before the table, so they outlive the table
// built from them.
class AssetServiceTest : public ::testing::Test {
 protected:
  void build(bool damage_style) {
    page_ = compress(kPage);
    style_ = compress(kStyle);
    // Cut before the entries are made, so the style sheet keeps its key but has only half of its
    // stream.
    if (damage_style) style_.resize(style_.size() / 2);
    script_ = compress(kScript);
    // The page has to stay last: the missing-page test drops it with pop_back.
    entries_ = {{"/assets/index-a.css", style_}, {"/assets/index-b.js", script_}, {"/index.html", page_}};
    table_ = AssetTable{entries_, {&kHash, 1}, {}};
  }
  AssetResponse get(std::string_view uri) {
    return serve_asset(table_, window_policy("kestrum://localhost"), "kestrum://localhost", uri);
  }

  std::vector<unsigned char> page_, style_, script_;
  std::vector<AssetEntry> entries_;
  AssetTable table_;
};

TEST_F(AssetServiceTest, ThePageIsServedForTheRootUnknownPathsAndItsKeyInAnySpelling) {
  build(false);
  // Some of these name the page, like index%2Ehtml, where %2E is a dot; others match no entry,
  // like /nowhere/at/all. Both kinds give 200, so a mistyped asset path shows up as HTML and not
  // as an error status.
  for (std::string_view uri :
       {"kestrum://localhost/", "kestrum://localhost", "kestrum://localhost/index.html?x=1#top",
        "kestrum://localhost/index%2Ehtml", "kestrum://localhost/nowhere/at/all",
        "kestrum://localhost/assets/", "kestrum://localhost//index.html", "elsewhere://x/index.html"}) {
    AssetResponse response = get(uri);
    EXPECT_EQ(response.status, 200) << uri;
    EXPECT_EQ(response.content_type, "text/html") << uri;
    EXPECT_EQ(response.body, kPage) << uri;
    ASSERT_TRUE(response.policy) << uri;
  }
}

TEST_F(AssetServiceTest, ThePagePolicyAllowsOnlyItsOwnScriptByHash) {
  build(false);
  AssetResponse response = get("kestrum://localhost/");
  // Compared whole, so the order of the directives counts. The origin given to window_policy
  // appears in connect-src, and the table's hash ends script-src.
  EXPECT_EQ(*response.policy,
            "default-src 'self'; connect-src ipc: kestrum://localhost; img-src 'self' blob: data:; "
            "style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-AAAA'");
  EXPECT_EQ(response.policy->find("nonce"), std::string::npos);
}

TEST_F(AssetServiceTest, TheStyleSheetAndScriptAreServedWithTheirTypesAndNoPolicy) {
  build(false);
  AssetResponse style = get("kestrum://localhost/assets/index-a.css");
  EXPECT_EQ(style.content_type, "text/css");
  EXPECT_EQ(style.body, kStyle);
  EXPECT_FALSE(style.policy);
  // The query must not take part in the lookup: with ?v=2 kept, the path would match no key and
  // the page would come back.
  AssetResponse script = get("kestrum://localhost/assets/index-b.js?v=2");
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_EQ(script.body, kScript);
}

TEST_F(AssetServiceTest, ADamagedStreamServesThePageInstead) {
  build(true);
  AssetResponse response = get("kestrum://localhost/assets/index-a.css");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "text/html");
  EXPECT_EQ(response.body, kPage);
}

TEST_F(AssetServiceTest, AMissingPageIsTheOnlyFailure) {
  build(false);
  entries_.pop_back();
  // The table was made from three entries, so it is made again once the list has shrunk. With no
  // page left, the fallback has nothing to serve.
  table_ = AssetTable{entries_, {&kHash, 1}, {}};
  AssetResponse response = get("kestrum://localhost/");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
}

TEST(EmbeddedAssets, TheBuiltInPageHasItsScriptHashAndNoInlineScript) {
  const AssetTable& table = embedded_asset_table();
  AssetResponse page = serve_asset(table, served_policy(), "", "/");
  ASSERT_EQ(page.status, 200);
  ASSERT_TRUE(page.policy);
  // Tells this policy from the window's, whose connect-src begins with ipc: instead.
  EXPECT_NE(page.policy->find("connect-src 'self'"), std::string::npos);
  auto script_src = page.policy->substr(page.policy->find("script-src"));
  EXPECT_TRUE(script_src.starts_with("script-src 'self' 'sha256-")) << script_src;
  // Equal counts mean the page adds no hash of its own to the table-wide ones.
  EXPECT_EQ(policy_hashes(table, "/index.html").size(), table.global_script_hashes.size());
}

TEST(PercentDecode, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(percent_decode("a%2Eb"), "a.b");
  // Neither escape has two hex digits, zz being no hex and %4 ending early, so both stay as
  // written.
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%FF"), "\xEF\xBF\xBD");
  // C3 B6 is one valid two-byte character, so validity is judged on the decoded bytes together,
  // not escape by escape.
  EXPECT_EQ(percent_decode("%C3%B6"), "\xC3\xB6");
}

// The window host reads the command name of kestrum://localhost/ipc/<name> through
// percent_decode; a name no handler serves is answered with its repaired text, one U+FFFD per
// maximal invalid subsequence (E2 82 is one truncated sequence, F0 9F 98 another).
TEST(PercentDecode, AMalformedCommandNameIsNotFoundUnderItsRepairedText) {
  // The underscore cuts E2 82 short, giving one replacement; FF cuts F0 9F 98 short and is itself
  // invalid, giving two more.
  app::CommandAnswer answer = app::command_not_found_answer(percent_decode("get%E2%82_status%F0%9F%98%FF"));
  EXPECT_EQ(answer.kind, app::CommandAnswer::Kind::error);
  EXPECT_EQ(answer.body, "\"Command get\xEF\xBF\xBD_status\xEF\xBF\xBD\xEF\xBF\xBD not found\"");
}

}  // namespace
}  // namespace kestrum::shell

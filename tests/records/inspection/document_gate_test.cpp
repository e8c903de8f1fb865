// The stored-document envelope: the schemaVersion gate with its codes and messages, record
// and syntax errors, and the file writer's split between serializing and finishing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "records/document.hpp"
#include "records/reference.hpp"

namespace kestrum::records {
namespace {

// Checks stored documents on the way in and on the way out. Reading tests send short texts through
// the version gate, or through the gate and the record reader, and compare the whole error.
// Writing tests use a real descriptor on a temporary file and check both the bytes and the step at
// which a failure is reported. The step then decides which code and message document_write_error
// builds, and whether it names the document or the temporary path.
constexpr std::string_view kPath = "/lib/Recipe A/recipe.json";

TEST(DocumentGate, SchemaVersionMustBeTheNumberOne) {
  struct Case {
    std::string_view text;
    std::string_view code;  // empty: passes the gate
    std::string_view message;
  };
  // A whole number other than 1 counts as an unsupported version, even 0. A string, 1.0, -1, null,
  // a missing member or an array around the object counts as no numeric version and gets the
  // invalid code. Syntax errors are worded separately and carry a position: in the last text the
  // closing brace is the 20th character, hence column 20.
  const Case kCases[] = {
      {R"({"schemaVersion":1})", "", ""},
      {R"({"schemaVersion":2})", "recipe_schema_unsupported",
       "Recipe file '/lib/Recipe A/recipe.json' uses schema version 2, but this application supports "
       "version 1. The file was left unchanged."},
      {R"({"schemaVersion":0})", "recipe_schema_unsupported",
       "Recipe file '/lib/Recipe A/recipe.json' uses schema version 0, but this application supports "
       "version 1. The file was left unchanged."},
      {R"({"schemaVersion":"1"})", "recipe_json_invalid",
       "Recipe file '/lib/Recipe A/recipe.json' does not declare a numeric schemaVersion."},
      {R"({"schemaVersion":1.0})", "recipe_json_invalid",
       "Recipe file '/lib/Recipe A/recipe.json' does not declare a numeric schemaVersion."},
      {R"({"schemaVersion":-1})", "recipe_json_invalid",
       "Recipe file '/lib/Recipe A/recipe.json' does not declare a numeric schemaVersion."},
      {R"({"schemaVersion":null})", "recipe_json_invalid",
       "Recipe file '/lib/Recipe A/recipe.json' does not declare a numeric schemaVersion."},
      {R"({"recipeId":"r"})", "recipe_json_invalid",
       "Recipe file '/lib/Recipe A/recipe.json' does not declare a numeric schemaVersion."},
      {R"([{"schemaVersion":1}])", "recipe_json_invalid",
       "Recipe file '/lib/Recipe A/recipe.json' does not declare a numeric schemaVersion."},
      {"", "recipe_json_invalid",
       "Recipe file '/lib/Recipe A/recipe.json' is invalid: EOF while parsing a value at line 1 column 0"},
      {"{\"schemaVersion\":1,}", "recipe_json_invalid",
       "Recipe file '/lib/Recipe A/recipe.json' is invalid: trailing comma at line 1 column 20"},
  };
  for (const auto& c : kCases) {
    auto value = parse_versioned_document(c.text, kRecipeDocument, kPath);
    if (c.code.empty()) {
      // An accepted text has no error to compare, so the loop moves on before error() is used.
      EXPECT_TRUE(value) << c.text;
      continue;
    }
    // ASSERT leaves the test on a mismatch, which keeps the next lines from calling error() on a
    // result that holds a value.
    ASSERT_FALSE(value) << c.text;
    EXPECT_EQ(value.error().code, c.code) << c.text;
    EXPECT_EQ(value.error().message, c.message) << c.text;
  }
  // The document kind supplies both the code prefix and the noun in the message, so the same gate
  // answers for projects with their own words.
  auto project = parse_versioned_document(R"({"schemaVersion":3})", kProjectDocument, "/p/project.json");
  ASSERT_FALSE(project);
  EXPECT_EQ(project.error(),
            (model::CommandError{"project_schema_unsupported",
                                "Project file '/p/project.json' uses schema version 3, but this application "
                                "supports version 1. The file was left unchanged."}));
}

TEST(DocumentGate, RecordErrorsCarryNoPosition) {
  // Version 1 passes the gate, so this error comes from the record reader. The message ends at the
  // missing field, without the line and column that a syntax error has.
  auto read = read_document_text<model::ReferenceAsset>(R"({"schemaVersion":1,"id":"r"})",
                                                        kProjectDocument, "/p/project.json");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), (model::CommandError{"project_json_invalid",
                                              "Project file '/p/project.json' is invalid: missing field `createdAtMs`"}));
}

class DocumentFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("irecords_document_" + std::to_string(::getpid()) + ".json");
  }
  // Removing a path that does not exist is no error, so this also works when a test stops before
  // it creates the file.
  void TearDown() override { std::filesystem::remove(path_); }
  std::filesystem::path path_;
};

model::ReferenceAsset asset_of_size(std::size_t name_bytes) {
  model::ReferenceAsset asset;
  asset.id = "reference-1";
  // Only the camera name grows, so the written text is longer than name_bytes. With 20000 it
  // passes two full buffers (16384 bytes); with 10 it stays within one.
  asset.camera_name = std::string(name_bytes, 'c');
  asset.raw_image_relative_path = "reference-1/reference_raw.jpg";
  return asset;
}

TEST_F(DocumentFile, WritesThePrettyTextAndOneLineFeed) {
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  auto asset = asset_of_size(20000);  // spills the 8192-byte buffer twice
  {
    // The inner block ends the writer's life before the descriptor is closed, and the file is read
    // back only after that.
    json::FileOutput out(fd);
    ASSERT_TRUE(write_document_file(asset, out));
  }
  ::close(fd);
  std::FILE* f = std::fopen(path_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  char buffer[4096];
  // Reads blocks of up to 4096 bytes until fread returns 0; the last block may be shorter, so n
  // and not the buffer size is appended.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  EXPECT_EQ(bytes, *document_file_text(asset));
  // The brace just before the line feed shows that there is exactly one; a second would make the
  // last two bytes both line feeds.
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "}\n");
}

TEST_F(DocumentFile, FailureWhileTheTextGoesOutIsASerializeFailure) {
  // A read-only descriptor: the first spill of the buffer fails.
  { std::FILE* f = std::fopen(path_.c_str(), "wb"); std::fclose(f); }
  // Opening without O_CREAT needs the file to exist, which is why an empty one is made first.
  int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    json::FileOutput out(fd);
    auto written = write_document_file(asset_of_size(20000), out);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().step, DocumentWriteStep::Serialize);
    auto error = document_write_error(kRecipeDocument, "Line A", "/t/recipe.x.tmp", written.error());
    EXPECT_EQ(error.code, "recipe_json_write_failed");
    // The system's own wording is taken from the failure instead of being spelled out, so the test
    // does not depend on the platform's error text.
    EXPECT_EQ(error.message, "Unable to serialize recipe 'Line A': " + written.error().message);
  }
  {
    json::FileOutput out(fd);
    auto written = write_document_file(asset_of_size(10), out);  // fits the buffer: fails at the flush
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().step, DocumentWriteStep::Flush);
    // A flush failure names the temporary file, where the serialize failure above names the
    // document.
    auto error = document_write_error(kProjectDocument, "P", "/t/project.x.tmp", written.error());
    EXPECT_EQ(error.code, "project_write_failed");
    EXPECT_EQ(error.message, "Unable to flush temporary file '/t/project.x.tmp': " + written.error().message);
  }
  ::close(fd);
}

TEST(DocumentFileErrors, FinishAndNonFiniteTexts) {
  auto finish = document_write_error(kRecipeDocument, "R", "/t/r.tmp",
                                     DocumentWriteFailure{DocumentWriteStep::Finish, "No space left on device"});
  EXPECT_EQ(finish, (model::CommandError{"recipe_write_failed",
                                        "Unable to finish temporary file '/t/r.tmp': No space left on device"}));
  model::ReferenceComparisonSettings settings;
  settings.difference_threshold_percent = 1.0 / 0.0;
  // JSON has no spelling for infinity, so the text is refused, and the error gives the member by
  // its JSON key.
  auto text = document_file_text(settings);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, "non-finite number in member `differenceThresholdPercent`");
}

}  // namespace
}  // namespace kestrum::records

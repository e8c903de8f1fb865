// A fully populated recipe and project through every form: compact text, pretty text, the
// document file, the JSON value, and the borrowed, owned and text readers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "inspection_records/sample_documents.hpp"
#include "json/parse.hpp"
#include "records/document.hpp"
#include "records/project.hpp"
#include "records/recipe.hpp"

namespace kestrum::records {
namespace {

// Sends one document through every writer and reader and requires equality after each step:
// compact text, the parsed value, the borrowed and slice readers, the pretty file text, and a real
// file written through a descriptor. The tests below run it on a recipe and a project, then check
// how a non-finite number is refused. ASSERT stops the function at the first form that cannot be
// read, because later steps dereference its result.
template <class T>
void expect_round_trips(const T& document, const DocumentKind& kind) {
  std::string compact = to_json(document);
  auto compact_value = json::parse(compact);
  ASSERT_TRUE(compact_value);
  EXPECT_EQ(*compact_value, to_value(document));
  auto borrowed = from_borrowed_value<T>(*compact_value);
  ASSERT_TRUE(borrowed) << borrowed.error().message;
  EXPECT_EQ(*borrowed, document);
  auto sliced = from_json_slice<T>(compact);
  ASSERT_TRUE(sliced) << sliced.error().display();
  EXPECT_EQ(*sliced, document);

  auto file_text = document_file_text(document);
  ASSERT_TRUE(file_text);
  EXPECT_EQ(file_text->back(), '\n');
  // The file text is laid out differently, so it is parsed and written again in compact form
  // before the two are compared.
  EXPECT_EQ(json::to_compact_text(*json::parse(*file_text)), json::to_compact_text(to_value(document)));
  auto stored = read_document_text<T>(*file_text, kind, "/lib/x.json");
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(*stored, document);
  EXPECT_TRUE(same_document(*stored, document));

  // The process id in the name keeps test processes running at the same time from overwriting each
  // other's file.
  auto path = std::filesystem::temp_directory_path() / ("irecords_round_trip_" + std::to_string(::getpid()));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    // The block ends the output's life before the descriptor is closed, so nothing it does on
    // destruction meets a closed descriptor.
    json::FileOutput out(fd);
    ASSERT_TRUE(write_document_file(document, out));
  }
  ::close(fd);
  int in = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  std::string bytes;
  char buffer[4096];
  // A read may return fewer bytes than asked for, so the loop appends what came and stops at end
  // of file or on an error.
  for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(in);
  std::filesystem::remove(path);
  // Both writing paths must agree byte for byte, including the final newline, not just in the
  // value they hold.
  EXPECT_EQ(bytes, *file_text);
}

TEST(DocumentRoundTrip, FullyPopulatedRecipe) {
  auto recipe = testing::sample_recipe();
  expect_round_trips(recipe, kRecipeDocument);
  // The pretty text keeps floats with their point and texts with their escapes.
  auto text = document_file_text(recipe);
  // The point matters for reading back: the parser takes 5 as an unsigned integer and 5.0 as a
  // float, and values of different kinds are not equal.
  EXPECT_NE(text->find("\"targetValue\": 5.0,"), std::string::npos);
  EXPECT_NE(text->find("\"tolerancePlus\": 1e-7,"), std::string::npos) << *text;
  EXPECT_NE(text->find("\"description\": \"Checks the label\\nand the gap.\","), std::string::npos);
}

TEST(DocumentRoundTrip, FullyPopulatedProject) { expect_round_trips(testing::sample_project(), kProjectDocument); }

TEST(DocumentRoundTrip, NonFiniteRequiredFloatIsRefusedBeforeAnythingIsWritten) {
  auto recipe = testing::sample_recipe();
  // JSON has no notation for infinity, so the file writers must refuse this required member and
  // name it in the error.
  recipe.draft.inspection.alignment.minimum_score = std::numeric_limits<double>::infinity();
  auto text = document_file_text(recipe);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, "non-finite number in member `minimumScore`");
  auto path = std::filesystem::temp_directory_path() / ("irecords_non_finite_" + std::to_string(::getpid()));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    json::FileOutput out(fd);
    auto written = write_document_file(recipe, out);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().step, DocumentWriteStep::Serialize);
  }
  ::close(fd);
  // The file was created empty by the open call. A size of zero shows that the failure came before
  // any byte went out, so no half-written document is left.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  std::filesystem::remove(path);
  // The compact form of a command result writes null there instead.
  EXPECT_NE(to_json(recipe).find(R"("minimumScore":null)"), std::string::npos);
}

}  // namespace
}  // namespace kestrum::records

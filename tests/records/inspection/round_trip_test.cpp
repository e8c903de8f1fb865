// A fully populated recipe and project through every form: compact text, pretty text, the
// document file, the JSON value, and the borrowed, owned and text readers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "sample_documents.hpp"
#include "json/parse.hpp"
#include "records/document.hpp"
#include "records/project.hpp"
#include "records/recipe.hpp"
#include "records/report_receipt.hpp"

namespace kestrum::records {
namespace {

// Takes one document through its writers and readers and compares what comes back with the
// original. The compact text goes first, then the pretty file text, which is also written to a
// temporary file and read back as bytes. A failing ASSERT in here returns from this helper alone,
// so the calling test carries on with its next line.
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
  // Parsing the pretty text and writing it out compactly drops its line breaks and indents, so the
  // two strings can be compared directly.
  EXPECT_EQ(json::to_compact_text(*json::parse(*file_text)), json::to_compact_text(to_value(document)));
  auto stored = read_document_text<T>(*file_text, kind, "/lib/x.json");
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(*stored, document);
  EXPECT_TRUE(same_document(*stored, document));

  // The process id keeps test processes that run at the same time apart. The recipe and project
  // tests share this name, which works because the file is removed below and O_TRUNC empties a
  // leftover one.
  auto path = std::filesystem::temp_directory_path() / ("irecords_round_trip_" + std::to_string(::getpid()));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    // The inner block ends the life of out before the descriptor is closed, so its destructor
    // cannot touch a closed descriptor.
    json::FileOutput out(fd);
    ASSERT_TRUE(write_document_file(document, out));
  }
  ::close(fd);
  int in = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  std::string bytes;
  char buffer[4096];
  // read returns 0 at the end and -1 on an error, and both end the loop; a failed read then shows
  // up as missing bytes in the comparison below. A read can be short, so n bytes are appended, not
  // the whole buffer.
  for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(in);
  std::filesystem::remove(path);
  EXPECT_EQ(bytes, *file_text);
}

TEST(DocumentRoundTrip, FullyPopulatedRecipe) {
  auto recipe = testing::sample_recipe();
  expect_round_trips(recipe, kRecipeDocument);
  // The pretty text keeps floats with their point and texts with their escapes.
  auto text = document_file_text(recipe);
  // 5.0 is the target of the main tolerance in sample_tool and 1e-7 the plus value of its height
  // tolerance, so a change to that sample must be carried over to these strings.
  EXPECT_NE(text->find("\"targetValue\": 5.0,"), std::string::npos);
  EXPECT_NE(text->find("\"tolerancePlus\": 1e-7,"), std::string::npos) << *text;
  // The sample holds a real line break here; the file must hold a backslash and an n instead.
  EXPECT_NE(text->find("\"description\": \"Checks the label\\nand the gap.\","), std::string::npos);
}

TEST(DocumentRoundTrip, FullyPopulatedProject) { expect_round_trips(testing::sample_project(), kProjectDocument); }

TEST(DocumentRoundTrip, NonFiniteRequiredFloatIsRefusedBeforeAnythingIsWritten) {
  auto recipe = testing::sample_recipe();
  // JSON has no number for infinity, so the text writer returns an error that names the member,
  // and the file writer fails in its Serialize step.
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
  // Measured after out is gone and the descriptor is closed, so bytes written late would count
  // too.
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  std::filesystem::remove(path);
  // The compact form of a command result writes null there instead.
  EXPECT_NE(to_json(recipe).find(R"("minimumScore":null)"), std::string::npos);
}

TEST(StoredResultRoundTrip, InspectionResultThroughTheBufferedFileReader) {
  model::ReferenceInspectionResult result;
  result.evidence_context_id = "ev";
  result.reference_id = "reference-7";
  result.alignment_score = 0.75;
  for (int i = 0; i < 2000; ++i) {  // larger than one read buffer
    model::ReferenceRoiInspectionResult roi;
    roi.roi_id = "roi-" + std::to_string(i);
    roi.aligned_x = -i;
    // Odd entries fail with a reason and even ones pass without: roi-3 gets aligned_x -3, Failed
    // and a text, while roi-4 gets -4, Ok and no reason.
    roi.failure_reason = i % 2 ? std::optional<std::string>("Aligned ROI is out of image bounds.") : std::nullopt;
    roi.decision = i % 2 ? model::ReferenceInspectionDecision::Failed : model::ReferenceInspectionDecision::Ok;
    result.roi_results.push_back(roi);
  }
  auto text = document_file_text(result);
  ASSERT_TRUE(text);
  auto path = std::filesystem::temp_directory_path() / ("irecords_result_" + std::to_string(::getpid()));
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text->data(), 1, text->size(), f);
    std::fclose(f);
  }
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  json::FileInput input(fd);
  auto read = from_json_reader<model::ReferenceInspectionResult>(input);
  ::close(fd);
  std::filesystem::remove(path);
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(*read, result);
  EXPECT_EQ(from_json_slice<model::ReferenceInspectionResult>(*text), result);
}

TEST(StoredResultRoundTrip, OptionalReceiptReadsNullAsNone) {
  // Two layers: the outer one tells whether reading worked, the inner one whether there is a
  // receipt. A null with blanks around it is a successful read of no receipt.
  auto none = from_json_slice<std::optional<model::ReportArtifactReceipt>>(" null ");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  model::ReportArtifactReceipt receipt{1, "r", 2, "/o", "/o/r.json", "/o/c.jpg", std::nullopt, std::nullopt,
                                       std::nullopt, "/o/c.csv", std::nullopt};
  auto some = from_json_slice<std::optional<model::ReportArtifactReceipt>>(*to_json_pretty(receipt));
  // Both layers must hold a value before the double dereference below.
  ASSERT_TRUE(some && *some);
  EXPECT_EQ(**some, receipt);
}

}  // namespace
}  // namespace kestrum::records

// The automatic-measurement export: the 35 CSV cells of a run with two tools (three values and
// none), numbers, quoting and empty cells; the run id check before any folder; CSV then JSON
// into one run folder with both in its manifest; the file and manifest failures.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "application/archive/read_result_manifest.hpp"
#include "application/archive/validate_auto_measurement_run_id.hpp"
#include "application/auto_measurement_exports/auto_measurement_csv.hpp"
#include "application/auto_measurement_exports/write_auto_measurement_export.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::application {
namespace {

namespace fs = std::filesystem;
using model::AutoMeasurementExportFormat;

// Splits one record and undoes the quoting. From "a ""b""",c the first quote opens the cell, each
// doubled quote adds one quote, the last quote closes it and the comma starts the next, which
// gives a "b" and c. Starting with one empty cell makes n separators give n + 1 cells.
std::vector<std::string> split_csv_line(const std::string& line) {
  std::vector<std::string> cells{""};
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // This has to be tested before the single quote below. Otherwise a doubled quote would close
    // and reopen the cell and its character would be lost. It applies only inside quotes, so an
    // empty quoted cell still opens and closes properly.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back() += '"';
      // Steps over the second quote of the pair, which would otherwise be read as a closing one.
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// Records split at line feeds outside quotes.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::string line;
  bool quoted = false;
  for (char c : text) {
    // A doubled quote flips the flag twice and leaves it as it was, so pairs need no special case
    // here. The quotes stay in the line, because split_csv_line needs them.
    if (c == '"') quoted = !quoted;
    // A line feed inside quotes stays in the record. The message with two lines therefore ends up
    // in one cell and does not add a row.
    if (c == '\n' && !quoted) {
      rows.push_back(split_csv_line(line));
      line.clear();
    } else {
      line += c;
    }
  }
  // The loop stores a record only at its line feed. Without this check, a last record lacking one
  // would be dropped in silence.
  EXPECT_TRUE(line.empty()) << "no final line feed";
  return rows;
}

// The first tool has three values and the second none. The CSV gets one row for each value and one
// for a tool without values, so with the header there are 1 + 3 + 1 = 5 rows.
model::AutoMeasurementExportRequest two_tool_run(std::string run_id = "run-1") {
  model::AutoMeasurementExportRequest request;
  request.recipe_name = "Bracket, rev \"B\"";
  request.frame_source = "Synthetic camera";
  request.result.run_id = std::move(run_id);
  request.result.created_at_ms = 1700000000123;
  request.result.frame_size = {1280, 720};
  model::AutoMeasurementToolResult first;
  first.tool_id = "t1";
  first.tool_name = "Gap";
  first.tool_type = model::AutoMeasurementToolType::Width;
  first.evaluation_mode = model::AutoMeasurementEvaluationMode::ToleranceCheck;
  first.status = model::AutoMeasurementResultStatus::Measured;
  first.quality.level = model::AutoMeasurementQualityLevel::Good;
  first.quality.score = 0.5;
  first.message = "line one\nline two";
  first.diagnostics.trustworthiness.main_issue = "none, really";
  model::AutoMeasurementValue value;
  value.label = "Width";
  value.value = 2.5;
  // NaN has no form in either output: the CSV leaves the cell empty and the JSON writes null.
  value.pixels = std::nan("");
  value.unit = "mm";
  value.tolerance.status = model::AutoMeasurementResultStatus::Measured;
  // Values are written with two decimals, so this becomes -0.50.
  value.tolerance.lower_limit = -0.499;
  value.tolerance.unit = "mm";
  // The vector holds three copies, so the two changes below touch only the second and third value
  // and leave the first as set above.
  first.values = {value, value, value};
  // The double nearest to 1.005 lies just below it, so two decimals give 1.00 and not 1.01.
  first.values[1].millimeters = 1.005;
  first.values[2].label = "Height";
  model::AutoMeasurementRepeatabilitySummary repeatability;
  repeatability.quality = model::AutoMeasurementDiagnosticStatus::Warning;
  repeatability.valid_runs = 7;
  // 0.125 is exact in binary and lies midway between two results. The expected 0.12 is the tie
  // going to the even digit.
  repeatability.range = 0.125;
  repeatability.unit = "px";
  first.diagnostics.repeatability = repeatability;
  model::AutoMeasurementToolResult second;
  second.tool_id = "t2";
  second.tool_name = "Hole";
  // The expected cell is 1, and the other tool's score stays 0.5. Scores are rounded more finely
  // than values and carry no padding zeros, unlike the 2.50 of a value.
  second.quality.score = 1.0000004;
  request.result.results = {first, second};
  return request;
}

TEST(AutoMeasurementCsvTest, EveryCellOfARunWithAndWithoutValues) {
  // The CSV text keeps the blanks around the run id, as the RunId case below expects. Trimming
  // belongs to the validation done by the export.
  const std::string text = auto_measurement_csv_text(two_tool_run(" run-1 "));
  EXPECT_EQ(kAutoMeasurementCsvHeader.size(), 438u);
  ASSERT_TRUE(text.starts_with(kAutoMeasurementCsvHeader));
  const auto rows = parse_csv(text);
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), 35u);
  const std::vector<std::string>& header = rows[0];
  // Finds a cell by its header text, so the cases do not depend on column positions. Row 0 is the
  // header, rows 1 to 3 are the first tool's values and row 4 is the second tool.
  auto cell = [&](std::size_t row, std::string_view column) {
    const auto at = std::ranges::find(header, column);
    EXPECT_NE(at, header.end()) << column;
    return rows[row][static_cast<std::size_t>(at - header.begin())];
  };
  struct Case {
    std::size_t row;
    const char* column;
    const char* cell;
  };
  const std::vector<Case> cases{
      {1, "RunId", " run-1 "},          {1, "TimestampMs", "1700000000123"},
      {1, "RecipeName", "Bracket, rev \"B\""}, {1, "FrameWidth", "1280"},
      {1, "ToolType", "width"},         {1, "EvaluationMode", "tolerance-check"},
      {1, "ResultStatus", "measured"},  {1, "ValueLabel", "Width"},
      {1, "ResultValue", "2.50"},       {1, "Pixels", ""},
      {1, "Millimeters", ""},           {2, "Millimeters", "1.00"},
      {1, "LowerLimit", "-0.50"},       {1, "UpperLimit", ""},
      {1, "FeatureQuality", "good"},    {1, "OverallScore", "0.5"},
      {4, "OverallScore", "1"},         {1, "RepeatabilityStatus", "warning"},
      {1, "RepeatabilitySampleCount", "7"}, {1, "RepeatabilityRange", "0.12"},
      {1, "RepeatabilityStdDev", ""},   {1, "RepeatabilityUnit", "px"},
      {1, "Message", "line one\nline two"}, {1, "MainIssue", "none, really"},
      {3, "ValueLabel", "Height"},      {4, "ToolId", "t2"},
      {4, "RepeatabilityStatus", ""},   {4, "RepeatabilitySampleCount", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cell(c.row, c.column), c.cell) << c.row << " " << c.column;
  // The row of the tool without values leaves ValueLabel to ToleranceUnit empty.
  for (std::size_t column = 11; column < 20; ++column) EXPECT_EQ(rows[4][column], "") << header[column];
  // These two look at the raw text, because the parser has already removed the quoting from the
  // cells.
  EXPECT_NE(text.find("\"line one\nline two\""), std::string::npos);
  EXPECT_NE(text.find("\"Bracket, rev \"\"B\"\"\""), std::string::npos);
}

TEST(AutoMeasurementRunIdTest, OnlyPlainIdsAfterTrimming) {
  // Blanks, tabs and line feeds at the ends are trimmed, and the case of the letters is kept. The
  // list below shows that a blank inside is refused, and that only ASCII letters count.
  EXPECT_EQ(validate_auto_measurement_run_id(" \tab-C_9\n").value_or(""), "ab-C_9");
  for (const char* bad : {"", "   ", "a.b", "..", "a/b", "a b", "a\\b", "ré", "a\u00a0b"}) {
    auto refused = validate_auto_measurement_run_id(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().code, "auto_measurement_run_id_invalid");
    EXPECT_EQ(refused.error().message, "Auto Measurement run id may contain only letters, numbers, '-' and '_'.");
    EXPECT_TRUE(refused.error().recoverable);
  }
}

class AutoMeasurementExportTest : public ::testing::Test {
 protected:
  platform::testing::TempDir temp;
  // The fixture only names this folder and does not create it, so its existence tells whether an
  // export got as far as the disk.
  fs::path root = temp.path() / "AutoMeasurements";
  platform::PosixFileSystem posix;
  platform::FaultInjectingFileSystem faults{posix};
  platform::SequenceUuidSource uuids;
  platform::DurablePorts ports{faults, uuids};
  // The time differs from the created_at_ms of the run, 1700000000123, so the test can tell that
  // the receipt carries the time of the export.
  platform::FixedClock clock{1700000009999};
};

TEST_F(AutoMeasurementExportTest, CsvThenJsonLandSideBySideInTheManifest) {
  // The blanks around the id are trimmed before the folder is named, so this export and the JSON
  // one below, which passes run-7, share one folder.
  auto csv = export_auto_measurement_task(ports, clock, root, two_tool_run("  run-7 "), AutoMeasurementExportFormat::Csv);
  ASSERT_TRUE(csv) << csv.error().message;
  EXPECT_EQ(csv->run_id, "run-7");
  EXPECT_EQ(csv->path, (root / "run-7" / "auto_measurement_result.csv").string());
  EXPECT_EQ(csv->filename, "auto_measurement_result.csv");
  EXPECT_EQ(csv->created_at_ms, 1700000009999u);
  const std::string csv_bytes = platform::testing::read_file(csv->path).value_or("");
  // The file starts with the UTF-8 byte order mark. auto_measurement_csv_text starts directly with
  // the header, so the mark is added when the file is written.
  EXPECT_TRUE(csv_bytes.starts_with("\xEF\xBB\xBFRunId,")) << csv_bytes.substr(0, 10);

  auto json = export_auto_measurement_task(ports, clock, root, two_tool_run("run-7"), AutoMeasurementExportFormat::Json);
  ASSERT_TRUE(json) << json.error().message;
  const std::string json_bytes = platform::testing::read_file(json->path).value_or("");
  EXPECT_TRUE(json_bytes.starts_with("{\n  \"recipeName\": ")) << json_bytes.substr(0, 30);
  EXPECT_TRUE(json_bytes.ends_with("\n}")) << "no line feed after the closing brace";
  EXPECT_NE(json_bytes.find("\"pixels\": null"), std::string::npos) << "NaN is written as null";

  // Reading with verify hashes both files again, so the entries match the bytes on disk. The
  // second export added its entry and kept the first.
  auto manifest = read_result_manifest(ports, root / "run-7", true);
  ASSERT_TRUE(manifest) << manifest.error().message;
  ASSERT_EQ(manifest->files.size(), 2u);
  EXPECT_EQ(manifest->files[0].name, "auto_measurement_result.csv");
  EXPECT_EQ(manifest->files[1].name, "auto_measurement_result.json");
  // The complete listing also shows that no temporary file or backup is left behind.
  EXPECT_EQ(platform::testing::list_names(root / "run-7"),
            (std::vector<std::string>{"auto_measurement_result.csv", "auto_measurement_result.json",
                                      "paid-result-manifest.json"}));
}

TEST_F(AutoMeasurementExportTest, ABadIdWritesNothingAndFailuresNameTheirStep) {
  for (const char* id : {"a/b", "..", "a b"}) {
    auto refused = export_auto_measurement_task(ports, clock, root, two_tool_run(id), AutoMeasurementExportFormat::Csv);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "auto_measurement_run_id_invalid");
  }
  EXPECT_FALSE(fs::exists(root));
  // An empty log means that the id is refused before the file system is asked for anything, not
  // just before something is written.
  EXPECT_TRUE(faults.log().empty());

  {
    // Each block has its own fault port, so its planned failure cannot reach the exports that
    // follow.
    platform::FaultInjectingFileSystem failing{posix};
    failing.fail_at(platform::FsOperation::mkdir, 1, EACCES);
    platform::DurablePorts failing_ports{failing, uuids};
    auto refused = export_auto_measurement_task(failing_ports, clock, root, two_tool_run(), AutoMeasurementExportFormat::Csv);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "auto_measurement_export_directory_failed");
    EXPECT_TRUE(refused.error().message.starts_with("Unable to create Auto Measurement export directory '")) << refused.error().message;
  }
  {
    platform::FaultInjectingFileSystem failing{posix};
    failing.fail_at(platform::FsOperation::create_exclusive, 1, EIO);
    platform::DurablePorts failing_ports{failing, uuids};
    auto refused = export_auto_measurement_task(failing_ports, clock, root, two_tool_run(), AutoMeasurementExportFormat::Csv);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "auto_measurement_export_write_failed");
    // The message names the final path of the export, whichever file the failed call was creating.
    EXPECT_TRUE(refused.error().message.starts_with("Unable to write Auto Measurement export '" +
                                                    (root / "run-1" / "auto_measurement_result.csv").string() + "': "))
        << refused.error().message;
    // An artifact that was not written must not be recorded, so the manifest step is never
    // reached.
    EXPECT_FALSE(fs::exists(root / "run-1" / "paid-result-manifest.json"));
  }
  // A manifest step that fails leaves the new file and answers the manifest's error.
  fs::create_directories(root / "run-1" / ".paid_result_manifest.replace.bak");
  // The directory made above bears the name of a left backup, which must be a regular file. The
  // JSON file is written first and the manifest after it, so the refusal comes too late to stop
  // the file.
  auto refused = export_auto_measurement_task(ports, clock, root, two_tool_run(), AutoMeasurementExportFormat::Json);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Archive manifests and backups must be regular files.");
  EXPECT_TRUE(fs::exists(root / "run-1" / "auto_measurement_result.json"));
}

}  // namespace
}  // namespace kestrum::application

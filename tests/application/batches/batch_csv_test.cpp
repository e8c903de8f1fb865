// The Batch CSV exports: the quoting rule, locale-free numbers (also while the process runs
// under a decimal-comma locale), the three files built from a ledger, and every file read back
// by Python's csv module, as spreadsheet users' scripts read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "application/batches/batch_csv.hpp"
#include "batch_fixture.hpp"
#include "json/parse.hpp"

namespace kestrum::application::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Writes a line holding one cell and drops its last character, the line feed that end() puts
// there. What remains is the cell exactly as it would stand in a file, so a,b comes back with its
// surrounding quotes.
std::string text_cell(std::string_view cell) {
  std::string out;
  BatchCsvLine(out).text(cell).end();
  return out.substr(0, out.size() - 1);
}

std::string number_cell(std::optional<double> value) {
  std::string out;
  BatchCsvLine(out).number(value).end();
  return out.substr(0, out.size() - 1);
}

// Pins both halves of the rule: a comma, a quote, a line feed or a carriage return brings quotes,
// and an inner quote is doubled. A semicolon, a tab, a leading space or a leading equals sign
// changes nothing, because readers split on commas only.
TEST(BatchCsvCell, IsQuotedOnlyForALineBreakAQuoteOrAComma) {
  struct Case {
    std::string_view cell;
    std::string_view written;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line\nfeed", "\"line\nfeed\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"semi;colon", "semi;colon"},
      {" leading space", " leading space"},
      {"tab\there", "tab\there"},
      {"-0", "-0"},
      {"=SUM(A1)", "=SUM(A1)"},  // the operator's own text, kept as written
      {"\xE5\x88\x80,\xE5\x88\x80", "\"\xE5\x88\x80,\xE5\x88\x80\""},
  };
  for (const Case& c : cases) EXPECT_EQ(text_cell(c.cell), c.written) << c.cell;
}

// The sum 0.1 + 0.2 is really 0.30000000000000004; six decimals give 0.300000, and trimming the
// zeros leaves 0.3. A tiny negative value rounds to -0.000000 and keeps its sign, hence -0. Large
// values stay in fixed notation, never with an exponent.
TEST(BatchCsvNumber, HasAtMostSixDecimalsWithoutTrailingZerosAndIsEmptyWhenAbsentOrNotFinite) {
  struct Case {
    std::optional<double> value;
    std::string_view written;
  };
  const Case cases[] = {
      {66.7, "66.7"},
      {100.0, "100"},
      {0.0, "0"},
      {0.1 + 0.2, "0.3"},
      {0.0000001, "0"},
      {-0.0000001, "-0"},
      {-2.5, "-2.5"},
      {123456.1234567, "123456.123457"},
      {1e20, "100000000000000000000"},
      {std::nullopt, ""},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {-std::numeric_limits<double>::infinity(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_cell(c.value), c.written) << (c.value ? std::to_string(*c.value) : "none");
  }
  // The largest double has 309 digits before the decimal point and no fraction, so a number
  // formatted into a short fixed buffer would fail here.
  EXPECT_EQ(number_cell(std::numeric_limits<double>::max()).size(), 309u);
}

// Builds a ledger whose second run lacks an inspection and whose third lacks an automatic
// measurement, so three runs cover a full line and both kinds of gap. Zero runs give a new Batch
// with nothing counted yet.
model::BatchLedger ledger_of(int runs) {
  model::BatchLedger ledger;
  // The recipe name holds a comma and quotes so that the summary has a cell that must be quoted.
  // The runs carry their own recipe name, Line A.
  ledger.session = records::new_batch_session(batch_recipe("Line, \"A\""), recipe_fingerprint(), "B1",
                                              "/pictures/Batches/B1", kStartedAtMs);
  for (int n = 1; n <= runs; ++n) {
    auto run = bound_result("B1", n);
    if (n == 2) run.inspection_result.reset();
    if (n == 3) run.auto_measurement_result.reset();
    // The item is made after the resets, so it agrees with the run, and before the move on the
    // next line, which leaves run unusable.
    ledger.session.run_items.push_back(records::make_batch_run_item(run));
    ledger.runs.push_back(std::move(run));
  }
  // Must follow the loop, since the statistics are meant to cover every run item.
  records::update_batch_statistics(ledger.session);
  return ledger;
}

// Rows as Python's csv module reads the text.
std::optional<Rows> read_with_python(const std::string& text) {
  platform::testing::TempDir dir;
  const fs::path file = dir.path() / "export.csv";
  write_file(file, text);
  // The empty newline argument stops Python from translating line ends before the csv module sees
  // them, so a carriage return inside a quoted cell survives. json.dumps writes pure ASCII by
  // default, which keeps the pipe independent of the locale's encoding.
  const std::string command =
      "python3 -c 'import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", "
      "encoding=\"utf-8\")))))' '" + file.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  // A Python exception shows only in the exit status, because stderr is discarded. Checking it
  // here keeps output from a failed run from being parsed as rows.
  if (::pclose(pipe) != 0) return std::nullopt;
  auto parsed = json::parse(out);
  if (!parsed) return std::nullopt;
  Rows rows;
  for (const auto& row : parsed->as_array()) {
    rows.emplace_back();
    for (const auto& cell : row.as_array()) rows.back().push_back(cell.as_string());
  }
  return rows;
}

class BatchCsvFiles : public ::testing::Test {
 public:
  // A skip raised in SetUp also keeps the test body from running, so machines without Python
  // report skipped tests rather than failures.
  void SetUp() override {
    if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  }
  Rows rows(const std::string& text) {
    auto read = read_with_python(text);
    // ASSERT_TRUE can't be used in a function that returns a value. A failed read is therefore
    // recorded here and the caller goes on with no rows, which a following size assertion catches.
    EXPECT_TRUE(read);
    return read.value_or(Rows{});
  }
};

TEST_F(BatchCsvFiles, TheSummaryOfANewBatchHasItsDataLineWithEmptyOptionalCells) {
  const model::BatchLedger ledger = ledger_of(0);
  const std::string text = build_batch_summary_csv(ledger.session);
  // With no runs the twelve counters, PassRate among them, are written as 0, while the six cells
  // from index 18 on are empty: absent and zero are kept apart. The raw text is compared because a
  // CSV reader would hide the quoting.
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            "B1,\"Line, \"\"A\"\"\",mixed,1760000000000,,active,0,0,0,0,0,0,0,0,0,0,0,0,,,,,,,/pictures/Batches/B1\n");
  const Rows read = rows(text);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].size(), 25u);
  EXPECT_EQ(read[0][11], "PassRate");
  EXPECT_EQ(read[1][1], "Line, \"A\"");
  EXPECT_EQ(build_batch_runs_csv(ledger), std::string(
      "Index,BatchId,RunId,StartedAtMs,RecipeName,RecipeMode,WorkflowStatus,InspectionResult,RoiCount,NgCount,"
      "AutoToolCount,AutoMeasuredCount,AutoOkCount,AutoNgCount,AutoWarningCount,AutoErrorCount,FirstToolName,"
      "FirstMeasurementValue,FirstMeasurementUnit,FirstMeasurementStatus,FirstMeasurementQuality,Message,"
      "OutputFolder,ResultJsonPath\n"));
  const std::string tools = build_batch_tool_results_csv(ledger).value();
  // One line feed means the header alone, without a blank line after it.
  EXPECT_EQ(std::count(tools.begin(), tools.end(), '\n'), 1);
}

TEST_F(BatchCsvFiles, RunsAndToolResultsAreOneLinePerRunAndPerToolOfEveryRun) {
  model::BatchLedger ledger = ledger_of(3);
  const std::string summary = build_batch_summary_csv(ledger.session);
  const Rows summary_rows = rows(summary);
  ASSERT_EQ(summary_rows.size(), 2u);
  EXPECT_EQ(summary_rows[1][6], "3");
  // Two of three is 66.666..., yet the cell reads 66.7: the rate is rounded to one decimal before
  // it gets here, as a number cell alone would keep six.
  EXPECT_EQ(summary_rows[1][11], "66.7");  // two of three passed
  EXPECT_EQ(summary_rows[1][18], "100");   // auto ok rate
  EXPECT_EQ(summary_rows[1][19], "0");

  const Rows runs = rows(build_batch_runs_csv(ledger));
  // Row 0 is the header, so row n of the file belongs to ledger.runs[n - 1].
  ASSERT_EQ(runs.size(), 4u);
  const std::vector<std::string> first = {
      "1", "B1", ledger.runs[0].run_id, std::to_string(ledger.runs[0].started_at_ms), "Line A", "mixed", "passed",
      "ng", "4", "2", "3", "3", "3", "0", "0", "0", "Gap", "11", "mm", "ok", "good",
      "2 of 4 ROI results exceed the difference threshold.", ledger.runs[0].output_folder,
      ledger.runs[0].result_json_path};
  EXPECT_EQ(runs[1], first);
  // The same missing inspection is a dash in this file but an empty cell in the tool results,
  // checked further down.
  EXPECT_EQ(runs[2][7], "-");           // no inspection
  EXPECT_EQ(runs[2][21], "failed");     // its status is the message
  EXPECT_EQ(runs[3][16], "");           // no automatic measurement
  EXPECT_EQ(runs[3][17], "");

  const Rows tools = rows(build_batch_tool_results_csv(ledger).value());
  ASSERT_EQ(tools.size(), 1u + 3u + 3u);  // the third run measured nothing
  EXPECT_EQ(tools[0].size(), 29u);
  const auto& gap = tools[1];
  // The ninth cell is the tool's position within its run, counted from 1; it starts again with
  // each run.
  EXPECT_EQ(std::vector<std::string>(gap.begin(), gap.begin() + 9),
            (std::vector<std::string>{"B1", ledger.runs[0].run_id, std::to_string(ledger.runs[0].started_at_ms),
                                      "Line A", "mixed", "passed", "ng", "2", "1"}));
  // Status and quality are capitalised here, Ok and Good, whereas the runs file writes ok and
  // good. A script that joins the two files has to allow for that.
  EXPECT_EQ(std::vector<std::string>(gap.begin() + 11, gap.begin() + 19),
            (std::vector<std::string>{"Width", "ToleranceCheck", "Ok", "Good", "0.875", "42", "0.5",
                                      "Within tolerance, checked"}));
  // This cell holds a JSON array as text. Its commas and quotes come back intact only if the cell
  // was quoted properly.
  EXPECT_EQ(gap[19].front(), '[');
  EXPECT_NE(gap[19].find("\"unit\":\"mm\""), std::string::npos);
  EXPECT_EQ(gap[21], "NotEvaluated");
  EXPECT_EQ(gap[24], "Unknown");
  EXPECT_EQ(gap[26], "null");
  EXPECT_EQ(tools[2][8], "2");
  EXPECT_EQ(tools[3][8], "3");
  // Row 4 is the first tool of the second run, after the header and the three tools of the first.
  EXPECT_EQ(tools[4][6], "");   // the run without inspection
  EXPECT_EQ(tools[4][7], "0");
}

TEST_F(BatchCsvFiles, ListsOfUnequalLengthGiveAsManyRunLinesAsTheShorterHas) {
  model::BatchLedger ledger = ledger_of(3);
  ledger.runs.pop_back();
  // The session still lists three run items but only two runs remain, so the result is the header
  // and two lines. Pairing by position must stop at the shorter list.
  EXPECT_EQ(rows(build_batch_runs_csv(ledger)).size(), 3u);
}

// A locale with a decimal comma made for the test (Debian ships none compiled).
bool use_decimal_comma_locale(const fs::path& folder) {
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  ::setenv("LOCPATH", folder.c_str(), 1);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) return false;
  // Proves that C formatting in this process now really writes a comma. Without the probe, a
  // locale that loaded but kept the point would let the test pass without testing anything.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  return std::string(probe) == "1,5";
}

TEST_F(BatchCsvFiles, NumbersKeepTheirDecimalPointUnderADecimalCommaLocale) {
  platform::testing::TempDir locales;
  if (!use_decimal_comma_locale(locales.path())) GTEST_SKIP() << "no decimal-comma locale can be made here";
  const model::BatchLedger ledger = ledger_of(3);
  // All three texts are built while the comma locale is active; reading and comparing wait until
  // it has been reset.
  const std::string summary = build_batch_summary_csv(ledger.session);
  const std::string runs = build_batch_runs_csv(ledger);
  const std::string tools = build_batch_tool_results_csv(ledger).value();
  // Returns to the locale every C++ program starts in, so later tests are unaffected and the
  // rebuilds below give the reference text.
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
  EXPECT_EQ(rows(summary)[1][11], "66.7");
  EXPECT_EQ(rows(runs)[1][17], "11");
  EXPECT_EQ(rows(tools)[1][15], "0.875");
  // The same ledger must give identical bytes under both locales, which covers every number in the
  // file and not just the cell picked above.
  EXPECT_EQ(summary, build_batch_summary_csv(ledger.session));
  EXPECT_EQ(tools, build_batch_tool_results_csv(ledger).value());
}

}  // namespace
}  // namespace kestrum::application::testing

// The PDF tools of Debian's qpdf and poppler-utils, run on a file as a reader of the report
// would: exit status, standard output and standard error of each. A tool that is not installed
// is a test failure naming the package that brings it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kestrum::pdf::testing {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline const char* package_of(const std::string& tool) { return tool == "qpdf" ? "qpdf" : "poppler-utils"; }

inline bool tool_installed(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

inline std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `tool` with `arguments`, its output captured in files beside `scratch`.
inline ToolRun run_tool(const std::string& tool, const std::vector<std::string>& arguments,
                        const std::filesystem::path& scratch) {
  ToolRun run;
  if (!tool_installed(tool)) {
    ADD_FAILURE() << tool << " is not installed: install the Debian package " << package_of(tool)
                  << " (scripts/install-deps.sh test)";
    return run;
  }
  const std::filesystem::path out = scratch.string() + "." + tool + ".out";
  const std::filesystem::path err = scratch.string() + "." + tool + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> argv_text{tool};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << tool;
    return run;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

// The value of a "Name:   value" line of pdfinfo.
inline std::string info_field(const std::string& info, const std::string& name) {
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(name + ":")) {
      const std::size_t value = line.find_first_not_of(' ', name.size() + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
  }
  return {};
}

// The lines of a listing after its two heading lines (pdffonts, pdfimages -list).
inline std::vector<std::string> listing_rows(const std::string& listing) {
  std::vector<std::string> rows;
  std::istringstream lines(listing);
  int index = 0;
  for (std::string line; std::getline(lines, line); ++index) {
    if (index >= 2 && !line.empty()) rows.push_back(line);
  }
  return rows;
}

// Checks one PDF file as its readers would: qpdf finds no fault or warning, pdfinfo reads a
// PDF 1.4 of `pages` A4 pages, pdffonts lists exactly one embedded CID TrueType font with a
// ToUnicode map, pdftoppm renders every page without a message, pdfimages lists the one JPEG
// at its size (or none), and pdftotext gives back every text of `expected_texts`.
struct ExpectedPdf {
  int pages = 1;
  std::optional<std::pair<unsigned, unsigned>> image_size;
  std::vector<std::string> expected_texts;
};

inline void expect_readable_pdf(const std::filesystem::path& file, const ExpectedPdf& expected) {
  const ToolRun check = run_tool("qpdf", {"--check", file.string()}, file);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  EXPECT_EQ(check.err, "");

  const ToolRun info = run_tool("pdfinfo", {file.string()}, file);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info_field(info.out, "PDF version"), "1.4");
  EXPECT_EQ(info_field(info.out, "Page size"), "595 x 842 pts (A4)");
  EXPECT_EQ(info_field(info.out, "Pages"), std::to_string(expected.pages));
  EXPECT_EQ(info.err, "");

  const ToolRun fonts = run_tool("pdffonts", {file.string()}, file);
  const std::vector<std::string> font_rows = listing_rows(fonts.out);
  ASSERT_EQ(font_rows.size(), 1u) << fonts.out;
  std::istringstream row(font_rows[0]);
  std::string name, type1, type2, encoding, embedded, subset, unicode;
  row >> name >> type1 >> type2 >> encoding >> embedded >> subset >> unicode;
  EXPECT_EQ(name, "WenQuanYiMicroHeiSubset");
  EXPECT_EQ(type1 + " " + type2, "CID TrueType");
  EXPECT_EQ(encoding, "Identity-H");
  EXPECT_EQ(embedded, "yes");
  EXPECT_EQ(unicode, "yes");

  const ToolRun images = run_tool("pdfimages", {"-list", file.string()}, file);
  const std::vector<std::string> image_rows = listing_rows(images.out);
  if (expected.image_size) {
    ASSERT_EQ(image_rows.size(), 1u) << images.out;
    std::istringstream image(image_rows[0]);
    std::string page, number, type, width, height, color, components, bits, encoding_name;
    image >> page >> number >> type >> width >> height >> color >> components >> bits >> encoding_name;
    EXPECT_EQ(page, std::to_string(expected.pages));
    EXPECT_EQ(width, std::to_string(expected.image_size->first));
    EXPECT_EQ(height, std::to_string(expected.image_size->second));
    EXPECT_EQ(color, "rgb");
    EXPECT_EQ(encoding_name, "jpeg");
  } else {
    EXPECT_TRUE(image_rows.empty()) << images.out;
  }

  const ToolRun render = run_tool("pdftoppm", {"-r", "12", "-png", file.string(), file.string() + ".page"}, file);
  EXPECT_EQ(render.status, 0);
  EXPECT_EQ(render.err, "");

  const ToolRun text = run_tool("pdftotext", {"-enc", "UTF-8", file.string(), "-"}, file);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.err, "");
  for (const std::string& wanted : expected.expected_texts) {
    EXPECT_NE(text.out.find(wanted), std::string::npos) << "missing: " << wanted << "\nin:\n" << text.out;
  }
}

}  // namespace kestrum::pdf::testing

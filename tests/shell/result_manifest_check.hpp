// What every saved result folder must hold after its writer answered: a manifest naming every
// other file of the folder, each with the SHA-256 of its bytes now. For the host tests of the
// commands that save results.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "records/report.hpp"
#include "shell/host_process.hpp"

namespace kestrum::testing {

inline void expect_manifest_lists_every_file(const std::filesystem::path& folder) {
  std::ifstream in(folder / "paid-result-manifest.json", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_TRUE(bytes.ends_with("}\n")) << folder;
  auto manifest = records::from_json_slice<model::Manifest>(bytes);
  ASSERT_TRUE(manifest) << manifest.error().display();
  EXPECT_EQ(manifest->schema_version, 1u);
  std::vector<std::string> listed;
  for (const auto& artifact : manifest->files) {
    listed.push_back(artifact.name);
    std::ifstream file(folder / artifact.name, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(base::sha256_hex(content).value_or(""), artifact.sha256) << artifact.name;
  }
  std::vector<std::string> files = tree(folder);
  std::erase(files, "paid-result-manifest.json");
  EXPECT_EQ(listed, files);
}

}  // namespace kestrum::testing

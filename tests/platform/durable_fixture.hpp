// One folder with one canonical file, the real file system behind a fault port, counting UUIDs,
// and the auxiliary names the operations will use, so a test can name every file exactly.
#pragma once

#include <gtest/gtest.h>

#include "platform/durable_file.hpp"
#include "platform/durable_names.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"
#include "durable_test_support.hpp"

namespace kestrum::platform::testing {

inline constexpr std::string_view kKind = "batch_ledger";

class DurableFixture : public ::testing::Test {
 public:
  DurableFixture() { std::filesystem::create_directory(dir); }

  // The name the n-th UUID of this test gives to a temporary file of the given role.
  Path temp(std::string_view role, std::uint64_t n) const {
    const Uuid uuid = SequenceUuidSource::nth(n);
    if (role == "canonical") return names.canonical_temp(uuid);
    if (role == "commit") return names.commit_temp(uuid);
    if (role == "recovery") return names.recovery_temp(uuid);
    return names.legacy_recovery_temp(uuid);
  }
  std::vector<std::string> backups() const { return names_ending_with(dir, ".bak"); }
  std::vector<std::string> temps() const { return names_ending_with(dir, ".tmp"); }

  TempDir temp_dir;
  Path dir = temp_dir.path() / "ledger";
  Path target = dir / "batch_ledger.json";
  AuxiliaryNames names{target, kKind};
  Path backup = names.commit_backup();
  Path legacy = names.legacy_backup();
  PosixFileSystem posix;
  FaultInjectingFileSystem faults{posix};
  SequenceUuidSource uuids;
  DurablePorts ports{faults, uuids};
};

}  // namespace kestrum::platform::testing

// The ports the durable operations work through: a file system, a UUID source and, where the
// caller keeps one, the memory of the folders it has made durable (durable_directories.hpp).
// Production code uses the real ones; tests pass a failing, stopping or power-cut file system
// and counting UUIDs.
#pragma once

#include "platform/durable_directories.hpp"
#include "platform/file_system.hpp"
#include "platform/uuid.hpp"

namespace kestrum::platform {

struct DurablePorts {
  FileSystem& file_system;
  UuidSource& uuids;
  // None: every folder is flushed as if it were met for the first time.
  DurableDirectories* durable_directories = nullptr;
};

// The real POSIX file system and the kernel's random UUIDs.
DurablePorts default_durable_ports();

}  // namespace kestrum::platform

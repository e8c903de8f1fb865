// The ports the durable operations work through: a file system and a UUID source. Production
// code uses the real ones; tests pass a failing, stopping or power-cut file system and
// counting UUIDs.
#pragma once

#include "platform/file_system.hpp"
#include "platform/uuid.hpp"

namespace kestrum::platform {

struct DurablePorts {
  FileSystem& file_system;
  UuidSource& uuids;
};

// The real POSIX file system and the kernel's random UUIDs.
DurablePorts default_durable_ports();

}  // namespace kestrum::platform

// The reference store: where the files of captured references are written once and read
// back, as one object shared for the life of the process. `LoadedReference` is what a read
// gives: the asset as read and its raw image decoded to RGB at the asset's frame size.
// A store also names the sources of a new reference's id and creation time.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "model/command_error.hpp"
#include "model/reference.hpp"
#include "platform/clock.hpp"
#include "platform/uuid.hpp"

namespace kestrum::application {

struct LoadedReference {
  model::ReferenceAsset asset;
  std::vector<std::uint8_t> rgb;  // frame_size.width × frame_size.height × 3 bytes
};

class ReferenceStore {
 public:
  virtual ~ReferenceStore() = default;
  // Writes the folder of one new reference: the raw image as given, its annotated copy (when
  // the asset names one) and the metadata. Never replaces an existing file.
  virtual std::expected<void, model::CommandError> write(const model::ReferenceAsset& asset,
                                                        std::span<const std::uint8_t> raw_jpeg) = 0;
  // Reads and checks the raw image the asset names; the other two files are not read.
  virtual std::expected<LoadedReference, model::CommandError> read(const model::ReferenceAsset& asset) = 0;

  virtual platform::UuidSource& uuids() = 0;
  virtual const platform::Clock& clock() const = 0;
};

}  // namespace kestrum::application

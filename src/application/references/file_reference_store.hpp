// The reference store over a references root: one folder per reference id holding
// "reference_raw.jpg", "reference_annotated.jpg" and "reference_meta.json", each created
// once under its final name and flushed before the next is started; the folders holding the
// new entries are flushed too, so an acknowledged capture survives a power cut. One lock
// serializes every write and read of the process, decoding and annotation included.
//
// Usage (the AppState builds one over the "references" root):
//   auto store = std::make_shared<FileReferenceStore>(root, ports.durable, ports.clock);
//   auto asset = create_reference_asset(capture, *store);
//   auto loaded = load_reference_asset(*store, asset);
#pragma once

#include <mutex>

#include "application/references/reference_store.hpp"
#include "platform/durable_ports.hpp"
#include "platform/file_system.hpp"

namespace kestrum::application {

class FileReferenceStore final : public ReferenceStore {
 public:
  // The ports must outlive the store.
  FileReferenceStore(platform::Path root, platform::DurablePorts ports, const platform::Clock& clock);

  std::expected<void, model::CommandError> write(const model::ReferenceAsset& asset,
                                                std::span<const std::uint8_t> raw_jpeg) override;
  std::expected<LoadedReference, model::CommandError> read(const model::ReferenceAsset& asset) override;
  platform::UuidSource& uuids() override { return ports_.uuids; }
  const platform::Clock& clock() const override { return clock_; }

  const platform::Path& root() const { return root_; }

 private:
  platform::Path root_;
  platform::DurablePorts ports_;
  const platform::Clock& clock_;
  std::mutex mutex_;
};

}  // namespace kestrum::application

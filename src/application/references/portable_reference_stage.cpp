// The stage of a save's portable copy. Commit deletes the set-aside copy's raw image first
// and flushes that, so a copy whose deletion was cut short never passes for a backup of an
// interrupted save. Rollback flushes the document folder after putting the previous copy
// back, so an acknowledged rollback survives a power cut.
#include "application/references/mirror_support.hpp"
#include "application/references/reference_mirror.hpp"
#include "platform/durable_publication.hpp"

namespace kestrum::application {

using mirror_detail::EntryKind;

PortableReferenceStage::PortableReferenceStage(platform::FileSystem& file_system, Path published,
                                               std::optional<Path> backup)
    : file_system_(&file_system), published_(std::move(published)), backup_(std::move(backup)) {}

PortableReferenceStage::PortableReferenceStage(PortableReferenceStage&& other) noexcept
    : file_system_(other.file_system_),
      published_(std::move(other.published_)),
      backup_(std::move(other.backup_)),
      committed_(other.committed_),
      settled_(other.settled_) {
  other.published_.reset();
  other.backup_.reset();
}

PortableReferenceStage& PortableReferenceStage::operator=(PortableReferenceStage&& other) noexcept {
  if (this != &other) {
    rollback();
    file_system_ = other.file_system_;
    published_ = std::move(other.published_);
    backup_ = std::move(other.backup_);
    committed_ = other.committed_;
    settled_ = other.settled_;
    other.published_.reset();
    other.backup_.reset();
  }
  return *this;
}

PortableReferenceStage::~PortableReferenceStage() { rollback(); }

void PortableReferenceStage::commit() {
  if (settled_ || !published_) return;
  settled_ = true;
  committed_ = true;
  if (!backup_) return;
  if (mirror_detail::entry_kind(*file_system_, *backup_) == EntryKind::directory) {
    const Path raw[] = {*backup_ / std::string(portable_file_name(ReferenceFile::raw))};
    (void)platform::delete_files_durably(*file_system_, *backup_, raw);
  }
  mirror_detail::remove_tree(*file_system_, *backup_);
}

void PortableReferenceStage::rollback() {
  if (settled_ || !published_) return;
  settled_ = true;  // runs once: a second call, or the destructor after it, does nothing
  // The new raw image goes first: a rollback cut short leaves no copy that could pass for
  // the document's, and the load puts the previous copy back from the backup.
  if (mirror_detail::entry_kind(*file_system_, *published_) == EntryKind::directory) {
    const Path raw[] = {*published_ / std::string(portable_file_name(ReferenceFile::raw))};
    (void)platform::delete_files_durably(*file_system_, *published_, raw);
  }
  mirror_detail::remove_tree(*file_system_, *published_);
  if (backup_) (void)platform::publish_staged_folder(*file_system_, *backup_, *published_, std::nullopt);
}

}  // namespace kestrum::application

// The small in-memory stores of the preview and of recent results: the frames last shown in
// the preview under their evidence identities, the latest reference inspection results and
// the frozen frames of manual measurements. Each keeps the newest 8 entries; nothing is
// written to disk.
//
// Usage: PreviewEvidenceStore store;  auto id = store.register_frame(std::move(frame));
//        auto again = store.find(id);  // a copy of the frame, or none once evicted or cleared
// The result stores expect their caller to hold `mutex()` for a call and for as long as it
// uses an entry it found.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/geometry.hpp"
#include "platform/uuid.hpp"

namespace kestrum::app {

inline constexpr std::size_t kStoreCapacity = 8;

// The newest frame as taken for the preview.
struct PreviewFrame {
  std::vector<std::uint8_t> jpeg;
  std::string camera_name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t sequence = 0;
  std::uint64_t captured_at_ms = 0;
  std::uint64_t source_generation = 0;
  bool native = false;
};

template <typename Entry>
void push_bounded(std::deque<Entry>& entries, Entry entry) {
  entries.push_back(std::move(entry));
  while (entries.size() > kStoreCapacity) entries.pop_front();
}

class PreviewEvidenceStore {
 public:
  // Identities are version-4 UUIDs of `uuids` as 32 lower-case hex digits.
  explicit PreviewEvidenceStore(platform::UuidSource& uuids = platform::random_uuid_source()) : uuids_(&uuids) {}

  std::string register_frame(PreviewFrame frame);
  std::optional<PreviewFrame> find(const std::string& identity) const;
  void clear();
  std::size_t size() const;

 private:
  struct Entry {
    std::string identity;
    PreviewFrame frame;
  };
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
  platform::UuidSource* uuids_;
};

// Reference inspection results with the frames a report of them needs.
template <typename InspectionResult, typename ReferenceAsset>
class RecentInspectionResultsOf {
 public:
  struct Entry {
    std::string result_id;
    InspectionResult result;
    std::vector<std::uint8_t> frame_rgb;
    ReferenceAsset reference;
    std::vector<std::uint8_t> reference_rgb;
    model::Size frame_size;
  };

  std::mutex& mutex() const { return mutex_; }
  void push(Entry entry) { push_bounded(entries_, std::move(entry)); }
  const Entry* find(const std::string& result_id) const {
    for (const auto& entry : entries_) {
      if (entry.result_id == result_id) return &entry;
    }
    return nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
};

// Frozen frames of calibrations and manual measurements with the results evaluated on them.
// `Evidence` is the frozen frame; `MeasurementResult` carries `measurement_id`,
// `evidence_id` and `frame_hash`.
template <typename Evidence, typename MeasurementResult>
class RecentManualMeasurementsOf {
 public:
  struct Entry {
    Evidence frame;
    std::string evidence_id;
    std::string frame_hash;
    std::string calibration_fingerprint;
    std::map<std::string, MeasurementResult> results;
  };

  std::mutex& mutex() const { return mutex_; }
  void push(Entry entry) { push_bounded(entries_, std::move(entry)); }

  Entry* find_calibration(const std::string& evidence_id, std::uint64_t generation, const std::string& fingerprint) {
    for (auto& entry : entries_) {
      if (entry.evidence_id == evidence_id && entry.frame.source_generation == generation &&
          entry.calibration_fingerprint == fingerprint) {
        return &entry;
      }
    }
    return nullptr;
  }

  const Entry* find_for_report(const std::string& evidence_id, const std::string& fingerprint,
                               const std::vector<MeasurementResult>& results) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->evidence_id != evidence_id || it->calibration_fingerprint != fingerprint) continue;
      if (results.empty()) return &*it;
      if (it->results.empty()) continue;
      bool all = true;
      for (const auto& result : results) {
        if (result.evidence_id != it->evidence_id || result.frame_hash != it->frame_hash ||
            !it->results.contains(result.measurement_id)) {
          all = false;
          break;
        }
      }
      if (all) return &*it;
    }
    return nullptr;
  }

  const Entry* find_by_evidence_id(const std::string& evidence_id) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (it->evidence_id == evidence_id) return &*it;
    }
    return nullptr;
  }

  std::size_t size() const { return entries_.size(); }

 private:
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
};

}  // namespace kestrum::app

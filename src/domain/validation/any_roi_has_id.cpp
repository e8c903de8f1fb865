/*
 * Scans the list up to the first equal id; an empty list gives false.
 */
#include "domain/validation/any_roi_has_id.hpp"

#include <algorithm>

namespace kestrum::domain {

bool any_roi_has_id(std::span<const model::NamedRoi> rois, std::string_view id) {
  return std::ranges::any_of(rois, [id](const model::NamedRoi& roi) { return roi.id == id; });
}

}  // namespace kestrum::domain

// Whether one ROI of a list carries an identifier, compared as exact text.
#pragma once

#include <span>
#include <string_view>

#include "model/inspection.hpp"

namespace kestrum::domain {

bool any_roi_has_id(std::span<const model::NamedRoi> rois, std::string_view id);

}  // namespace kestrum::domain

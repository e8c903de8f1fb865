// The annotated picture of a newly captured reference: the raw JPEG decoded, every ROI's
// rectangle outlined 3 pixels wide in (30, 221, 190) in list order, encoded at quality 88.
// Refuses undecodable bytes ("reference_image_invalid") and passes on the encoder's refusal;
// touches no file.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "domain/drawing/report_image.hpp"
#include "model/command_error.hpp"
#include "model/inspection.hpp"

namespace kestrum::application {

inline constexpr domain::RgbColour kReferenceOutlineColour{30, 221, 190};

std::expected<std::vector<std::uint8_t>, model::CommandError> annotate_reference_image(
    std::span<const std::uint8_t> raw_jpeg, const std::vector<model::NamedRoi>& rois);

}  // namespace kestrum::application

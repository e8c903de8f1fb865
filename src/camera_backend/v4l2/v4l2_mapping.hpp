// The pure parts of the V4L2 adapter: pixel formats to source format texts, frame sizes and
// intervals to listed modes (a rate is the rounded denominator / numerator; stepwise ranges
// are listed by their end points), and V4L2 controls to the camera's control description.
// Works on the kernel's structures as recorded, so it is tested without a device.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "camera_backend/camera_controls.hpp"
#include "camera_backend/format_list.hpp"

namespace kestrum::camera_backend::v4l2 {

// Formats offered for opening; GREY is decoded when a driver delivers it, never listed.
std::optional<SourceFormat> listed_source_format(std::uint32_t pixel_format);
std::optional<std::uint32_t> pixel_format_for(SourceFormat format);
std::optional<SourceFormat> delivered_source_format(std::uint32_t pixel_format);

// Rounded frames per second of a frame interval; 0 when the interval is not usable.
std::uint32_t rate_from_interval(const v4l2_fract& interval);

std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes_from_enumeration(std::span<const v4l2_frmsizeenum> entries);
std::vector<std::uint32_t> rates_from_enumeration(std::span<const v4l2_frmivalenum> entries);

// The control key of a V4L2 control id, and back.
ControlKey control_key_for(std::uint32_t cid);
std::uint32_t control_id_for(const ControlKey& key);

// Whether `cid` can name one control in a query. V4L2 reads the top bits of a queried id as
// "the control after this one", so an id that carries them would answer, and then change,
// some other control.
bool is_addressable_control_id(std::uint32_t cid);

// When `cid` is an automatic-mode switch set to an automatic value, the kind it steers.
std::optional<HardwareControlKind> automatic_target(std::uint32_t cid, std::int64_t value);
// The switch that steers `kind`, if there is one.
std::optional<std::uint32_t> automatic_switch_for(HardwareControlKind kind);

// One control as queried: `value` its current value, `menu_indices` the valid menu entries.
BackendControl backend_control_from(const v4l2_query_ext_ctrl& query, std::int64_t value,
                                    std::span<const std::int64_t> menu_indices);

}  // namespace kestrum::camera_backend::v4l2

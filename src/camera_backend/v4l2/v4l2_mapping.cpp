// V4L2 format, size, rate and control mapping.
#include "camera_backend/v4l2/v4l2_mapping.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestrum::camera_backend::v4l2 {

std::optional<SourceFormat> listed_source_format(std::uint32_t pixel_format) {
  switch (pixel_format) {
    case V4L2_PIX_FMT_MJPEG: return SourceFormat::mjpeg;
    case V4L2_PIX_FMT_YUYV: return SourceFormat::yuyv;
    case V4L2_PIX_FMT_NV12: return SourceFormat::nv12;
    case V4L2_PIX_FMT_RGB24: return SourceFormat::rawrgb;
    case V4L2_PIX_FMT_BGR24: return SourceFormat::rawbgr;
    default: return std::nullopt;
  }
}

std::optional<SourceFormat> delivered_source_format(std::uint32_t pixel_format) {
  if (pixel_format == V4L2_PIX_FMT_GREY) return SourceFormat::gray;
  if (pixel_format == V4L2_PIX_FMT_JPEG) return SourceFormat::mjpeg;
  return listed_source_format(pixel_format);
}

std::optional<std::uint32_t> pixel_format_for(SourceFormat format) {
  switch (format) {
    case SourceFormat::mjpeg: return V4L2_PIX_FMT_MJPEG;
    case SourceFormat::yuyv: return V4L2_PIX_FMT_YUYV;
    case SourceFormat::nv12: return V4L2_PIX_FMT_NV12;
    case SourceFormat::gray: return V4L2_PIX_FMT_GREY;
    case SourceFormat::rawrgb: return V4L2_PIX_FMT_RGB24;
    case SourceFormat::rawbgr: return V4L2_PIX_FMT_BGR24;
  }
  return std::nullopt;
}

std::uint32_t rate_from_interval(const v4l2_fract& interval) {
  if (interval.numerator == 0 || interval.denominator == 0) return 0;
  const double rate = std::round(static_cast<double>(interval.denominator) / interval.numerator);
  if (rate < 1 || rate > 4294967295.0) return 0;
  return static_cast<std::uint32_t>(rate);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes_from_enumeration(std::span<const v4l2_frmsizeenum> entries) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (const auto& entry : entries) {
    if (entry.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      sizes.emplace_back(entry.discrete.width, entry.discrete.height);
    } else {
      sizes.emplace_back(entry.stepwise.min_width, entry.stepwise.min_height);
      if (entry.stepwise.max_width != entry.stepwise.min_width || entry.stepwise.max_height != entry.stepwise.min_height) {
        sizes.emplace_back(entry.stepwise.max_width, entry.stepwise.max_height);
      }
    }
  }
  std::erase_if(sizes, [](const auto& s) { return s.first == 0 || s.second == 0; });
  return sizes;
}

std::vector<std::uint32_t> rates_from_enumeration(std::span<const v4l2_frmivalenum> entries) {
  std::vector<std::uint32_t> rates;
  for (const auto& entry : entries) {
    if (entry.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      rates.push_back(rate_from_interval(entry.discrete));
    } else {
      // The shortest interval is the highest rate.
      rates.push_back(rate_from_interval(entry.stepwise.min));
      rates.push_back(rate_from_interval(entry.stepwise.max));
    }
  }
  std::erase(rates, 0u);
  return rates;
}

namespace {

struct KindCid {
  HardwareControlKind kind;
  std::uint32_t cid;
};

constexpr KindCid kKindCids[] = {
    {HardwareControlKind::brightness, V4L2_CID_BRIGHTNESS},
    {HardwareControlKind::contrast, V4L2_CID_CONTRAST},
    {HardwareControlKind::hue, V4L2_CID_HUE},
    {HardwareControlKind::saturation, V4L2_CID_SATURATION},
    {HardwareControlKind::sharpness, V4L2_CID_SHARPNESS},
    {HardwareControlKind::gamma, V4L2_CID_GAMMA},
    {HardwareControlKind::white_balance, V4L2_CID_WHITE_BALANCE_TEMPERATURE},
    {HardwareControlKind::backlight_compensation, V4L2_CID_BACKLIGHT_COMPENSATION},
    {HardwareControlKind::gain, V4L2_CID_GAIN},
    {HardwareControlKind::pan, V4L2_CID_PAN_ABSOLUTE},
    {HardwareControlKind::tilt, V4L2_CID_TILT_ABSOLUTE},
    {HardwareControlKind::zoom, V4L2_CID_ZOOM_ABSOLUTE},
    {HardwareControlKind::exposure, V4L2_CID_EXPOSURE_ABSOLUTE},
    {HardwareControlKind::iris, V4L2_CID_IRIS_ABSOLUTE},
    {HardwareControlKind::focus, V4L2_CID_FOCUS_ABSOLUTE},
};

constexpr KindCid kAutomaticSwitches[] = {
    {HardwareControlKind::brightness, V4L2_CID_AUTOBRIGHTNESS},
    {HardwareControlKind::hue, V4L2_CID_HUE_AUTO},
    {HardwareControlKind::white_balance, V4L2_CID_AUTO_WHITE_BALANCE},
    {HardwareControlKind::gain, V4L2_CID_AUTOGAIN},
    {HardwareControlKind::exposure, V4L2_CID_EXPOSURE_AUTO},
    {HardwareControlKind::focus, V4L2_CID_FOCUS_AUTO},
};

}  // namespace

ControlKey control_key_for(std::uint32_t cid) {
  for (const auto& entry : kKindCids) {
    if (entry.cid == cid) return ControlKey{entry.kind, 0};
  }
  return ControlKey{HardwareControlKind::other, cid};
}

std::uint32_t control_id_for(const ControlKey& key) {
  for (const auto& entry : kKindCids) {
    if (entry.kind == key.kind) return entry.cid;
  }
  return key.platform_id;
}

bool is_addressable_control_id(std::uint32_t cid) {
  return cid != 0 && (cid & (V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND)) == 0;
}

std::optional<HardwareControlKind> automatic_target(std::uint32_t cid, std::int64_t value) {
  for (const auto& entry : kAutomaticSwitches) {
    if (entry.cid != cid) continue;
    // Exposure's switch is a menu: only its manual entry leaves the exposure time to the user.
    const bool automatic = cid == V4L2_CID_EXPOSURE_AUTO ? value != V4L2_EXPOSURE_MANUAL : value != 0;
    if (automatic) return entry.kind;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> automatic_switch_for(HardwareControlKind kind) {
  for (const auto& entry : kAutomaticSwitches) {
    if (entry.kind == kind) return entry.cid;
  }
  return std::nullopt;
}

BackendControl backend_control_from(const v4l2_query_ext_ctrl& query, std::int64_t value,
                                    std::span<const std::int64_t> menu_indices) {
  BackendControl control;
  control.key = control_key_for(query.id);
  control.name.assign(query.name, strnlen(query.name, sizeof query.name));
  switch (query.type) {
    case V4L2_CTRL_TYPE_INTEGER:
    case V4L2_CTRL_TYPE_INTEGER64:
      control.value = IntegerRangeControl{query.minimum, query.maximum, value, static_cast<std::int64_t>(query.step),
                                          query.default_value};
      break;
    case V4L2_CTRL_TYPE_BOOLEAN:
      control.value = BooleanControl{value != 0, query.default_value != 0};
      break;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU:
      control.value = EnumerationControl{value, std::vector<std::int64_t>(menu_indices.begin(), menu_indices.end()),
                                         query.default_value};
      break;
    default:
      control.value = UnsupportedControl{};
      break;
  }
  control.read_only =
      (query.flags & (V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED)) != 0;
  control.disabled = (query.flags & V4L2_CTRL_FLAG_DISABLED) != 0;
  return control;
}

}  // namespace kestrum::camera_backend::v4l2

// The unit texts of automatic measurement and the degree conversion of its angles. Refuses
// nothing: every unit text is read as one of the two units.
#pragma once

#include <string_view>

#include "base/ascii_case.hpp"

namespace kestrum::domain::auto_measurement {

inline constexpr double kDegreesPerRadian = 57.29577951308232;

// "px" in any letter case means pixels; every other unit text, the empty one too, millimetres.
inline bool is_pixel_unit(std::string_view unit) { return base::equals_ignoring_ascii_case(unit, "px"); }
inline bool is_millimetre_unit(std::string_view unit) { return base::equals_ignoring_ascii_case(unit, "mm"); }

}  // namespace kestrum::domain::auto_measurement

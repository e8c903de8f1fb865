// The JSON forms of every automatic measurement record in one include; each family has its
// own header beside this one.
#pragma once

#include "records/auto_measurement_geometry.hpp"
#include "records/auto_measurement_quality.hpp"
#include "records/auto_measurement_repeatability.hpp"
#include "records/auto_measurement_requests.hpp"
#include "records/auto_measurement_results.hpp"
#include "records/auto_measurement_tool.hpp"

// Every automatic measurement record in one include: tool configuration, geometry, quality
// and diagnostics, repeatability, tool and run results, command requests and answers.
// Each family lives in its own header beside this one; include a single family where a
// file needs only that.
#pragma once

#include "model/auto_measurement_geometry.hpp"
#include "model/auto_measurement_quality.hpp"
#include "model/auto_measurement_repeatability.hpp"
#include "model/auto_measurement_requests.hpp"
#include "model/auto_measurement_results.hpp"
#include "model/auto_measurement_tool.hpp"

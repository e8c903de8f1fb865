// Number texts for operator messages. The fixed-decimal text is shared with the layers that
// may not reach the engine (the PDF writer's placement operands), so it lives in base.
#pragma once

#include "base/format_fixed.hpp"

namespace kestrum::domain {

using base::format_fixed;

}  // namespace kestrum::domain

// The instruction set a kernel with SIMD paths runs on: `best` picks the widest one the processor
// has. Every level gives the same results; the others exist so tests can hold each path to the
// scalar one.
#pragma once

namespace kestrum::domain {

enum class SimdLevel { best, sse2, scalar };

}  // namespace kestrum::domain

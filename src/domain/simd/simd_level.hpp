// The instruction set a kernel with SIMD paths runs on: each level names the widest path it
// may take, and a path is taken only where the processor has it (`best`: the widest there is).
// Every level gives the same results; the narrower ones exist so tests can hold each path to
// the scalar one.
#pragma once

#include "domain/simd/cpu_features.hpp"

namespace kestrum::domain {

enum class SimdLevel { best, avx2, sse2, scalar };

inline bool allows_avx512(SimdLevel level) { return level == SimdLevel::best && cpu_has_avx512_vbmi(); }
inline bool allows_avx2(SimdLevel level) {
  return (level == SimdLevel::best || level == SimdLevel::avx2) && cpu_has_avx2();
}
inline bool allows_sse2(SimdLevel level) { return level != SimdLevel::scalar; }

}  // namespace kestrum::domain

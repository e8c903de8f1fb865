// Feature queries made safe for use from static initialisers: the CPU model is initialised
// explicitly before the first question.
#include "domain/simd/cpu_features.hpp"

namespace kestrum::domain {
namespace {

struct Features {
  bool ssse3 = false;
  bool avx2 = false;
  bool avx512_vbmi = false;
};

const Features& features() {
  static const Features detected = [] {
    Features f;
#if defined(__x86_64__)
    __builtin_cpu_init();
    f.ssse3 = __builtin_cpu_supports("ssse3") != 0;
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    f.avx512_vbmi = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
                    __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512vbmi") != 0 &&
                    __builtin_cpu_supports("avx512dq") != 0;
#endif
    return f;
  }();
  return detected;
}

}  // namespace

bool cpu_has_ssse3() { return features().ssse3; }
bool cpu_has_avx2() { return features().avx2; }
bool cpu_has_avx512_vbmi() { return features().avx512_vbmi; }

}  // namespace kestrum::domain

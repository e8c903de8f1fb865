// The instruction-set extensions the processor offers, asked once; the SIMD paths of the filters
// and the template search pick their widest kernel with these. Always false off x86-64.
#pragma once

namespace kestrum::domain {

bool cpu_has_ssse3();
bool cpu_has_avx2();
// AVX-512 with the byte and word instructions, the 128- and 256-bit forms, the byte permutes
// and the doubleword and quadword instructions (every processor with the byte permutes has them).
bool cpu_has_avx512_vbmi();

}  // namespace kestrum::domain

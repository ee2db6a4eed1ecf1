#pragma once
// What the hot loops of our decoders share: forced inlining of their steps,
// and a BMI2 build of each loop where the compiler can make one, chosen at
// run time so that one binary runs on any x86 CPU.

#if defined(__GNUC__)
#define NIMBAL_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define NIMBAL_ALWAYS_INLINE inline
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define NIMBAL_BMI2_PATH 1
#else
#define NIMBAL_BMI2_PATH 0
#endif

namespace unzip::codecs {

#if NIMBAL_BMI2_PATH
inline bool CpuHasBmi2() {
  static const bool bmi2 = __builtin_cpu_supports("bmi2");
  return bmi2;
}
#endif

}  // namespace unzip::codecs

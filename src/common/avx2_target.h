// The one way code here is built for AVX2 (with BMI2): the functions between
// TAVIREN_AVX2_BEGIN and TAVIREN_AVX2_END, including those of kernel
// templates instantiated there, may use its instructions. Only files whose
// functions are reached through an AVX2 kernel table use it, and they
// include every header of the standard library before the BEGIN, so that
// no inline function shared with other files is built for AVX2.
#pragma once

#if defined(__x86_64__)
#if defined(__clang__)
#define TAVIREN_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi2\"))), apply_to = function)")
#define TAVIREN_AVX2_END _Pragma("clang attribute pop")
#else
#define TAVIREN_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi2\")")
#define TAVIREN_AVX2_END _Pragma("GCC pop_options")
#endif
#endif

// mingw-w64's DEFINE_ENUM_FLAG_OPERATORS makes non-constexpr operators, but the WebView2 SDK's
// option classes combine flags in a constant expression. The same operators, constexpr; included
// after <windows.h> and before the SDK's headers. Can go once mingw-w64's are constexpr.
#pragma once

#include <windows.h>

#undef DEFINE_ENUM_FLAG_OPERATORS
#define DEFINE_ENUM_FLAG_OPERATORS(ENUMTYPE)             \
  extern "C++" {                                         \
  constexpr ENUMTYPE operator|(ENUMTYPE a, ENUMTYPE b) { \
    return ENUMTYPE(int(a) | int(b));                    \
  }                                                      \
  inline ENUMTYPE& operator|=(ENUMTYPE& a, ENUMTYPE b) { \
    return a = a | b;                                    \
  }                                                      \
  constexpr ENUMTYPE operator&(ENUMTYPE a, ENUMTYPE b) { \
    return ENUMTYPE(int(a) & int(b));                    \
  }                                                      \
  inline ENUMTYPE& operator&=(ENUMTYPE& a, ENUMTYPE b) { \
    return a = a & b;                                    \
  }                                                      \
  constexpr ENUMTYPE operator~(ENUMTYPE a) {             \
    return ENUMTYPE(~int(a));                            \
  }                                                      \
  constexpr ENUMTYPE operator^(ENUMTYPE a, ENUMTYPE b) { \
    return ENUMTYPE(int(a) ^ int(b));                    \
  }                                                      \
  inline ENUMTYPE& operator^=(ENUMTYPE& a, ENUMTYPE b) { \
    return a = a ^ b;                                    \
  }                                                      \
  }

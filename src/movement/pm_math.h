// Small vector helpers of the movement code, on plain float[3].
#pragma once
#include <cmath>

#include "sdk/hl_basic.h"

inline float VecDot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline float VecLength(const float *v) { return std::sqrt(VecDot(v, v)); }

inline void VecCopy(const float *from, float *to) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

inline void VecClear(float *v) { v[0] = v[1] = v[2] = 0.0f; }

inline void VecScale(const float *v, float scale, float *out) {
    out[0] = v[0] * scale;
    out[1] = v[1] * scale;
    out[2] = v[2] * scale;
}

inline void VecAdd(const float *a, const float *b, float *out) {
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}

inline void VecSubtract(const float *a, const float *b, float *out) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// out = a + b * scale
inline void VecMA(const float *a, float scale, const float *b, float *out) {
    out[0] = a[0] + scale * b[0];
    out[1] = a[1] + scale * b[1];
    out[2] = a[2] + scale * b[2];
}

inline void VecCross(const float *a, const float *b, float *out) {
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Normalises in place and returns the former length; a zero vector stays zero.
inline float VecNormalize(float *v) {
    float length = VecLength(v);
    if (length != 0.0f) {
        float inverse = 1.0f / length;
        v[0] *= inverse;
        v[1] *= inverse;
        v[2] *= inverse;
    }
    return length;
}

inline bool VecEqual(const float *a, const float *b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The value as a 32-bit float even where the FPU keeps more precision (x87).
inline float RoundFloat(float value) {
    volatile float stored = value;
    return stored;
}

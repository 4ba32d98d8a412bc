#pragma once

#include <cmath>

// A direction or point in the listener's frame: x to the left, y to the front, z up. Plain value
// type for the panners and the layout builder; any thread.
struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline float dot (Vector3 a, Vector3 b) noexcept
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3 cross (Vector3 a, Vector3 b) noexcept
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

inline Vector3 operator+ (Vector3 a, Vector3 b) noexcept { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Vector3 operator- (Vector3 a, Vector3 b) noexcept { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
inline Vector3 operator* (Vector3 a, float s) noexcept { return { a.x * s, a.y * s, a.z * s }; }

inline float length (Vector3 a) noexcept
{
    return std::sqrt (dot (a, a));
}

// Scales to unit length unless the vector is too short to have a direction.
inline Vector3 normalisedIfLong (Vector3 a, float minimumLength) noexcept
{
    const auto len = length (a);
    return len > minimumLength ? a * (1.0f / len) : a;
}

// Unit vector of a direction given in radians (azimuth positive to the left, elevation up).
inline Vector3 directionToVector (float azimuthRad, float elevationRad) noexcept
{
    const auto cosElevation = std::cos (elevationRad);
    return { std::sin (azimuthRad) * cosElevation, std::cos (azimuthRad) * cosElevation, std::sin (elevationRad) };
}

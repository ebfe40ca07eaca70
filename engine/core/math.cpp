/*
 * Converts between unit quaternions and Euler angles, axes or directions, and interpolates
 * rotations and positions. Directions become a rotation matrix whose columns are right, up and
 * forward, and then a quaternion; euler_angles goes the other way through the matrix entries it
 * needs. Parallel, opposite or zero vectors get branches of their own, because cross products and
 * divisions break down there.
 */
#include "engine/core/math.h"

namespace engine {

// A quaternion holds half the angle: 90 degrees about up gives roughly (0, 0.707, 0, 0.707).
Quat Quat::angle_axis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(float x, float y, float z) {
    return angle_axis(y, Vec3::up()) * angle_axis(x, Vec3::right()) * angle_axis(z, Vec3::forward());
}

namespace {
// Brings an angle into [0, 360): -30 becomes 330 and 720 becomes 0.
float wrap360(float deg) {
    float r = std::fmod(deg, 360.f);
    if (r < 0) r += 360.f;
    if (r >= 360.f) r -= 360.f;  // fmod of a tiny negative can round up to 360
    return r;
}

// Arguments are named by row, then column. Each branch takes the root for a component known to be
// large, so the divisor s stays well away from zero.
Quat from_matrix(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                 float m22) {
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.f) * 2.f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}
}  // namespace

Vec3 Quat::euler_angles() const {
    Quat q = normalized();
    // Rows of the rotation matrix that the decomposition needs.
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    float sx = clamp(-m12, -1.f, 1.f);
    float ex = std::asin(sx);
    float ey, ez;
    // Near 90 degrees of pitch the four entries used here all approach zero, and atan2 would
    // return noise.
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {  // looking straight up or down: put all of the heading into y
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {wrap360(ex * kRad2Deg), wrap360(ey * kRad2Deg), wrap360(ez * kRad2Deg)};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) { return look_rotation_of_normalized(forward.normalized(), up); }

Quat Quat::look_rotation_of_normalized(Vec3 f, Vec3 up) {
    // Also catches directions too short to normalise, which arrive as zero.
    if (f.sqr_magnitude() == 0) return identity();
    Vec3 r = cross(up, f);
    if (r.sqr_magnitude() < 1e-12f) r = cross(Vec3::forward(), f);  // forward parallel to up
    // Reached when f and up both lie along Z, so that both cross products vanish.
    if (r.sqr_magnitude() < 1e-12f) r = Vec3::right();
    r = r.normalized();
    Vec3 u = cross(f, r);
    return from_matrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

Quat Quat::from_to_rotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    float d = dot(a, b);
    if (d > 0.999999f) return identity();
    // Opposite vectors have no unique axis, so a perpendicular one is picked: from right, or from
    // up when a itself lies along X.
    if (d < -0.999999f) {
        Vec3 axis = cross(Vec3::right(), a);
        if (axis.sqr_magnitude() < 1e-6f) axis = cross(Vec3::up(), a);
        return angle_axis(180.f, axis);
    }
    Vec3 c = cross(a, b);
    // Normalising (c, 1 + d) halves the angle without trigonometry. From X to Y, c is (0, 0, 1)
    // and d is 0, which gives (0, 0, 0.707, 0.707), a quarter turn about Z.
    return Quat{c.x, c.y, c.z, 1.f + d}.normalized();
}

float angle(Quat a, Quat b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. Differences below
    // about 0.16 degrees count as 0, which makes rotate_towards land exactly on its target.
    float d = std::fabs(quat_dot(a.normalized(), b.normalized()));
    return d > 0.999999f ? 0.f : std::acos(std::min(d, 1.f)) * 2.f * kRad2Deg;
}

float angle(Vec3 a, Vec3 b) {
    float den = std::sqrt(a.sqr_magnitude() * b.sqr_magnitude());
    if (den < 1e-15f) return 0.f;
    return std::acos(clamp(dot(a, b) / den, -1.f, 1.f)) * kRad2Deg;
}

Quat slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = quat_dot(a, b);
    // Negating b keeps its rotation but takes the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(th) approaches zero, so the division below gives way to lerp.
    if (d > 0.9995f) return lerp(a, b, t);
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Quat lerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    if (quat_dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
}

Quat rotate_towards(Quat from, Quat to, float max_degrees) {
    float a = angle(from, to);
    if (a == 0.f) return to;
    // Turns the step into a fraction of the whole angle: 30 of 90 degrees gives t = 1/3, and a
    // larger step than needed stops at the target.
    return slerp(from, to, std::min(1.f, max_degrees / a));
}

Vec3 move_towards(Vec3 current, Vec3 target, float max_distance) {
    Vec3 d = target - current;
    float m = d.magnitude();
    // Returns the target exactly instead of overshooting; the zero test also protects the division
    // when max_distance is negative.
    if (m <= max_distance || m == 0.f) return target;
    return current + d / m * max_distance;
}

}  // namespace engine

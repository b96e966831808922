#pragma once
// Small 3 x 3 rotations of a magnetisation vector, angles in degrees.

#include <array>
#include <cmath>

struct Vector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // Azimuth in the transverse plane, degrees.
    double azimuth() const;
    // Angle from the z axis, degrees; 0 for the null vector.
    double polarAngle() const;
};

class Matrix
{
public:
    using Rows = std::array<std::array<double, 3>, 3>;

    Matrix() : m_aRows{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}} {}
    explicit Matrix(const Rows& rows) : m_aRows(rows) {}

    // Rotations about z and x, rows (cos, sin, 0), (-sin, cos, 0), (0, 0, 1) and (1, 0, 0), (0, cos, sin), (0, -sin,
    // cos).
    static Matrix rotationZ(double angle_deg);
    static Matrix rotationX(double angle_deg);

    double at(int row, int column) const { return m_aRows[row][column]; }
    Vector operator*(const Vector& v) const;
    Matrix operator*(const Matrix& other) const;

private:
    Rows m_aRows;
};

// The factor that the rotations use to turn degrees into radians, and its inverse.
constexpr double degreesToRadians = 3.141592654 / 180.0;
constexpr double radiansToDegrees = 180.0 / 3.141592654;

inline double Vector::azimuth() const
{
    return std::atan2(y, x) * radiansToDegrees;
}

inline double Vector::polarAngle() const
{
    const double len = length();
    return len == 0.0 ? 0.0 : std::acos(z / len) * radiansToDegrees;
}

inline Matrix Matrix::rotationZ(double angle_deg)
{
    const double c = std::cos(angle_deg * degreesToRadians);
    const double s = std::sin(angle_deg * degreesToRadians);
    return Matrix(Rows{{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}});
}

inline Matrix Matrix::rotationX(double angle_deg)
{
    const double c = std::cos(angle_deg * degreesToRadians);
    const double s = std::sin(angle_deg * degreesToRadians);
    return Matrix(Rows{{{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}}});
}

inline Vector Matrix::operator*(const Vector& v) const
{
    const auto row = [&](int r) { return m_aRows[r][0] * v.x + m_aRows[r][1] * v.y + m_aRows[r][2] * v.z; };
    return Vector{row(0), row(1), row(2)};
}

inline Matrix Matrix::operator*(const Matrix& other) const
{
    Rows product{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                product[r][c] += m_aRows[r][k] * other.m_aRows[k][c];
    return Matrix(product);
}

#pragma once
// Real roots of small polynomials in an interval (contact times are roots of
// quartics). Coefficients are in ascending powers: c[i] multiplies x^i.
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace velk::PolyRoots {

inline constexpr int MAX_DEGREE = 4;
inline constexpr int MAX_ROOTS = 8;  // room the allocation-free form needs in out

double eval(std::span<const double> c, double x);
std::vector<double> derivative(std::span<const double> c);
std::vector<double> real_roots(std::span<const double> c, double lo, double hi);

// Allocation-free form for the simulation's hot loop: degree at most
// MAX_DEGREE (higher coefficients must be zero), roots written to out in
// ascending order (out holds MAX_ROOTS values); returns their number.
int real_roots(std::span<const double> c, double lo, double hi, double* out);

// The first t >= 0 at which g + v t + a t^2 / 2 (g > 0) comes down to 0, in
// forms without cancellation; infinite when it never does. A distance that
// can only close as fast as that is a lower bound on a contact time.
inline double first_fall(double g, double v, double a) {
    const double disc = v * v - 2.0 * a * g;
    if (disc >= 0.0) {
        if (v <= 0.0) return 2.0 * g / (std::sqrt(disc) - v);
        if (a < 0.0) return (v + std::sqrt(disc)) / -a;
    }
    return std::numeric_limits<double>::infinity();
}

// Safeguarded Newton iteration on a bracket [a, b] with a sign change.
double _solve_bracket(std::span<const double> c, double a, double b, double fa);

}  // namespace velk::PolyRoots

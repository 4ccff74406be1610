#pragma once
// Real roots of small polynomials in an interval (contact times are roots of
// quartics). Coefficients are in ascending powers: c[i] multiplies x^i.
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

// Safeguarded Newton iteration on a bracket [a, b] with a sign change.
double _solve_bracket(std::span<const double> c, double a, double b, double fa);

}  // namespace velk::PolyRoots

/*
 * Finds the real roots of a polynomial within an interval, with coefficients stored from the
 * constant term upwards. The roots of the derivative, found by recursion, cut the interval into
 * pieces on which the polynomial is monotonic, so a sign change between the ends of a piece
 * brackets a single root. That root is then refined by Newton steps guarded by bisection. One
 * version works in fixed arrays, the other takes any degree and hands over to the first when the
 * degree is low enough.
 */
#include "physics/poly_roots.h"

#include <algorithm>
#include <cmath>

namespace velk::PolyRoots {
namespace {

// Degree after dropping trailing exact zeros (-1 for the zero polynomial).
int degree_of(std::span<const double> c) {
    int n = static_cast<int>(c.size()) - 1;
    while (n >= 0 && c[n] == 0.0) --n;
    // {1, 2, 0} has degree 1. Callers cut the span to this, so the leading coefficient they divide
    // by is not zero.
    return n;
}

// Horner's scheme on the derivative without storing it: {1, 2, 3} at x = 2 runs 6, then 6 * 2 + 2
// = 14.
double eval_derivative(std::span<const double> c, double x) {
    double r = 0.0;
    for (int i = static_cast<int>(c.size()) - 1; i >= 1; --i) r = r * x + i * c[i];
    return r;
}

}  // namespace

double eval(std::span<const double> c, double x) {
    double r = 0.0;
    for (int i = static_cast<int>(c.size()) - 1; i >= 0; --i) r = r * x + c[i];
    return r;
}

std::vector<double> derivative(std::span<const double> c) {
    std::vector<double> d;
    for (std::size_t i = 1; i < c.size(); ++i) d.push_back(static_cast<double>(i) * c[i]);
    return d;
}

// Needs values of opposite sign at a and b, with fa the one at a. Each pass replaces the end whose
// sign matches, so the root stays enclosed.
double _solve_bracket(std::span<const double> c, double a, double b, double fa) {
    double x = 0.5 * (a + b);
    for (int it = 0; it < 200; ++it) {
        const double fx = eval(c, x);
        if (fx == 0.0) return x;
        if ((fx < 0.0) == (fa < 0.0)) {
            a = x;
            fa = fx;
        } else {
            b = x;
        }
        const double dfx = eval_derivative(c, x);
        double nx = 0.5 * (a + b);
        if (dfx != 0.0) {
            const double step = x - fx / dfx;
            // A Newton step counts only strictly inside the bracket; otherwise the midpoint is
            // taken, which also covers a zero slope.
            if (step > a && step < b) nx = step;
        }
        // Ends when x practically stops moving; the loop limit bounds the work if rounding keeps
        // it moving.
        if (std::fabs(nx - x) <= 1e-16 * std::max(1.0, std::fabs(x)) || (b - a) <= 1e-17) return nx;
        x = nx;
    }
    return x;
}

// Writes distinct roots in ascending order to out, which needs room for MAX_ROOTS. Constants, the
// zero polynomial included, report no roots.
int real_roots(std::span<const double> c, double lo, double hi, double* out) {
    const int n = degree_of(c);
    if (n <= 0 || hi < lo) return 0;
    c = c.first(static_cast<std::size_t>(n) + 1);
    if (n == 1) {
        const double r = -c[0] / c[1];
        if (r >= lo && r <= hi) {
            out[0] = r;
            return 1;
        }
        return 0;
    }
    double d[MAX_DEGREE + 1];
    int nd = 0;
    for (int i = 1; i <= n && i <= MAX_DEGREE; ++i) d[nd++] = i * c[i];
    double crit[MAX_ROOTS];
    const int ncrit = real_roots(std::span<const double>(d, nd), lo, hi, crit);

    int count = 0;
    double a = lo;
    double fa = eval(c, a);
    // For x^2 - 1 on [-2, 2] the only critical point is 0: the values 3, -1, 3 change sign in both
    // pieces, giving -1 and 1.
    for (int k = 0; k <= ncrit; ++k) {
        const double b = k < ncrit ? crit[k] : hi;
        const double fb = eval(c, b);
        // A zero on a border is taken by the piece that starts there, and the piece ending there
        // skips it. The comparison with the last root avoids a duplicate when a piece has no
        // length.
        if (fa == 0.0) {
            if (count == 0 || out[count - 1] != a) out[count++] = a;
        } else if (fb != 0.0 && ((fa < 0.0) != (fb < 0.0))) {
            out[count++] = _solve_bracket(c, a, b, fa);
        }
        a = b;
        fa = fb;
        if (count >= MAX_ROOTS - 1) return count;
    }
    // No piece starts at hi unless a critical point lies there, so a root at the upper end is
    // tested separately.
    if (eval(c, hi) == 0.0 && (count == 0 || out[count - 1] != hi) && count < MAX_ROOTS) out[count++] = hi;
    return count;
}

std::vector<double> real_roots(std::span<const double> c, double lo, double hi) {
    const int n = degree_of(c);
    if (n <= 0 || hi < lo) return {};
    if (n <= MAX_DEGREE) {
        double out[MAX_ROOTS];
        const int k = real_roots(c, lo, hi, out);
        return std::vector<double>(out, out + k);
    }
    // Higher degrees: the same procedure with lists.
    c = c.first(static_cast<std::size_t>(n) + 1);
    const std::vector<double> d = derivative(c);
    // The derivative is one degree lower, so the recursion ends in the array version on reaching
    // MAX_DEGREE.
    const std::vector<double> crit = real_roots(d, lo, hi);
    std::vector<double> roots;
    double a = lo;
    double fa = eval(c, a);
    for (std::size_t k = 0; k <= crit.size(); ++k) {
        const double b = k < crit.size() ? crit[k] : hi;
        const double fb = eval(c, b);
        if (fa == 0.0) {
            if (roots.empty() || roots.back() != a) roots.push_back(a);
        } else if (fb != 0.0 && ((fa < 0.0) != (fb < 0.0))) {
            roots.push_back(_solve_bracket(c, a, b, fa));
        }
        a = b;
        fa = fb;
    }
    if (eval(c, hi) == 0.0 && (roots.empty() || roots.back() != hi)) roots.push_back(hi);
    return roots;
}

}  // namespace velk::PolyRoots

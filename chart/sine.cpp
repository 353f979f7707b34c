#include "chart/sine.h"

#include "base/extendedprecision.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

// fastSinCos rounds to an integer by adding and taking away 1.5 x 2^52, which needs each double
// operation rounded to double as it happens, not kept in a wider register.
static_assert(FLT_EVAL_METHOD == 0, "the chart's double arithmetic must round every operation to double");

namespace kelvara {

namespace {

// 2/pi to 320 bits, most significant limb first.
constexpr int TwoOverPiLimbs = 10;
constexpr std::uint32_t TwoOverPi[TwoOverPiLimbs] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599,
                                                     0x3C439041, 0xFE5163AB, 0xDEBBC561, 0xB7246E3A, 0x424DD2E0};

// pi/2 x 2^127, rounded to an integer.
constexpr std::uint64_t HalfPiHigh = 0xC90FDAA22168C234;
constexpr std::uint64_t HalfPiLow = 0xC4C6628B80DC1CD1;

constexpr long double inverseFactorial(int n)
{
    long double f = 1;
    for (int k = 2; k <= n; ++k)
        f *= k; // exact up to 25!
    return 1 / f;
}

// sin r = r + r^3 S(r^2) and cos r = 1 - r^2/2 + r^4 C(r^2), through r^21 and r^22.
constexpr int SineTerms = 10;
constexpr int CosineTerms = 10;

constexpr long double sineCoefficient(int k) // of z^k in S
{
    return (k % 2 == 0 ? -1 : 1) * inverseFactorial(2 * k + 3);
}
constexpr long double cosineCoefficient(int k) // of z^k in C
{
    return (k % 2 == 0 ? 1 : -1) * inverseFactorial(2 * k + 4);
}

// The same series in double precision for fastSinCos: the coefficients of z^k in S and C.
constexpr double inverseFactorialDouble(int n)
{
    double f = 1;
    for (int k = 2; k <= n; ++k)
        f *= k; // exact up to 18!
    return 1 / f;
}
constexpr int FastTerms = 8;
constexpr double FastSine[FastTerms] = {
    -inverseFactorialDouble(3),  inverseFactorialDouble(5),  -inverseFactorialDouble(7),  inverseFactorialDouble(9),
    -inverseFactorialDouble(11), inverseFactorialDouble(13), -inverseFactorialDouble(15), inverseFactorialDouble(17)};
constexpr double FastCosine[FastTerms] = {
    inverseFactorialDouble(4),  -inverseFactorialDouble(6),  inverseFactorialDouble(8),  -inverseFactorialDouble(10),
    inverseFactorialDouble(12), -inverseFactorialDouble(14), inverseFactorialDouble(16), -inverseFactorialDouble(18)};

struct Product128
{
    std::uint64_t high;
    std::uint64_t low;
};

Product128 multiply64(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}

// a x b = p + e exactly (Veltkamp's split into 32-bit halves, Dekker's product).
void twoProduct(long double a, long double b, long double &p, long double &e)
{
    constexpr long double Splitter = 0x1p32L + 1;
    const long double ta = Splitter * a, tb = Splitter * b;
    const long double ah = ta - (ta - a), bh = tb - (tb - b);
    const long double al = a - ah, bl = b - bh;
    p = a * b;
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

struct Reduced
{
    long double high; // high + low = a - n pi/2 to about 2^-120 relative, |high| <= pi/4
    long double low;
    unsigned quadrant; // n mod 4
};

// The 32-bit limb `index` of a little-endian number, 0 outside it.
std::uint32_t limbAt(const std::uint32_t *limbs, int count, int index)
{
    return index >= 0 && index < count ? limbs[index] : 0;
}

// The 64 bits at positions lowest ... lowest + 63 of a little-endian number; lowest >= 0.
std::uint64_t bitsFrom(const std::uint32_t *limbs, int count, int lowest)
{
    const int index = lowest >> 5, shift = lowest & 31;
    const std::uint64_t low = limbAt(limbs, count, index) | std::uint64_t(limbAt(limbs, count, index + 1)) << 32;
    if (shift == 0)
        return low;
    return low >> shift | std::uint64_t(limbAt(limbs, count, index + 2)) << (64 - shift);
}

// For pi/4 - 1/128 < a < 2^63.
Reduced reduce(long double a)
{
    // a = M x 2^(e - 64) with a 64-bit integer M, exactly.
    int e = 0;
    const long double mantissa = std::frexp(a, &e);
    const auto M = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));

    // P = M x floor(2/pi x 2^320); a x 2/pi = P x 2^(e - 384) less under 2^-257.
    constexpr int Limbs = TwoOverPiLimbs + 2;
    std::uint32_t P[Limbs] = {};
    const std::uint32_t m[2] = {std::uint32_t(M), std::uint32_t(M >> 32)};
    for (int i = 0; i < 2; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < TwoOverPiLimbs; ++j) {
            const std::uint64_t t = std::uint64_t(m[i]) * TwoOverPi[TwoOverPiLimbs - 1 - j] + P[i + j] + carry;
            P[i + j] = std::uint32_t(t);
            carry = t >> 32;
        }
        P[i + TwoOverPiLimbs] = std::uint32_t(carry);
    }

    // Bit `point` has weight 1: two bits above it give the quadrant, 192 below it the fraction.
    const int point = 384 - e;
    unsigned quadrant = unsigned(bitsFrom(P, Limbs, point) & 3);
    std::uint64_t f[3] = {bitsFrom(P, Limbs, point - 192), bitsFrom(P, Limbs, point - 128),
                          bitsFrom(P, Limbs, point - 64)}; // least significant first
    const bool negative = f[2] >> 63;                      // the fraction is 1/2 or more: round n up
    if (negative) {
        ++quadrant;
        bool carry = true;
        for (auto &w : f) {
            w = ~w + (carry ? 1 : 0);
            carry = carry && w == 0;
        }
    }
    quadrant &= 3;

    // Normalise the fraction to 128 bits with the top bit set. No argument comes closer to a
    // multiple of pi/2 than 2^-69 quadrants, so at most 69 leading bits are zero.
    int zeros = 0;
    if (f[2] == 0) {
        f[2] = f[1];
        f[1] = f[0];
        f[0] = 0;
        zeros += 64;
    }
    if (f[2] == 0)
        return {0, 0, quadrant};
    const int shift = std::countl_zero(f[2]);
    zeros += shift;
    if (shift != 0) {
        f[2] = f[2] << shift | f[1] >> (64 - shift);
        f[1] = f[1] << shift | f[0] >> (64 - shift);
    }

    // r = fraction x pi/2 = (f2:f1) x 2^(-128 - zeros) x (HalfPi x 2^-127).
    const Product128 hh = multiply64(f[2], HalfPiHigh), hl = multiply64(f[2], HalfPiLow),
                     lh = multiply64(f[1], HalfPiHigh), ll = multiply64(f[1], HalfPiLow);
    std::uint64_t w1 = ll.high, w2 = hh.low, w3 = hh.high;
    for (std::uint64_t add : {hl.low, lh.low}) {
        w1 += add;
        const bool c1 = w1 < add;
        w2 += c1;
        w3 += c1 && w2 == 0;
    }
    for (std::uint64_t add : {hl.high, lh.high}) {
        w2 += add;
        w3 += w2 < add;
    }
    int exponent = -255 - zeros; // r = (w3:w2:w1) x 2^(exponent + 64)
    if (!(w3 >> 63)) {
        w3 = w3 << 1 | w2 >> 63;
        w2 = w2 << 1 | w1 >> 63;
        --exponent;
    }
    const long double high = std::ldexp(static_cast<long double>(w3), exponent + 192);
    const long double low = std::ldexp(static_cast<long double>(w2), exponent + 128);
    const long double sum = high + low;
    const long double rest = low - (sum - high);
    return {negative ? -sum : sum, negative ? -rest : rest, quadrant};
}

// sin(h + l) for |h| <= pi/4 and |l| <= ulp(h).
long double sineKernel(long double h, long double l)
{
    const long double z = h * h;
    long double s = sineCoefficient(SineTerms - 1);
    for (int k = SineTerms - 2; k >= 0; --k)
        s = s * z + sineCoefficient(k);
    return h + (h * z * s + l * (1 - 0.5L * z));
}

// cos(h + l) for |h| <= pi/4 and |l| <= ulp(h).
long double cosineKernel(long double h, long double l)
{
    long double z, zError;
    twoProduct(h, h, z, zError);
    const long double half = 0.5L * z;
    const long double w = 1 - half; // the sum in [0.69, 1]: the rest is below one unit of it
    long double c = cosineCoefficient(CosineTerms - 1);
    for (int k = CosineTerms - 2; k >= 0; --k)
        c = c * z + cosineCoefficient(k);
    return w + ((((1 - w) - half) - 0.5L * zError) + (z * z * c - h * l));
}

// Not inlined: its arithmetic must not be moved ahead of the precision switch in chartSine.
long double sineExtended(long double a)
{
    const long double x = std::fabs(a);
    if (!(x < 0x1p63L))
        return 0.0L;
    if (x < 0x1p-32L)
        return a; // sin a rounds to a itself; keeps -0 and subnormals
    long double s;
    if (x < 0.78125L) {
        s = sineKernel(x, 0);
    } else {
        const Reduced r = reduce(x);
        switch (r.quadrant) {
        case 0:
            s = sineKernel(r.high, r.low);
            break;
        case 1:
            s = cosineKernel(r.high, r.low);
            break;
        case 2:
            s = -sineKernel(r.high, r.low);
            break;
        default:
            s = -cosineKernel(r.high, r.low);
            break;
        }
    }
    return a < 0 ? -s : s;
}

} // namespace

long double chartSine(long double a)
{
    return inExtendedPrecision(sineExtended, a);
}

SinCos fastSinCos(double x)
{
    if (!(std::fabs(x) <= FastSineLimit)) {
        constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();
        return {NotANumber, NotANumber};
    }
    // pi/2 = P1 + P2 + P3 + O(2^-98); P1 and P2 have 23 significant bits, so n x P1 and n x P2 are
    // exact for |n| < 2^30, and x - n P1 is exact too (Sterbenz).
    constexpr double P1 = 0x1.921fb4p0, P2 = 0x1.4442dp-24, P3 = 0x1.8469898cc5170p-48;
    constexpr double TwoOverPiDouble = 0x1.45f306dc9c883p-1;
    constexpr double Shifter = 0x1.8p52; // adding and taking it away rounds to an integer, ties to even

    const double n = (x * TwoOverPiDouble + Shifter) - Shifter;
    const double r = ((x - n * P1) - n * P2) - n * P3;
    const double z = r * r;
    // Taylor terms through r^17 and r^18: the rest is below 2^-62 on |r| <= pi/4 + 2^-20.
    double s = FastSine[FastTerms - 1], c = FastCosine[FastTerms - 1];
    for (int k = FastTerms - 2; k >= 0; --k) {
        s = s * z + FastSine[k];
        c = c * z + FastCosine[k];
    }
    s = r + r * z * s;
    c = (1.0 - 0.5 * z) + z * z * c;
    switch (static_cast<std::int64_t>(n) & 3) {
    case 0:
        return {s, c};
    case 1:
        return {c, -s};
    case 2:
        return {-s, -c};
    default:
        return {-c, s};
    }
}

} // namespace kelvara

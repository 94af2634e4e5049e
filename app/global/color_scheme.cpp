/*
 * Derives a light or dark colour scheme from one seed colour through a perceptual colour model.
 * The seed goes from sRGB through linear light and XYZ to CAM16, which gives its hue; palettes of
 * fixed chroma are then read at fixed tones. Reading a tone goes the other way: one search finds
 * the colour of the required luminance, and an outer one lowers the chroma when sRGB cannot show
 * it. Both directions share one set of viewing conditions and undo each other only while that
 * holds. Linear channels and luminance run from 0 to 100, not 0 to 1.
 */
#include "global/color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace palvero {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

Vec3 mul(const Mat3 &m, const Vec3 &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Linear sRGB (0..100) <-> CIE XYZ (D65, Y 0..100).
constexpr Mat3 kSrgbToXyz{{{0.41233895, 0.35762064, 0.18051042},
                           {0.2126, 0.7152, 0.0722},
                           {0.01932141, 0.11916382, 0.95034478}}};
constexpr Mat3 kXyzToSrgb{{{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                           {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                           {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}}};
// XYZ <-> CAM16 cone responses.
constexpr Mat3 kXyzToCam16{{{0.401288, 0.650173, -0.051461},
                            {-0.250268, 1.204414, 0.045854},
                            {-0.002079, 0.048952, 0.953127}}};
constexpr Mat3 kCam16ToXyz{{{1.8620678, -1.0112547, 0.14918678},
                            {0.38752654, 0.62144744, -0.00897398},
                            {-0.01584150, -0.03412294, 1.0499644}}};
constexpr Vec3 kWhiteD65{95.047, 100.0, 108.883};

// Takes an 8-bit channel: 0 gives 0, 119 about 18.4 and 255 gives 100.
double linearize(int channel)
{
    const double v = channel / 255.0;
    return 100.0 * (v <= 0.040449936 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

int delinearize(double linear)
{
    const double v = linear / 100.0;
    const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    // The clamp catches values a little outside 0..100, which `inGamut` lets through.
    return std::clamp(int(std::lround(encoded * 255.0)), 0, 255);
}

// Inverse of `lstarFromY`. The curve is a cube above L* 8 and a straight line below it, and both
// functions must switch at the same point. L* 50 gives a luminance of about 18.4.
double yFromLstar(double lstar)
{
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    return 100.0 * (ft3 > 216.0 / 24389.0 ? ft3 : (116.0 * ft - 16.0) / (24389.0 / 27.0));
}

double lstarFromY(double y)
{
    const double e = y / 100.0;
    return e > 216.0 / 24389.0 ? 116.0 * std::cbrt(e) - 16.0 : (24389.0 / 27.0) * e;
}

// Average surround, adapting luminance of a mid-grey background (L* 50) under 200 lux.
struct ViewingConditions {
    // The fields build on each other, so the order in the constructor matters: `aw` comes last
    // because it needs `fl`, `rgbD` and `nbb`.
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;

    ViewingConditions()
    {
        const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
        const double backgroundY = yFromLstar(50.0);
        const double f = 1.0; // average surround
        c = 0.69;
        nc = f;
        const Vec3 rgbW = mul(kXyzToCam16, kWhiteD65);
        // Degree of adaptation to the white point, here about 0.85. At 1 the factors below would
        // scale each cone response of white to exactly 100; at 0 they would all be 1.
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        for (int i = 0; i < 3; ++i)
            rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        fLRoot = std::pow(fl, 0.25);
        n = backgroundY / kWhiteD65[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double af = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * af / (af + 27.13);
        }
        // Same weighting as `p2` in `camFromXyz`, so that the white point comes out at J = 100.
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    }
};

const ViewingConditions &viewing()
{
    static const ViewingConditions conditions; // a constant of the colour model
    return conditions;
}

struct Cam {
    double hue, chroma, j;
};

// Expects XYZ on the scale of `kWhiteD65`, where white has Y = 100. Black gives zero chroma and
// zero J.
Cam camFromXyz(const Vec3 &xyz)
{
    const ViewingConditions &vc = viewing();
    const Vec3 rgb = mul(kXyzToCam16, xyz);
    Vec3 rgbA;
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * rgb[i];
        // The power is taken of the magnitude and the sign put back afterwards, because a negative
        // base with a fractional exponent would give NaN.
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        rgbA[i] = std::copysign(400.0 * af / (af + 27.13), d);
    }
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
    double hue = std::atan2(b, a) * 180.0 / kPi;
    // `atan2` yields -180..180; the shift brings the hue into 0..360, so -30 becomes 330.
    if (hue < 0)
        hue += 360.0;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where `u` is 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    return {hue, alpha * std::sqrt(j / 100.0), j};
}

// Linear sRGB (0..100) of a CAM16 colour; may lie outside the gamut.
Vec3 linearRgbFromCam(double j, double chroma, double hue)
{
    const ViewingConditions &vc = viewing();
    // J = 0 would divide by zero here; with `alpha` at 0 the colour has no chroma and the result
    // is black.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    // Undoes the J formula of `camFromXyz`; the steps after it recover the opponent values a and
    // b, then the cone responses, then XYZ.
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 rgbA{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                    (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                    (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 rgbF;
    for (int i = 0; i < 3; ++i) {
        // A response beyond 400 makes the quotient negative; raising that to a fractional power
        // would give NaN, so it is cut to 0.
        const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
        rgbF[i] = std::copysign(100.0 / vc.fl * std::pow(base, 1.0 / 0.42), rgbA[i]) / vc.rgbD[i];
    }
    return mul(kXyzToSrgb, mul(kCam16ToXyz, rgbF));
}

// The linear sRGB colour of this hue and chroma whose luminance is `targetY`, found by
// bisection on J (luminance grows with J at a fixed hue and chroma).
Vec3 solveForY(double hue, double chroma, double targetY)
{
    double lo = 0.0;
    double hi = 100.0;
    Vec3 rgb{};
    // Forty halvings narrow J from a span of 100 to about 1e-10. The midpoint never reaches 0, and
    // the last one tried supplies the result, whether or not it is in the sRGB gamut.
    for (int i = 0; i < 40; ++i) {
        const double j = (lo + hi) / 2.0;
        rgb = linearRgbFromCam(j, chroma, hue);
        const double y = kSrgbToXyz[1][0] * rgb[0] + kSrgbToXyz[1][1] * rgb[1] + kSrgbToXyz[1][2] * rgb[2];
        (y < targetY ? lo : hi) = j;
    }
    return rgb;
}

bool inGamut(const Vec3 &rgb)
{
    // Rounding in the matrices and the search can push a channel slightly past the limits. The
    // slack is small enough that -0.01 still rounds to channel 0.
    constexpr double kSlack = 0.01;
    return std::all_of(rgb.begin(), rgb.end(), [](double v) { return v >= -kSlack && v <= 100.0 + kSlack; });
}

QColor fromLinear(const Vec3 &rgb)
{
    return QColor(delinearize(rgb[0]), delinearize(rgb[1]), delinearize(rgb[2]));
}

} // namespace

Hct Hct::fromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const Vec3 xyz = mul(kSrgbToXyz, {linearize(rgb.red()), linearize(rgb.green()), linearize(rgb.blue())});
    const Cam cam = camFromXyz(xyz);
    // The tone comes from the luminance Y and not from CAM16's J, since `toColor` searches for a
    // luminance. White has Y = 100 and so tone 100. Alpha is not carried over.
    return {cam.hue, cam.chroma, lstarFromY(xyz[1])};
}

QColor Hct::toColor() const
{
    // At the ends of the scale only black and white are possible, whatever the hue and chroma; a
    // light theme's `onPrimary`, at tone 100, is plain white.
    if (tone <= 0.0001)
        return QColor(0, 0, 0);
    if (tone >= 99.9999)
        return QColor(255, 255, 255);
    const double y = yFromLstar(tone);
    // With so little chroma the hue hardly shows, so the search is skipped: tone 50 has luminance
    // 18.4 and becomes grey 119.
    if (chroma < 0.5) {
        const int grey = delinearize(y);
        return QColor(grey, grey, grey);
    }
    const Vec3 full = solveForY(hue, chroma, y);
    if (inGamut(full))
        return fromLinear(full);
    // The widest chroma that sRGB still shows at this hue and tone.
    double lo = 0.0;
    double hi = chroma;
    // Starts as the neutral colour of this tone, so there is a result even if no candidate fits.
    Vec3 best = solveForY(hue, 0.0, y);
    // `lo` rises only to a chroma that fits and `best` always belongs to it. From chroma 84, 24
    // halvings leave a gap of about 0.000005.
    for (int i = 0; i < 24; ++i) {
        const double c = (lo + hi) / 2.0;
        const Vec3 candidate = solveForY(hue, c, y);
        if (inGamut(candidate)) {
            lo = c;
            best = candidate;
        } else {
            hi = c;
        }
    }
    return fromLinear(best);
}

ThemeColors colorSchemeFromSeed(const QColor &seed, bool dark)
{
    // Only the hue of the seed is used below. Seeds that differ just in chroma or tone give the
    // same scheme, and `primary` is usually not the seed itself.
    const Hct source = Hct::fromColor(seed);
    auto palette = [](double hue, double chroma) {
        // Captures by value, because the returned function outlives the parameters of this call.
        return [hue, chroma](double tone) { return Hct{hue, chroma, tone}.toColor(); };
    };
    const auto p = palette(source.hue, 36.0);
    const auto s = palette(source.hue, 16.0);
    // The wrap keeps the hue below 360: a seed hue of 330 gives 30.
    const auto t = palette(std::fmod(source.hue + 60.0, 360.0), 24.0);
    const auto n = palette(source.hue, 6.0);
    const auto nv = palette(source.hue, 8.0);
    // Fixed hue, so errors look the same whatever the seed.
    const auto e = palette(25.0, 84.0);

    ThemeColors c;
    c.dark = dark;
    // Accent roles: (light tone, dark tone) for the role, its "on" colour, container, on-container.
    auto accent = [dark](const auto &tones, QColor &role, QColor &on, QColor &container, QColor &onContainer) {
        // Each colour and its "on" partner lie at least 60 tones apart, which keeps text readable:
        // 40 on 100 in light, 80 on 20 in dark.
        role = tones(dark ? 80 : 40);
        on = tones(dark ? 20 : 100);
        container = tones(dark ? 30 : 90);
        onContainer = tones(dark ? 90 : 10);
    };
    accent(p, c.primary, c.onPrimary, c.primaryContainer, c.onPrimaryContainer);
    accent(s, c.secondary, c.onSecondary, c.secondaryContainer, c.onSecondaryContainer);
    accent(t, c.tertiary, c.onTertiary, c.tertiaryContainer, c.onTertiaryContainer);
    accent(e, c.error, c.onError, c.errorContainer, c.onErrorContainer);
    // The surfaces form a ladder from lowest to highest, with `surface` second: 100, 98, 96, 94,
    // 92, 90 in light and 4, 6, 10, 12, 17, 22 in dark. Keep the steps in order when changing a
    // tone.
    c.surface = n(dark ? 6 : 98);
    c.onSurface = n(dark ? 90 : 10);
    c.onSurfaceVariant = nv(dark ? 80 : 30);
    c.surfaceContainerLowest = n(dark ? 4 : 100);
    c.surfaceContainerLow = n(dark ? 10 : 96);
    c.surfaceContainer = n(dark ? 12 : 94);
    c.surfaceContainerHigh = n(dark ? 17 : 92);
    c.surfaceContainerHighest = n(dark ? 22 : 90);
    c.outline = nv(dark ? 60 : 50);
    c.outlineVariant = nv(dark ? 30 : 80);
    c.inverseSurface = n(dark ? 90 : 20);
    c.onInverseSurface = n(dark ? 20 : 95);
    // Takes the tone `primary` has in the opposite theme, to suit the inverse surface.
    c.inversePrimary = p(dark ? 40 : 80);
    c.shadow = c.scrim = QColor(0, 0, 0);
    return c;
}

} // namespace palvero

#pragma once

#include "toolkit/theme_roles.h"

#include <QtGui/QColor>

namespace palvero {

/// A colour as hue (degrees), chroma and tone (CIE L*, 0..100) in the CAM16 colour
/// appearance model under standard viewing conditions.
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;

    static Hct fromColor(const QColor &color);
    /// The sRGB colour of this hue and tone with the highest chroma up to `chroma` that sRGB can
    /// show.
    QColor toColor() const;
};

/// The full colour scheme of a light or a dark theme derived from a seed colour by tonal
/// palettes: primary (seed hue, chroma 36), secondary (16), tertiary (hue + 60, 24), neutral (6),
/// neutral variant (8) and error (hue 25, chroma 84), each role taking a fixed tone.
ThemeColors colorSchemeFromSeed(const QColor &seed, bool dark);

} // namespace palvero

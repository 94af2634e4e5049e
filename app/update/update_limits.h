#pragma once

#include <QtCore/QtGlobal>

namespace palvero {

/// The manifest names no size: a download stops once it passes this.
inline constexpr qint64 kMaxPackageBytes = qint64(256) << 20;
/// What a package may extract to, all files together (holes of sparse files included): a
/// small package that unpacks to far more is refused rather than left to fill the disk.
inline constexpr qint64 kMaxExtractedBytes = 4 * kMaxPackageBytes;
/// Files, folders and links of one package together.
inline constexpr qint64 kMaxExtractedEntries = 100'000;

} // namespace palvero

#pragma once

#include <QColor>

namespace qm {

// Colours as the designs write them, &H00BBGGRR&: blue in the high byte, red in the low.
QColor fromVbColor(quint32 bbggrr);

namespace detail {
constexpr QColor vbColor(quint32 bbggrr) {
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}
} // namespace detail

namespace colors {

// Button faces and emboss.
inline constexpr QColor kButtonFace = detail::vbColor(0x00D8E9EC);
inline constexpr QColor kButtonFaceGrey = detail::vbColor(0x00E0E0E0);   // route/driver/report
inline constexpr QColor kButtonFaceBackup = detail::vbColor(0x00C8D0D4); // backup/restore
inline constexpr QColor kEmbossLightGrey = detail::vbColor(0x00C0C0C0);
inline constexpr QColor kEmbossWhite = detail::vbColor(0x00FFFFFF);

// Window and frame backgrounds.
inline constexpr QColor kWhite = detail::vbColor(0x00FFFFFF);
inline constexpr QColor kBlack = detail::vbColor(0x00000000);
inline constexpr QColor kMainBackground = detail::vbColor(0x00FFC0C0);
inline constexpr QColor kFrameLightBlue = detail::vbColor(0x00FFC0C0);
inline constexpr QColor kFrameLightGreen = detail::vbColor(0x00C0FFC0);
inline constexpr QColor kFrameLightRed = detail::vbColor(0x00C0C0FF);
inline constexpr QColor kFrameLightMagenta = detail::vbColor(0x00FFC0FF);
inline constexpr QColor kFrameLightCyan = detail::vbColor(0x00FFFFC0);

// Text.
inline constexpr QColor kTextGreen = detail::vbColor(0x00008000);
inline constexpr QColor kTextDarkGreen = detail::vbColor(0x00004000);
inline constexpr QColor kTextNavy = detail::vbColor(0x00800000);
inline constexpr QColor kTextMaroon = detail::vbColor(0x00000080);

} // namespace colors

} // namespace qm

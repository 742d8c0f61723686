#pragma once

#include <QColor>

namespace qm {

// Colours as the designs write them, 0x00BBGGRR: blue in the high byte, red in
// the low (the byte order of a BGR value).
QColor fromBgr(quint32 bbggrr);

namespace detail {
constexpr QColor bgr(quint32 bbggrr) {
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}
} // namespace detail

namespace colors {

// Button faces and emboss.
inline constexpr QColor kButtonFace = detail::bgr(0x00D8E9EC);
inline constexpr QColor kButtonFaceGrey = detail::bgr(0x00E0E0E0);   // route/driver/report
inline constexpr QColor kButtonFaceBackup = detail::bgr(0x00C8D0D4); // backup/restore
inline constexpr QColor kEmbossLightGrey = detail::bgr(0x00C0C0C0);
inline constexpr QColor kEmbossWhite = detail::bgr(0x00FFFFFF);

// Window and frame backgrounds.
inline constexpr QColor kWhite = detail::bgr(0x00FFFFFF);
inline constexpr QColor kBlack = detail::bgr(0x00000000);
inline constexpr QColor kMainBackground = detail::bgr(0x00FFC0C0);
inline constexpr QColor kFrameLightBlue = detail::bgr(0x00FFC0C0);
inline constexpr QColor kFrameLightGreen = detail::bgr(0x00C0FFC0);
inline constexpr QColor kFrameLightRed = detail::bgr(0x00C0C0FF);
inline constexpr QColor kFrameLightMagenta = detail::bgr(0x00FFC0FF);
inline constexpr QColor kFrameLightCyan = detail::bgr(0x00FFFFC0);

// Text.
inline constexpr QColor kTextGreen = detail::bgr(0x00008000);
inline constexpr QColor kTextDarkGreen = detail::bgr(0x00004000);
inline constexpr QColor kTextNavy = detail::bgr(0x00800000);
inline constexpr QColor kTextMaroon = detail::bgr(0x00000080);

} // namespace colors

} // namespace qm

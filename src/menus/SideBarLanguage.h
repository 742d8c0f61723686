#pragma once

#include <QString>
#include <optional>

namespace qm {

// What a "{SIDEBAR:" caption asks for, before any font or picture is made.
struct SideBarRequest {
    enum class Kind { Text, Handle, Control };
    // Where the bar's background comes from.
    enum class Back { Menu, PictureCorner, Value };

    Kind kind = Kind::Text;
    int width = 32;
    QString title;                          // as written
    QString face = QStringLiteral("Arial"); // "FONT:" upper-cased
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int pointSize = 12; // starting size, 4 to 24
    Back back = Back::Menu;
    quint32 backColor = 0; // a Windows colour value (red + 256 green + 65536 blue) for Back::Value
    bool gradient = false;
    quint32 foreColor = 0;
    qint64 handle = 0;        // Kind::Handle
    QString control;          // Kind::Control: a control's name
    std::optional<int> index; // and its index, when the name is followed by one

    bool operator==(const SideBarRequest&) const = default;
};

SideBarRequest ParseSideBar(const QString& caption);

// A picture of `picture` pixels fitted into a bar `barWidth` wide and `height`
// high: never enlarged, scaled down to fit both, centred.
struct FittedPicture {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;

    bool operator==(const FittedPicture&) const = default;
};
FittedPicture FitSideBarPicture(int pictureWidth, int pictureHeight, int barWidth, int height);

// The pixel height of a font of `points` points on a screen of 15 twips a pixel.
int SideBarFontPixels(int points);

} // namespace qm

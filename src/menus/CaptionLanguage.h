#pragma once

#include <QString>

namespace qm {

// Bits of an item record's status.
namespace item_status {
inline constexpr int kSeparator = 2;
inline constexpr int kKeyedPicture = 4;  // picture keyed by its top-left pixel
inline constexpr int kOpaquePicture = 8; // picture drawn as it is
inline constexpr int kSideBar = 16;      // carries the popup's side bar; never drawn as an item
} // namespace item_status

// A menu text after its picture prefix and its shortcut split.
struct ItemCaption {
    QString caption;
    QString shortcut;  // empty for none
    int picture = 0;   // 1-based index into the owner's pictures; 0 for none
    int imageMode = 0; // 0 plain, 1 keyed ("|Y}"), 2 opaque ("|N}")

    bool operator==(const ItemCaption&) const = default;
};

enum class ItemKind { Ordinary, Separator, TitledSeparator, SideBar };

// What an item's record keeps of its text.
struct ItemText {
    ItemKind kind = ItemKind::Ordinary;
    QString measured;  // the part measured for the caption column (the caption, or the title)
    QString caption;   // the text drawn: caption, a blank and the shortcut
    QString shortcut;  // measured for the shortcut column
    int hotKeyPos = 0; // 1-based position in `caption` where the shortcut part begins; 0 for none
    int status = 0;
    int icon = 0;

    bool operator==(const ItemText&) const = default;
};

// A text that describes its popup's side bar ("{SIDEBAR:" in any case).
bool IsSideBarCaption(const QString& text);

// The picture prefix and shortcut split of a menu text; pictures above
// `totalPictures` count as none.
ItemCaption ParseItemCaption(const QString& text, int totalPictures);

// The whole reading of an item's text; `isSeparator` when the menu holds the
// entry as a separator.
ItemText ReadItemText(const QString& text, bool isSeparator, int totalPictures);

} // namespace qm

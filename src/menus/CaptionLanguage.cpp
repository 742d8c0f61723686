/*
 * Reads a menu entry's text into the parts an owner-drawn item keeps: an optional "{IMG:...}"
 * picture prefix, a caption and a shortcut. ReadItemText first sets aside side-bar texts. It then
 * calls ParseItemCaption, which strips the picture prefix and hands the rest to splitShortcut.
 * Finally it decides whether the item is a separator and builds the drawn caption, the hot-key
 * position and the status bits.
 */
#include "menus/CaptionLanguage.h"

#include "core/LenientNumber.h"

#include <array>
#include <cmath>

namespace qm {

namespace {

// Blanks only: a Tab is part of the language.
QString trimSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// Rounds whatever ReadLenientNumber reads to the nearest whole number; a non-finite value or one
// beyond the int range gives 0, which callers treat as "no picture".
int wholeNumber(const QString& text) {
    const double value = std::nearbyint(ReadLenientNumber(text));
    if (!std::isfinite(value) || std::abs(value) > 2147483647.0)
        return 0;
    return int(value);
}

// The shortcut starts at `at` itself, so the modifier stays in it: "Open Ctrl+O" with `at` 5 gives
// caption "Open" and shortcut "Ctrl+O".
void split(ItemCaption& parsed, const QString& text, qsizetype at) {
    parsed.shortcut = trimSpaces(text.mid(at));
    parsed.caption = trimSpaces(text.left(at));
}

void splitShortcut(ItemCaption& parsed, const QString& text) {
    const QString upper = text.toUpper();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // A Tab wins over every other rule and is itself dropped: "Save\tCtrl+S" gives "Save" and
    // "Ctrl+S".
    if (tab >= 0) {
        parsed.shortcut = trimSpaces(text.mid(tab + 1));
        parsed.caption = trimSpaces(text.left(tab));
        return;
    }
    // The order of trial decides, not the place in the text.
    for (const char* modifier : {"CTRL+", "SHIFT+", "ALT+"}) {
        const qsizetype at = upper.indexOf(QLatin1String(modifier));
        if (at >= 0) {
            split(parsed, text, at);
            return;
        }
    }
    // "Help F1" gives lastIndexOf 5, so the caption is "Help" and the shortcut "F1".
    for (int n = 1; n <= 15; ++n) {
        const QString key = QStringLiteral("F%1").arg(n);
        if (upper.endsWith(key)) {
            split(parsed, text, upper.lastIndexOf(key));
            return;
        }
    }
    // Each name needs a blank before it; the shortcut is the original text minus that blank, e.g.
    // "Erase Del" gives "Del".
    for (const char* name : {" DEL", " INS", " HOME", " END", " PGUP", " PGDN"}) {
        const QLatin1String key(name);
        if (upper.endsWith(key)) {
            parsed.shortcut = text.right(key.size() - 1);
            parsed.caption = trimSpaces(text.left(text.size() - key.size()));
            return;
        }
    }
    // With no shortcut found, the caption is kept untrimmed.
    parsed.caption = text;
}

} // namespace

bool IsSideBarCaption(const QString& text) {
    return text.startsWith(QLatin1String("{SIDEBAR:"), Qt::CaseInsensitive);
}

ItemCaption ParseItemCaption(const QString& text, int totalPictures) {
    ItemCaption parsed;
    QString rest = text;
    // The first "}" anywhere ends the prefix, which is honoured only when the text starts with
    // "{IMG:".
    const qsizetype close = text.indexOf(QLatin1Char('}'));
    if (text.startsWith(QLatin1String("{IMG:"), Qt::CaseInsensitive) && close >= 0) {
        const QString prefix = text.left(close + 1);
        rest = text.mid(close + 1);
        // With 5 pictures, "{IMG:3|Y}Open" gives picture 3 and mode 1. A number outside
        // 1..totalPictures leaves picture and mode at 0, but the prefix is still removed.
        const int picture = wholeNumber(prefix.mid(5));
        if (picture >= 1 && picture <= totalPictures) {
            parsed.picture = picture;
            // The prefix holds exactly one "}", at its end, so at most one of the two markers can
            // match.
            if (prefix.contains(QLatin1String("|Y}"), Qt::CaseInsensitive))
                parsed.imageMode = 1;
            else if (prefix.contains(QLatin1String("|N}"), Qt::CaseInsensitive))
                parsed.imageMode = 2;
        }
    }
    splitShortcut(parsed, rest);
    return parsed;
}

ItemText ReadItemText(const QString& text, bool isSeparator, int totalPictures) {
    ItemText item;
    if (IsSideBarCaption(text)) {
        item.kind = ItemKind::SideBar;
        item.status = item_status::kSideBar;
        return item;
    }
    const ItemCaption parsed = ParseItemCaption(text, totalPictures);
    QString caption = parsed.caption;
    QString shortcut = parsed.shortcut;
    int picture = parsed.picture;
    // An empty caption, a leading "-" or the menu's own flag makes a separator.
    const bool separator = caption.isEmpty() || caption.startsWith(QLatin1Char('-')) || isSeparator;
    if (separator) {
        // A separator drops its picture; the mode bits still go into the status below.
        picture = 0;
        item.kind = ItemKind::Separator;
        if (!caption.isEmpty()) {
            // The first character is dropped: "-Files" with shortcut "Ctrl+F" becomes "Files
            // Ctrl+F", and the hot-key position stays 0.
            caption = caption.mid(1) + QStringLiteral("  ") + shortcut;
            shortcut.clear();
            item.kind = ItemKind::TitledSeparator;
        }
    }
    item.measured = caption;
    item.caption = trimSpaces(caption + QLatin1Char(' ') + shortcut);
    item.shortcut = shortcut;
    // The 1-based position of the blank before the shortcut: "Open" and "Ctrl+O" give caption
    // "Open Ctrl+O" and position 5.
    item.hotKeyPos = shortcut.isEmpty() ? 0 : int(caption.size()) + 1;
    item.icon = picture;
    // Mode 1 times 4 is kKeyedPicture and mode 2 times 4 is kOpaquePicture; the separator bit is
    // ORed in.
    item.status = parsed.imageMode * 4 | (separator ? item_status::kSeparator : 0);
    return item;
}

} // namespace qm

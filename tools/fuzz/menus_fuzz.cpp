// Reads arbitrary texts as owner-drawn menu captions and as side-bar captions.
// An item's reading must be one the drawing can use: a picture the owner has,
// none on a separator, and for an ordinary item with a shortcut a drawn text
// that splits at the shortcut position into the measured caption and the
// shortcut.  A side bar's font size stays in its range and a control's index
// in 16 bits; a picture fitted into a bar stays inside it.  A side-bar caption
// the program writes for a title gives that title back.
#include "core/CommandTable.h"
#include "menus/CaptionLanguage.h"
#include "menus/SideBarLanguage.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

void checkCaption(const QString& text, int pictures) {
    const qm::ItemCaption parsed = qm::ParseItemCaption(text, pictures);
    check(parsed.picture >= 0 && parsed.picture <= pictures);
    check(parsed.imageMode >= 0 && parsed.imageMode <= 2);
    check(parsed.imageMode == 0 || parsed.picture != 0);
    check(text.contains(parsed.caption) && text.contains(parsed.shortcut));
    check(parsed.caption.size() + parsed.shortcut.size() <= text.size());

    for (const bool isSeparator : {false, true}) {
        const qm::ItemText item = qm::ReadItemText(text, isSeparator, pictures);
        using qm::ItemKind;
        const bool sideBar = qm::IsSideBarCaption(text);
        check((item.kind == ItemKind::SideBar) == sideBar);
        if (sideBar) {
            check(item.status == qm::item_status::kSideBar);
            continue;
        }
        const bool separator =
            item.kind == ItemKind::Separator || item.kind == ItemKind::TitledSeparator;
        check(separator == ((item.status & qm::item_status::kSeparator) != 0));
        check(!isSeparator || separator);
        check(item.icon >= 0 && item.icon <= pictures && (item.icon == 0 || !separator));
        check((item.status & qm::item_status::kSideBar) == 0);
        if (item.kind == ItemKind::Ordinary) {
            check(!item.measured.isEmpty());
            if (item.shortcut.isEmpty()) {
                check(item.hotKeyPos == 0);
            } else {
                check(item.caption.left(item.hotKeyPos - 1) == item.measured);
                check(item.caption.mid(item.hotKeyPos) == item.shortcut);
            }
        }
    }
}

void checkSideBar(const QString& text) {
    const qm::SideBarRequest request = qm::ParseSideBar(text);
    check(request.pointSize >= 4 && request.pointSize <= 24);
    check(!request.index || (*request.index >= -32768 && *request.index <= 32767));
    check(request.kind == qm::SideBarRequest::Kind::Text || request.title.isEmpty());
    check(text.contains(request.title, Qt::CaseInsensitive));

    // A picture of the request's width and the text's length in each
    // direction, into a bar of its width, when it is one a screen can show.
    if (request.width > 0 && request.width <= 10000) {
        const int height = 1 + int(text.size() % 4096);
        for (const auto& [w, h] : {std::pair{request.width * 3, height},
                                   {1, height * 2},
                                   {request.width, 1 + int(text.size())}}) {
            const qm::FittedPicture fitted = qm::FitSideBarPicture(w, h, request.width, height);
            check(fitted.width >= 0 && fitted.width <= std::min(w, request.width));
            check(fitted.height >= 0 && fitted.height <= std::min(h, height));
            check(fitted.x >= 0 && fitted.x + fitted.width <= request.width);
            check(fitted.y >= 0 && fitted.y + fitted.height <= height);
        }
    }

    // The text as a title: any without a bar comes back whole.
    if (!text.contains(QLatin1Char('|'))) {
        const qm::SideBarRequest titled = qm::ParseSideBar(qm::CommandTable::sideBarCaption(text));
        check(titled.kind == qm::SideBarRequest::Kind::Text && titled.title == text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const int pictures : {0, 2, 1000})
        checkCaption(text, pictures);
    checkSideBar(text);
    return 0;
}

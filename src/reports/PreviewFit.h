#pragma once

#include <QSize>
#include <QSizeF>

namespace qm {

// How a report's preview opens in the main window's work area: the zoom the
// report asks for while the page's width fits the area at it, else the zoom
// at which it just fits; the window as wide as the page then is, as tall as
// the page or the area allows, never past the area.
struct PreviewFit {
    int zoom = 100;
    QSize window;
};

// `pageAtFull`: the page at 100 %, in pixels; `chrome`: what the window adds
// around the room its page is shown in (frame, title, buttons, scroll bar).
PreviewFit FitPreview(QSize area, QSizeF pageAtFull, QSize chrome, int askedZoom, int leastZoom);

} // namespace qm

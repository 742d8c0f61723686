#include "reports/PreviewFit.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Pixels of `length` at `zoom`, rounded up: a page shown in them is never cut.
int atZoom(double length, int zoom) {
    return int(std::ceil(length * zoom / 100.0));
}

} // namespace

PreviewFit FitPreview(QSize area, QSizeF pageAtFull, QSize chrome, int askedZoom, int leastZoom) {
    PreviewFit fit;
    fit.zoom = askedZoom;
    const int room = area.width() - chrome.width();
    if (pageAtFull.width() > 0 && atZoom(pageAtFull.width(), askedZoom) > room) {
        const int widest = int(std::floor(room * 100.0 / pageAtFull.width()));
        fit.zoom = std::max(leastZoom, std::min(askedZoom, widest));
    }
    fit.window = QSize(atZoom(pageAtFull.width(), fit.zoom) + chrome.width(),
                       atZoom(pageAtFull.height(), fit.zoom) + chrome.height())
                     .boundedTo(area);
    return fit;
}

} // namespace qm

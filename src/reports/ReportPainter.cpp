#include "reports/ReportPainter.h"

#include "core/FileReplace.h"
#include "reports/TextFit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIODevice>
#include <QImage>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <memory>

namespace qm {

namespace {

QRectF scaled(const QRectF& r, double k) {
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// What the PDF writer writes goes to a file beside the target, in large
// pieces; a failed write is kept and thrown once the writer is done with it.
class ReplacingDevice final : public QIODevice {
public:
    explicit ReplacingDevice(const QString& path) : m_file(path) { open(QIODevice::WriteOnly); }

    // Throws the first failure, if any, else puts the file in place.
    void commit() {
        flushBuffer();
        rethrow();
        m_file.commit();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (m_failure)
            return -1;
        m_buffer.append(data, size);
        if (m_buffer.size() >= kBufferBytes)
            flushBuffer();
        return m_failure ? -1 : size;
    }

private:
    static constexpr qsizetype kBufferBytes = 1 << 20;

    void flushBuffer() {
        if (m_failure || m_buffer.isEmpty())
            return;
        try {
            m_file.write(m_buffer.constData(), m_buffer.size());
        } catch (const DbError& e) {
            m_failure = std::make_unique<DbError>(e);
        }
        m_buffer.clear();
    }
    void rethrow() const {
        if (m_failure)
            throw *m_failure;
    }

    ReplacingFile m_file;
    QByteArray m_buffer;
    std::unique_ptr<DbError> m_failure;
};

Qt::Alignment alignment(TextAlign align) {
    switch (align) {
    case TextAlign::Center:
        return Qt::AlignHCenter;
    case TextAlign::Right:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

void ReportPainter::paintPage(QPainter& painter, const ReportPage& page, double dotsPerMm) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Walked, not listed: a page of a long report is made while it is drawn.
    page.items.forEach([&](const Primitive& p) {
        switch (p.kind) {
        case Primitive::Kind::Text: {
            // Points are the device's; zoom them with the page.
            const double deviceDotsPerMm = painter.device()->logicalDpiY() / 25.4;
            QFont font(p.font.family);
            font.setPointSizeF(p.font.size * dotsPerMm / deviceDotsPerMm);
            font.setBold(p.font.bold);
            font.setItalic(p.font.italic);
            font.setUnderline(p.font.underline);
            painter.setPen(Qt::black);
            QRectF r = scaled(p.rect, dotsPerMm);
            // A long name or address on one line is printed smaller rather
            // than cut at its box's edge.
            if (!p.wrap && r.width() > 0)
                font = fittedFont(font, p.text, r.width() - TextGap(p.rect.width()) * dotsPerMm,
                                  painter.device(), p.font.size);
            painter.setFont(font);
            // Items without a width run on from their left edge.
            if (r.width() <= 0)
                r.setWidth(10000);
            if (r.height() <= 0)
                r.setHeight(10000);
            // Line breaks in the text always break the line; "wrap" also
            // breaks it at the box's edge.
            const int flags =
                int(alignment(p.align)) | Qt::AlignTop | (p.wrap ? Qt::TextWordWrap : 0);
            painter.drawText(r, flags, p.text);
            break;
        }
        case Primitive::Kind::Line:
        case Primitive::Kind::Box: {
            QPen pen(Qt::black);
            pen.setWidthF(std::max(p.thickness * dotsPerMm, 1.0));
            painter.setPen(pen);
            const QRectF r = scaled(p.rect, dotsPerMm);
            if (p.kind == Primitive::Kind::Line)
                painter.drawLine(r.topLeft(), r.bottomRight());
            else
                painter.drawRect(r);
            break;
        }
        case Primitive::Kind::Image: {
            // Decoded once per report at the size it is drawn at, not at
            // every paint at the size it was taken at.
            const QRectF box = scaled(p.rect, dotsPerMm);
            const QImage image =
                page.items.pictures().picture(p.image, QSize(std::max(1, qRound(box.width())),
                                                             std::max(1, qRound(box.height()))));
            if (image.isNull())
                break;
            QSizeF size = image.size();
            size.scale(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.center().x() - size.width() / 2,
                                box.center().y() - size.height() / 2, size.width(), size.height());
            painter.drawImage(target, image);
            break;
        }
        }
    });
    painter.restore();
}

QFont ReportPainter::fittedFont(const QFont& font, const QString& text, double width,
                                QPaintDevice* device, double paperPoints) {
    const QFontMetricsF metrics(font, device);
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest <= width || widest <= 0)
        return font;
    QFont smaller = font;
    // A little under the exact ratio: glyph widths do not scale exactly with the size.
    // Never below what prints legibly: the layout already fitted the text on paper,
    // this takes up only what a coarser device's rounding adds.
    const double points = paperPoints > 0 ? paperPoints : font.pointSizeF();
    const double smallest = std::min(1.0, kSmallestPrintedPoints / std::max(points, 0.1));
    smaller.setPointSizeF(font.pointSizeF() * std::max(smallest, width / widest * 0.97));
    return smaller;
}

bool ReportPainter::paintPages(QPainter& painter, QPagedPaintDevice& device,
                               const ReportDocument& document, int first, int last,
                               const PageProgress& progress) {
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    const int total = last - first + 1;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        paintPage(painter, document.pages[page], dotsPerMm);
        if (progress && !progress(page - first + 1, total))
            return false;
    }
    return true;
}

bool ReportPainter::writePdf(const ReportDocument& document, const QString& path, QString* error,
                             const PageProgress& progress) {
    QString failure;
    bool stopped = false;
    try {
        ReplacingDevice file(path);
        {
            QPdfWriter writer(&file);
            writer.setResolution(300);
            writer.setPageSize(QPageSize(document.pageSize, QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter;
            if (!painter.begin(&writer))
                throw DbError(DbError::FileError,
                              QStringLiteral("The file %1 could not be written.").arg(path));
            stopped =
                !paintPages(painter, writer, document, 0, int(document.pages.size()) - 1, progress);
            painter.end();
        }
        if (!stopped)
            file.commit(); // else the file beside is removed, the old one kept
    } catch (const DbError& e) {
        failure = e.message();
    }
    if (error)
        *error = failure;
    return !stopped && failure.isEmpty();
}

} // namespace qm

/*
 * Decodes report pictures once per drawn size and keeps them in a QCache whose cost is counted in
 * kilobytes. picture() keys an entry by the bytes' hash, length and box, confirms a hit against
 * the stored bytes, and otherwise asks the shared decoder for an image already at the fitted size.
 */
#include "reports/PictureCache.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>

namespace qm {

namespace {

PictureCache::Decoder& decoder() {
    // One decoder for every cache, starting as decode, so setDecoder changes all of them.
    static PictureCache::Decoder current = &PictureCache::decode;
    return current;
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    // The same buffer and length answers at once; otherwise the contents are compared.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

// With costs in kilobytes, the 64 MiB budget becomes a capacity of 65536.
PictureCache::PictureCache() : m_images(kBudgetBytes / 1024) {}

PictureCache::Decoder PictureCache::setDecoder(Decoder replacement) {
    Decoder previous = decoder();
    // An empty replacement restores the built-in decoder.
    decoder() = replacement ? std::move(replacement) : Decoder(&PictureCache::decode);
    return previous;
}

QImage PictureCache::decode(const QByteArray& bytes, const QSize& size) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!size.isValid())
        return reader.read();
    // Formats that can (JPEG) decode straight at the smaller size.
    const QSize natural = reader.size();
    // Only shrinking is asked of the reader, and only when both sides are larger.
    if (natural.isValid() && natural.width() > size.width() && natural.height() > size.height())
        reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull() || image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage PictureCache::picture(const QByteArray& bytes, const QSize& box) {
    if (bytes.isEmpty() || box.isEmpty())
        return {};
    const Key key{qHash(bytes), bytes.size(), box.width(), box.height()};
    if (const Entry* found = m_images.object(key); found && sameBytes(found->bytes, bytes))
        return found->image;

    QImage image;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize natural = QImageReader(&buffer).size();
    if (natural.isValid()) {
        // Example: a 400x300 picture in a 100x100 box asks for 100x75; expandedTo keeps a very
        // thin picture at least one pixel each way.
        image = decoder()(bytes, natural.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    } else {
        // A format that does not tell its size before decoding.
        image = decoder()(bytes, QSize());
        if (!image.isNull())
            image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // One larger than the whole budget is drawn but not kept.
    m_images.insert(key, new Entry{bytes, image},
                    std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

} // namespace qm

#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QSize>
#include <functional>

namespace qm {

// The pictures of one report, each decoded once for each size it is drawn
// at and kept scaled to that size: a logo on every page and a photograph per
// row cost one decoding each, not one per paint.  The least recently drawn
// go first when the decoded pictures pass a memory budget.
class PictureCache {
public:
    // Decodes picture file bytes to an image of exactly `size` (device
    // pixels), or of its own size when `size` is invalid; a null image when
    // the bytes are no picture.
    using Decoder = std::function<QImage(const QByteArray& bytes, const QSize& size)>;

    static constexpr qsizetype kBudgetBytes = 64 * 1024 * 1024;

    PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture scaled to fit `box` (device pixels) with its shape kept;
    // a null image when the bytes are no picture.
    QImage picture(const QByteArray& bytes, const QSize& box);

    // The decoder every cache uses; tests put in one that counts.  Returns
    // the one it replaces.
    static Decoder setDecoder(Decoder decoder);
    static QImage decode(const QByteArray& bytes, const QSize& size);

private:
    struct Key {
        size_t hash;
        qsizetype bytes;
        int width;
        int height;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& k, size_t seed = 0) {
            return qHashMulti(seed, k.hash, k.bytes, k.width, k.height);
        }
    };
    struct Entry {
        QByteArray bytes; // to tell apart pictures whose hashes agree
        QImage image;
    };
    QCache<Key, Entry> m_images;
};

} // namespace qm

#include <QFile>
#include <QByteArray>

// Lives outside any namespace: the resource initialiser must be global.
static void initFreshResource() {
    Q_INIT_RESOURCE(fresh);
}

namespace qm {

QByteArray freshDatabaseBytes() {
    initFreshResource();
    QFile f(QStringLiteral(":/fresh/main.mdb"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace qm

#include "core/LinkedFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace qm;

// Each name followed as the system follows it: relative links from the
// folder the link is in, a ".." after a link from the link's target, chains,
// and names that lead nowhere or round in a circle.
TEST(LinkedFile, FollowsLinksAsTheSystemDoes) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("data/deep")));
    QFile(root + QStringLiteral("/data/school.mdb")).open(QIODevice::WriteOnly);
    QFile(root + QStringLiteral("/plain.mdb")).open(QIODevice::WriteOnly);
    const auto link = [&](const char* text, const char* name) {
        ASSERT_EQ(::symlink(text, QFile::encodeName(root + u'/' + QLatin1String(name)).constData()),
                  0);
    };
    link("data/school.mdb", "relative.mdb");
    link("relative.mdb", "chain.mdb");
    link("data/deep", "deeplink");
    link("deeplink/../school.mdb", "throughparent.mdb"); // data/deep/.. is data
    link("gone/school.mdb", "dangling.mdb");
    link("loop-b.mdb", "loop-a.mdb");
    link("loop-a.mdb", "loop-b.mdb");
    link("loopdir", "loopdir"); // a folder on the way that leads round in a circle
    link("loopdir/school.mdb", "throughloop.mdb");
    struct Case {
        const char* name;
        const char* file; // relative to the folder
        const char* first;
        bool isLink, missing, loop;
    };
    const Case cases[] = {
        {"plain.mdb", "plain.mdb", "", false, false, false},
        {"absent.mdb", "absent.mdb", "", false, true, false},
        {"relative.mdb", "data/school.mdb", "data/school.mdb", true, false, false},
        {"chain.mdb", "data/school.mdb", "relative.mdb", true, false, false},
        {"throughparent.mdb", "deeplink/../school.mdb", "deeplink/../school.mdb", true, false,
         false},
        {"dangling.mdb", "gone/school.mdb", "gone/school.mdb", true, true, false},
        {"loop-a.mdb", "loop-a.mdb", "loop-b.mdb", true, false, true},
        {"throughloop.mdb", "loopdir/school.mdb", "loopdir/school.mdb", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkedFile found = FollowLinks(root + u'/' + QLatin1String(c.name));
        EXPECT_EQ(found.file, root + u'/' + QLatin1String(c.file));
        EXPECT_EQ(found.firstTarget, *c.first ? root + u'/' + QLatin1String(c.first) : QString());
        EXPECT_EQ(found.link, c.isLink);
        EXPECT_EQ(found.missing, c.missing);
        EXPECT_EQ(found.loop, c.loop);
        if (!c.missing && !c.loop) {
            EXPECT_TRUE(QFile::exists(found.file)) << "the system finds the same file";
        }
    }
}

#include "ui/ShownRecord.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <gtest/gtest.h>

namespace qm {
namespace {

// A kind of control the record windows do not know must never end a save:
// it counts as changed, so its column is written rather than kept.
TEST(ShownRecordTest, UnknownControlCountsAsChangedAndKnownOnesAsNoted) {
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "the unknown control trips a debug assertion";
#endif
    QLineEdit name(QStringLiteral("Ayesha"));
    QCheckBox serving;
    serving.setChecked(true);
    QSlider unknown;
    ShownRecord shown;
    shown.note({{QStringLiteral("name"), &name},
                {QStringLiteral("status"), &serving},
                {QStringLiteral("level"), &unknown}});
    EXPECT_FALSE(ShownState(&unknown).has_value());
    EXPECT_EQ(shown.untouched(), (QSet<QString>{QStringLiteral("name"), QStringLiteral("status")}));

    name.setText(QStringLiteral("Ayesha Khan"));
    EXPECT_EQ(shown.untouched(), QSet<QString>{QStringLiteral("status")});
    // Noted again, the new text is the one shown.
    shown.note(QStringLiteral("name"), &name);
    EXPECT_EQ(shown.untouched(), (QSet<QString>{QStringLiteral("name"), QStringLiteral("status")}));
}

} // namespace
} // namespace qm

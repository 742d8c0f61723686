/*
 * Exercises HeldPicture, a widget that keeps picture bytes, shows them stretched to its own size
 * and writes where they came from into a linked source box. The tests drive it through take, the
 * missing-picture fallback read from the program folder's np file, a scripted file dialog and the
 * camera hand-over. After each step they check the kept bytes, the source text and the colour at
 * the centre of the shown pixmap.
 */
#include "ui/HeldPicture.h"

#include "ScriptedServices.h"
#include "TempProgramFolder.h"
#include "TestFiles.h"
#include "core/CaptureHandOver.h"
#include "core/NoPicture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

class HeldPictureTest : public ::testing::Test {
protected:
    // Scripted messages and file choices are cleared first because each test counts what it queues
    // and what is shown. The 40 by 50 size is what the pixmap size checks and the centre sample
    // rely on.
    HeldPictureTest() {
        test::messages().clear();
        test::files().clear();
        picture.resize(40, 50);
        picture.show();
        picture.setSourceBox(&source);
    }
    QString file(const char* name, const QByteArray& bytes) const {
        const QString path = folder.file(QString::fromLatin1(name));
        test::writeFile(path, bytes);
        return path;
    }
    QString np() const { return folder.file(QStringLiteral("np")); }
    QColor shownColor() const { return picture.pixmap().toImage().pixelColor(20, 25); }

    test::TempProgramFolder folder{false};
    HeldPicture picture{QStringLiteral("Image1")};
    QLineEdit source;
    // The red picture is 4 by 6 and the blue one 6 by 4, so a shown size equal to the widget's
    // proves the picture was stretched.
    const QByteArray red = test::pngBytes(Qt::red, QSize(4, 6));
    const QByteArray blue = test::pngBytes(Qt::blue, QSize(6, 4));
};

TEST_F(HeldPictureTest, KeepsExactlyTheBytesItShowsStretchedToItsSize) {
    EXPECT_EQ(picture.objectName(), QStringLiteral("Image1"));
    ASSERT_TRUE(picture.take(red, QStringLiteral("from-here")));
    EXPECT_EQ(picture.bytes(), red);
    EXPECT_EQ(source.text(), QStringLiteral("from-here"));
    EXPECT_EQ(picture.pixmap().size(), QSize(40, 50));
    EXPECT_EQ(shownColor(), QColor(Qt::red));
    picture.resize(60, 30);
    EXPECT_EQ(picture.pixmap().size(), QSize(60, 30));

    // Bytes that are no picture change nothing.
    for (const QByteArray& refused : {QByteArray(), QByteArray("not a picture")}) {
        // Empty bytes and non-picture bytes are refused, and the kept bytes, the source text and
        // the shown colour all stay as before.
        EXPECT_FALSE(picture.take(refused, QStringLiteral("elsewhere")));
        EXPECT_EQ(picture.bytes(), red);
        EXPECT_EQ(source.text(), QStringLiteral("from-here"));
        EXPECT_EQ(shownColor(), QColor(Qt::red));
    }

    picture.clearPicture();
    EXPECT_TRUE(picture.bytes().isEmpty());
    EXPECT_TRUE(picture.pixmap().isNull());
}

TEST_F(HeldPictureTest, TheMissingPictureIsTheProgramFoldersNpWhenItHoldsOne) {
    struct Case {
        const char* what;
        QByteArray np; // empty: no file
        QByteArray expected;
    };
    const Case cases[] = {
        {"the school's own", blue, blue},
        {"none", QByteArray(), NoPicturePng()},
        {"no picture", QByteArray("junk"), NoPicturePng()},
    };
    for (const Case& c : cases) {
        // The np file is removed before each case so the case without one truly finds no file.
        QFile::remove(np());
        if (!c.np.isEmpty())
            test::writeFile(np(), c.np);
        EXPECT_EQ(MissingPictureBytes(), c.expected) << c.what;
        picture.showMissing();
        EXPECT_EQ(picture.bytes(), c.expected) << c.what;
        EXPECT_EQ(source.text(), np()) << c.what;

        // Shown, while what is kept is another value (a stored one that is no picture).
        picture.take(red);
        picture.showMissingKeeping("stored");
        EXPECT_EQ(picture.bytes(), QByteArray("stored")) << c.what;
        // The red taken just before must no longer be shown, whichever missing picture is drawn.
        EXPECT_NE(shownColor(), QColor(Qt::red)) << c.what;
    }
}

TEST_F(HeldPictureTest, AChosenFileIsTakenOnlyWhenItHoldsAPicture) {
    picture.take(red);
    const QString bluePath = file("blue.png", blue);
    // queueChoice sets the answer the file dialog gives; a chooseFile call with nothing queued
    // acts as a cancel.
    test::files().queueChoice(bluePath);
    picture.chooseFile();
    EXPECT_EQ(picture.bytes(), blue);
    EXPECT_EQ(source.text(), bluePath);
    EXPECT_TRUE(test::messages().texts().isEmpty());

    test::files().queueChoice(file("notes.txt", "not a picture"));
    picture.chooseFile();
    test::files().queueChoice(folder.file(QStringLiteral("gone.png")));
    picture.chooseFile();
    picture.chooseFile(); // cancelled
    // Two messages come out, one for the text file and one for the missing file, while the cancel
    // shows none; no failure replaces the blue picture.
    EXPECT_EQ(test::messages().texts(), QStringList(2, QStringLiteral("Unable to load file.")));
    EXPECT_EQ(picture.bytes(), blue);
    EXPECT_EQ(source.text(), bluePath);
    EXPECT_EQ(shownColor(), QColor(Qt::blue));
}

TEST_F(HeldPictureTest, ALeftClickIsReported) {
    QSignalSpy clicks(&picture, &HeldPicture::clicked);
    QTest::mouseClick(&picture, Qt::RightButton);
    QTest::mouseClick(&picture, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(HeldPictureTest, ThePictureButtonsChooseAFileOrTakeTheCamerasPictureForTheirTarget) {
    QPushButton addPic, takePic, otherAdd, otherTake;
    auto other = std::make_unique<HeldPicture>(QStringLiteral("Image1"));
    // Each picture gets its own add and take buttons and its own capture kind, and the camera
    // opener is replaced by a counter so no camera is opened.
    ConnectPictureButtons(&picture, &addPic, &takePic, CaptureNewTeacher);
    ConnectPictureButtons(other.get(), &otherAdd, &otherTake, CaptureStaffRecord);
    int opened = 0;
    CaptureHandOver::setCameraOpener([&] { ++opened; });

    test::files().queueChoice(file("blue.png", blue));
    addPic.click();
    EXPECT_EQ(picture.bytes(), blue);
    EXPECT_TRUE(other->bytes().isEmpty());

    takePic.click();
    EXPECT_EQ(opened, 1);
    // ShowCapturedPicture hands the frame to the picture whose take button was clicked last, and
    // that picture's source becomes the scratch picture path.
    ASSERT_TRUE(ShowCapturedPicture(red));
    EXPECT_EQ(picture.bytes(), red);
    EXPECT_EQ(source.text(), ScratchPicturePath());
    EXPECT_TRUE(other->bytes().isEmpty());
    // A frame that is no picture leaves the one shown.
    ShowCapturedPicture("not a picture");
    EXPECT_EQ(picture.bytes(), red);

    // Clicking the other take button moves the target, so the next frame reaches other and leaves
    // picture on red.
    otherTake.click();
    ASSERT_TRUE(ShowCapturedPicture(blue));
    EXPECT_EQ(other->bytes(), blue);
    EXPECT_EQ(picture.bytes(), red);
    // Its box is gone: the picture for that target is not taken.
    other.reset();
    EXPECT_FALSE(ShowCapturedPicture(red));
    // The opener lambda holds a reference to the local counter, so it is cleared before that
    // counter goes out of scope.
    CaptureHandOver::setCameraOpener({});
}

} // namespace
} // namespace qm

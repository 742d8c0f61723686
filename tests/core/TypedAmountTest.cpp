/*
 * Tests how amounts typed into a form box are read and refused. ReadTypedAmount gives a reading
 * and, only when that reading is Read, a nonzero Money. AmountOfBox reads a QLineEdit. On a
 * refusal it shows the text TypedAmountRefusal builds, returns nothing and puts the focus back in
 * the box with its text selected. The second test drives real widgets, and the texts recorded by
 * test::messages() are checked at the end.
 */
#include "core/TypedAmount.h"

#include "ScriptedServices.h"
#include "UiTestUtil.h"
#include "ui/RefusedBox.h"
#include "ui/SelectAllOnFocus.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace qm {
namespace {

// One case holds the text, the reading expected and the count expected. Refused cases leave units
// at 0, which the loop still checks against the amount returned.
struct Typed {
    QString text;
    AmountReading reading;
    qint64 units = 0; // ten-thousandths, when read
};

// Only ASCII digits with at most one point are read, with surrounding whitespace trimmed; signs,
// commas, exponents and inner spaces are refused. Leading zeros before the point and trailing
// zeros after it are dropped before counting, leaving at most nine digits before the point and
// four after. When both limits are broken, as in "1234567890.12345", the reading is TooLong.
TEST(TypedAmount, OnlyAWholeNumberOfDigitsWithOnePointIsAnAmount) {
    const std::vector<Typed> cases = {
        {QStringLiteral("0"), AmountReading::Read, 0},
        {QStringLiteral("1500"), AmountReading::Read, 15000000},
        {QStringLiteral("  1500\t"), AmountReading::Read, 15000000},
        {QStringLiteral("12.5"), AmountReading::Read, 125000},
        {QStringLiteral("300.50"), AmountReading::Read, 3005000},
        {QStringLiteral(".5"), AmountReading::Read, 5000},
        {QStringLiteral("5."), AmountReading::Read, 50000},
        {QStringLiteral("0.0001"), AmountReading::Read, 1},
        {QStringLiteral("12.3456"), AmountReading::Read, 123456},
        // Trailing zeros round nothing away.
        {QStringLiteral("12.500000"), AmountReading::Read, 125000},
        {QStringLiteral("7.00000000"), AmountReading::Read, 70000},
        // A fifth place would be rounded unseen.
        {QStringLiteral("0.00005"), AmountReading::TooManyPlaces},
        {QStringLiteral("0.00004"), AmountReading::TooManyPlaces},
        {QStringLiteral("12.345678"), AmountReading::TooManyPlaces},
        {QStringLiteral("12.123456789"), AmountReading::TooManyPlaces},
        {QStringLiteral(".00001"), AmountReading::TooManyPlaces},
        {QStringLiteral("999999999.99995"), AmountReading::TooManyPlaces},
        {QStringLiteral("999999999.99999999"), AmountReading::TooManyPlaces},
        {QStringLiteral("1234567890.12345"), AmountReading::TooLong},
        // Leading zeros are no digits of the amount.
        {QStringLiteral("0000000500"), AmountReading::Read, 5000000},
        {QStringLiteral("000000000012"), AmountReading::Read, 120000},
        {QStringLiteral("999999999"), AmountReading::Read, 9999999990000},
        {QStringLiteral("999999999.9999"), AmountReading::Read, 9999999999999},
        {QStringLiteral("1000000000"), AmountReading::TooLong},
        {QStringLiteral("12123456789"), AmountReading::TooLong},
        {QStringLiteral("99999999999999999999999"), AmountReading::TooLong},
        {QString(), AmountReading::Empty},
        {QStringLiteral("   "), AmountReading::Empty},
        {QStringLiteral("1,500"), AmountReading::NotANumber},
        {QStringLiteral("12,50"), AmountReading::NotANumber},
        {QStringLiteral("500abc"), AmountReading::NotANumber},
        {QStringLiteral("abc"), AmountReading::NotANumber},
        {QStringLiteral("1e5"), AmountReading::NotANumber},
        {QStringLiteral("-300"), AmountReading::NotANumber},
        {QStringLiteral("+300"), AmountReading::NotANumber},
        {QStringLiteral("1.2.3"), AmountReading::NotANumber},
        {QStringLiteral("."), AmountReading::NotANumber},
        {QStringLiteral("45 00"), AmountReading::NotANumber},
        {QStringLiteral("300 Rs"), AmountReading::NotANumber},
        {QStringLiteral("1e99"), AmountReading::NotANumber},
        // Digits of other scripts are not the ones an amount is written in.
        {QString::fromUtf8("\u0661\u0662"), AmountReading::NotANumber},
    };
    // The amount is checked for every case, so a refused text must give a zero amount rather than
    // a partly read one.
    for (const Typed& c : cases) {
        const TypedAmount read = ReadTypedAmount(c.text);
        EXPECT_EQ(read.reading, c.reading) << c.text.toStdString();
        EXPECT_EQ(read.amount.minorUnits(), c.units) << c.text.toStdString();
    }
}

// Each refusal names the box and puts the cursor back into it, its whole
// text selected, even after the message took the focus as a real one does.
TEST(TypedAmount, ARefusalNamesTheBoxAndPutsTheCursorThereWithItsTextSelected) {
    // Clears messages left by earlier tests, since the final check expects exactly the four
    // refusals below.
    test::messages().clear();
    QWidget form;
    QLineEdit other(&form);
    QLineEdit box(&form);
    // Both edits start at the form's origin; moving this one keeps them from overlapping.
    box.move(0, 40);
    SelectAllOnFocusIn(&form);
    test::showActive(&form);
    // Surrounding spaces are accepted: " 75 " gives 750000 units and shows no message.
    box.setText(QStringLiteral(" 75 "));
    EXPECT_EQ(AmountOfBox(&box, QStringLiteral("Basic Salary")),
              std::optional<Money>(Money::fromMinorUnits(750000)));
    EXPECT_TRUE(test::messages().texts().isEmpty());

    // The cases cover one refusal of each kind: not a number, too long, empty and too many places.
    // Each caption becomes the quoted name in its message.
    const struct {
        const char* text;
        const char* caption;
    } refused[] = {{"1,500", "Basic Salary"},
                   {"1234567890", "Amount"},
                   {"", "Hostel"},
                   {"12.345678", "Tuition Fee"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        box.setText(QString::fromLatin1(c.text));
        // Saved by a button, or by Enter in the box, the caret after the text.
        if (&c - refused == 0 || &c - refused == 2) {
            other.setFocus();
        } else {
            box.setFocus();
            box.end(false);
        }
        // Makes the recorded message take the focus, so the box has to win it back afterwards.
        test::messages().setTakesFocus(true);
        EXPECT_FALSE(AmountOfBox(&box, QString::fromLatin1(c.caption)));
        // The form must be active again and pending events handled before focus and selection are
        // checked.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        test::settle();
        EXPECT_TRUE(box.hasFocus());
        EXPECT_EQ(box.selectedText(), box.text());
        // QLineEdit reports -1 as the selection start when nothing is selected, which is the case
        // for the empty box.
        EXPECT_EQ(box.selectionStart(), box.text().isEmpty() ? -1 : 0);
    }
    EXPECT_EQ(test::messages().texts(),
              (QStringList{QStringLiteral("\"Basic Salary\" is not an amount: type digits with at "
                                          "most one decimal point, without commas, signs or "
                                          "letters. Nothing was saved."),
                           QStringLiteral("\"Amount\" is too long: an amount has at most nine "
                                          "digits before the point. Nothing was saved."),
                           QStringLiteral("\"Hostel\" is empty: type an amount (0 for none). "
                                          "Nothing was saved."),
                           QStringLiteral("\"Tuition Fee\" has too many places: an amount has "
                                          "at most four digits after the point. Nothing was "
                                          "saved.")}));
    // A Read amount has no refusal text, so the caption goes unused.
    EXPECT_EQ(TypedAmountRefusal(ReadTypedAmount(QStringLiteral("3")), QStringLiteral("X")),
              QString());
}

} // namespace
} // namespace qm

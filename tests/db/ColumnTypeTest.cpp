/*
 * Pins the conversions between callers' values and stored column values, the helpers that turn
 * names and texts into SQL text, and the counter that hands out the next automatic number. Each
 * table of cases runs in a loop under SCOPED_TRACE, so a failure names its case. A refusal is
 * expected as a DbError carrying a specific code, never as a returned value, and a null value is
 * expected to pass through every type unchanged in both directions.
 */
#include "schema/ColumnType.h"

#include "core/DbError.h"
#include "db/ColumnValues.h"
#include "db/NextNumber.h"
#include "schema/Identifiers.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace qm;

namespace {

// One row of the conversion table: the column type, the value a caller gives, and the value
// toStorage must return for it.
struct Conversion {
    const char* label;
    ColumnType type;
    QVariant input;
    QVariant stored; // invalid: the conversion must fail
};

} // namespace

TEST(ColumnType, ConvertsToTheColumnsTypeOrRefuses) {
    // A default-constructed QVariant is invalid, which is what marks a row as one that must be
    // refused.
    const QVariant fails;
    const std::vector<Conversion> cases = {
        {"whole from int", ColumnType::Whole, 42, QVariant::fromValue<qint64>(42)},
        {"whole from text", ColumnType::Whole, QStringLiteral(" 17 "),
         QVariant::fromValue<qint64>(17)},
        {"whole from half rounds to even", ColumnType::Whole, 2.5, QVariant::fromValue<qint64>(2)},
        {"whole from 3.5 rounds to even", ColumnType::Whole, 3.5, QVariant::fromValue<qint64>(4)},
        {"whole from bool", ColumnType::Whole, true, QVariant::fromValue<qint64>(1)},
        {"whole from letters", ColumnType::Whole, QStringLiteral("12abc"), fails},
        {"whole from empty text", ColumnType::Whole, QStringLiteral(""), fails},
        {"number from text", ColumnType::Number, QStringLiteral("1500.75"), 1500.75},
        {"number from text with a word", ColumnType::Number, QStringLiteral("1500 Rs"), fails},
        {"number from placeholder", ColumnType::Number, QStringLiteral("-empty-"), fails},
        {"number from int", ColumnType::Number, 7, 7.0},
        {"text from number", ColumnType::Text, 12.5, QStringLiteral("12.5")},
        {"text from date", ColumnType::Text, QDate(2009, 3, 5), QStringLiteral("2009-03-05")},
        {"date from date", ColumnType::Date, QDate(2009, 3, 5), QStringLiteral("2009-03-05")},
        {"date from date-time drops the time", ColumnType::Date,
         QDateTime(QDate(2010, 8, 12), QTime(13, 45)), QStringLiteral("2010-08-12")},
        {"date from ISO text", ColumnType::Date, QStringLiteral("2001-06-30"),
         QStringLiteral("2001-06-30")},
        {"date from day/month/year text", ColumnType::Date, QStringLiteral("30/6/2001"),
         QStringLiteral("2001-06-30")},
        {"date from nonsense", ColumnType::Date, QStringLiteral("soon"), fails},
        {"yes/no from bool", ColumnType::YesNo, true, QVariant::fromValue<qint64>(1)},
        {"yes/no from False text", ColumnType::YesNo, QStringLiteral("False"),
         QVariant::fromValue<qint64>(0)},
        {"yes/no from zero", ColumnType::YesNo, 0, QVariant::fromValue<qint64>(0)},
        {"bytes from bytes", ColumnType::Bytes, QByteArray("\x00\x01", 2),
         QByteArray("\x00\x01", 2)},
        {"bytes from int", ColumnType::Bytes, 5, fails},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.label);
        // The refusal branch: toStorage must throw a DbError with ConversionFailed. A returned
        // value counts as a failure, and any other exception type escapes the loop and fails the
        // whole test.
        if (!c.stored.isValid()) {
            try {
                toStorage(c.type, c.input);
                ADD_FAILURE() << "expected a refusal";
            } catch (const DbError& error) {
                EXPECT_EQ(error.code(), DbError::ConversionFailed);
            }
            // Skips the comparison below, which would otherwise run against the invalid expected
            // value.
            continue;
        }
        const QVariant stored = toStorage(c.type, c.input);
        // The type id is checked on its own because QVariant equality can hold across numeric
        // types; this pins qint64 against int and double against whole numbers.
        EXPECT_EQ(stored.typeId(), c.stored.typeId());
        EXPECT_EQ(stored, c.stored);
    }
}

// AutoNumber and LongText are not listed here, so only these six types are held to a null-in,
// null-out rule.
TEST(ColumnType, NullStaysNullForEveryType) {
    for (ColumnType type : {ColumnType::Whole, ColumnType::Number, ColumnType::Text,
                            ColumnType::Date, ColumnType::YesNo, ColumnType::Bytes}) {
        EXPECT_FALSE(toStorage(type, QVariant()).isValid());
        EXPECT_FALSE(fromStorage(type, QVariant()).isValid());
    }
}

// Reading back yields the column's own type: ISO text becomes a QDate, a stored 1 becomes true, an
// integer in a Number column comes back as a double, and one in a Text column comes back as its
// digits.
TEST(ColumnType, ReadsBackAsTheColumnsType) {
    EXPECT_EQ(fromStorage(ColumnType::Date, QStringLiteral("2009-03-05")),
              QVariant(QDate(2009, 3, 5)));
    EXPECT_EQ(fromStorage(ColumnType::YesNo, QVariant::fromValue<qint64>(1)), QVariant(true));
    EXPECT_EQ(fromStorage(ColumnType::Number, QVariant::fromValue<qint64>(3)).typeId(),
              QMetaType::Double);
    EXPECT_EQ(fromStorage(ColumnType::Text, QVariant::fromValue<qint64>(3)),
              QVariant(QStringLiteral("3")));
}

// declaredType and typeFromDeclared must be inverse over all eight listed types, including the two
// that the conversion tests leave out.
TEST(ColumnType, DeclaredTypesRoundTrip) {
    for (ColumnType type :
         {ColumnType::Whole, ColumnType::AutoNumber, ColumnType::Number, ColumnType::Text,
          ColumnType::LongText, ColumnType::Date, ColumnType::YesNo, ColumnType::Bytes})
        EXPECT_EQ(typeFromDeclared(declaredType(type)), type);
}

// Only the first two names are accepted. Spaces, a hyphen, quotes, trailing SQL text and the
// escaped characters are all refused, and sessionTable throws for each refused name, so such a
// name never reaches SQL as a table name.
TEST(Identifiers, SessionNamesAreDigitsOnly) {
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("2009"), true},
        {QStringLiteral("0"), true},
        {QString(), false},
        {QStringLiteral("2009 "), false},
        {QStringLiteral("20-09"), false},
        {QStringLiteral("2009; DROP TABLE school"), false},
        {QStringLiteral("\"2009\""), false},
        {QStringLiteral("\u0662\u0660\u0660\u0669"), false},
    };
    for (const auto& [name, valid] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(isValidSessionName(name), valid);
        // A valid name is quoted exactly as given, with no other change, e.g. 2009 becomes "2009".
        if (valid)
            EXPECT_EQ(sessionTable(name), QLatin1Char('"') + name + QLatin1Char('"'));
        else
            EXPECT_THROW(sessionTable(name), DbError);
    }
}

// quoteIdentifier wraps a name in double quotes and doubles any inside it. formulaText does the
// same with single quotes, so an empty text becomes two quotes, not nothing.
TEST(Identifiers, QuotesNamesAndFormulaTexts) {
    EXPECT_EQ(quoteIdentifier(QStringLiteral("default")), QStringLiteral("\"default\""));
    EXPECT_EQ(quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(formulaText(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(formulaText(QString()), QStringLiteral("''"));
}

// NextNumberAfter starts at 1 when there is no previous value, then adds one up to the largest
// value of its width. At 16 bits 32767 is the last number handed out, while at 32 bits it is
// followed by 32768.
TEST(NextNumber, StopsAtItsWidthInsteadOfWrapping) {
    EXPECT_EQ(NextNumberAfter(QVariant(), NumberWidth::Bits16, QStringLiteral("student number")),
              1);
    EXPECT_EQ(
        NextNumberAfter(QVariant::fromValue<qint64>(41), NumberWidth::Bits16, QStringLiteral("x")),
        42);
    EXPECT_EQ(NextNumberAfter(32766, NumberWidth::Bits16, QStringLiteral("x")), 32767);
    EXPECT_EQ(NextNumberAfter(32767, NumberWidth::Bits32, QStringLiteral("x")), 32768);
    // Asking past 32767 at 16 bits must throw NumberExhausted rather than wrap, and the message
    // must carry the label passed in, so the user learns which counter ran out.
    try {
        NextNumberAfter(32767, NumberWidth::Bits16, QStringLiteral("student number"));
        ADD_FAILURE() << "expected a refusal";
    } catch (const DbError& error) {
        EXPECT_EQ(error.code(), DbError::NumberExhausted);
        EXPECT_TRUE(error.message().contains(QStringLiteral("student number")));
    }
}

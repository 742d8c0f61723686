// Parses arbitrary texts as selection formulas.  A refusal names a character of
// the text; an accepted formula names its fields once each, in lower case,
// evaluates on empty and filled rows and turns into SQL whose placeholders
// match its bound values.  Literals printed from the bytes (whole numbers,
// amounts, texts with quotes) must parse and compare equal to the same value;
// a digit of another script must not pass for a different number.
#include "core/Money.h"
#include "reports/SelectionFormula.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const QDate kToday(2024, 2, 29);

qm::FieldSql resolveAs(const QString& field, qm::ColumnType type) {
    const qsizetype dot = field.indexOf(QLatin1Char('.'));
    return {QStringLiteral("\"%1\".\"%2\"").arg(field.left(dot), field.mid(dot + 1)), type};
}

void checkSql(const qm::SelectionFormula& formula, qm::ColumnType type) {
    QString error;
    const auto sql = formula.toSql(
        [type](const QString& field) { return std::optional(resolveAs(field, type)); }, kToday,
        &error);
    if (!sql) {
        if (error.isEmpty())
            std::abort();
        return;
    }
    if (formula.isEmpty() != sql->where.isEmpty() ||
        sql->where.count(QLatin1Char('?')) != sql->params.size() ||
        sql->params.size() > qm::SelectionFormula::kMaxSqlValues)
        std::abort();
}

void checkFormula(const QString& text) {
    qm::FormulaError error;
    const auto formula = qm::SelectionFormula::parse(text, &error);
    if (!formula) {
        if (error.position < 0 || error.position > text.size() ||
            !error.message.contains(QStringLiteral("at character %1").arg(error.position + 1)))
            std::abort();
        return;
    }
    static const QRegularExpression fieldName(QStringLiteral("^[^.{}A-Z]+\\.[^.{}A-Z]+$"));
    const QStringList fields = formula->fields();
    if (QSet<QString>(fields.begin(), fields.end()).size() != fields.size())
        std::abort();
    qm::FormulaRow filled;
    for (const QString& field : fields) {
        if (!fieldName.match(field).hasMatch())
            std::abort();
        filled.insert(field, QStringLiteral("2024-02-29"));
    }
    formula->matches({}, kToday);
    formula->matches(filled, kToday);
    if (formula->isEmpty() && !formula->matches({}, kToday))
        std::abort();
    for (const auto type : {qm::ColumnType::Text, qm::ColumnType::Number, qm::ColumnType::Date})
        checkSql(*formula, type);
    // A field the report does not read is refused.
    if (!fields.isEmpty()) {
        QString missing;
        if (formula->toSql([](const QString&) { return std::optional<qm::FieldSql>(); }, kToday,
                           &missing) ||
            missing.isEmpty())
            std::abort();
    }
}

// `{t.v} <op> literal` must select a row holding `value` exactly as `expected`.
void checkLiteral(const QString& literal, const QVariant& value) {
    for (const auto& [op, expected] : {std::pair{"=", true}, std::pair{"<>", false}}) {
        const QString text = QStringLiteral("{t.v} %1 %2").arg(QLatin1String(op), literal);
        qm::FormulaError error;
        const auto formula = qm::SelectionFormula::parse(text, &error);
        if (!formula || formula->matches({{QStringLiteral("t.v"), value}}, kToday) != expected)
            std::abort();
    }
}

QString quoted(const QString& text, QChar quote) {
    QString out = quote;
    for (QChar c : text) {
        out += c;
        if (c == quote)
            out += c;
    }
    return out + quote;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkFormula(QString::fromUtf8(bytes));

    const QString text = QString::fromUtf8(bytes);
    // A digit of any script is refused or stands for its value, never for 0.
    for (QChar c : text) {
        if (c.isDigit() && c.digitValue() > 0) {
            qm::FormulaError error;
            const auto formula =
                qm::SelectionFormula::parse(QStringLiteral("{t.v} = ") + c, &error);
            if (formula && !formula->matches({{QStringLiteral("t.v"), c.digitValue()}}, kToday))
                std::abort();
        }
    }
    checkLiteral(quoted(text, QLatin1Char('\'')), text);
    checkLiteral(quoted(text, QLatin1Char('"')), text);
    if (size >= 8) {
        qint64 whole = 0;
        std::memcpy(&whole, data, sizeof whole);
        checkLiteral(QString::number(whole), whole);
        // An amount, written as the program writes it, against the double a
        // number column gives back; doubles hold up to 15 digits exactly.
        const qm::Money amount = qm::Money::fromMinorUnits(whole % 1'000'000'000'000'000LL);
        checkLiteral(amount.toString(), amount.toDouble());
    }
    return 0;
}

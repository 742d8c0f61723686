#pragma once

#include "schema/ColumnType.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// The record-selection formula of a report: which rows it prints.
//
//   formula    := [ or-expr ]                       (empty: every row)
//   or-expr    := and-expr { OR and-expr }
//   and-expr   := not-expr { AND not-expr }
//   not-expr   := NOT not-expr | comparison
//   comparison := value [ op value | IN DATE (y,m,d) TO DATE (y,m,d) ]
//   op         := = | <> | < | <= | > | >=
//   value      := {table.column} | number | 'text' | "text" | TRUE | FALSE
//               | CURRENTDATE | DATE (y,m,d) | MONTH (value) | YEAR (value)
//               | DAY (value) | ( or-expr )
//
// Keywords and names take any letter case; a quote inside a text is doubled.
// A comparison with an empty (null) value is neither true nor false, as in
// SQL, so the row is left out.  Texts compare without regard to letter case,
// as the database's text columns do.
using FormulaRow = QHash<QString, QVariant>; // lower-case "table.column" -> value

struct FormulaError {
    int position = 0; // 0-based character index
    QString message;  // names the position, for the user
};

// What a field of a formula stands for in SQL: an expression our own code
// built (quoted names) and the column's type.
struct FieldSql {
    QString expression;
    ColumnType type = ColumnType::Unknown;
};
// Returns nullopt for a field the report does not read.
using FieldResolver = std::function<std::optional<FieldSql>(const QString& field)>;

struct FormulaSql {
    QString where; // empty: no condition
    QVariantList params;
};

class SelectionFormula {
public:
    struct Node;

    // Nesting deeper than this is refused rather than risking the stack.
    static constexpr int kMaxDepth = 64;
    // The database binds at most this many values in one statement.
    static constexpr int kMaxSqlValues = 999;

    SelectionFormula();
    ~SelectionFormula();
    SelectionFormula(SelectionFormula&&) noexcept;
    SelectionFormula& operator=(SelectionFormula&&) noexcept;

    // Parses the text; on failure returns nullopt and fills `error`.
    static std::optional<SelectionFormula> parse(const QString& text, FormulaError* error);

    bool isEmpty() const { return !m_root; }
    // Every field named, lower case "table.column", each once, in order.
    QStringList fields() const;
    // True when the row is selected.  `today` stands for currentDate.
    bool matches(const FormulaRow& row, const QDate& today) const;
    // A WHERE condition with bound values.  Fails (nullopt, `error` set) when
    // a field is not resolved or is compared with a value of another kind.
    std::optional<FormulaSql> toSql(const FieldResolver& resolve, const QDate& today,
                                    QString* error) const;

private:
    std::unique_ptr<Node> m_root;
};

} // namespace qm

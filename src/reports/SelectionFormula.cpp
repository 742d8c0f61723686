/*
 * Turns a selection formula's text into a tree of Nodes, then either tests rows against it in
 * memory or writes it as a SQL WHERE clause with bound values. The Lexer cuts the text into
 * tokens, and the Parser builds the tree by recursive descent, reading one token ahead: or, then
 * and, then not, then comparison, then value. check walks the tree to infer each node's kind, and
 * a failed check throws the same ParseFailure as a syntax error. parse runs the check with every
 * field's kind unknown. toSql runs it again with the column types its resolver gives before
 * SqlWriter writes the clause. A formula with no text has no root: it matches every row and gives
 * an empty FormulaSql.
 */
#include "reports/SelectionFormula.h"

#include "db/ColumnValues.h"

#include <QDate>
#include <QSet>

namespace qm {

// One node of the tree; kind decides which fields count. Or and And have two or more children, Not
// has one, Compare has two, InRange has three (the value and both date bounds), and Month, Year
// and Day have one.
struct SelectionFormula::Node {
    enum class Kind {
        Or,
        And,
        Not,
        Compare,
        InRange,
        Field,
        Number,
        Text,
        Bool,
        CurrentDate,
        DateLiteral,
        Month,
        Year,
        Day
    };
    Kind kind;
    // Index in the formula text of the token that began this node, used in error messages.
    int position = 0;
    std::vector<std::unique_ptr<Node>> children;
    QString op;   // Compare: = <> < <= > >=
    QString name; // Field: lower-case "table.column"
    // A qlonglong when the digits fit in one, otherwise a double.
    QVariant number;
    QString text;
    bool flag = false;
    // A DateLiteral's date; InRange reads its bounds from its second and third children's date.
    QDate date;
};

namespace {

using Node = SelectionFormula::Node;
using Kind = Node::Kind;

// ---------------------------------------------------------------- lexer

enum class Tok { End, Field, Number, Text, Word, LParen, RParen, Comma, Op, Minus };

struct Token {
    Tok type = Tok::End;
    // Index of the token's first character; an End token stands at the text's length.
    int position = 0;
    QString text; // field name (lower case), word (lower case), operator, text value
};

// Thrown by the lexer, the parser and check, and caught only by parse and toSql, which turn it
// into a message.
struct ParseFailure {
    int position;
    QString what;
};

// Only ASCII digits make a number: other scripts' digits would read as 0.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
// Letters of any script may start a name, but only ASCII digits may start a number.
bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Keeps a reference to the text, so the text must outlive the lexer; in parse it is the caller's
// string, which lives through the whole call.
class Lexer {
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    // The checks run in a fixed order: brace, quote, digit, name start, then single characters. A
    // token that starts with a digit is always read as a number, so "2x" fails inside numberToken.
    Token next() {
        skipBlanks();
        Token t;
        t.position = m_pos;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('{'))
            return field();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return quoted(c);
        if (isDigit(c))
            return numberToken();
        if (isNameStart(c)) {
            int end = m_pos;
            while (end < m_text.size() && isNameChar(m_text.at(end)))
                ++end;
            t.type = Tok::Word;
            t.text = m_text.mid(m_pos, end - m_pos).toLower();
            m_pos = end;
            return t;
        }
        // The position is advanced before the switch, but t.position still points at the
        // character, so a failure reports that character.
        ++m_pos;
        switch (c.unicode()) {
        case '(':
            t.type = Tok::LParen;
            return t;
        case ')':
            t.type = Tok::RParen;
            return t;
        case ',':
            t.type = Tok::Comma;
            return t;
        case '-':
            t.type = Tok::Minus;
            return t;
        case '=':
            t.type = Tok::Op;
            t.text = QStringLiteral("=");
            return t;
        // '<' may take '=' or '>' ("<=", "<>"), and '>' may take only '='. "><" therefore reads as
        // ">" followed by "<", and the parser rejects the second operator.
        case '<':
        case '>': {
            t.type = Tok::Op;
            t.text = c;
            if (m_pos < m_text.size()) {
                const QChar d = m_text.at(m_pos);
                if (d == QLatin1Char('=') || (c == QLatin1Char('<') && d == QLatin1Char('>'))) {
                    t.text += d;
                    ++m_pos;
                }
            }
            return t;
        }
        default:
            break;
        }
        // Any other character, such as '+' or '*', ends the parse.
        throw ParseFailure{t.position, QStringLiteral("unexpected character '%1'").arg(c)};
    }

private:
    void skipBlanks() {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // The braces must hold name.name, with blanks allowed only around it: "{ Student.Name }" gives
    // "student.name". A second dot or a blank inside fails, because neither is a name character.
    Token field() {
        Token t;
        t.type = Tok::Field;
        t.position = m_pos;
        const int close = m_text.indexOf(QLatin1Char('}'), m_pos + 1);
        if (close < 0)
            throw ParseFailure{m_pos, QStringLiteral("'{' without its closing '}'")};
        const QString inner = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
        const int dot = inner.indexOf(QLatin1Char('.'));
        auto isName = [](const QString& s) {
            if (s.isEmpty() || !isNameStart(s.at(0)))
                return false;
            for (QChar c : s) {
                if (!isNameChar(c))
                    return false;
            }
            return true;
        };
        if (dot < 0 || !isName(inner.left(dot)) || !isName(inner.mid(dot + 1)))
            throw ParseFailure{m_pos, QStringLiteral("a field must be written {table.column}")};
        // Lower-casing makes {T.A} and {t.a} one field, so fields() lists it once.
        t.text = inner.toLower();
        m_pos = close + 1;
        return t;
    }

    // Either quote may open a text, and only the same quote closes it. Doubling that quote inside
    // gives one: 'it''s' reads as it's. The other quote mark is ordinary text.
    Token quoted(QChar quote) {
        Token t;
        t.type = Tok::Text;
        t.position = m_pos;
        int i = m_pos + 1;
        for (;;) {
            if (i >= m_text.size())
                throw ParseFailure{t.position, QStringLiteral("a text without its closing quote")};
            const QChar c = m_text.at(i);
            if (c == quote) {
                if (i + 1 < m_text.size() && m_text.at(i + 1) == quote) {
                    t.text += quote;
                    i += 2;
                    continue;
                }
                m_pos = i + 1;
                return t;
            }
            t.text += c;
            ++i;
        }
    }

    // Digits, then optionally '.' and at least one more digit. "3." stops before the dot, which
    // then fails as an unexpected character. A sign is a separate Minus token, and there is no
    // exponent.
    Token numberToken() {
        Token t;
        t.type = Tok::Number;
        t.position = m_pos;
        int end = m_pos;
        while (end < m_text.size() && isDigit(m_text.at(end)))
            ++end;
        if (end + 1 < m_text.size() && m_text.at(end) == QLatin1Char('.') &&
            isDigit(m_text.at(end + 1))) {
            ++end;
            while (end < m_text.size() && isDigit(m_text.at(end)))
                ++end;
        }
        // Rejects "12abc" and "1_0" instead of reading a number and then a word.
        if (end < m_text.size() && isNameChar(m_text.at(end)))
            throw ParseFailure{end, QStringLiteral("a number runs into a word")};
        t.text = m_text.mid(m_pos, end - m_pos);
        m_pos = end;
        return t;
    }

    const QString& m_text;
    int m_pos = 0;
};

// ---------------------------------------------------------------- parser

std::unique_ptr<Node> makeNode(Kind kind, int position) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->position = position;
    return node;
}

// Words are lower-cased by the lexer, so keywords such as Or, AND and CurrentDate match in any
// case. m_tok is the single token of lookahead, and the constructor reads the first one.
class Parser {
public:
    explicit Parser(const QString& text) : m_lexer(text) { advance(); }

    std::unique_ptr<Node> parseFormula() {
        // Empty or blank text gives no root; parse keeps that as a formula that matches every row.
        if (m_tok.type == Tok::End)
            return nullptr;
        auto root = parseOr();
        // In "{t.a} = 1 2" the parse stops at "2". A chained "a = b = c" also ends here, because a
        // comparison takes only one operator.
        if (m_tok.type != Tok::End)
            throw ParseFailure{m_tok.position, QStringLiteral("unexpected text after the end")};
        return root;
    }

private:
    void advance() { m_tok = m_lexer.next(); }
    bool isWord(const char* word) const {
        return m_tok.type == Tok::Word && m_tok.text == QLatin1String(word);
    }
    void expect(Tok type, const char* what) {
        if (m_tok.type != type)
            throw ParseFailure{m_tok.position,
                               QStringLiteral("%1 expected").arg(QLatin1String(what))};
        advance();
    }
    // Depth counts nested Not, parentheses and function calls. Or and And lists stay flat, so they
    // add no depth. This keeps the recursion of the parser, check, truth and SqlWriter bounded.
    // After a throw the parser is discarded, so leave need not run.
    void enter(int position) {
        if (++m_depth > SelectionFormula::kMaxDepth)
            throw ParseFailure{position, QStringLiteral("the formula is nested too deeply")};
    }
    void leave() { --m_depth; }

    // A lone operand is returned as it is, with no list node around it. "a or b or c" becomes one
    // Or node with three children, not nested pairs. The list's position is its first operand's.
    std::unique_ptr<Node> parseList(Kind kind, const char* word,
                                    std::unique_ptr<Node> (Parser::*part)()) {
        const int position = m_tok.position;
        auto first = (this->*part)();
        if (!isWord(word))
            return first;
        auto list = makeNode(kind, position);
        list->children.push_back(std::move(first));
        while (isWord(word)) {
            advance();
            list->children.push_back((this->*part)());
        }
        return list;
    }
    std::unique_ptr<Node> parseOr() { return parseList(Kind::Or, "or", &Parser::parseAnd); }
    std::unique_ptr<Node> parseAnd() { return parseList(Kind::And, "and", &Parser::parseNot); }

    std::unique_ptr<Node> parseNot() {
        if (!isWord("not"))
            return parseComparison();
        auto node = makeNode(Kind::Not, m_tok.position);
        enter(m_tok.position);
        advance();
        // Each "not" in "not not x" recurses and counts one level of depth.
        node->children.push_back(parseNot());
        leave();
        return node;
    }

    std::unique_ptr<Node> parseComparison() {
        auto left = parseValue();
        if (m_tok.type == Tok::Op) {
            // A comparison's position is its operator's.
            auto node = makeNode(Kind::Compare, m_tok.position);
            node->op = m_tok.text;
            advance();
            node->children.push_back(std::move(left));
            node->children.push_back(parseValue());
            return node;
        }
        // Both bounds must be written as Date(y, m, d): a field or CurrentDate is not accepted
        // there. The range includes both ends, both in truth and in SQL BETWEEN.
        if (isWord("in")) {
            auto node = makeNode(Kind::InRange, m_tok.position);
            advance();
            node->children.push_back(std::move(left));
            if (!isWord("date"))
                throw ParseFailure{m_tok.position, QStringLiteral("Date ( ) expected after In")};
            node->children.push_back(parseDateLiteral());
            if (!isWord("to"))
                throw ParseFailure{m_tok.position, QStringLiteral("To expected")};
            advance();
            if (!isWord("date"))
                throw ParseFailure{m_tok.position, QStringLiteral("Date ( ) expected after To")};
            node->children.push_back(parseDateLiteral());
            return node;
        }
        return left;
    }

    int wholeNumber(const char* what) {
        bool negative = false;
        if (m_tok.type == Tok::Minus) {
            negative = true;
            advance();
        }
        // At most six digits, so toInt cannot overflow; a decimal point is refused.
        if (m_tok.type != Tok::Number || m_tok.text.contains(QLatin1Char('.')) ||
            m_tok.text.size() > 6)
            throw ParseFailure{m_tok.position,
                               QStringLiteral("%1 expected").arg(QLatin1String(what))};
        const int value = m_tok.text.toInt();
        advance();
        return negative ? -value : value;
    }

    std::unique_ptr<Node> parseDateLiteral() {
        auto node = makeNode(Kind::DateLiteral, m_tok.position);
        advance(); // "date"
        expect(Tok::LParen, "'('");
        const int y = wholeNumber("the year");
        expect(Tok::Comma, "','");
        const int m = wholeNumber("the month");
        expect(Tok::Comma, "','");
        const int d = wholeNumber("the day");
        expect(Tok::RParen, "')'");
        // QDate checks the day against its month, so month 13 or day 0 fails below.
        node->date = QDate(y, m, d);
        // wholeNumber accepts a minus sign, and QDate takes negative years, so a year below 1 is
        // refused here.
        if (!node->date.isValid() || y < 1)
            throw ParseFailure{node->position, QStringLiteral("no such date")};
        return node;
    }

    // The argument may be any value; check later requires it to be a date.
    std::unique_ptr<Node> parseFunction(Kind kind) {
        auto node = makeNode(kind, m_tok.position);
        advance();
        enter(node->position);
        expect(Tok::LParen, "'('");
        node->children.push_back(parseValue());
        expect(Tok::RParen, "')'");
        leave();
        return node;
    }

    std::unique_ptr<Node> parseValue() {
        const Token t = m_tok;
        switch (t.type) {
        case Tok::Field: {
            auto node = makeNode(Kind::Field, t.position);
            node->name = t.text;
            advance();
            return node;
        }
        case Tok::Number:
        // Blanks may stand between '-' and the digits because the lexer skips them, but a minus
        // before a field or a parenthesis is refused.
        case Tok::Minus: {
            bool negative = false;
            if (t.type == Tok::Minus) {
                negative = true;
                advance();
                if (m_tok.type != Tok::Number)
                    throw ParseFailure{m_tok.position,
                                       QStringLiteral("a number expected after '-'")};
            }
            auto node = makeNode(Kind::Number, t.position);
            const QString digits = (negative ? QStringLiteral("-") : QString()) + m_tok.text;
            bool ok = false;
            // "12" is kept as the integer 12, so SQL binds it exactly. "1.5", and digit strings
            // too long for qlonglong, become doubles.
            const qlonglong whole = digits.toLongLong(&ok);
            if (ok)
                node->number = whole;
            else
                node->number = digits.toDouble();
            advance();
            return node;
        }
        case Tok::Text: {
            auto node = makeNode(Kind::Text, t.position);
            node->text = t.text;
            advance();
            return node;
        }
        // Parentheses make no node of their own: the inner node is returned, with its own
        // position.
        case Tok::LParen: {
            enter(t.position);
            advance();
            auto inner = parseOr();
            expect(Tok::RParen, "')'");
            leave();
            return inner;
        }
        case Tok::Word: {
            if (t.text == QLatin1String("true") || t.text == QLatin1String("false")) {
                auto node = makeNode(Kind::Bool, t.position);
                node->flag = t.text == QLatin1String("true");
                advance();
                return node;
            }
            if (t.text == QLatin1String("currentdate")) {
                advance();
                return makeNode(Kind::CurrentDate, t.position);
            }
            if (t.text == QLatin1String("date"))
                return parseDateLiteral();
            if (t.text == QLatin1String("month"))
                return parseFunction(Kind::Month);
            if (t.text == QLatin1String("year"))
                return parseFunction(Kind::Year);
            if (t.text == QLatin1String("day"))
                return parseFunction(Kind::Day);
            // Reading one more token tells a call of an unknown function apart from a bare unknown
            // word; both report the word's position.
            advance();
            if (m_tok.type == Tok::LParen)
                throw ParseFailure{t.position, QStringLiteral("unknown function '%1'").arg(t.text)};
            throw ParseFailure{t.position, QStringLiteral("unknown word '%1'").arg(t.text)};
        }
        case Tok::End:
            throw ParseFailure{t.position, QStringLiteral("the formula ends too soon")};
        default:
            throw ParseFailure{t.position, QStringLiteral("a value expected")};
        }
    }

    Lexer m_lexer;
    Token m_tok;
    int m_depth = 0;
};

// ---------------------------------------------------------------- kinds

// What a value is, as far as it can be known: fields of unknown type pass.
enum class VType { Any, Number, Text, Date, Logical };

// YesNo counts as a number, so it compares with 0, 1, True or False; Bool literals are numbers
// too. Other column types give Any, and toSql refuses Bytes before this matters.
VType columnKind(ColumnType type) {
    switch (type) {
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
    case ColumnType::Number:
    case ColumnType::YesNo:
        return VType::Number;
    case ColumnType::Text:
    case ColumnType::LongText:
        return VType::Text;
    case ColumnType::Date:
        return VType::Date;
    default:
        return VType::Any;
    }
}

QString kindName(VType type) {
    switch (type) {
    case VType::Number:
        return QStringLiteral("a number");
    case VType::Text:
        return QStringLiteral("a text");
    case VType::Date:
        return QStringLiteral("a date");
    case VType::Logical:
        return QStringLiteral("a condition");
    default:
        return QStringLiteral("a value");
    }
}

bool compatible(VType a, VType b) {
    return a == VType::Any || b == VType::Any || a == b;
}

// Checks the kinds of a tree; `fieldType` gives a field's kind (Any when unknown).
VType check(const Node& node, const std::function<VType(const Node&)>& fieldType) {
    auto fail = [&](const QString& what) -> VType { throw ParseFailure{node.position, what}; };
    switch (node.kind) {
    case Kind::Or:
    case Kind::And:
    case Kind::Not:
        for (const auto& child : node.children) {
            const VType t = check(*child, fieldType);
            if (t != VType::Logical && t != VType::Any && t != VType::Number)
                throw ParseFailure{child->position,
                                   QStringLiteral("%1 where a condition belongs").arg(kindName(t))};
        }
        return VType::Logical;
    case Kind::Compare: {
        const VType a = check(*node.children[0], fieldType);
        const VType b = check(*node.children[1], fieldType);
        // "({t.a} = 1) = ({t.b} = 2)" is refused even though both sides are conditions.
        if (a == VType::Logical || b == VType::Logical)
            return fail(QStringLiteral("a condition cannot be compared"));
        if (!compatible(a, b))
            return fail(QStringLiteral("%1 compared with %2").arg(kindName(a), kindName(b)));
        return VType::Logical;
    }
    case Kind::InRange: {
        const VType a = check(*node.children[0], fieldType);
        if (!compatible(a, VType::Date))
            return fail(QStringLiteral("a date range needs a date, not %1").arg(kindName(a)));
        return VType::Logical;
    }
    case Kind::Field:
        return fieldType(node);
    case Kind::Number:
    case Kind::Bool:
        return VType::Number;
    case Kind::Text:
        return VType::Text;
    case Kind::CurrentDate:
    case Kind::DateLiteral:
        return VType::Date;
    case Kind::Month:
    case Kind::Year:
    case Kind::Day: {
        const VType a = check(*node.children[0], fieldType);
        if (!compatible(a, VType::Date))
            return fail(QStringLiteral("Month, Year and Day need a date, not %1").arg(kindName(a)));
        return VType::Number;
    }
    }
    return VType::Any;
}

// The root may be a number, such as a field or Month(...), which is true when not 0. A bare number
// or True/False is refused because it would not depend on the row. A text root such as 'abc' fails
// the first test.
void checkRoot(const Node& root, const std::function<VType(const Node&)>& fieldType) {
    const VType t = check(root, fieldType);
    if (t != VType::Logical && t != VType::Any && t != VType::Number)
        throw ParseFailure{root.position,
                           QStringLiteral("the formula is %1, not a condition").arg(kindName(t))};
    if (root.kind == Kind::Number || root.kind == Kind::Bool)
        throw ParseFailure{root.position,
                           QStringLiteral("the formula is a value, not a condition")};
}

QString describe(const QString& formula, int position, const QString& what) {
    Q_UNUSED(formula);
    // Positions are shown from one: a failure at index 0 reads "character 1".
    return QStringLiteral("Error in the selection formula at character %1: %2.")
        .arg(position + 1)
        .arg(what);
}

// Lists each field once, in order of first appearance, walking each node before its children.
void collectFields(const Node& node, QStringList& out, QSet<QString>& seen) {
    if (node.kind == Kind::Field && !seen.contains(node.name)) {
        seen.insert(node.name);
        out << node.name;
    }
    for (const auto& child : node.children)
        collectFields(*child, out, seen);
}

// ---------------------------------------------------------------- evaluation

QVariant normalised(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QDate:
        return v;
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    default:
        return v.toString();
    }
}

QVariant value(const Node& node, const FormulaRow& row, const QDate& today);
std::optional<bool> truth(const Node& node, const FormulaRow& row, const QDate& today);

// Text is read as an ISO date from its first ten characters, so a stored date-time text still
// gives its day. Anything else gives an invalid date.
QDate asDate(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QString)
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    return {};
}

// nullopt means unknown: a null on either side, or kinds that differ. A number never compares with
// a text, even "5" with 5. A date compares with a text only when the text reads as an ISO date.
// Texts compare case-insensitively.
std::optional<int> compareValues(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid())
        return std::nullopt;
    const int ta = a.typeId();
    const int tb = b.typeId();
    if (ta == QMetaType::Double && tb == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QDate || tb == QMetaType::QDate) {
        const QDate x = asDate(a), y = asDate(b);
        if (!x.isValid() || !y.isValid())
            return std::nullopt;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QString && tb == QMetaType::QString) {
        const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return std::nullopt; // different kinds never match
}

// Number nodes always evaluate as doubles here, whatever the node stores. A condition used as a
// value gives 1.0, 0.0, or null when unknown.
QVariant value(const Node& node, const FormulaRow& row, const QDate& today) {
    switch (node.kind) {
    case Kind::Field:
        return normalised(row.value(node.name));
    case Kind::Number:
        return node.number.toDouble();
    case Kind::Text:
        return node.text;
    case Kind::Bool:
        return node.flag ? 1.0 : 0.0;
    case Kind::CurrentDate:
        return today;
    case Kind::DateLiteral:
        return node.date;
    case Kind::Month:
    case Kind::Year:
    case Kind::Day: {
        const QDate d = asDate(value(*node.children[0], row, today));
        if (!d.isValid())
            return {};
        return double(node.kind == Kind::Month ? d.month()
                                               : (node.kind == Kind::Year ? d.year() : d.day()));
    }
    default: {
        const auto t = truth(node, row, today);
        return t ? QVariant(*t ? 1.0 : 0.0) : QVariant();
    }
    }
}

// Logic with three values, as in SQL: nullopt is unknown. Or returns true on any true child,
// otherwise unknown if any child was unknown, otherwise false; And works the other way round. So
// with {t.a} null, "{t.a} = 1 or 2 = 2" is true, but "{t.a} = 1 or 1 = 2" is unknown, and matches
// rejects the row.
std::optional<bool> truth(const Node& node, const FormulaRow& row, const QDate& today) {
    switch (node.kind) {
    case Kind::Or: {
        bool unknown = false;
        for (const auto& child : node.children) {
            const auto t = truth(*child, row, today);
            if (t && *t)
                return true;
            unknown = unknown || !t;
        }
        return unknown ? std::nullopt : std::optional<bool>(false);
    }
    case Kind::And: {
        bool unknown = false;
        for (const auto& child : node.children) {
            const auto t = truth(*child, row, today);
            if (t && !*t)
                return false;
            unknown = unknown || !t;
        }
        return unknown ? std::nullopt : std::optional<bool>(true);
    }
    case Kind::Not: {
        const auto t = truth(*node.children[0], row, today);
        // Not of unknown stays unknown, so "not ({t.a} = 1)" also drops rows where {t.a} is null.
        return t ? std::optional<bool>(!*t) : std::nullopt;
    }
    case Kind::Compare: {
        const auto c = compareValues(value(*node.children[0], row, today),
                                     value(*node.children[1], row, today));
        if (!c)
            return std::nullopt;
        const QString& op = node.op;
        if (op == QLatin1String("="))
            return *c == 0;
        if (op == QLatin1String("<>"))
            return *c != 0;
        if (op == QLatin1String("<"))
            return *c < 0;
        if (op == QLatin1String("<="))
            return *c <= 0;
        if (op == QLatin1String(">"))
            return *c > 0;
        // The lexer makes no operator other than these six, so what is left here is ">=".
        return *c >= 0;
    }
    case Kind::InRange: {
        const QDate d = asDate(value(*node.children[0], row, today));
        if (!d.isValid())
            return std::nullopt;
        return d >= node.children[1]->date && d <= node.children[2]->date;
    }
    // A number is true when not 0. A null or a text, such as a text field used alone as a
    // condition, is unknown.
    default: {
        const QVariant v = value(node, row, today);
        if (v.typeId() != QMetaType::Double)
            return std::nullopt;
        return v.toDouble() != 0.0;
    }
    }
}

// ---------------------------------------------------------------- SQL

class SqlWriter {
public:
    SqlWriter(const FieldResolver& resolve, const QDate& today)
        : m_resolve(resolve), m_today(today) {}

    QString logical(const Node& node) {
        switch (node.kind) {
        case Kind::Or:
            return joined(node, 0, int(node.children.size()), QStringLiteral(" OR "));
        case Kind::And:
            return joined(node, 0, int(node.children.size()), QStringLiteral(" AND "));
        case Kind::Not:
            return QStringLiteral("(NOT %1)").arg(logical(*node.children[0]));
        case Kind::Compare: {
            const QString a = valueSql(*node.children[0]);
            const QString b = valueSql(*node.children[1]);
            // COLLATE NOCASE is added when either side is a text literal or a text column, to
            // match the case-insensitive compare in memory.
            const bool text = isText(*node.children[0]) || isText(*node.children[1]);
            return QStringLiteral("(%1 %2 %3%4)")
                .arg(a, node.op, b, text ? QStringLiteral(" COLLATE NOCASE") : QString());
        }
        case Kind::InRange: {
            // Bound values are numbered in the order they are written.
            const QString a = valueSql(*node.children[0]);
            const QString from = valueSql(*node.children[1]);
            const QString to = valueSql(*node.children[2]);
            return QStringLiteral("(%1 BETWEEN %2 AND %3)").arg(a, from, to);
        }
        default:
            // A number used as a condition becomes "<> 0"; a NULL makes the test NULL, and the row
            // is dropped, as in truth.
            return QStringLiteral("(%1 <> 0)").arg(valueSql(node));
        }
    }

    // The bound values, in the order their placeholders appear in the text.
    QVariantList params;

private:
    // Long chains are split in halves so the database's expression depth
    // grows with the logarithm of their length.
    QString joined(const Node& node, int from, int to, const QString& op) {
        // For five children, [0,5) splits into [0,2) and [2,5), giving ((a OR b) OR (c OR (d OR
        // e))).
        if (to - from == 1)
            return logical(*node.children[from]);
        const int mid = (from + to) / 2;
        const QString left = joined(node, from, mid, op);
        const QString right = joined(node, mid, to, op);
        return QStringLiteral("(%1%2%3)").arg(left, op, right);
    }

    bool isText(const Node& node) const {
        if (node.kind == Kind::Text)
            return true;
        if (node.kind == Kind::Field) {
            const auto f = m_resolve(node.name);
            return f && columnKind(f->type) == VType::Text;
        }
        return false;
    }

    QString bound(const QVariant& v) {
        params << v;
        return QStringLiteral("?");
    }

    QString valueSql(const Node& node) {
        switch (node.kind) {
        case Kind::Field:
            // toSql's check has already thrown for any field the resolver does not know, so the
            // lookup has a value here.
            return m_resolve(node.name)->expression;
        case Kind::Number:
            return bound(node.number);
        case Kind::Text:
            return bound(node.text);
        case Kind::Bool:
            // True and False are bound as the integers 1 and 0.
            return bound(qint64(node.flag ? 1 : 0));
        case Kind::CurrentDate:
            // Dates are bound as the text from dateText, which the strftime calls below read.
            return bound(dateText(m_today));
        case Kind::DateLiteral:
            return bound(dateText(node.date));
        case Kind::Month:
        case Kind::Year:
        case Kind::Day: {
            const char* part =
                node.kind == Kind::Month ? "%m" : (node.kind == Kind::Year ? "%Y" : "%d");
            return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)")
                .arg(QLatin1String(part), valueSql(*node.children[0]));
        }
        default:
            return QStringLiteral("(CASE WHEN %1 THEN 1 WHEN NOT %1 THEN 0 END)")
                .arg(logical(node));
        }
    }

    // A reference: the writer must not outlive the resolver. In toSql both live only for the call.
    const FieldResolver& m_resolve;
    QDate m_today;
};

} // namespace

// ---------------------------------------------------------------- public

SelectionFormula::SelectionFormula() = default;
SelectionFormula::~SelectionFormula() = default;
SelectionFormula::SelectionFormula(SelectionFormula&&) noexcept = default;
SelectionFormula& SelectionFormula::operator=(SelectionFormula&&) noexcept = default;

// Fields count as Any here, so only mismatches between literals, such as 'a' > 3, fail now; column
// types are checked in toSql. On failure, error receives the position and a message.
std::optional<SelectionFormula> SelectionFormula::parse(const QString& text, FormulaError* error) {
    try {
        Parser parser(text);
        SelectionFormula formula;
        formula.m_root = parser.parseFormula();
        if (formula.m_root)
            checkRoot(*formula.m_root, [](const Node&) { return VType::Any; });
        return formula;
    } catch (const ParseFailure& failure) {
        if (error)
            *error = {failure.position, describe(text, failure.position, failure.what)};
        return std::nullopt;
    }
}

QStringList SelectionFormula::fields() const {
    QStringList out;
    QSet<QString> seen;
    if (m_root)
        collectFields(*m_root, out, seen);
    return out;
}

// With no formula every row matches. An unknown result counts as no match, as a WHERE clause drops
// NULL.
bool SelectionFormula::matches(const FormulaRow& row, const QDate& today) const {
    if (!m_root)
        return true;
    const auto t = truth(*m_root, row, today);
    return t && *t;
}

// Checks the tree again with the resolver's column types, refusing fields the resolver does not
// know and picture columns. The error text here carries the position inside the message only. The
// placeholders are counted after the clause is written, and too many refuse the query.
std::optional<FormulaSql> SelectionFormula::toSql(const FieldResolver& resolve, const QDate& today,
                                                  QString* error) const {
    if (!m_root)
        return FormulaSql{};
    try {
        checkRoot(*m_root, [&](const Node& field) {
            const auto f = resolve(field.name);
            if (!f)
                throw ParseFailure{
                    field.position,
                    QStringLiteral("the report does not read the field {%1}").arg(field.name)};
            if (f->type == ColumnType::Bytes)
                throw ParseFailure{
                    field.position,
                    QStringLiteral("the field {%1} holds a picture").arg(field.name)};
            return columnKind(f->type);
        });
    } catch (const ParseFailure& failure) {
        if (error)
            *error = describe({}, failure.position, failure.what);
        return std::nullopt;
    }
    SqlWriter writer(resolve, today);
    FormulaSql sql;
    sql.where = writer.logical(*m_root);
    sql.params = writer.params;
    if (sql.params.size() > kMaxSqlValues) {
        if (error)
            *error = QStringLiteral("The selection formula holds too many values for one query.");
        return std::nullopt;
    }
    return sql;
}

} // namespace qm

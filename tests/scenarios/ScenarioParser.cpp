/*
 * Turns scenario text into a list of steps, one per line that holds anything besides spaces and a
 * '#' comment. Each such line is split by tokenize into bare words and quoted texts. A Words
 * cursor is then handed to readStep, which picks a reader from the first bare word, and each
 * reader consumes its grammar with take, expect, quoted and name before finish rejects leftovers.
 * Each step keeps its 1-based line number. Any ParseError stops at that line, empties the steps
 * and reports the line and reason.
 */
#include "ScenarioParser.h"

#include <QStringList>
#include <algorithm>

namespace qm::test {

namespace {

// Thrown anywhere below and caught only in ParseScenario, which turns it into the result's error
// line and text.
struct ParseError {
    QString reason;
};

struct Token {
    QString text;
    // Keeps keywords apart from texts: a quoted "in" is text, never the keyword in.
    bool quoted = false;
};

QString describe(const Token& token) {
    // Bare words appear in backticks and quoted texts in double quotes, so a message shows which
    // kind the reader met.
    return token.quoted ? QStringLiteral("\"%1\"").arg(token.text)
                        : QStringLiteral("`%1`").arg(token.text);
}

// The quoted text starting at line[i] (the opening quote); moves i past it.
QString readQuoted(const QString& line, qsizetype& i) {
    QString text;
    // The loop begins by stepping over the opening quote. For the input "a\"b" the text is a"b,
    // and i ends just past the closing quote.
    for (++i; i < line.size();) {
        const QChar c = line[i++];
        if (c == QLatin1Char('"'))
            return text;
        if (c != QLatin1Char('\\')) {
            text += c;
            continue;
        }
        // A backslash as the line's last character leaves the loop, which reports the quote as not
        // closed.
        if (i == line.size())
            break;
        const QChar escaped = line[i++];
        if (escaped == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (escaped == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else if (escaped == QLatin1Char('"') || escaped == QLatin1Char('\\'))
            text += escaped;
        else
            throw ParseError{QStringLiteral("unknown escape \\%1 in a quoted text").arg(escaped)};
    }
    throw ParseError{QStringLiteral("a quoted text is not closed")};
}

// Splits a line into bare words and quoted texts; '#' where a word would
// start ends the line.
std::vector<Token> tokenize(const QString& line) {
    std::vector<Token> tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
        } else if (line[i] == QLatin1Char('#')) {
            break;
        } else if (line[i] == QLatin1Char('"')) {
            tokens.push_back(Token{readQuoted(line, i), true});
        } else {
            Token word;
            // A quote also ends a bare word, so abc"x" gives the bare word abc and the quoted text
            // x without a space between them.
            while (i < line.size() && !line[i].isSpace() && line[i] != QLatin1Char('"'))
                word.text += line[i++];
            tokens.push_back(word);
        }
    }
    return tokens;
}

// The words of one step, read from left to right.
class Words {
public:
    explicit Words(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    // m_next counts the tokens already consumed; the end is reached when it equals the token
    // count.
    bool atEnd() const { return m_next == m_tokens.size(); }

    // Keywords are bare words; a quoted text never counts as one.
    bool take(const char* keyword) {
        // A mismatch consumes nothing, so callers can try several keywords in turn at the same
        // position.
        if (atEnd() || m_tokens[m_next].quoted || m_tokens[m_next].text != QLatin1String(keyword))
            return false;
        ++m_next;
        return true;
    }

    void expect(const char* keyword) {
        if (!take(keyword))
            throw ParseError{
                QStringLiteral("expected `%1` %2").arg(QLatin1String(keyword), where())};
    }

    QString quoted(const char* what) {
        if (atEnd() || !m_tokens[m_next].quoted)
            throw ParseError{
                QStringLiteral("expected %1 in quotes %2").arg(QLatin1String(what), where())};
        return m_tokens[m_next++].text;
    }

    QString name(const char* what) {
        if (atEnd())
            throw ParseError{
                QStringLiteral("expected %1 at the end of the line").arg(QLatin1String(what))};
        // Takes the next token whether bare or quoted, so names holding spaces can be written in
        // quotes.
        return m_tokens[m_next++].text;
    }

    // A bare word or a quoted one, for the caller to check.
    Token any(const char* what) {
        if (atEnd())
            throw ParseError{
                QStringLiteral("expected %1 at the end of the line").arg(QLatin1String(what))};
        return m_tokens[m_next++];
    }

    void finish() {
        // Every reader ends with this, so trailing tokens after a complete step are an error
        // rather than ignored.
        if (!atEnd())
            throw ParseError{QStringLiteral("unexpected %1").arg(describe(m_tokens[m_next]))};
    }

private:
    QString where() const {
        // Names the token the reader stopped at, so messages read like expected `to` before
        // "x.txt".
        return atEnd() ? QStringLiteral("at the end of the line")
                       : QStringLiteral("before %1").arg(describe(m_tokens[m_next]));
    }

    std::vector<Token> m_tokens;
    size_t m_next = 0;
};

// `<control> [in <Window>]`, the window part read by finishControl.
ControlRef readControl(Words& words) {
    // The window is left empty here; finishControl fills it when the line ends with in <window>.
    return ControlRef{words.name("a control"), {}};
}

void finishControl(Words& words, ControlRef& control) {
    if (words.take("in"))
        control.window = words.name("a window name");
    words.finish();
}

QDate readDate(Words& words) {
    const QString text = words.name("a date (yyyy-mm-dd)");
    // Only the form yyyy-MM-dd is accepted, and a day that does not exist in the calendar also
    // gives an invalid date.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw ParseError{QStringLiteral("\"%1\" is not a date of the form yyyy-mm-dd").arg(text)};
    return date;
}

MessageAnswer readAnswer(Words& words) {
    // Matching ignores case, so ok, OK and Ok all give MessageAnswer::Ok.
    const QString text = words.name("OK, Yes or No");
    if (text.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0)
        return MessageAnswer::Ok;
    if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return MessageAnswer::Yes;
    if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        return MessageAnswer::No;
    throw ParseError{QStringLiteral("an answer is OK, Yes or No, not \"%1\"").arg(text)};
}

step::Key readKey(Words& words) {
    step::Key key;
    key.keyName = words.name("a key such as Return or \"Ctrl+S\"");
    const QKeySequence sequence = QKeySequence::fromString(key.keyName, QKeySequence::PortableText);
    // The text must parse as exactly one key combination: Ctrl+S passes, while "Ctrl+S, Ctrl+Q"
    // counts two and is rejected.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        throw ParseError{QStringLiteral("\"%1\" is not one key").arg(key.keyName)};
    key.key = sequence[0];
    // Without on, the control name stays empty but in <window> is still read, so key Return in
    // Main targets a window alone.
    if (words.take("on"))
        key.control = readControl(words);
    finishControl(words, key.control);
    return key;
}

qint64 readCount(Words& words, const char* what) {
    const QString text = words.name(what);
    bool ok = false;
    // Anything toLongLong cannot read, such as 1e3 or 12abc, fails, and so does a negative value
    // such as -1.
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        throw ParseError{QStringLiteral("expected %1 (a whole number from 0 on), not \"%2\"")
                             .arg(QLatin1String(what), text)};
    return value;
}

// `<verb> file "<path>" ...`: the file steps.
StepAction readFileStep(const QString& verb, Words& words) {
    // Only the five file verbs reach this; copy and compress take to "<path>", write takes the
    // text, damage takes at <offset>, and the remaining verb, truncate, takes to <size>.
    words.expect("file");
    const QString path = words.quoted("the file's path");
    StepAction action;
    if (verb == QLatin1String("copy") || verb == QLatin1String("compress")) {
        words.expect("to");
        const QString to = words.quoted("the path to write");
        action = verb == QLatin1String("copy") ? StepAction{step::CopyFile{path, to}}
                                               : StepAction{step::CompressFile{path, to}};
    } else if (verb == QLatin1String("write")) {
        action = step::WriteFile{path, words.quoted("the text to write")};
    } else if (verb == QLatin1String("damage")) {
        words.expect("at");
        action = step::DamageFile{path, readCount(words, "the offset of the byte")};
    } else {
        words.expect("to");
        action = step::TruncateFile{path, readCount(words, "the size in bytes")};
    }
    words.finish();
    return action;
}

step::ExpectFile readExpectFile(Words& words) {
    // Exists is the starting check and is replaced by whichever keyword follows the path.
    step::ExpectFile file{words.quoted("the file's path"), step::FileCheck::Exists, {}};
    if (words.take("equals")) {
        file.check = step::FileCheck::Equals;
        file.other = words.quoted("the path of the file to compare with");
    } else if (words.take("exists")) {
        file.check = step::FileCheck::Exists;
    } else if (words.take("missing")) {
        file.check = step::FileCheck::Missing;
    } else if (words.take("holds")) {
        words.expect("sql");
        file.check = step::FileCheck::HoldsSql;
        // For this check other holds a query rather than a path.
        file.other = words.quoted("the query whose value the file holds");
    } else {
        throw ParseError{QStringLiteral("expected `equals`, `exists` or `missing` after the path")};
    }
    words.finish();
    return file;
}

step::State readState(Words& words) {
    static const std::pair<const char*, step::State> states[] = {
        {"enabled", step::State::Enabled}, {"disabled", step::State::Disabled},
        {"ticked", step::State::Ticked},   {"unticked", step::State::Unticked},
        {"visible", step::State::Visible}, {"hidden", step::State::Hidden},
    };
    // The table is tried in order; since no word is a prefix of another match, the order does not
    // change the outcome.
    for (const auto& [word, state] : states) {
        if (words.take(word))
            return state;
    }
    throw ParseError{QStringLiteral(
        "expected enabled, disabled, ticked, unticked, visible or hidden after `is`")};
}

step::ExpectReport readReport(Words& words) {
    static const std::pair<const char*, step::ReportField> fields[] = {
        {"control", step::ReportField::Control},     {"file", step::ReportField::File},
        {"selection", step::ReportField::Selection}, {"heading", step::ReportField::Heading},
        {"caption", step::ReportField::Caption},     {"contains", step::ReportField::Contains},
        {"shows", step::ReportField::Shows},         {"zoom", step::ReportField::Zoom},
        {"state", step::ReportField::State},
    };
    step::ExpectReport report;
    // Reads pairs of a bare field name and a quoted value until the line ends. For example,
    // caption "Sales" zoom "100%" gives two checks, and a field may repeat.
    while (!words.atEnd()) {
        const Token token = words.any("a report field");
        const auto field = std::find_if(std::begin(fields), std::end(fields), [&](const auto& f) {
            // A quoted token never matches a field, even one that spells a field name.
            return !token.quoted && token.text == QLatin1String(f.first);
        });
        if (field == std::end(fields))
            throw ParseError{QStringLiteral("%1 is no report field (control, file, selection, "
                                            "heading, caption, contains, shows, zoom or "
                                            "state)")
                                 .arg(describe(token))};
        report.checks.push_back({field->second, words.quoted("the expected value")});
    }
    // At least one check is required; an empty ExpectReport is produced only by expect no report.
    if (report.checks.empty())
        throw ParseError{QStringLiteral("expected a report field to check")};
    return report;
}

StepAction readExpect(Words& words) {
    // The fixed forms are tried first, so a control named message, sql, no, report, title, file,
    // dashboard or window can only be named in quotes.
    if (words.take("message")) {
        step::ExpectMessage message{words.quoted("the message text"), std::nullopt};
        if (words.take("title"))
            message.title = words.quoted("the title");
        words.finish();
        return message;
    }
    if (words.take("sql")) {
        step::ExpectSql sql{words.quoted("the query"), std::nullopt};
        // has no rows leaves value empty, which marks the expectation that the query returns
        // nothing.
        if (words.take("has")) {
            words.expect("no");
            words.expect("rows");
        } else {
            words.expect("is");
            sql.value = words.quoted("the expected value");
        }
        words.finish();
        return sql;
    }
    if (words.take("no")) {
        words.expect("report");
        words.finish();
        return step::ExpectReport{};
    }
    if (words.take("report"))
        return readReport(words);
    if (words.take("title")) {
        step::ExpectTitle title{words.quoted("the expected title")};
        words.finish();
        return title;
    }
    if (words.take("file"))
        return readExpectFile(words);
    if (words.take("dashboard")) {
        step::ExpectDashboard dashboard;
        // Only paused sets refreshing to false; refreshing leaves the struct's own value.
        if (words.take("paused"))
            dashboard.refreshing = false;
        else if (!words.take("refreshing"))
            throw ParseError{QStringLiteral("expected `refreshing` or `paused` after dashboard")};
        words.finish();
        return dashboard;
    }
    if (words.take("window")) {
        step::ExpectWindow window{words.name("a window name")};
        if (words.take("closed"))
            window.open = false;
        else if (!words.take("open"))
            throw ParseError{QStringLiteral("expected `open` or `closed` after the window name")};
        words.finish();
        return window;
    }

    // Anything else is a control check: <control> shows [note] "<text>", <control> lists
    // "<entries>" or <control> is <state>, each optionally followed by in <window>.
    ControlRef control = readControl(words);
    if (words.take("shows")) {
        const bool note = words.take("note");
        step::ExpectShows shows{control, words.quoted("the expected text"), note};
        finishControl(words, shows.control);
        return shows;
    }
    if (words.take("lists")) {
        step::ExpectLists lists{control, words.quoted("the expected entries")};
        finishControl(words, lists.control);
        return lists;
    }
    words.expect("is");
    step::ExpectState state{control, readState(words)};
    finishControl(words, state.control);
    return state;
}

StepAction readStep(Words& words) {
    const Token verb = words.any("a step");
    // A quoted first token becomes an empty verb, so it matches no keyword and the error shows it
    // in quotes.
    const QString v = verb.quoted ? QString() : verb.text;
    if (v == QLatin1String("fresh")) {
        words.expect("database");
        words.finish();
        return step::FreshDatabase{};
    }
    if (v == QLatin1String("sql")) {
        step::Sql sql{words.quoted("the SQL")};
        words.finish();
        return sql;
    }
    if (v == QLatin1String("refresh")) {
        words.expect("dashboard");
        words.finish();
        return step::RefreshDashboard{};
    }
    if (v == QLatin1String("today")) {
        step::Today today{readDate(words)};
        words.finish();
        return today;
    }
    if (v == QLatin1String("open")) {
        step::Open open{words.name("a window name")};
        words.finish();
        return open;
    }
    if (v == QLatin1String("type")) {
        step::Type type;
        // The syntax is type [keys] "<text>" into <control> [in <window>].
        type.keys = words.take("keys");
        type.text = words.quoted("the text to type");
        words.expect("into");
        type.control = readControl(words);
        finishControl(words, type.control);
        return type;
    }
    if (v == QLatin1String("choose")) {
        // Three forms are accepted: choose folder "<path>", choose file "<path>", or choose
        // "<entry>" from <control>.
        const bool folder = words.take("folder");
        if (folder || words.take("file")) {
            step::ChooseFile choice{words.quoted("the path to choose"), folder};
            words.finish();
            return choice;
        }
        step::Choose choose;
        choose.entry = words.quoted("the entry to choose");
        words.expect("from");
        choose.control = readControl(words);
        finishControl(words, choose.control);
        return choose;
    }
    if (v == QLatin1String("tick") || v == QLatin1String("untick")) {
        step::Tick tick{readControl(words), v == QLatin1String("tick")};
        finishControl(words, tick.control);
        return tick;
    }
    if (v == QLatin1String("camera")) {
        step::Camera camera;
        // Either camera none, leaving device and frame empty, or camera device "<name>" frame
        // "<picture>".
        if (!words.take("none")) {
            words.expect("device");
            camera.device = words.quoted("the device's name");
            words.expect("frame");
            camera.framePath = words.quoted("the frame's picture file");
        }
        words.finish();
        return camera;
    }
    if (v == QLatin1String("click")) {
        step::Click click{readControl(words)};
        finishControl(words, click.control);
        return click;
    }
    if (v == QLatin1String("press")) {
        step::Press press{readControl(words)};
        finishControl(words, press.button);
        return press;
    }
    if (v == QLatin1String("key"))
        return readKey(words);
    if (v == QLatin1String("answer")) {
        step::Answer answer{readAnswer(words)};
        words.finish();
        return answer;
    }
    if (v == QLatin1String("expect"))
        return readExpect(words);
    if (v == QLatin1String("menu")) {
        step::Menu menu;
        menu.captions << words.name("a menu caption");
        // Captions are separated by a bare > with spaces around it, as in menu System > "Log out",
        // which gives {"System", "Log out"}. System>Log would be one word.
        while (words.take(">"))
            menu.captions << words.name("a menu caption after `>`");
        words.finish();
        return menu;
    }
    if (v == QLatin1String("toolbar")) {
        step::ToolBar bar{words.name("a tool-bar button's label")};
        words.finish();
        return bar;
    }
    if (v == QLatin1String("log")) {
        if (words.take("out")) {
            words.finish();
            return step::LogOut{};
        }
        words.expect("in");
        step::LogIn login;
        login.user = words.quoted("the user name");
        login.password = words.quoted("the password");
        words.finish();
        return login;
    }
    if (v == QLatin1String("start")) {
        words.expect("program");
        words.finish();
        return step::StartProgram{};
    }
    // The file verbs share one reader, which receives the verb to pick the form.
    for (const char* fileVerb : {"copy", "compress", "write", "damage", "truncate"}) {
        if (v == QLatin1String(fileVerb))
            return readFileStep(v, words);
    }
    throw ParseError{QStringLiteral("unknown step %1").arg(describe(verb))};
}

} // namespace

ParsedScenario ParseScenario(const QString& text) {
    ParsedScenario parsed;
    // Lines are split on \n and a trailing \r is dropped, so files with \r\n line ends parse the
    // same way.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        try {
            std::vector<Token> tokens = tokenize(line);
            // Blank and comment-only lines give no step but still count, so reported line numbers
            // match the file.
            if (tokens.empty())
                continue;
            Words words(std::move(tokens));
            parsed.steps.push_back(Step{i + 1, readStep(words)});
        } catch (const ParseError& error) {
            // The caller gets either every step and no error, or no steps and the first error with
            // its 1-based line.
            parsed.steps.clear();
            parsed.errorLine = i + 1;
            parsed.error = error.reason;
            return parsed;
        }
    }
    return parsed;
}

} // namespace qm::test

// A day the month does not have, typed key by key into the date boxes of the
// program's own windows and then saved: the box says why at once and keeps
// the date it held, nothing is written before the save, and the save stores
// exactly the date the box kept, never a day moved to the month's last or
// the next month's first.  A real day typed alike is stored as typed.
#include "GeneratedScenario.h"
#include "ScenarioRunner.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace qm::test {
namespace {

// The box holds this date before each text is typed.
const QString kKept = QStringLiteral("2026-12-15");

struct Typed {
    const char* text;
    const char* noteWhileTyping; // the note before the save; "" for none
    const char* noteAfterSave;   // the note once the save's click has left the box
    const char* stored;          // the date stored, yyyy-mm-dd
    const char* words;           // a date of birth in words, as shown and stored
};

const std::vector<Typed>& typedTexts() {
    static const std::vector<Typed> texts = {
        {"29-02-2011", "There is no 29-Feb-2011: the date stays 15-Dec-2026.",
         "There is no 29-Feb-2011: the date stays 15-Dec-2026.", "2026-12-15",
         "Fifteenth December Two Thousand Twenty-Six"},
        {"31-04-2026", "There is no 31-Apr-2026: the date stays 15-Dec-2026.",
         "There is no 31-Apr-2026: the date stays 15-Dec-2026.", "2026-12-15",
         "Fifteenth December Two Thousand Twenty-Six"},
        {"31/6/2025", "There is no 31-Jun-2026: the date stays 15-Dec-2026.",
         "There is no 31-Jun-2026: the date stays 15-Dec-2026.", "2026-12-15",
         "Fifteenth December Two Thousand Twenty-Six"},
        // The year never typed: the box waits for it, and the save's click
        // refuses the day as it leaves the box.
        {"29-02", "There is no 29-Feb-2026: type the rest of the date.",
         "There is no 29-Feb-2026: the date stays 15-Dec-2026.", "2026-12-15",
         "Fifteenth December Two Thousand Twenty-Six"},
        {"29-02-2024", "", "", "2024-02-29", "Twenty-Ninth February Two Thousand Twenty-Four"},
        {"30-4-2026", "", "", "2026-04-30", "Thirty April Two Thousand Twenty-Six"},
    };
    return texts;
}

// A date box of a window whose save stores its date.
struct DateBox {
    const char* title;
    QString setup;          // steps before the first text
    QString open;           // steps that open the window and fill what the save needs; {n} counts
    QString box;            // the date box, as steps name it
    QString save;           // presses the save and expects its message
    QStringList dateSql;    // each gives the date last stored
    QString countSql;       // the rows saved
    QString wordsBox;       // the date in words shown beside the box, if any
    QString wordsSql;       // and stored
    bool staysOpen = false; // the window stays open after the save
};

QString quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString expectSql(const QString& sql, const QString& value) {
    return QStringLiteral("expect sql %1 is %2").arg(quoted(sql), quoted(value));
}

QString scenarioFor(const DateBox& box) {
    QStringList steps{box.setup};
    int n = 0;
    for (const Typed& typed : typedTexts()) {
        ++n;
        const QString count = QString::number(n - 1);
        steps << QStringLiteral("# %1").arg(quoted(QString::fromLatin1(typed.text)));
        steps << QString(box.open).replace(QStringLiteral("{n}"), QString::number(n));
        steps << QStringLiteral("type %1 into %2").arg(quoted(kKept), box.box);
        steps << QStringLiteral("type keys %1 into %2")
                     .arg(quoted(QString::fromLatin1(typed.text)), box.box);
        steps << QStringLiteral("expect %1 shows note %2")
                     .arg(box.box, quoted(QString::fromLatin1(typed.noteWhileTyping)));
        // Nothing is written by the typing.
        steps << expectSql(box.countSql, count);
        // Unless the day still waits for its year, the box shows the date
        // the save will store, and the words beside it follow.
        if (QLatin1String(typed.noteWhileTyping) == QLatin1String(typed.noteAfterSave)) {
            steps << QStringLiteral("expect %1 shows %2")
                         .arg(box.box, quoted(QString::fromLatin1(typed.stored)));
            if (!box.wordsBox.isEmpty())
                steps << QStringLiteral("expect %1 shows %2")
                             .arg(box.wordsBox, quoted(QString::fromLatin1(typed.words)));
        }
        steps << box.save;
        if (box.staysOpen)
            steps << QStringLiteral("expect %1 shows note %2")
                         .arg(box.box, quoted(QString::fromLatin1(typed.noteAfterSave)));
        steps << expectSql(box.countSql, QString::number(n));
        for (const QString& sql : box.dateSql)
            steps << expectSql(sql, QString::fromLatin1(typed.stored));
        if (!box.wordsSql.isEmpty())
            steps << expectSql(box.wordsSql, QString::fromLatin1(typed.words));
    }
    return steps.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::vector<DateBox> dateBoxes() {
    std::vector<DateBox> boxes;
    boxes.push_back(
        {"Add New Student's Date of Birth",
         QStringLiteral("today 2026-12-15\nfresh database\n"
                        "sql \"UPDATE basic SET CurrentSession = '2026'\"\n"
                        "sql \"INSERT INTO tblsession (sessionName) VALUES ('2026')\"\n"
                        "sql \"CREATE TABLE `2026` AS SELECT * FROM SesData\""),
         QStringLiteral("menu \"Add\" > \"New Student\"\ntype \"Pupil {n}\" into Text1"),
         QStringLiteral("DTPicker2"),
         QStringLiteral("press \"Save Student\"\nexpect message \"Student Added to Database. "
                        "Click on 'Print' to print Admission Form.\"\npress Close in newstud"),
         {QStringLiteral("SELECT date(birth_date) FROM school ORDER BY vno DESC LIMIT 1")},
         QStringLiteral("SELECT count(*) FROM school"),
         QStringLiteral("Text18"),
         QStringLiteral("SELECT birth_date_words FROM school ORDER BY vno DESC LIMIT 1")});
    boxes.push_back(
        {"Expenditure's Date",
         QStringLiteral("today 2026-12-15\nfresh database\n"
                        "sql \"INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) "
                        "VALUES (9, 'Stationery', 0)\"\n"
                        "menu \"Cash Management\" > \"Expenditure\""),
         QStringLiteral("type \"Chalk {n}\" into Text1\ntype \"12.5\" into Text2\n"
                        "choose \"9\" from Combo2"),
         QStringLiteral("DTPicker1"),
         QStringLiteral("press Add"),
         {QStringLiteral("SELECT date(TransactionDate) FROM Ledger ORDER BY id DESC LIMIT 1"),
          QStringLiteral("SELECT date(TransactionDate) FROM transactions ORDER BY id DESC "
                         "LIMIT 1")},
         QStringLiteral("SELECT count(*) FROM Ledger"),
         QString(),
         QString(),
         true});
    boxes.push_back({"New Teacher's Date of Birth",
                     QStringLiteral("today 2026-12-15\nfresh database"),
                     QStringLiteral("menu \"Add\" > \"New Teacher\"\ntype \"Teacher {n}\" into "
                                    "Text1"),
                     QStringLiteral("DTPicker3"),
                     QStringLiteral("press Save\nexpect message \"Teacher Added to Database.\""),
                     {QStringLiteral("SELECT date(birth_date) FROM teacher ORDER BY id DESC "
                                     "LIMIT 1")},
                     QStringLiteral("SELECT count(*) FROM teacher"),
                     QString(),
                     QString()});
    return boxes;
}

TEST(ImpossibleDays, ARefusedDayKeepsTheBoxsDateWhichTheSaveStoresExactly) {
    for (const DateBox& box : dateBoxes())
        ExpectGeneratedScenarioPasses(box.title, scenarioFor(box));
}

} // namespace
} // namespace qm::test

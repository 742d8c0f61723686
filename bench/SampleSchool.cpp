#include "SampleSchool.h"

#include "core/Passwords.h"
#include "db/Connection.h"
#include "db/FreshDatabase.h"
#include "db/Identifiers.h"
#include "db/Indexes.h"
#include "db/Schema.h"
#include "db/TableCopy.h"
#include "reports/DefaultTemplates.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <cstring>
#include <random>

namespace qm {

namespace {

const char* const kFirst[] = {"Ahmed", "Fatima", "Usman", "Ayesha", "Bilal", "Zainab",
                              "Hamza", "Maryam", "Ali",   "Sana",   "Imran", "Hira"};
const char* const kLast[] = {"Khan",   "Ahmed", "Malik", "Hussain", "Qureshi",
                             "Sheikh", "Butt",  "Raza",  "Mirza",   "Iqbal"};
const char* const kClasses[] = {"Nursery", "Prep", "One",   "Two",   "Three", "Four",
                                "Five",    "Six",  "Seven", "Eight", "Nine",  "Ten"};

template <class List> const char* pick(std::mt19937_64& random, const List& list) {
    return list[random() % (sizeof(list) / sizeof(list[0]))];
}

QString date(std::mt19937_64& random, int fromYear, int years) {
    return QStringLiteral("%1-%2-%3")
        .arg(fromYear + int(random() % years))
        .arg(1 + int(random() % 12), 2, 10, QLatin1Char('0'))
        .arg(1 + int(random() % 28), 2, 10, QLatin1Char('0'));
}

// A photograph's bytes: a JPEG header and entropy-coded (random) data.
QByteArray photograph(std::mt19937_64& random, int bytes) {
    QByteArray picture(bytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < picture.size(); i += 8) {
        const quint64 word = random();
        std::memcpy(picture.data() + i, &word, size_t(std::min<qsizetype>(8, picture.size() - i)));
    }
    static const char header[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF";
    std::memcpy(picture.data(), header, sizeof header - 1);
    return picture;
}

void addStudents(Connection& db, std::mt19937_64& random, const SampleSchoolSize& size) {
    Statement student = db.prepare(QStringLiteral(
        "INSERT INTO school (vno, name, fname, inschool, location, permanent_address, phone, "
        "mobile, birth_date, gender, admission_date, class, admission_fee, annual_fee, "
        "account_no, guardians, picture, tuition_fee, transport_fee, religion) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Statement account = db.prepare(QStringLiteral(
        "INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES (?, ?, 1)"));
    for (int vno = 1; vno <= size.students; ++vno) {
        const QString name = QStringLiteral("%1 %2").arg(pick(random, kFirst), pick(random, kLast));
        const QString father =
            QStringLiteral("%1 %2").arg(pick(random, kFirst), pick(random, kLast));
        const QString address =
            QStringLiteral("House %1 Street %2 Model Town").arg(random() % 500).arg(random() % 40);
        student.bindAll({vno,
                         name,
                         father,
                         random() % 10 ? 1 : 0,
                         address,
                         address,
                         QStringLiteral("042-%1").arg(random() % 10000000),
                         QStringLiteral("0300-%1").arg(random() % 10000000),
                         date(random, 2005, 12),
                         random() % 2 ? QStringLiteral("Male") : QStringLiteral("Female"),
                         date(random, 2015, 8),
                         QString::fromLatin1(pick(random, kClasses)),
                         5000.0,
                         3000.0,
                         1000 + vno,
                         father,
                         photograph(random, size.photoBytes),
                         double(1500 + 100 * (random() % 20)),
                         double(500 * (random() % 4)),
                         QStringLiteral("Islam")});
        student.run();
        student.reset();
        account.bindAll({1000 + vno, QStringLiteral("%1").arg(vno)});
        account.run();
        account.reset();
    }
}

// A fee table per session: every number column of the template filled, so
// the rows are as long as real ones.
void addSessions(Connection& db, std::mt19937_64& random, const SampleSchoolSize& size) {
    const TableDef& template_ = schemaTable(QStringLiteral("SesData"));
    QStringList columns;
    QStringList marks;
    for (const ColumnDef& column : template_.columns) {
        columns << quoteIdentifier(QString::fromLatin1(column.name));
        marks << QStringLiteral("?");
    }
    for (int s = 0; s < size.sessions; ++s) {
        const QString name = QString::number(2022 + s);
        SelectInto(db, name, QStringLiteral("SesData"));
        db.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES (?)"), {name});
        Statement row =
            db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(sessionTable(name), columns.join(u','), marks.join(u',')));
        for (int vno = 1; vno <= size.students; ++vno) {
            QVariantList values;
            values << vno << 1 << 0;
            while (values.size() < qsizetype(template_.columns.size()))
                values << double(random() % 4 == 0 ? 0 : 500 * (1 + random() % 6));
            row.bindAll(values);
            row.run();
            row.reset();
        }
    }
    db.exec(QStringLiteral("UPDATE basic SET CurrentSession = ?"),
            {QString::number(2022 + size.sessions - 1)});
}

void addCashBook(Connection& db, std::mt19937_64& random, const SampleSchoolSize& size) {
    for (const char* table : {"transactions", "Ledger"}) {
        Statement entry = db.prepare(
            QStringLiteral("INSERT INTO %1 (TransactionNumber, TransactionDate, Description, "
                           "AccountID, WithdrawalAmount, DepositAmount) VALUES (?, ?, ?, ?, ?, ?)")
                .arg(QString::fromLatin1(table)));
        const int rows =
            std::strcmp(table, "transactions") == 0 ? size.cashBookRows : size.cashBookRows / 3;
        for (int i = 0; i < rows; ++i) {
            const int vno = 1 + int(random() % quint64(size.students));
            entry.bindAll({i / 3 + 1, date(random, 2022, size.sessions),
                           QStringLiteral("Fee received from %1").arg(vno),
                           i % 3 ? 1 + int(random() % 8) : 1000 + vno, 0.0,
                           double(500 * (1 + random() % 8))});
            entry.run();
            entry.reset();
        }
    }
}

} // namespace

void AddSampleOffice(const QString& path, const QString& key) {
    Connection db;
    db.open(path, key);
    Transaction work(db);
    for (const char* level : kClasses)
        db.exec(QStringLiteral("INSERT INTO lClass (lLevel) VALUES (?)"),
                {QString::fromLatin1(level)});
    // The main window's title and every printed header name the school; the
    // student windows label the student number with the word the setup
    // wizard writes.
    db.exec(QStringLiteral("UPDATE basic SET SchoolName = ?, SchoolAddress = ?, Phone1 = ?, "
                           "RollNoLabel = 'Roll No'"),
            {QString::fromLatin1(kSampleSchoolName), QString::fromLatin1(kSampleSchoolAddress),
             QStringLiteral("042-35761234")});
    db.exec(
        QStringLiteral("INSERT INTO login (\"user\", pass) VALUES (?, ?)"),
        {QString::fromLatin1(kSampleUser), ProtectPassword(QString::fromLatin1(kSamplePassword))});
    work.commit();
    db.close();
}

void WriteSampleSchool(const QString& path, const QString& key, const SampleSchoolSize& size) {
    CreateFreshDatabase(path, key, AddDefaultTemplates);
    Connection db;
    db.open(path, key);
    std::mt19937_64 random(20241214);
    Transaction work(db);
    addStudents(db, random, size);
    addSessions(db, random, size);
    addCashBook(db, random, size);
    CreateMissingIndexes(db); // as the program's next open would
    work.commit();
    db.close();
}

} // namespace qm

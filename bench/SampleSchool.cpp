#include "SampleSchool.h"

#include "SampleMarks.h"
#include "core/Passwords.h"
#include "db/ColumnValues.h"
#include "db/Connection.h"
#include "db/FreshDatabase.h"
#include "db/SchemaSetup.h"
#include "db/SessionMonths.h"
#include "db/TableCopy.h"
#include "reports/DefaultTemplates.h"
#include "schema/Identifiers.h"
#include "schema/Indexes.h"
#include "schema/Schema.h"
#include "students/StudentRecords.h"

#include <QBuffer>
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace qm {

namespace {

const char* const kFirst[] = {"Ahmed", "Fatima", "Usman", "Ayesha", "Bilal", "Zainab",
                              "Hamza", "Maryam", "Ali",   "Sana",   "Imran", "Hira"};
const char* const kLast[] = {"Khan",   "Ahmed", "Malik", "Hussain", "Qureshi",
                             "Sheikh", "Butt",  "Raza",  "Mirza",   "Iqbal"};
const char* const kClasses[] = {"Nursery", "Prep", "One",   "Two",   "Three", "Four",
                                "Five",    "Six",  "Seven", "Eight", "Nine",  "Ten"};

// The school's fees, the same for every pupil; hostel pupils pay two more.
constexpr qint64 kAdmissionFee = 5000;
constexpr qint64 kAnnualFee = 3000;
constexpr qint64 kRegistrationFee = 1000;
constexpr qint64 kHostelAdmissionFee = 10000;
constexpr qint64 kHostelFee = 6000;

// The current session is always this one: a grown school has older ones.
constexpr int kCurrentYear = 2024;

// What a year adds to a grown school, and what the school of sample_school
// weighs (both measured on the files this writes).
constexpr int kLeaversPerYear = 550;
constexpr int kCashBookRowsPerYear = 100000;
constexpr qint64 kBaseBytes = 85LL << 20;
constexpr qint64 kBytesPerYear = 16LL << 20;
// Student numbers stop at 32767.
constexpr int kMostPupils = 32000;

template <class List> const char* pick(std::mt19937_64& random, const List& list) {
    return list[random() % (sizeof(list) / sizeof(list[0]))];
}

int firstYear(const SampleSchoolSize& size) {
    return kCurrentYear + 1 - size.sessions;
}

QString date(std::mt19937_64& random, int fromYear, int years) {
    return QStringLiteral("%1-%2-%3")
        .arg(fromYear + int(random() % years))
        .arg(1 + int(random() % 12), 2, 10, QLatin1Char('0'))
        .arg(1 + int(random() % 28), 2, 10, QLatin1Char('0'));
}

// A day of the school year that starts in April of `year`, from its `month`
// (0 April .. 11 March) on.
QString dayOfSchoolYear(std::mt19937_64& random, int year, int month) {
    return dateText(QDate(year, 4, 1).addMonths(month).addDays(qint64(random() % 28)));
}

// A passport photograph: a head and shoulders on a plain background, with a
// camera's grain, as a JPEG of about `bytes`.
QByteArray photograph(std::mt19937_64& random, int bytes) {
    // About a byte for every two pixels at this quality and grain.
    const int width = std::max(16, int(std::sqrt(double(bytes) * 2 * 4 / 5)));
    const int height = width * 5 / 4;
    const auto colour = [&random](int r, int g, int b, int spread) {
        const auto vary = [&](int c) {
            return std::clamp(c + int(random() % unsigned(2 * spread + 1)) - spread, 0, 255);
        };
        return qRgb(vary(r), vary(g), vary(b));
    };
    const QRgb background = colour(120, 160, 210, 40);
    const QRgb skin = colour(200, 150, 110, 35);
    const QRgb hair = colour(40, 30, 25, 20);
    const QRgb shirt = colour(128, 128, 128, 110);
    QImage image(width, height, QImage::Format_RGB32);
    std::minstd_rand grain{unsigned(random())};
    const double cx = width / 2.0, headY = height * 0.42, rx = width * 0.22, ry = height * 0.26;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double hx = (x - cx) / rx, hy = (y - headY) / ry;
            const double sx = (x - cx) / (width * 0.48), sy = (y - height * 1.12) / (height * 0.42);
            QRgb c = background;
            if (sx * sx + sy * sy <= 1)
                c = shirt;
            else if (hx * hx + hy * hy <= 1)
                c = y < headY - ry * 0.45 ? hair : skin;
            else if (hx * hx / 1.2 + hy * hy / 1.1 <= 1 && y < headY)
                c = hair;
            const int noise = int(grain() % 25) - 12;
            line[x] =
                qRgb(std::clamp(qRed(c) + noise, 0, 255), std::clamp(qGreen(c) + noise, 0, 255),
                     std::clamp(qBlue(c) + noise, 0, 255));
        }
    }
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 80))
        throw std::runtime_error("photographs: this Qt cannot write JPEG files");
    return picture;
}

// A pupil on the school's books, with the sessions it was on roll in.
struct Pupil {
    qint64 tuition = 0;
    qint64 transport = 0;
    qint64 hostel = 0;  // 0: not a hostel pupil
    int first = 0;      // the session it was admitted in (0 the oldest)
    int last = 0;       // the last session it was on roll in
    int startMonth = 0; // of the first session, 0 April .. 11 March
    bool left = false;  // dropped at the end of its last session
};

std::vector<Pupil> planPupils(std::mt19937_64& random, const SampleSchoolSize& size) {
    const int current = size.sessions - 1;
    std::vector<Pupil> pupils(size_t(size.students + size.leaverCount()) + 1); // by number
    for (size_t vno = 1; vno < pupils.size(); ++vno) {
        Pupil& p = pupils[vno];
        p.tuition = 1500 + 100 * qint64(random() % 20);
        p.transport = 500 * qint64(random() % 4);
        p.hostel = random() % 20 == 0 ? kHostelFee : 0;
        p.left = int(vno) > size.students;
        // A pupil who left before the oldest session is in none of them.
        p.last = !p.left ? current : current > 0 ? int(random() % unsigned(current)) : -1;
        // Most pupils stay about ten years.
        p.first = std::max(0, p.last - int(random() % 10));
        if (p.last < 0)
            p.first = 0;
        p.startMonth = random() % 3 == 0 ? int(random() % 12) : 0;
    }
    return pupils;
}

// Admits every pupil with an account of its own; returns the account numbers
// by student number.
std::vector<qint64> addStudents(Connection& db, std::mt19937_64& random,
                                const SampleSchoolSize& size, const std::vector<Pupil>& pupils) {
    Statement student = db.prepare(QStringLiteral(
        "INSERT INTO school (vno, name, fname, inschool, location, permanent_address, phone, "
        "mobile, birth_date, gender, admission_date, leaving_date, class, admission_fee, "
        "annual_fee, registration_fee, hostel_admission_fee, hostel_fee, account_no, guardians, "
        "picture, tuition_fee, transport_fee, religion) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    Statement account = db.prepare(QStringLiteral(
        "INSERT INTO Accounts (AccountNumber, AccountName, AccountTypeID) VALUES (?, ?, 1)"));
    const int year = firstYear(size);
    std::vector<qint64> accounts(pupils.size(), 0);
    for (int vno = 1; vno < int(pupils.size()); ++vno) {
        const Pupil& p = pupils[size_t(vno)];
        // Numbered as an admission numbers it, so an account the program adds
        // later never takes a number a pupil holds.
        const qint64 accountNo = NextAccountNumber(db);
        accounts[size_t(vno)] = accountNo;
        account.bindAll({accountNo, QStringLiteral("%1").arg(vno)});
        account.run();
        account.reset();
        const QString name = QStringLiteral("%1 %2").arg(pick(random, kFirst), pick(random, kLast));
        const QString father =
            QStringLiteral("%1 %2").arg(pick(random, kFirst), pick(random, kLast));
        const QString address =
            QStringLiteral("House %1 Street %2 Model Town").arg(random() % 500).arg(random() % 40);
        const QVariant hostelFee = p.hostel ? QVariant(double(p.hostel)) : QVariant();
        const QVariant hostelAdmission =
            p.hostel ? QVariant(double(kHostelAdmissionFee)) : QVariant();
        student.bindAll({vno,
                         name,
                         father,
                         p.left ? 0 : 1,
                         address,
                         address,
                         QStringLiteral("042-%1").arg(random() % 10000000),
                         QStringLiteral("0300-%1").arg(random() % 10000000),
                         date(random, year + p.first - 14, 10),
                         random() % 2 ? QStringLiteral("Male") : QStringLiteral("Female"),
                         dayOfSchoolYear(random, year + p.first, p.startMonth),
                         p.left ? QVariant(dateText(QDate(year + p.last + 1, 3, 31))) : QVariant(),
                         QString::fromLatin1(pick(random, kClasses)),
                         double(kAdmissionFee),
                         double(kAnnualFee),
                         double(kRegistrationFee),
                         hostelAdmission,
                         hostelFee,
                         accountNo,
                         father,
                         photograph(random, size.photoBytes),
                         double(p.tuition),
                         double(p.transport),
                         QStringLiteral("Islam")});
        student.run();
        student.reset();
    }
    return accounts;
}

// What was paid of `charge`: in full as a rule, now and then part or nothing;
// in the current session the later months are mostly still to be paid.
qint64 paidOf(std::mt19937_64& random, qint64 charge, bool settled, bool later) {
    if (charge == 0 || settled)
        return charge;
    const unsigned roll = unsigned(random() % 20);
    if (later)
        return roll < 2 ? charge : 0;
    if (roll < 16)
        return charge;
    return roll < 18 ? charge / 200 * 100 : 0;
}

// Builds one fee row by column name, every other amount 0.
class FeeRow {
public:
    FeeRow() {
        const TableDef& definition = schemaTable(QStringLiteral("SesData"));
        for (const ColumnDef& column : definition.columns)
            m_index.insert(QLatin1String(column.name), int(m_values.size())), m_values.push_back(0);
    }
    void clear() { std::fill(m_values.begin(), m_values.end(), 0); }
    void set(const char* column, qint64 amount) {
        m_values[size_t(m_index.value(QLatin1String(column)))] = amount;
    }
    QVariantList values() const {
        QVariantList out;
        for (size_t i = 0; i < m_values.size(); ++i)
            out << (i < 3 ? QVariant(m_values[i]) : QVariant(double(m_values[i])));
        return out;
    }
    QString insertInto(const QString& table) const {
        QStringList columns;
        for (const ColumnDef& column : schemaTable(QStringLiteral("SesData")).columns)
            columns << quoteIdentifier(QString::fromLatin1(column.name));
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, columns.join(u','),
                 QStringList(columns.size(), QStringLiteral("?")).join(u','));
    }

private:
    QHash<QString, int> m_index;
    std::vector<qint64> m_values;
};

// A fee table per session, with a row for every pupil on roll that year: the
// months charged from its admission on, and what was paid of each.  A pupil
// who left was dropped at the end of its last session, with nothing owed.
void addSessions(Connection& db, std::mt19937_64& random, const SampleSchoolSize& size,
                 const std::vector<Pupil>& pupils) {
    FeeRow row;
    const int current = size.sessions - 1;
    for (int s = 0; s < size.sessions; ++s) {
        const QString name = QString::number(firstYear(size) + s);
        SelectInto(db, name, QStringLiteral("SesData"));
        db.exec(QStringLiteral("INSERT INTO tblsession (sessionName) VALUES (?)"), {name});
        Statement insert = db.prepare(row.insertInto(sessionTable(name)));
        for (int vno = 1; vno < int(pupils.size()); ++vno) {
            const Pupil& p = pupils[size_t(vno)];
            if (s < p.first || s > p.last)
                continue;
            const bool settled = p.left && s == p.last;
            row.clear();
            row.set("vno", vno);
            row.set("inschool", settled ? 0 : 1);
            row.set("TuitionFee", p.tuition);
            row.set("TransportFee", p.transport);
            row.set("Hostel", p.hostel);
            // One-time fees: paid once and carried into later sessions; the
            // annual fee every year.
            const bool admitted = s == p.first;
            row.set("AdmPaid",
                    admitted ? paidOf(random, kAdmissionFee, settled, false) : kAdmissionFee);
            row.set("RegPaid", kRegistrationFee);
            row.set("HAdmPaid", p.hostel ? kHostelAdmissionFee : 0);
            row.set("AnnualPaid", paidOf(random, kAnnualFee, settled, false));
            const auto& months = SchoolYearMonths();
            for (int m = admitted ? p.startMonth : 0; m < 12; ++m) {
                const SessionMonth& month = months[size_t(m)];
                const bool later = s == current && m >= 8;
                row.set(month.tuition, p.tuition);
                row.set(month.tuitionPaid, paidOf(random, p.tuition, settled, later));
                row.set(month.transport, p.transport);
                row.set(month.transportPaid, paidOf(random, p.transport, settled, later));
                row.set(month.hostel, p.hostel);
                row.set(month.hostelPaid, paidOf(random, p.hostel, settled, later));
            }
            insert.bindAll(row.values());
            insert.run();
            insert.reset();
        }
    }
    db.exec(QStringLiteral("UPDATE basic SET CurrentSession = ?"),
            {QString::number(firstYear(size) + current)});
}

void addCashBook(Connection& db, std::mt19937_64& random, const SampleSchoolSize& size,
                 const std::vector<qint64>& accounts) {
    const int pupils = size.students + size.leaverCount();
    for (const char* table : {"transactions", "Ledger"}) {
        Statement entry = db.prepare(
            QStringLiteral("INSERT INTO %1 (TransactionNumber, TransactionDate, Description, "
                           "AccountID, WithdrawalAmount, DepositAmount) VALUES (?, ?, ?, ?, ?, ?)")
                .arg(QString::fromLatin1(table)));
        const int rows =
            std::strcmp(table, "transactions") == 0 ? size.cashBookRows : size.cashBookRows / 3;
        for (int i = 0; i < rows; ++i) {
            const int vno = 1 + int(random() % quint64(pupils));
            entry.bindAll({i / 3 + 1, date(random, firstYear(size), size.sessions),
                           QStringLiteral("Fee received from %1").arg(vno),
                           i % 3 ? qint64(1 + random() % 8) : accounts[size_t(vno)], 0.0,
                           double(500 * (1 + random() % 8))});
            entry.run();
            entry.reset();
        }
    }
}

} // namespace

SampleSchoolSize SampleSchoolOfBytes(qint64 bytes) {
    SampleSchoolSize size;
    size.students = 5000;
    const qint64 years =
        std::max<qint64>(0, (bytes - kBaseBytes + kBytesPerYear / 2) / kBytesPerYear);
    size.sessions += int(years);
    size.leavers =
        std::min(kMostPupils - size.students, size.leaverCount() + int(years) * kLeaversPerYear);
    size.cashBookRows += int(years) * kCashBookRowsPerYear;
    return size;
}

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
    AddSchoolMarks(db);
    work.commit();
    db.close();
}

void WriteSampleSchool(const QString& path, const QString& key, const SampleSchoolSize& size) {
    CreateFreshDatabase(path, key, AddDefaultTemplates);
    Connection db;
    db.open(path, key);
    std::mt19937_64 random(20241214);
    const std::vector<Pupil> pupils = planPupils(random, size);
    Transaction work(db);
    const std::vector<qint64> accounts = addStudents(db, random, size, pupils);
    addSessions(db, random, size, pupils);
    addCashBook(db, random, size, accounts);
    CreateMissingIndexes(db); // as the program's next open would
    work.commit();
    db.close();
}

SampleSchoolSize WriteSampleOfficeSchool(const QString& path, const QString& key,
                                         qint64 megabytes) {
    const SampleSchoolSize size = SampleSchoolOfBytes(megabytes << 20);
    WriteSampleSchool(path, key, size);
    AddSampleOffice(path, key);
    return size;
}

} // namespace qm

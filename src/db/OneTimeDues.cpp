/*
 * Reads a student's outstanding one-time fees. ReadOneTimeDues joins the student's school row with
 * the session fee table on vno, selecting columns in selectList's order. fromRow subtracts each
 * paid column from its fee, reading each through AmountAt, which turns any stored kind of value
 * into Money.
 */
#include "db/OneTimeDues.h"

#include "core/LenientNumber.h"
#include "db/Connection.h"
#include "schema/Identifiers.h"

#include <cmath>
#include <sqlite3.h>

namespace qm {

Money AmountAt(const Statement& row, int column) {
    switch (sqlite3_column_type(row.handle(), column)) {
    case SQLITE_NULL:
        return Money();
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // Whole amounts, the usual ones, need no decimal conversion.
        const double value = row.real(column);
        // Below 1e14 a whole double converts exactly, so 250.0 becomes 250 times kUnitsPerWhole
        // minor units; 12.5 goes through fromDouble instead.
        if (std::fabs(value) < 1e14 && std::trunc(value) == value)
            return Money::fromMinorUnits(qint64(value) * Money::kUnitsPerWhole);
        return Money::fromDouble(value);
    }
    default: {
        QString text;
        row.textAt(column, &text);
        return ReadLenientAmount(text);
    }
    }
}

QString OneTimeDues::selectList() {
    return QStringLiteral("s.admission_fee, f.AdmPaid, s.annual_fee, f.AnnualPaid, "
                          "s.hostel_admission_fee, f.HAdmPaid, s.registration_fee, f.RegPaid, "
                          "s.security_deposit");
}

OneTimeDues OneTimeDues::fromRow(const Statement& row, int first) {
    OneTimeDues dues;
    // Columns come in fee/paid pairs at the offsets selectList lists them, so the two methods must
    // change together.
    dues.admission = AmountAt(row, first) - AmountAt(row, first + 1);
    dues.annual = AmountAt(row, first + 2) - AmountAt(row, first + 3);
    dues.hostelAdmission = AmountAt(row, first + 4) - AmountAt(row, first + 5);
    dues.registration = AmountAt(row, first + 6) - AmountAt(row, first + 7);
    dues.security = AmountAt(row, first + 8);
    return dues;
}

std::optional<OneTimeDues> ReadOneTimeDues(Connection& connection, const QString& sessionName,
                                           qint64 vno) {
    Statement row = connection.prepare(
        QStringLiteral("SELECT %1 FROM school AS s JOIN %2 AS f ON f.vno = s.vno WHERE s.vno = ?")
            .arg(OneTimeDues::selectList(), sessionTable(sessionName)));
    row.bind(1, QVariant(vno));
    // The inner join gives no row when either the school row or its session row is absent.
    if (!row.step())
        return std::nullopt;
    return OneTimeDues::fromRow(row, 0);
}

} // namespace qm

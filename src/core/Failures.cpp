#include "core/Failures.h"

#include "core/DbError.h"
#include "core/Log.h"
#include "core/Messages.h"

namespace qm {

namespace {

// The reason as one sentence on one line.
QString reasonOf(const DbError& error) {
    QString reason = error.message().simplified();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (reason.isEmpty())
        reason = QStringLiteral("error %1").arg(error.code());
    return reason + QLatin1Char('.');
}

} // namespace

QString FailureText(const QString& what, const DbError& error) {
    return what + QStringLiteral(" Reason: ") + reasonOf(error);
}

void LogFailure(const QString& what, const DbError& error) {
    QString entry = FailureText(what, error) + QStringLiteral(" (error %1)").arg(error.code());
    if (!error.statement().isEmpty())
        entry += QStringLiteral(" Statement: ") + error.statement();
    Log::write(entry);
}

void ShowFailure(const QString& what, const DbError& error) {
    LogFailure(what, error);
    Messages::show(FailureText(what, error));
}

} // namespace qm

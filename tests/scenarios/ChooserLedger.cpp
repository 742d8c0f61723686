/*
 * Stands in for the program's file and folder choosers while a scenario runs. queue stores choices
 * in order, and each chooser call takes the front one through next. noteAsked and finish turn a
 * wrong-kind or unused choice into a StepFailure. The constructor installs the ledger as the
 * FileChooser sink and keeps the previous sink, which the destructor restores, so the ledger's
 * lifetime bounds the scenario.
 */
#include "ChooserLedger.h"

#include "StepFailure.h"

namespace qm::test {

namespace {

QString kindOf(bool folder) {
    return folder ? QStringLiteral("folder") : QStringLiteral("file");
}

} // namespace

ChooserLedger::ChooserLedger() : m_previous(FileChooser::setSink(this)) {}

ChooserLedger::~ChooserLedger() {
    FileChooser::setSink(m_previous);
}

void ChooserLedger::queue(const QString& path, bool folder, int line) {
    m_choices.push_back({path, folder, line});
}

void ChooserLedger::noteAsked() {
    if (m_misfit.isEmpty())
        return;
    // Copied and cleared before the throw, so a misfit is reported once and later calls pass.
    const QString misfit = m_misfit;
    m_misfit.clear();
    throw StepFailure{misfit};
}

void ChooserLedger::finish() const {
    // Only the oldest leftover choice is named, with the scenario line it was queued at.
    if (!m_choices.empty())
        throw StepFailure{QStringLiteral("the %1 \"%2\" chosen here was never asked for: no "
                                         "chooser opened")
                              .arg(kindOf(m_choices.front().folder), m_choices.front().path),
                          m_choices.front().line};
}

QString ChooserLedger::openFile(const QString&, const QString&, const QString&) {
    return next(false);
}

QString ChooserLedger::folder(const QString&, const QString&) {
    return next(true);
}

QString ChooserLedger::saveFile(const QString&, const QString&, const QString&, const QString&) {
    return next(false);
}

QString ChooserLedger::next(bool folder) {
    if (m_choices.empty())
        return {};
    // First in, first out: a choice is used up even when its kind is wrong, so the choices after
    // it keep their order.
    const Choice choice = m_choices.front();
    m_choices.pop_front();
    if (choice.folder != folder) {
        // The window must not get a path of the wrong kind: it is cancelled instead.
        if (m_misfit.isEmpty())
            m_misfit = QStringLiteral("a %1 chooser opened, but the choice queued at line %2 is "
                                      "the %3 \"%4\"")
                           .arg(kindOf(folder), QString::number(choice.line), kindOf(choice.folder),
                                choice.path);
        return {};
    }
    return choice.path;
}

} // namespace qm::test

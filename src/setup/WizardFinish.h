#pragma once

#include <QString>

namespace qm {

class Connection;

// What the last page of the setup wizard hands over.
struct WizardFinishInput {
    QString sessionName;
    QString userName;
    QString password;
    QString retype;
};

// The last page's "Finish": checks the boxes, then creates the first session
// and the first user account in one unit of work and reloads the shared
// values from the settings row.  Every message goes through Messages.
class WizardFinish {
public:
    enum class Result {
        Done,
        NoSessionName,
        NoUserName,
        NoPassword,
        NoRetype,
        PasswordsDiffer,
        Failed // nothing was written; the reason was shown
    };

    explicit WizardFinish(Connection& connection) : m_connection(connection) {}

    Result run(const WizardFinishInput& input);

    // The check that fails first, or Done when all pass; shows nothing.
    static Result check(const WizardFinishInput& input);
    static QString messageFor(Result result);

private:
    void write(const WizardFinishInput& input);
    void reloadSharedValues();

    Connection& m_connection;
};

} // namespace qm

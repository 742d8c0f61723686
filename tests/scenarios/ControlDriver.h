#pragma once

#include "StepFailure.h"

#include <QString>
#include <Qt>

class QWidget;

namespace qm::test {

// Works one control as a user would: by focus, keys and clicks, so the
// window's handlers see what they see from a user.  Throws StepFailure,
// naming the control as the scenario did, when a user could not do it.
class ControlDriver {
public:
    ControlDriver(QWidget* control, QString name) : m_control(control), m_name(std::move(name)) {}

    // Replaces the text: keys for line edits and editable combo boxes, the
    // value for date, time and spin boxes (dates as yyyy-mm-dd or as shown).
    void type(const QString& text);
    // Gives the control the focus as Tab does and presses the text's
    // characters one by one as keys, replacing nothing first.
    void typeKeys(const QString& text);
    // Clicks the entry with this text in a combo box's list or a list view.
    void choose(const QString& entry);
    // Clicks a check box or option button unless it is already so.
    void tick(bool ticked);
    void press();
    void key(QKeyCombination key);

    // The text the user sees; a date box also matches its date as yyyy-mm-dd.
    bool shows(const QString& text) const;
    QString shownText() const;
    // The note shown at the box (why a key or a day was refused); empty for none.
    QString noteText() const;
    // A combo box's or list's entries in order, joined by ", ".
    QString listedEntries() const;
    bool isTicked() const;
    bool isShown() const;

private:
    void requireUsable() const;
    void requireWritable(bool readOnly) const;
    [[noreturn]] void fail(const QString& why) const;
    QString kind() const;

    QWidget* m_control;
    QString m_name;
};

} // namespace qm::test

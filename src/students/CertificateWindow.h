#pragma once

#include "students/StudentParts.h"
#include "ui/DataReloadable.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qm {

class HeldPicture;
class StudentPicker;

// The five certificate windows differ only in these.
enum class CertificateKind { Academic, General, Sports, Birth, Character };

struct CertificateDesign {
    const char* name;         // the window's name
    const char* caption;      // the window's title
    const char* frameCaption; // the main frame's caption
    const char* templateFile;
    bool everyStudent; // the picker lists every admitted student, not the session's
};
const CertificateDesign& DesignOf(CertificateKind kind);

// Whether a certificate text may be printed: the academic one needs 30
// characters, the general one 4, the sports one a type and an event, the
// conduct certificates a conduct chosen.
bool CertificateTextReady(CertificateKind kind, const QString& type, const QString& event,
                          const QString& text);

class CertificateWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit CertificateWindow(CertificateKind kind, QWidget* parent = nullptr);

    void LookUp();
    void BuildText();
    void Print();

    void reloadData() override;

private:
    void clearStudent();
    QString certificateText() const;

    CertificateKind m_kind;
    StudentPicker* m_picker = nullptr;
    QLabel* m_pickerCaption = nullptr;
    studentparts::ShownStudent m_shown;
    HeldPicture* m_photo = nullptr;
    QComboBox* m_type = nullptr;  // Combo1
    QComboBox* m_event = nullptr; // Combo2
    QLineEdit* m_text = nullptr;  // Text2
    QString m_builtType;          // the choices Text2 was last built from
    QString m_builtEvent;
    std::optional<qint64> m_loaded;
};

} // namespace qm

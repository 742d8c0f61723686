#pragma once

#include "cashbook/BankWindows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <gtest/gtest.h>

namespace qm::test {

// Makes a bank account as the clerk does, through the New Bank window: its
// account number typed, a type chosen, Save pressed.
inline void CreateBankAccount(const QString& account) {
    auto* form = new NewBankWindow;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->findChild<QLineEdit*>(QStringLiteral("Text5"))->setText(account);
    auto* type = form->findChild<QComboBox*>(QStringLiteral("Combo1"));
    type->setCurrentIndex(0);
    Q_EMIT type->activated(0);
    form->findChild<QPushButton*>(QStringLiteral("Save"))->click();
}

} // namespace qm::test

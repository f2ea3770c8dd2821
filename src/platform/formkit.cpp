#include "platform/formkit.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace FormKit {

QPushButton* button(QWidget* parent, const char* objectName, const QString& caption)
{
    return button(parent, QString::fromLatin1(objectName), caption);
}

QPushButton* button(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* edit(QWidget* parent, const char* objectName)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    return e;
}

QLineEdit* labelledEdit(QFormLayout* form, const QString& label, const char* objectName)
{
    return labelledEdit(form->parentWidget(), form, label, objectName);
}

QLineEdit* labelledEdit(QWidget* owner, QFormLayout* form, const QString& label, const char* objectName)
{
    QLineEdit* e = edit(owner, objectName);
    form->addRow(label, e);
    return e;
}

ButtonRow buttonRow(QDialog* dialog, const QString& okCaption, const QString& backCaption, QPushButton* extra)
{
    ButtonRow row;
    row.ok = button(dialog, "okButton", okCaption);
    row.back = button(dialog, "backButton", backCaption);
    row.layout = new QHBoxLayout;
    row.layout->addStretch();
    if (extra)
        row.layout->addWidget(extra);
    row.layout->addWidget(row.ok);
    row.layout->addWidget(row.back);
    QObject::connect(row.back, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

ButtonRow formDialog(QDialog* dialog, QFormLayout* form, const QString& okCaption, const QString& backCaption,
                     QPushButton* extra)
{
    ButtonRow row = buttonRow(dialog, okCaption, backCaption, extra);
    auto* root = new QVBoxLayout(dialog);
    root->addLayout(form);
    root->addLayout(row.layout);
    dialog->setMinimumWidth(420);
    return row;
}

std::function<void(int, int)> barProgress(QProgressBar* bar)
{
    auto sincePaint = std::make_shared<QElapsedTimer>();
    return [bar = QPointer<QProgressBar>(bar), sincePaint](int pos, int max) {
        if (bar) {
            bar->setRange(0, std::max(1, max));
            bar->setValue(pos);
        }
        if (!sincePaint->isValid() || sincePaint->elapsed() >= 50) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sincePaint->start();
        }
    };
}

} // namespace FormKit

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { restore(); }

void WaitCursor::restore()
{
    if (!m_on)
        return;
    m_on = false;
    QApplication::restoreOverrideCursor();
}

/*
 * Shows modal message boxes that hold up the caller until closed, all under one process-wide
 * caption, empty until set.
 */
#include "widgets/errorreport.h"

#include "base/error.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace kelvara {

namespace {
QString &title()
{
    // Built on first use, so it exists even for a caller that runs during static initialisation.
    static QString value;
    return value;
}

} // namespace

void setApplicationTitle(const QString &value)
{
    title() = value;
}

QString applicationTitle()
{
    return title();
}

void showErrorReport(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(),
                    QString::fromStdString(errorReportText(message.toStdString())), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorReport"));
    box.exec();
}

void showPlainMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("PlainMessage"));
    // The centring below reads the box's size before exec() shows it, so the layout must set it
    // now.
    box.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        box.move(screen->geometry().center() - box.rect().center());
    box.exec();
}

} // namespace kelvara

#include "app/programicon.h"
#include "app/tform1.h"

#include "widgets/accessibility.h"
#include "widgets/errorreport.h"

#include <QApplication>

int main(int, char *argv[])
{
    using namespace kelvara;

    // The program reads no command line: only the program's own name reaches the application.
    int argumentCount = 1;
    QApplication app(argumentCount, argv);
    // The message boxes' caption. Not Qt's display name: Qt for Windows appends that to the title
    // of every window whose title differs from it, the period dialog's among them.
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    QApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion));
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ProgramAppId));
    installAccessibility();

    // Creation builds the controls, runs the start-up sequence with its first drawing and creates
    // the hidden period dialog that the window owns; only then is the window shown.
    TForm1 form;
    form.show();
    return app.exec();
}

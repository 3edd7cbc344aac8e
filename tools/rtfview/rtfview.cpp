// rtfview: shows one message file in the message viewer, as the launcher
// shows a saved message, and saves a picture of the window. It is for
// comparing the viewer's rendering of a document with a word processor's
// (tests/data/rtf/make-fixtures.sh renders the other side).
//
//   rtfview <message.rtf> <picture.png>
//
// Without a display it draws on Qt's offscreen platform.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "messages/fmViewAlert.h"
#include "platform/host/HostPlatform.h"
#include "widgets/Widgets.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rtfview <message.rtf> <picture.png>\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quilo::HostPlatform host;
    quilo::SetPlatform(&host);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    quilo::RegisterFonts();

    // The viewer shows the messages of a folder: one that holds this one.
    QTemporaryDir folder;
    if (!folder.isValid() ||
        !QFile::copy(QString::fromLocal8Bit(argv[1]), folder.filePath(QStringLiteral("message.rtf")))) {
        std::fprintf(stderr, "rtfview: cannot read %s\n", argv[1]);
        return 1;
    }
    int status = 0;
    {
        quilo::TViewAlertForm form;
        form.Open(folder.path().toStdString() + "/");
        form.show();
        // Let the layout and the first paint settle.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!form.grab().save(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "rtfview: cannot write %s\n", argv[2]);
            status = 1;
        }
    }
    quilo::SetPlatform(nullptr);
    return status;
}

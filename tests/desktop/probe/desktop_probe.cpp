// desktop_probe: another application on a desktop scenario's screen, beside the program under test.
//
//   desktop_probe typing <file> [cover]
//                                a window "Probe - typing" with a one-line text box that has the focus;
//                                its text is written to <file> at every change. With "cover" the window
//                                covers most of the screen in magenta, so that a screenshot shows what
//                                lies above it (on Wayland, where the stacking order cannot be read).
//   desktop_probe close <window> asks the window manager to close the X window (_NET_CLOSE_WINDOW, what
//                                the title bar's close button does), then ends.
//   desktop_probe topmost        a window "Probe - top most", hidden at first, driven by lines on the
//                                standard input: "show" (shown and activated, as a user opens it),
//                                "hide", "topmost" (SetTopMost), "nottopmost" (SetNotTopMost), "quit";
//                                each line done is answered "done <line>" on the standard output.
#include "platform/widgets/top_most.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QLineEdit>
#include <QPalette>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int typing(const QString& file, bool cover) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Probe - typing"));
    if (cover) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(255, 0, 255));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
    }
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit(&window);
    layout->addWidget(line);
    QObject::connect(line, &QLineEdit::textChanged, [file](const QString& text) {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(text.toUtf8());
    });
    window.setGeometry(60, 60, 360, 80);
    if (cover)
        window.resize(1100, 640);
    window.show();
    window.activateWindow();
    line->setFocus();
    return QApplication::exec();
}

int topMost() {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Probe - top most"));
    window.setGeometry(200, 120, 420, 260);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<int>(n));
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "show") {
                window.show();
                window.raise();
                window.activateWindow();
            } else if (command == "hide") {
                window.hide();
            } else if (command == "topmost") {
                vellumo::SetTopMost(&window);
            } else if (command == "nottopmost") {
                vellumo::SetNotTopMost(&window);
            } else if (command == "quit") {
                QApplication::quit();
            }
            std::printf("done %s\n", command.constData());
            std::fflush(stdout);
        }
    });
    return QApplication::exec();
}

// The message a pager or the title bar's button sends: the window manager then asks the client.
int closeWindow(const char* id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::strtoul(id, nullptr, 0));
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager or the user
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "close") == 0)
        return closeWindow(argv[2]);
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() >= 3 && args[1] == QStringLiteral("typing"))
        return typing(args[2], args.size() >= 4 && args[3] == QStringLiteral("cover"));
    if (args.size() >= 2 && args[1] == QStringLiteral("topmost"))
        return topMost();
    std::fprintf(stderr, "usage: desktop_probe typing <file> [cover] | topmost | close <window>\n");
    return 2;
}

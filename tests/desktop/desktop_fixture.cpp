/*
 * Drives a desktop session in tests, with one or more stations on it, acting the way a person
 * would and checking what they would see. SetUp removes the current scenario's old screenshots,
 * skips the test when the desktop is not installed, and starts the session `x`. Helpers then send
 * clicks, keys and typing through `x`, find windows by process and title, and read grabbed images
 * pixel by pixel to find buttons, text lines, empty boxes and coloured areas. Most waits poll with
 * waitFor under a timeout. On failure, TearDown saves a screenshot and prints the window tree and
 * logs. It then stops every station and releases the network after the stations.
 */
#include "tests/desktop/desktop_fixture.h"

#include "tests/desktop/gnome_shell.h"

#include "app/messaging/peer_message.h"
#include "platform/widgets/tesk_toolbar.h"
#include "tests/support/peer_requests.h"
#include "tests/support/tcp_test_client.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace vellumo::desktop {

namespace {

// Builds "suite_test" from the running gtest test and replaces '/' so that parameterised names can
// serve as file name prefixes. For example, suite "Tray/X" with test "Open/0" gives
// "Tray_X_Open_0". It is only valid while a test runs.
QString scenarioName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('_') + QString::fromLatin1(info->name());
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

} // namespace

void DesktopFixture::SetUp() {
    // The screenshots of an earlier run of this scenario go: the folder shows this run only.
    const QDir shots(QStringLiteral(VELLUMO_PROGRAM_DIR) + QStringLiteral("/../screenshots/desktop"));
    // The pattern matches names that begin the way shot() builds them: the scenario name, then
    // '-'.
    for (const QString& old : shots.entryList({scenarioName() + QStringLiteral("-*.png")}, QDir::Files))
        QFile::remove(shots.filePath(old));
    QString missing;
    // GTEST_SKIP in SetUp ends SetUp here, so no session is started and the test body does not
    // run.
    if (!XSession::installed(&missing, desktop()))
        GTEST_SKIP() << "no desktop for the scenario: " << missing.toStdString();
    QString why;
    // Size and desktop are handed over before start(). The ASSERT makes a failed start fatal, so
    // gtest skips the test body.
    x.setScreenSize(screenSize());
    x.setDesktop(desktop());
    ASSERT_TRUE(x.start(&why)) << "the desktop did not come up: " << why.toStdString();
}

void DesktopFixture::TearDown() {
    // The extra output is written only on failure, and only when the session has a display; an
    // empty display means it never came up.
    if (HasFailure() && !x.display().isEmpty()) {
        shot(QStringLiteral("failed"));
        std::cerr << "---- windows of " << x.display().toStdString() << " ----\n" << x.tree().toStdString();
        if (x.shell())
            std::cerr << "---- GNOME Shell's log ----\n" << x.shell()->log().toStdString() << "\n";
    }
    // Logs are printed only on failure, but every station is stopped and its sanitizer reports are
    // checked either way; the reports are read after stop().
    for (auto& s : stations) {
        if (HasFailure())
            std::cerr << "---- log of " << s->name().toStdString() << " ----\n" << s->log().toStdString() << "\n";
        s->stop();
        // Under the sanitizers: nothing reported while the scenario ran.
        EXPECT_TRUE(s->sanitizerReports().isEmpty()) << s->sanitizerReports().toStdString();
    }
    // Stations go first: addStation gave each one a pointer to a member of `network`, so the
    // network must outlive them.
    stations.clear();
    network.reset();
}

// On failure the half-made network is reset, so `network` stays null and later stations get no
// member.
bool DesktopFixture::makeNetwork() {
    network = std::make_unique<StationNetwork>();
    QString why;
    if (!network->create(&why)) {
        network.reset();
        std::cerr << "network namespaces: " << why.toStdString() << "\n";
        return false;
    }
    return true;
}

Station& DesktopFixture::addStation(int i, const QString& extraSettings) {
    // Without a network the member is null. With one, i must be a valid member index.
    const StationNetwork::Member* member = network ? &network->member(i) : nullptr;
    stations.push_back(std::make_unique<Station>(x, member, extraSettings));
    // The returned reference stays valid when the vector grows, because the vector moves only the
    // unique_ptrs and not the Stations.
    return *stations.back();
}

// This is a non-fatal expectation, so the scenario goes on and its later checks report what
// followed.
void DesktopFixture::start(Station& s) {
    QString why;
    const bool started = s.start(&why);
    EXPECT_TRUE(started) << why.toStdString();
}

Station& DesktopFixture::startStation(int i, const QString& extraSettings) {
    Station& s = addStation(i, extraSettings);
    start(s);
    return s;
}

void DesktopFixture::shot(const QString& step) const {
    x.screenshot(scenarioName() + QLatin1Char('-') + step);
}

// ---- what a person does ---------------------------------------------------------------------------

void DesktopFixture::doubleClickTray(Station& s) {
    // ASSERT in a void helper returns from it on failure, so no click is sent without an icon.
    const auto icon = s.trayIcon();
    ASSERT_TRUE(icon) << "no tray icon of " << s.name().toStdString();
    x.doubleClick(icon->client.center());
}

// Opens the main window from the tray and expects it on screen and focused.
XWindow DesktopFixture::openMain(Station& s) {
    doubleClickTray(s);
    return expectFocusedWindow(s, title::Main);
}

// Button 3 is a right click on the icon; the menu item is then chosen from the keyboard.
void DesktopFixture::trayMenu(Station& s, int item) {
    const auto icon = s.trayIcon();
    ASSERT_TRUE(icon) << "no tray icon of " << s.name().toStdString();
    x.click(icon->client.center(), 3);
    ASSERT_TRUE(waitForMenu(s)) << "the tray menu did not open";
    chooseMenuItem(item);
}

// `item` is the number of Down presses before Return. For example, item 2 sends Down, Down,
// Return, and item 0 sends Return alone.
void DesktopFixture::chooseMenuItem(int item) {
    QStringList keys;
    for (int i = 0; i < item; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    x.keys(keys);
}

// In design.buttons, '-' adds a separator, 'h' adds a hidden button, and any other character adds
// a visible button. Separators also take a number, so n counts them.
QPoint DesktopFixture::toolbarButton(const XWindow& w, const ToolbarDesign& design, int n) const {
    // The same toolbar built here, with the same sequence: its button n is where the window has it.
    TeskToolbar bar;
    const QIcon picture = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    for (int i = 0; i < design.buttons.size(); ++i) {
        const QChar kind = design.buttons[i];
        const int number = kind == u'-' ? bar.addSeparatorButton() : bar.addButton(QStringLiteral("b"), picture);
        if (kind == u'h')
            bar.setButtonVisible(number, false);
    }
    // The bar gets the window's width minus the design margin on both sides. For example, a client
    // width of 800 with origin x 6 gives 788.
    const int width = w.client.width() - 2 * design.origin.x();
    bar.resize(width, design.fixedHeight > 0 ? design.fixedHeight : bar.sizeHint().height());
    // Showing the bar and processing events lays it out, so the button geometry read next is real.
    bar.show();
    QCoreApplication::processEvents();
    QWidget* button = bar.widgetForAction(bar.buttonAction(n));
    // When there is no widget for button n, the toolbar's own origin in the window is used.
    if (!button)
        return w.client.topLeft() + design.origin;
    return w.client.topLeft() + design.origin + button->geometry().center();
}

// Polls for up to 20 s for a menu window of the station's process. A menu lying inside the tray
// host's rectangle does not count.
bool DesktopFixture::waitForMenu(Station& s) const {
    return waitFor(
        [&] {
            const auto host = x.trayHost();
            for (const XWindow& w : x.windowsOf(s.pid(), {}, true))
                if (w.isMenu() && !(host && host->client.contains(w.client)))
                    return true;
            return false;
        },
        20000);
}

void DesktopFixture::clickToolbar(const XWindow& w, const ToolbarDesign& design, int n) {
    x.click(toolbarButton(w, design, n));
}

void DesktopFixture::clickIn(const XWindow& w, QPoint at) {
    x.click(w.client.topLeft() + at);
}

// Clicks the Tools button of the main toolbar and picks an item from the menu that opens.
void DesktopFixture::toolsMenu(Station& s, const XWindow& main, int item) {
    clickToolbar(main, toolbar::Main, MainToolbar::Tools);
    ASSERT_TRUE(waitForMenu(s)) << "the tools menu did not open";
    chooseMenuItem(item);
}

// i is zero-based and counts buttons from the left, in the order bottomButtons finds them. The
// search polls for up to 10 s until button i is seen, and the message shows it one-based.
void DesktopFixture::clickBottomButton(const XWindow& w, std::size_t i) {
    std::vector<QRect> buttons;
    waitFor(
        [&] {
            buttons = bottomButtons(w);
            return buttons.size() > i;
        },
        10000);
    ASSERT_GT(buttons.size(), i) << "no button " << i + 1 << " at the bottom of \"" << w.title.toStdString() << "\"";
    x.click(buttons[i].center());
}

// The screenshot is taken with the box still open, before the keys answer it.
void DesktopFixture::answerBox(Station& s, const QString& titlePattern, const QStringList& keys, const QString& step) {
    const XWindow box = expectWindow(s, titlePattern);
    EXPECT_TRUE(active(box));
    shot(step);
    x.keys(keys);
    EXPECT_TRUE(waitGone(s, titlePattern)) << "the question box stayed open";
}

// Polls for up to 10 s for a white box at least 150 px wide and clicks the topmost one, since
// emptyBoxes sorts by top.
void DesktopFixture::typeInPasswordBox(const XWindow& options, const QString& text) {
    std::vector<QRect> boxes;
    ASSERT_TRUE(waitFor(
        [&] {
            boxes = emptyBoxes(options, 150);
            return !boxes.empty();
        },
        10000))
        << "no empty password box on the security tab";
    x.click(boxes.front().center());
    x.type(text);
}

// ---- what a person checks -------------------------------------------------------------------------

::testing::AssertionResult DesktopFixture::onScreen(const XWindow& w, QSize screenSize) {
    const QRect screen(QPoint(0, 0), screenSize);
    if (!w.viewable)
        return ::testing::AssertionFailure() << "window \"" << w.title.toStdString() << "\" is not mapped";
    if (w.frame.top() <= 0)
        return ::testing::AssertionFailure() << "window \"" << w.title.toStdString() << "\" has no title bar";
    if (!screen.contains(w.titleBar()) || !screen.contains(w.outer()))
        return ::testing::AssertionFailure()
               << "window \"" << w.title.toStdString() << "\" is not on the screen: frame at (" << w.outer().x() << ", "
               << w.outer().y() << ") size " << w.outer().width() << "x" << w.outer().height() << ", title bar "
               << w.frame.top() << " px high";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult DesktopFixture::active(const XWindow& w) const {
    // Polls the active window for up to 10 s. On timeout the message names the window that has the
    // focus instead, or "none".
    quint64 now = 0;
    waitFor(
        [&] {
            now = x.activeWindow();
            return now == w.id;
        },
        10000);
    if (now == w.id)
        return ::testing::AssertionSuccess();
    const auto other = x.window(now);
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "window \"" << w.title.toStdString() << "\" does not have the focus; the active window is ";
    // Streamed in parts: a string built with operator+ here trips a -Wrestrict false positive of GCC 12 at -O3.
    if (other)
        failure << "\"" << other->title.toStdString() << "\"";
    else
        failure << "none";
    return failure;
}

::testing::AssertionResult DesktopFixture::staysMapped(Station& s, const QString& titlePattern, int ms) const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (x.windowsOf(s.pid(), titlePattern).empty())
            return ::testing::AssertionFailure()
                   << "the window " << titlePattern.toStdString() << " went away after " << t.elapsed() << " ms";
        waitFor([] { return false; }, 200);
    }
    return ::testing::AssertionSuccess();
}

// Finds the lowest band of rows that differ from the face colour, then splits it into runs of
// differing columns. Each run becomes a button in screen coordinates, ordered left to right.
std::vector<QRect> DesktopFixture::bottomButtons(const XWindow& w) const {
    const QImage image = x.grab(w).convertToFormat(QImage::Format_RGB32);
    std::vector<QRect> buttons;
    // Images under 40 px on either side yield no buttons.
    if (image.width() < 40 || image.height() < 40)
        return buttons;
    // The dialog's face, in its bottom-left margin.
    const QRgb face = image.pixel(2, image.height() - 2);
    // A row counts as marked when any pixel between x 3 and width-4 is more than 6 away from the
    // face colour.
    const auto rowMarked = [&](int y) {
        for (int x0 = 3; x0 < image.width() - 3; ++x0)
            if (!nearColour(image.pixel(x0, y), face, 6))
                return true;
        return false;
    };
    int bottom = -1;
    // Only the bottom 58 rows from height-3 are searched. For example, a 300 px high grab is
    // searched from y 297 up to y 240.
    for (int y = image.height() - 3; y >= image.height() - 60 && y >= 0; --y) {
        if (rowMarked(y)) {
            bottom = y;
            break;
        }
    }
    if (bottom < 0)
        return buttons;
    int top = bottom;
    while (top > 0 && rowMarked(top - 1))
        --top;
    const int height = bottom - top + 1;
    // A row of buttons is a band of some height with the face above it; a band that runs far up is the
    // list above, reaching down to the bottom margin: no button there.
    if (height < 10 || height > 60)
        return buttons;
    int start = -1;
    // At x0 == width-3 no pixel is read and `marked` stays false, which closes a run that reaches
    // the right edge. Runs narrower than 12 px are ignored.
    for (int x0 = 3; x0 <= image.width() - 3; ++x0) {
        bool marked = false;
        if (x0 < image.width() - 3)
            for (int y = top; y <= bottom && !marked; ++y)
                marked = !nearColour(image.pixel(x0, y), face, 6);
        if (marked && start < 0)
            start = x0;
        if (!marked && start >= 0) {
            if (x0 - start >= 12)
                buttons.push_back(QRect(w.client.x() + start, w.client.y() + top, x0 - start, height));
            start = -1;
        }
    }
    return buttons;
}

// A text line is a run of consecutive rows in the top half that hold a pixel below 90 in all three
// channels, looking at x 20 to width-21. Each line spans the full client width. A run still dark
// at the halfway row is not added.
std::vector<QRect> DesktopFixture::textLines(const XWindow& w) const {
    const QImage image = x.grab(w).convertToFormat(QImage::Format_RGB32);
    std::vector<QRect> lines;
    const auto dark = [&](int y) {
        for (int x0 = 20; x0 < image.width() - 20; ++x0) {
            const QRgb p = image.pixel(x0, y);
            if (qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90)
                return true;
        }
        return false;
    };
    int start = -1;
    for (int y = 0; y < image.height() / 2; ++y) {
        if (dark(y) && start < 0)
            start = y;
        if (!dark(y) && start >= 0) {
            lines.push_back(QRect(w.client.x(), w.client.y() + start, w.client.width(), y - start));
            start = -1;
        }
    }
    return lines;
}

// White means all three channels are at least 250. A run of white at least minWidth wide takes the
// top of an open band whose ends lie within 2 px of its own, and so the band grows downwards.
std::vector<QRect> DesktopFixture::emptyBoxes(const XWindow& w, int minWidth) const {
    const QImage image = x.grab(w).convertToFormat(QImage::Format_RGB32);
    const auto white = [&](int x0, int y) {
        const QRgb p = image.pixel(x0, y);
        return qRed(p) >= 250 && qGreen(p) >= 250 && qBlue(p) >= 250;
    };
    const auto oneLine = [](const QRect& band) { return band.height() >= 16 && band.height() <= 40; };
    // Runs of white on each row, joined downwards while a run of the same ends follows.
    std::vector<QRect> open, boxes;
    for (int y = 0; y < image.height(); ++y) {
        std::vector<QRect> next;
        for (int x0 = 0; x0 < image.width();) {
            if (!white(x0, y)) {
                ++x0;
                continue;
            }
            int x1 = x0;
            while (x1 + 1 < image.width() && white(x1 + 1, y))
                ++x1;
            if (x1 - x0 + 1 >= minWidth) {
                QRect band(x0, y, x1 - x0 + 1, 1);
                for (const QRect& o : open)
                    if (std::abs(o.left() - x0) <= 2 && std::abs(o.right() - x1) <= 2)
                        band.setTop(o.top());
                next.push_back(band);
            }
            x0 = x1 + 1;
        }
        // An open band not continued on this row is closed. It is kept only at 16 to 40 px high,
        // so a 250 x 24 white field passes, while a large white page does not.
        for (const QRect& o : open) {
            const bool continued = std::any_of(next.begin(), next.end(), [&](const QRect& n) {
                return n.top() == o.top() && std::abs(n.left() - o.left()) <= 2;
            });
            if (!continued && oneLine(o))
                boxes.push_back(o.translated(w.client.topLeft()));
        }
        open = next;
    }
    // Bands still open at the last row are closed the same way.
    for (const QRect& o : open)
        if (oneLine(o))
            boxes.push_back(o.translated(w.client.topLeft()));
    std::sort(boxes.begin(), boxes.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    return boxes;
}

// The pointer is parked in the bottom-left corner so that no button under it is lit.
QImage DesktopFixture::look(const XWindow& w) const {
    x.moveMouse(QPoint(1, x.screenSize().height() - 1));
    // A button lit by the pointer goes dark again on its own time.
    waitFor([] { return false; }, 300);
    // Where the window is now.
    const auto now = x.window(w.id);
    return x.grab(now ? *now : w).convertToFormat(QImage::Format_RGB32);
}

// The rectangle is in window coordinates: 32 px high at the bottom of the client area, and 40 px
// narrower than it.
QRect DesktopFixture::statusLine(const XWindow& main) {
    // The bottom strip of the window, without the help button at its right.
    return QRect(0, main.client.height() - 32, main.client.width() - 40, 32);
}

// Measures the width, from the leftmost to the rightmost pixel, of the pixels within 48 of
// qRgb(192, 0, 0) in the status strip.
int DesktopFixture::failureTextWidth(const XWindow& main) const {
    // Read where the window is now (the window manager may still move a window just shown), and twice
    // in a row alike, so that a line caught while it is painted does not count.
    const auto read = [&]() {
        const auto now = x.window(main.id);
        if (!now || !now->viewable)
            return -1;
        const QImage image = x.grab(*now).convertToFormat(QImage::Format_RGB32);
        const QRect strip = statusLine(*now) & image.rect();
        int left = -1, right = -1;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x0 = strip.left(); x0 <= strip.right(); ++x0)
                if (nearColour(image.pixel(x0, y), qRgb(192, 0, 0), 48)) {
                    left = left < 0 ? x0 : std::min(left, x0);
                    right = std::max(right, x0);
                }
        // read() gives -1 when the window is gone or unmapped, 0 when there is no red, and
        // otherwise the span. For example, red from x 10 to x 109 gives 100.
        return left < 0 ? 0 : right - left + 1;
    };
    int last = read();
    // Up to 20 reads are taken 200 ms apart, about 4 s in all. A stable -1 is reported as 0, and a
    // value that never settles also gives 0.
    for (int attempt = 0; attempt < 20; ++attempt) {
        waitFor([] { return false; }, 200);
        const int now = read();
        if (now == last)
            return std::max(now, 0);
        last = now;
    }
    return 0;
}

// A missing window is a non-fatal failure that returns an empty XWindow, so the caller can go on.
XWindow DesktopFixture::expectWindow(Station& s, const QString& titlePattern, int timeoutMs) {
    const auto w = waitForWindow(x, s.pid(), titlePattern, timeoutMs);
    if (!w) {
        ADD_FAILURE() << "no window " << titlePattern.toStdString() << " of " << s.name().toStdString();
        return XWindow{};
    }
    return framed(*w);
}

XWindow DesktopFixture::expectWindowOf(qint64 pid, const QString& titlePattern, int timeoutMs) {
    const auto w = waitForWindow(x, pid, titlePattern, timeoutMs);
    if (!w) {
        ADD_FAILURE() << "no window " << titlePattern.toStdString() << " of process " << pid;
        return XWindow{};
    }
    return framed(*w);
}

// Polls for up to 5 s for the frame. It returns the latest state read, or the given window when
// the last read found none.
XWindow DesktopFixture::framed(const XWindow& w) const {
    // The window manager frames a new window a moment after it is mapped.
    std::optional<XWindow> now = w;
    waitFor(
        [&] {
            now = x.window(w.id);
            return now && now->frame.top() > 0;
        },
        5000);
    return now ? *now : w;
}

// Opens the main window, presses New, and expects a focused compose window.
XWindow DesktopFixture::openCompose(Station& s) {
    const XWindow main = openMain(s);
    clickToolbar(main, toolbar::Main, MainToolbar::New);
    return expectFocusedWindow(s, title::Compose);
}

// Editor is a point in window coordinates. The compose window has to close after Send.
void DesktopFixture::writeAndSend(Station& s, const XWindow& window, const QString& body) {
    clickIn(window, compose::Editor);
    x.type(body);
    clickToolbar(window, toolbar::Compose, ComposeToolbar::Send);
    EXPECT_TRUE(waitGone(s, title::Compose)) << "the compose window stayed open after sending";
}

// The recipients are typed into their line before the body is written.
void DesktopFixture::sendMessage(Station& s, const QString& recipients, const QString& body) {
    const XWindow window = openCompose(s);
    clickIn(window, compose::RecipientsLine);
    x.type(recipients);
    writeAndSend(s, window, body);
}

// Both checks are non-fatal, so the window is returned even when it is off screen or unfocused.
XWindow DesktopFixture::expectFocusedWindow(Station& s, const QString& titlePattern) {
    const XWindow window = expectWindow(s, titlePattern);
    EXPECT_TRUE(onScreen(window));
    EXPECT_TRUE(active(window));
    return window;
}

// Matches the pattern and skips the window with id notThis. When several others match, the last
// one listed wins.
XWindow DesktopFixture::expectOtherWindow(Station& s, const QString& titlePattern, quint64 notThis, int timeoutMs) {
    std::optional<XWindow> found;
    waitFor(
        [&] {
            for (const XWindow& w : x.windowsOf(s.pid(), titlePattern))
                if (w.id != notThis)
                    found = w;
            return found.has_value();
        },
        timeoutMs);
    if (!found) {
        ADD_FAILURE() << "no second window " << titlePattern.toStdString() << " of " << s.name().toStdString();
        return XWindow{};
    }
    return framed(*found);
}

// A pid of 0 counts as gone, because no process can have windows.
bool DesktopFixture::waitGone(Station& s, const QString& titlePattern, int timeoutMs) const {
    return waitFor([&] { return s.pid() == 0 || x.windowsOf(s.pid(), titlePattern).empty(); }, timeoutMs);
}

// Returns false without connecting when the station has no port. It is true only when the reply,
// awaited for up to 20 s, starts with "HTTP/1.1 200".
bool DesktopFixture::postMessage(Station& s, const QString& from, const QString& text) {
    if (s.port() <= 0)
        return false;
    PeerMessage message;
    message.FROM = from;
    message.OnDate = PeerMessage::DateText(QDateTime::currentDateTime());
    // The recipient is the station's name followed by ';'.
    message.TO = s.name() + QLatin1Char(';');
    message.Text = text;
    message.RTF = QStringLiteral("{\\rtf1\\ansi %1\\par}").arg(text);
    test::TcpTestClient client(s.port());
    if (!client.connected())
        return false;
    client.send(test::authorisedPost("/MESSAGE", message.Body(false).toUtf8()));
    const auto reply = client.nextResponse(20000);
    return reply && reply->startsWith("HTTP/1.1 200");
}

// Starts the probe with "typing", the text file and optionally "cover", under Wayland when the
// session is a Wayland one.
std::unique_ptr<QProcess> DesktopFixture::startTypingProbe(const QString& textFile, XWindow* window, bool cover) {
    QStringList arguments = {QStringLiteral("typing"), textFile};
    if (cover)
        arguments << QStringLiteral("cover");
    QProcessEnvironment native;
    if (x.wayland())
        native.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    auto probe = x.startProgram(QStringLiteral(VELLUMO_DESKTOP_PROBE), arguments, native);
    if (!probe) {
        ADD_FAILURE() << "the probe did not start";
        return probe;
    }
    // Under Wayland `window` is left untouched. The probe is found instead by waiting for more
    // than 30% of the screen to turn magenta.
    if (x.wayland()) {
        EXPECT_TRUE(waitFor([&] { return magentaIn(QRect(QPoint(0, 0), x.screenSize())) > 0.3; }, 30000))
            << "the probe's window is not on the screen";
        // A window the shell maps while another has the focus may not get it: the user clicks into it,
        // near the bottom right of its magenta, away from other windows.
        const QImage screen = x.grab().convertToFormat(QImage::Format_RGB32);
        // Scans from the bottom-right corner and clicks 30 px up and left of the first magenta
        // pixel. For example, a pixel at (900, 700) gives a click at (870, 670).
        for (int y = screen.height() - 1; y >= 0; --y) {
            for (int x0 = screen.width() - 1; x0 >= 0; --x0) {
                if (nearColour(screen.pixel(x0, y), qRgb(255, 0, 255), 30)) {
                    x.click(QPoint(x0 - 30, y - 30));
                    return probe;
                }
            }
        }
        return probe;
    }
    // On X the probe's window is found by title and written through `window`, which must then be
    // non-null.
    const auto w = waitForWindow(x, probe->processId(), title::TypingProbe, 30000);
    if (!w) {
        ADD_FAILURE() << "no window of the probe";
        return probe;
    }
    *window = framed(*w);
    EXPECT_TRUE(active(*window));
    return probe;
}

// Returns the share, from 0 to 1, of the area clipped to the screen that is within 30 of magenta.
// An area entirely off screen gives 0.
double DesktopFixture::magentaIn(const QRect& area) const {
    const QImage screen = x.grab().convertToFormat(QImage::Format_RGB32);
    const QRect inside = area & screen.rect();
    if (inside.isEmpty())
        return 0;
    return double(pixelsNear(screen.copy(inside), qRgb(255, 0, 255), 30)) / (inside.width() * inside.height());
}

// `code` stays -1 unless the tool sets it, so the expectation also fails when the tool reports no
// exit code.
void DesktopFixture::closeWindow(const XWindow& w) {
    int code = -1;
    x.tool(QStringLiteral(VELLUMO_DESKTOP_PROBE), {QStringLiteral("close"), QString::number(w.id)}, &code);
    EXPECT_EQ(code, 0) << "the close request did not reach the display";
}

// Collects each suffix after "_NET_WM_STATE_" in xprop's output. For example,
// "_NET_WM_STATE_MAXIMIZED_VERT" gives "MAXIMIZED_VERT". The property name, which is followed by
// "(", is not matched.
QStringList DesktopFixture::windowStates(const XWindow& w) const {
    QStringList states;
    const QString out =
        QString::fromLatin1(x.tool(QStringLiteral("xprop"), {"-id", QString::number(w.id), "_NET_WM_STATE"}));
    for (const auto& m : QRegularExpression(QStringLiteral("_NET_WM_STATE_(\\w+)")).globalMatch(out))
        states << m.captured(1);
    return states;
}

// A file that cannot be opened reads as an empty string. The contents are decoded as UTF-8.
QString DesktopFixture::readText(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The base SetUp runs first, and a skip or fatal failure there ends this one. Without network
// namespaces the test is skipped.
void TwoStationDesktop::SetUp() {
    DesktopFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    if (!makeNetwork())
        GTEST_SKIP() << "two stations need network namespaces (root); not run";
}

// When the sizes differ, the whole area counts as different: a 100 x 20 area gives 2000. Otherwise
// only the part of the area inside `a` is compared.
int differingPixels(const QImage& a, const QImage& b, const QRect& area, int tolerance) {
    if (a.size() != b.size())
        return area.width() * area.height();
    const QRect inside = area & a.rect();
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x0 = inside.left(); x0 <= inside.right(); ++x0)
            count += nearColour(a.pixel(x0, y), b.pixel(x0, y), tolerance) ? 0 : 1;
    return count;
}

// Counts every pixel of the image within the tolerance of `colour`.
int pixelsNear(const QImage& image, QRgb colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x0 = 0; x0 < image.width(); ++x0)
            count += nearColour(image.pixel(x0, y), colour, tolerance) ? 1 : 0;
    return count;
}

} // namespace vellumo::desktop

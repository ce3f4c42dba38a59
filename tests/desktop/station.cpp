/*
 * Builds and tears down what a desktop scenario's stations run in, and drives the program of each
 * station. StationNetwork makes two network namespaces joined by a veth pair, each with a hosts
 * file naming both stations, and deletes them on destruction. A Station's constructor writes the
 * settings of its program folder; start, startLauncher and startAgain all run the folder's
 * executables through command(), which wraps them in the member's namespace when there is one.
 * pid, waitForEnd, trayIcon and stop all rest on programPids, which scans /proc, so they also see
 * a program the launcher started. The store Vellumo.dbo is read by rows and written by
 * storeMessage through Database, and log reads the program.log that start and startLauncher append
 * to in home_.
 */
#include "tests/desktop/station.h"

#include "platform/runtime/runtime_error.h"
#include "platform/store/database.h"
#include "platform/store/recordset.h"
#include "tests/support/command.h"
#include "tests/support/tcp_test_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <unistd.h>

namespace vellumo::desktop {

// ---- StationNetwork -------------------------------------------------------------------------------

StationNetwork::~StationNetwork() {
    // made_ turns true only once the first namespace exists, so a create that failed before that
    // leaves nothing to delete; after that both names are deleted, along with their /etc/netns
    // folders.
    if (!made_)
        return;
    for (const Member& m : members_) {
        test::runCommand({"ip", "netns", "del", m.ns});
        QDir(QStringLiteral("/etc/netns/") + m.ns).removeRecursively();
    }
}

bool StationNetwork::create(QString* why) {
    // Checked first so that the reason says why, instead of an ip error.
    if (::geteuid() != 0) {
        *why = QStringLiteral("needs root to make network namespaces (ip netns)");
        return false;
    }
    // The process id keeps the names of scenarios run at the same time apart: with pid 48213 the
    // first member is host poste-a-48213 in namespace vlm-dska-48213.
    const QString tag = QString::number(::getpid());
    // Addresses of the benchmarking range, given to the scenario's own namespaces only.
    members_ = {{QStringLiteral("poste-a-") + tag, QStringLiteral("198.18.0.1"), QStringLiteral("vlm-dska-") + tag},
                {QStringLiteral("poste-b-") + tag, QStringLiteral("198.18.0.2"), QStringLiteral("vlm-dskb-") + tag}};
    // A failure here means namespaces cannot be made at all; made_ stays false, so the destructor
    // does nothing.
    test::CommandOutcome r = test::runCommand({"ip", "netns", "add", members_[0].ns});
    if (r.code != 0) {
        *why =
            QStringLiteral("ip netns add failed, network namespaces unavailable here: ") + QString::fromUtf8(r.output);
        return false;
    }
    // Set before the second add, so that a failure from here on still has the destructor remove
    // what exists.
    made_ = true;
    r = test::runCommand({"ip", "netns", "add", members_[1].ns});
    if (r.code != 0) {
        *why = QStringLiteral("ip netns add failed: ") + QString::fromUtf8(r.output);
        return false;
    }
    // Only the last eight digits of the tag are used, which keeps the interface names short: pid
    // 48213 gives vda48213 and vdb48213, well under the 15 characters Linux allows.
    const QString vethA = QStringLiteral("vda") + tag.right(8);
    const QString vethB = QStringLiteral("vdb") + tag.right(8);
    // The pair is made in the current namespace and each end is then moved into its own; the link
    // must exist before it can be moved.
    QStringList steps[] = {
        {"ip", "link", "add", vethA, "type", "veth", "peer", "name", vethB},
        {"ip", "link", "set", vethA, "netns", members_[0].ns},
        {"ip", "link", "set", vethB, "netns", members_[1].ns},
    };
    for (const QStringList& step : steps) {
        if (r = test::runCommand(step); r.code != 0) {
            *why = step.join(u' ') + QStringLiteral(" failed: ") + QString::fromUtf8(r.output);
            return false;
        }
    }
    QByteArray hosts = "127.0.0.1\tlocalhost\n";
    for (const Member& m : members_)
        hosts += m.address.toLatin1() + '\t' + m.name.toLatin1() + '\n';
    const QString veths[2] = {vethA, vethB};
    for (int i = 0; i < 2; ++i) {
        const Member& m = members_[static_cast<std::size_t>(i)];
        for (const QStringList& step :
             {QStringList{"ip", "-n", m.ns, "addr", "add", m.address + "/24", "dev", veths[i]},
              QStringList{"ip", "-n", m.ns, "link", "set", veths[i], "up"},
              QStringList{"ip", "-n", m.ns, "link", "set", "lo", "up"}}) {
            if (r = test::runCommand(step); r.code != 0) {
                *why = step.join(u' ') + QStringLiteral(" failed: ") + QString::fromUtf8(r.output);
                return false;
            }
        }
        const QString etc = QStringLiteral("/etc/netns/") + m.ns;
        QDir().mkpath(etc);
        QFile f(etc + QStringLiteral("/hosts"));
        // A short write counts as a failure, so a station never resolves its peer from a truncated
        // file.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(hosts) != hosts.size()) {
            *why = QStringLiteral("cannot write ") + f.fileName();
            return false;
        }
    }
    return true;
}

// ---- Station --------------------------------------------------------------------------------------

namespace {
// The program folder the stations are copied from: the build's, or another build's when
// VELLUMO_DESKTOP_PROGRAM_DIR names one (to run a scenario against the program before a change).
QString programFolder() {
    const QString other = qEnvironmentVariable("VELLUMO_DESKTOP_PROGRAM_DIR");
    return other.isEmpty() ? QStringLiteral(VELLUMO_PROGRAM_DIR) : other;
}
} // namespace

// GNOME checks readiness by the port, the other desktops by the tray icon; setReadiness can change
// this before start.
Station::Station(const XSession& x, const StationNetwork::Member* member, const QString& extraSettings)
    : x_(x), folder_(programFolder()), ready_(x.gnome() ? Ready::Listening : Ready::TrayIcon) {
    if (member) {
        member_ = *member;
        name_ = member->name;
        // Each namespace has its own ports: every station uses the program's default port.
        folder_.writeSettings(32666, extraSettings);
    } else {
        // The zeroed buffer and the size less one keep the name terminated even when gethostname
        // truncates it.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        name_ = QString::fromLocal8Bit(host);
        // The free port is picked now and written to the settings, so that start can check it by
        // connecting there.
        port_ = test::freeLoopbackPort();
        folder_.writeSettings(port_, extraSettings);
    }
}

Station::~Station() {
    stop();
}

QProcessEnvironment Station::environment() const {
    // The variables set with setEnvironment are inserted last, so they override those of the
    // session.
    QProcessEnvironment env = x_.clientEnvironment(home_.path());
    env.insert(extraEnvironment_);
    // Only this option is touched: "halt_on_error=1:strict_string_checks=1" becomes
    // "halt_on_error=1:strict_string_checks=0".
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty()) {
        // See the header: the X keyboard library trips strict_string_checks at connection time.
        asan.replace(QRegularExpression(QStringLiteral("strict_string_checks=1")),
                     QStringLiteral("strict_string_checks=0"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    }
    return env;
}

QStringList Station::command(const QString& program, const QStringList& arguments) const {
    // In the namespace form, sh gets "sh" as $0 and the station's name as $1; hostname takes $1,
    // shift drops it, and exec runs the program with its arguments.
    if (!member_)
        return QStringList{program} + arguments;
    // The namespace, then a host name of its own (a UTS namespace), then the program in place of the
    // shell, so that the process id is the program's.
    return QStringList{"ip",    "netns",       "exec", member_->ns, "unshare",
                       "--uts", "--",          "sh",   "-c",        "hostname \"$1\" && shift && exec \"$@\"",
                       "sh",    member_->name, program} +
           arguments;
}

bool Station::start(QString* why) {
    // Each start makes a new process; the log is appended to, so every start and launcher of the
    // station shares one program.log.
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(environment());
    const QString logFile = QDir(home_.path()).filePath(QStringLiteral("program.log"));
    program_->setStandardOutputFile(logFile, QIODevice::Append);
    program_->setStandardErrorFile(logFile, QIODevice::Append);
    program_->setWorkingDirectory(folder_.path());
    const QStringList cmd = command(folder_.file(QStringLiteral("vellumo")), {});
    program_->start(cmd.first(), cmd.mid(1));
    if (!program_->waitForStarted(10000)) {
        *why = QStringLiteral("the program did not start");
        return false;
    }
    // Running counts any process of the folder's program, Listening needs a TCP connection on
    // port_; the wait also ends when the program exits, so a crash fails at once instead of after
    // 90 seconds.
    if (ready_ != Ready::TrayIcon) {
        bool up = false;
        waitFor(
            [this, &up] {
                up = ready_ == Ready::Running ? pid() != 0 : port_ > 0 && test::TcpTestClient(port_).connected();
                return up || program_->state() == QProcess::NotRunning;
            },
            90000);
        if (!up)
            *why = QStringLiteral("%1 did not come up; its log:\n%2").arg(name_, log());
        return up;
    }
    // Under a loaded machine (and the sanitizers) the start can take a while.
    // Seen once is enough: under load a second look at the tray host can miss the icon for a moment.
    bool embedded = false;
    // trayIcon itself retries for up to 3 seconds on each call, so one hit inside this wait is
    // enough.
    waitFor(
        [this, &embedded] {
            embedded = trayIcon().has_value();
            return embedded || program_->state() == QProcess::NotRunning;
        },
        90000);
    if (!embedded) {
        *why = QStringLiteral("no tray icon of %1 in the tray host; its log:\n%2").arg(name_, log());
        return false;
    }
    return true;
}

bool Station::startLauncher(const QStringList& arguments) {
    // The launcher is kept even when it did not start, so that stop can end whatever it became.
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(environment());
    const QString logFile = QDir(home_.path()).filePath(QStringLiteral("program.log"));
    p->setStandardOutputFile(logFile, QIODevice::Append);
    p->setStandardErrorFile(logFile, QIODevice::Append);
    p->setWorkingDirectory(folder_.path());
    const QStringList cmd = command(folder_.file(QStringLiteral("kippler")), arguments);
    p->start(cmd.first(), cmd.mid(1));
    const bool started = p->waitForStarted(10000);
    launchers_.push_back(std::move(p));
    return started;
}

int Station::startAgain(QByteArray* errorOutput) {
    // Not redirected to the log: its error output is read here and handed back to the caller.
    QProcess second;
    second.setProcessEnvironment(environment());
    second.setWorkingDirectory(folder_.path());
    const QStringList cmd = command(folder_.file(QStringLiteral("vellumo")), {});
    second.start(cmd.first(), cmd.mid(1));
    if (!second.waitForStarted(10000))
        return -1;
    // A second process still running after 30 seconds is killed and reported as -1, and so is one
    // that crashed.
    if (!second.waitForFinished(30000)) {
        second.kill();
        second.waitForFinished(5000);
        *errorOutput = second.readAllStandardError();
        return -1;
    }
    *errorOutput = second.readAllStandardError();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

std::vector<qint64> Station::programPids() const {
    // Every process whose executable is this folder's program: the one started here, and one that
    // the launcher started.
    std::vector<qint64> pids;
    // The exe links in /proc point to resolved paths, so the folder's program is resolved too for
    // the comparison.
    const QString exe = QFileInfo(folder_.file(QStringLiteral("vellumo"))).canonicalFilePath();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // An unreadable link, as for another user's process, gives an empty target and is skipped.
        const QString target = QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget();
        if (!target.isEmpty() && target == exe) {
            // A process that has ended but is not yet reaped is no longer a running program.
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            // In stat the state letter follows the command name in parentheses; Z is a zombie.
            if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z "))
                continue;
            pids.push_back(pid);
        }
    }
    return pids;
}

qint64 Station::pid() const {
    const auto pids = programPids();
    // The first in the /proc listing when several run.
    return pids.empty() ? 0 : pids.front();
}

bool Station::waitForEnd(int timeoutMs) {
    return waitFor([this] { return pid() == 0; }, timeoutMs);
}

void Station::stop() {
    // The program gets SIGTERM and ten seconds before it is killed; launchers are killed outright.
    if (program_ && program_->state() != QProcess::NotRunning) {
        program_->terminate();
        if (!program_->waitForFinished(10000)) {
            program_->kill();
            program_->waitForFinished(5000);
        }
    }
    for (auto& launcher : launchers_) {
        if (launcher->state() != QProcess::NotRunning) {
            launcher->kill();
            launcher->waitForFinished(5000);
        }
    }
    // A program the launcher started is no child of ours: ended by its id.
    for (qint64 pid : programPids()) {
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        // The wait ends when the exe link of that id can no longer be read, meaning the process is
        // gone.
        if (!waitFor([&] { return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().isEmpty(); },
                     10000))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

std::optional<XWindow> Station::trayIcon() const {
    // The tray host answers from its own list of embedded windows; under load a look can fall between
    // its updates and miss an icon that is there, so a miss is looked at again for a few seconds.
    std::optional<XWindow> found;
    waitFor(
        [this, &found] {
            const qint64 p = pid();
            // No program running: the wait ends at once with nullopt.
            if (p == 0)
                return true;
            const auto icons = x_.trayIconsOf(p);
            if (!icons.empty())
                found = icons.front();
            return found.has_value();
        },
        3000);
    return found;
}

// A missing store gives no rows; on a RuntimeError the rows read before it are kept.
std::vector<StoredMessage> Station::rows(const char* table) const {
    std::vector<StoredMessage> found;
    const QString path = folder_.file(QStringLiteral("Vellumo.dbo"));
    if (!QFile::exists(path))
        return found;
    try {
        Database db = Database::inspect(path);
        auto rs = db.openRecordset(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table)));
        for (; !rs->eof(); rs->moveNext())
            found.push_back({rs->text(QStringLiteral("FROM")), rs->text(QStringLiteral("TO")),
                             rs->text(QStringLiteral("Text")), rs->text(QStringLiteral("RTF"))});
    } catch (const RuntimeError&) {
        // Busy or not there yet: nothing to read this time.
    }
    return found;
}

bool Station::storeMessage(const char* table, const StoredMessage& message, const QDateTime& when) const {
    const QString path = folder_.file(QStringLiteral("Vellumo.dbo"));
    // The store the program would make from its template at its first start.
    if (!QFile::exists(path) && !QFile::copy(folder_.file(QStringLiteral("Vellumo.sys")), path))
        return false;
    // The copy carries the template's permissions; the owner must be able to write it for
    // Database::open.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // The time goes into ReceiptDate for "Recived" and into SendedDate for any other table.
    const bool received = qstrcmp(table, "Recived") == 0;
    try {
        Database db = Database::open(path);
        auto rs = db.openRecordset(QString::fromLatin1(table));
        rs->addNew();
        rs->setField(QStringLiteral("FROM"), message.from);
        rs->setField(QStringLiteral("TO"), message.to);
        // OnDate holds the time as text: day/month/year, a literal "à", then hours, minutes and
        // seconds.
        rs->setField(QStringLiteral("OnDate"), when.toString(QStringLiteral("dd/MM/yyyy 'à' hh:mm:ss")));
        rs->setField(received ? QStringLiteral("ReceiptDate") : QStringLiteral("SendedDate"), when);
        rs->setField(QStringLiteral("Text"), message.text);
        rs->setField(QStringLiteral("RTF"), message.rtf);
        rs->update();
        db.close();
    } catch (const RuntimeError&) {
        return false;
    }
    return true;
}

std::vector<StoredMessage> Station::received() const {
    return rows("Recived");
}
std::vector<StoredMessage> Station::sent() const {
    return rows("Sended");
}

QString Station::log() const {
    QFile f(QDir(home_.path()).filePath(QStringLiteral("program.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString Station::sanitizerReports() const {
    const QString text = log();
    QStringList reports;
    for (const QString& line : text.split(u'\n'))
        if (line.contains(QStringLiteral("ERROR: AddressSanitizer")) ||
            line.contains(QStringLiteral("ERROR: LeakSanitizer")) || line.contains(QStringLiteral("runtime error:")))
            reports << line;
    // A single matching line returns the whole log, so the report keeps its stack and context;
    // empty when there is none.
    return reports.isEmpty() ? QString() : text;
}

} // namespace vellumo::desktop

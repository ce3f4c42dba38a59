// The online update against a scripted FTP client: every step's failure, the version comparison,
// the download with its indicator, and the installer's start.
#include "app/station/mod_update.h"

#include "app/core/mod_vellumo.h"
#include "cipher/mod_crypt_carrowmere.h"
#include "platform/runtime/ui_hooks.h"
#include "tests/support/fake_ftp_client.h"
#include "tests/support/fake_registry.h"
#include "tests/support/fake_shell_start.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_ui_hooks.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace vellumo {
namespace {

// The version the fixture's updater believes is installed; kLatest ends with the same number, so
// changing one means changing the other.
const QString kLocal = QStringLiteral("2.0.2");
const QString kConnectionTitle = QStringLiteral("Erreur de connection...");
const QString kUpdateTitle = QStringLiteral("Mise à jour...");
// Compared exactly against the shown prompt, so every character counts, including the double space
// before the number.
const QString kLatest = QStringLiteral("Vous disposez de la dernère version d'Vellumo : Version  2.0.2");
const QString kAgain = QStringLiteral("Voulez vous retélécharger cette version ?");
const QString kFolderMissing = QStringLiteral("Répertoire de Maintenance inaccessible. Ré-essayez ultérieurement");
// The style of every warning box these tests expect: the unreachable maintenance folder and the
// failed download both use it.
constexpr int kWarning = mb::OkOnly | mb::Exclamation | mb::SystemModal;

class ModUpdateTest : public ::testing::Test {
protected:
    // uiScope installs the scripted hooks for the fixture's lifetime, so every message box the
    // updater raises is recorded in ui.boxes and answered from ui's queue.
    ModUpdateTest()
        : folder(QStringLiteral(VELLUMO_PROGRAM_DIR)), uiScope(ui), state(folder.path(), registry, shell),
          update(state, ftp, nullptr, {QStringLiteral("127.0.0.1"), 2121}, kLocal) {
        // The button starts hidden so a test can tell that DownloadRunning showed it during the
        // download and hid it again afterwards.
        btnDownload.setVisible(false);
        // Wiring the signal to setVisible turns the download indicator into widget visibility a
        // test can sample at any moment.
        QObject::connect(&update, &modUpdate::DownloadRunning, &btnDownload, &QWidget::setVisible);
    }

    // The absolute path the installer must be downloaded to; the download, exists and shell-start
    // checks all compare against it.
    QString target() const { return folder.file(QStringLiteral("Temp/InstallVellumo.exe")); }
    // The install prompt embeds the absolute program folder, so it is rebuilt from folder rather
    // than kept as a constant.
    QString installQuestion() const {
        return QStringLiteral("La mise à jour d'Vellumo à été téléchargée dans le dossier : \r\n") + folder.path() +
               QStringLiteral("/Temp/\r\nVoulez-vous l'installer maintenant ? ");
    }

    // Members are built in declaration order, so folder, ui, uiScope, registry and shell exist
    // before state is built from them, and state and ftp exist before update takes them;
    // reordering these fields would hand the constructors unbuilt objects.
    test::ProgramFolder folder;
    test::ScriptedUiHooks ui;
    ScopedUiHooks uiScope;
    test::FakeRegistry registry;
    test::FakeShellStart shell;
    modVellumo state;
    test::FakeFtpClient ftp;
    QWidget btnDownload;
    modUpdate update;
};

// Remote 1.0.0 is older than the local 2.0.2, so the run stops after reading the version file; the
// call log therefore ends with disconnect and holds no get.
TEST_F(ModUpdateTest, LogsInToTheGivenServerWithTheDecipheredCredentials) {
    ftp.remoteText = QStringLiteral("1.0.0");
    update.CheckForUpdate();
    EXPECT_EQ(ftp.hostName, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ftp.port, 2121);
    // The fake records what it was given, so both sides decipher the same stored ciphertexts with
    // the same fixed key.
    EXPECT_EQ(ftp.userName, DecryptWithFixedKey(modUpdate::LoginCipher()));
    EXPECT_EQ(ftp.password, DecryptWithFixedKey(modUpdate::PasswordCipher()));
    // Real credentials, not the ciphertexts nor garbage: printable ASCII an FTP server can be given.
    for (const QString& s : {ftp.userName, ftp.password}) {
        EXPECT_GE(s.size(), 8);
        for (QChar c : s)
            EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 127) << s.toStdString();
    }
    EXPECT_TRUE(ftp.passive);
    // The whole call order is checked: connect, change into the maintenance folder, read the
    // version file, then disconnect.
    EXPECT_EQ(ftp.calls, (QStringList{QStringLiteral("connect"), QStringLiteral("cd Vellumo/Maintenance"),
                                      QStringLiteral("read Version.txt"), QStringLiteral("disconnect")}));
}

TEST_F(ModUpdateTest, AFailedConnectionIsRetriedOnRetryAndEndsOnCancel) {
    // The fake refuses three connects in a row; the queued answers Retry, Retry, Cancel then
    // decide each of the three boxes in turn.
    ftp.connectFailures = 3;
    ui.answer(mb::Retry);
    ui.answer(mb::Retry);
    ui.answer(mb::Cancel);
    update.CheckForUpdate();
    ASSERT_EQ(ui.boxes.size(), 3u);
    for (const auto& box : ui.boxes) {
        EXPECT_EQ(box.prompt, QStringLiteral("Impossible de se connecter aux serveurs Carrowmere. \r\nVérifiez votre "
                                             "connection Internet. "));
        EXPECT_EQ(box.style, mb::RetryCancel | mb::Exclamation | mb::SystemModal);
        EXPECT_EQ(box.title, kConnectionTitle);
    }
    // Only connect calls are logged, so Cancel ends the run without any folder change or
    // disconnect.
    EXPECT_EQ(ftp.calls, QStringList(3, QStringLiteral("connect")));

    // Retry until it connects, then on as usual.
    ui.boxes.clear();
    ftp.calls.clear();
    // One refusal and one Retry: the second connect succeeds, so box 0 is the retry box and box 1
    // the latest-version box, because 1.0.0 is older than 2.0.2.
    ftp.connectFailures = 1;
    ftp.remoteText = QStringLiteral("1.0.0");
    ui.answer(mb::Retry);
    update.CheckForUpdate();
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].prompt, kLatest);
    EXPECT_EQ(ftp.calls.count(QStringLiteral("connect")), 2);
}

// One way the maintenance-folder step can fail: the folder is absent, or it exists but its version
// file is empty; name becomes the gtest case suffix.
struct StepFailure {
    const char* name;
    bool folderExists;
    QString remoteText;
};

// Gives gtest a readable description of the parameter instead of a raw byte dump.
void PrintTo(const StepFailure& c, std::ostream* os) {
    *os << c.name;
}

class ModUpdateStepFailure : public ModUpdateTest, public ::testing::WithParamInterface<StepFailure> {};

// Both failures must end the same way: one warning box, disconnect as the last call, no get, and
// no Temp folder, which shows Temp is created only on the download path.
TEST_P(ModUpdateStepFailure, TellsTheMaintenanceFolderIsUnreachableAndDisconnects) {
    ftp.folderExists = GetParam().folderExists;
    ftp.remoteText = GetParam().remoteText;
    update.CheckForUpdate();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].prompt, kFolderMissing);
    EXPECT_EQ(ui.boxes[0].style, kWarning);
    EXPECT_EQ(ui.boxes[0].title, kConnectionTitle);
    EXPECT_EQ(ftp.calls.last(), QStringLiteral("disconnect"));
    EXPECT_FALSE(ftp.calls.join(u',').contains(QStringLiteral("get ")));
    EXPECT_FALSE(QDir(folder.file(QStringLiteral("Temp"))).exists());
}

// The missing-folder case carries a newer version text, so only the folder check can be what
// prevents a download there.
INSTANTIATE_TEST_SUITE_P(Update, ModUpdateStepFailure,
                         ::testing::Values(StepFailure{"FolderMissing", false, QStringLiteral("9.9.9")},
                                           StepFailure{"VersionFileEmpty", true, QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the update must do for one version pair: Informs shows a single information box;
// AsksThenStops and AsksThenDownloads offer to download again and get No or Yes; Downloads starts
// without asking.
enum class Outcome { Informs, AsksThenStops, AsksThenDownloads, Downloads };

struct VersionCase {
    const char* name;
    QString local;
    QString remoteText;
    Outcome outcome;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class ModUpdateVersions : public ModUpdateTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ModUpdateVersions, ComparesTheVersionsNumberByNumber) {
    const VersionCase& c = GetParam();
    // The fixture's updater is fixed to kLocal, so each case builds its own with c.local and wires
    // the indicator the same way.
    modUpdate versioned(state, ftp, nullptr, {QStringLiteral("127.0.0.1"), 2121}, c.local);
    QObject::connect(&versioned, &modUpdate::DownloadRunning, &btnDownload, &QWidget::setVisible);
    ftp.remoteText = c.remoteText;
    // Answers are consumed in the order boxes appear: the re-download answer first, then the
    // trailing No for the install question; where no box consumes it, it simply stays queued.
    if (c.outcome == Outcome::AsksThenStops)
        ui.answer(mb::No);
    if (c.outcome == Outcome::AsksThenDownloads)
        ui.answer(mb::Yes);
    ui.answer(mb::No); // the installer is not started

    versioned.CheckForUpdate();

    const QString latest = QStringLiteral("Vous disposez de la dernère version d'Vellumo : Version  ") + c.local;
    const bool downloads = c.outcome == Outcome::AsksThenDownloads || c.outcome == Outcome::Downloads;
    const bool asks = c.outcome == Outcome::AsksThenStops || c.outcome == Outcome::AsksThenDownloads;
    // Expected box count: one for an information or a question box, plus one install question when
    // a download happens; Downloads gives 0 + 1 = 1, AsksThenDownloads 1 + 1 = 2, Informs 1 + 0 =
    // 1.
    ASSERT_EQ(ui.boxes.size(), (asks || c.outcome == Outcome::Informs ? 1u : 0u) + (downloads ? 1u : 0u));
    if (c.outcome == Outcome::Informs) {
        EXPECT_EQ(ui.boxes[0].prompt, latest);
        EXPECT_EQ(ui.boxes[0].style, mb::OkOnly | mb::Information);
        EXPECT_EQ(ui.boxes[0].title, kUpdateTitle);
    }
    if (asks) {
        // The question box reuses the latest-version text and adds the question after a CRLF.
        EXPECT_EQ(ui.boxes[0].prompt, latest + QStringLiteral("\r\n") + kAgain);
        EXPECT_EQ(ui.boxes[0].style, mb::YesNo | mb::Question);
        EXPECT_EQ(ui.boxes[0].title, kUpdateTitle);
    }
    // The installer file exists exactly when the case downloads.
    EXPECT_EQ(QFile::exists(target()), downloads);
    if (downloads) {
        EXPECT_EQ(ui.boxes.back().prompt, installQuestion());
    }
    EXPECT_EQ(ftp.calls.last(), QStringLiteral("disconnect"));
    // The install question is always answered No, so the shell must never have been asked to open
    // anything.
    EXPECT_TRUE(shell.opened.empty());
}

// Versions compare number by number: only the text before the first '|' counts, blanks and text
// after a number are ignored, leading zeros do not matter, a missing or non-numeric part counts as
// zero (2.0 equals 2.0.0, 2.x.9 is 2.0.9), and numbers too long for any integer still compare
// correctly, so ...98 is older than ...99. An empty first field reads as all zeros and so is
// older.
INSTANTIATE_TEST_SUITE_P(
    Update, ModUpdateVersions,
    ::testing::Values(
        VersionCase{"Older", kLocal, QStringLiteral("2.0.1|Corrections"), Outcome::Informs},
        VersionCase{"NineThenTenIsNewer", QStringLiteral("2.0.9"), QStringLiteral("2.0.10"), Outcome::Downloads},
        VersionCase{"TenThenNineIsOlder", QStringLiteral("2.0.10"), QStringLiteral("2.0.9"), Outcome::Informs},
        VersionCase{"TwoThenTenIsNewer", kLocal, QStringLiteral("2.0.10|Corrections"), Outcome::Downloads},
        VersionCase{"LongerNumberNotCut", kLocal, QStringLiteral("2.0.25"), Outcome::Downloads},
        VersionCase{"EqualAnsweredNo", kLocal, QStringLiteral("2.0.2|Corrections"), Outcome::AsksThenStops},
        VersionCase{"EqualAnsweredYes", kLocal, QStringLiteral("2.0.2"), Outcome::AsksThenDownloads},
        VersionCase{"EqualWithLeadingZeros", kLocal, QStringLiteral("02.00.002"), Outcome::AsksThenStops},
        VersionCase{"ShorterThanLocalAndOlder", kLocal, QStringLiteral("2.0"), Outcome::Informs},
        VersionCase{"ShorterEqualsZeroRevision", QStringLiteral("2.0.0"), QStringLiteral("2.0"),
                    Outcome::AsksThenStops},
        VersionCase{"LongerWithAFourthNumber", kLocal, QStringLiteral("2.0.2.1"), Outcome::Downloads},
        VersionCase{"LongerWithZeros", kLocal, QStringLiteral("2.0.2.0"), Outcome::AsksThenStops},
        VersionCase{"TextAfterTheNumber", kLocal, QStringLiteral("2.0.10 (correctifs)|x"), Outcome::Downloads},
        VersionCase{"NonNumericPartCountsAsZero", kLocal, QStringLiteral("2.0.x"), Outcome::Informs},
        VersionCase{"NonNumericPartBeforeANewerOne", kLocal, QStringLiteral("2.x.9"), Outcome::Downloads},
        VersionCase{"NotAVersionAtAll", kLocal, QStringLiteral("Maintenance en cours"), Outcome::Informs},
        VersionCase{"EmptyFirstField", kLocal, QStringLiteral("|9.9.9"), Outcome::Informs},
        VersionCase{"Newer", kLocal, QStringLiteral("2.1.0|Nouveautés"), Outcome::Downloads},
        VersionCase{"NewerRevisionWithLineEnd", kLocal, QStringLiteral("2.0.3\r\n"), Outcome::Downloads},
        VersionCase{"BlanksAround", kLocal, QStringLiteral(" 2.0.2 |x"), Outcome::AsksThenStops},
        VersionCase{"NumbersBeyondAnyInteger", QStringLiteral("2.0.99999999999999999998"),
                    QStringLiteral("2.0.99999999999999999999"), Outcome::Downloads}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModUpdateTest, DownloadsIntoTempShowingTheIndicatorAndStartsTheInstallerOnYes) {
    // 3.0.0 is newer than 2.0.2, so the download starts without a question and the only queued
    // answer, Yes, goes to the install prompt.
    ftp.remoteText = QStringLiteral("3.0.0");
    ftp.downloadContent = "#!/bin/sh\n";
    bool indicatorDuringDownload = false;
    // Runs inside the fake's download, so it samples the state the user sees mid-download: the
    // button shown, the wait cursor overriding, and Temp already created.
    ftp.onDownload = [&] {
        indicatorDuringDownload = !btnDownload.isHidden() && QGuiApplication::overrideCursor() &&
                                  QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor &&
                                  QDir(folder.file(QStringLiteral("Temp"))).exists();
    };
    ui.answer(mb::Yes);
    update.CheckForUpdate();

    EXPECT_TRUE(indicatorDuringDownload);
    // Afterwards the button is hidden again and no override cursor is left on the stack.
    EXPECT_TRUE(btnDownload.isHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].prompt, installQuestion());
    EXPECT_EQ(ui.boxes[0].style, mb::YesNo | mb::Question | mb::SystemModal);
    EXPECT_EQ(ui.boxes[0].title, kUpdateTitle);
    // The fourth call follows connect, the folder change and the version read, and names the
    // remote file and the local target.
    EXPECT_EQ(ftp.calls.at(3), QStringLiteral("get InstallVellumo.exe > ") + target());
    EXPECT_EQ(ftp.calls.last(), QStringLiteral("disconnect"));
    // Exactly one disconnect, so starting the installer after the download does not disconnect a
    // second time.
    EXPECT_EQ(ftp.calls.count(QStringLiteral("disconnect")), 1);

    ASSERT_EQ(shell.opened.size(), 1u);
    // The installer is started from the target with empty parameters, and with Temp, trailing
    // slash included, as its working directory.
    EXPECT_EQ(shell.opened[0].file, target());
    EXPECT_EQ(shell.opened[0].parameters, QString());
    EXPECT_EQ(shell.opened[0].directory, folder.path() + QStringLiteral("/Temp/"));
    EXPECT_EQ(shell.opened[0].showCommand, 1);
    // The downloaded file is given owner execute permission so the shell can start it.
    EXPECT_TRUE(QFile::permissions(target()) & QFile::ExeOwner);
}

TEST_F(ModUpdateTest, AFailedDownloadIsToldAndNothingIsOffered) {
    ftp.remoteText = QStringLiteral("3.0.0");
    ftp.downloadSucceeds = false;
    bool indicatorDuringBox = false;
    // Samples the indicator while the error box is up: it must still be shown then, and hidden
    // only once the box is dismissed.
    ui.onBox = [&](const test::ShownBox&) { indicatorDuringBox = !btnDownload.isHidden(); };
    update.CheckForUpdate();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].prompt, QStringLiteral("La mise à jour n'est pas retrouvée sur les serveurs Carrowmere. "
                                                 "\r\nVeuiller contacter Carrowmere"));
    EXPECT_EQ(ui.boxes[0].style, kWarning);
    EXPECT_EQ(ui.boxes[0].title, kConnectionTitle);
    EXPECT_TRUE(indicatorDuringBox);
    EXPECT_TRUE(btnDownload.isHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ftp.calls.last(), QStringLiteral("disconnect"));
    EXPECT_TRUE(shell.opened.empty());
}

// A check requested from inside the running download, while IsRunning is true, must return without
// connecting, so connect is counted once; afterwards IsRunning is false and the next request
// connects again.
TEST_F(ModUpdateTest, AnUpdateAskedForWhileOneRunsIsIgnored) {
    ftp.remoteText = QStringLiteral("3.0.0");
    ftp.onDownload = [&] {
        EXPECT_TRUE(update.IsRunning());
        update.CheckForUpdate();
    };
    update.CheckForUpdate();
    EXPECT_EQ(ftp.calls.count(QStringLiteral("connect")), 1);
    EXPECT_FALSE(update.IsRunning());
    // And the next one runs again.
    ftp.onDownload = nullptr;
    update.CheckForUpdate();
    EXPECT_EQ(ftp.calls.count(QStringLiteral("connect")), 2);
}

// With English loaded, six runs give six boxes in this order: connect refused, folder missing,
// equal version, older version, failed download and successful download; with no answers queued,
// each retry and re-download box ends its run after one box.
TEST_F(ModUpdateTest, TheMessagesComeFromTheLanguageFile) {
    state.Localisation.LoadStrings(QStringLiteral("English"));
    ftp.connectFailures = 1;
    update.CheckForUpdate();
    ftp.folderExists = false;
    update.CheckForUpdate();
    ftp.folderExists = true;
    ftp.remoteText = QStringLiteral("2.0.2");
    update.CheckForUpdate();
    ftp.remoteText = QStringLiteral("2.0.1");
    update.CheckForUpdate();
    ftp.remoteText = QStringLiteral("2.1.0");
    ftp.downloadSucceeds = false;
    update.CheckForUpdate();
    ftp.downloadSucceeds = true;
    update.CheckForUpdate();

    ASSERT_EQ(ui.boxes.size(), 6u);
    EXPECT_EQ(ui.boxes[0].prompt,
              QStringLiteral("Unable to connect to the Carrowmere servers. \r\nCheck your Internet connection. "));
    EXPECT_EQ(ui.boxes[0].title, QStringLiteral("Connection error..."));
    EXPECT_EQ(ui.boxes[1].prompt, QStringLiteral("Maintenance folder unreachable. Please try again later"));
    EXPECT_EQ(ui.boxes[2].prompt, QStringLiteral("You already have the latest version of Vellumo: Version  2.0.2\r\n"
                                                 "Do you want to download this version again?"));
    EXPECT_EQ(ui.boxes[2].title, QStringLiteral("Update..."));
    EXPECT_EQ(ui.boxes[3].prompt, QStringLiteral("You already have the latest version of Vellumo: Version  2.0.2"));
    EXPECT_EQ(ui.boxes[4].prompt,
              QStringLiteral("The update could not be found on the Carrowmere servers. \r\nPlease contact Carrowmere"));
    EXPECT_EQ(ui.boxes[5].prompt, QStringLiteral("The Vellumo update has been downloaded to the folder: \r\n") +
                                      folder.path() + QStringLiteral("/Temp/\r\nDo you want to install it now? "));
}

// Checks the built-in version itself: exactly three parts, each a decimal number without leading
// zeros unless it is 0.
TEST(ModUpdateVersion, TheLocalVersionIsThreeDecimalNumbers) {
    const QStringList parts = modUpdate::LocalVersion().split(u'.');
    ASSERT_EQ(parts.size(), 3);
    for (const QString& p : parts) {
        bool ok = false;
        p.toInt(&ok);
        EXPECT_TRUE(ok && (p == QStringLiteral("0") || !p.startsWith(u'0'))) << p.toStdString();
    }
}

} // namespace
} // namespace vellumo

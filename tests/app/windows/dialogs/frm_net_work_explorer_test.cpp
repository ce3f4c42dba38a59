// The network browser over a fake neighbourhood fed with a tree (nothing goes on a network): what the
// tree shows, the computer-only check rules, the names handed to the compose window either way it was
// opened, failing enumerations, duplicate keys, and refresh or close in the middle of an enumeration.
#include "app/windows/dialogs/frm_net_work_explorer.h"

#include "tests/support/event_loop.h"
#include "tests/support/fake_network_neighbourhood.h"
#include "tests/support/pixels.h"
#include "tests/support/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vellumo {
namespace {

using Node = test::FakeNetworkNeighbourhood::Node;

// Fixture over a fake neighbourhood with two providers. Only "Microsoft Windows Network" is
// expected to be shown or opened; "Web Client Network" is there to prove it is skipped.
class BrowserTest : public ::testing::Test, protected test::WindowFixture {
protected:
    // netScope is built from net, which is declared first and so already constructed, so the fake
    // is in place before any window exists.
    BrowserTest() : netScope(net) {
        // makeState comes first because open passes *state and *loader to each new window.
        makeState();
        // The provider node is kept so tests can add workgroups or set failures on it before
        // browsing.
        windows = &net.top.provider("Microsoft Windows Network");
        Node& workgroup = windows->workgroup("WORKGROUP");
        // PC01 has a disk share, yet the expected tree has nothing below PC01, because computers
        // are never opened.
        workgroup.computer("PC01").diskShare("docs");
        workgroup.computer("PC02");
        Node& office = windows->workgroup("OFFICE");
        office.computer("PC03");
        // The second provider gets a workgroup and a computer so that opening it would show up in
        // net.opened.
        Node& other = net.top.provider("Web Client Network");
        other.workgroup("WEB").computer("WEBPC");
    }

    // Each call replaces window, destroying any earlier one. The two callbacks record what Valider
    // hands over: composeLine for the compose path, openedWith for the main-window path.
    frmNetWorkExplorer& open() {
        window = std::make_unique<frmNetWorkExplorer>(*state, *loader);
        window->setComposeRecipients([this](const QString& list) { composeLine = list; });
        window->setOpenCompose([this](const QString& list) { openedWith = list; });
        return *window;
    }

    // Waits up to 5000 ms for the tree to be visible with no enumeration running; the tree stays
    // hidden until the first activation has enumerated. EXPECT rather than ASSERT, so the caller
    // still gets the window on a timeout.
    frmNetWorkExplorer& browse() {
        frmNetWorkExplorer& w = open();
        w.show();
        EXPECT_TRUE(test::waitUntil([&] { return !w.tree().isHidden() && !w.enumerating(); }, 5000));
        return w;
    }

    // The tree as "text/image" lines, indented by depth.
    QStringList shape() const {
        // Depth-first, in tree order. Each line is two spaces per depth, the text, '/', then
        // ImageRole as a number; for example, PC01 at depth 2 gives "    PC01/3".
        QStringList lines;
        // Held in a std::function so the lambda can call itself.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            lines << QString(depth * 2, u' ') + item->text(0) + u'/' +
                         QString::number(item->data(0, frmNetWorkExplorer::ImageRole).toInt());
            // Every item that has children must be expanded.
            EXPECT_TRUE(item->isExpanded() || item->childCount() == 0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < window->tree().topLevelItemCount(); ++i)
            walk(window->tree().topLevelItem(i), 0);
        return lines;
    }

    // Keys are the path texts joined with no separator, e.g. "Microsoft Windows Network" +
    // "WORKGROUP" + "PC01". node yields nullptr for an unknown key.
    QTreeWidgetItem* node(const char* key) const { return window->node(QString::fromLatin1(key)); }
    // Dereferences node's result, so the key must exist.
    void check(const char* key) const { node(key)->setCheckState(0, Qt::Checked); }

    test::FakeNetworkNeighbourhood net;
    ScopedNetworkNeighbourhood netScope;
    Node* windows = nullptr;
    std::unique_ptr<frmNetWorkExplorer> window;
    // optional tells "never called" apart from "called with an empty line"; the empty-selection
    // test expects the latter.
    std::optional<QString> composeLine;
    std::optional<QString> openedWith;
};

TEST_F(BrowserTest, TheFirstActivationListsTheWindowsNetworkItsWorkgroupsAndTheirComputers) {
    frmNetWorkExplorer& w = open();
    // Hidden before show: nothing is enumerated before activation.
    EXPECT_TRUE(w.tree().isHidden());
    w.show();
    ASSERT_TRUE(test::waitUntil([&] { return !w.tree().isHidden() && !w.enumerating(); }, 5000));

    // The other provider gets no node and is never opened; computers are not opened (no shares).
    EXPECT_EQ(shape(), (QStringList{QStringLiteral("Microsoft Windows Network/7"), QStringLiteral("  WORKGROUP/2"),
                                    QStringLiteral("    PC01/3"), QStringLiteral("    PC02/3"),
                                    QStringLiteral("  OFFICE/2"), QStringLiteral("    PC03/3")}));
    // net.opened lists each enumeration opened, in order: "" for the top level, the provider, then
    // each workgroup. No computer and no other provider appears.
    EXPECT_EQ(net.opened, (std::vector<QByteArray>{"", "Microsoft Windows Network", "WORKGROUP", "OFFICE"}));
    QTreeWidgetItem* pc01 = node("Microsoft Windows NetworkWORKGROUPPC01");
    ASSERT_NE(pc01, nullptr);
    // TagRole holds only the node's own name, not its key.
    EXPECT_EQ(pc01->data(0, frmNetWorkExplorer::TagRole).toString(), QStringLiteral("PC01"));
    EXPECT_EQ(node("Microsoft Windows NetworkWORKGROUP")->data(0, frmNetWorkExplorer::TagRole).toString(),
              QStringLiteral("WORKGROUP"));
    // The wait cursor is gone and no message box was shown.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Explorateur réseau"));

    // A second activation does not enumerate again; refresh does.
    const std::size_t opened = net.opened.size();
    // Neither a direct Form_Activate nor a hide and show enumerates again.
    w.Form_Activate();
    w.hide();
    w.show();
    test::runEventLoopFor(50);
    EXPECT_EQ(net.opened.size(), opened);
    // Refresh redoes the whole walk, so the 4 openings become 8. The tree still has 6 lines, so
    // the old nodes were replaced, not added to.
    w.TeskButtonConcept1_Click();
    EXPECT_EQ(net.opened.size(), 2 * opened);
    EXPECT_EQ(shape().size(), 6);
}

// Checks on the provider and the workgroup are ignored. The names follow tree order, so PC01
// (WORKGROUP) comes before PC03 (OFFICE) even though PC03 was checked first, and each name ends
// with ';'.
TEST_F(BrowserTest, ValiderFromComposeReplacesItsLineWithTheCheckedComputersOnly) {
    state->OpenedFromCompose = true;
    frmNetWorkExplorer& w = browse();
    check("Microsoft Windows NetworkOFFICEPC03");
    check("Microsoft Windows NetworkWORKGROUPPC01");
    check("Microsoft Windows NetworkWORKGROUP"); // a domain: ignored
    check("Microsoft Windows Network");          // the provider: ignored
    w.Btn_Valider_Click();
    EXPECT_EQ(composeLine, QStringLiteral("PC01;PC03;")); // tree order, not check order
    EXPECT_FALSE(openedWith.has_value());
    EXPECT_FALSE(state->OpenedFromCompose);
    EXPECT_FALSE(w.isVisible());
}

// OpenedFromCompose is left as makeState sets it, so Valider goes to the open-compose callback
// instead.
TEST_F(BrowserTest, ValiderFromTheMainWindowOpensComposeWithTheLine) {
    frmNetWorkExplorer& w = browse();
    check("Microsoft Windows NetworkWORKGROUPPC01");
    check("Microsoft Windows NetworkWORKGROUPPC02");
    w.Btn_Valider_Click();
    EXPECT_EQ(openedWith, QStringLiteral("PC01;PC02;"));
    EXPECT_FALSE(composeLine.has_value());
}

TEST_F(BrowserTest, ValiderWithNothingCheckedEmptiesTheLineAndAnnulerHandsNothing) {
    state->OpenedFromCompose = true;
    // With nothing checked, the compose callback is still called, with an empty line.
    browse().Btn_Valider_Click();
    EXPECT_EQ(composeLine, QString());

    // Cleared so the has_value checks below see only what Annuler does.
    composeLine.reset();
    state->OpenedFromCompose = true;
    frmNetWorkExplorer& again = browse();
    check("Microsoft Windows NetworkWORKGROUPPC01");
    again.Btn_Annuler_Click();
    EXPECT_FALSE(composeLine.has_value());
    EXPECT_FALSE(openedWith.has_value());
    EXPECT_FALSE(state->OpenedFromCompose);

    // Escape is a close too.
    state->OpenedFromCompose = true;
    frmNetWorkExplorer& third = browse();
    // reject is the Escape path: it hides the window and clears the flag like Annuler.
    third.reject();
    EXPECT_FALSE(third.isVisible());
    EXPECT_FALSE(state->OpenedFromCompose);
}

// tvw_Click toggles the check of each selected computer. The selected workgroup OFFICE stays
// unchecked, and a second click unchecks PC02.
TEST_F(BrowserTest, AClickTogglesSelectedComputersOnly) {
    frmNetWorkExplorer& w = browse();
    QTreeWidgetItem* pc02 = node("Microsoft Windows NetworkWORKGROUPPC02");
    QTreeWidgetItem* office = node("Microsoft Windows NetworkOFFICE");
    pc02->setSelected(true);
    office->setSelected(true);
    w.tvw_Click();
    EXPECT_EQ(pc02->checkState(0), Qt::Checked);
    EXPECT_EQ(office->checkState(0), Qt::Unchecked);
    w.tvw_Click();
    EXPECT_EQ(pc02->checkState(0), Qt::Unchecked);
}

// fail changes the fake before browsing; shape is the tree expected afterwards.
struct FailureCase {
    const char* name;
    std::function<void(test::FakeNetworkNeighbourhood&, Node& windows)> fail;
    QStringList shape;
};

// Gives gtest the case name to print instead of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class BrowserFailureTest : public BrowserTest, public ::testing::WithParamInterface<FailureCase> {};

// Whatever level fails, there is no box, the cursor is restored and the tree is shown with
// whatever was added before the failure.
TEST_P(BrowserFailureTest, AFailingLevelEndsSilentlyAndKeepsWhatWasAdded) {
    GetParam().fail(net, *windows);
    frmNetWorkExplorer& w = browse();
    EXPECT_EQ(shape(), GetParam().shape);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w.tree().isHidden());
}

// A top-level failure leaves an empty tree. A provider that cannot be opened keeps its node with
// no children. children[0] is WORKGROUP, added first by the fixture, so it stays empty while
// OFFICE is still read.
const FailureCase kFailures[] = {
    {"TopCannotBeOpened", [](auto& n, Node&) { n.top.openError = netres::NoNetwork; }, {}},
    {"TopCannotBeRead", [](auto& n, Node&) { n.top.readError = netres::ExtendedError; }, {}},
    {"ProviderCannotBeOpened",
     [](auto&, Node& w) { w.openError = netres::AccessDenied; },
     {QStringLiteral("Microsoft Windows Network/7")}},
    {"WorkgroupCannotBeRead",
     [](auto&, Node& w) { w.children[0]->readError = netres::BadNetPath; },
     {QStringLiteral("Microsoft Windows Network/7"), QStringLiteral("  WORKGROUP/2"), QStringLiteral("  OFFICE/2"),
      QStringLiteral("    PC03/3")}},
    {"EmptyNeighbourhood", [](auto& n, Node&) { n.top.children.clear(); }, {}},
};
// Each instance is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(Levels, BrowserFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTest, ADuplicateKeyGetsNoNodeAndTheOthersStay) {
    // Domain AB with computer C and domain A with computer BC make the same key.
    windows->workgroup("AB").computer("C");
    // "AB"+"C" and "A"+"BC" both give the key "Microsoft Windows NetworkABC". The computer C,
    // added first, keeps it, and BC gets no node.
    windows->workgroup("A").computer("BC");
    browse();
    const QStringList lines = shape();
    EXPECT_TRUE(lines.contains(QStringLiteral("    C/3")));
    EXPECT_FALSE(lines.contains(QStringLiteral("    BC/3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  A/2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("    PC03/3")));
}

// onRead runs during each read of the fake. Closing during the read of WORKGROUP must end the walk
// before OFFICE is reached.
TEST_F(BrowserTest, ClosingInTheMiddleStopsTheEnumeration) {
    state->OpenedFromCompose = true;
    frmNetWorkExplorer& w = open();
    // Close while the first workgroup is being read.
    net.onRead = [&] {
        if (net.opened.back() == "WORKGROUP")
            w.close();
    };
    w.show();
    // reads > 0 keeps the wait from passing before the enumeration has started.
    ASSERT_TRUE(test::waitUntil([&] { return net.reads > 0 && !w.enumerating(); }, 5000));
    EXPECT_FALSE(state->OpenedFromCompose);
    // At most the node being added when the close came: nothing of OFFICE.
    EXPECT_EQ(w.node(QStringLiteral("Microsoft Windows NetworkOFFICE")), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The refresh is started from inside the read of OFFICE. refreshed stops the second walk from
// refreshing again when it reaches OFFICE, and the result must be one six-line tree, not two
// merged.
TEST_F(BrowserTest, RefreshInTheMiddleLeavesOneTreeOnly) {
    frmNetWorkExplorer& w = open();
    bool refreshed = false;
    net.onRead = [&] {
        if (!refreshed && net.opened.back() == "OFFICE") {
            refreshed = true;
            w.TeskButtonConcept1_Click();
        }
    };
    w.show();
    ASSERT_TRUE(test::waitUntil([&] { return refreshed && !w.enumerating(); }, 5000));
    EXPECT_EQ(shape().size(), 6);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The reset is queued, so the window is destroyed from the event loop after the read callback
// returns, not inside it.
TEST_F(BrowserTest, DeletingTheWindowInTheMiddleIsSafe) {
    frmNetWorkExplorer& w = open();
    net.onRead = [&] {
        if (net.opened.back() == "WORKGROUP")
            QMetaObject::invokeMethod(
                &w, [this] { window.reset(); }, Qt::QueuedConnection);
    };
    w.show();
    ASSERT_TRUE(test::waitUntil([&] { return !window; }, 5000));
    // Runs the loop a little longer so any work still queued for the destroyed window gets its
    // turn.
    test::runEventLoopFor(20);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

struct NameCase {
    const char* name;
    QString input;
    QString expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseNameTest : public ::testing::TestWithParam<NameCase> {};

// Whole input when there is no backslash; empty when the input ends with one.
TEST_P(ParseNameTest, TakesTheTextAfterTheLastBackslash) {
    EXPECT_EQ(frmNetWorkExplorer::ParseName(GetParam().input), GetParam().expected);
}

const NameCase kNames[] = {
    {"Computer", QStringLiteral("\\\\PC01"), QStringLiteral("PC01")},
    {"Share", QStringLiteral("\\\\PC01\\docs"), QStringLiteral("docs")},
    {"NoBackslash", QStringLiteral("WORKGROUP"), QStringLiteral("WORKGROUP")},
    {"TrailingBackslash", QStringLiteral("\\\\PC01\\"), QString()},
    {"Empty", QString(), QString()},
};
INSTANTIATE_TEST_SUITE_P(Names, ParseNameTest, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PtrToStringTest, StopsAtTheFirstNulAndReadsAnsi) {
    EXPECT_EQ(frmNetWorkExplorer::PtrToString(QByteArray()), QString());
    // The explicit length keeps the embedded NUL and the bytes after it in the array; conversion
    // stops at the NUL, and 0xE9 reads as é.
    EXPECT_EQ(frmNetWorkExplorer::PtrToString(QByteArray("\\\\PC\xE9\0junk", 9)), QStringLiteral("\\\\PCé"));
}

TEST_F(BrowserTest, TheWindowIsTranslatedFromTheLanguageFile) {
    // The language is set before browse; the default title is the French one checked earlier.
    state->Settings.CurrentLanguage = QStringLiteral("English");
    EXPECT_EQ(browse().windowTitle(), QStringLiteral("Network explorer"));
}

// Saves a picture of the browser next to the program folder, then checks its pixels.
TEST_F(BrowserTest, Screenshot) {
    using namespace test; // the picture readers
    frmNetWorkExplorer& w = browse();
    check("Microsoft Windows NetworkWORKGROUPPC02");
    node("Microsoft Windows NetworkWORKGROUPPC01")->setSelected(true);
    QCoreApplication::processEvents();
    const QString dir = QStringLiteral(VELLUMO_PROGRAM_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/network_browser.png")));
    // The selected computer's row in the selection colour, the checked one's box with a mark that
    // the unchecked ones lack, and each computer's picture (a coloured icon) before its name.
    const QRect pc01 = rowIn(w, *node("Microsoft Windows NetworkWORKGROUPPC01"));
    const QRect pc02 = rowIn(w, *node("Microsoft Windows NetworkWORKGROUPPC02"));
    const QRect pc03 = rowIn(w, *node("Microsoft Windows NetworkOFFICEPC03"));
    const QColor selected = w.tree().palette().color(QPalette::Active, QPalette::Highlight);
    // (Past the names, where only the row's background shows.)
    const auto end = [](const QRect& row) { return row.adjusted(row.width() * 2 / 3, 1, 0, -1); };
    // Every pixel there is within 16 of the highlight colour for the selected PC01, and none is
    // for PC02.
    EXPECT_EQ(countPixels(shot, end(pc01), near(selected.rgb(), 16)), end(pc01).width() * end(pc01).height());
    EXPECT_EQ(countPixels(shot, end(pc02), near(selected.rgb(), 16)), 0);
    // The check box is taken as a row-high square at the left of PC02's visual rect. All computers
    // are at the same depth, so one indent serves every row.
    const auto box = [&](const QRect& row) {
        const QTreeWidget& tree = w.tree();
        const int indent = tree.visualItemRect(node("Microsoft Windows NetworkWORKGROUPPC02")).left();
        return QRect(row.left() + indent, row.top(), row.height(), row.height());
    };
    // The checked box has more than 4 dark pixels; the unchecked PC03 has none.
    EXPECT_GT(countPixels(shot, box(pc02), isDark), 4) << "no mark in the checked box";
    EXPECT_EQ(countPixels(shot, box(pc03), isDark), 0) << "a mark in an unchecked box";
    for (const QRect& row : {pc01, pc02, pc03}) {
        // The icon area starts just right of the box and is row height plus 8 pixels wide.
        const QRect icon(box(row).right() + 1, row.top(), row.height() + 8, row.height());
        EXPECT_GT(countPixels(shot, icon, isColoured), 8) << "no picture in the row at " << row.top();
    }
}

} // namespace
} // namespace vellumo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "GetNameDir.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "PathText.h"
#include "Startup.h"
#include "StatusPanel.h"
#include "TempTree.h"
#include "Version.h"
#include "platform/ContentIndex.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace dupsweep;
using namespace dupsweep::gui;
using dupsweep::test::AwaitWork;
using dupsweep::test::Child;
using dupsweep::test::Eventually;
using dupsweep::test::Gate;
using dupsweep::test::HoldingAtRead;
using dupsweep::test::MessageBoxCatcher;
using dupsweep::test::Paths;
using dupsweep::test::RowCount;
using dupsweep::test::TempTree;
using dupsweep::test::TextAt;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct Window {
    TFormPD form;
    QListWidget& folders = *Child<QListWidget>(form, "ListBoxDir");
    QAbstractItemView& duplicates = *Child<QAbstractItemView>(form, "ListBoxDubl");
    QPushButton& startOne = *Child<QPushButton>(form, "ButtonSOne");
    QPushButton& start = *Child<QPushButton>(form, "ButtonStart");
    StatusPanel& panel1 = *Child<StatusPanel>(form, "StatusPanel1");

    void AddFolder(const std::string& path) { AddPathItem(folders, path); }
    void Search() {
        startOne.click();
        AwaitWork(form);
    }
};

// Three equal files (one in a subfolder, one under a name that is not UTF-8),
// one of the same size with other bytes, and an equal one the mask leaves out.
struct Fixture {
    TempTree tree;
    std::string a = tree.Write("a.txt", "same content");
    std::string c = tree.Write("c.txt", "other conten");
    std::string d = tree.Write("d\xff.txt", "same content");
    std::string b = tree.Write("sub/b.txt", "same content");
    std::string e = tree.Write("e.dat", "same content");
};

} // namespace

TEST(StartOne, ListsTheDuplicatesOfTheTypedMasksWithTheirBytesAndTheSummary) {
    Fixture f;
    Window w;
    w.AddFolder(f.tree.Root());
    Child<QPlainTextEdit>(w.form, "MemoMask")->setPlainText("*.txt\n");
    Child<QCheckBox>(w.form, "CBoxSubDir")->setChecked(true);

    w.Search();

    EXPECT_THAT(Paths(w.duplicates), ElementsAre(f.d, f.b));
    EXPECT_EQ(TextAt(w.duplicates, 0), DisplayText(f.d));
    EXPECT_THAT(w.form.ListedPass().Paths(), ElementsAre(f.d, f.b));
    EXPECT_EQ(w.form.ListedPass().duplicates[0].retainedPath, f.a);
    EXPECT_EQ(w.panel1.text().toStdString(), w.form.ListedPass().summary);
    EXPECT_THAT(w.panel1.text().toStdString(), ::testing::HasSubstr("Dubl- 2"));

    // A second pass starts from an empty list; without subfolders only the top counts.
    Child<QCheckBox>(w.form, "CBoxSubDir")->setChecked(false);
    w.Search();
    EXPECT_THAT(Paths(w.duplicates), ElementsAre(f.d));
}

TEST(StartOne, RunsOnePassAtATimeAndKeepsTheWindowLive) {
    Fixture f;
    Window w;
    w.AddFolder(f.tree.Root());
    Gate gate;
    const auto fs = HoldingAtRead(gate, "a.txt");
    w.form.SetFileSystem(*fs);
    w.start.setEnabled(false); // as the timed mode leaves it
    const char* const held[] = {"ButtonSOne", "ButtonStart", "ButtonDuStat", "ButtonDuDel",
                                "ButtonDuDelAll"};
    const char* const live[] = {"ButtonDAdd",  "ButtonDDel", "ButtonDDelAll", "ButtonMLoad",
                                "ButtonMSave", "ButtonStop", "Button1"};

    w.startOne.click();
    gate.AwaitHeld();

    for (const char* name : held)
        EXPECT_FALSE(Child<QPushButton>(w.form, name)->isEnabled()) << name;
    for (const char* name : live)
        EXPECT_TRUE(Child<QPushButton>(w.form, name)->isEnabled()) << name;
    EXPECT_EQ(RowCount(w.duplicates), 0);
    // The pass's texts reach the status bar while it runs.
    EXPECT_TRUE(Eventually([&] { return w.panel1.text().startsWith("All="); }))
        << w.panel1.text().toStdString();
    gate.Release();
    AwaitWork(w.form);

    EXPECT_TRUE(w.startOne.isEnabled());
    EXPECT_FALSE(w.start.isEnabled());
    EXPECT_THAT(Paths(w.duplicates), ElementsAre(f.d, f.e));
}

// The bar follows the bytes read: held three quarters into the first of two
// large copies, which are read side by side, it stands at three quarters,
// though nothing of the pair is decided until both are read.
TEST(StartOne, TheProgressRisesDuringOneLargeFile) {
    TempTree tree;
    constexpr std::size_t kSize = 8 << 20;
    tree.Write("a.bin", std::string(kSize, 'a'));
    const std::string copy = tree.Write("b.bin", std::string(kSize, 'a'));
    Window w;
    w.AddFolder(tree.Root());
    Gate gate;
    const auto fs = HoldingAtRead(gate, "a.bin", kSize / 4 * 3);
    w.form.SetFileSystem(*fs);
    auto& bar = *Child<QProgressBar>(w.form, "PassProgress");

    w.startOne.click();
    gate.AwaitHeld();

    EXPECT_TRUE(Eventually([&] { return bar.maximum() == 1000 && bar.value() >= 700; }))
        << bar.value() << " of " << bar.maximum();
    EXPECT_LT(bar.value(), 1000);
    gate.Release();
    AwaitWork(w.form);
    EXPECT_THAT(Paths(w.duplicates), ElementsAre(copy));
}

// Once the index spares a read, the progress says how many files were read
// and how many it knew, as the summary does; a pass that knew none shows
// what it always did.
TEST(StartOne, TheProgressSaysWhatTheIndexSpared) {
    TempTree tree;
    // Unlike from their first bytes: known on the repeat pass.
    tree.Write("a.bin", std::string(50'000, 'a'));
    tree.Write("b.bin", std::string(50'000, 'b'));
    // Alike in their first block: read again, after the two above.
    tree.Write("sub/z1.bin", std::string(90'000, 's') + "1");
    tree.Write("sub/z2.bin", std::string(90'000, 's') + "2");
    Window w;
    w.AddFolder(tree.Root());
    Child<QCheckBox>(w.form, "CBoxSubDir")->setChecked(true);
    // Its clock runs ahead, so that files just written count as settled.
    w.form.SetContentIndex(
        std::make_unique<MemoryContentIndex>([] { return SystemClockNs() + 10'000'000'000; }));
    auto& indexUse = *Child<QLabel>(w.form, "IndexUse");
    w.form.show();

    w.Search();
    EXPECT_TRUE(indexUse.text().isEmpty()) << indexUse.text().toStdString();
    EXPECT_FALSE(w.panel1.text().contains(QStringLiteral("Read=")));

    Gate gate;
    const auto fs = HoldingAtRead(gate, "z2.bin");
    w.form.SetFileSystem(*fs);
    w.startOne.click();
    gate.AwaitHeld();
    EXPECT_TRUE(Eventually([&] {
        return indexUse.isVisible() && indexUse.text() == QStringLiteral("Read= 0 Known= 2");
    })) << indexUse.text().toStdString();
    gate.Release();
    AwaitWork(w.form);
    EXPECT_FALSE(indexUse.isVisible());
    EXPECT_TRUE(w.panel1.text().endsWith(QStringLiteral(" Read= 2 Known= 2")))
        << w.panel1.text().toStdString();
}

// A box opened during a pass holds nothing: the pass ends, and its list is
// shown, while the box's own loop still runs.
TEST(StartOne, ABoxOpenDuringAPassDoesNotHoldIt) {
    Fixture f;
    Window w;
    w.AddFolder(f.tree.Root());
    Gate gate;
    const auto fs = HoldingAtRead(gate, "a.txt");
    w.form.SetFileSystem(*fs);
    bool boxOpen = false;
    bool endedWhileOpen = false;
    std::vector<std::string> listedWhileOpen;
    QObject::connect(&w.form, &TFormPD::workDone, [&] {
        endedWhileOpen = boxOpen;
        listedWhileOpen = Paths(w.duplicates);
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    w.startOne.click();
    gate.AwaitHeld();
    QTimer::singleShot(0, [&] {
        boxOpen = QApplication::activeModalWidget() != nullptr;
        gate.Release(); // the pass goes on only now, with the box open
        // Should the pass not end, the box closes in the end and the test fails.
        QTimer::singleShot(60'000, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
    });

    // About, as the status bar's menu opens it: the real modal box.
    Child<QStatusBar>(w.form, "StatusBar")->actions().front()->trigger();
    boxOpen = false;

    EXPECT_TRUE(endedWhileOpen);
    EXPECT_THAT(listedWhileOpen, ElementsAre(f.d, f.e));
    EXPECT_FALSE(w.form.Working());
}

TEST(FolderRemoval, DelRemovesTheSelectedEntryOnlyAndDirDelAllEmptiesTheList) {
    const struct {
        const char* name;
        int entries;
        int selected; // -1: none
        const char* button;
        std::vector<std::string> left;
    } cases[] = {
        {"none selected", 3, -1, "ButtonDDel", {"f0", "f1", "f2"}},
        {"empty list", 0, -1, "ButtonDDel", {}},
        {"third of five", 5, 2, "ButtonDDel", {"f0", "f1", "f3", "f4"}},
        {"last of one", 1, 0, "ButtonDDel", {}},
        {"all", 3, 1, "ButtonDDelAll", {}},
        {"all of none", 0, -1, "ButtonDDelAll", {}},
    };
    for (const auto& c : cases) {
        Window w;
        for (int i = 0; i < c.entries; ++i)
            w.AddFolder("f" + std::to_string(i));
        if (c.selected >= 0)
            w.folders.setCurrentRow(c.selected);
        Child<QPushButton>(w.form, c.button)->click();
        EXPECT_EQ(Paths(w.folders), c.left) << c.name;
    }
}

TEST(ErrorBox, AFailureLeavingAHandlerIsShownAndTheWindowGoesOn) {
    MessageBoxCatcher boxes;
    Window w;
    TFormDir chooser;
    w.form.AttachFolderChooser(&chooser);
    w.form.SetChooserRun([](TFormDir&) -> int { throw std::runtime_error("Chooser broke"); });

    Child<QPushButton>(w.form, "ButtonDAdd")->click();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Error));
    EXPECT_EQ(boxes.Boxes()[0].text, "Chooser broke.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Mainwindowtest"); // from this program's name
    EXPECT_EQ(w.folders.count(), 0);
    w.AddFolder("x");
    Child<QPushButton>(w.form, "ButtonDDelAll")->click();
    EXPECT_EQ(w.folders.count(), 0);
}

// At its smallest the window still shows every control whole, none over
// another: Exit keeps clear of Start One and the action's box, and the list
// buttons fit their band.
TEST(Layout, AtTheSmallestSizeNoControlOverlapsAnother) {
    Window w;
    w.form.show();
    w.form.resize(1, 1);
    QApplication::sendPostedEvents();
    w.form.layout()->activate();
    const auto at = [&](const char* name) {
        QWidget* widget = Child<QWidget>(w.form, name);
        return QRect(widget->mapTo(&w.form, QPoint(0, 0)), widget->size());
    };
    EXPECT_FALSE(at("Button1").intersects(at("ButtonSOne")));
    EXPECT_LT(at("LabelTime").right(), at("CBoxInstant").left());
    EXPECT_LT(at("CBoxInstant").right(), at("ButtonStart").left());
    EXPECT_LT(at("ButtonSOne").right(), at("ComboAction").left());
    EXPECT_LT(at("ComboAction").right(), at("Button1").left());
    EXPECT_TRUE(at("GBoxKontrol").contains(at("ComboAction")));
    for (const char* button : {"ButtonDuStat", "ButtonDuDel", "ButtonDuDelAll"})
        EXPECT_TRUE(at("GBoxDubl").contains(at(button))) << button;
    for (const char* button : {"ButtonDAdd", "ButtonDDel", "ButtonDDelAll", "ButtonMLoad"})
        EXPECT_TRUE(at("GBoxDir").contains(at(button))) << button;
    EXPECT_TRUE(QRect(QPoint(0, 0), w.form.size()).contains(at("StatusBar")));
}

TEST(Layout, WideningAndHeighteningGrowOnlyTheListsAndTheDuplicatesBand) {
    Window w;
    w.form.show();
    for (const QSize size : {QSize(622, 540), QSize(1000, 800)}) {
        w.form.resize(size);
        QApplication::sendPostedEvents();
        w.form.layout()->activate();
        auto* kontrol = Child<QGroupBox>(w.form, "GBoxKontrol");
        auto* exit = Child<QPushButton>(w.form, "Button1");
        EXPECT_EQ(Child<QGroupBox>(w.form, "GBoxDir")->height(), 177);
        EXPECT_EQ(kontrol->height(), 54);
        EXPECT_EQ(Child<QStatusBar>(w.form, "StatusBar")->height(), 30);
        EXPECT_EQ(Child<QGroupBox>(w.form, "GBoxDubl")->height(), size.height() - 177 - 54 - 30);
        EXPECT_EQ(Child<QWidget>(w.form, "Panel1")->width(), 297);
        EXPECT_EQ(Child<QWidget>(w.form, "Panel2")->width(), 148);
        EXPECT_EQ(kontrol->width() - exit->geometry().right() - 1, 12);
        // Right of its designed place by the minutes box's label and "instant".
        EXPECT_EQ(Child<QPushButton>(w.form, "ButtonSOne")->geometry(), QRect(291, 16, 75, 25));
        EXPECT_EQ(Child<QWidget>(w.form, "StatusPanel0")->width(), 70);
        EXPECT_EQ(w.folders.width(), size.width() - 297 - 4); // the rest, inside the frame
    }
}

TEST(Layout, TabOrderFollowsTheBandsAndStartsAtAdd) {
    Window w;
    w.form.show();
    QApplication::setActiveWindow(&w.form);
    std::vector<std::string> order;
    QWidget* widget = QApplication::focusWidget();
    ASSERT_NE(widget, nullptr);
    for (int i = 0; i < 18; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&w.form))
            widget = widget->nextInFocusChain();
        order.push_back(widget->objectName().toStdString());
    }
    EXPECT_THAT(order,
                ElementsAre("ButtonDAdd", "ButtonDDel", "ButtonDDelAll", "MemoMask", "ButtonMSave",
                            "ButtonMLoad", "CBoxSubDir", "ListBoxDir", "ButtonDuStat",
                            "ButtonDuDel", "ButtonDuDelAll", "ListBoxDubl", "EditTime",
                            "CBoxInstant", "ButtonStart", "ButtonStop", "ButtonSOne", "Button1"));
}

TEST(Shutdown, ATerminationSignalEndsTheProgramThroughFormDestroy) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        int shutdowns = 0;
        const int status = RunApplication([&](TFormPD& form, TFormDir&) {
            QObject::connect(&form, &TFormPD::shutDown, [&] { ++shutdowns; });
            QTimer::singleShot(0, [signal] { std::raise(signal); });
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(shutdowns, 1) << signal;
    }
}

// Closing during a pass, by Exit or by a termination signal, stops it: the
// program ends at once, with nothing of the pass listed, settings written.
TEST(Shutdown, ClosingDuringAPassStopsItThenEnds) {
    for (const bool bySignal : {false, true}) {
        Fixture f;
        Gate gate;
        const auto fs = HoldingAtRead(gate, "a.txt");
        std::vector<std::string> events;
        std::vector<std::string> listed;
        RunApplication([&](TFormPD& form, TFormDir&) {
            form.SetFileSystem(*fs);
            AddPathItem(*Child<QListWidget>(form, "ListBoxDir"), f.tree.Root());
            QObject::connect(&form, &TFormPD::workDone, [&] { events.push_back("pass done"); });
            QObject::connect(&form, &TFormPD::shutDown, [&] {
                events.push_back("shutdown");
                listed = Paths(*Child<QAbstractItemView>(form, "ListBoxDubl"));
            });
            QTimer::singleShot(0, &form, [&] {
                Child<QPushButton>(form, "ButtonSOne")->click();
                gate.AwaitHeld();
                events.push_back("close");
                if (bySignal)
                    std::raise(SIGTERM);
                else
                    Child<QPushButton>(form, "Button1")->click();
                gate.Release();
            });
        });
        EXPECT_THAT(events, ElementsAre("close", "pass done", "shutdown")) << bySignal;
        EXPECT_THAT(listed, IsEmpty()) << bySignal;
    }
}

// The countdown and the text panel never overlap, at any width, and a text
// too long for its panel is whole in the tooltip.
TEST(Layout, StatusPanelsNeverOverlap) {
    Window w;
    w.form.show();
    const QString summary = "All scan files=1000000 All scan files size =1 024 216 338 All "
                            "test=1000000 Dubl- 200559 Size dubl=  204 813 895";
    w.panel1.setText(summary);
    for (const int width : {300, 622, 1200}) {
        w.form.resize(width, w.form.height());
        QCoreApplication::processEvents();
        const QRect countdown = Child<QWidget>(w.form, "StatusPanel0")->geometry();
        const QRect text = w.panel1.geometry();
        EXPECT_LT(countdown.right(), text.left()) << width;
        EXPECT_EQ(countdown.width(), 70) << width;
    }
    EXPECT_EQ(w.panel1.toolTip(), summary);
}

// Read whole in the results line at the window's designed width, where the
// status bar cuts it, wrapped onto as many lines as it takes.
TEST(Layout, TheLastSummaryIsReadWholeInTheResultsLine) {
    Fixture f;
    Window w;
    w.AddFolder(f.tree.Root());
    auto* results = Child<QLabel>(w.form, "ResultsLine");
    w.form.show();
    EXPECT_FALSE(results->isVisible()); // nothing to show yet
    w.Search();
    QApplication::sendPostedEvents();
    w.form.layout()->activate();
    EXPECT_TRUE(results->isVisible());
    EXPECT_EQ(results->text().toStdString(), w.form.ListedPass().summary);
    EXPECT_EQ(results->text(), w.panel1.text());

    // A summary of a million files, wider than the window: wrapped, all of it inside.
    const QString summary = "All scan files=1000000 All scan files size =1 024 216 338 All "
                            "test=1000000 Dubl- 200559 Size dubl=  204 813 895  deleted 200559, "
                            "kept 0";
    w.form.resize(622, w.form.height());
    results->setText(summary);
    QApplication::sendPostedEvents();
    w.form.layout()->activate();
    const QRect inside = results->contentsRect();
    ASSERT_GT(results->fontMetrics().horizontalAdvance(summary), inside.width());
    const QRect needed =
        results->fontMetrics().boundingRect(inside, Qt::TextWordWrap | Qt::AlignLeft, summary);
    EXPECT_LE(needed.height(), inside.height());
    EXPECT_TRUE(QRect(QPoint(0, 0), w.form.size())
                    .contains(QRect(results->mapTo(&w.form, QPoint(0, 0)), results->size())));
}

// A scaled or small screen: the window fits the part panels leave free, and
// the controls of the bottom band and the status bar stay inside it.
TEST(Layout, TheWindowFitsTheAvailableAreaWithTheControlsInReach) {
    const QRect areas[] = {
        QRect(0, 0, 640, 400),    // 1280x800 at scale 2
        QRect(0, 27, 960, 513),   // 1920x1080 at scale 2, a panel above
        QRect(200, 100, 400, 300) // 800x600 at scale 2, off the origin
    };
    Fixture f;
    for (const QRect& area : areas) {
        for (const bool searched : {false, true}) {
            Window w;
            w.form.PlaceWithin(area);
            w.form.show();
            if (searched) { // the results line, shown, takes its room from the lists
                w.AddFolder(f.tree.Root());
                w.Search();
            }
            QApplication::sendPostedEvents();
            w.form.layout()->activate();
            const int titleBar = w.form.style()->pixelMetric(QStyle::PM_TitleBarHeight);
            EXPECT_LE(w.form.width(), area.width()) << area.width();
            EXPECT_LE(w.form.height() + titleBar, area.height()) << area.height() << searched;
            const QRect window(QPoint(0, 0), w.form.size());
            const QRect folders = Child<QWidget>(w.form, "GBoxDir")->geometry();
            EXPECT_EQ(folders.height(), 177) << area.height();
            // Below 276 inside, the folder band and a results line do not both
            // fit: the duplicates band is then drawn over.
            if (!searched || area.height() > 300) {
                EXPECT_LT(folders.bottom(), Child<QWidget>(w.form, "GBoxDubl")->geometry().top())
                    << area.height() << searched;
            }
            for (const char* name :
                 {"EditTime", "ButtonStart", "ButtonStop", "ButtonSOne", "StatusBar"}) {
                QWidget* widget = Child<QWidget>(w.form, name);
                EXPECT_TRUE(
                    window.contains(QRect(widget->mapTo(&w.form, QPoint(0, 0)), widget->size())))
                    << name << " at " << area.width() << "x" << area.height();
            }
        }
    }
}

// Run once more with QT_SCALE_FACTOR=2 (see CMakeLists.txt), where the
// offscreen screen is half as large.
TEST(Layout, TheWindowFitsTheScreenItOpensOn) {
    Window w;
    const QRect area = w.form.screen()->availableGeometry();
    const int titleBar = w.form.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_LE(w.form.width(), area.width());
    EXPECT_LE(w.form.height() + titleBar, area.height());
}

// The status bar's context menu tells the version the build was made from
// and the licence.
TEST(About, TheStatusBarMenuShowsTheVersionAndTheLicence) {
    Window w;
    auto& bar = *Child<QStatusBar>(w.form, "StatusBar");
    ASSERT_EQ(bar.contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(bar.actions().size(), 2); // About, then the language
    QAction& about = *bar.actions().front();
    EXPECT_EQ(about.text(), "About dupsweep");
    test::MessageBoxCatcher boxes;
    about.trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const QString text = boxes.Boxes()[0].text;
    EXPECT_TRUE(text.startsWith(QString("dupsweep %1\n").arg(dupsweep::kVersion)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("GPL-3.0-or-later")) << text.toStdString();
}

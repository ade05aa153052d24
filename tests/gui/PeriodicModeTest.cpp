// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"
#include "Main.h"
#include "PathText.h"
#include "StatusPanel.h"
#include "TempTree.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using namespace dupsweep;
using namespace dupsweep::gui;
using dupsweep::test::AwaitWork;
using dupsweep::test::Child;
using dupsweep::test::DrivenTimer;
using dupsweep::test::Gate;
using dupsweep::test::HoldingAtRead;
using dupsweep::test::HoldingAtStep;
using dupsweep::test::HookedFileSystem;
using dupsweep::test::MessageBoxCatcher;
using dupsweep::test::Paths;
using dupsweep::test::TempTree;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const char* const ModeButtons[] = {"ButtonStart", "ButtonSOne",    "ButtonDAdd",
                                   "ButtonDDel",  "ButtonDDelAll", "ButtonDuStat",
                                   "ButtonDuDel", "ButtonDuDelAll"};

// One pair of equal files: each timed pass that runs deletes `copy`.
struct Fixture {
    TempTree tree;
    std::string original = tree.Write("a.txt", "same");
    std::string copy = tree.Write("b.txt", "same");
};

struct Window {
    TFormPD form;
    DrivenTimer& timer;
    StatusPanel& panel0 = *Child<StatusPanel>(form, "StatusPanel0");
    StatusPanel& panel1 = *Child<StatusPanel>(form, "StatusPanel1");
    QLineEdit& minutes = *Child<QLineEdit>(form, "EditTime");

    explicit Window(const std::string& folder = {}) : timer(*InstallTimer(form)) {
        if (!folder.empty())
            AddPathItem(*Child<QListWidget>(form, "ListBoxDir"), folder);
    }
    static DrivenTimer* InstallTimer(TFormPD& form) {
        auto timer = std::make_unique<DrivenTimer>();
        DrivenTimer* driven = timer.get();
        form.SetTimer(std::move(timer));
        return driven;
    }
    void Start(const QString& text) {
        minutes.setText(text);
        Click("ButtonStart");
    }
    void Click(const char* button) { Child<QPushButton>(form, button)->click(); }
    // Panel 0 after each of `count` ticks, each with the pass and deletion it
    // started; stops early when the timer is off.
    std::vector<std::string> Ticks(int count) {
        std::vector<std::string> shown;
        for (int i = 0; i < count && timer.Fire(); ++i) {
            AwaitWork(form);
            shown.push_back(panel0.text().toStdString());
        }
        return shown;
    }
    std::vector<bool> ModeButtonsEnabled() {
        std::vector<bool> enabled;
        for (const char* name : ModeButtons)
            enabled.push_back(Child<QPushButton>(form, name)->isEnabled());
        return enabled;
    }
};

// Panel 0 from `from` seconds down to `to`, as minutes and seconds.
std::vector<std::string> Countdowns(int from, int to) {
    std::vector<std::string> shown;
    for (int n = from; n >= to; --n)
        shown.push_back(std::to_string(n / 60) + (n % 60 < 10 ? ":0" : ":") +
                        std::to_string(n % 60));
    return shown;
}

const std::vector<bool> AllEnabled(8, true);
const std::vector<bool> AllDisabled(8, false);

// Records which buttons change their enabled state, in order.
class EnableOrder : public QObject {
  public:
    explicit EnableOrder(QWidget& form) {
        for (const char* name : ModeButtons)
            Child<QPushButton>(form, name)->installEventFilter(this);
    }
    std::vector<std::string> Take() { return std::exchange(m_order, {}); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            m_order.push_back(watched->objectName().toStdString());
        return false;
    }

  private:
    std::vector<std::string> m_order;
};

} // namespace

// Unattended, it asks nobody before it deletes.
TEST(PeriodicMode, OneMinuteRunsThePassAndItsDeletionOnTheSixtiethTick) {
    Fixture f;
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    w.Start("1");
    EXPECT_EQ(w.panel0.text(), ""); // the first value comes with the first tick

    EXPECT_EQ(w.Ticks(59), Countdowns(59, 1));
    EXPECT_TRUE(std::filesystem::exists(f.copy));
    EXPECT_THAT(w.Ticks(1), ElementsAre("1:00"));
    EXPECT_FALSE(std::filesystem::exists(f.copy));
    EXPECT_TRUE(std::filesystem::exists(f.original));
    EXPECT_THAT(Paths(*Child<QAbstractItemView>(w.form, "ListBoxDubl")), IsEmpty());
    EXPECT_TRUE(w.timer.IsOn());
    EXPECT_EQ(w.ModeButtonsEnabled(), AllDisabled);
    EXPECT_THAT(boxes.Boxes(), IsEmpty());
    // The pass's summary and what its deletion did, whole, not in a tooltip only.
    EXPECT_EQ(Child<QLabel>(w.form, "ResultsLine")->text().toStdString(),
              w.form.ListedPass().summary + "  deleted 1, kept 0");
}

TEST(PeriodicMode, MinutesAreReadAsWholeNumbers) {
    const struct {
        const char* minutes;
        std::vector<std::string> firstTicks;
    } cases[] = {
        {"1", {"0:59", "0:58", "0:57"}},
        {" 5", {"4:59", "4:58", "4:57"}},
        {"$A", {"9:59", "9:58", "9:57"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        Window w(f.tree.Root());
        w.Start(c.minutes);
        EXPECT_EQ(w.Ticks(3), c.firstTicks) << c.minutes;
        EXPECT_TRUE(w.timer.IsOn()) << c.minutes;
        EXPECT_TRUE(std::filesystem::exists(f.copy)) << c.minutes;
    }
}

TEST(PeriodicMode, InvalidMinutesAreRefusedAndNothingStarts) {
    const struct {
        const char* minutes;
        const char* message;
    } cases[] = {
        {"", "'' is not a valid integer value."},
        {"5 ", "'5 ' is not a valid integer value."},
        {"abc", "'abc' is not a valid integer value."},
        {"35791395", "'35791395' is too large: the most is 35791394 minutes."},
        {"2147483647", "'2147483647' is too large: the most is 35791394 minutes."},
        {"99999999999999", "'99999999999999' is not a valid integer value."},
        {"-35791395", "'-35791395' minutes is too short a time: the least is 1 minute."},
        // A countdown from less than a minute would never reach its pass.
        {"0", "'0' minutes is too short a time: the least is 1 minute."},
        {"-1", "'-1' minutes is too short a time: the least is 1 minute."},
    };
    for (const auto& c : cases) {
        MessageBoxCatcher boxes;
        Window w;
        w.Start(c.minutes);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.minutes;
        EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Error)) << c.minutes;
        EXPECT_EQ(boxes.Boxes()[0].text.toStdString(), c.message);
        EXPECT_FALSE(w.timer.IsOn()) << c.minutes;
        EXPECT_EQ(w.ModeButtonsEnabled(), AllEnabled) << c.minutes;
    }
}

TEST(PeriodicMode, StartAndStopSwitchTheEightButtonsInTheirOrder) {
    Window w;
    EnableOrder order(w.form);
    const std::vector<std::string> expected(std::begin(ModeButtons), std::end(ModeButtons));

    w.Start("5");
    EXPECT_EQ(order.Take(), expected);
    EXPECT_EQ(w.ModeButtonsEnabled(), AllDisabled);
    for (const char* live : {"ButtonStop", "Button1", "ButtonMSave", "ButtonMLoad"})
        EXPECT_TRUE(Child<QPushButton>(w.form, live)->isEnabled()) << live;

    w.Click("ButtonStop");
    EXPECT_EQ(order.Take(), expected);
    EXPECT_EQ(w.ModeButtonsEnabled(), AllEnabled);
    EXPECT_FALSE(w.timer.IsOn());

    w.Click("ButtonStop"); // while idle: nothing changes
    EXPECT_THAT(order.Take(), IsEmpty());
}

TEST(PeriodicMode, ChangedMinutesApplyFromTheNextCycleAndStopThenStartBeginsAfresh) {
    Fixture f;
    Window w(f.tree.Root());
    w.Start("1");
    w.Ticks(10);
    w.minutes.setText("2");
    EXPECT_EQ(w.Ticks(49), Countdowns(49, 1));
    EXPECT_THAT(w.Ticks(1), ElementsAre("2:00"));
    EXPECT_FALSE(std::filesystem::exists(f.copy));

    w.Ticks(20);
    w.Click("ButtonStop");
    EXPECT_FALSE(w.timer.IsOn());
    EXPECT_EQ(w.panel0.text(), ""); // the count is over
    EXPECT_EQ(w.panel1.text(), "");
    w.Start("1");
    EXPECT_EQ(w.panel0.text(), "");
    EXPECT_THAT(w.Ticks(1), ElementsAre("0:59"));
}

TEST(PeriodicMode, StopDuringATimedPassDeletesNothingAndLeavesTheTimerOff) {
    Fixture f;
    Window w(f.tree.Root());
    Gate gate;
    const auto fs = HoldingAtStep(gate, HookedFileSystem::Step::List, f.tree.Root() + "/");
    w.form.SetFileSystem(*fs);
    w.Start("1");
    w.Ticks(59);

    w.timer.Fire();
    gate.AwaitHeld();
    w.Click("ButtonStop");
    const std::vector<bool> afterStop = w.ModeButtonsEnabled();
    gate.Release();
    AwaitWork(w.form);

    // The five that start or read a job wait for it to end; the rest are live at once.
    EXPECT_THAT(afterStop, ElementsAre(false, false, true, true, true, false, false, false));
    EXPECT_TRUE(std::filesystem::exists(f.copy));
    EXPECT_FALSE(w.timer.IsOn());
    EXPECT_EQ(w.panel0.text(), ""); // the count is over
    EXPECT_EQ(w.ModeButtonsEnabled(), AllEnabled);
    // The pass itself stopped: nothing of it is listed, so nothing can be deleted.
    EXPECT_THAT(Paths(*Child<QAbstractItemView>(w.form, "ListBoxDubl")), IsEmpty());
    EXPECT_EQ(w.panel1.text(), "Search stopped");
}

// A box opened during a timed pass, and left open as an unattended window's
// box may be, holds neither the pass nor the deletion after it: the copy is
// gone and the countdown runs again while the box is still open.
TEST(PeriodicMode, ABoxLeftOpenHoldsNeitherTheTimedPassNorItsDeletion) {
    Fixture f;
    Window w(f.tree.Root());
    Gate gate;
    const auto fs = HoldingAtRead(gate, "a.txt");
    w.form.SetFileSystem(*fs);
    w.Start("1");
    w.Ticks(59);
    w.timer.Fire();
    gate.AwaitHeld();
    bool doneWhileOpen = false;
    QTimer::singleShot(0, [&] {
        gate.Release();
        AwaitWork(w.form); // inside the box's own loop
        doneWhileOpen = QApplication::activeModalWidget() != nullptr &&
                        !std::filesystem::exists(f.copy) && w.timer.IsOn();
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });

    // About, as the status bar's menu opens it: the real modal box.
    Child<QStatusBar>(w.form, "StatusBar")->actions().front()->trigger();

    EXPECT_TRUE(doneWhileOpen);
    EXPECT_EQ(w.panel0.text(), "1:00");
    EXPECT_THAT(w.panel1.text().toStdString(), HasSubstr("deleted 1, kept 0"));
}

// A folder swapped for a link to another folder between two timed passes
// is not searched by the second: it is listed among what could not be read,
// nothing in the other folder is deleted, and the other folders are searched.
TEST(PeriodicMode, AFolderSwappedBetweenTimedPassesIsListedAsAFailureNotSearched) {
    TempTree tree;
    tree.Write("other/a.txt", "same");
    const std::string firstCopy = tree.Write("other/b.txt", "same");
    tree.Write("inbox/a.txt", "inbox");
    const std::string victimCopy = tree.Write("victim/b.txt", "victim");
    tree.Write("victim/a.txt", "victim");
    Window w(tree.Path("other"));
    AddPathItem(*Child<QListWidget>(w.form, "ListBoxDir"), tree.Path("inbox"));
    auto& failures = *Child<QToolButton>(w.form, "FailuresButton");
    MessageBoxCatcher boxes;
    w.Start("1");
    w.Ticks(60);
    EXPECT_FALSE(std::filesystem::exists(firstCopy));
    EXPECT_FALSE(failures.isVisibleTo(&w.form));

    std::filesystem::rename(tree.Path("inbox"), tree.Path("inbox.old"));
    std::filesystem::create_directory_symlink(tree.Path("victim"), tree.Path("inbox"));
    const std::string secondCopy = tree.Write("other/c.txt", "same");
    w.Ticks(60);

    EXPECT_FALSE(std::filesystem::exists(secondCopy));
    EXPECT_TRUE(std::filesystem::exists(victimCopy));
    EXPECT_TRUE(w.timer.IsOn());
    EXPECT_EQ(failures.text(), "1 could not be read");
    failures.click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
              "folder " + tree.Path("inbox") +
                  " is no longer the folder searched at the first pass");
}

TEST(PeriodicMode, InvalidMinutesAfterATimedPassHaltTheModeUntilStop) {
    Fixture f;
    MessageBoxCatcher boxes;
    Window w(f.tree.Root());
    w.Start("1");
    w.Ticks(59);
    w.minutes.setText("abc");

    w.timer.Fire();
    AwaitWork(w.form);

    EXPECT_FALSE(std::filesystem::exists(f.copy)); // the pass and deletion ran first
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Error));
    EXPECT_EQ(boxes.Boxes()[0].text, "'abc' is not a valid integer value.");
    EXPECT_FALSE(w.timer.IsOn());
    EXPECT_EQ(w.panel0.text(), "halted");
    EXPECT_EQ(w.panel1.text(),
              "halted: 'abc' is not a valid integer value. Press Stop to return to idle.");
    EXPECT_EQ(w.ModeButtonsEnabled(), AllDisabled);

    w.Click("ButtonStop");
    EXPECT_EQ(w.ModeButtonsEnabled(), AllEnabled);
    EXPECT_EQ(w.panel0.text(), "");
    EXPECT_EQ(w.panel1.text(), "");
    EXPECT_TRUE(Child<QLabel>(w.form, "ResultsLine")->text().isEmpty()); // the halt is over
    w.Start("1");
    EXPECT_THAT(w.Ticks(1), ElementsAre("0:59"));
}

TEST(PeriodicMode, NoTimerToBeHadIsReportedAndTheButtonsStayEnabled) {
    MessageBoxCatcher boxes;
    Window w;
    w.timer.Refuse();
    w.Start("5");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Error));
    EXPECT_EQ(boxes.Boxes()[0].text, "Not enough timers available.");
    EXPECT_EQ(w.ModeButtonsEnabled(), AllEnabled);
}

TEST(PeriodicMode, TheRealTimerRefusesWhereNoTimerCanRun) {
    // A thread without an event loop cannot have a Qt timer.
    std::string message;
    std::thread([&] {
        QtPeriodicTimer timer;
        try {
            timer.SwitchOn();
        } catch (const std::exception& e) {
            message = e.what();
        }
    }).join();
    EXPECT_EQ(message, "Not enough timers available");
}

// An action the window does not know (from Options.txt) removes nothing in
// the timed mode either, and opens no box there: the status bar says it.
TEST(PeriodicMode, AnUnknownActionRemovesNothingAndOpensNoBox) {
    Fixture f;
    Window w(f.tree.Root());
    MessageBoxCatcher boxes;
    auto* action = Child<QComboBox>(w.form, "ComboAction");
    action->addItem(QStringLiteral("Unknown: shred"), QStringLiteral("shred"));
    action->setCurrentIndex(action->count() - 1);
    w.Start("1");
    w.Ticks(60);
    EXPECT_TRUE(std::filesystem::exists(f.copy));
    EXPECT_THAT(boxes.Boxes(), IsEmpty());
    EXPECT_THAT(w.panel1.text().toStdString(),
                HasSubstr("Nothing removed: the action \"shred\" of Options.txt is unknown."));
    EXPECT_TRUE(w.timer.IsOn());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"
#include "Main.h"
#include "PathText.h"
#include "StatusPanel.h"
#include "TempTree.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace dupsweep;
using namespace dupsweep::gui;
using dupsweep::test::Child;
using dupsweep::test::DrivenTimer;
using dupsweep::test::Eventually;
using dupsweep::test::Gate;
using dupsweep::test::HoldingAtStep;
using dupsweep::test::HookedFileSystem;
using dupsweep::test::ReadAll;
using dupsweep::test::TempTree;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

namespace fs = std::filesystem;

// Ten seconds pass at each look: an arrival is quiet at the first look after
// it is told, and nothing waits for the settle time.
InstantClock::time_point SteppingClock() {
    static std::atomic<long long> looks{0};
    return InstantClock::time_point(std::chrono::seconds(10 * ++looks));
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A watched folder holding one original, copies made beside it to be
// moved in whole, and the window's settings (deleted.log) elsewhere.
struct Fixture {
    TempTree tree;
    TempTree settings;
    std::string watched = tree.MakeDir("w");
    std::string original = tree.Write("w/a.txt", "same");
    std::string logPath = settings.Root() + "/deleted.log";

    // A copy of the original arriving in the watched folder by a rename.
    std::string Arrive(const std::string& name) {
        const std::string made = tree.Write("staged-" + name, "same");
        const std::string at = watched + "/" + name;
        fs::rename(made, at);
        return at;
    }

    // The copy's removal is over: it is gone, and so is the name it was set
    // aside under, and its line is in the log.
    bool Removed(const std::string& copy) const {
        const std::vector<std::string> left = Names(watched);
        return !fs::exists(copy) && left == std::vector<std::string>{"a.txt"} &&
               ReadAll(logPath).find(copy) != std::string::npos;
    }
};

struct Window {
    TFormPD form;
    DrivenTimer& timer;
    StatusPanel& panel0 = *Child<StatusPanel>(form, "StatusPanel0");
    StatusPanel& panel1 = *Child<StatusPanel>(form, "StatusPanel1");

    explicit Window(Fixture& f, FileSystem* fs = nullptr)
        : form(f.settings.Root() + "/"), timer(*InstallTimer(form)) {
        if (fs)
            form.SetFileSystem(*fs);
        form.SetInstantClock(SteppingClock);
        AddPathItem(*Child<QListWidget>(form, "ListBoxDir"), f.watched);
        Child<QCheckBox>(form, "CBoxInstant")->setChecked(true);
    }
    ~Window() {
        Click("ButtonStop");
        Eventually([this] { return !form.Working(); });
    }
    static DrivenTimer* InstallTimer(TFormPD& form) {
        auto timer = std::make_unique<DrivenTimer>();
        DrivenTimer* driven = timer.get();
        form.SetTimer(std::move(timer));
        return driven;
    }
    void Click(const char* button) { Child<QPushButton>(form, button)->click(); }
    // Started, and following the folder: what arrives from now on is told.
    void StartFollowing() {
        Child<QLineEdit>(form, "EditTime")->setText(QStringLiteral("1"));
        Click("ButtonStart");
        AwaitFollowing();
    }
    void AwaitFollowing() {
        ASSERT_TRUE(Eventually([this] {
            return panel1.text() == QStringLiteral("Folders followed for arrivals: 1");
        })) << panel1.text().toStdString();
    }
};

} // namespace

// Removed seconds after it arrives, not at the end of the countdown; after the
// timed pass the folder is followed again.
TEST(InstantMode, ACopyArrivingIsRemovedBeforeTheCountdownEndsAndLogged) {
    Fixture f;
    Window w(f);
    w.StartFollowing();
    const std::string copy = f.Arrive("b.txt");
    ASSERT_TRUE(Eventually([&] { return f.Removed(copy); })) << ReadAll(f.logPath);
    EXPECT_EQ(ReadAll(f.original), "same");
    EXPECT_THAT(ReadAll(f.logPath), HasSubstr(" s after its last change\n"));
    EXPECT_TRUE(Eventually([&] { return w.panel1.text().contains("Removed on arrival"); }));
    // The seconds since its last change are the instant clock's, past the settle time.
    const QRegularExpression said(
        QStringLiteral("^Removed on arrival, (\\d+)\\.\\d s after its last "
                       "change: ") +
        QRegularExpression::escape(DisplayText(copy)) + "$");
    const auto match = said.match(Child<QLabel>(w.form, "ResultsLine")->text());
    ASSERT_TRUE(match.hasMatch()) << w.panel1.text().toStdString();
    EXPECT_GE(match.captured(1).toInt(), 2);
    EXPECT_EQ(w.panel0.text(), ""); // no tick yet: the countdown has not even begun

    // The countdown's end lets go of the folder for the pass, then follows it again.
    for (int tick = 0; tick < 60; ++tick)
        ASSERT_TRUE(w.timer.Fire()) << tick;
    ASSERT_TRUE(Eventually([&] { return w.panel0.text() == "1:00" && w.timer.IsOn(); }));
    w.AwaitFollowing();
    const std::string second = f.Arrive("c.txt");
    EXPECT_TRUE(Eventually([&] { return f.Removed(second); })) << ReadAll(f.logPath);
}

// A given folder moved away may hold anything by now: the full pass comes at
// once, and the countdown starts again after it.
TEST(InstantMode, AGivenFolderMovedAwayBringsTheFullPassAtOnce) {
    Fixture f;
    Window w(f);
    w.StartFollowing();
    fs::rename(f.watched, f.tree.Path("elsewhere"));
    EXPECT_TRUE(Eventually([&] { return w.panel0.text() == "1:00" && w.timer.IsOn(); }))
        << w.panel0.text().toStdString();
}

// Stop while a removal is under way: it finishes, whole, or never began;
// nothing is left aside, and the worker is free at once.
TEST(InstantMode, StopDuringARemovalLeavesNothingHalfDone) {
    using Step = HookedFileSystem::Step;
    for (const Step step : {Step::Lock, Step::SetAside, Step::RemoveFile}) {
        Fixture f;
        Gate gate;
        const auto hooked = HoldingAtStep(gate, step, "b.txt");
        Window w(f, hooked.get());
        w.StartFollowing();
        const std::string copy = f.Arrive("b.txt");
        gate.AwaitHeld();
        w.Click("ButtonStop");
        gate.Release();
        // Well before the longest wait for changes: Stop woke it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form.Working(); }, 10'000));
        EXPECT_TRUE(fs::exists(f.original));
        const std::vector<std::string> names = Names(f.watched);
        if (fs::exists(copy)) {
            EXPECT_THAT(names, ElementsAre("a.txt", "b.txt"));
            EXPECT_EQ(ReadAll(copy), "same");
            EXPECT_THAT(ReadAll(f.logPath), Not(HasSubstr(copy)));
        } else {
            EXPECT_THAT(names, ElementsAre("a.txt"));
            EXPECT_THAT(ReadAll(f.logPath), HasSubstr(copy));
        }
        EXPECT_TRUE(Child<QPushButton>(w.form, "ButtonStart")->isEnabled());
        EXPECT_FALSE(w.timer.IsOn());
    }
}

// A copy whose removal fails stays, whole, and the status bar says why.
TEST(InstantMode, ACopyThatCannotBeRemovedIsKeptAndSaidWhy) {
    Fixture f;
    HookedFileSystem hooked([](HookedFileSystem::Step, std::string_view, std::string_view) {});
    hooked.SetRemovalFault([](HookedFileSystem::Step step, std::string_view) {
        return step == HookedFileSystem::Step::SetAside
                   ? std::optional<SystemError>(SystemError{SystemError::Kind::Other, "refused"})
                   : std::nullopt;
    });
    Window w(f, &hooked);
    w.StartFollowing();
    const std::string copy = f.Arrive("b.txt");
    ASSERT_TRUE(Eventually([&] { return w.panel1.text().startsWith("Kept on arrival: "); }));
    EXPECT_THAT(w.panel1.text().toStdString(), HasSubstr(copy + ": "));
    EXPECT_THAT(w.panel1.text().toStdString(), HasSubstr("refused"));
    EXPECT_EQ(ReadAll(copy), "same");
    EXPECT_THAT(Names(f.watched), ElementsAre("a.txt", "b.txt"));
    EXPECT_THAT(ReadAll(f.logPath), Not(HasSubstr(copy)));
}

// Nothing arriving, the worker waits for changes: Stop ends the wait, not its
// timeout.
TEST(InstantMode, StopWhileFollowingFreesTheWorkerAtOnce) {
    Fixture f;
    Window w(f);
    w.StartFollowing();
    ASSERT_TRUE(w.form.Working());
    w.Click("ButtonStop");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form.Working(); }, 10'000));
    EXPECT_TRUE(Child<QPushButton>(w.form, "ButtonStart")->isEnabled());
}

// Off during the countdown, the folders are let go at once and the countdown
// goes on; on again, they are followed again.
TEST(InstantMode, TheBoxTurnsTheFollowingOffAndOnWhileTheCountdownRuns) {
    Fixture f;
    Window w(f);
    w.StartFollowing();
    auto& box = *Child<QCheckBox>(w.form, "CBoxInstant");
    box.setChecked(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form.Working(); }, 10'000));
    ASSERT_TRUE(w.timer.Fire());
    EXPECT_EQ(w.panel0.text(), "0:59");
    w.panel1.setText({});
    box.setChecked(true);
    w.AwaitFollowing();
    const std::string copy = f.Arrive("b.txt");
    EXPECT_TRUE(Eventually([&] { return !fs::exists(copy); }));
}

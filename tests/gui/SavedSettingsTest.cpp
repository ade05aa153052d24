// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestSupport.h"
#include "Main.h"
#include "PathText.h"
#include "Startup.h"
#include "TempTree.h"
#include "TextFileDialog.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace dupsweep;
using namespace dupsweep::gui;
using dupsweep::test::Child;
using dupsweep::test::MessageBoxCatcher;
using dupsweep::test::OptionsWithoutGeometry;
using dupsweep::test::Paths;
using dupsweep::test::ReadAll;
using dupsweep::test::TempTree;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Lines = std::vector<std::string>;

namespace {

// Checks that what the user sets in the window survives on disk: folders in dir.txt, masks in
// Mask.txt, the other choices in Options.txt, and mask files saved or loaded through the file
// dialogs. Some tests build this window over a temporary settings folder and call Shutdown, which
// writes the files; others hand RunApplication a callback that gets the form and queues the end of
// the run with a zero timer. Settings files a test prepares must be in place before the window is
// built, because construction reads them. A MessageBoxCatcher likewise has to exist before the
// step whose box it records.
struct Window {
    TFormPD form;
    QListWidget& folders = *Child<QListWidget>(form, "ListBoxDir");
    QPlainTextEdit& masks = *Child<QPlainTextEdit>(form, "MemoMask");

    explicit Window(std::optional<std::string> settingsFolder = std::nullopt)
        : form(std::move(settingsFolder)) {}
    // Waits for the work the click may have started, so the caller's next check sees its result
    // and not a half-done state.
    void Click(const char* button) {
        Child<QPushButton>(form, button)->click();
        test::AwaitWork(form);
    }
};

// The members build on one another in this order: the tree gives the path, and the path gives the
// file names. The path ends in a slash because file names are appended to it directly.
struct TempSettings {
    TempTree tree;
    std::string path = tree.Root() + "/";
    std::string dirTxt = path + "dir.txt";
    std::string maskTxt = path + "Mask.txt";
};

// Uses lstat because stat would follow the link, and on a link to itself that fails, which would
// look the same as no link at all. A missing path gives false.
bool IsSymlink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The entries of the dialog's own file type selector, as the user sees them.
QStringList ShownFileTypes(QFileDialog& dialog) {
    QStringList shown;
    // fileTypeCombo is the object name Qt gives the selector in its own dialog. A native dialog
    // has no such child, and the list then comes back empty.
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < types->count(); ++i)
            shown.push_back(types->itemText(i));
    }
    return shown;
}

} // namespace

TEST(SettingsFiles, AFirstStartShowsTheStartTextAndWritesItAtTheEnd) {
    TempSettings s;
    Window w(s.path);
    EXPECT_EQ(w.folders.count(), 0);
    EXPECT_EQ(w.masks.toPlainText(), "*.*\n");

    // Nothing was edited, so this also shows that the start text itself is saved, with its line
    // break turned from LF to CRLF, and that an empty folder list gives an empty file.
    w.form.Shutdown();

    EXPECT_EQ(ReadAll(s.maskTxt), "*.*\r\n");
    EXPECT_EQ(ReadAll(s.dirTxt), "");
}

TEST(SettingsFiles, AreReadAtStartAndWrittenBackWithCrLfAndTheirBytes) {
    // The two files follow different rules for the last line. The folder list ends each entry with
    // a break, so "/a\n/b\n\n/c" gains one after /c, and its blank line stays an entry. The mask
    // text keeps its ending as it was: "*.a\r*.b" comes back as "*.a\r\n*.b" with no break added.
    const struct {
        const char* name;
        // These are std::string and not const char* so that a case can hold a NUL: the explicit
        // length 7 keeps the bytes after it, which a plain literal would lose before the file is
        // even written.
        std::string dirBytes, maskBytes;
        Lines folders;
        QString box;
        std::string dirAfter, maskAfter;
    } cases[] = {
        {"LF only, blank line, no final break", "/a\n/b\n\n/c", "*.txt\n*.dat\n",
         Lines{"/a", "/b", "", "/c"}, "*.txt\n*.dat\n", "/a\r\n/b\r\n\r\n/c\r\n",
         "*.txt\r\n*.dat\r\n"},
        {"CR only, a root", "/data/x\r/\r", "*.a\r*.b", Lines{"/data/x", "/"}, "*.a\n*.b",
         "/data/x\r\n/\r\n", "*.a\r\n*.b"},
        {"empty files", "", "", Lines{}, "", "", ""},
        {"NUL ends the text", std::string("/a\r\n\0/b", 7), std::string("*.a\0*.b", 7), Lines{"/a"},
         "*.a", "/a\r\n", "*.a"},
        {"bytes that are not UTF-8", "/d\xff\r\n", "*.d\xe9t\r\n", Lines{"/d\xff"},
         QString::fromUtf8("*.d\xe9t\n"), "/d\xff\r\n", "*.d\xe9t\r\n"},
    };
    for (const auto& c : cases) {
        TempSettings s;
        s.tree.Write("dir.txt", c.dirBytes);
        s.tree.Write("Mask.txt", c.maskBytes);
        {
            // The byte \xe9 shows in the box as a replacement character, which cannot be turned
            // back into the byte. The expected \xe9 in Mask.txt therefore requires the form to
            // keep the original bytes beside the shown text.
            Window w(s.path);
            EXPECT_EQ(Paths(w.folders), c.folders) << c.name;
            EXPECT_EQ(w.masks.toPlainText(), c.box) << c.name;
            w.form.Shutdown();
        }
        EXPECT_EQ(ReadAll(s.dirTxt), c.dirAfter) << c.name;
        EXPECT_EQ(ReadAll(s.maskTxt), c.maskAfter) << c.name;
    }
}

TEST(SettingsFiles, AFileThatCouldNotBeReadIsShownAndKept) {
    TempSettings s;
    // A link to itself exists but cannot be opened, even for root.
    ASSERT_EQ(symlink("dir.txt", s.dirTxt.c_str()), 0);
    s.tree.Write("Mask.txt", "*.keep\r\n");
    // Made before the window, because the failed read is reported while the window is being
    // constructed.
    MessageBoxCatcher boxes;

    Window w(s.path);
    // An ASSERT, since the text of the first box is indexed below and an empty list would make
    // that invalid.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Error));
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
              "Cannot open file \"" + s.dirTxt + "\". Too many levels of symbolic links.");
    EXPECT_EQ(w.masks.toPlainText(), "*.*\n"); // Mask.txt not read after the failure
    // Gives Shutdown a changed list to write. If it wrote after the failed read, the link would be
    // replaced or a second box would report the failure.
    AddPathItem(w.folders, "/new");
    w.form.Shutdown();

    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(IsSymlink(s.dirTxt));
    // The box showed the start text, so writing it back would have replaced the user's masks with
    // "*.*".
    EXPECT_EQ(ReadAll(s.maskTxt), "*.keep\r\n");
}

TEST(SettingsFiles, AFailedWriteIsShownAndTheOtherFileIsNotWritten) {
    TempSettings s;
    // A directory under the name Mask.txt makes creating the file fail for any user, root
    // included, which permission bits would not do. It is not empty, so it cannot simply be
    // removed as an empty one either.
    s.tree.MakeDir("Mask.txt/in-the-way");
    MessageBoxCatcher boxes;
    Window w(s.path);
    AddPathItem(w.folders, "/a");

    w.form.Shutdown();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Error));
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
              "Cannot create file \"" + s.maskTxt + "\". Is a directory.");
    // A failure on Mask.txt ends the saving before dir.txt is created, although there was a folder
    // to save.
    EXPECT_FALSE(std::filesystem::exists(s.dirTxt));
}

// Ended by a signal, nobody may be there to answer a box: the failure goes
// to stderr and the program ends.
TEST(SettingsFiles, AFailedWriteAtASignalsEndGoesToStderrNotToABox) {
    TempSettings s;
    s.tree.MakeDir("Mask.txt/in-the-way");
    MessageBoxCatcher boxes;
    ::testing::internal::CaptureStderr();
    // The signal is raised from a zero timer, so it arrives once the event loop is running and not
    // in the middle of the setup. The status is still 0: a failed save does not change how the
    // program ends.
    const int status = RunApplication(
        s.path, [&](TFormPD&, TFormDir&) { QTimer::singleShot(0, [] { std::raise(SIGTERM); }); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_THAT(boxes.Boxes(), IsEmpty());
    EXPECT_THAT(err, ::testing::HasSubstr("Cannot create file \"" + s.maskTxt + "\""));
}

TEST(SettingsFiles, ARestartOfTheProgramKeepsTheFoldersMasksSubfoldersAndMinutes) {
    TempSettings s;
    // Besides a plain path, these cover the root, which is nothing but a separator, and a name
    // whose byte \xff is not valid UTF-8 and would be lost in a plain conversion to text.
    const Lines folders{"/data/a", "/", "/d\xff"};
    MessageBoxCatcher boxes;
    RunApplication(s.path, [&](TFormPD& form, TFormDir&) {
        for (const std::string& folder : folders)
            AddPathItem(*Child<QListWidget>(form, "ListBoxDir"), folder);
        Child<QPlainTextEdit>(form, "MemoMask")->setPlainText("*.jpg\n*.png");
        Child<QCheckBox>(form, "CBoxSubDir")->setChecked(true);
        Child<QLineEdit>(form, "EditTime")->setText("30");
        // Button1 ends this run, while the second run ends by closing the form, so both ways out
        // are used. The timer is tied to the form and cannot fire after the form is gone.
        QTimer::singleShot(0, &form, [&form] { Child<QPushButton>(form, "Button1")->click(); });
    });
    // The comparison is exact, so it also shows that no action= or instant= line appears when
    // neither was read nor set.
    EXPECT_EQ(OptionsWithoutGeometry(s.path + "Options.txt"), "subdirs=1\r\nminutes=30\r\n");

    Lines foldersAfter;
    QString masksAfter;
    bool subdirsAfter = false;
    QString minutesAfter;
    // The second run gets nothing but the files of the first. The values are copied out inside the
    // callback, where the form is known to be alive, and compared after the run.
    RunApplication(s.path, [&](TFormPD& form, TFormDir&) {
        foldersAfter = Paths(*Child<QListWidget>(form, "ListBoxDir"));
        masksAfter = Child<QPlainTextEdit>(form, "MemoMask")->toPlainText();
        subdirsAfter = Child<QCheckBox>(form, "CBoxSubDir")->isChecked();
        minutesAfter = Child<QLineEdit>(form, "EditTime")->text();
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    });

    EXPECT_EQ(foldersAfter, folders);
    EXPECT_EQ(masksAfter, "*.jpg\n*.png");
    EXPECT_TRUE(subdirsAfter);
    EXPECT_EQ(minutesAfter, "30");
    EXPECT_THAT(boxes.Boxes(), IsEmpty());
}

// The window's place and size are kept as geometry=; a place off the screen
// comes back on it, and without the key the window opens as designed.
TEST(SettingsFiles, TheWindowsPlaceAndSizeAreKeptAndComeBackOnTheScreen) {
    const struct {
        const char* options;
        QRect opened; // an empty one: whatever place the desktop gives
    } cases[] = {
        {"geometry=40,60,700,520\r\n", QRect(40, 60, 700, 520)},
        {"subdirs=1\r\ngeometry=5000,-5000,700,520\r\n", QRect(100, 0, 700, 520)},
        {"geometry=10,10,0,400\r\nminutes=7\r\n", QRect(0, 0, 622, 540)},
        {"minutes=7\r\n", QRect(0, 0, 622, 540)},
    };
    for (const auto& c : cases) {
        TempSettings s;
        s.tree.Write("Options.txt", c.options);
        QRect opened;
        RunApplication(s.path, [&](TFormPD& form, TFormDir&) {
            // Taken before the timer below moves the window, so it is the place the start gave it.
            opened = form.geometry();
            QTimer::singleShot(0, &form, [&form] {
                // Differs from the place and size in each case above, so finding it in the file
                // proves that the closing state was written and not the line that was read.
                form.setGeometry(20, 30, 610, 450);
                form.close();
            });
        });
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The top left corner of the expected rectangle picks the check. (100, 0) stands for a
        // window moved in from 5000,-5000: at 700 wide its right edge is 100 + 700 - 1 = 799, the
        // last column of a screen 800 wide, but the real screen is asked so that other widths pass
        // too. (0, 0) compares the size only, which covers the missing key and the width of 0,
        // where the designed 622 by 540 applies. Other corners must match exactly.
        if (c.opened.topLeft() == QPoint(100, 0)) {
            // Moved in: its right edge on the screen's, its top below the title bar.
            EXPECT_EQ(opened.right(), screen.right()) << c.options;
            EXPECT_GE(opened.top(), screen.top()) << c.options;
            EXPECT_EQ(opened.size(), c.opened.size()) << c.options;
        } else if (c.opened.topLeft() == QPoint(0, 0)) {
            EXPECT_EQ(opened.size(), c.opened.size()) << c.options;
        } else {
            EXPECT_EQ(opened, c.opened) << c.options;
        }
        EXPECT_THAT(ReadAll(s.path + "Options.txt"),
                    ::testing::HasSubstr("geometry=20,30,610,450\r\n"))
            << c.options;
    }
}

TEST(MaskFiles, SaveWritesTheBoxWithCrLfWhateverTheEncodingAndReplacesWithoutAsking) {
    const struct {
        QString box;
        const char* encoding;
        std::string bytes;
    } cases[] = {
        {"*.a\n*.b", "ANSI", "*.a\r\n*.b"},
        {"*.a\n*.b\n", "UTF-8", "*.a\r\n*.b\r\n"},
        {"", "Unicode", ""},
    };
    TempTree tree;
    // At 26 bytes this is longer than what the first case writes, 8 bytes, so a save that did not
    // cut the file would leave a tail. The cases share the file, and the last one must shorten it
    // from 10 bytes to none, without even a byte order mark.
    const std::string file = tree.Write("old.mask", "old content that is longer");
    for (const auto& c : cases) {
        Window w;
        w.masks.setPlainText(c.box);
        // Runs in place of showing the dialog: it can set the dialog up as a user would, and
        // returns the chosen path, or nullopt for a cancel.
        w.form.SetFileDialogRun([&](QFileDialog& dialog) -> std::optional<QString> {
            EncodingSelector(dialog)->setCurrentText(QString::fromLatin1(c.encoding));
            return QString::fromStdString(file);
        });
        w.Click("ButtonMSave");
        EXPECT_EQ(ReadAll(file), c.bytes) << c.encoding;
    }
}

TEST(MaskFiles, TheDialogsOfferMaskFilesAnEncodingAndTheLastChoice) {
    TempTree tree;
    const std::string first = tree.Write("first.mask", "*.x");
    for (const char* button : {"ButtonMSave", "ButtonMLoad"}) {
        // A new window for each button, so the first click has no earlier choice to offer.
        Window w;
        std::vector<QStringList> offered;
        std::optional<QString> choice = QString::fromStdString(first);
        w.form.SetFileDialogRun([&](QFileDialog& dialog) {
            // The selectors inspected below are widgets inside Qt's own dialog; a native one would
            // not expose them.
            EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(ShownFileTypes(dialog), QStringList({"*.mask", "*.*"}));
            const QComboBox* encoding = EncodingSelector(dialog);
            EXPECT_EQ(encoding->itemText(0), "ANSI");
            EXPECT_EQ(encoding->count(), 6);
            EXPECT_TRUE(std::ranges::any_of(dialog.findChildren<QLabel*>(), [&](QLabel* label) {
                return label->text() == "Encoding:" && label->buddy() == encoding;
            }));
            // Recorded before this run makes its choice, so the second entry shows what the dialog
            // remembered from the first click.
            offered.push_back(dialog.selectedFiles());
            dialog.selectNameFilter("*.* (*)");
            return std::exchange(choice, std::nullopt); // the second time: cancelled
        });
        w.Click(button);
        // Marks the file between the clicks. The first Save has written the box over it, so only a
        // second write could remove this text.
        tree.Write("first.mask", "*.y");
        w.Click(button);
        EXPECT_EQ(ReadAll(first), "*.y") << button; // a cancelled Save writes nothing
        ASSERT_EQ(offered.size(), 2u);
        EXPECT_THAT(offered[1], ElementsAre(QString::fromStdString(first))) << button;
        // Found as a child of the form after both runs, so the dialog outlives its run and can
        // carry the file and filter choice along.
        auto* dialog = w.form.findChild<QFileDialog*>(QString::fromLatin1(
            button == std::string("ButtonMSave") ? "SaveTextFileDialog" : "OpenTextFileDialog"));
        EXPECT_EQ(dialog->acceptMode(), button == std::string("ButtonMSave")
                                            ? QFileDialog::AcceptSave
                                            : QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->selectedNameFilter(), "*.*"); // shown without its pattern
    }
}

TEST(MaskFiles, LoadReplacesTheBoxByTheMaskRuleAndAFailureLeavesIt) {
    TempTree tree;
    // The length 11 takes the text past the NUL, which a plain literal would not. Loading must
    // stop at the NUL and show just the 8 bytes before it.
    const std::string lfOnly = tree.Write("lf.mask", std::string("*.a\n*.b\n\0*.c", 11));
    const std::string missing = tree.Path("missing.mask");
    MessageBoxCatcher boxes;
    Window w;
    std::optional<QString> choice;
    // Captures the variable by reference, so each click below gets the value assigned just before
    // it.
    w.form.SetFileDialogRun([&](QFileDialog&) { return choice; });

    choice = QString::fromStdString(lfOnly);
    w.Click("ButtonMLoad");
    EXPECT_EQ(w.masks.toPlainText(), "*.a\n*.b\n");

    choice = QString::fromStdString(missing);
    w.Click("ButtonMLoad");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Kinds(), Each(BoxKind::Error));
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
              "Cannot open file \"" + missing + "\". No such file or directory.");
    EXPECT_EQ(w.masks.toPlainText(), "*.a\n*.b\n");

    // A cancel leaves the box alone, as the failed load did.
    choice = std::nullopt;
    w.Click("ButtonMLoad");
    EXPECT_EQ(w.masks.toPlainText(), "*.a\n*.b\n");
}

// An installed window keeps its settings in the configuration folder even
// where the build-tree rule would take the executable's writable folder, as
// this test's own folder is.
TEST(InstalledSettings, LiveInTheConfigurationFolderOnly) {
    TempTree home;
    ASSERT_NE(SettingsFolder(), home.Root() + "/.config/dupsweep/"); // the build-tree rule
    // The XDG rule is that a relative XDG_CONFIG_HOME is ignored, so "relative" must give the same
    // folder under HOME as an unset variable.
    const struct {
        const char* xdgConfigHome; // nullptr: unset
        std::string expected;
    } cases[] = {{"/cfg", "/cfg/dupsweep/"},
                 {nullptr, home.Root() + "/.config/dupsweep/"},
                 {"relative", home.Root() + "/.config/dupsweep/"}};
    const char* savedHome = std::getenv("HOME");
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, because the pointers from getenv may no longer be valid
    // after it. The optional keeps an unset XDG_CONFIG_HOME apart from an empty one, so it can be
    // unset again at the end.
    const std::string homeBefore = savedHome ? savedHome : "";
    const std::optional<std::string> xdgBefore =
        savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
    setenv("HOME", home.Root().c_str(), 1);
    for (const auto& c : cases) {
        if (c.xdgConfigHome)
            setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // An EXPECT and not an ASSERT: leaving the test here would skip the restoring below and
        // let later tests in this process run with the changed environment.
        EXPECT_EQ(ConfigHomeSettingsFolder(), c.expected)
            << (c.xdgConfigHome ? c.xdgConfigHome : "");
    }
    setenv("HOME", homeBefore.c_str(), 1);
    if (xdgBefore)
        setenv("XDG_CONFIG_HOME", xdgBefore->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// The action box shows the action of Options.txt and writes back the one
// chosen; a name it does not know stays chosen and written back as it was,
// and removes nothing.
TEST(SettingsFiles, TheActionBoxFollowsOptionsTxtAndAnUnknownActionRemovesNothing) {
    TempSettings s;
    TempTree tree;
    tree.Write("a.bin", "same");
    const std::string copy = tree.Write("b.bin", "same");
    s.tree.Write("Options.txt", "action=hardlink\r\n");
    MessageBoxCatcher boxes;
    QString shown;
    RunApplication(s.path, [&](TFormPD& form, TFormDir&) {
        auto* box = Child<QComboBox>(form, "ComboAction");
        shown = box->currentText();
        // Looks the entry up by the name stored with it, the one written to Options.txt, and not
        // by the label shown, as "hardlink" is shown as "Hard link".
        box->setCurrentIndex(box->findData(QStringLiteral("trash")));
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    });
    EXPECT_EQ(shown, "Hard link");
    // The file held just the action, so subdirs=0 and minutes=5 are the window's defaults, written
    // out along with it.
    EXPECT_EQ(OptionsWithoutGeometry(s.path + "Options.txt"),
              "subdirs=0\r\nminutes=5\r\naction=trash\r\n");

    s.tree.Write("Options.txt", "action=shred\r\n");
    RunApplication(s.path, [&](TFormPD& form, TFormDir&) {
        shown = Child<QComboBox>(form, "ComboAction")->currentText();
        AddPathItem(*Child<QListWidget>(form, "ListBoxDir"), tree.Root());
        Child<QPushButton>(form, "ButtonSOne")->click();
        // The deletion works on the pass's results, so the search has to finish before the next
        // click; otherwise the copy could survive merely because nothing was listed yet.
        test::AwaitWork(form);
        Child<QPushButton>(form, "ButtonDuDelAll")->click();
        QTimer::singleShot(0, &form, [&form] { form.close(); });
    });
    EXPECT_EQ(shown, "Unknown: shred");
    EXPECT_TRUE(std::filesystem::exists(copy));
    // The catcher spans both runs, so the single box also shows that reading an unknown action at
    // the start raises none; the attempt to delete does.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_THAT(boxes.Boxes()[0].text.toStdString(), ::testing::HasSubstr("\"shred\""));
    EXPECT_THAT(ReadAll(s.path + "Options.txt"), ::testing::HasSubstr("action=shred\r\n"));
}

// The "instant" box shows instant= as read and writes it back as it stands,
// where the command line's --options-file reads it; no line while it was
// never read nor ticked.
TEST(SettingsFiles, TheInstantBoxRoundTripsOptionsTxt) {
    const struct {
        const char* read;
        std::optional<bool> tick;
        bool shown;
        const char* written;
    } cases[] = {
        {"", std::nullopt, false, ""},
        {"instant=1\r\n", std::nullopt, true, "instant=1\r\n"},
        {"instant=0\r\n", std::nullopt, false, "instant=0\r\n"},
        {"", true, false, "instant=1\r\n"},
        {"instant=1\r\n", false, true, "instant=0\r\n"},
    };
    for (const auto& c : cases) {
        TempSettings s;
        s.tree.Write("Options.txt", std::string("minutes=7\r\n") + c.read);
        // Starts as the opposite of what is expected, so the check fails if the timer's callback
        // never runs.
        bool shown = !c.shown;
        RunApplication(s.path, [&](TFormPD& form, TFormDir&) {
            QTimer::singleShot(0, &form, [&] {
                auto& box = *Child<QCheckBox>(form, "CBoxInstant");
                shown = box.isChecked();
                // Asks whether there is a value, not whether it is true: nullopt leaves the box
                // alone, while a held false unticks it, which turns instant=1 into instant=0 and
                // does not drop the line.
                if (c.tick)
                    box.setChecked(*c.tick);
                form.close();
            });
        });
        EXPECT_EQ(shown, c.shown) << c.read;
        EXPECT_EQ(OptionsWithoutGeometry(s.path + "Options.txt"),
                  std::string("subdirs=0\r\nminutes=7\r\n") + c.written)
            << c.read;
    }
}

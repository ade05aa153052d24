// SPDX-License-Identifier: GPL-3.0-or-later
#include "Language.h"
#include "GetNameDir.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "PathText.h"
#include "StatusPanel.h"
#include "TempTree.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTranslator>
#include <QTreeView>

#include <climits>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace dupsweep;
using namespace dupsweep::gui;
using dupsweep::test::Child;
using dupsweep::test::MessageBoxCatcher;
using dupsweep::test::OptionsWithoutGeometry;
using dupsweep::test::TempTree;
using dupsweep::test::ToolTipAt;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Passes every text through the catalogue of `code` and keeps those it does
// not hold: installed last, it is asked first for every text of ours.
class MissRecorder : public QTranslator {
  public:
    // Installed after the window's own catalogue, so Qt asks this one first. Installing it makes
    // the application post a language change to its windows; sending those events here makes them
    // fetch their texts again before the constructor returns. A failed load is not reported here:
    // the test must check Loaded().
    explicit MissRecorder(const std::string& code) {
        m_loaded = load(QStringLiteral(":/i18n/dupsweep_%1.qm").arg(QString::fromStdString(code)));
        QCoreApplication::installTranslator(this);
        QCoreApplication::sendPostedEvents(nullptr,
                                           QEvent::LanguageChange); // retranslated through us
    }
    // Taken out while m_misses still lives; QTranslator's own destructor would do it only after
    // that set was destroyed.
    ~MissRecorder() override { QCoreApplication::removeTranslator(this); }
    bool Loaded() const { return m_loaded; }
    const std::set<std::string>& Misses() const { return m_misses; }

    // Looks the text up as usual and returns the result unchanged, so on a miss Qt goes on to the
    // next translator and the window looks the same as without the recorder. A miss is kept as
    // context and source, such as "TFormPD: Dubl".
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        QString found = QTranslator::translate(context, source, disambiguation, n);
        // Qt's own classes bring their own catalogues.
        if (found.isEmpty() && source && *source && context && context[0] != 'Q')
            m_misses.insert(std::string(context) + ": " + source);
        return found;
    }

  private:
    bool m_loaded = false;
    // Mutable because Qt calls translate() as a const method; a set, so that a text asked for
    // repeatedly is listed once.
    mutable std::set<std::string> m_misses;
};

// The languages a test chooses end with it: the next window opens with the
// designed texts.
struct DesignedTextsAfter {
    // Declare it first in a test: it is then destroyed last, after the windows, also when an
    // ASSERT leaves the test early.
    ~DesignedTextsAfter() { UseLanguage(std::nullopt); }
};

// Every text a reader meets in `window`, by where it stands: the caption,
// each control's text and tooltip, group titles, choices, menus and headers.
// Texts that are data (paths, masks, minutes, the volumes) are not ours.
std::map<std::string, QString> ShownTexts(QWidget& window) {
    // Keys are object names, with a suffix where one control has several texts: "ButtonDAdd" for
    // the text, "ButtonDAdd tooltip" for its tooltip. The same key in two languages means the same
    // place, which lets the tests compare them.
    std::map<std::string, QString> texts;
    const auto put = [&](const QString& where, const QString& text) {
        texts[where.toStdString()] = text;
    };
    put(QStringLiteral("caption"), window.windowTitle());
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        QString name = widget->objectName();
        // Widgets without a name, or with the "qt_" prefix that Qt gives its internal ones, are
        // not ours to translate.
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")))
            continue;
        // Another window's, but for what we add to the text file dialogs:
        // the rest of those is Qt's.
        if (QWidget* other = widget->window(); other != &window) {
            if (!qobject_cast<QFileDialog*>(other) || !name.startsWith(QStringLiteral("Encoding")))
                continue;
            // The dialog's name goes in front, so that controls of the same name in two dialogs do
            // not overwrite each other.
            name = other->objectName() + QLatin1Char(' ') + name;
        }
        // isHidden() and not isVisible(): in a window that was never shown nothing is visible, yet
        // its controls count as hidden only when hidden explicitly.
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->isHidden())
            put(name, button->text());
        if (auto* box = qobject_cast<QGroupBox*>(widget))
            put(name, box->title());
        // A buddy marks a label that names a control; labels without one are left out, since they
        // may show data.
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            put(name, label->text());
        if (name == QStringLiteral("ComboAction")) {
            auto* combo = qobject_cast<QComboBox*>(widget);
            for (int i = 0; i < combo->count(); ++i)
                put(name + QStringLiteral("[%1]").arg(i), combo->itemText(i));
        }
        if (auto* view = qobject_cast<QTreeView*>(widget); view && view->model()) {
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                const QString header = view->model()->headerData(c, Qt::Horizontal).toString();
                // Columns without a header are skipped, or the tests' check for empty texts would
                // fail on them.
                if (!header.isEmpty())
                    put(name + QStringLiteral(" header %1").arg(c), header);
            }
        }
        // The kinds of widget that must explain themselves. Their tooltip is stored even when it
        // is empty, so that the tests' check for empty texts catches a control without one.
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QProgressBar*>(widget) ||
            dynamic_cast<StatusPanel*>(widget) != nullptr;
        // The tooltip of the folder being chosen ends with its path.
        if (control && name != QStringLiteral("EditDir"))
            put(name + QStringLiteral(" tooltip"), widget->toolTip());
        for (QAction* action : widget->actions()) {
            put(action->objectName(), action->text());
            // One level of menu is enough to reach the language choices; the entries are keyed by
            // their own names, such as "ActionLanguage_ru".
            if (QMenu* menu = action->menu()) {
                for (QAction* choice : menu->actions())
                    put(choice->objectName(), choice->text());
            }
        }
    }
    return texts;
}

bool HasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// Digits and punctuation belong to neither script, so a text such as "5:00" is neither Latin nor
// Cyrillic. An empty text gives false in both functions.
bool HasLatin(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Latin; });
}

// Both windows over one settings folder, which outlives them so that a test can close them, read
// what they wrote and open them again. The members are destroyed in reverse order: the chooser
// goes before the form it was made with.
struct Windows {
    TempTree settings;
    std::string folder = settings.Root() + "/";
    std::unique_ptr<TFormPD> form;
    std::unique_ptr<TFormDir> chooser;

    // The options are written before the form is made, as if left by an earlier run. Without
    // options there is no Options.txt at all, as on a first start.
    explicit Windows(const std::string& options = {}) {
        if (!options.empty())
            settings.Write("Options.txt", options);
        Open();
    }
    // The form is given a plain pointer to the chooser; this struct owns both.
    void Open() {
        form = std::make_unique<TFormPD>(folder);
        chooser = std::make_unique<TFormDir>(form.get());
        form->AttachFolderChooser(chooser.get());
    }
    void Reopen() {
        Close();
        Open();
    }
    // The chooser is detached before it is destroyed, so the form is not left with a dangling
    // pointer. The tests read Options.txt after this call. The form is then null: Text() and
    // Choice() need Open() first.
    void Close() {
        form->AttachFolderChooser(nullptr);
        chooser.reset();
        form->Shutdown();
        form.reset();
    }
    QString Text(const char* name) { return Child<QAbstractButton>(*form, name)->text(); }
    // The name must be one the menu holds, as the pointer found is not checked.
    QAction& Choice(const char* name) {
        return *Child<QMenu>(*form, "LanguageMenu")->findChild<QAction*>(QString::fromLatin1(name));
    }
};

} // namespace

// Seconds are padded to two digits, minutes are not. A negative count gets one sign in front of
// the whole: -61 is one minute and one second, "-1:01". The extremes are 35791394 * 60 =
// 2147483640, plus 7 for INT_MAX and plus 8 for INT_MIN; the latter has no positive counterpart in
// an int, so the seconds are held as long long.
TEST(Language, CountdownIsMinutesAndSeconds) {
    const struct {
        long long seconds;
        const char* shown;
    } cases[] = {
        {300, "5:00"},
        {299, "4:59"},
        {60, "1:00"},
        {59, "0:59"},
        {9, "0:09"},
        {0, "0:00"},
        {-1, "-0:01"},
        {-61, "-1:01"},
        {6000000, "100000:00"},
        {INT_MAX, "35791394:07"},
        {INT_MIN, "-35791394:08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountdownText(c.seconds).toStdString(), c.shown) << c.seconds;
}

// The largest count of minutes is read whole in its panel, not cut.
TEST(Language, TheCountdownPanelHoldsTheLargestCount) {
    TFormPD form;
    auto timer = std::make_unique<test::DrivenTimer>();
    // Taken before the move: the form owns the timer afterwards, but the object stays at the same
    // address.
    test::DrivenTimer& ticks = *timer;
    form.SetTimer(std::move(timer));
    form.show();
    // The most whole minutes whose seconds, 2147483640, still fit in a 32-bit int.
    Child<QLineEdit>(form, "EditTime")->setText(QStringLiteral("35791394"));
    Child<QPushButton>(form, "ButtonStart")->click();
    ASSERT_TRUE(ticks.Fire());
    // Widths are measured next, so pending layout requests must be carried out first; otherwise
    // the panel could still have its old size.
    QApplication::sendPostedEvents();
    form.layout()->activate();
    auto& panel = *Child<StatusPanel>(form, "StatusPanel0");
    // The first tick has taken one second off 35791394:00.
    EXPECT_EQ(panel.text(), "35791393:59");
    // The text has the contents' width less a margin on both sides.
    EXPECT_GE(panel.contentsRect().width() - 2 * StatusPanel::TextMargin,
              panel.fontMetrics().horizontalAdvance(panel.text()));
    Child<QPushButton>(form, "ButtonStop")->click();
    EXPECT_EQ(panel.width(), 70); // as designed once the count is over
}

// No language, or one we do not know: no catalogue, every text as designed,
// and the line written back as it was read.
TEST(Language, WithoutAKnownLanguageEveryTextIsTheDesignedOne) {
    // Three ways to have no language in use: no line at all, a code without a catalogue, and an
    // empty value.
    for (const std::string options : {"", "language=fr\r\n", "language=\r\n"}) {
        Windows w(options);
        EXPECT_EQ(LanguageInUse(), std::nullopt) << options;
        // Qt returns the source text itself when no installed translator knows it.
        EXPECT_EQ(QCoreApplication::translate("TFormPD", "Dubl"), "Dubl") << options;
        EXPECT_EQ(w.form->windowTitle(), "searching and removing reiterative files (поиск и "
                                         "удаление повторяющихся файлов)");
        const std::pair<const char*, const char*> designed[] = {
            {"ButtonDAdd", "Add (добав. папку)"},
            {"ButtonDDel", "Del(удал. папку)"},
            {"ButtonDDelAll", "Dir Del All (удал.все)"},
            {"ButtonMSave", "Save"},
            {"ButtonMLoad", "Load"},
            {"CBoxSubDir", "+SubDir"},
            {"ButtonDuStat", "Statistika"},
            {"ButtonDuDel", "Del (удалить файл)"},
            {"ButtonDuDelAll", "Del All (удалить все)"},
            {"Button1", "E&xit (Выход)"},
            {"ButtonStart", "Start"},
            {"ButtonStop", "Stop"},
            {"ButtonSOne", "Start One"},
        };
        for (const auto& [name, text] : designed)
            EXPECT_EQ(w.Text(name), QString::fromUtf8(text)) << name;
        const std::pair<const char*, const char*> groups[] = {{"GBoxDir", "Dir"},
                                                              {"GroupBox1", "Masks"},
                                                              {"GBoxDubl", "Dubl"},
                                                              {"GBoxKontrol", "Kontrol"}};
        for (const auto& [name, title] : groups)
            EXPECT_EQ(Child<QGroupBox>(*w.form, name)->title(), title) << name;
        EXPECT_EQ(Child<QLabel>(*w.form, "LabelTime")->text(), "min");
        EXPECT_EQ(w.chooser->windowTitle(), "Выбор папки");
        EXPECT_EQ(Child<QGroupBox>(*w.chooser, "GroupBox1")->title(), "Выбранная папка");
        EXPECT_EQ(Child<QPushButton>(*w.chooser, "Button1")->text(), "Принять");
        EXPECT_EQ(Child<QPushButton>(*w.chooser, "Button2")->text(), "Отказаться");
        EXPECT_TRUE(w.Choice("ActionDesignedTexts").isChecked());
        // Each control is still said what it does.
        for (const auto& [where, text] : ShownTexts(*w.form))
            EXPECT_FALSE(text.isEmpty()) << where;
        w.Close();
        const std::string kept = OptionsWithoutGeometry(w.folder + "Options.txt");
        // Without options no language line may appear in the file. Otherwise the line is searched
        // for together with its "\r\n", so a changed code or line ending does not match.
        EXPECT_EQ(kept.find("language="), options.empty() ? std::string::npos : kept.find(options))
            << kept;
    }
}

// Every text of both windows comes from the catalogue: one it lacks fails
// here. English names what each button does; Russian leaves nothing in the
// designed English.
TEST(Language, EachCatalogueHoldsEveryTextOfBothWindows) {
    DesignedTextsAfter after;
    // The designed texts are gathered from windows of their own, closed before a language is
    // loaded, and serve below to tell which texts Russian has to replace.
    std::map<std::string, QString> designed;
    {
        Windows w;
        designed = ShownTexts(*w.form);
        // The prefix keeps the windows apart: both have a "GroupBox1" and a "Button1".
        for (auto& [where, text] : ShownTexts(*w.chooser))
            designed["chooser " + where] = text;
    }
    TempTree tree; // two copies of one file, for the texts of a list
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        tree.Write(name, "same");
    for (const std::string code : {"en", "ru"}) {
        Windows w("language=" + code + "\r\n");
        AddPathItem(*Child<QListWidget>(*w.form, "ListBoxDir"), tree.Root());
        ASSERT_EQ(LanguageInUse(), code);
        // Made after the windows, so that it stands before the catalogue they loaded and the texts
        // already on show are fetched once more through it. Texts made later, such as the boxes
        // and the list's tooltip, pass through it as they are built.
        MissRecorder recorder(code);
        ASSERT_TRUE(recorder.Loaded()) << code;
        // In place before About is triggered, or a real box would open and wait for a user.
        MessageBoxCatcher boxes;
        Child<QStatusBar>(*w.form, "StatusBar")->actions().front()->trigger(); // About
        std::map<std::string, QString> shown = ShownTexts(*w.form);
        for (auto& [where, text] : ShownTexts(*w.chooser))
            shown["chooser " + where] = text;
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        shown["About"] = boxes.Boxes()[0].text;
        // A real pass over the tree, since the size tooltip and the question about deleting exist
        // only once copies are listed.
        Child<QPushButton>(*w.form, "ButtonSOne")->click();
        test::AwaitWork(*w.form);
        auto& listed = *Child<QAbstractItemView>(*w.form, "ListBoxDubl");
        shown["size tooltip"] = ToolTipAt(listed, 0, 1);
        // Both languages use the same tree: a Yes in the English round would delete the copies,
        // and the Russian round would have none to list.
        boxes.Answer({false, false});
        Child<QPushButton>(*w.form, "ButtonDuDelAll")->click(); // answered No
        // Questions() leaves the About box out, so the deletion's question is the first and only
        // one.
        ASSERT_EQ(boxes.Questions().size(), 1u);
        shown["Del All question"] = boxes.Questions()[0];

        EXPECT_THAT(recorder.Misses(), IsEmpty()) << code;
        for (const auto& [where, text] : shown) {
            if (where == "ActionLanguage_en" || where == "ActionLanguage_ru")
                continue; // each language's name as its readers write it
            EXPECT_FALSE(text.isEmpty()) << code << " " << where;
            const auto before = designed.find(where);
            // Russian must bring Cyrillic wherever the designed text has Latin letters: "Add
            // (добав. папку)" has some, so its translation is checked, while the chooser's
            // "Принять" has none and is not. Texts gathered only here, such as About, have no
            // designed form to compare with, so their own letters decide.
            if (code == "ru" && HasLatin(before == designed.end() ? text : before->second)) {
                EXPECT_TRUE(HasCyrillic(text)) << where << ": " << text.toStdString();
            }
            // English is stricter: no Cyrillic letter may remain in a text, whatever the designed
            // one was.
            if (code == "en") {
                EXPECT_FALSE(HasCyrillic(text)) << where << ": " << text.toStdString();
            }
        }
        if (code == "en") {
            EXPECT_EQ(w.Text("ButtonDDel"), "Remove folder");
            EXPECT_EQ(w.Text("ButtonDuDel"), "Delete file");
            EXPECT_EQ(w.form->windowTitle(), "Find and remove duplicate files");
        } else {
            // Of the three equal files one is kept; the other two, at 4 bytes each, make 8. The
            // Russian word forms must agree with these numbers.
            EXPECT_EQ(shown["Del All question"], "Удалить 2 файла (8 байт) безвозвратно?");
        }
    }
}

// The controls beside the minutes box are read whole in every language: the
// instant box and the buttons it moved along.
TEST(Language, TheTimedModesControlsAreReadWholeInEachLanguage) {
    DesignedTextsAfter after;
    const std::pair<std::string, const char*> cases[] = {
        {"", "instant"}, {"language=en\r\n", "Instant"}, {"language=ru\r\n", "Сразу"}};
    for (const auto& [options, text] : cases) {
        Windows w(options);
        auto& box = *Child<QCheckBox>(*w.form, "CBoxInstant");
        EXPECT_EQ(box.text(), QString::fromUtf8(text)) << options;
        // A check box's size hint covers its square as well as its text, so the whole control must
        // fit in the width it was given.
        EXPECT_LE(box.sizeHint().width(), box.width()) << options;
        for (const char* name : {"ButtonStart", "ButtonStop", "ButtonSOne"}) {
            auto& button = *Child<QPushButton>(*w.form, name);
            // For a button the text alone is measured, against the width less 6 pixels, so the
            // result does not depend on the padding a style would like to have.
            EXPECT_LT(button.fontMetrics().horizontalAdvance(button.text()), button.width() - 6)
                << options << name;
        }
    }
}

// Chosen in the status bar's menu, a language applies at once to both
// windows, is kept in Options.txt, and the designed texts can be chosen back.
TEST(Language, ChosenInTheMenuAppliesAtOnceAndIsKept) {
    DesignedTextsAfter after;
    Windows w("subdirs=1\r\n");
    // No events are processed between the choice and the checks: the texts must have changed by
    // the time trigger() returns.
    w.Choice("ActionLanguage_ru").trigger();
    EXPECT_EQ(w.Text("ButtonDDel"), "Убрать папку");
    EXPECT_EQ(w.chooser->windowTitle(), "Выбор папки");
    EXPECT_EQ(Child<QPushButton>(*w.chooser, "Button2")->toolTip(), "Закрыть, не добавляя папку");
    EXPECT_TRUE(w.Choice("ActionLanguage_ru").isChecked());
    w.Close();
    // The given line is kept, the minutes are written though the file did not have them, and the
    // chosen language comes last.
    EXPECT_EQ(OptionsWithoutGeometry(w.folder + "Options.txt"),
              "subdirs=1\r\nminutes=5\r\nlanguage=ru\r\n");

    // The language in use belongs to the whole program and outlives the windows. Cleared here, it
    // can come back only from Options.txt, which is what the reopened window has to show.
    UseLanguage(std::nullopt);
    w.Open();
    EXPECT_EQ(w.Text("ButtonDDel"), "Убрать папку"); // read back
    w.Choice("ActionLanguage_en").trigger();
    EXPECT_EQ(w.Text("ButtonDDel"), "Remove folder");
    EXPECT_EQ(w.chooser->windowTitle(), "Choose a folder");
    // Going back must undo English in both windows, not just stop later texts from being
    // translated.
    w.Choice("ActionDesignedTexts").trigger();
    EXPECT_EQ(w.Text("ButtonDDel"), "Del(удал. папку)");
    EXPECT_EQ(w.chooser->windowTitle(), "Выбор папки");
    EXPECT_EQ(LanguageInUse(), std::nullopt);
    w.Close();
    // With the designed texts chosen the language line is gone altogether, not left with an empty
    // value.
    EXPECT_EQ(OptionsWithoutGeometry(w.folder + "Options.txt"), "subdirs=1\r\nminutes=5\r\n");
}

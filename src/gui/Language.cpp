// SPDX-License-Identifier: GPL-3.0-or-later
#include "Language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <algorithm>

namespace dupsweep::gui {

namespace {

// Both translators are children of the application object, so QPointer is needed: it turns null
// when they are destroyed with it, and Remove then does nothing.
struct Installed {
    QPointer<QTranslator> ours;
    QPointer<QTranslator> qts; // Qt's own boxes and dialogs
    std::optional<std::string> code;
};

Installed& Current() {
    static Installed installed;
    return installed;
}

void Remove(QPointer<QTranslator>& translator) {
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    // Deleting also clears the QPointer, so a failed load afterwards leaves null and not a
    // dangling pointer.
    delete translator.data();
}

} // namespace

const std::vector<Language>& Languages() {
    static const std::vector<Language> languages = {
        {"en", QStringLiteral("English")},
        {"ru", QStringLiteral("Русский")},
    };
    return languages;
}

std::optional<std::string> KnownLanguage(const std::optional<std::string>& code) {
    if (!code)
        return std::nullopt;
    const auto& all = Languages();
    const bool known =
        std::any_of(all.begin(), all.end(), [&](const Language& l) { return l.code == *code; });
    // An unlisted code such as "de" is treated like no code at all.
    return known ? code : std::nullopt;
}

void UseLanguage(const std::optional<std::string>& code) {
    Installed& installed = Current();
    Remove(installed.ours);
    Remove(installed.qts);
    // Decided by the list, not by the loads: the code stays in use even when a translation file
    // below is not found, and the texts it would have given then stay untranslated.
    installed.code = KnownLanguage(code);
    if (installed.code) {
        const QString name = QString::fromStdString(*installed.code);
        // Embedded in the program, so that a portable copy finds them as the
        // installed one does.
        auto* ours = new QTranslator(QCoreApplication::instance());
        if (ours->load(QStringLiteral(":/i18n/dupsweep_%1.qm").arg(name))) {
            QCoreApplication::installTranslator(ours);
            installed.ours = ours;
        } else {
            delete ours;
        }
        auto* qts = new QTranslator(QCoreApplication::instance());
        if (qts->load(QStringLiteral("qtbase_%1").arg(name),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qts);
            installed.qts = qts;
        } else {
            delete qts;
        }
    }
    // Removing one is said only by an event posted to each window: the
    // windows are to show the new texts at once, not at the next loop.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    // The null receiver means every object, so the events posted to the windows are delivered
    // before this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

std::optional<std::string> LanguageInUse() {
    return Current().code;
}

QString CountdownText(long long seconds) {
    const bool below = seconds < 0;
    // Negated as unsigned, because the lowest long long has no positive counterpart and -seconds
    // would overflow.
    const unsigned long long left = below ? 0ULL - static_cast<unsigned long long>(seconds)
                                          : static_cast<unsigned long long>(seconds);
    // For -75, left is 75 and the text is -1:15. Minutes are not folded into hours: 3661 gives
    // 61:01.
    return QStringLiteral("%1%2:%3")
        .arg(below ? QStringLiteral("-") : QString())
        .arg(left / 60)
        .arg(left % 60, 2, 10, QLatin1Char('0'));
}

} // namespace dupsweep::gui

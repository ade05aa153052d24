// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace dupsweep::gui {

// A language the window's texts can be shown in: its code in Options.txt's
// language= and its name as its readers write it.
struct Language {
    std::string code;
    QString name;
};

// English and Russian. With none chosen the window shows the texts it was
// designed with, which mix the two.
const std::vector<Language>& Languages();

// The code if it names one of Languages(), else nothing: an unknown code in
// Options.txt is read as no code.
std::optional<std::string> KnownLanguage(const std::optional<std::string>& code);

// Installs the catalogue of `code`, and Qt's own texts in that language where
// the system has them, in place of the ones installed before; nothing (or a
// code not known) leaves the designed texts. Every window retranslates itself
// before this returns. Needs a QCoreApplication.
void UseLanguage(const std::optional<std::string>& code);

// The code UseLanguage installed last, if any.
std::optional<std::string> LanguageInUse();

// The countdown to the next timed pass as minutes and seconds, "4:59", with
// a "-" before a count that has gone below zero.
QString CountdownText(long long seconds);

} // namespace dupsweep::gui

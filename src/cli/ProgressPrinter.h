// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pass/SearchPass.h"
#include "pass/TimeLeft.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace dupsweep::cli {

// How progress texts reach stderr: every text on its own line, one
// self-updating line on a terminal, or nothing (a pipe). A write that fails
// throws OutputError.
enum class ProgressStyle { Lines, Terminal, None };

ProgressStyle ChooseProgressStyle(bool everyLine, std::FILE* stream);

class ProgressPrinter {
  public:
    ProgressPrinter(ProgressStyle style, std::FILE* stream);
    void Show(const std::string& text);
    // False for a pipe: the pass need not make texts nobody sees.
    bool ShowsAny() const { return m_style != ProgressStyle::None; }
    // How far the pass has come: the terminal line begins with the percentage
    // of the candidates' bytes reached, once there is one, and the time left
    // once the pace is steady, and what the content index spared once it
    // spared a read; it is drawn again as the bytes of one large file are
    // read. The lines of every text are left as they are: a candidate's
    // line ends with its path.
    void SetAmount(const PassAmount& amount);
    // Clears a self-updating line so the next output starts on a clean line.
    void Finish();

  private:
    void Draw();

    ProgressStyle m_style;
    std::FILE* m_stream;
    bool m_lineShown = false;
    std::string m_percent; // "42% " in the content phase, with the time left
    std::string m_text;    // the last progress text, drawn again as bytes are read
    TimeLeft m_timeLeft;
    std::chrono::steady_clock::time_point m_lastDraw{};
};

// A text made safe for one terminal line: control characters shown as "?".
std::string OneLine(const std::string& text);

} // namespace dupsweep::cli

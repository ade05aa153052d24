// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgressPrinter.h"

#include "Output.h"
#include "pass/PassTexts.h"
#include "platform/Environment.h"
#include "text/TerminalText.h"

namespace dupsweep::cli {

ProgressStyle ChooseProgressStyle(bool everyLine, std::FILE* stream) {
    if (everyLine)
        return ProgressStyle::Lines;
    return IsTerminal(stream) ? ProgressStyle::Terminal : ProgressStyle::None;
}

ProgressPrinter::ProgressPrinter(ProgressStyle style, std::FILE* stream)
    : m_style(style), m_stream(stream) {}

std::string OneLine(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Without the cast, a signed char would make bytes from 0x80 up negative, and UTF-8
        // letters would turn into "?".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return out;
}

void ProgressPrinter::Show(const std::string& text) {
    switch (m_style) {
    case ProgressStyle::None:
        return;
    case ProgressStyle::Lines:
        Print(m_stream, OneLine(text) + "\n");
        return;
    case ProgressStyle::Terminal:
        m_text = text;
        Draw();
        return;
    }
}

void ProgressPrinter::Draw() {
    // Redrawing a terminal line costs far more than a scan step: a few
    // redraws a second are enough to show that work goes on.
    const auto now = std::chrono::steady_clock::now();
    // A text skipped here stays in m_text for the next draw. After Finish the first draw is never
    // held back.
    if (m_lineShown && now - m_lastDraw < std::chrono::milliseconds(100))
        return;
    m_lastDraw = now;
    std::string line = m_percent + EscapeForTerminal(m_text);
    // Counted in bytes after escaping: 80 + 3 + 77 makes 160, keeping the start and the end of a
    // long path.
    if (line.size() > 160)
        line = line.substr(0, 80) + "..." + line.substr(line.size() - 77);
    // Return to the first column and erase to the end, so a shorter line leaves nothing of a
    // longer one; flushed because no newline follows.
    Print(m_stream, "\r\033[K" + line, true);
    m_lineShown = true;
}

void ProgressPrinter::SetAmount(const PassAmount& amount) {
    if (m_style != ProgressStyle::Terminal || amount.phase != PassAmount::Phase::Content)
        return;
    const std::uint64_t reached = amount.BytesReached();
    // No bytes to read counts as finished and avoids dividing by zero. Otherwise the result is
    // rounded down: 199 of 200 gives 99.
    const auto percent =
        amount.bytesTotal == 0 ? 100 : static_cast<int>(reached * 100 / amount.bytesTotal);
    m_timeLeft.Note(std::chrono::steady_clock::now(), reached, amount.bytesTotal);
    m_percent = std::to_string(percent) + "% ";
    if (const auto left = m_timeLeft.Estimate())
        m_percent += TimeLeftText(*left) + "  ";
    // The first character of the text is dropped, so it must not be empty: substr(1) would throw.
    if (amount.filesKnown > 0) // as the summary will say it
        m_percent += IndexUseText(amount.filesRead, amount.filesKnown).substr(1) + "  ";
    // Before the first Show the new prefix just waits for a line to stand on.
    if (m_lineShown)
        Draw();
}

void ProgressPrinter::Finish() {
    if (m_style == ProgressStyle::Terminal && m_lineShown) {
        // Reset before the write, so a repeated call prints nothing, even after a write that
        // threw.
        m_lineShown = false;
        Print(m_stream, "\r\033[K", true);
    }
}

} // namespace dupsweep::cli

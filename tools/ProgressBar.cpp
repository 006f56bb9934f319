/*
 * Draws a text progress bar on stderr by rewriting one line after a carriage return. Show keeps
 * the last line drawn so an unchanged frame is skipped, and Finish, which the destructor also
 * runs, ends the line.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::string label) : m_label(std::move(label)), m_visible(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Show(double fraction, const std::string& note) {
    if (!m_visible) return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // With kBarWidth 30, a fraction of 0.45 fills int(13.5) = 13 cells and leaves 17 dots.
    const int filled = int(fraction * kBarWidth);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", int(fraction * 100.0));
    const std::string line = m_label + ": [" + std::string(std::size_t(filled), '#') +
                             std::string(std::size_t(kBarWidth - filled), '.') + "] " + percent + " " + note;
    if (m_shown && line == m_last) return;
    // A shorter line than the last is padded so that none of the last stays.
    std::string padded = line;
    if (padded.size() < m_last.size()) padded.resize(m_last.size(), ' ');
    std::fprintf(stderr, "\r%s", padded.c_str());
    std::fflush(stderr);
    m_last = line;
    m_shown = true;
}

void ProgressBar::Finish() {
    // Only a drawn line needs ending, so a second Finish, or one on a bar never shown, writes
    // nothing.
    if (!m_shown) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    m_shown = false;
    m_last.clear();
}

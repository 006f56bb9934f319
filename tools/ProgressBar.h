#pragma once

#include <string>

// A progress bar on one line of stderr, drawn only when stderr is a
// terminal: "mirelo-render: [#########...........]  45% frame 9 of 20".
// It is redrawn only when what it shows changes, and its line is ended by
// Finish or when it goes.
class ProgressBar {
public:
    explicit ProgressBar(std::string label);
    ~ProgressBar();

    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Shows fraction (0 to 1) of the work done, with a short note after it.
    void Show(double fraction, const std::string& note);
    // Ends the bar's line, once the work is over or abandoned.
    void Finish();

    bool Visible() const { return m_visible; }

private:
    std::string m_label;
    bool m_visible;  // stderr is a terminal
    bool m_shown = false;
    std::string m_last;  // the line drawn last
};

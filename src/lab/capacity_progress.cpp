/*
 * Shows how far a long computation has come, either as a bar redrawn in place or as plain lines
 * spaced by a period. Both displays read their clock once when built and measure elapsed time from
 * there, so the time left is right if they are built just as the work starts. ProgressFor picks
 * between them by mode. The displays hold a pointer to the stream, which has to outlive them.
 */
#include "lab/capacity_progress.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace mnemora::lab {

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Fraction(long done, long total) {
    return total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
}

}  // namespace

// start_ calls the stored clock_, as the parameter has been moved from; clock_ must therefore be
// declared before start_ in the class.
ProgressBar::ProgressBar(std::ostream& out, ProgressClock clock)
    : out_(&out), clock_(std::move(clock)), start_(clock_()) {}

void ProgressBar::operator()(long done, long total) {
    const double fraction = Fraction(done, total);
    const int width = 40;
    std::string bar(static_cast<std::size_t>(fraction * width), '#');
    bar.resize(width, '.');
    const double elapsed = Seconds(clock_() - start_);
    char line[160];
    // The time left is the elapsed time scaled by undone over done: 25 of 100 after 10 s gives 10
    // * 0.75 / 0.25 = 30 s. With done at 0 this would divide by zero, so the elapsed time is
    // shown.
    if (done > 0 && done < total) {
        std::snprintf(line, sizeof line, "\r[%s] %3d %%  %.0f s left ", bar.c_str(),
                      static_cast<int>(fraction * 100), elapsed * (1 - fraction) / fraction);
    } else {
        std::snprintf(line, sizeof line, "\r[%s] %3d %%  %.0f s       ", bar.c_str(),
                      static_cast<int>(fraction * 100), elapsed);
    }
    *out_ << line << std::flush;
}

ProgressLines::ProgressLines(std::ostream& out, std::chrono::milliseconds period,
                             ProgressClock clock)
    : out_(&out), period_(period), clock_(std::move(clock)), start_(clock_()), last_(start_) {}

void ProgressLines::operator()(long done, long total) {
    const auto now = clock_();
    // last_ begins as start_, so the first line waits for a full period too.
    if (now - last_ < period_) {
        return;
    }
    last_ = now;
    const double fraction = Fraction(done, total);
    const double elapsed = Seconds(now - start_);
    char line[160];
    const int n = std::snprintf(line, sizeof line, "capacity: %d %%, %.0f s so far",
                                static_cast<int>(fraction * 100), elapsed);
    std::string text(line, static_cast<std::size_t>(n));
    if (done > 0 && done < total) {
        std::snprintf(line, sizeof line, ", about %.0f s left",
                      elapsed * (1 - fraction) / fraction);
        text += line;
    }
    *out_ << text << '\n' << std::flush;
}

bool ShowsBar(ProgressMode mode, bool terminal) {
    return mode == ProgressMode::Bar || (mode == ProgressMode::Auto && terminal);
}

ProgressFunction ProgressFor(ProgressMode mode, bool terminal, std::ostream& out) {
    if (mode == ProgressMode::None) {
        return {};
    }
    if (ShowsBar(mode, terminal)) {
        return ProgressBar(out);
    }
    return ProgressLines(out);
}

}  // namespace mnemora::lab

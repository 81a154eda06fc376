// How `mnemora-lab capacity` shows its progress on standard error: a bar redrawn in place on a
// terminal, or a short line every few seconds for a log, so that a batch job is not silent.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>

#include "lab/capacity.h"
#include "lab/capacity_options.h"

namespace mnemora::lab {

/// The time now, as the progress reports read it.
using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

/// "[#########...............]  37 %  12 s left", redrawn in place on `out` at every call.
class ProgressBar {
  public:
    explicit ProgressBar(std::ostream& out, ProgressClock clock = std::chrono::steady_clock::now);
    void operator()(long done, long total);

  private:
    std::ostream* out_;
    ProgressClock clock_;
    std::chrono::steady_clock::time_point start_;
};

/// "capacity: 37 %, 12 s so far, about 20 s left", one line on `out` when
/// at least `period` has passed since the start or the last line; nothing more often, and
/// nothing at all for a run shorter than `period`.
class ProgressLines {
  public:
    explicit ProgressLines(std::ostream& out,
                           std::chrono::milliseconds period = std::chrono::seconds(5),
                           ProgressClock clock = std::chrono::steady_clock::now);
    void operator()(long done, long total);

  private:
    std::ostream* out_;
    std::chrono::milliseconds period_;
    ProgressClock clock_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

/// Whether `mode` shows a bar, with standard error a terminal (`terminal`) or not: Auto shows
/// one on a terminal.
bool ShowsBar(ProgressMode mode, bool terminal);

/// The progress report `mode` asks for on `out`: a ProgressBar, ProgressLines, or none (an
/// empty function) for None. Auto is the bar on a terminal and the lines otherwise.
ProgressFunction ProgressFor(ProgressMode mode, bool terminal, std::ostream& out);

}  // namespace mnemora::lab

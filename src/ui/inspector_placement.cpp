#include "inspector_placement.h"

#include <algorithm>

namespace mnemora::ui {

Placement PlaceInspector(const PlacementInput& in) {
    const int frameWidth = in.Frame.left() + in.Frame.right();
    const int frameHeight = in.Frame.top() + in.Frame.bottom();
    const QRect& free = in.Available;
    // The room on each side of the main window's frame, for the inspector's frame.
    const int rightRoom = free.right() - (in.MainFrame.right() + in.Gap);
    const int leftRoom = (in.MainFrame.left() - in.Gap) - free.left();
    const bool right = rightRoom >= leftRoom;
    const int room = std::max(rightRoom, leftRoom);

    // Never larger than the screen: where its least size does not fit, it scrolls.
    const int leastWidth = std::min(in.Least.width() + frameWidth, free.width());
    const int width = std::max(leastWidth, std::min(in.Wanted.width() + frameWidth, room));
    const int leastHeight = std::min(in.Least.height() + frameHeight, free.height());
    const int height =
        std::max(leastHeight, std::min(in.Wanted.height() + frameHeight, free.height()));

    int left = right ? in.MainFrame.right() + 1 + in.Gap : in.MainFrame.left() - in.Gap - width;
    // Off the screen's edge it would be neither seen nor clicked: on it, over the main window
    // if need be.
    left = std::clamp(left, free.left(), std::max(free.left(), free.right() + 1 - width));
    const int top = std::clamp(in.MainFrame.top(), free.top(),
                               std::max(free.top(), free.bottom() + 1 - height));

    const QRect frame(left, top, width, height);
    Placement placement;
    placement.Client = frame.marginsRemoved(in.Frame);
    placement.Fits = free.contains(frame) && !frame.intersects(in.MainFrame) &&
                     placement.Client.width() >= in.Least.width() &&
                     placement.Client.height() >= in.Least.height();
    return placement;
}

}  // namespace mnemora::ui

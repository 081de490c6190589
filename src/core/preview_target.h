#pragma once

#include "platform/media/picture.h"

#include <QString>

#include <functional>

// Where an encoder draws its picture: the webcam's preview window or any other window that
// shows a webcam's picture. The encoder hands the target a feed, which the target calls
// whenever it wants a new picture (the target decides how often and how large); a feed
// that returns a null picture has nothing to show (yet, or any more: the preview was
// closed). GUI thread only.
class PreviewTarget {
public:
    // The latest picture, scaled to fit maxWidth x maxHeight (0 x 0: its own size).
    using Feed = std::function<media::Picture(int maxWidth, int maxHeight)>;

    virtual ~PreviewTarget() = default;
    // Replaces the feed; an empty feed shows nothing.
    virtual void set_preview_feed(Feed feed) = 0;
    // Whether the target is on the screen.
    virtual bool preview_shown() const = 0;
    // The first panel of the target's status bar, where it has one.
    virtual void set_preview_status(const QString& text) { (void)text; }
};

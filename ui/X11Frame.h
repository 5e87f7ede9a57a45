#pragma once

#include <functional>
#include <optional>

#include <QMargins>

class QWidget;

namespace velmaris {

// What an X11 window manager is asked and told about a window's frame. Elsewhere (Windows, the
// offscreen platform) each is a no-op: Qt's flags already say it there.

// Asks for a title bar and a border and nothing else, and allows moving the window only: no
// close, minimize, maximize or resize. Qt's flags can set only the functions, not the
// decorations, of this combination. Call it once the native window exists.
void AskForTitleAndBorderOnly(QWidget& window);

// The frame the window manager will put around the not yet shown `window`, asked for before it
// is mapped (_NET_REQUEST_FRAME_EXTENTS), in device pixels; nullopt where no window manager
// answers in time. A manager that left one request unanswered (fluxbox answers none for a window
// it does not manage yet) is not waited for again. Where it answers, the window's native window
// exists from then on.
std::optional<QMargins> FrameBeforeShowing(QWidget& window);

// The frame extents the window manager has set on `window` (_NET_FRAME_EXTENTS: the frame it
// drew, or its answer to a request), in device pixels; nullopt where it set none. Creates no
// native window.
std::optional<QMargins> FrameExtents(const QWidget& window);

// Makes a move of the not yet shown `window` place its client area, as it does once shown: on
// X11 its native window is created now, before any move, so that the window manager keeps the
// client area where it is put (static gravity). False elsewhere: there a move places the frame.
bool PlaceByClientArea(QWidget& window);

// True on X11 where a window manager runs that sets the frame extents of the windows it frames.
bool WindowManagerSetsFrames();

// Calls `changed` once, soon after the window manager next sets `window`'s frame extents: its
// frame drawn, or an answer that came late. Nothing happens elsewhere than X11.
void OnNextFrameExtents(QWidget& window, std::function<void()> changed);

// Keeps the not yet shown `window` out of the task bar and the pager. The window manager drops
// the state when the window is hidden: call it before every show.
void KeepOutOfTaskBar(QWidget& window);

// Makes Qt's queue hold every event the window system sent before now.
void SyncWithWindowSystem();

// Asks the window manager to bring `window` back where it holds it iconic, whatever Qt has
// heard of it yet; true where it was iconic.
bool DeiconifyIfIconic(QWidget& window);

}  // namespace velmaris

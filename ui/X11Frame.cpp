#include "X11Frame.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef VELMARIS_HAVE_XCB
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xcb.h>
#endif

namespace velmaris {

#ifdef VELMARIS_HAVE_XCB
namespace {

// Longest wait for the window manager's answer.
constexpr auto kAnswerBound = std::chrono::milliseconds(300);

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kHintFunctions = 1u << 0;
constexpr std::uint32_t kHintDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kDecorationBorder = 1u << 1;
constexpr std::uint32_t kDecorationTitle = 1u << 3;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(connection,
                            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                            nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t DefaultRoot(xcb_connection_t* connection) {
  const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The 32-bit values of a property, empty where it is not set.
std::vector<std::uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t count) {
  const Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, count),
                             nullptr),
      &std::free);
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return std::vector<std::uint32_t>(values, values + reply->value_len);
}

bool WindowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t hint) {
  for (std::uint32_t atom : Cardinals(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096)) {
    if (atom == hint) return true;
  }
  return false;
}

// QWidget::create() is protected; a pointer to it taken in a subclass may be called on any widget.
struct NativeWindowMaker : QWidget {
  static constexpr auto kCreate = &NativeWindowMaker::create;
};

// The window's native window where it exists, without creating it.
xcb_window_t ExistingNativeWindow(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle && handle->handle() ? static_cast<xcb_window_t>(handle->winId()) : xcb_window_t{XCB_WINDOW_NONE};
}

// left, right, top, bottom
std::optional<QMargins> ExtentsOf(xcb_connection_t* connection, xcb_window_t id, xcb_atom_t extents) {
  const std::vector<std::uint32_t> frame = Cardinals(connection, id, extents, XCB_ATOM_CARDINAL, 4);
  if (frame.size() != 4) return std::nullopt;
  return QMargins(static_cast<int>(frame[0]), static_cast<int>(frame[2]), static_cast<int>(frame[1]),
                  static_cast<int>(frame[3]));
}

// Set once a window manager left a request unanswered.
bool requestsGoUnanswered = false;

// Waits for the next PropertyNotify of _NET_FRAME_EXTENTS on one window, then hands `changed` to
// the event loop and goes with its window.
class FrameExtentsWatch : public QObject, public QAbstractNativeEventFilter {
 public:
  FrameExtentsWatch(QWidget& window, xcb_window_t id, xcb_atom_t extents, std::function<void()> changed)
      : QObject(&window), id_(id), extents_(extents), changed_(std::move(changed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~FrameExtentsWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  FrameExtentsWatch(const FrameExtentsWatch&) = delete;
  FrameExtentsWatch& operator=(const FrameExtentsWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (fired_ || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    if (notify->window != id_ || notify->atom != extents_ || notify->state != XCB_PROPERTY_NEW_VALUE) return false;
    fired_ = true;
    // After Qt has seen the event too, and outside its event handling.
    QTimer::singleShot(0, parent(), [this] {
      const std::function<void()> changed = std::move(changed_);
      deleteLater();
      changed();
    });
    return false;
  }

 private:
  xcb_window_t id_;
  xcb_atom_t extents_;
  std::function<void()> changed_;
  bool fired_ = false;
};

xcb_window_t NativeWindow(QWidget& window) {
  // A top level's own window handle, created now if it does not exist yet. Not winId(): on a
  // window with a parent, that turns the parent's children into native windows of their own.
  (window.*NativeWindowMaker::kCreate)(0, true, true);
  QWindow* handle = window.windowHandle();
  return handle ? static_cast<xcb_window_t>(handle->winId()) : xcb_window_t{XCB_WINDOW_NONE};
}

// ICCCM's WM_STATE: 1 normal, 3 iconic.
constexpr std::uint32_t kIconicState = 3;

}  // namespace

void AskForTitleAndBorderOnly(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const xcb_atom_t hints = Atom(connection, "_MOTIF_WM_HINTS");
  const std::uint32_t values[5] = {kHintFunctions | kHintDecorations, kFunctionMove,
                                   kDecorationBorder | kDecorationTitle, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, NativeWindow(window), hints, hints, 32, 5, values);
  xcb_flush(connection);
}

std::optional<QMargins> FrameBeforeShowing(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection || window.isVisible()) return std::nullopt;
  // Asked before the native window exists: where nobody answers, it is created at its show as
  // before, and Qt keeps placing it by its outer corner.
  const xcb_window_t root = DefaultRoot(connection);
  if (root == XCB_WINDOW_NONE) return std::nullopt;
  const xcb_atom_t requestType = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  if (requestsGoUnanswered || !WindowManagerSupports(connection, root, requestType)) {
    return std::nullopt;
  }
  const xcb_window_t id = NativeWindow(window);

  // An answer to an earlier request would say nothing about the window's hints as they are now.
  const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
  xcb_delete_property(connection, id, extents);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = id;
  request.type = requestType;
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(connection);

  // Qt's event thread takes the property's notification; asking for the property is enough.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
  do {
    if (const std::optional<QMargins> frame = ExtentsOf(connection, id, extents)) return frame;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < deadline);
  requestsGoUnanswered = true;
  return std::nullopt;
}

std::optional<QMargins> FrameExtents(const QWidget& window) {
  xcb_connection_t* connection = Connection();
  const xcb_window_t id = connection ? ExistingNativeWindow(window) : xcb_window_t{XCB_WINDOW_NONE};
  if (id == XCB_WINDOW_NONE) return std::nullopt;
  return ExtentsOf(connection, id, Atom(connection, "_NET_FRAME_EXTENTS"));
}

bool WindowManagerSetsFrames() {
  xcb_connection_t* connection = Connection();
  const xcb_window_t root = connection ? DefaultRoot(connection) : xcb_window_t{XCB_WINDOW_NONE};
  if (root == XCB_WINDOW_NONE) return false;
  if (Cardinals(connection, root, Atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1).empty()) {
    return false;
  }
  return WindowManagerSupports(connection, root, Atom(connection, "_NET_FRAME_EXTENTS"));
}

bool PlaceByClientArea(QWidget& window) {
  if (!Connection()) return false;
  NativeWindow(window);
  return true;
}

void OnNextFrameExtents(QWidget& window, std::function<void()> changed) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  new FrameExtentsWatch(window, NativeWindow(window), Atom(connection, "_NET_FRAME_EXTENTS"), std::move(changed));
}

void KeepOutOfTaskBar(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection || window.isVisible()) return;
  const xcb_window_t id = NativeWindow(window);
  const xcb_atom_t property = Atom(connection, "_NET_WM_STATE");
  // Qt adds its own states to those it finds when it maps the window.
  std::vector<std::uint32_t> states = Cardinals(connection, id, property, XCB_ATOM_ATOM, 64);
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t state = Atom(connection, name);
    if (std::find(states.begin(), states.end(), state) == states.end()) states.push_back(state);
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(states.size()), states.data());
  xcb_flush(connection);
}

void SyncWithWindowSystem() {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  // The reply comes after every event sent before it.
  const Reply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
}

bool DeiconifyIfIconic(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection || !window.isVisible()) return false;
  const xcb_window_t id = NativeWindow(window);
  const xcb_atom_t property = Atom(connection, "WM_STATE");
  const std::vector<std::uint32_t> state = Cardinals(connection, id, property, property, 2);
  if (state.empty() || state[0] != kIconicState) return false;
  // Mapping an iconic window asks for its normal state.
  xcb_map_window(connection, id);
  xcb_flush(connection);
  return true;
}

#else

void AskForTitleAndBorderOnly(QWidget&) {}

std::optional<QMargins> FrameBeforeShowing(QWidget&) { return std::nullopt; }

std::optional<QMargins> FrameExtents(const QWidget&) { return std::nullopt; }

bool WindowManagerSetsFrames() { return false; }

bool PlaceByClientArea(QWidget&) { return false; }

void OnNextFrameExtents(QWidget&, std::function<void()>) {}

void KeepOutOfTaskBar(QWidget&) {}

void SyncWithWindowSystem() {}

bool DeiconifyIfIconic(QWidget&) { return false; }

#endif

}  // namespace velmaris

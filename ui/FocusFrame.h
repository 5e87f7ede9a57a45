#pragma once

#include <QEvent>

class QFrame;

namespace velmaris {

// Draws a focus frame over `list`'s own frame.
void DrawFocusFrame(QFrame& list);

// A list that shows where the keyboard is: the style marks only a current item, so that a list
// with none, or one whose mark the selection hides, would look the same with the focus or without.
template <typename View>
class FocusFramed : public View {
 public:
  using View::View;

 protected:
  bool event(QEvent* event) override {
    // The scroll area paints its own frame here; the items are the viewport's.
    const bool handled = View::event(event);
    if (event->type() == QEvent::Paint && this->hasFocus()) DrawFocusFrame(*this);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) this->update();
    return handled;
  }
};

}  // namespace velmaris

#pragma once

// The modal message box: a dim overlay that swallows every touch, a stretchable panel in the
// middle with a message and one or two buttons, an optional pop-in, and a report of the button
// pressed.

#include <functional>
#include <string>

#include "engine/scene/Layer.h"

class ToastBox;

// The owner's answer interface; index 0 is the first button, 1 the second.
class ToastBoxDelegate {
 public:
  virtual ~ToastBoxDelegate() = default;
  virtual void clickedButtonAtIndex(ToastBox* box, int index) = 0;
};

// Each constructor builds the whole box and hands it back auto-released, like every popup: the
// owner sets the delegate, a tag, and adds it (usually at z-order 100). An empty second button
// text gives a single button. The box becomes Util's `_currentToastBox`; a press clears that
// and removes the box. A box that goes away in any other way clears it too when it is still
// the current one, so the pointer never outlives the box.
class ToastBox : public engine::Layer {
 public:
  using ButtonCallback = std::function<void(ToastBox*, int)>;
  using ShownCallback = std::function<void(bool)>;

  // A public constructor that autoreleases, not a static create like the engine's classes: the
  // game's design fixes this signature and its callers construct the box with `new`.
  ToastBox(const char* message, const char* button1, const char* button2, bool animate);
  ToastBox(ButtonCallback callback, const char* message, const char* button1, const char* button2,
           bool animate);
  ToastBox(ShownCallback shown, const char* message, const char* button1, const char* button2,
           bool animate);
  ~ToastBox() override;

  const char* getTypeName() const override { return "ToastBox"; }

  void setDelegate(ToastBoxDelegate* delegate) { _delegate = delegate; }
  ToastBoxDelegate* getDelegate() const { return _delegate; }

  // The title is not shown; the constructors pass an empty one.
  void setContents(const char* title, const char* message, const char* button1,
                   const char* button2);
  // Action of both buttons; the sender's tag is the button index.
  void menuButtonCallback(engine::Ref* sender);
  // Called from the answer: the box stays shown, as the current box, instead of going.
  void keepOpen() { _keepOpen = true; }

  // The stretchable panel holding the message and the buttons (an empty node of the same size
  // when its picture is missing).
  engine::Node* getPanel() const { return _panel; }

 private:
  ToastBox(ButtonCallback callback, ShownCallback shown, const char* message, const char* button1,
           const char* button2, bool animate);

  ToastBoxDelegate* _delegate = nullptr;
  ButtonCallback _buttonCallback;
  ShownCallback _shownCallback;
  bool _animate = false;
  bool _keepOpen = false;
  engine::Node* _panel = nullptr;  // a child
};

#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/MenuItem.h"

namespace engine {

// A menu item shown by a text node (a Label, or any node): while a touch is on it the text is
// drawn 1.2 times larger around the item's centre; disabled it is drawn grey. The item takes
// the text's content size.
class MenuItemLabel : public MenuItem {
 public:
  static MenuItemLabel* create(Node* label, Callback callback = {});

  bool initWithLabel(Node* label, Callback callback);

  const char* getTypeName() const override { return "MenuItemLabel"; }

  void setLabel(Node* label);
  Node* getLabel() const { return _label.get(); }
  // Takes the text's content size again (after its text changed).
  void updateContentSize();

  void setDisabledColor(const Color3B& color) { _disabledColor = color; }

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 private:
  void updateLook();

  RefPtr<Node> _label;
  Color3B _enabledColor;
  Color3B _disabledColor{126, 126, 126};
  bool _greyed = false;
};

}  // namespace engine

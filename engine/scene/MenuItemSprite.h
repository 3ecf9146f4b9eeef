#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/MenuItem.h"

namespace engine {

// A menu item shown by pictures (any nodes, usually sprites): the normal one, the selected
// one while a touch is on it, the disabled one while disabled. A missing selected or disabled
// picture leaves the normal one showing. The pictures are children at (0, 0) with anchor
// (0, 0); the item takes the normal picture's content size.
class MenuItemSprite : public MenuItem {
 public:
  static MenuItemSprite* create(Node* normal, Node* selected, Callback callback = {});
  static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled,
                                Callback callback = {});

  bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Callback callback);

  const char* getTypeName() const override { return "MenuItemSprite"; }

  // Each replaces the picture of its state (null removes it).
  void setNormalImage(Node* image);
  void setSelectedImage(Node* image);
  void setDisabledImage(Node* image);
  Node* getNormalImage() const { return _normalImage.get(); }
  Node* getSelectedImage() const { return _selectedImage.get(); }
  Node* getDisabledImage() const { return _disabledImage.get(); }

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 protected:
  void updateImagesVisibility();

 private:
  void replaceImage(RefPtr<Node>& slot, Node* image);

  RefPtr<Node> _normalImage;
  RefPtr<Node> _selectedImage;
  RefPtr<Node> _disabledImage;
};

}  // namespace engine

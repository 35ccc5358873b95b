#pragma once

#include <memory>
#include <utility>

#include "shell/objects.hpp"
#include "shell/resources.hpp"

namespace shell {

// What picking one drawn menu entry does, on every desktop: the model's item takes the shell's
// one activation path (its action, or the page's event).
class ItemActivation {
 public:
  ItemActivation(std::shared_ptr<MenuItem> item, Resources& resources)
      : item_(std::move(item)), resources_(&resources) {}

  // Holds the item for the call: what it sets off may take the drawn menu, and this, away.
  void operator()() const {
    const auto item = item_;
    resources_->activated(item);
  }

 private:
  std::shared_ptr<MenuItem> item_;
  Resources* resources_;
};

}  // namespace shell

#pragma once
// Process-wide objects looked up by type. Each state guards its own data;
// this registry only hands them out. Registering a type twice stops start-up.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>

namespace quillora_lib {

class ManagedStates {
 public:
  template <typename T>
  void manage(std::shared_ptr<T> state) {
    if (!states_.emplace(std::type_index(typeid(T)), std::move(state)).second)
      throw std::logic_error(std::string("state registered twice: ") + typeid(T).name());
  }

  template <typename T>
  T& get() const {
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end())
      throw std::logic_error(std::string("state not managed: ") + typeid(T).name());
    return *static_cast<T*>(it->second.get());
  }

  // The state itself, for an owner that must be able to outlive this lookup.
  template <typename T>
  std::shared_ptr<T> shared() const {
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end())
      throw std::logic_error(std::string("state not managed: ") + typeid(T).name());
    return std::static_pointer_cast<T>(it->second);
  }

  template <typename T>
  bool has() const {
    return states_.count(std::type_index(typeid(T))) != 0;
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace quillora_lib

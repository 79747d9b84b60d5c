// An event that several objects listen to. Each listener connects its own
// handler and keeps the connection to disconnect it; firing calls every
// handler in the order they connected. A plain std::function slot would let
// a second listener silently replace the first.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

template <typename... Args>
class Multicast {
 public:
  using Handler = std::function<void(Args...)>;
  using Connection = uint64_t;

  Connection connect(Handler handler) {
    listeners_.push_back({++lastConnection_, std::move(handler)});
    return lastConnection_;
  }
  void disconnect(Connection connection) {
    std::erase_if(listeners_, [connection](const Slot& slot) { return slot.connection == connection; });
  }
  bool empty() const { return listeners_.empty(); }

  // A handler may connect or disconnect while the event fires: the handlers
  // called are those connected when it began.
  void operator()(Args... args) const {
    const std::vector<Slot> now = listeners_;
    for (const Slot& slot : now) slot.handler(args...);
  }

 private:
  struct Slot {
    Connection connection;
    Handler handler;
  };
  std::vector<Slot> listeners_;
  Connection lastConnection_ = 0;
};

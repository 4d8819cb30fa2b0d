#include "sockets/socket_channels.hpp"

#include <algorithm>

namespace korvane::server {

void OpenSockets::add(std::weak_ptr<SocketPeer> peer) {
  std::lock_guard lock(mutex_);
  std::erase_if(peers_, [](const auto& known) { return known.expired(); });
  peers_.push_back(std::move(peer));
}

void OpenSockets::close_all() {
  std::vector<std::weak_ptr<SocketPeer>> peers;
  {
    std::lock_guard lock(mutex_);
    peers.swap(peers_);
  }
  for (const auto& weak : peers) {
    if (auto peer = weak.lock()) peer->close();
  }
}

}  // namespace korvane::server

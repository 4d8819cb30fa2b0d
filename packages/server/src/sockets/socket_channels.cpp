/*
 * Contains channel failures within their own socket and keeps the list of open sockets as weak
 * pointers, so listing a socket does not keep it alive.
 */
#include "sockets/socket_channels.hpp"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "core/log.hpp"

namespace korvane::server {

std::string channel_failure_frame() {
  return nlohmann::json{{"type", "error"}, {"message", "The message could not be handled"}}.dump();
}

void run_for_socket(const std::weak_ptr<SocketPeer>& peer, const std::function<void()>& work) {
  try {
    work();
    return;
  } catch (const std::exception& failure) {
    log_info("socket channel failed: {}", failure.what());
  } catch (...) {
    log_info("socket channel failed");
  }
  if (auto open = peer.lock()) {
    open->send(channel_failure_frame());
    open->close();
  }
}

void OpenSockets::add(std::weak_ptr<SocketPeer> peer) {
  std::lock_guard lock(mutex_);
  // Closed sockets are not removed when they go; each add clears out the expired ones, which
  // bounds the list.
  std::erase_if(peers_, [](const auto& known) { return known.expired(); });
  peers_.push_back(std::move(peer));
}

void OpenSockets::close_all() {
  std::vector<std::weak_ptr<SocketPeer>> peers;
  {
    std::lock_guard lock(mutex_);
    // Taking the list out under the lock lets close() run without it, so a close that leads back
    // here cannot deadlock.
    peers.swap(peers_);
  }
  for (const auto& weak : peers) {
    if (auto peer = weak.lock()) peer->close();
  }
}

}  // namespace korvane::server

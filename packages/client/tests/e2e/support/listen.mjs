/**
 * Starts `server` listening on a loopback port the system picks and returns the
 * port. The port is never released in between, so no other program can take it.
 */
export function listenOnLoopback(server) {
  return new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => resolve(server.address().port))
  })
}

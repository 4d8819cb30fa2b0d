-- wrk script: each connection waits 1 ms between an answer and its next request, so the server
-- and its peer are compared under the same load. Unpaced, each runs at its own highest rate,
-- and the faster one also keeps wrk busier on the cores they share, which alone lengthens its
-- tail.
function delay()
  return 1
end

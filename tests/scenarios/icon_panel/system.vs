; Offset 0: button events; offset 6: the hover region's hook.
  goto events
hook:
  G[2] += 1
  G[3] = G[3] * 10 + L[15]              ; 1 entering, 0 leaving
  pop_hook_or_return
events:
  G[1] = L[0]
  G[4] = G[4] * 10 + L[0]
  return_resume

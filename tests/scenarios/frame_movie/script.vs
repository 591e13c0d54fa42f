; A ten-frame movie from the main pack plays once with an overlay, fading in
; from black (waited for in mode 21), then fades to white when it has
; stopped (mode 22). Main pack (made by tests/shell/layers_scenario_test.cpp):
; entry 0 the movie, 1 the overlay. INDEX is the main pack's index offset.
  load_pack_index INDEX
  movie_layer_switch 1
  open_frame_movie 1:0
  movie_overlay 1:1, 16, 16
  movie_loop_switch 0
  play_frame_movie 0, 1
  movie_fade 0, 300, 0
  wait_frame_movie
  L[30] = 1
  movie_fade 1, 200, 0xFFFFFF
  wait 400
  end

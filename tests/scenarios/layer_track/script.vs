; A layer moves and fades over 1 s on the decelerating curve while the
; script waits in mode 23, over a background layer, with a layer of
; priority -1 fixed above; the real engine is looked at at chosen times.
; Entries (made by tests/shell/layers_scenario_test.cpp): 4 the background,
; 5 a 48 x 48 box (red top row, green left column), 6 a small badge.
  layer_mode 1
  create_image_layer 1, 0:4, 0, 160, 120, 0, 255, 0
  set_layer_visible 1, 1
  create_image_layer 2, 0:5, 0, 60, 60, 1, 255, 0
  set_layer_visible 2, 1
  create_image_layer 3, 0:6, 0, 300, 220, -1, 255, 0
  set_layer_visible 3, 1
  layer_display 1
  set_key_position 2, 260, 180, 255
  set_key_opacity 2, 64
  set_key_timing 2, 1000, 1
  next_layer_key 2, 255
  play_layer_track 0, 2, 255
  wait_layer_track 2
  L[30] = 1
  wait 500
  end

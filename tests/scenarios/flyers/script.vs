; Meshes fly over a picture layer: layer mode on, the picture shown, the 3D
; scene set up with a mesh and its texture (whose sides are not powers of
; two, so its grey margin shows), the flyers started; the real engine is
; looked at at chosen times, then the flyers stop and the scene ends.
; Entries (made by tests/shell/layers_scenario_test.cpp): 4 the background,
; 5 the mesh, 6 its 40 x 24 texture.
  layer_mode 1
  create_image_layer 1, 0:4, 0, 160, 120, 0, 255, 0
  set_layer_visible 1, 1
  layer_display 1
  setup_3d
  load_mesh 0:5
  load_mesh_texture 0:6
  start_flyers
  wait 120
  stop_flyers
  L[30] = 1
  wait 20
  end_3d
  L[31] = 1
  wait 20
  end

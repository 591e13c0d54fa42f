; A picture, numbers, a looping cel animation, particles and a tone map,
; run by the real engine and looked at at chosen times. Entries (made by
; tests/shell/effects_scenario_test.cpp): 4 the picture, 5 a palette, 6 a
; digit sheet, 7 the animation block (frames 8 and 9), 10 a sprite sheet,
; 11 a tone table, 12 a tone map.
  load_tone_table 0:11
  load_tone_map 0:12                    ; its palette is replaced just below
  load_palette 0:5, 0
  show_picture 0:4, 0, 0, 0, 0, 1, 0, 0
  apply_tone_rect 0, 255                ; darker to the right
  copy_whole_buffer 255                 ; shown
  load_digit_sheet 0:6
  set_number_width 6
  draw_number 2024, 8, 8, 0, 0, 1       ; 002024, white
  draw_number 77, 8, 20, 3, 0, 0        ; right-aligned in six cells, yellow
  load_cel_anim 0:7, 2
  set_cel_offset 2, 240, 40
  apply_tone_cel 0, 2                   ; its frames toned where they stand
  start_cel_anim 0, 2
  load_sprite_sheet 0:10
  alloc_particles 12
  set_particle_clip 0, 0, 60, 320, 240
  L[30] = 0
particle:
  set_particle L[30], 0, 0, 1, 1, L[30] * 3
  set_particle_motion 1, L[30], 0, -1, 0, 0, 1, 6, 150 + L[30] * 20
  set_particle_motion 1, L[30], 1, -1, 0, 12 + L[30] * 2, 0, 0, 0
  L[30] += 1
  if L[30] >= 12, particle
  particles_switch 1, 2
  wait 1000
  end
